// Reading and writing the 8-bit text files of the text box and the result box.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace scrivolt {

// The largest text file loaded into the text box.
inline constexpr qint64 kMaxTextFileSize = qint64{64} * 1024 * 1024;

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

}  // namespace scrivolt
