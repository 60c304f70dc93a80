// Reading and writing 8-bit text files: the text box, the result box and the command line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace scrivolt {

// The largest text file loaded into the text box or converted by the command line.
inline constexpr qint64 kMaxTextFileSize = qint64{64} * 1024 * 1024;

enum class BoundedReadResult { Read, TooLarge, Unreadable };

// Reads every byte of an open device into bytes. At most kMaxTextFileSize + 1 bytes are ever
// read, so a file growing while it is read, or an endless source (a pipe), is refused
// (TooLarge) without being read whole.
BoundedReadResult readBoundedBytes(QIODevice& device, QByteArray& bytes);

// Reads every byte of the file and normalises its line breaks to CR LF, cut before the first
// NUL (normaliseLoadedText). No byte-order mark or encoding is looked for. Returns nothing when
// the file cannot be opened or read, or holds more than kMaxTextFileSize bytes.
std::optional<QByteArray> loadTextFile(const QString& path);

// Replaces the file's content with exactly these bytes. A regular file is written to a
// temporary file in the same folder that takes its place only once every byte is on disk, so a
// failure leaves an existing file as it was and no partial file behind; an existing device or
// pipe is written in place. Returns false on any failure (a folder or file that may not be
// written, an invalid name, a full disk).
bool saveTextFile(const QString& path, QByteArrayView bytes);

// Writes the bytes to an open file; returns false when one of its writes failed.
using TextWriter = std::function<bool(QIODevice& file)>;

// The same for text written piece by piece, so that it need not be held whole.
bool saveTextFile(const QString& path, const TextWriter& writeText);

}  // namespace scrivolt
