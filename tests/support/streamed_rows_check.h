// SPDX-License-Identifier: MIT
// The checks of a picture read a row at a time against the engine's whole-picture path (Qt's
// reader, then reduceToOneBit), shared by the photo and GIF readers' tests: their bits, their
// greys, their dithered art and the cause they give.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "engine/errors.h"
#include "engine/internal/dither.h"
#include "engine/internal/photo_rows.h"
#include "engine/mask_picture.h"
#include "tests/support/art_lines.h"

namespace scrivolt::test_rows {

using OpenRows = std::unique_ptr<internal::PhotoRows> (*)(QFile& file, int whiteFrom);
using OpenGreys = std::unique_ptr<internal::PhotoGreys> (*)(QFile& file);

inline bool bitAt(const uchar* row, std::int64_t x, bool msbFirst = true) {
    const int shift = msbFirst ? 7 - static_cast<int>(x % 8) : static_cast<int>(x % 8);
    return ((row[x / 8] >> shift) & 1) != 0;
}

// A picture the test makes, by name.
struct PictureCase {
    std::string name;
    std::function<QByteArray()> make;
};

inline void PrintTo(const PictureCase& picture, std::ostream* out) {
    *out << picture.name;
}

// A picture the reader refuses, and the cause it gives.
struct RefusalCase {
    std::string name;
    std::function<QByteArray()> make;
    std::string cause;
};

inline void PrintTo(const RefusalCase& refusal, std::ostream* out) {
    *out << refusal.name;
}

// Reads every rowStep-th row (the others skipped) and holds it, bit by bit, to the engine's
// whole-picture path at the same threshold. With msbFirstOnly, the mask and the rows must
// both hold their bits most significant first.
inline void expectSameBitsAsQt(OpenRows open, const QString& path, int whiteFrom,
                               std::int64_t rowStep, bool msbFirstOnly) {
    SCOPED_TRACE(whiteFrom);
    const QImage mask = reduceToOneBit(loadAnyPictureFile(path), whiteFrom);
    ASSERT_FALSE(mask.isNull());
    if (msbFirstOnly) {
        ASSERT_EQ(mask.format(), QImage::Format_Mono);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<internal::PhotoRows> rows = open(file, whiteFrom);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->width(), mask.width());
    ASSERT_EQ(rows->height(), mask.height());
    EXPECT_EQ(rows->colour(0), mask.color(0));
    EXPECT_EQ(rows->colour(1), mask.color(1));
    if (msbFirstOnly) {
        ASSERT_TRUE(rows->msbFirst());
    }
    const bool maskMsbFirst = mask.format() == QImage::Format_Mono;
    int differences = 0;
    for (std::int64_t y = 0; y < rows->height(); y += rowStep) {
        const uchar* first = nullptr;
        std::int64_t step = 0;
        ASSERT_GE(rows->readRows(y, 1, first, step), 1);
        const uchar* expected = mask.constScanLine(static_cast<int>(y));
        for (std::int64_t x = 0; x < rows->width(); ++x) {
            if (bitAt(first, x, rows->msbFirst()) != bitAt(expected, x, maskMsbFirst) &&
                ++differences <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " differs";
            }
        }
    }
    EXPECT_EQ(differences, 0);
    rows->finish();
}

// Reads every rowStep-th row's greys and holds them, byte for byte, to those the dithered
// conversion reads from Qt's picture.
inline void expectSameGreysAsQt(OpenGreys open, const QString& path, std::int64_t rowStep) {
    const QImage picture = loadAnyPictureFile(path);
    ASSERT_FALSE(picture.isNull());
    internal::PictureGreyRows expected(picture);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<internal::PhotoGreys> greys = open(file);
    ASSERT_NE(greys, nullptr);
    ASSERT_EQ(greys->width(), picture.width());
    ASSERT_EQ(greys->height(), picture.height());
    int differences = 0;
    for (std::int64_t y = 0; y < greys->height(); y += rowStep) {
        const uchar* first = nullptr;
        std::int64_t step = 0;
        ASSERT_GE(greys->readRows(y, 1, first, step), 1);
        const uchar* want = expected.row(static_cast<int>(y));
        for (std::int64_t x = 0; x < greys->width(); ++x) {
            if (first[x] != want[x] && ++differences <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int{first[x]} << " for "
                              << int{want[x]};
            }
        }
    }
    EXPECT_EQ(differences, 0);
    greys->finish();
}

// The dithered art of a file, shrunk or enlarged to width x height.
inline QByteArrayList ditheredArt(const QString& path, std::int32_t width, std::int32_t height) {
    ConversionSettings settings = test_art::settingsFor(width, height, "AB");
    settings.dither = true;
    PickGenerator generator;
    QByteArrayList lines;
    PictureFileToArt(path, kDefaultWhiteFrom, settings, generator,
                     [&](const QByteArray& line) { lines << line; });
    return lines;
}

// The dithered art of a file is that of Qt's picture, shrunk and enlarged.
inline void expectSameDitheredArtAsQt(const QString& path) {
    for (const auto& [width, height] : {std::pair{23, 9}, std::pair{150, 97}}) {
        ConversionSettings settings = test_art::settingsFor(width, height, "AB");
        settings.dither = true;
        EXPECT_EQ(ditheredArt(path, width, height),
                  test_art::convert(loadAnyPictureFile(path), settings))
            << width << " x " << height;
    }
}

// The cause opening or reading the rows gives, "declined" (with ", not at the start" when the
// reader moved in the file first), or "" when the picture reads whole.
inline std::string causeOfStreaming(OpenRows open, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "not opened";
    }
    try {
        const std::unique_ptr<internal::PhotoRows> rows = open(file, 128);
        if (rows == nullptr) {
            return file.pos() == 0 ? "declined" : "declined, not at the start";
        }
        for (std::int64_t y = 0; y < rows->height();) {
            const uchar* first = nullptr;
            std::int64_t step = 0;
            y += rows->readRows(y, rows->height() - y, first, step);
        }
        rows->finish();
    } catch (const EPictureLoadError& error) {
        return error.what();
    }
    return "";
}

// A test's folder of pictures.
class PictureFolderTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = mFolder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir mFolder;
};

}  // namespace scrivolt::test_rows
