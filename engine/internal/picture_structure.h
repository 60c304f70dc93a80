// SPDX-License-Identifier: MIT
// Whether a picture file holds the whole of what its structure promises. Several of Qt's
// readers (JPEG, GIF, run-length BMP) report success on a cut file, filling what is missing,
// and some on data broken inside a well-framed file; these walks read the file's blocks, and
// decode only what the pixel count needs (GIF's codes), to find where it stops short.
#pragma once

#include <QByteArray>
#include <QFile>
#include <cstdint>

namespace scrivolt::internal {

enum class Structure { Whole, Truncated, Invalid };

// Reads a file byte by byte through a buffer of its own, from where the file stands.
class ByteStream {
public:
    explicit ByteStream(QFile& file) : mFile(file) {}

    // False at the end of the file or on a read error.
    bool read(unsigned char& byte) {
        if (mNext == mBuffer.size()) {
            mBuffer = mFile.read(kBufferBytes);
            mNext = 0;
            if (mBuffer.isEmpty()) {
                return false;
            }
        }
        byte = static_cast<unsigned char>(mBuffer[mNext++]);
        return true;
    }

    // Reads a little-endian number of two bytes.
    bool read16(std::uint32_t& value);

    // Skips count bytes; false when the file ends first.
    bool skip(std::int64_t count);

private:
    static constexpr qint64 kBufferBytes = 64 * 1024;
    QFile& mFile;
    QByteArray mBuffer;
    qsizetype mNext = 0;
};

// A JPEG stream from its start-of-image marker to its end-of-image marker, segment by segment
// and through every scan's entropy-coded data.
Structure walkJpeg(QFile& file);

// Which of a GIF's images its walk decodes the codes of; the others' data is skipped.
enum class GifCodes { None, FirstImage, EveryImage };

// What a GIF's walk found: whether the file is whole, and the image blocks it met whole.
struct GifWalk {
    Structure structure = Structure::Whole;
    std::int64_t images = 0;
};

// A GIF stream from its header to its trailer, block by block, its images counted; each image
// that decoded names has its codes decoded until they fill its frame, and they must all lie in
// the code table.
GifWalk walkGifImages(QFile& file, GifCodes decoded);

// walkGifImages with the first image's codes decoded: the image Qt's reader draws.
Structure walkGif(QFile& file);

// A PNG stream from its signature to the end of its IEND chunk, chunk by chunk.
Structure walkPng(QFile& file);

// An X bitmap: every byte its width and height call for, each where Qt's reader finds it, and
// the array closed.
Structure walkXbm(QFile& file);

// An X pixmap: a string per colour, a string per row as long as the width calls for, and the
// array closed after the last row.
Structure walkXpm(QFile& file);

// An icon or cursor file: every image its directory lists lies inside the file.
Structure walkIcon(QFile& file);

}  // namespace scrivolt::internal
