// SPDX-License-Identifier: MIT
// Reading and writing 8-bit text files: the text box, the result box and the command line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <span>
#include <stdexcept>

namespace scrivolt {

// The largest text file loaded into the text box or converted by the command line.
inline constexpr qint64 kMaxTextFileSize = qint64{64} * 1024 * 1024;

// Why a text file gave no text.
enum class TextFileFailure {
    Missing,     // no such file
    Folder,      // the name is a folder's
    NotAFile,    // a pipe or socket where only files and devices are read
    CannotOpen,  // refused (access rights, a device that cannot be opened...)
    TooLarge,    // more than kMaxTextFileSize bytes
    Unreadable,  // a read failed
};

// A text file could not be read; failure() says why, each caller words it for its user.
class ETextFileError : public std::runtime_error {
public:
    explicit ETextFileError(TextFileFailure failure);
    TextFileFailure failure() const { return mFailure; }

private:
    TextFileFailure mFailure;
};

// Which kinds of file a reader takes besides regular files and character devices (whose size
// limit applies as they are read).
enum class TextFileKinds {
    FilesAndDevices,  // a pipe or socket, whose opening could wait for ever, is refused
    AlsoPipes,        // a pipe is read too (the command line's "<(command)")
};

// Reads every byte of the file (at most kMaxTextFileSize + 1 are ever read, so a growing file
// or an endless device is refused without being read whole) and normalises its line breaks to
// CR LF, cut before the first NUL (normaliseLoadedText). No byte-order mark or encoding is
// looked for. Throws ETextFileError.
QByteArray loadTextFile(const QString& path, TextFileKinds kinds = TextFileKinds::FilesAndDevices);

// The same for an open device. Throws ETextFileError.
QByteArray loadText(QIODevice& device);

// The same for the process's standard input, read to its end. Throws ETextFileError.
QByteArray loadStandardInputText();

// Why a save failed, as TextFileFailure says why a read gave no text.
enum class TextSaveFailure {
    None,          // saved: every byte took the file's place
    Folder,        // the name is a folder's
    CannotCreate,  // the file (or the temporary file beside it) could not be created or opened
                   // for writing: a missing folder, access refused, a read-only file system...
    NoRoom,        // no room left: the disk, the quota or the file system's largest file
                   // (ENOSPC, EDQUOT, EFBIG), at whichever step it was found
    WriteFailed,   // a write, the sync or the final rename failed otherwise (an I/O error...)
};

// The outcome of a save: whether every byte took the file's place and, when not, why, with the
// system's error number (errno) of the step that failed (ENOSPC, EACCES, EISDIR...), or 0 when
// the step gave none. describeSystemError words that number.
struct SaveResult {
    bool saved = false;
    TextSaveFailure failure = TextSaveFailure::None;
    int systemError = 0;
    explicit operator bool() const { return saved; }
};

// Replaces the file's content with exactly these bytes. The name's symbolic links are followed
// as the system follows them (a dangling link makes its target; a loop fails with ELOOP). A
// regular file is written to a temporary file in its folder that takes its place only once
// every byte is on disk, so a failure leaves an existing file as it was and no partial file
// behind. What is not a regular file (a device, a pipe, a terminal, a socket) is written in
// place; so is the name of one of the process's descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), written as saveToDescriptor writes. Fails on a folder or file that may not
// be written, an invalid name or a full disk.
SaveResult saveTextFile(const QString& path, QByteArrayView bytes);

// Writes the bytes to an open file; returns false when one of its writes failed.
using TextWriter = std::function<bool(QIODevice& file)>;

// The same for text written piece by piece, so that it need not be held whole.
SaveResult saveTextFile(const QString& path, const TextWriter& writeText);

// The process's descriptor that the name opens (/dev/stdout: 1, /dev/fd/N, /proc/self/fd/N,
// or a link leading to one), its links followed as saveTextFile follows them; -1 for any other.
int processDescriptorNamed(const QString& path);

// Writes to an open descriptor from where it stands, appending where it appends: a regular file
// behind it is written in place, not replaced, as the shell's "> file" and ">> file" mean. The
// descriptor stays open. Fails with EBADF on a descriptor that is closed or read-only.
SaveResult saveToDescriptor(int descriptor, const TextWriter& writeText);

// The system's reason for a failed file operation, in French ("plus de place sur le disque").
QString describeSystemError(int systemError);

// The reasons describeSystemError words itself, by error number. It gives kUnknownSystemError
// for 0, and kOtherSystemError for any other number: the number, then the C library's words.
struct SystemErrorReason {
    int code;
    const char* text;  // UTF-8 French
};
std::span<const SystemErrorReason> systemErrorReasons();
inline constexpr const char* kUnknownSystemError = "cause inconnue";
inline constexpr const char* kOtherSystemError = "erreur système %1 (%2)";

// Saves a text box's text as saveTextFile does its bytes: encoded by encodeCodePageLines
// (engine/codepage.h) piece by piece as it is written, so that the bytes are never held whole.
SaveResult saveCodePageText(const QString& path, QStringView text);

}  // namespace scrivolt
