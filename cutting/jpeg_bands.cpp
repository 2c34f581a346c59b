#include "jpeg_bands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <string_view>
#include <system_error>

#include "safe_write.h"
#include "image_io.h"

namespace sectorin {

namespace {

// Below this many pixels one plain call is about as fast as the bands and their join.
constexpr long long kMinBandedPixels = 2000000;
constexpr int kMinBandRows = 128;
constexpr int kMinReadBandUnits = 4;  // rows of MCUs kept per band read
// Zero bytes after the unstuffed data: a block read past the end of the data (at most 64 symbols of 32 bits)
// stays inside before the walk sees it.
constexpr std::size_t kSlack = 512;

// One Huffman table of the stream: look-ups by the next 10 bits (codes up to that long, the common ones)
// and by the next 16 for decoding, the codes for encoding.
constexpr int kFastBits = 10;
struct Huffman {
    std::array<std::uint16_t, 1 << kFastBits> fast{};  // as lookup, for codes of up to kFastBits
    // For AC tables, what a walk that does not keep the coefficients needs of codes of up to kFastBits: the
    // bits to pass (code and value) | the step in the block << 6, the step 0 for the end of block.
    std::array<std::uint16_t, 1 << kFastBits> skip{};
    std::vector<std::uint16_t> lookup;  // (code length << 8) | symbol; 0 where no code starts so
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> size{};  // 0: no code for the symbol
};

bool buildHuffman(const uchar* counts, const uchar* symbols, std::size_t available, Huffman& h) {
    h.lookup.assign(1 << 16, 0);
    h.fast.fill(0);
    h.skip.fill(0);
    h.size.fill(0);
    std::size_t k = 0;
    int code = 0;
    for (int len = 1; len <= 16; ++len, code <<= 1)
        for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
            if (k >= available || code >= (1 << len)) return false;
            const uchar symbol = symbols[k];
            h.code[symbol] = static_cast<std::uint16_t>(code);
            h.size[symbol] = static_cast<std::uint8_t>(len);
            const int first = code << (16 - len);
            std::fill_n(h.lookup.begin() + first, 1 << (16 - len), static_cast<std::uint16_t>(len << 8 | symbol));
            if (len <= kFastBits) {
                std::fill_n(h.fast.begin() + (code << (kFastBits - len)), 1 << (kFastBits - len),
                            static_cast<std::uint16_t>(len << 8 | symbol));
                const int run = symbol >> 4, extra = symbol & 15;
                const int step = extra ? run + 1 : run == 15 ? 16 : 0;
                std::fill_n(h.skip.begin() + (code << (kFastBits - len)), 1 << (kFastBits - len),
                            static_cast<std::uint16_t>((len + extra) | step << 6));
            }
        }
    return true;
}

struct Component {
    int h = 1, v = 1, dc = 0, ac = 0;
};

// What the join needs of one band's file: where its parts lie and its tables.
struct Stream {
    std::size_t headerEnd = 0;  // just after the start-of-scan segment
    std::size_t heightAt = 0;   // the frame header's height field
    std::size_t dataEnd = 0;    // the end-of-image marker
    int width = 0, height = 0;
    std::vector<Component> comps;
    std::array<Huffman, 4> dc, ac;
    std::array<bool, 4> haveDc{}, haveAc{};
};

int word(const std::vector<uchar>& b, std::size_t at) { return b[at] << 8 | b[at + 1]; }

// A baseline stream of one interleaved scan without restarts, as the library writes by default.
bool parse(const std::vector<uchar>& b, Stream& s, long long minPixels = 0) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    std::size_t pos = 2;
    bool frame = false;
    for (;;) {
        if (pos + 4 > b.size() || b[pos] != 0xFF) return false;
        const int marker = b[pos + 1];
        const std::size_t seg = pos + 4, end = pos + 2 + word(b, pos + 2);
        if (end > b.size() || end < seg) return false;
        if (marker == 0xC0) {
            if (frame || end - seg < 6 || b[seg] != 8) return false;
            s.heightAt = seg + 1;
            s.height = word(b, seg + 1);
            s.width = word(b, seg + 3);
            if (static_cast<long long>(s.width) * s.height < minPixels) return false;  // before any table is built
            const int n = b[seg + 5];
            if (n < 1 || n > 4 || end - seg != 6u + 3u * n) return false;
            for (int c = 0; c < n; ++c) {
                const int hv = b[seg + 7 + 3 * c];
                s.comps.push_back({hv >> 4, hv & 15, 0, 0});
            }
            frame = true;
        } else if (marker == 0xC4) {
            for (std::size_t p = seg; p < end;) {
                if (p + 17 > end) return false;
                const int cls = b[p] >> 4, id = b[p] & 15;
                if (cls > 1 || id > 3) return false;
                std::size_t n = 0;
                for (int i = 0; i < 16; ++i) n += b[p + 1 + i];
                if (p + 17 + n > end) return false;
                Huffman& h = cls == 0 ? s.dc[id] : s.ac[id];
                if (!buildHuffman(&b[p + 1], &b[p + 17], n, h)) return false;
                (cls == 0 ? s.haveDc : s.haveAc)[id] = true;
                p += 17 + n;
            }
        } else if (marker == 0xDA) {
            if (!frame || end - seg < 1) return false;
            const std::size_t n = b[seg];
            if (n != s.comps.size() || end - seg != 4 + 2 * n) return false;
            for (std::size_t c = 0; c < n; ++c) {
                const int tables = b[seg + 2 + 2 * c];
                s.comps[c].dc = tables >> 4;
                s.comps[c].ac = tables & 15;
                if (s.comps[c].dc > 3 || s.comps[c].ac > 3 || !s.haveDc[s.comps[c].dc] || !s.haveAc[s.comps[c].ac])
                    return false;
            }
            if (b[end - 3] != 0 || b[end - 2] != 63 || b[end - 1] != 0) return false;
            s.headerEnd = end;
            break;
        } else if (marker == 0xDD) {
            if (end - seg < 2 || word(b, seg) != 0) return false;  // restart interval
        } else if ((marker >= 0xC1 && marker <= 0xCF) || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            return false;  // another kind of frame, or a marker out of place
        }
        pos = end;
    }
    if (s.comps.size() == 1 && (s.comps[0].h != 1 || s.comps[0].v != 1)) return false;
    for (const Component& c : s.comps)
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
    // The entropy-coded data runs to the end-of-image marker, which ends the stream.
    for (std::size_t p = s.headerEnd; p + 1 < b.size(); ++p)
        if (b[p] == 0xFF && b[p + 1] != 0) {
            if (b[p + 1] != 0xD9 || p + 2 != b.size()) return false;
            s.dataEnd = p;
            return true;
        }
    return false;
}

int maxH(const Stream& s) {
    int m = 1;
    for (const Component& c : s.comps) m = std::max(m, c.h);
    return m;
}
int maxV(const Stream& s) {
    int m = 1;
    for (const Component& c : s.comps) m = std::max(m, c.v);
    return m;
}

// Rows of pixels per row of blocks (of MCUs) for the library's default settings on such an image.
int unitRows(const Stream& s) { return 8 * maxV(s); }

struct BitReader {
    const uchar* data;
    std::size_t pos = 0;  // in bits
    std::uint64_t next64() const {
        std::uint64_t w;
        std::memcpy(&w, data + (pos >> 3), 8);
        return __builtin_bswap64(w) << (pos & 7);
    }
    std::uint32_t peek16() const { return static_cast<std::uint32_t>(next64() >> 48); }
    // The next symbol's (code length << 8) | symbol, 0 for no code.
    std::uint16_t symbol(const Huffman& h) const {
        const std::uint64_t w = next64();
        const std::uint16_t e = h.fast[w >> (64 - kFastBits)];
        return e ? e : h.lookup[w >> 48];
    }
    std::uint32_t take(int n) {  // 0 <= n <= 32
        if (n == 0) return 0;
        const std::uint32_t v = static_cast<std::uint32_t>(next64() >> (64 - n));
        pos += n;
        return v;
    }
};

// Where a row of MCUs starts in the unstuffed data, and each component's first DC code there: its bits and
// the absolute DC value it gives.
struct RowMark {
    std::size_t bit = 0;
    std::array<int, 4> firstDc{};
    std::array<std::size_t, 4> dcStart{}, dcEnd{};
};

// The data between the end of the scan header and `dataEnd` without the stuffed zero bytes, then kSlack
// zero bytes.
std::vector<uchar> unstuff(const std::vector<uchar>& b, std::size_t from, std::size_t to) {
    std::vector<uchar> bits;
    bits.reserve(to - from + kSlack);
    const uchar* p = b.data() + from;
    const uchar* end = b.data() + to;
    while (p < end) {
        const uchar* ff = static_cast<const uchar*>(std::memchr(p, 0xFF, end - p));
        const uchar* stop = ff ? ff + 1 : end;
        bits.insert(bits.end(), p, stop);
        p = ff ? stop + 1 : end;  // past the stuffed zero
    }
    bits.insert(bits.end(), kSlack, 0);
    return bits;
}

long long mcusPerRow(const Stream& s) {
    return s.comps.size() == 1 ? (s.width + 7) / 8 : (s.width + 8 * maxH(s) - 1) / (8 * maxH(s));
}
long long mcuRows(const Stream& s) { return (s.height + unitRows(s) - 1) / unitRows(s); }

// Walks every block of the data from its start, marking each row of MCUs; `rowDone(r)` is called once row
// r and all before it are walked. Sets the end of the last block and the last DC values. False for data
// that is not a whole scan of the stream's size, ended by the one-bit padding.
template <class RowDone>
bool skimRows(const Stream& s, const std::vector<uchar>& bits, std::vector<RowMark>& marks, std::size_t& endBit,
              std::array<int, 4>& lastDc, RowDone rowDone) {
    const std::size_t dataBits = (bits.size() - kSlack) * 8;
    const bool single = s.comps.size() == 1;
    const long long perRow = mcusPerRow(s), rows = mcuRows(s);
    marks.assign(static_cast<std::size_t>(rows), RowMark{});
    // The next bits at the top of a register, refilled before each symbol: at least 56 after a refill.
    const uchar* data = bits.data();
    const uchar* p = data;
    std::uint64_t buf = 0;
    int n = 0;
    const auto refill = [&] {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        buf |= __builtin_bswap64(w) >> n;
        p += (63 - n) >> 3;
        n |= 56;
    };
    const auto pos = [&] { return static_cast<std::size_t>(p - data) * 8 - n; };
    const auto pass = [&](int k) {
        buf <<= k;
        n -= k;
    };
    std::array<int, 4> pred{};
    for (long long row = 0; row < rows; ++row) {
        RowMark& mark = marks[static_cast<std::size_t>(row)];
        mark.bit = pos();
        for (long long m = 0; m < perRow; ++m)
            for (std::size_t c = 0; c < s.comps.size(); ++c) {
                const Component& comp = s.comps[c];
                const Huffman& dc = s.dc[comp.dc];
                const Huffman& ac = s.ac[comp.ac];
                const int blocks = single ? 1 : comp.h * comp.v;
                for (int k = 0; k < blocks; ++k) {
                    refill();
                    const std::size_t start = m == 0 && k == 0 ? pos() : 0;
                    std::uint16_t e = dc.fast[buf >> (64 - kFastBits)];
                    if (e == 0) e = dc.lookup[buf >> 48];
                    if (e == 0) return false;
                    const int size = e & 0xFF;
                    if (size > 16) return false;
                    pass(e >> 8);
                    if (size) {
                        const int raw = static_cast<int>(buf >> (64 - size));
                        pass(size);
                        pred[c] += raw < (1 << (size - 1)) ? raw - (1 << size) + 1 : raw;
                    }
                    if (m == 0 && k == 0) {
                        mark.firstDc[c] = pred[c];
                        mark.dcStart[c] = start;
                        mark.dcEnd[c] = pos();
                    }
                    for (int i = 1; i < 64;) {
                        refill();
                        int skip, step;
                        if (const std::uint16_t f = ac.skip[buf >> (64 - kFastBits)]) {
                            skip = f & 63;
                            step = f >> 6;
                        } else {
                            const std::uint16_t a = ac.lookup[buf >> 48];
                            if (a == 0) return false;
                            const int run = (a & 0xFF) >> 4, extra = a & 15;
                            skip = (a >> 8) + extra;
                            step = extra ? run + 1 : run == 15 ? 16 : 0;
                        }
                        pass(skip);
                        if (step == 0) break;  // end of block
                        i += step;
                        if (i > 64) return false;
                    }
                    if (pos() > dataBits) return false;
                }
            }
        rowDone(row);
    }
    endBit = pos();
    lastDc = pred;
    // What follows the last block is the padding to a whole byte: fewer than 8 one bits.
    if (dataBits - endBit >= 8) return false;
    BitReader tail{bits.data(), endBit};
    const int pad = static_cast<int>(dataBits - endBit);
    return tail.take(pad) == (1u << pad) - 1;
}

// One band's encoded file, its data unstuffed, and what the join changes in it.
struct Band {
    std::vector<uchar> bytes;
    std::vector<uchar> bits;
    std::size_t usedBits = 0;  // up to the end of the last block, before the one-bit padding
    std::array<int, 4> firstDc{}, lastDc{};
    std::array<std::size_t, 4> dcStart{}, dcEnd{};  // of each component's first DC code
};

bool decodeBand(const Stream& s, Band& band) {
    band.bits = unstuff(band.bytes, s.headerEnd, s.dataEnd);
    std::vector<RowMark> marks;
    if (!skimRows(s, band.bits, marks, band.usedBits, band.lastDc, [](long long) {}) || marks.empty()) return false;
    band.firstDc = marks[0].firstDc;
    band.dcStart = marks[0].dcStart;
    band.dcEnd = marks[0].dcEnd;
    return true;
}

// Bits laid end to end, unstuffed.
class BitWriter {
public:
    explicit BitWriter(std::size_t bytesHint) { m_out.resize(bytesHint + 16); }
    void put(std::uint32_t value, int n) {  // 0 <= n <= 32, value < 2^n
        if (n == 0) return;
        m_acc = m_acc << n | value;
        m_fill += n;
        if (m_fill >= 32) {
            m_fill -= 32;
            if (m_size + 4 > m_out.size()) m_out.resize(2 * m_out.size() + 16);
            const std::uint32_t w = __builtin_bswap32(static_cast<std::uint32_t>(m_acc >> m_fill));
            std::memcpy(m_out.data() + m_size, &w, 4);
            m_size += 4;
        }
    }
    void copy(const std::vector<uchar>& bits, std::size_t from, std::size_t to) {
        BitReader r{bits.data(), from};
        while (r.pos + 32 <= to) put(r.take(32), 32);
        const int rest = static_cast<int>(to - r.pos);
        put(r.take(rest), rest);
    }
    // Pads the last byte with one bits, as the library does, and returns the bytes.
    std::vector<uchar> finish() {
        if (m_fill % 8) put((1u << (8 - m_fill % 8)) - 1, 8 - m_fill % 8);
        m_out.resize(m_size);
        for (int i = m_fill / 8 - 1; i >= 0; --i) m_out.push_back(static_cast<uchar>(m_acc >> (8 * i)));
        m_fill = 0;
        m_size = 0;
        return std::move(m_out);
    }

private:
    std::vector<uchar> m_out;  // the first m_size bytes are written
    std::size_t m_size = 0;
    std::uint64_t m_acc = 0;
    int m_fill = 0;
};

bool putDc(BitWriter& w, const Huffman& dc, int diff) {
    const int magnitude = diff < 0 ? -diff : diff;
    int size = 0;
    while ((magnitude >> size) != 0) ++size;
    if (dc.size[size] == 0) return false;
    w.put(dc.code[size], dc.size[size]);
    if (size) w.put(static_cast<std::uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << size) - 1), size);
    return true;
}

// Appends coded data with a zero byte stuffed after each 0xFF byte, then the end-of-image marker.
void appendStuffed(std::vector<uchar>& bytes, const std::vector<uchar>& data) {
    bytes.reserve(bytes.size() + data.size() + data.size() / 128 + 2);
    const uchar* p = data.data();
    const uchar* end = p + data.size();
    while (p < end) {
        const uchar* ff = static_cast<const uchar*>(std::memchr(p, 0xFF, end - p));
        const uchar* stop = ff ? ff + 1 : end;
        bytes.insert(bytes.end(), p, stop);
        if (ff) bytes.push_back(0);
        p = stop;
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
}

// The orientation in the first Exif segment, as the library reads it to turn what it decodes: 1 when there
// is none, 0 when it cannot be told.
int exifOrientation(const std::vector<uchar>& b) {
    for (std::size_t pos = 2; pos + 4 <= b.size() && b[pos] == 0xFF;) {
        const int marker = b[pos + 1];
        const std::size_t seg = pos + 4, end = pos + 2 + word(b, pos + 2);
        if (marker == 0xDA) break;
        if (end > b.size() || end < seg) return 0;
        if (marker == 0xE1 && end - seg >= 14 && std::memcmp(&b[seg], "Exif\0\0", 6) == 0) {
            const uchar* t = &b[seg + 6];
            const std::size_t size = end - seg - 6;
            const bool little = t[0] == 'I' && t[1] == 'I';
            if (!little && !(t[0] == 'M' && t[1] == 'M')) return 0;
            const auto u16 = [&](std::size_t at) { return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1]; };
            const std::size_t ifd = little ? std::size_t(u16(4)) | std::size_t(u16(6)) << 16
                                           : std::size_t(u16(4)) << 16 | std::size_t(u16(6));
            if (ifd + 2 > size) return 0;
            const std::size_t count = u16(ifd);
            if (ifd + 2 + 12 * count > size) return 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t entry = ifd + 2 + 12 * i;
                if (u16(entry) == 0x0112) return u16(entry + 2) == 3 ? u16(entry + 8) : 0;
            }
            return 1;
        }
        pos = end;
    }
    return 1;
}

int plainEncode(const cv::Mat& image, std::vector<uchar>& bytes) { return corolane::encodeImage(".jpg", image, bytes) ? 1 : 0; }

}  // namespace

int encodeJpeg(const cv::Mat& image, std::vector<uchar>& bytes, int bands) {
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3))
        return plainEncode(image, bytes);
    if (image.rows > 0xFFFF || image.cols > 0xFFFF) return plainEncode(image, bytes);
    if (bands <= 0) {
        if (static_cast<long long>(image.total()) < kMinBandedPixels) return plainEncode(image, bytes);
        bands = std::min(cv::getNumThreads(), image.rows / kMinBandRows);
    }
    // The library's default settings code grey in rows of 8 pixels and colour in rows of 16.
    const int unit = image.channels() == 1 ? 8 : 16;
    const int units = (image.rows + unit - 1) / unit;
    bands = std::min(bands, units);
    if (bands < 2) return plainEncode(image, bytes);
    const int bandRows = (units + bands - 1) / bands * unit;
    bands = (image.rows + bandRows - 1) / bandRows;

    // Encoded and decoded side by side, on threads of their own: an OpenCV parallel loop running on
    // another thread would leave the library's own loops on a single thread meanwhile.
    std::vector<Band> parts(bands);
    std::vector<Stream> streams(bands);
    const auto work = [&](int k) {
        const cv::Mat rows = image.rowRange(k * bandRows, std::min(image.rows, (k + 1) * bandRows));
        return corolane::encodeImage(".jpg", rows, parts[k].bytes) && parse(parts[k].bytes, streams[k]) &&
               unitRows(streams[k]) == unit && decodeBand(streams[k], parts[k]);
    };
    std::vector<std::future<bool>> done;
    bool ok = true;
    for (int k = 1; k < bands; ++k) {
        try {
            done.push_back(std::async(std::launch::async, work, k));
        } catch (const std::system_error&) {
            ok = work(k) && ok;  // no thread to spare: this band here
        }
    }
    ok = work(0) && ok;
    for (auto& d : done) ok = d.get() && ok;
    if (!ok) return plainEncode(image, bytes);

    // Every band must have the first band's header but for the height.
    const Stream& first = streams[0];
    const std::vector<uchar>& head = parts[0].bytes;
    for (int k = 1; k < bands; ++k) {
        std::vector<uchar> h(parts[k].bytes.begin(), parts[k].bytes.begin() + streams[k].headerEnd);
        if (streams[k].headerEnd != first.headerEnd || streams[k].heightAt != first.heightAt)
            return plainEncode(image, bytes);
        h[first.heightAt] = head[first.heightAt];
        h[first.heightAt + 1] = head[first.heightAt + 1];
        if (!std::equal(h.begin(), h.end(), head.begin())) return plainEncode(image, bytes);
    }
    std::size_t total = 0;
    for (const Band& b : parts) total += b.usedBits / 8 + 8;
    BitWriter w(total);
    std::array<int, 4> lastDc{};
    for (int k = 0; k < bands; ++k) {
        const Band& b = parts[k];
        std::size_t from = 0;
        if (k > 0)
            for (std::size_t c = 0; c < first.comps.size(); ++c) {
                w.copy(b.bits, from, b.dcStart[c]);
                if (!putDc(w, first.dc[first.comps[c].dc], b.firstDc[c] - lastDc[c])) return plainEncode(image, bytes);
                from = b.dcEnd[c];
            }
        w.copy(b.bits, from, b.usedBits);
        for (std::size_t c = 0; c < first.comps.size(); ++c) lastDc[c] = b.lastDc[c];
    }
    const std::vector<uchar> data = w.finish();

    bytes.assign(head.begin(), head.begin() + first.headerEnd);
    bytes[first.heightAt] = static_cast<uchar>(image.rows >> 8);
    bytes[first.heightAt + 1] = static_cast<uchar>(image.rows & 0xFF);
    appendStuffed(bytes, data);
    return bands;
}

cv::Mat readJpegColour(const std::string& path, int bands, int* bandsRead) {
    if (bandsRead) *bandsRead = 1;
    const auto plain = [&] {
        if (bandsRead) *bandsRead = 1;
        return corolane::readImage(path, cv::IMREAD_COLOR);
    };
    std::vector<uchar> b;
    {
        // Only a regular file: the end of a folder or a device says nothing of what it holds.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return plain();
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec || size == 0 || size > static_cast<std::uintmax_t>(std::numeric_limits<std::streamsize>::max()))
            return plain();
        b.resize(static_cast<std::size_t>(size));
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size))) return plain();
    }
    Stream s;
    if (!parse(b, s, bands <= 0 ? kMinBandedPixels : 0) || exifOrientation(b) != 1) return plain();
    // Twice as many bands as threads: they start one after the other as the walk passes them, so the last
    // one, which starts only at the end of the walk, is short.
    // On a single thread the walk would only add to the library's own decoding.
    if (bands <= 0) bands = cv::getNumThreads() > 1 ? 2 * cv::getNumThreads() : 1;
    const int unit = unitRows(s);
    const long long rows = mcuRows(s);
    bands = static_cast<int>(std::min<long long>(bands, rows / kMinReadBandUnits));
    if (bands < 2) return plain();
    const long long perBand = (rows + bands - 1) / bands;
    bands = static_cast<int>((rows + perBand - 1) / perBand);

    const std::vector<uchar> bits = unstuff(b, s.headerEnd, s.dataEnd);
    cv::Mat out(s.height, s.width, CV_8UC3);
    std::vector<RowMark> marks;
    std::size_t endBit = 0;
    std::array<int, 4> lastDc{};
    // Band k keeps the rows of MCUs [k perBand, (k + 1) perBand) and is decoded from one row before to one
    // row after them: the chroma of a kept row is upsampled from its true neighbours.
    const auto firstRow = [&](int k) { return std::max<long long>(0, k * perBand - 1); };
    const auto endRow = [&](int k) { return std::min(rows, (k + 1) * perBand + 1); };
    const auto decode = [&](int k) {
        const long long keepFrom = k * perBand, keepTo = std::min(rows, keepFrom + perBand);
        const long long from = firstRow(k), to = endRow(k);
        BitWriter w((to < rows ? marks[to].bit : endBit) / 8 - marks[from].bit / 8 + 8);
        std::size_t at = marks[from].bit;
        if (from > 0)
            for (std::size_t c = 0; c < s.comps.size(); ++c) {
                w.copy(bits, at, marks[from].dcStart[c]);
                if (!putDc(w, s.dc[s.comps[c].dc], marks[from].firstDc[c])) return false;
                at = marks[from].dcEnd[c];
            }
        w.copy(bits, at, to < rows ? marks[to].bit : endBit);
        const int height = static_cast<int>((to < rows ? to * unit : s.height) - from * unit);
        std::vector<uchar> band(b.begin(), b.begin() + s.headerEnd);
        band[s.heightAt] = static_cast<uchar>(height >> 8);
        band[s.heightAt + 1] = static_cast<uchar>(height & 0xFF);
        appendStuffed(band, w.finish());
        const cv::Mat image = corolane::decodeImage(band, cv::IMREAD_COLOR);
        if (image.type() != CV_8UC3 || image.cols != s.width || image.rows != height) return false;
        const int top = static_cast<int>((keepFrom - from) * unit);
        const int first = static_cast<int>(keepFrom * unit);
        const int kept = std::min(static_cast<int>(keepTo * unit), s.height) - first;
        image.rowRange(top, top + kept).copyTo(out.rowRange(first, first + kept));
        return true;
    };

    // Each band starts as soon as the walk of the data has passed its last row.
    std::vector<std::future<bool>> done;
    bool ok = true;
    int next = 0;
    const auto start = [&](int k) {
        try {
            done.push_back(std::async(std::launch::async, decode, k));
        } catch (const std::system_error&) {
            ok = decode(k) && ok;  // no thread to spare: this band here
        }
    };
    const bool walked = skimRows(s, bits, marks, endBit, lastDc, [&](long long row) {
        while (next < bands && endRow(next) <= row) start(next++);
    });
    if (walked)
        while (next < bands) start(next++);
    for (auto& d : done) {
        try {
            ok = d.get() && ok;
        } catch (const cv::Exception&) {
            ok = false;
        }
    }
    if (!walked || !ok) return plain();
    if (bandsRead) *bandsRead = bands;
    return out;
}

bool jpegBytes(const cv::Mat& image, std::vector<uchar>& bytes) {
    if (static_cast<long long>(image.total()) >= kMinBandedPixels && encodeJpeg(image, bytes) > 0) return true;
    try {
        return corolane::encodeImage(".jpg", image, bytes);
    } catch (const cv::Exception&) {
        return false;
    }
}

bool writeJpeg(const std::string& path, const cv::Mat& image) {
    std::vector<uchar> bytes;
    return jpegBytes(image, bytes) &&
           corolane::replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
               .empty();
}

}  // namespace sectorin
