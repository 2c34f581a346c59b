#include "image_header.h"

#include <fstream>

namespace corolane {
namespace {

unsigned byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
unsigned be16(const std::string& s, std::size_t i) { return byteAt(s, i) << 8 | byteAt(s, i + 1); }
std::uint32_t be32(const std::string& s, std::size_t i) { return std::uint32_t(be16(s, i)) << 16 | be16(s, i + 2); }

std::optional<ImageDimensions> pngDimensions(const std::string& s) {
    // Signature, then the IHDR chunk: length, type, width, height.
    if (s.size() < 24 || s.compare(12, 4, "IHDR") != 0) return std::nullopt;
    return ImageDimensions{be32(s, 16), be32(s, 20)};
}

std::optional<ImageDimensions> jpegDimensions(const std::string& s) {
    std::size_t i = 2;
    while (i + 4 <= s.size()) {
        if (byteAt(s, i) != 0xFF) return std::nullopt;
        const unsigned marker = byteAt(s, i + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before the data
        const unsigned length = be16(s, i + 2);
        if (length < 2) return std::nullopt;
        // Start of frame, any coding process (C4, C8 and CC are tables and extensions).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 9 > s.size()) return std::nullopt;
            return ImageDimensions{be16(s, i + 7), be16(s, i + 5)};
        }
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageDimensions> imageDimensionsFromBytes(const std::string& bytes) {
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return pngDimensions(bytes);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8) return jpegDimensions(bytes);
    return std::nullopt;
}

std::optional<ImageDimensions> imageDimensionsFromHeader(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // The frame header follows the metadata segments; EXIF with a thumbnail stays well below this.
    std::string head(1 << 20, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(file.gcount()));
    return imageDimensionsFromBytes(head);
}

}  // namespace corolane
