#pragma once
// What an image file's header says, read without decoding the image: its size, so a tool can refuse
// an image too large for its memory before decoding it, and the resolution the scanner wrote.
// Standard library only, so the GUI can call it as the tools do: give it a path or the bytes.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace corolane {

struct ImageDimensions {
    std::int64_t columns = 0, rows = 0;
    /// columns × rows; the largest int64 when the product does not fit, so it is always too large.
    std::int64_t pixels() const {
        if (columns <= 0 || rows <= 0) return 0;
        if (columns > std::numeric_limits<std::int64_t>::max() / rows) return std::numeric_limits<std::int64_t>::max();
        return columns * rows;
    }
};

struct ImageHeader {
    ImageDimensions size;               // both sides at least 1
    std::optional<double> dotsPerInch;  // as wholeDotsPerInch gives it; nullopt when unknown
};

/// The header of a JPEG (its first frame header, after any number and size of segments or stray
/// bytes), PNG, TIFF or BigTIFF (first image), WebP, BMP, or PNM/PAM file, found by the content, not
/// the name. nullopt for another format, a header cut short or damaged, or a side of 0: an image
/// whose size cannot be known before decoding it is not to be decoded.
std::optional<ImageHeader> readImageHeader(const std::filesystem::path& path);
/// The same on bytes already read (the whole file, or at least its start).
std::optional<ImageHeader> readImageHeaderFromBytes(std::string_view bytes);

/// Only the size of readImageHeader.
std::optional<ImageDimensions> imageDimensionsFromHeader(const std::filesystem::path& path);
std::optional<ImageDimensions> imageDimensionsFromBytes(std::string_view bytes);

/// The resolution the file states, in dots per inch, as wholeDotsPerInch gives it: a JPEG's JFIF
/// density (per inch or per centimetre), else its EXIF XResolution and ResolutionUnit (inches when
/// not given, or centimetres; either byte order); a PNG's pHYs (per metre); a TIFF's own XResolution.
/// nullopt when the file states none, states one without a unit, or cannot be read.
std::optional<double> dotsPerInchFromHeader(const std::filesystem::path& path);
std::optional<double> dotsPerInchFromBytes(std::string_view bytes);

/// A stated resolution as dots per inch: nullopt below 1 dpi (or not a number); a whole number as it
/// is; otherwise the roundest whole number within 0.5 % of it (a density per centimetre or per metre is
/// whole in its own unit: 472 px/cm, 1198.88 dpi, is 1200 dpi), else the value itself.
std::optional<double> wholeDotsPerInch(double dpi);

/// The rest of the warning for a scan that states no resolution, after the warning prefix (UTF-8).
inline constexpr const char* kUnknownResolutionWarning =
    "ce scan ne donne pas sa r\xC3\xA9solution ; les mesures en mm supposent 1200 ppp";

/// "Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp" (UTF-8)
/// for an unknown resolution (nullopt or under 1 dpi); empty for a known one, which is measured at.
std::string resolutionWarning(std::optional<double> dpi);

}  // namespace corolane
