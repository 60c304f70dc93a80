// SPDX-License-Identifier: MIT
// Pictures of several images for the tests: GIFs of small indexed images written with plain
// codes, and icon files joined from single-image icons.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

namespace scrivolt::testing {

// A GIF image of 2-bit indexes written with plain codes: a clear code before each index keeps
// every code 3 bits wide. short drops that many last pixels; badCode puts a code the table
// lacks first.
struct GifImage {
    int width = 0;
    int height = 0;
    std::vector<int> indexes;
    int shortBy = 0;
    bool badCode = false;
};

inline QByteArray imageBlock(const GifImage& image) {
    std::vector<int> codes;
    if (image.badCode) {
        codes.push_back(7);  // past the clear and end codes, with nothing defined yet
    }
    for (std::size_t i = 0; i + image.shortBy < image.indexes.size(); ++i) {
        codes.push_back(4);
        codes.push_back(image.indexes[i]);
    }
    codes.push_back(5);
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    for (const int code : codes) {
        bits |= static_cast<std::uint32_t>(code) << count;
        for (count += 3; count >= 8; count -= 8) {
            data.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
        }
    }
    if (count > 0) {
        data.append(static_cast<char>(bits & 0xFF));
    }
    QByteArray block("\x2C\0\0\0\0", 5);
    for (const int side : {image.width, image.height}) {
        block.append(static_cast<char>(side & 0xFF)).append(static_cast<char>(side >> 8));
    }
    block.append('\0').append('\x02');
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray piece = data.mid(at, 255);
        block.append(static_cast<char>(piece.size())).append(piece);
    }
    return block.append('\0');
}

// A GIF of these images on a screen of the first one's size, its colours black, white, red
// and green.
inline QByteArray makeGif(const std::vector<GifImage>& images) {
    QByteArray bytes("GIF89a");
    for (const int side : {images.front().width, images.front().height}) {
        bytes.append(static_cast<char>(side & 0xFF)).append(static_cast<char>(side >> 8));
    }
    bytes.append("\x81\0\0", 3);
    bytes.append(QByteArray("\0\0\0\xFF\xFF\xFF\xFF\0\0\0\xFF\0", 12));
    for (const GifImage& image : images) {
        bytes.append(imageBlock(image));
    }
    return bytes.append('\x3B');
}

// An 8 x 4 image: white where the cell of (x, y) is, else black.
inline GifImage imageOf(bool (*white)(int x, int y)) {
    GifImage image{8, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.indexes.push_back(white(x, y) ? 1 : 0);
        }
    }
    return image;
}

inline const GifImage kChequer = imageOf([](int x, int y) { return (x + y) % 2 == 0; });
inline const GifImage kLeftHalf = imageOf([](int x, int) { return x < 4; });
inline const GifImage kTopHalf = imageOf([](int, int y) { return y < 2; });

// An icon file of these single-image icons' images, in order.
inline QByteArray joinIcons(const std::vector<QByteArray>& icons) {
    QByteArray directory = icons.front().left(4);
    directory.append(static_cast<char>(icons.size())).append('\0');
    QByteArray images;
    const auto start = static_cast<std::uint32_t>(6 + 16 * icons.size());
    for (const QByteArray& icon : icons) {
        QByteArray entry = icon.mid(6, 16);
        const std::uint32_t offset = start + static_cast<std::uint32_t>(images.size());
        for (int i = 0; i < 4; ++i) {
            entry[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        }
        directory.append(entry);
        images.append(icon.mid(22));
    }
    return directory + images;
}

inline QByteArray iconOf(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "ico") ? bytes : QByteArray();
}

}  // namespace scrivolt::testing
