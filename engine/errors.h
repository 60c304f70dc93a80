// SPDX-License-Identifier: MIT
// Errors raised by the engine. Each carries the French message the user sees.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scrivolt {

// The grid raster (or another raster) is too large to be made. Raised before any line is
// written. what() is UTF-8: "Ressources système insuffisantes".
class EOutOfResources : public std::runtime_error {
public:
    EOutOfResources();
};

// A grid of more cells than a conversion makes (kMaxGridCells): told as EOutOfResources is,
// so that the window says what it always said; the command line names the bound.
class EGridTooLarge : public EOutOfResources {};

// The causes a picture loader gives most often, whatever the picture's kind.
inline constexpr const char* kPictureInvalid = "image illisible ou invalide";
inline constexpr const char* kPictureTruncated = "fichier tronqué";

// Every cause the picture loaders give. Its French pattern (pictureCausePattern) has %1, %2...
// for the parts the loader fills in: numbers, a folder's name, the system's reason.
enum class PictureCause {
    Invalid,
    Truncated,
    Missing,
    Folder,
    NotAFile,
    CannotOpen,
    UnreadableOrUnknownKind,
    ReadError,
    OutOfMemory,
    ColourTableTooLarge,
    TooManyPixels,
    TooManyDecodedBytes,
    RowTooWide,
    StreamTooLarge,
    CannotCreateCopy,
    CannotWriteCopy,
    PhotoTooManyPixels,
    PhotoTooWide,
    PhotoTooManyScans,
    SvgFileTooLarge,
    SvgInflatedTooLarge,
    SvgTextWithoutFonts,
    SvgEntitiesTooLarge,
    SvgTooManyElements,
    SvgTooDeep,
    SvgTooMuchWork,
    SvgExternalEntity,
    SvgExternalStyleSheet,
    SvgPictureReferencesFile,
    SvgReferenceLeavesFile,
    SvgReferencesLoop,
    SvgEmbeddedTooManyBytes,
    SvgEmbeddedTooManyPixels,
    SvgEmbeddedUnreadable,
    SvgEmbeddedUnknownKind,
    SvgEmbeddedTooLarge,
};

// The number of picture causes: each of 0 .. kPictureCauseCount - 1 is one.
inline constexpr int kPictureCauseCount = static_cast<int>(PictureCause::SvgEmbeddedTooLarge) + 1;

// The French words of a cause, with %1, %2... for its parts.
const char* pictureCausePattern(PictureCause cause);

// A picture file could not be read as a mask. what() is UTF-8 French text naming the cause
// (not the file: callers add the file name where they show it). The cause and its parts are
// kept too, so that a caller can word the same cause in another language.
class EPictureLoadError : public std::runtime_error {
public:
    // The cause's pattern with its parts (UTF-8) in place of %1, %2...; with a system error,
    // the last of them is its reason (describeSystemError in engine/text_files.h).
    explicit EPictureLoadError(PictureCause cause, std::vector<std::string> parts = {},
                               std::optional<int> systemError = std::nullopt);
    // A cause worded whole by a loader of its own (a test's): none of the engine's.
    explicit EPictureLoadError(const std::string& cause) : std::runtime_error(cause) {}

    std::optional<PictureCause> cause() const { return mCause; }
    const std::vector<std::string>& parts() const;
    std::optional<int> systemError() const { return mSystemError; }

private:
    std::optional<PictureCause> mCause;
    // Shared, so that the exception is copied without throwing, as an exception must be.
    std::shared_ptr<const std::vector<std::string>> mParts;
    std::optional<int> mSystemError;
};

}  // namespace scrivolt
