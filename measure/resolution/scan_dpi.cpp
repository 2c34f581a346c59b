#include "scan_dpi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace corolane {
namespace {

unsigned byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
unsigned be16(const std::string& s, std::size_t i) { return byteAt(s, i) << 8 | byteAt(s, i + 1); }

// Dots per inch from a density in `unit` (1 per inch, 2 per centimetre). A density in whole dots per
// centimetre misses the usual resolutions (472 per cm is 1198,9 dpi): within 0.5 % of a multiple of
// 100 dpi it is that multiple, else the nearest whole dpi.
std::optional<int> wholeDpi(double density, unsigned unit) {
    const double dpi = unit == 2 ? density * 2.54 : density;
    if (!(dpi >= 1.0)) return std::nullopt;
    const double hundreds = std::round(dpi / 100) * 100;
    if (hundreds > 0 && std::abs(dpi - hundreds) <= 0.005 * hundreds) return static_cast<int>(hundreds);
    return static_cast<int>(std::lround(dpi));
}

}  // namespace

std::optional<int> storedDpiFromBytes(const std::string& s) {
    // The JFIF segment comes first when there is one: FF D8, FF E0, length, "JFIF\0", version,
    // units, X density, Y density.
    if (s.size() < 18 || byteAt(s, 0) != 0xFF || byteAt(s, 1) != 0xD8 || byteAt(s, 2) != 0xFF ||
        byteAt(s, 3) != 0xE0 || s.compare(6, 5, std::string("JFIF\0", 5)) != 0)
        return std::nullopt;
    const unsigned unit = byteAt(s, 13);
    const unsigned x = be16(s, 14), y = be16(s, 16);
    if ((unit != 1 && unit != 2) || x != y) return std::nullopt;
    return wholeDpi(x, unit);
}

std::optional<int> storedDpi(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string head(18, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(file.gcount()));
    return storedDpiFromBytes(head);
}

std::optional<int> parseDpi(const std::string& text) {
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

double areaAtDpi(double px1200, int dpi) {
    if (dpi == kReferenceDpi) return px1200;
    const double scale = static_cast<double>(dpi) / kReferenceDpi;
    return px1200 * scale * scale;
}

int wholePixelsAtDpi(int px1200, int dpi) {
    if (dpi == kReferenceDpi) return px1200;
    return std::max(1, static_cast<int>(std::lround(lengthAtDpi(px1200, dpi))));
}

double millimetresPerPixel(int dpi) { return 25.4 / dpi; }

}  // namespace corolane
