// SPDX-License-Identifier: MIT
#include "engine/picture_frames.h"

#include <algorithm>
#include <climits>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/internal/picture_reading.h"
#include "engine/internal/picture_structure.h"
#include "engine/internal/svg_picture.h"
#include "engine/mask_picture.h"

namespace scrivolt {

namespace {

// A GIF's images, counted block by block from its header to its trailer; with checkCodes,
// every image's codes are walked too. Throws EPictureLoadError when the walk stops short.
std::int64_t walkGifFrames(QFile& file, bool checkCodes) {
    const internal::GifWalk walk = internal::walkGifImages(
        file, checkCodes ? internal::GifCodes::EveryImage : internal::GifCodes::None);
    internal::failUnlessWhole(walk.structure);
    return walk.images;
}

bool startsAsGif(QFile& file) {
    return file.peek(4) == QByteArrayLiteral("GIF8");
}

}  // namespace

std::int64_t countPictureFrames(const QString& path) {
    QFile file(path);
    internal::openPictureFile(file);
    const QByteArray head = file.peek(internal::kSvgSniffBytes);
    if (head.startsWith("BM") || internal::startsAsSvg(head)) {
        return 1;
    }
    if (startsAsGif(file)) {
        return std::max<std::int64_t>(1, walkGifFrames(file, false));
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return std::max(1, reader.imageCount());
}

PictureFrames::PictureFrames() = default;
PictureFrames::~PictureFrames() = default;

void PictureFrames::open(const QString& path) {
    mReader.reset();
    mFile = std::make_unique<QFile>(path);
    mPath.clear();
    internal::openPictureFile(*mFile);
    mReader = std::make_unique<QImageReader>(mFile.get());
    mReader->setDecideFormatFromContent(true);
    if (!mReader->canRead()) {
        throw EPictureLoadError(PictureCause::UnreadableOrUnknownKind);
    }
    mKind = mReader->format();
    internal::checkPictureStructure(*mFile, mKind);
    if (mKind == "gif") {
        walkGifFrames(*mFile, true);
        if (!mFile->seek(0)) {
            throw EPictureLoadError(PictureCause::Invalid);
        }
    }
    mPath = path;
    mNextFrame = 1;
}

QImage PictureFrames::readFrame(std::int64_t frame) {
    if (frame > INT_MAX) {
        throw EPictureLoadError(PictureCause::Invalid);
    }
    // Readers that go straight to an image (icons, TIFF pages) do; a GIF's frames are drawn
    // over the ones before, so they are read in order, each dropped before the next is read
    // (Qt's reader would otherwise copy its whole screen for every frame).
    if (mReader->jumpToImage(static_cast<int>(frame - 1))) {
        mNextFrame = frame;
    }
    for (; mNextFrame < frame; ++mNextFrame) {
        internal::readPictureWithinCost(*mReader, mKind);
    }
    QImage picture = internal::readPictureWithinCost(*mReader, mKind);
    ++mNextFrame;
    return picture;
}

void PictureFrames::frameToArt(const QString& path, std::int64_t frame, int whiteFrom,
                               const ConversionSettings& wanted, PickGenerator& generator,
                               const LineSink& sink, const GridFitter& fitGrid) {
    if (frame <= 1) {
        PictureFileToArt(path, whiteFrom, wanted, generator, sink, fitGrid);
        return;
    }
    if (!mReader || path != mPath || frame < mNextFrame) {
        open(path);
    }
    ConversionSettings settings = wanted;
    // Dithering reads the picture's greys, not its reduction to one bit; only one is held.
    const QImage mask = [&] {
        const QImage picture = readFrame(frame);
        return settings.dither ? picture : reduceToOneBit(picture, whiteFrom);
    }();
    if (fitGrid) {
        fitGrid(mask.width(), mask.height(), settings);
    }
    BitmapToText(mask, settings, generator, sink);
}

}  // namespace scrivolt
