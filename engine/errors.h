// SPDX-License-Identifier: MIT
// Errors raised by the engine. Each carries the French message the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace scrivolt {

// The grid raster (or another raster) is too large to be made. Raised before any line is
// written. what() is UTF-8: "Ressources système insuffisantes".
class EOutOfResources : public std::runtime_error {
public:
    EOutOfResources();
};

// The causes a picture loader gives most often, whatever the picture's kind.
inline constexpr const char* kPictureInvalid = "image illisible ou invalide";
inline constexpr const char* kPictureTruncated = "fichier tronqué";

// A picture file could not be read as a mask. what() is UTF-8 French text naming the cause
// (not the file: callers add the file name where they show it).
class EPictureLoadError : public std::runtime_error {
public:
    explicit EPictureLoadError(const std::string& cause) : std::runtime_error(cause) {}
};

}  // namespace scrivolt
