#include "grab_cut_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace petales {

namespace {

constexpr double kGamma = 50;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int kMaxSquaredDistance = 3 * 255 * 255;

std::int64_t squaredDistance(const uchar* a, const uchar* b) {
    const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return static_cast<std::int64_t>(d0 * d0 + d1 * d1 + d2 * d2);
}

}  // namespace

double grabCutBeta(const cv::Mat& image) {
    const int w = image.cols, h = image.rows;
    const auto pixel = [&image](int y, int x) { return image.ptr<uchar>(y) + 3 * x; };
    const int chunks = std::min(h, 256);
    const auto chunkStart = [h, chunks](int c) { return static_cast<int>(static_cast<std::int64_t>(h) * c / chunks); };
    // Integer sums of squared colour differences: exact, whatever the order.
    std::vector<std::int64_t> partial(chunks, 0);
    parallelRange(chunks, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            std::int64_t s = 0;
            for (int y = chunkStart(c); y < chunkStart(c + 1); ++y)
                for (int x = 0; x < w; ++x) {
                    const uchar* p = pixel(y, x);
                    if (x > 0) s += squaredDistance(p, pixel(y, x - 1));
                    if (y > 0 && x > 0) s += squaredDistance(p, pixel(y - 1, x - 1));
                    if (y > 0) s += squaredDistance(p, pixel(y - 1, x));
                    if (y > 0 && x < w - 1) s += squaredDistance(p, pixel(y - 1, x + 1));
                }
            partial[c] = s;
        }
    });
    std::int64_t total = 0;
    for (std::int64_t s : partial) total += s;
    const double sum = static_cast<double>(total);
    if (sum <= kEpsilon) return 0;
    return 1.f / (2 * sum / (4 * w * h - 3 * w - 3 * h + 2));
}

// Calls f(edge, neighbour x, neighbour y) for each edge out of pixel (x, y), in the order the
// library's graph lists them. The library adds the pairs in pixel order, each pixel its pairs
// to the left, up-left, up and up-right neighbours that exist: the first row has w - 1 pairs,
// every later one 4w - 3. A pixel's list is newest first: the pairs added later by its
// neighbours below right, below, below left and right, then its own in reverse.
template <typename F>
void PixelGraph::forEachEdge(int x, int y, const F& f) const {
    const int w = m_width, h = m_height;
    const auto firstPair = [w](int px, int py) -> std::int64_t {
        if (py == 0) return px - 1;
        const std::int64_t row = (w - 1) + static_cast<std::int64_t>(py - 1) * (4 * w - 3);
        return px == 0 ? row : row + 2 + 4 * static_cast<std::int64_t>(px - 1);
    };
    const auto upPair = [&](int px, int py) { return firstPair(px, py) + (px == 0 ? 0 : 2); };
    const auto upRightPair = [&](int px, int py) { return firstPair(px, py) + (px == 0 ? 1 : 3); };
    const auto own = [](std::int64_t pair) { return static_cast<int>(2 + 2 * pair); };
    const auto reverse = [](std::int64_t pair) { return static_cast<int>(3 + 2 * pair); };
    if (y + 1 < h) {
        if (x + 1 < w) f(reverse(firstPair(x + 1, y + 1) + 1), x + 1, y + 1);
        f(reverse(upPair(x, y + 1)), x, y + 1);
        if (x > 0) f(reverse(upRightPair(x - 1, y + 1)), x - 1, y + 1);
    }
    if (x + 1 < w) f(reverse(firstPair(x + 1, y)), x + 1, y);
    if (y > 0) {
        if (x < w - 1) f(own(upRightPair(x, y)), x + 1, y - 1);
        f(own(upPair(x, y)), x, y - 1);
        if (x > 0) f(own(firstPair(x, y) + 1), x - 1, y - 1);
    }
    if (x > 0) f(own(firstPair(x, y)), x - 1, y);
}

bool PixelGraph::build(double beta) {
    const int w = m_width, h = m_height;
    const std::int64_t pairs = static_cast<std::int64_t>(4) * w * h - 3 * (static_cast<std::int64_t>(w) + h) + 2;
    if (pairs <= 0) return false;  // a single pixel: the library finds no edge to cut
    const std::size_t count = static_cast<std::size_t>(w) * h;
    vertexCount = static_cast<int>(count);
    vertices.reset(new Vertex[count + kQueueSentinels]);
    firstEdge.reset(new int[count + 1]);
    edges.reset(new Edge[static_cast<std::size_t>(2 + 2 * pairs)]);
    edges[0] = edges[1] = Edge{0, 0, 0.0};
    firstEdge[count] = 0;

    // Edge capacities depend on the squared colour distance alone.
    const double gammaDivSqrt2 = kGamma / static_cast<double>(std::sqrt(2.0f));
    for (std::vector<double>& lut : m_edgeWeight) lut.resize(kMaxSquaredDistance + 1);
    std::vector<char> negative(kMaxSquaredDistance + 1, 0);
    parallelRange(kMaxSquaredDistance + 1, [&](int d0, int d1) {
        for (int d = d0; d < d1; ++d) {
            const double e = std::exp(-beta * static_cast<double>(d));
            m_edgeWeight[0][d] = kGamma * e;
            m_edgeWeight[1][d] = gammaDivSqrt2 * e;
            negative[d] = !(m_edgeWeight[0][d] >= 0) || !(m_edgeWeight[1][d] >= 0);
        }
    });
    for (char n : negative)
        if (n) return false;

    Edge* edge = edges.get();
    int* firstOf = firstEdge.get();
    parallelRange(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                int previous = -1;
                firstOf[y * w + x] = 0;
                forEachEdge(x, y, [&](int e, int nx, int ny) {
                    if (previous < 0)
                        firstOf[y * w + x] = e;
                    else
                        edge[previous].next = e;
                    edge[e].dst = ny * w + nx;
                    previous = e;
                });
                if (previous >= 0) edge[previous].next = 0;
            }
    });
    return true;
}

void PixelGraph::restoreEdges() {
    Edge* edge = edges.get();
    const int w = m_width;
    parallelRange(m_height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The row's pairs in the library's order, each capacity on both of its edges.
            std::int64_t pair = y == 0 ? 0 : (w - 1) + static_cast<std::int64_t>(y - 1) * (4 * w - 3);
            const auto put = [&](int diagonal, const uchar* a, const uchar* b) {
                const double weight = m_edgeWeight[diagonal][squaredDistance(a, b)];
                edge[2 + 2 * pair].weight = weight;
                edge[3 + 2 * pair].weight = weight;
                ++pair;
            };
            for (int x = 0; x < w; ++x) {
                const uchar* p = pixel(y, x);
                if (x > 0) put(0, p, pixel(y, x - 1));
                if (x > 0 && y > 0) put(1, p, pixel(y - 1, x - 1));
                if (y > 0) put(0, p, pixel(y - 1, x));
                if (x < w - 1 && y > 0) put(1, p, pixel(y - 1, x + 1));
            }
        }
    });
}

}  // namespace petales
