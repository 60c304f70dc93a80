// SPDX-License-Identifier: MIT
// Makes a file or folder refuse writing for the test's duration, as root too.
#pragma once

#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QString>

namespace scrivolt::testing {

// As root, permissions do not stop writing: the path is made immutable instead (chattr +i),
// which the file system may not support. Undone when the guard goes.
class UnwritableGuard {
public:
    explicit UnwritableGuard(QString path) : path_(std::move(path)) {
        if (geteuid() == 0) {
            immutable_ = runChattr(QStringLiteral("+i"));
            active_ = immutable_;
        } else {
            original_ = QFile::permissions(path_);
            active_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup |
                                                       QFile::ReadOther | QFile::ExeOwner |
                                                       QFile::ExeGroup | QFile::ExeOther);
        }
    }
    ~UnwritableGuard() {
        if (immutable_) {
            runChattr(QStringLiteral("-i"));
        } else if (active_) {
            QFile::setPermissions(path_, original_);
        }
    }
    UnwritableGuard(const UnwritableGuard&) = delete;
    UnwritableGuard& operator=(const UnwritableGuard&) = delete;

    // Whether the path now refuses writing; when not, the caller skips its test.
    bool active() const { return active_; }

private:
    bool runChattr(const QString& flag) const {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {flag, path_});
        return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit &&
               chattr.exitCode() == 0;
    }

    QString path_;
    bool immutable_ = false;
    bool active_ = false;
    QFile::Permissions original_;
};

}  // namespace scrivolt::testing
