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

    // The offset in the file of the next byte.
    std::int64_t position() const { return mFile.pos() - (mBuffer.size() - mNext); }

private:
    static constexpr qint64 kBufferBytes = 64 * 1024;
    QFile& mFile;
    QByteArray mBuffer;
    qsizetype mNext = 0;
};

constexpr int kLzwCodeLimit = 4096;  // codes of 12 bits at most
constexpr int kLzwLongestCode = 12;

// Skips GIF data sub-blocks up to their terminating empty block; false when the file ends first.
bool skipSubBlocks(ByteStream& stream);

// Skips a GIF colour table when the flags announce one; false when the file ends first.
bool skipColourTable(ByteStream& stream, unsigned char flags);

// The bytes of a GIF image's data sub-blocks, one after the other.
class SubBlockBytes {
public:
    explicit SubBlockBytes(ByteStream& stream) : mStream(stream) {}

    // False at the terminating empty block, or when the file ends first (then cut() is true).
    bool read(unsigned char& byte) {
        while (mLeft == 0) {
            unsigned char size = 0;
            if (mEnded || !mStream.read(size)) {
                mCut = !mEnded;
                return false;
            }
            mEnded = size == 0;
            mLeft = size;
        }
        if (!mStream.read(byte)) {
            mCut = true;
            return false;
        }
        --mLeft;
        return true;
    }

    bool cut() const { return mCut; }

    // Where the last byte read lies in the file.
    std::int64_t lastPosition() const { return mStream.position() - 1; }

    // Skips what is left, up to the terminating block; false when the file ends first.
    bool skipRest() {
        if (mCut) {
            return false;
        }
        return mEnded || (mStream.skip(mLeft) && skipSubBlocks(mStream));
    }

private:
    ByteStream& mStream;
    int mLeft = 0;
    bool mEnded = false;
    bool mCut = false;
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

// A GIF's blocks from the stream's place (past the logical screen, or past an image) to its
// trailer, its images counted; the images decoded names have their codes checked as below.
GifWalk walkGifBlocks(ByteStream& stream, GifCodes decoded);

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

// A Netpbm picture (P1 to P6): its header, then as many samples as its size calls for, bytes
// for the raw kinds, numbers between white space for the plain ones. Truncated when the file
// ends first; Invalid when the header or a plain sample is not a number; Whole otherwise (the
// samples' values are not checked).
Structure walkNetpbm(QFile& file);

}  // namespace scrivolt::internal
