#pragma once
// The first bytes of image files, drawn in code: only what a header reader looks at. Nothing follows
// the headers, so a decoder given one of these fails; a message about the size shows it was read
// from the header alone.

#include <string>
#include <vector>

namespace corolane::drawn {

inline std::string be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
inline std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline std::string bytes(const char* s, std::size_t n) { return std::string(s, n); }

inline std::string pngChunk(const std::string& type, const std::string& data) {
    return be32(unsigned(data.size())) + type + data + "CRC!";
}
inline std::string png(unsigned columns, unsigned rows, const std::string& before = "") {
    return bytes("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", be32(columns) + be32(rows) + bytes("\x08\x02\0\0\0", 5)) +
           before + pngChunk("IDAT", "xx");
}
inline std::string pHYs(unsigned perUnit, char unit) { return pngChunk("pHYs", be32(perUnit) + be32(perUnit) + unit); }

inline std::string segment(unsigned marker, const std::string& data) {
    return "\xFF" + std::string(1, char(marker)) + be16(unsigned(data.size() + 2)) + data;
}
inline std::string jfif(char units, unsigned density) {
    return segment(0xE0, bytes("JFIF\0\x01\x02", 7) + units + be16(density) + be16(density) + bytes("\0\0", 2));
}
inline std::string frame(unsigned sof, unsigned columns, unsigned rows) {
    return segment(sof, "\x08" + be16(rows) + be16(columns) + bytes("\x01\x01\x11\0", 4));
}
// SOI, the segments, a frame header, then the start of the data.
inline std::string jpeg(const std::string& segments, unsigned columns, unsigned rows, unsigned sof = 0xC0) {
    return bytes("\xFF\xD8", 2) + segments + frame(sof, columns, rows) + segment(0xDA, bytes("\x01\x01\0\0\x3F\0", 6));
}

// A TIFF directory: entries (tag, type, count, value) in the byte order given; a rational value is
// stored after the directory.
struct Entry {
    unsigned tag, type, value, denominator = 1;
};
inline std::string tiff(bool little, const std::vector<Entry>& entries) {
    const auto u16 = [&](unsigned v) { return little ? le16(v) : be16(v); };
    const auto u32 = [&](unsigned v) { return little ? le32(v) : be32(v); };
    std::string out =
        (little ? std::string("II") : std::string("MM")) + u16(42) + u32(8) + u16(unsigned(entries.size()));
    std::string extra;
    const unsigned extraAt = 8 + 2 + 12 * unsigned(entries.size()) + 4;
    for (const Entry& e : entries) {
        out += u16(e.tag) + u16(e.type) + u32(1);
        if (e.type == 3) out += u16(e.value) + u16(0);
        if (e.type == 4) out += u32(e.value);
        if (e.type == 5) {
            out += u32(extraAt + unsigned(extra.size()));
            extra += u32(e.value) + u32(e.denominator);
        }
    }
    return out + u32(0) + extra;
}
inline std::string exif(bool little, const std::vector<Entry>& entries) {
    return segment(0xE1, bytes("Exif\0\0", 6) + tiff(little, entries));
}

inline std::string bigTiff(unsigned long long columns, unsigned rows) {
    const auto u64 = [](unsigned long long v) { return le32(unsigned(v & 0xFFFFFFFF)) + le32(unsigned(v >> 32)); };
    std::string out = "II" + le16(43) + le16(8) + le16(0) + u64(16) + u64(2);
    out += le16(256) + le16(16) + u64(1) + u64(columns);
    out += le16(257) + le16(4) + u64(1) + le32(rows) + le32(0);
    return out + u64(0);
}

inline std::string riff(const std::string& chunk, const std::string& data) {
    return "RIFF" + le32(unsigned(data.size() + 12)) + "WEBP" + chunk + le32(unsigned(data.size())) + data;
}
inline std::string webpLossy(unsigned columns, unsigned rows) {
    return riff("VP8 ", bytes("\x10\x02\0\x9D\x01\x2A", 6) + le16(columns) + le16(rows) + "pad");
}
inline std::string webpLossless(unsigned columns, unsigned rows) {
    return riff("VP8L", "\x2F" + le32((columns - 1) | (rows - 1) << 14) + "pad");
}
inline std::string webpExtended(unsigned columns, unsigned rows) {
    const auto u24 = [](unsigned v) { return le16(v & 0xFFFF) + std::string(1, char(v >> 16)); };
    return riff("VP8X", bytes("\0\0\0\0", 4) + u24(columns - 1) + u24(rows - 1) + "pad");
}

inline std::string bmp(unsigned infoSize, int columns, int rows) {
    std::string out = "BM" + le32(1000) + le32(0) + le32(54) + le32(infoSize);
    if (infoSize == 12) return out + le16(unsigned(columns)) + le16(unsigned(rows)) + le16(1) + le16(24);
    return out + le32(unsigned(columns)) + le32(unsigned(rows)) + le16(1) + le16(24) + std::string(24, '\0');
}

// A JPEG of `columns` by `rows` whose frame header lies 1.1 MiB into the file, after a JFIF segment,
// a stray byte and 18 comments of 64 KiB.
inline std::string paddedJpeg(unsigned columns, unsigned rows) {
    std::string comments;
    for (int k = 0; k < 18; ++k) comments += segment(0xFE, std::string(65533, 'c'));
    return jpeg(jfif(1, 1200) + "x" + comments, columns, rows);
}

}  // namespace corolane::drawn
