#include "cubic_turn.h"

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define SECTORIN_HAVE_SSSE3 1
#else
#define SECTORIN_HAVE_SSSE3 0
#endif

namespace sectorin {

namespace {

// cv::warpAffine gives each destination pixel a source position in 1/32 pixel, summed from a column term and
// a row term that are each rounded on their own to 1/1024; the 8-bit cubic interpolation then works in fixed
// point with the weights of cubicWeights. Every step is integer arithmetic once the matrix is known, so the
// order in which pixels are done does not change a bit.
constexpr int kAbBits = 10;
constexpr int kAbScale = 1 << kAbBits;
constexpr int kTab = cv::INTER_TAB_SIZE;  // sub-pixel steps per pixel
constexpr int kRoundDelta = kAbScale / kTab / 2;
constexpr int kCoefBits = 15;
constexpr int kCoefScale = 1 << kCoefBits;
constexpr int kStripRows = 16;

void cubicCoefficients(float x, float* c) {
    const float a = -0.75f;
    c[0] = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
    c[1] = ((a + 2) * x - (a + 3)) * x * x + 1;
    c[2] = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
    c[3] = 1.f - c[0] - c[1] - c[2];
}

struct CubicTable {
    short w[kTab * kTab][16];
    // Per position and tap row: the weights laid out for the pair-wise multiply of the vector kernel,
    // (w0 w1) three times for the columns 0 and 1 of blue, green, red, then (w2 w3) likewise.
    alignas(16) short lanes[kTab * kTab][4][2][8];
};

CubicTable makeTable() {
    CubicTable t{};
    float taps[kTab][4];
    for (int i = 0; i < kTab; ++i) cubicCoefficients(i * (1.f / kTab), taps[i]);
    for (int i = 0; i < kTab; ++i) {
        for (int j = 0; j < kTab; ++j) {
            short* w = t.w[i * kTab + j];
            int sum = 0;
            for (int k1 = 0; k1 < 4; ++k1)
                for (int k2 = 0; k2 < 4; ++k2)
                    sum += w[k1 * 4 + k2] = cv::saturate_cast<short>(taps[i][k1] * taps[j][k2] * kCoefScale);
            // The rounding error goes to the largest (or smallest) tap of the lower-right centre block, as the
            // library does; this keeps flat areas flat.
            if (sum != kCoefScale) {
                const int diff = sum - kCoefScale;
                int big1 = 2, big2 = 2, small1 = 2, small2 = 2;
                for (int k1 = 2; k1 < 4; ++k1)
                    for (int k2 = 2; k2 < 4; ++k2) {
                        if (w[k1 * 4 + k2] < w[small1 * 4 + small2])
                            small1 = k1, small2 = k2;
                        else if (w[k1 * 4 + k2] > w[big1 * 4 + big2])
                            big1 = k1, big2 = k2;
                    }
                if (diff < 0)
                    w[big1 * 4 + big2] = static_cast<short>(w[big1 * 4 + big2] - diff);
                else
                    w[small1 * 4 + small2] = static_cast<short>(w[small1 * 4 + small2] - diff);
            }
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    for (int h = 0; h < 2; ++h) {
                        t.lanes[i * kTab + j][r][h][2 * c] = w[r * 4 + 2 * h];
                        t.lanes[i * kTab + j][r][h][2 * c + 1] = w[r * 4 + 2 * h + 1];
                    }
        }
    }
    return t;
}

const CubicTable& table() {
    static const CubicTable t = makeTable();
    return t;
}

inline uchar castFixed(int sum) { return cv::saturate_cast<uchar>((sum + (1 << (kCoefBits - 1))) >> kCoefBits); }

struct Turn {
    const cv::Mat& scan;
    cv::Mat& out;     // the region's pixels: row y of the frame is row y - region.y here
    cv::Rect region;  // in frame coordinates
    std::array<double, 6> m;
    std::vector<int> adelta, bdelta;  // column terms, per column of the region
};

// Top-left tap and weight index of destination pixel i of a row whose row terms are x0, y0.
inline void sourceOf(const Turn& t, int x0, int y0, int i, int& sx, int& sy, int& idx) {
    const int fx = (x0 + t.adelta[i]) >> (kAbBits - cv::INTER_BITS);
    const int fy = (y0 + t.bdelta[i]) >> (kAbBits - cv::INTER_BITS);
    sx = cv::saturate_cast<short>(fx >> cv::INTER_BITS) - 1;
    sy = cv::saturate_cast<short>(fy >> cv::INTER_BITS) - 1;
    idx = (fy & (kTab - 1)) * kTab + (fx & (kTab - 1));
}

// Taps outside the scan count as black, as the constant border does.
void cubicClipped(const cv::Mat& scan, int sx, int sy, const short* w, uchar* d) {
    if (sx >= scan.cols || sx + 4 <= 0 || sy >= scan.rows || sy + 4 <= 0) {
        d[0] = d[1] = d[2] = 0;
        return;
    }
    int sum[3] = {0, 0, 0};
    for (int r = 0; r < 4; ++r) {
        const int y = sy + r;
        if (y < 0 || y >= scan.rows) continue;
        const uchar* row = scan.ptr<uchar>(y);
        for (int q = 0; q < 4; ++q) {
            const int x = sx + q;
            if (x < 0 || x >= scan.cols) continue;
            for (int c = 0; c < 3; ++c) sum[c] += row[x * 3 + c] * w[r * 4 + q];
        }
    }
    for (int c = 0; c < 3; ++c) d[c] = castFixed(sum[c]);
}

void rowTerms(const Turn& t, int y, int& x0, int& y0) {
    x0 = cv::saturate_cast<int>((t.m[1] * y + t.m[2]) * kAbScale) + kRoundDelta;
    y0 = cv::saturate_cast<int>((t.m[4] * y + t.m[5]) * kAbScale) + kRoundDelta;
}

void turnRowsPlain(const Turn& t, int yBegin, int yEnd) {
    const CubicTable& tab = table();
    for (int y = yBegin; y < yEnd; ++y) {
        int x0, y0;
        rowTerms(t, y, x0, y0);
        uchar* d = t.out.ptr<uchar>(y - t.region.y);
        for (int i = 0; i < t.region.width; ++i, d += 3) {
            int sx, sy, idx;
            sourceOf(t, x0, y0, i, sx, sy, idx);
            cubicClipped(t.scan, sx, sy, tab.w[idx], d);
        }
    }
}

#if SECTORIN_HAVE_SSSE3
__attribute__((target("ssse3"))) void turnRowsSsse3(const Turn& t, int yBegin, int yEnd) {
    const CubicTable& tab = table();
    const std::size_t step = t.scan.step;
    const uchar* base = t.scan.ptr<uchar>(0);
    // Columns 0 and 1, then 2 and 3, of the four taps of a row, as 16-bit pairs per channel.
    const __m128i pairs01 = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i pairs23 = _mm_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const __m128i half = _mm_set1_epi32(1 << (kCoefBits - 1));
    // A 16-byte load from the first tap stays inside the row up to this column.
    const int lastVectorX = t.scan.cols - 6, lastY = t.scan.rows - 4;
    for (int y = yBegin; y < yEnd; ++y) {
        int x0, y0;
        rowTerms(t, y, x0, y0);
        uchar* d = t.out.ptr<uchar>(y - t.region.y);
        for (int i = 0; i < t.region.width; ++i, d += 3) {
            int sx, sy, idx;
            sourceOf(t, x0, y0, i, sx, sy, idx);
            if (static_cast<unsigned>(sx) > static_cast<unsigned>(lastVectorX) ||
                static_cast<unsigned>(sy) > static_cast<unsigned>(lastY)) {
                cubicClipped(t.scan, sx, sy, tab.w[idx], d);
                continue;
            }
            const uchar* s = base + sy * step + sx * 3;
            const __m128i* w = reinterpret_cast<const __m128i*>(tab.lanes[idx]);
            __m128i acc = _mm_setzero_si128();
            for (int r = 0; r < 4; ++r, s += step) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, pairs01), _mm_load_si128(w + 2 * r)));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, pairs23), _mm_load_si128(w + 2 * r + 1)));
            }
            const __m128i v = _mm_srai_epi32(_mm_add_epi32(acc, half), kCoefBits);
            const int bgr = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v));
            d[0] = static_cast<uchar>(bgr);
            d[1] = static_cast<uchar>(bgr >> 8);
            d[2] = static_cast<uchar>(bgr >> 16);
        }
    }
}
#endif

}  // namespace

std::array<double, 6> warpInverse(const cv::Mat& forward) {
    std::array<double, 6> m{};
    for (int k = 0; k < 6; ++k) m[k] = forward.at<double>(k / 3, k % 3);
    double d = m[0] * m[4] - m[1] * m[3];
    d = d != 0 ? 1. / d : 0;
    const double a11 = m[4] * d, a22 = m[0] * d;
    m[0] = a11;
    m[1] *= -d;
    m[3] *= -d;
    m[4] = a22;
    const double b1 = -m[0] * m[2] - m[1] * m[5];
    const double b2 = -m[3] * m[2] - m[4] * m[5];
    m[2] = b1;
    m[5] = b2;
    return m;
}

const short* cubicWeights(int fy, int fx) { return table().w[fy * kTab + fx]; }

void turnRegionCubicInto(const cv::Mat& scan, const std::array<double, 6>& inverse, const cv::Rect& region,
                         cv::Mat& out, CubicKernel kernel) {
    CV_Assert(scan.type() == CV_8UC3 && out.type() == CV_8UC3 && out.size() == region.size());
    if (region.empty()) return;
    Turn t{scan, out, region, inverse, std::vector<int>(region.width), std::vector<int>(region.width)};
    for (int i = 0; i < region.width; ++i) {
        const int x = region.x + i;
        t.adelta[i] = cv::saturate_cast<int>(inverse[0] * x * kAbScale);
        t.bdelta[i] = cv::saturate_cast<int>(inverse[3] * x * kAbScale);
    }
#if SECTORIN_HAVE_SSSE3
    if (kernel == CubicKernel::Best && __builtin_cpu_supports("ssse3")) {
        turnRowsSsse3(t, region.y, region.y + region.height);
        return;
    }
#endif
    (void)kernel;
    turnRowsPlain(t, region.y, region.y + region.height);
}

void turnRegionCubic(const cv::Mat& scan, const std::array<double, 6>& inverse, cv::Mat& frame, const cv::Rect& region,
                     CubicKernel kernel) {
    CV_Assert(scan.type() == CV_8UC3 && frame.type() == CV_8UC3);
    CV_Assert((region & cv::Rect(cv::Point(), frame.size())) == region);
    if (region.empty()) return;
    const int strips = (region.height + kStripRows - 1) / kStripRows;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
        const int yBegin = region.y + range.start * kStripRows;
        const int yEnd = std::min(region.y + range.end * kStripRows, region.y + region.height);
        const cv::Rect part(region.x, yBegin, region.width, yEnd - yBegin);
        cv::Mat out = frame(part);
        turnRegionCubicInto(scan, inverse, part, out, kernel);
    });
}

}  // namespace sectorin
