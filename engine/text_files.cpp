// SPDX-License-Identifier: MIT
#include "engine/text_files.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/codepage.h"
#include "engine/internal/line_breaks.h"

namespace scrivolt {

namespace {

constexpr qint64 kReadChunkSize = qint64{1} << 20;

// Refuses what the reader does not take: a missing file, a folder, and a pipe or socket unless
// it is allowed (opening one could wait for ever for a writer).
void checkReadableKind(const QString& path, TextFileKinds kinds) {
    std::error_code error;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), error);
    if (path.isEmpty() || !std::filesystem::exists(status)) {
        throw ETextFileError(TextFileFailure::Missing);
    }
    if (std::filesystem::is_directory(status)) {
        throw ETextFileError(TextFileFailure::Folder);
    }
    const bool pipeTaken = kinds == TextFileKinds::AlsoPipes && std::filesystem::is_fifo(status);
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_character_file(status) &&
        !pipeTaken) {
        throw ETextFileError(TextFileFailure::NotAFile);
    }
}

// The failure of the step that just failed, with the error number it left: no room whatever
// the step when the system says so, else what the step was.
SaveResult failedWith(TextSaveFailure step, int systemError) {
    const bool noRoom = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
    return SaveResult{false, noRoom ? TextSaveFailure::NoRoom : step, systemError};
}

constexpr SaveResult kSaved{true, TextSaveFailure::None, 0};

SaveResult writeInPlace(const QString& path, const TextWriter& writeText) {
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return failedWith(TextSaveFailure::CannotCreate, errno);
    }
    errno = 0;
    if (!writeText(file)) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    // A full device refuses the bytes only when they are flushed.
    errno = 0;
    if (!file.flush()) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    file.close();
    return file.error() == QFileDevice::NoError ? kSaved
                                                : failedWith(TextSaveFailure::WriteFailed, 0);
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

SaveResult writeThroughTemporaryFile(const QString& path, const TextWriter& writeText) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return failedWith(TextSaveFailure::CannotCreate, errno);
    }
    // A short write fails at once; a small one sits in Qt's buffer, and a full disk refuses it
    // only when it is flushed. commit() ignores a failed flush and a failed sync, and would then
    // rename the incomplete temporary file over the target: both are checked first.
    errno = 0;
    const bool written = writeText(file) && file.flush() && syncToDisk(file.handle());
    if (!written) {
        const int failure = errno;
        // Removes the temporary file: the target stays as it was.
        file.cancelWriting();
        file.commit();
        return failedWith(TextSaveFailure::WriteFailed, failure);
    }
    errno = 0;
    if (!file.commit()) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    return kSaved;
}

}  // namespace

ETextFileError::ETextFileError(TextFileFailure failure)
    : std::runtime_error("text file not read"), mFailure(failure) {}

QByteArray loadText(QIODevice& device) {
    const qint64 announced = device.size();
    if (announced > kMaxTextFileSize) {
        throw ETextFileError(TextFileFailure::TooLarge);
    }
    // The announced size and one byte more are reserved, so that a file of the size it
    // announces is read into place and its end found without growing the buffer; beyond
    // that (a device of no size, a growing file) it grows a chunk at a time.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::max<qint64>(announced, 0) + 1));
    while (true) {
        const qint64 room = kMaxTextFileSize + 1 - bytes.size();
        const qsizetype before = bytes.size();
        const qint64 reserved = bytes.capacity() - before;
        const qint64 wanted = reserved > 0 ? reserved : kReadChunkSize;
        bytes.resize(before + static_cast<qsizetype>(std::min(wanted, room)));
        const qint64 got = device.read(bytes.data() + before, bytes.size() - before);
        if (got < 0) {
            throw ETextFileError(TextFileFailure::Unreadable);
        }
        bytes.resize(before + static_cast<qsizetype>(got));
        if (bytes.size() > kMaxTextFileSize) {
            throw ETextFileError(TextFileFailure::TooLarge);
        }
        if (got == 0) {
            normaliseLoadedTextInPlace(bytes);
            return bytes;
        }
    }
}

QByteArray loadStandardInputText() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw ETextFileError(TextFileFailure::CannotOpen);
    }
    return loadText(input);
}

QByteArray loadTextFile(const QString& path, TextFileKinds kinds) {
    checkReadableKind(path, kinds);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ETextFileError(TextFileFailure::CannotOpen);
    }
    return loadText(file);
}

SaveResult saveTextFile(const QString& path, QByteArrayView bytes) {
    return saveTextFile(path, [bytes](QIODevice& file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size();
    });
}

SaveResult saveCodePageText(const QString& path, QStringView text) {
    return saveTextFile(path, [text](QIODevice& file) {
        // Pieces of a few MiB: few writes and little memory. A piece never ends between the two
        // halves of a surrogate pair.
        constexpr qsizetype kPieceUnits = qsizetype{1} << 20;
        std::vector<char> bytes(2 * static_cast<std::size_t>(std::min(kPieceUnits, text.size())));
        for (qsizetype start = 0; start < text.size();) {
            qsizetype length = std::min(kPieceUnits, text.size() - start);
            if (start + length < text.size() && text[start + length - 1].isHighSurrogate()) {
                --length;
            }
            const qsizetype size =
                encodeCodePageLinesInto(text.sliced(start, length), bytes.data());
            if (file.write(bytes.data(), size) != size) {
                return false;
            }
            start += length;
        }
        return true;
    });
}

SaveResult saveTextFile(const QString& path, const TextWriter& writeText) {
    if (path.isEmpty()) {
        return failedWith(TextSaveFailure::CannotCreate, ENOENT);
    }
    // The file the name leads to, through any symbolic links.
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    if (target.exists() && !target.isFile()) {
        if (target.isDir()) {
            return failedWith(TextSaveFailure::Folder, EISDIR);
        }
        // A device or a pipe cannot be replaced by a new file: it takes the bytes itself.
        return writeInPlace(target.filePath(), writeText);
    }
    return writeThroughTemporaryFile(path, writeText);
}

QString describeSystemError(int systemError) {
    struct Reason {
        int code;
        const char* text;
    };
    static constexpr Reason kReasons[] = {
        {ENOSPC, "plus de place sur le disque"},
        {EDQUOT, "quota de disque dépassé"},
        {EFBIG, "fichier trop grand pour le système de fichiers"},
        {EACCES, "accès refusé"},
        {EPERM, "opération non permise"},
        {EROFS, "système de fichiers en lecture seule"},
        {ENOENT, "dossier ou fichier absent"},
        {ENOTDIR, "un élément du chemin n'est pas un dossier"},
        {EISDIR, "c'est un dossier"},
        {EEXIST, "un fichier de ce nom existe déjà"},
        {ENAMETOOLONG, "nom trop long"},
        {ELOOP, "trop de liens symboliques"},
        {EIO, "erreur d'entrée-sortie"},
        {EMFILE, "trop de fichiers ouverts"},
        {ENFILE, "trop de fichiers ouverts"},
        {EBUSY, "fichier occupé"},
        {ETXTBSY, "fichier occupé"},
        {EPIPE, "plus personne ne lit la sortie"},
        {EBADF, "la sortie est fermée"},
        {ENXIO, "périphérique absent"},
        {ENODEV, "périphérique absent"},
        {EXDEV, "autre système de fichiers"},
        {EINVAL, "nom ou opération invalide"},
    };
    for (const Reason& reason : kReasons) {
        if (reason.code == systemError) {
            return QString::fromUtf8(reason.text);
        }
    }
    if (systemError == 0) {
        return QStringLiteral("cause inconnue");
    }
    return QStringLiteral("erreur système %1 (%2)")
        .arg(systemError)
        .arg(QString::fromLocal8Bit(std::strerror(systemError)));
}

}  // namespace scrivolt
