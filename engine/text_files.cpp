// SPDX-License-Identifier: MIT
#include "engine/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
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

// A file descriptor closed when it goes.
struct OwnedHandle {
    int handle = -1;
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle >= 0) {
            ::close(handle);
        }
    }
};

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

// Writes the text to an open descriptor from where it stands, flushed (a full device refuses
// the bytes only then), and synced when it is a regular file. The descriptor stays open.
SaveResult writeToOpenDescriptor(int descriptor, const TextWriter& writeText) {
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        return failedWith(TextSaveFailure::CannotCreate, EBADF);
    }
    errno = 0;
    if (!writeText(file)) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    errno = 0;
    if (!file.flush()) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    struct stat status {};
    errno = 0;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && !syncToDisk(descriptor)) {
        return failedWith(TextSaveFailure::WriteFailed, errno);
    }
    return kSaved;
}

// Opens the name for writing, as it is: a device, a pipe or a terminal takes the bytes itself;
// truncate empties a regular file first, as the shell's ">" does.
SaveResult writeInPlace(const QByteArray& path, bool truncate, const TextWriter& writeText) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    OwnedHandle opened;
    opened.handle = ::open(path.constData(), flags);
    if (opened.handle < 0) {
        return failedWith(TextSaveFailure::CannotCreate, errno);
    }
    return writeToOpenDescriptor(opened.handle, writeText);
}

// A fresh name beside the target for the temporary file: the target's name and a random
// suffix.
QByteArray temporaryNameBeside(const QByteArray& target) {
    return target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Opens the temporary file in the target's folder: a file without a name (O_TMPFILE), which
// nothing can leave behind, or where the file system has none, a new file under a fresh name
// (then set in name). New files take the permissions the process gives (0666 less its umask).
// A folder that exists but makes no new file (/proc) says ENOENT: the file system's refusal of
// a file without a name is then the reason.
int openTemporaryFile(const QByteArray& target, const QByteArray& folder, QByteArray& name) {
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return unnamed;
    }
    const int unnamedRefusal = errno;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(target);
        const int named = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (named >= 0 || errno != EEXIST) {
            struct stat status {};
            if (named < 0 && errno == ENOENT && ::stat(folder.constData(), &status) == 0 &&
                S_ISDIR(status.st_mode)) {
                errno = unnamedRefusal;
            }
            return named;
        }
    }
    return -1;
}

// Gives the temporary file the target's name, replacing the target in one step: a file without
// a name is first linked under a fresh name, then renamed.
bool replaceTarget(int handle, QByteArray& name, const QByteArray& target) {
    if (name.isEmpty()) {
        const QByteArray open = "/proc/self/fd/" + QByteArray::number(handle);
        for (int attempt = 0; name.isEmpty() && attempt < 100; ++attempt) {
            name = temporaryNameBeside(target);
            if (::linkat(AT_FDCWD, open.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                if (errno != EEXIST) {
                    name.clear();
                    return false;
                }
                name.clear();
            }
        }
        if (name.isEmpty()) {
            return false;
        }
    }
    return ::rename(name.constData(), target.constData()) == 0;
}

// The name a save writes to: the last of its symbolic links followed as the system follows
// them, or the name of a process's descriptor (/proc/PID/fd/N), which the system opens itself.
struct LinkEnd {
    QByteArray path;
    int descriptor = -1;          // the name is this process's descriptor
    bool descriptorLink = false;  // the name is a descriptor's of this process or another
    int systemError = 0;          // the links could not be followed (ELOOP, ENOTDIR, EACCES...)
};

// A folder of descriptors' names as /proc shows them (/proc/PID/fd, /proc/PID/task/TID/fd),
// by its resolved name; the process's id, or 0 when the folder is not one.
qint64 descriptorFolderProcess(const QByteArray& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.constData(), resolved) == nullptr) {
        return 0;
    }
    const QList<QByteArray> parts = QByteArray(resolved).split('/');
    const bool taskFolder = parts.size() == 6 && parts[3] == "task";
    if ((parts.size() != 4 && !taskFolder) || !parts[0].isEmpty() || parts[1] != "proc" ||
        parts.last() != "fd") {
        return 0;
    }
    bool isNumber = false;
    const qint64 process = parts[2].toLongLong(&isNumber);
    return isNumber ? process : 0;
}

// Follows the name's symbolic links as the system does when it opens it: each link's target
// read, a relative one from the link's folder, at most 40 links (ELOOP after). A name that does
// not exist ends the chain: it is where the file is made.
LinkEnd followSymbolicLinks(const QByteArray& path) {
    constexpr int kMostLinks = 40;  // the system's own bound
    QByteArray name =
        path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    for (int links = 0;; ++links) {
        const qsizetype slash = name.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? name.left(slash) : QByteArrayLiteral("/");
        struct stat status {};
        const bool exists = ::lstat(name.constData(), &status) == 0;
        if (!exists && errno != ENOENT) {
            return LinkEnd{name, -1, false, errno};
        }
        if (exists && !S_ISLNK(status.st_mode)) {
            return LinkEnd{name};
        }
        // A descriptor's name, of a descriptor open or closed (which the system cannot make).
        if (const qint64 process = descriptorFolderProcess(folder); process != 0) {
            bool isNumber = false;
            const int descriptor = name.mid(slash + 1).toInt(&isNumber);
            const bool own = process == ::getpid() && isNumber && descriptor >= 0;
            return LinkEnd{name, own ? descriptor : -1, true, 0};
        }
        if (!exists) {
            return LinkEnd{name};
        }
        if (links == kMostLinks) {
            return LinkEnd{name, -1, false, ELOOP};
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), target, sizeof target);
        if (length < 0) {
            return LinkEnd{name, -1, false, errno};
        }
        const QByteArray read(target, static_cast<qsizetype>(length));
        name = read.startsWith('/') ? read : folder + '/' + read;
    }
}

// Writes the text to a temporary file beside the target, flushed and synced (once: a failed
// sync fails the save), and renames it over the target. A failure at any step leaves the
// target as it was and no temporary file.
// The target is an absolute name, taken as the system takes it: its ".." are not cleaned away,
// as a folder before one may be a link.
SaveResult writeThroughTemporaryFile(const QByteArray& target, const TextWriter& writeText) {
    const qsizetype slash = target.lastIndexOf('/');
    if (slash == target.size() - 1) {
        return failedWith(TextSaveFailure::Folder, EISDIR);  // "new/" names a folder
    }
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArrayLiteral("/");
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // An existing file that may not be written is not replaced either.
    if (exists && ::access(target.constData(), W_OK) != 0) {
        return failedWith(TextSaveFailure::CannotCreate, errno);
    }
    QByteArray name;
    OwnedHandle temporary;
    temporary.handle = openTemporaryFile(target, folder, name);
    if (temporary.handle < 0) {
        return failedWith(TextSaveFailure::CannotCreate, errno);
    }
    const auto fail = [&name](int systemError) {
        if (!name.isEmpty()) {
            ::unlink(name.constData());
        }
        return failedWith(TextSaveFailure::WriteFailed, systemError);
    };
    // The replaced file's owner, where the user may give it (root, or a group of theirs),
    // and its permissions are kept.
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Else the group alone; where neither may be given, the new file stays the user's.
        const bool ownerGiven = ::fchown(temporary.handle, existing.st_uid, existing.st_gid) == 0;
        const bool groupGiven =
            ownerGiven || ::fchown(temporary.handle, static_cast<uid_t>(-1), existing.st_gid) == 0;
        static_cast<void>(groupGiven);
    }
    if (exists && ::fchmod(temporary.handle, existing.st_mode & 07777) != 0) {
        return fail(errno);
    }
    {
        QFile file;
        if (!file.open(temporary.handle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            return fail(EBADF);
        }
        // A short write fails at once; a small one sits in Qt's buffer, and a full disk refuses
        // it only when it is flushed or synced.
        errno = 0;
        if (!writeText(file) || !file.flush() || !syncToDisk(temporary.handle)) {
            return fail(errno);
        }
    }
    if (!replaceTarget(temporary.handle, name, target)) {
        return fail(errno);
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

int processDescriptorNamed(const QString& path) {
    return path.isEmpty() ? -1 : followSymbolicLinks(QFile::encodeName(path)).descriptor;
}

SaveResult saveToDescriptor(int descriptor, const TextWriter& writeText) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        return failedWith(TextSaveFailure::CannotCreate, EBADF);
    }
    return writeToOpenDescriptor(descriptor, writeText);
}

SaveResult saveTextFile(const QString& path, const TextWriter& writeText) {
    if (path.isEmpty()) {
        return failedWith(TextSaveFailure::CannotCreate, ENOENT);
    }
    const LinkEnd end = followSymbolicLinks(QFile::encodeName(path));
    if (end.systemError != 0) {
        return failedWith(TextSaveFailure::CannotCreate, end.systemError);
    }
    if (end.descriptor >= 0) {
        return saveToDescriptor(end.descriptor, writeText);
    }
    struct stat status {};
    const bool exists = ::stat(end.path.constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        return failedWith(TextSaveFailure::Folder, EISDIR);
    }
    // A device, a pipe or a terminal cannot be replaced by a new file: it takes the bytes
    // itself. So does a file another process holds open, reached through its descriptor's name.
    if (end.descriptorLink || (exists && !S_ISREG(status.st_mode))) {
        return exists ? writeInPlace(end.path, S_ISREG(status.st_mode), writeText)
                      : failedWith(TextSaveFailure::CannotCreate, ENOENT);
    }
    // A file is replaced (or made) where the links lead, the links kept.
    return writeThroughTemporaryFile(end.path, writeText);
}

namespace {

constexpr SystemErrorReason kReasons[] = {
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
    {EOPNOTSUPP, "opération que le système de fichiers ne permet pas"},
};

}  // namespace

std::span<const SystemErrorReason> systemErrorReasons() {
    return kReasons;
}

QString describeSystemError(int systemError) {
    for (const SystemErrorReason& reason : kReasons) {
        if (reason.code == systemError) {
            return QString::fromUtf8(reason.text);
        }
    }
    if (systemError == 0) {
        return QString::fromUtf8(kUnknownSystemError);
    }
    return QString::fromUtf8(kOtherSystemError)
        .arg(systemError)
        .arg(QString::fromLocal8Bit(std::strerror(systemError)));
}

}  // namespace scrivolt
