/*
 * Finds an image's size and stated resolution by parsing only header bytes. The public calls wrap
 * a path or a block of memory in a Bytes, which reads either by offset; readHeader picks a parser
 * by the leading signature, and each parser hands its sides to header(), which refuses a zero
 * side. The parsers check has() before they take multi-byte numbers, since a missing byte would
 * otherwise count as 0xFF. The TIFF directory reader also serves the EXIF block of a JPEG, through
 * a second Bytes laid over that block alone. Resolutions pass through wholeDotsPerInch, so
 * densities stated in different units come out alike.
 */
#include "image_header.h"

#include "tool_protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace corolane {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;

// Bytes of a file or of memory, read at any offset. A file is read in blocks, so a header far into
// it (a frame header after megabytes of metadata) costs a few blocks, never the whole image.
class Bytes {
public:
    // The memory is only viewed, so it must outlive this object.
    explicit Bytes(std::string_view memory) : m_memory(memory), m_size(memory.size()) {}
    // A file that cannot be opened or measured keeps the size 0. Each has() for at least one byte
    // then fails, and the parsers report no header.
    explicit Bytes(const std::filesystem::path& path) : m_file(path, std::ios::binary) {
        if (!m_file) return;
        m_file.seekg(0, std::ios::end);
        const std::streamoff end = m_file.tellg();
        m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        m_fromFile = true;
    }

    std::uint64_t size() const { return m_size; }
    // Written as a subtraction because pos + count could wrap around with the 64-bit offsets a
    // BigTIFF may claim. The first test keeps the subtraction from going below zero.
    bool has(std::uint64_t pos, std::uint64_t count) const { return pos <= m_size && count <= m_size - pos; }

    // The byte at `pos`; -1 past the end or when the file cannot be read.
    int at(std::uint64_t pos) {
        if (pos >= m_size) return -1;
        if (!m_fromFile) return static_cast<unsigned char>(m_memory[pos]);
        // Position 70000, for example, lies in block 1 at offset 4464.
        const std::uint64_t block = pos / kBlock;
        if (block != m_block) {
            m_cache.resize(kBlock);
            // Reading the short last block leaves the stream in a failed state, in which the next
            // seek would do nothing.
            m_file.clear();
            m_file.seekg(static_cast<std::streamoff>(block * kBlock));
            m_file.read(m_cache.data(), kBlock);
            // Cut to what really arrived, so bytes a short read did not deliver answer -1 instead
            // of stale data.
            m_cache.resize(static_cast<std::size_t>(m_file.gcount()));
            m_block = block;
        }
        const std::uint64_t offset = pos - block * kBlock;
        return offset < m_cache.size() ? static_cast<unsigned char>(m_cache[offset]) : -1;
    }

    // `count` bytes (at most 8) at `pos` as an unsigned number; the caller has checked has().
    std::uint64_t big(std::uint64_t pos, int count) {
        // The bytes 01 2C give 1 * 256 + 44 = 300; little() reads the same number from 2C 01.
        std::uint64_t v = 0;
        for (int k = 0; k < count; ++k) v = v << 8 | static_cast<unsigned>(at(pos + k) & 0xFF);
        return v;
    }
    std::uint64_t little(std::uint64_t pos, int count) {
        std::uint64_t v = 0;
        for (int k = count - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned>(at(pos + k) & 0xFF);
        return v;
    }
    std::string text(std::uint64_t pos, std::size_t count) {
        std::string s;
        // Stops at the end of the data, so a cut-off signature comes back shorter and matches
        // nothing.
        for (std::size_t k = 0; k < count && has(pos + k, 1); ++k) s += static_cast<char>(at(pos + k));
        return s;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::string_view m_memory;
    std::ifstream m_file;
    bool m_fromFile = false;
    std::uint64_t m_size = 0;
    // A block number no position can have, so the first read always loads its block.
    std::uint64_t m_block = ~std::uint64_t(0);
    std::vector<char> m_cache;
};

std::optional<ImageHeader> header(std::uint64_t columns, std::uint64_t rows, std::optional<double> dpi = {}) {
    if (columns == 0 || rows == 0) return std::nullopt;
    // A BigTIFF side may claim up to 2^64 - 1: held as the largest int64, still far too large.
    constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
    ImageHeader h;
    h.size = ImageDimensions{static_cast<std::int64_t>(std::min(columns, kMost)),
                             static_cast<std::int64_t>(std::min(rows, kMost))};
    h.dotsPerInch = dpi;
    return h;
}

std::optional<double> perInch(double value) { return wholeDotsPerInch(value); }

// ---- TIFF, also the structure inside a JPEG's EXIF segment ----

struct TiffFields {
    // Left empty when the tag is absent: an EXIF block may lack the size and still give a
    // resolution.
    std::optional<std::uint64_t> columns, rows;
    std::optional<double> xResolution;
    std::uint64_t resolutionUnit = 2;  // inches when not given
};

// The fields of the first image directory; nullopt when the structure is not TIFF.
std::optional<TiffFields> tiffFields(Bytes& b) {
    if (!b.has(0, 8)) return std::nullopt;
    const int order0 = b.at(0), order1 = b.at(1);
    const bool little = order0 == 'I' && order1 == 'I';
    if (!little && !(order0 == 'M' && order1 == 'M')) return std::nullopt;
    // All numbers below follow the byte order named by the first two bytes.
    const auto num = [&](std::uint64_t pos, int count) { return little ? b.little(pos, count) : b.big(pos, count); };
    const std::uint64_t magic = num(2, 2);
    const bool bigTiff = magic == 43;
    if (magic != 42 && !bigTiff) return std::nullopt;
    // A BigTIFF header states its offset size, which has to be 8, followed by a zero field, before
    // the 8-byte directory offset.
    if (bigTiff && (!b.has(0, 16) || num(4, 2) != 8 || num(6, 2) != 0)) return std::nullopt;
    const std::uint64_t directory = bigTiff ? num(8, 8) : num(4, 4);
    // An entry is a tag (2 bytes), a type (2), a count and a value field. The last two take 4
    // bytes each in TIFF and 8 each in BigTIFF, hence 12 and 20.
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12, valueBytes = bigTiff ? 8 : 4;
    if (!b.has(directory, countBytes)) return std::nullopt;
    const std::uint64_t entries = num(directory, countBytes);

    TiffFields f;
    for (std::uint64_t k = 0; k < entries; ++k) {
        const std::uint64_t entry = directory + countBytes + k * entryBytes;
        // The entry count is only a claim, up to 2^64 - 1 in a BigTIFF. The first test ends the
        // loop once k exceeds what the file could hold, before the product above can wrap. A
        // directory cut short keeps the fields found so far.
        if (k > b.size() / entryBytes || !b.has(entry, entryBytes)) break;
        const std::uint64_t tag = num(entry, 2), type = num(entry + 2, 2), count = num(entry + 4, valueBytes);
        const std::uint64_t value = entry + 4 + valueBytes;
        if (count < 1) continue;
        // SHORT, LONG, or (BigTIFF) LONG8, held in the entry itself.
        std::optional<std::uint64_t> whole;
        // A SHORT fills the first two bytes of the value field in either byte order. Read as four
        // bytes in a big-endian file, 300 would come out as 19660800.
        if (type == 3) whole = num(value, 2);
        if (type == 4) whole = num(value, 4);
        if (type == 16 && bigTiff) whole = num(value, 8);
        if (tag == 256 && whole) f.columns = whole;
        if (tag == 257 && whole) f.rows = whole;
        if (tag == 296 && whole) f.resolutionUnit = *whole;
        if (tag == 282 && type == 5) {  // RATIONAL: 8 bytes, inside a BigTIFF entry, elsewhere otherwise
            // A classic entry has only 4 bytes for the value, so it holds the offset of the
            // fraction instead.
            const std::uint64_t where = bigTiff ? value : num(value, 4);
            if (b.has(where, 8)) {
                const std::uint64_t numerator = num(where, 4), denominator = num(where + 4, 4);
                // A zero denominator leaves the resolution unknown.
                if (denominator != 0) f.xResolution = double(numerator) / double(denominator);
            }
        }
    }
    return f;
}

std::optional<double> tiffDotsPerInch(const TiffFields& f) {
    if (!f.xResolution) return std::nullopt;
    if (f.resolutionUnit == 2) return perInch(*f.xResolution);
    // 118 dots per centimetre are 299.72 per inch, which perInch makes 300.
    if (f.resolutionUnit == 3) return perInch(*f.xResolution * kCentimetresPerInch);
    return std::nullopt;  // 1: no absolute unit
}

std::optional<ImageHeader> tiffHeader(Bytes& b) {
    const std::optional<TiffFields> f = tiffFields(b);
    // A TIFF file must state both sides, unlike an EXIF block, which is used for its resolution
    // alone.
    if (!f || !f->columns || !f->rows) return std::nullopt;
    return header(*f->columns, *f->rows, tiffDotsPerInch(*f));
}

// ---- JPEG ----

std::optional<ImageHeader> jpegHeader(Bytes& b) {
    // Kept apart until the frame header, because JFIF wins over EXIF whichever segment comes
    // first.
    std::optional<double> jfif, exif;
    bool jfifSeen = false, exifSeen = false;
    std::uint64_t pos = 2;
    for (;;) {
        // As the decoder does: bytes before a marker are skipped, so are fill bytes, and a stuffed
        // zero is no marker.
        int marker = 0;
        // Leaves pos just after the marker. In the bytes FF FF 00 FF C0 the second FF is fill, the
        // 00 voids that marker, and the next turn finds C0.
        do {
            int c = b.at(pos++);
            while (c >= 0 && c != 0xFF) c = b.at(pos++);
            if (c < 0) return std::nullopt;
            do c = b.at(pos++);
            while (c == 0xFF);
            if (c < 0) return std::nullopt;
            marker = c;
        } while (marker == 0);

        // These markers stand alone. Reading a length here would take the bytes of the next marker
        // for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;           // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header first
        if (!b.has(pos, 2)) return std::nullopt;
        // The length counts its own two bytes but not the marker, so less than 2 is damage.
        const std::uint64_t length = b.big(pos, 2);
        if (length < 2) return std::nullopt;
        // Start of frame, any coding process (C4, C8 and CC are tables and extensions).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // From pos on come the length (2 bytes), the sample precision (1), the rows (2) and
            // the columns (2), which is why the columns are read from the later offset.
            if (length < 8 || !b.has(pos, 7)) return std::nullopt;
            return header(b.big(pos + 5, 2), b.big(pos + 3, 2), jfif ? jfif : exif);
        }
        // The identifier ends in a zero byte, so the comparison string needs its explicit length;
        // built from the bare literal it would stop at four characters.
        if (marker == 0xE0 && !jfifSeen && length >= 16 && b.has(pos, 16) &&
            b.text(pos + 2, 5) == std::string("JFIF\0", 5)) {
            jfifSeen = true;
            const std::uint64_t units = b.big(pos + 9, 1), density = b.big(pos + 10, 2);
            // Unit 0 gives only the shape of a pixel. jfif then stays empty and the EXIF value can
            // still answer.
            if (units == 1) jfif = perInch(double(density));
            if (units == 2) jfif = perInch(density * kCentimetresPerInch);
        }
        // Other data also travels in this segment type. Such a segment fails the identifier test
        // and leaves exifSeen unset, so a later EXIF segment is still found.
        if (marker == 0xE1 && !exifSeen && length >= 8 && b.has(pos, length) &&
            b.text(pos + 2, 6) == std::string("Exif\0\0", 6)) {
            exifSeen = true;
            // Offsets in the TIFF structure count from its own start, so it is copied out and read
            // as a separate source, which also keeps those offsets inside the segment. The copy is
            // at most 64 KB and must live as long as inner.
            const std::string tiff = b.text(pos + 8, static_cast<std::size_t>(length - 8));
            Bytes inner{std::string_view(tiff)};
            if (const std::optional<TiffFields> f = tiffFields(inner)) exif = tiffDotsPerInch(*f);
        }
        // pos still stands on the length field, so this lands on the byte after the segment.
        pos += length;
    }
}

// ---- PNG ----

std::optional<ImageHeader> pngHeader(Bytes& b) {
    // After the 8-byte signature come the first chunk's length at 8, its type at 12, the width at
    // 16 and the height at 20.
    if (!b.has(8, 16) || b.text(12, 4) != "IHDR" || b.big(8, 4) < 8) return std::nullopt;
    std::optional<ImageHeader> h = header(b.big(16, 4), b.big(20, 4));
    if (!h) return std::nullopt;
    // pHYs comes before the first image data, if at all.
    std::uint64_t pos = 8 + 12 + b.big(8, 4);
    // A chunk is a length, a type, its data and a checksum: 12 bytes besides the data. After the
    // usual 13-byte IHDR the walk starts at 33, and each step moves on by at least 12, so it ends.
    while (b.has(pos, 8)) {
        const std::uint64_t length = b.big(pos, 4);
        const std::string type = b.text(pos + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        if (type == "pHYs" && length >= 9 && b.has(pos + 8, 9)) {
            // Unit 1 is the metre: 11811 dots per metre are 299.9994 per inch, reported as 300.
            // With another unit the resolution stays unknown.
            if (b.big(pos + 16, 1) == 1) h->dotsPerInch = perInch(b.big(pos + 8, 4) * kMetresPerInch);
            break;
        }
        pos += 12 + length;
    }
    return h;
}

// ---- WebP ----

std::optional<ImageHeader> webpHeader(Bytes& b) {
    if (!b.has(0, 20) || b.text(8, 4) != "WEBP") return std::nullopt;
    const std::string chunk = b.text(12, 4);
    const std::uint64_t data = 20;
    // The extended format stores each side less one in 24 bits: 1023 stands for 1024 pixels.
    if (chunk == "VP8X" && b.has(data, 10)) return header(b.little(data + 4, 3) + 1, b.little(data + 7, 3) + 1);
    if (chunk == "VP8L" && b.has(data, 5)) {
        if (b.at(data) != 0x2F) return std::nullopt;
        // The lossless format packs both sides less one into 14 bits each, the width in the lowest
        // bits.
        const std::uint64_t bits = b.little(data + 1, 4);
        return header((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8 " && b.has(data, 10)) {
        if (b.text(data + 3, 3) != "\x9D\x01\x2A") return std::nullopt;
        // The lossy format keeps a side in the low 14 bits; the two bits above are a scaling hint
        // and no part of the size.
        return header(b.little(data + 6, 2) & 0x3FFF, b.little(data + 8, 2) & 0x3FFF);
    }
    return std::nullopt;
}

// ---- BMP ----

std::optional<ImageHeader> bmpHeader(Bytes& b) {
    if (!b.has(0, 26)) return std::nullopt;
    const std::uint64_t infoSize = b.little(14, 4);
    // The oldest header form holds its sides in 16 bits.
    if (infoSize == 12) return header(b.little(18, 2), b.little(20, 2));
    if (infoSize < 16) return std::nullopt;
    // The casts bring back the sign: FFFFFC18 becomes -1000. The height is later negated in 64
    // bits, because the opposite of -2147483648 does not fit in 32.
    const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.little(18, 4)));
    const auto height = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.little(22, 4)));
    if (width <= 0) return std::nullopt;
    // A negative height is a picture stored top row first.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    return header(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(rows));
}

// ---- PNM (P1 to P6) and PAM (P7) ----

std::optional<ImageHeader> pnmHeader(Bytes& b) {
    // Keeps an endless comment or run of blanks from dragging the whole file through the reader.
    constexpr std::uint64_t kMaxHeader = 1 << 16;
    // Longer numbers stay at this cap, so v * 10 cannot overflow, and a capped side is still far
    // too large.
    constexpr std::uint64_t kMaxNumber = 1ull << 40;
    std::uint64_t pos = 2;
    const auto space = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    // The next decimal number, after blanks and comments.
    const auto number = [&]() -> std::optional<std::uint64_t> {
        // Moves the shared pos, so the order of the calls decides which number is which. In "P6 #
        // scan", a new line and "640 480", the first call skips the comment and gives 640, the
        // second gives 480.
        for (int c = b.at(pos); pos < kMaxHeader; c = b.at(pos)) {
            if (c == '#') {
                while (c >= 0 && c != '\n' && c != '\r' && pos < kMaxHeader) c = b.at(++pos);
            } else if (space(c)) {
                ++pos;
            } else {
                break;
            }
        }
        std::uint64_t v = 0;
        int digits = 0;
        for (int c = b.at(pos); c >= '0' && c <= '9'; c = b.at(++pos), ++digits)
            v = std::min(kMaxNumber, v * 10 + static_cast<std::uint64_t>(c - '0'));
        if (digits == 0) return std::nullopt;
        return v;
    };
    if (b.at(1) != '7') {
        // Declarators are initialised from left to right, so the width is read before the height.
        const std::optional<std::uint64_t> columns = number(), rows = number();
        if (!columns || !rows) return std::nullopt;
        return header(*columns, *rows);
    }
    // PAM: lines of a keyword and its value, up to ENDHDR.
    std::optional<std::uint64_t> columns, rows;
    std::string word;
    // A word is judged at the blank that ends it. After "WIDTH" and its blank, number() takes the
    // value directly and the loop goes on behind its digits.
    for (int c = b.at(pos); c >= 0 && pos < kMaxHeader; c = b.at(pos)) {
        if (space(c)) {
            ++pos;
            if (word == "ENDHDR") break;
            if (word == "WIDTH") columns = number();
            if (word == "HEIGHT") rows = number();
            if (word.size() > 0 && word[0] == '#')
                while (b.at(pos) >= 0 && b.at(pos) != '\n' && pos < kMaxHeader) ++pos;
            word.clear();
        } else {
            // Longer than any keyword looked for, so cutting a long word cannot make it match.
            if (word.size() < 16) word += static_cast<char>(c);
            ++pos;
        }
    }
    if (!columns || !rows) return std::nullopt;
    return header(*columns, *rows);
}

std::optional<ImageHeader> readHeader(Bytes& b) {
    if (!b.has(0, 2)) return std::nullopt;
    const int c0 = b.at(0), c1 = b.at(1);
    if (c0 == 0xFF && c1 == 0xD8) return jpegHeader(b);
    if (b.text(0, 8) == "\x89PNG\r\n\x1a\n") return pngHeader(b);
    if ((c0 == 'I' && c1 == 'I') || (c0 == 'M' && c1 == 'M')) return tiffHeader(b);
    if (b.text(0, 4) == "RIFF") return webpHeader(b);
    if (c0 == 'B' && c1 == 'M') return bmpHeader(b);
    if (c0 == 'P' && c1 >= '1' && c1 <= '7') return pnmHeader(b);
    return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(const std::filesystem::path& path) {
    // Not a pipe or a device, which could block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    Bytes b(path);
    return readHeader(b);
}

std::optional<ImageHeader> readImageHeaderFromBytes(std::string_view bytes) {
    Bytes b(bytes);
    return readHeader(b);
}

std::optional<ImageDimensions> imageDimensionsFromHeader(const std::filesystem::path& path) {
    const std::optional<ImageHeader> h = readImageHeader(path);
    return h ? std::optional<ImageDimensions>(h->size) : std::nullopt;
}

std::optional<ImageDimensions> imageDimensionsFromBytes(std::string_view bytes) {
    const std::optional<ImageHeader> h = readImageHeaderFromBytes(bytes);
    return h ? std::optional<ImageDimensions>(h->size) : std::nullopt;
}

std::optional<double> dotsPerInchFromHeader(const std::filesystem::path& path) {
    const std::optional<ImageHeader> h = readImageHeader(path);
    return h ? h->dotsPerInch : std::nullopt;
}

std::optional<double> dotsPerInchFromBytes(std::string_view bytes) {
    const std::optional<ImageHeader> h = readImageHeaderFromBytes(bytes);
    return h ? h->dotsPerInch : std::nullopt;
}

std::optional<double> wholeDotsPerInch(double dpi) {
    // Infinity and not-a-number are refused before any rounding.
    if (!std::isfinite(dpi) || dpi < 1) return std::nullopt;
    if (dpi == std::round(dpi)) return dpi;
    // The coarsest step is tried first. 1198.88 rounds to 1200, 1.12 away with 6 allowed. 96.012
    // gives 100 and then 95, both too far off, until step 1 finds 96.
    for (const double step : {100.0, 50.0, 25.0, 10.0, 5.0, 1.0}) {
        const double n = std::round(dpi / step) * step;
        if (n >= 1 && std::abs(dpi - n) <= 0.005 * n) return n;
    }
    // Too far from any whole number: 1.4, for example, stays 1.4.
    return dpi;
}

std::string resolutionWarning(std::optional<double> dpi) {
    // A known resolution is measured at; only a file that states none is taken at an assumed one.
    if (dpi && *dpi >= 1) return {};
    return tool_protocol::kWarningPrefix + std::string(kUnknownResolutionWarning);
}

}  // namespace corolane
