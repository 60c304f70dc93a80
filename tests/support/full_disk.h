// SPDX-License-Identifier: MIT
// A tiny file system filled to the last byte, for saves that must fail without loss.
#pragma once

#include <sys/mount.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace scrivolt::testing {

// A 64 KiB tmpfs mounted on a folder (which needs the right to mount: CI runs as root),
// unmounted when the guard goes.
class TinyFileSystem {
public:
    explicit TinyFileSystem(QString path) : path_(std::move(path)) {
        QDir().mkpath(path_);
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~TinyFileSystem() {
        if (mounted_) {
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        }
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    // Whether the file system is there; when not, the caller skips its test.
    bool mounted() const { return mounted_; }

    // Writes a filler file until the file system refuses one more byte.
    bool fill() const {
        QFile filler(path_ + QStringLiteral("/plein"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }

private:
    QString path_;
    bool mounted_ = false;
};

}  // namespace scrivolt::testing
