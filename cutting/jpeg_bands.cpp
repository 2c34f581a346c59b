#include "jpeg_bands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

namespace sectorin {

namespace {

// Below this many pixels one plain call is about as fast as the bands and their join.
constexpr long long kMinBandedPixels = 2000000;
constexpr int kMinBandRows = 128;
// Zero bytes after a band's data: a read of 8 bytes from up to 4 bytes past the data stays inside.
constexpr std::size_t kSlack = 16;

// One Huffman table of the stream: a look-up by the next 16 bits for decoding, the codes for encoding.
struct Huffman {
    std::vector<std::uint16_t> lookup;  // (code length << 8) | symbol; 0 where no code starts so
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> size{};  // 0: no code for the symbol
};

bool buildHuffman(const uchar* counts, const uchar* symbols, std::size_t available, Huffman& h) {
    h.lookup.assign(1 << 16, 0);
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
bool parse(const std::vector<uchar>& b, Stream& s) {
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
        const uchar* p = data + (pos >> 3);
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i) w = w << 8 | p[i];
        return w << (pos & 7);
    }
    std::uint32_t peek16() const { return static_cast<std::uint32_t>(next64() >> 48); }
    std::uint32_t take(int n) {  // 0 <= n <= 32
        if (n == 0) return 0;
        const std::uint32_t v = static_cast<std::uint32_t>(next64() >> (64 - n));
        pos += n;
        return v;
    }
};

// One band's entropy-coded data, unstuffed, and what the join changes in it.
struct Band {
    std::vector<uchar> bytes;
    std::vector<uchar> bits;   // the data without the stuffed zero bytes, then kSlack zero bytes
    std::size_t usedBits = 0;  // up to the end of the last block, before the one-bit padding
    std::array<int, 4> firstDc{}, lastDc{};
    std::array<std::size_t, 4> dcStart{}, dcEnd{};  // of each component's first DC code
};

bool decodeBand(const Stream& s, Band& band) {
    const std::vector<uchar>& b = band.bytes;
    band.bits.clear();
    band.bits.reserve(s.dataEnd - s.headerEnd + kSlack);
    for (std::size_t p = s.headerEnd; p < s.dataEnd; ++p) {
        band.bits.push_back(b[p]);
        if (b[p] == 0xFF) ++p;  // the stuffed zero
    }
    const std::size_t dataBits = band.bits.size() * 8;
    band.bits.insert(band.bits.end(), kSlack, 0);

    const bool single = s.comps.size() == 1;
    const int mh = maxH(s), mv = maxV(s);
    const long long mcusX = single ? (s.width + 7) / 8 : (s.width + 8 * mh - 1) / (8 * mh);
    const long long mcusY = single ? (s.height + 7) / 8 : (s.height + 8 * mv - 1) / (8 * mv);
    BitReader r{band.bits.data()};
    std::array<int, 4> pred{};
    for (long long mcu = 0; mcu < mcusX * mcusY; ++mcu)
        for (std::size_t c = 0; c < s.comps.size(); ++c) {
            const Component& comp = s.comps[c];
            const Huffman& dc = s.dc[comp.dc];
            const Huffman& ac = s.ac[comp.ac];
            const int blocks = single ? 1 : comp.h * comp.v;
            for (int k = 0; k < blocks; ++k) {
                const std::size_t start = r.pos;
                const std::uint16_t e = dc.lookup[r.peek16()];
                if (e == 0) return false;
                r.pos += e >> 8;
                const int size = e & 0xFF;
                if (size > 16) return false;
                const int raw = static_cast<int>(r.take(size));
                const int diff = size == 0 ? 0 : raw < (1 << (size - 1)) ? raw - (1 << size) + 1 : raw;
                pred[c] += diff;
                if (mcu == 0 && k == 0) {
                    band.firstDc[c] = pred[c];
                    band.dcStart[c] = start;
                    band.dcEnd[c] = r.pos;
                }
                for (int i = 1; i < 64;) {
                    // A symbol moves at most 32 bits: the zero bytes after the data keep every read in.
                    if (r.pos > dataBits) return false;
                    const std::uint16_t a = ac.lookup[r.peek16()];
                    if (a == 0) return false;
                    r.pos += a >> 8;
                    const int run = (a & 0xFF) >> 4, bits = a & 15;
                    if (bits == 0) {
                        if (run != 15) break;  // end of block
                        i += 16;
                        continue;
                    }
                    i += run + 1;
                    r.pos += bits;
                    if (i > 64) return false;
                }
                if (r.pos > dataBits) return false;
            }
        }
    band.usedBits = r.pos;
    band.lastDc = pred;
    // What follows the last block is the padding to a whole byte: fewer than 8 one bits.
    if (dataBits - band.usedBits >= 8) return false;
    BitReader tail{band.bits.data(), band.usedBits};
    const int pad = static_cast<int>(dataBits - band.usedBits);
    return tail.take(pad) == (1u << pad) - 1;
}

// Bits laid end to end, unstuffed.
class BitWriter {
public:
    explicit BitWriter(std::size_t bytesHint) { m_out.reserve(bytesHint + 16); }
    void put(std::uint32_t value, int n) {  // 0 <= n <= 32, value < 2^n
        if (n == 0) return;
        m_acc = m_acc << n | value;
        m_fill += n;
        if (m_fill >= 32) {
            m_fill -= 32;
            const std::uint32_t w = static_cast<std::uint32_t>(m_acc >> m_fill);
            for (int i = 3; i >= 0; --i) m_out.push_back(static_cast<uchar>(w >> (8 * i)));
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
        for (int i = m_fill / 8 - 1; i >= 0; --i) m_out.push_back(static_cast<uchar>(m_acc >> (8 * i)));
        m_fill = 0;
        return std::move(m_out);
    }

private:
    std::vector<uchar> m_out;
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

int plainEncode(const cv::Mat& image, std::vector<uchar>& bytes) { return cv::imencode(".jpg", image, bytes) ? 1 : 0; }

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
        return cv::imencode(".jpg", rows, parts[k].bytes) && parse(parts[k].bytes, streams[k]) &&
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

    bytes.clear();
    bytes.reserve(first.headerEnd + data.size() + data.size() / 128 + 2);
    bytes.insert(bytes.end(), head.begin(), head.begin() + first.headerEnd);
    bytes[first.heightAt] = static_cast<uchar>(image.rows >> 8);
    bytes[first.heightAt + 1] = static_cast<uchar>(image.rows & 0xFF);
    // Each 0xFF byte of coded data is followed by a stuffed zero.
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
    return bands;
}

bool writeJpeg(const std::string& path, const cv::Mat& image) {
    if (static_cast<long long>(image.total()) < kMinBandedPixels) return cv::imwrite(path, image);
    std::vector<uchar> bytes;
    if (encodeJpeg(image, bytes) == 0) return cv::imwrite(path, image);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace sectorin
