#pragma once
// The size of an image read from its file header, so a tool can refuse an image too large for
// its memory before decoding it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corolane {

struct ImageDimensions {
    std::int64_t columns = 0, rows = 0;
    std::int64_t pixels() const { return columns * rows; }
};

/// Columns and rows of a JPEG or PNG file, read from its header alone; nullopt for another
/// format or a header that cannot be read (the image library then decides).
std::optional<ImageDimensions> imageDimensionsFromHeader(const std::filesystem::path& path);
/// The same on bytes already read (the start of the file is enough).
std::optional<ImageDimensions> imageDimensionsFromBytes(const std::string& bytes);

}  // namespace corolane
