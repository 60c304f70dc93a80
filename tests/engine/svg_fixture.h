// SPDX-License-Identifier: MIT
// SVG documents for the tests of the SVG reader: a picture around a body, gzip data, embedded
// pictures, and the failure of a load or a conversion as its message.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "tests/support/bmp_fixture.h"

namespace scrivolt::testing {

// An SVG document of width x height around body, with the xlink namespace declared.
inline QByteArray svgDocument(const QByteArray& body, int width = 40, int height = 30) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
           QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\">" + body +
           "</svg>\n";
}

// The bytes in gzip framing, as an .svgz file holds them.
inline QByteArray gzipped(const QByteArray& bytes) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray encodedPicture(const QImage& picture, const char* kind) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, kind).write(picture)) << kind;
    return bytes;
}

inline QImage filledPicture(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// An <image> covering the whole 40 x 30 picture, drawn from href.
inline QByteArray imageElement(const QByteArray& href) {
    return "<image x=\"0\" y=\"0\" width=\"40\" height=\"30\" xlink:href=\"" + href + "\"/>";
}

inline QByteArray dataUri(const char* mediaType, const QByteArray& bytes) {
    return QByteArray("data:") + mediaType + ";base64," + bytes.toBase64();
}

// The cause of a failed call, or "" when it succeeds.
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
        return {};
    } catch (const EPictureLoadError& error) {
        return error.what();
    }
}

// The art PictureFileToArt makes of a file for a grid of width x height.
inline std::vector<QByteArray> artOfFile(const QString& path, int width, int height) {
    ConversionSettings settings;
    settings.width = width;
    settings.height = height;
    PickGenerator generator;
    std::vector<QByteArray> art;
    PictureFileToArt(path, kDefaultWhiteFrom, settings, generator,
                     [&art](const QByteArray& line) { art.push_back(line); });
    return art;
}

// The lines of an art, one after the other, for messages that show them.
inline std::string joined(const std::vector<QByteArray>& art) {
    std::string text;
    for (const QByteArray& line : art) {
        text += line.toStdString() + '\n';
    }
    return text;
}

// A folder of its own for each test's files.
class SvgFileTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return mFolder.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = pathOf(name);
        EXPECT_TRUE(writeFile(path, bytes)) << name.toStdString();
        return path;
    }

    QTemporaryDir mFolder;
};

}  // namespace scrivolt::testing
