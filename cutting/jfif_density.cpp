#include "jfif_density.h"

#include <cstring>

namespace sectorin {
namespace {

// FF D8, FF E0, length, "JFIF\0", version (2 bytes), unit, X density, Y density: 18 bytes.
constexpr std::size_t kJfifHead = 18;

bool patch(unsigned char* b, std::size_t size, int dpi) {
    if (size < kJfifHead || dpi < 1 || dpi > 65535) return false;
    if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || b[3] != 0xE0 || std::memcmp(b + 6, "JFIF\0", 5) != 0)
        return false;
    b[13] = 1;  // dots per inch
    for (std::size_t at : {std::size_t(14), std::size_t(16)}) {
        b[at] = static_cast<unsigned char>(dpi >> 8 & 0xFF);
        b[at + 1] = static_cast<unsigned char>(dpi & 0xFF);
    }
    return true;
}

}  // namespace

bool setJfifDensity(std::vector<unsigned char>& jpeg, int dpi) { return patch(jpeg.data(), jpeg.size(), dpi); }

}  // namespace sectorin
