#include "engine/text_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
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

bool writeInPlace(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const bool written = file.write(bytes.data(), bytes.size()) == bytes.size();
    // A full device refuses the bytes only when they are flushed.
    const bool flushed = file.flush();
    file.close();
    return written && flushed && file.error() == QFileDevice::NoError;
}

bool writeThroughTemporaryFile(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
    }
    // commit() flushes and syncs the temporary file and renames it over the target only when
    // every step succeeded; otherwise it removes the temporary file.
    return file.commit();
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
    // The file the name leads to, through any symbolic links.
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    if (target.exists() && !target.isFile()) {
        if (target.isDir()) {
            return false;
        }
        // A device or a pipe cannot be replaced by a new file: it takes the bytes itself.
        return writeInPlace(target.filePath(), bytes);
    }
    return writeThroughTemporaryFile(path, bytes);
}

}  // namespace scrivolt
