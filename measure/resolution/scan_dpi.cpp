/*
 * Turns a resolution from an image header or from typed text into whole dpi, and rescales pixel
 * measures given at the reference resolution to another one. A resolution that is absent or out of
 * range comes back empty, so the caller chooses the fallback.
 */
#include "scan_dpi.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "image_header.h"

namespace corolane {
namespace {

// A stated resolution as a whole number of dpi; one beyond any scanner's counts as unknown rather
// than overflowing.
std::optional<int> whole(std::optional<double> dpi) {
    // Written as a negated comparison so that NaN is refused too.
    if (!dpi || !(*dpi >= 1.0) || *dpi > 1e6) return std::nullopt;
    return static_cast<int>(std::lround(*dpi));
}

}  // namespace

std::optional<int> storedDpiFromBytes(const std::string& bytes) { return whole(dotsPerInchFromBytes(bytes)); }

std::optional<int> storedDpi(const std::filesystem::path& path) { return whole(dotsPerInchFromHeader(path)); }

std::optional<int> parseDpi(const std::string& text) {
    // Six digits at most keep the value below a million, so the sum cannot overflow.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kMinDpi || value > kMaxDpi) return std::nullopt;
    return value;
}

double lengthAtDpi(double px1200, int dpi) {
    if (dpi == kReferenceDpi) return px1200;
    return px1200 * dpi / kReferenceDpi;
}

// Areas scale with the square: at half the reference dpi, 100 becomes 25.
double areaAtDpi(double px1200, int dpi) {
    if (dpi == kReferenceDpi) return px1200;
    const double scale = static_cast<double>(dpi) / kReferenceDpi;
    return px1200 * scale * scale;
}

// Never returns 0 for a tiny size: 1 pixel at a quarter of the reference rounds to 0 and is raised
// to 1.
int wholePixelsAtDpi(int px1200, int dpi) {
    if (dpi == kReferenceDpi) return px1200;
    return std::max(1, static_cast<int>(std::lround(lengthAtDpi(px1200, dpi))));
}

double millimetresPerPixel(int dpi) { return 25.4 / dpi; }

}  // namespace corolane
