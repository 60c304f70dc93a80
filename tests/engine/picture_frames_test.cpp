// SPDX-License-Identifier: MIT
// The frames of pictures of several images: each frame's art is the art of a picture of that
// image alone, and a frame whose data stops short or breaks is refused as a first frame is.
#include "engine/picture_frames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "tests/support/frames_fixture.h"

namespace scrivolt {
namespace {

using testing::GifImage;
using testing::iconOf;
using testing::joinIcons;
using testing::kChequer;
using testing::kLeftHalf;
using testing::kTopHalf;
using testing::makeGif;

// Compares the art of one frame of a picture file with the art of a file holding that image alone.
// Both go through the same settings and a fresh generator of seed 0, so a difference can only come
// from the picture read. The tests write their GIF and icon files into a temporary folder, convert
// them through the two art helpers and compare the strings. Broken files are checked by the error
// they raise.
class PictureFramesTest : public ::testing::Test {
protected:
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = mFolder.filePath(QString::fromUtf8(name));
        QFile file(path);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The file
        // is closed on return, so its bytes are there for the reader.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    static ConversionSettings grid() {
        ConversionSettings settings;
        // With a single usable character each pick is the same, so the art shows the picture and
        // not the sequence of picks.
        settings.usableChars = "#";
        settings.width = 8;
        settings.height = 4;
        return settings;
    }

    static std::string pictureArt(const QString& path) {
        std::string art;
        PickGenerator generator(0);
        PictureFileToArt(path, kDefaultWhiteFrom, grid(), generator,
                         [&](const QByteArray& line) { art += line.toStdString() + '\n'; });
        return art;
    }

    // The caller owns frames and passes it in again, so what one call leaves in it meets the next.
    // Frames count from 1.
    static std::string frameArt(PictureFrames& frames, const QString& path, std::int64_t frame) {
        std::string art;
        PickGenerator generator(0);
        frames.frameToArt(path, frame, kDefaultWhiteFrom, grid(), generator,
                          [&](const QByteArray& line) { art += line.toStdString() + '\n'; });
        return art;
    }

    QTemporaryDir mFolder;
};

TEST_F(PictureFramesTest, EachGifFrameIsTheArtOfAGifOfThatImage) {
    const QString animated = write("three.gif", makeGif({kChequer, kLeftHalf, kTopHalf}));
    const std::vector<QString> alone = {write("1.gif", makeGif({kChequer})),
                                        write("2.gif", makeGif({kLeftHalf})),
                                        write("3.gif", makeGif({kTopHalf}))};
    EXPECT_EQ(countPictureFrames(animated), 3);
    EXPECT_EQ(countPictureFrames(alone[0]), 1);
    PictureFrames frames;
    // In order, then back to an earlier frame, which reads the file again.
    for (const std::int64_t frame : {1, 2, 3, 2}) {
        const std::string art = frameArt(frames, animated, frame);
        EXPECT_EQ(art, pictureArt(alone[static_cast<std::size_t>(frame - 1)])) << frame;
    }
    // Guards the comparisons above: if the images gave equal art, a wrong frame would pass unseen.
    EXPECT_NE(frameArt(frames, animated, 2), frameArt(frames, animated, 3));
}

TEST_F(PictureFramesTest, IconSizesAreItsFrames) {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::white);
    QImage large(32, 32, QImage::Format_RGB32);
    large.fill(Qt::black);
    // White over the top 8 of 32 rows, so the large icon is not one flat colour.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            large.setPixel(x, y, 0xFFFFFFFF);
        }
    }
    const QString both = write("both.ico", joinIcons({iconOf(small), iconOf(large)}));
    EXPECT_EQ(countPictureFrames(both), 2);
    PictureFrames frames;
    EXPECT_EQ(frameArt(frames, both, 1), pictureArt(write("small.ico", iconOf(small))));
    EXPECT_EQ(frameArt(frames, both, 2), pictureArt(write("large.ico", iconOf(large))));
}

// Qt's reader draws such a frame half over the one before and reports success.
TEST_F(PictureFramesTest, BrokenLaterFrameIsRefusedAndTheFirstStillConverts) {
    struct Case {
        const char* name;
        GifImage last;
        PictureCause cause;
    };
    // Two ways to break the last image: data that ends 10 short, and a bad code within it. They
    // must be told apart by their cause.
    GifImage cut = kTopHalf;
    cut.shortBy = 10;
    GifImage bad = kTopHalf;
    bad.badCode = true;
    for (const Case& c : {Case{"short.gif", cut, PictureCause::Truncated},
                          Case{"bad.gif", bad, PictureCause::Invalid}}) {
        const QString path = write(c.name, makeGif({kChequer, kLeftHalf, c.last}));
        PictureFrames frames;
        // The same object first converts a good frame of the broken file, so the fault in frame 3
        // must not spoil frame 1.
        EXPECT_EQ(frameArt(frames, path, 1), pictureArt(write("first.gif", makeGif({kChequer}))));
        try {
            // Must throw; the line after it is reached only when the broken frame was converted.
            frameArt(frames, path, 3);
            ADD_FAILURE() << c.name << " converted";
        } catch (const EPictureLoadError& error) {
            EXPECT_EQ(error.cause(), c.cause) << c.name;
        }
    }
    // A file cut inside its last frame has no trailer: refused when counted too.
    const QByteArray whole = makeGif({kChequer, kLeftHalf, kTopHalf});
    const QString cutFile = write("cut.gif", whole.left(whole.size() - 8));
    EXPECT_THROW(countPictureFrames(cutFile), EPictureLoadError);
    // A new object, so the refusal does not rest on an earlier read of the file.
    PictureFrames frames;
    EXPECT_THROW(frameArt(frames, cutFile, 3), EPictureLoadError);
}

}  // namespace
}  // namespace scrivolt
