#include "engine/text_files.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/line_breaks.h"

namespace scrivolt {

namespace {

constexpr qint64 kReadChunkSize = qint64{1} << 20;

// A regular file or a character device (whose size limit applies as it is read). A folder, and
// a pipe or socket whose opening could wait for ever for a writer, are refused.
bool isReadableKind(const QString& path) {
    std::error_code error;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), error);
    return !error &&
           (std::filesystem::is_regular_file(status) || std::filesystem::is_character_file(status));
}

bool writeInPlace(const QString& path, const TextWriter& writeText) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const bool written = writeText(file);
    // A full device refuses the bytes only when they are flushed.
    const bool flushed = file.flush();
    file.close();
    return written && flushed && file.error() == QFileDevice::NoError;
}

// Whether the bytes written so far reached the disk: the kernel may accept a write and only
// report a full disk or a lost device when the file is synced (NFS, delayed allocation).
bool syncToDisk(int handle) {
    while (::fsync(handle) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // A file system that cannot sync (some pseudo and network ones) has nothing to report.
        return errno == EINVAL || errno == ENOTSUP;
    }
    return true;
}

bool writeThroughTemporaryFile(const QString& path, const TextWriter& writeText) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A short write fails at once; a small one sits in Qt's buffer, and a full disk refuses it
    // only when it is flushed. commit() ignores a failed flush and a failed sync, and would then
    // rename the incomplete temporary file over the target: both are checked first.
    const bool written = writeText(file) && file.flush() && syncToDisk(file.handle());
    if (!written) {
        file.cancelWriting();
    }
    // Renames the temporary file over the target only when nothing failed; otherwise removes it.
    return file.commit() && written;
}

}  // namespace

BoundedReadResult readBoundedBytes(QIODevice& device, QByteArray& bytes) {
    bytes.clear();
    const qint64 announced = device.size();
    if (announced > kMaxTextFileSize) {
        return BoundedReadResult::TooLarge;
    }
    bytes.reserve(static_cast<qsizetype>(announced));
    while (true) {
        const qint64 room = kMaxTextFileSize + 1 - bytes.size();
        const qsizetype before = bytes.size();
        bytes.resize(before + static_cast<qsizetype>(std::min(kReadChunkSize, room)));
        const qint64 got = device.read(bytes.data() + before, bytes.size() - before);
        if (got < 0) {
            bytes.clear();
            return BoundedReadResult::Unreadable;
        }
        bytes.resize(before + static_cast<qsizetype>(got));
        if (bytes.size() > kMaxTextFileSize) {
            bytes.clear();
            return BoundedReadResult::TooLarge;
        }
        if (got == 0) {
            return BoundedReadResult::Read;
        }
    }
}

std::optional<QByteArray> loadTextFile(const QString& path) {
    QFile file(path);
    if (!isReadableKind(path) || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes;
    if (readBoundedBytes(file, bytes) != BoundedReadResult::Read) {
        return std::nullopt;
    }
    return normaliseLoadedText(bytes);
}

bool saveTextFile(const QString& path, QByteArrayView bytes) {
    return saveTextFile(path, [bytes](QIODevice& file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size();
    });
}

bool saveTextFile(const QString& path, const TextWriter& writeText) {
    // The file the name leads to, through any symbolic links.
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    if (target.exists() && !target.isFile()) {
        if (target.isDir()) {
            return false;
        }
        // A device or a pipe cannot be replaced by a new file: it takes the bytes itself.
        return writeInPlace(target.filePath(), writeText);
    }
    return writeThroughTemporaryFile(path, writeText);
}

}  // namespace scrivolt
