#pragma once
// A scan's resolution, and the method's pixel sizes at that resolution. The method was made on scans
// at 1200 dpi: its lengths in pixels are scaled by dpi / 1200 and its areas by the square, so they keep
// their size in millimetres. At 1200 dpi every size is the method's own value, bit for bit.

#include <filesystem>
#include <optional>
#include <string>

namespace corolane {

inline constexpr int kReferenceDpi = 1200;
// Below it a petal of a few millimetres is a handful of pixels; above it a crop outgrows the memory.
inline constexpr int kMinDpi = 50;
inline constexpr int kMaxDpi = 9600;

/// The resolution the file's header states, in whole dots per inch, as common/image_header reads it
/// for every tool and the window (JFIF, EXIF, PNG pHYs, TIFF; within 0.5 % of a whole number it is
/// that number). nullopt when the file states none, under 1 dpi, or cannot be read.
std::optional<int> storedDpi(const std::filesystem::path& path);
/// The same on the file's bytes (at least its header, up to the JPEG frame header).
std::optional<int> storedDpiFromBytes(const std::string& bytes);

/// The value of a --dpi option: a whole number from kMinDpi to kMaxDpi, else nullopt.
std::optional<int> parseDpi(const std::string& text);

/// A length of the method, `px1200` pixels at 1200 dpi, in pixels at `dpi`.
double lengthAtDpi(double px1200, int dpi);
/// An area of the method, `px1200` square pixels at 1200 dpi, in square pixels at `dpi`.
double areaAtDpi(double px1200, int dpi);
/// A whole number of pixels (a kernel's radius, a margin) at `dpi`: rounded, at least 1.
int wholePixelsAtDpi(int px1200, int dpi);
/// Millimetres per pixel at `dpi`; at 1200 dpi exactly 25.4 / 1200.
double millimetresPerPixel(int dpi);

}  // namespace corolane
