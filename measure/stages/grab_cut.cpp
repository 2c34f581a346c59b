// GrabCut (Rother, Kolmogorov and Blake, "GrabCut: interactive foreground extraction using
// iterated graph cuts", 2004) with the Boykov-Kolmogorov max-flow, written to reproduce the
// arithmetic of OpenCV 4.6's cv::grabCut operation for operation: the same k-means call on the
// same samples, the same formulas for densities, beta and edge weights, the graph's edges in
// the same order and the same search, augmentation and orphan adoption, so the cut is the one
// the library finds even when several minimum cuts exist.
//
// What differs is only where the work is done. Densities are functions of the colour alone, so
// they are computed once per distinct colour of the image; the mixtures learn from integer sums,
// exact in any order, so they are summed in parallel; the graph's topology and its edge
// capacities do not change between iterations, so the graph is laid out once and only its
// residual capacities are restored. The max-flow itself stays sequential.

#include "grab_cut.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "thread_setting.h"

namespace petales {

int segmentationThreads() {
    const int asked = corolane::threadsFromSetting(std::getenv(corolane::kThreadsVariable));
    return asked > 0 ? asked : cv::getNumberOfCPUs();
}

namespace {

constexpr int kComponents = 5;
constexpr int kModelSize = 13 * kComponents;  // weights, means, covariances
constexpr int kKMeansIterations = 10;
constexpr double kGamma = 50;
constexpr double kLambda = 9 * kGamma;
constexpr double kSingularFix = 0.01;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int kMaxSquaredDistance = 3 * 255 * 255;

bool isBackgroundLabel(uchar label) { return label == cv::GC_BGD || label == cv::GC_PR_BGD; }
bool isProbableLabel(uchar label) { return label == cv::GC_PR_BGD || label == cv::GC_PR_FGD; }

// The library's MIN macro: with a NaN second argument it keeps the first.
double minLikeLibrary(double a, double b) { return a > b ? b : a; }

// Sums of one component's colours as integers: exact, so every order of accumulation gives the
// same doubles as the library's running double sums.
struct ComponentSums {
    std::int64_t count = 0;
    std::int64_t sum[3] = {0, 0, 0};
    std::int64_t prod[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void add(const uchar* bgr) {
        const std::int64_t c[3] = {bgr[0], bgr[1], bgr[2]};
        ++count;
        for (int i = 0; i < 3; ++i) {
            sum[i] += c[i];
            for (int j = 0; j < 3; ++j) prod[i][j] += c[i] * c[j];
        }
    }
    void merge(const ComponentSums& o) {
        count += o.count;
        for (int i = 0; i < 3; ++i) {
            sum[i] += o.sum[i];
            for (int j = 0; j < 3; ++j) prod[i][j] += o.prod[i][j];
        }
    }
};
using MixtureSums = std::array<ComponentSums, kComponents>;

// A Gaussian mixture of 5 components in the library's model layout: 5 weights, 5 means of 3,
// 5 covariances of 9. A component that gets no sample keeps its old mean and covariance.
class Mixture {
public:
    Mixture() { model.fill(0.0); }

    // False when a covariance stays singular, where the library raises an error.
    bool learn(const MixtureSums& sums) {
        std::int64_t total = 0;
        for (const ComponentSums& s : sums) total += s.count;
        for (int ci = 0; ci < kComponents; ++ci) {
            const ComponentSums& s = sums[ci];
            if (s.count == 0) {
                coefs()[ci] = 0;
                continue;
            }
            const int n = static_cast<int>(s.count);
            const double invN = 1.0 / n;
            coefs()[ci] = static_cast<double>(n) / static_cast<int>(total);
            double* m = means() + 3 * ci;
            m[0] = static_cast<double>(s.sum[0]) * invN;
            m[1] = static_cast<double>(s.sum[1]) * invN;
            m[2] = static_cast<double>(s.sum[2]) * invN;
            double* c = covariances() + 9 * ci;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) c[3 * i + j] = static_cast<double>(s.prod[i][j]) * invN - m[i] * m[j];
            if (!invert(ci)) return false;
        }
        return true;
    }

    double density(int ci, const double colour[3]) const {
        if (!(coefs()[ci] > 0)) return 0;
        const double* m = means() + 3 * ci;
        const double d0 = colour[0] - m[0], d1 = colour[1] - m[1], d2 = colour[2] - m[2];
        const double(&ic)[3][3] = inverse[ci];
        const double mult = d0 * (d0 * ic[0][0] + d1 * ic[1][0] + d2 * ic[2][0]) +
                            d1 * (d0 * ic[0][1] + d1 * ic[1][1] + d2 * ic[2][1]) +
                            d2 * (d0 * ic[0][2] + d1 * ic[1][2] + d2 * ic[2][2]);
        return densityScale[ci] * std::exp(-0.5 * mult);
    }

    double mixtureDensity(const double colour[3]) const {
        double res = 0;
        for (int ci = 0; ci < kComponents; ++ci) res += coefs()[ci] * density(ci, colour);
        return res;
    }

    // The first component of the greatest density; 0 when every density is 0.
    int likeliestComponent(const double colour[3]) const {
        int k = 0;
        double best = 0;
        for (int ci = 0; ci < kComponents; ++ci) {
            const double p = density(ci, colour);
            if (p > best) {
                k = ci;
                best = p;
            }
        }
        return k;
    }

    std::array<double, kModelSize> model;

private:
    double* coefs() { return model.data(); }
    const double* coefs() const { return model.data(); }
    double* means() { return model.data() + kComponents; }
    const double* means() const { return model.data() + kComponents; }
    double* covariances() { return model.data() + 4 * kComponents; }

    // A covariance of determinant 1e-6 or less gets white noise added to its diagonal first.
    bool invert(int ci) {
        double* c = covariances() + 9 * ci;
        double dtrm = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                      c[2] * (c[3] * c[7] - c[4] * c[6]);
        if (dtrm <= 1e-6) {
            c[0] += kSingularFix;
            c[4] += kSingularFix;
            c[8] += kSingularFix;
            dtrm = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                   c[2] * (c[3] * c[7] - c[4] * c[6]);
        }
        if (!(dtrm > kEpsilon)) return false;
        densityScale[ci] = 1.0 / std::sqrt(dtrm);
        const double invDtrm = 1.0 / dtrm;
        double(&ic)[3][3] = inverse[ci];
        ic[0][0] = (c[4] * c[8] - c[5] * c[7]) * invDtrm;
        ic[1][0] = -(c[3] * c[8] - c[5] * c[6]) * invDtrm;
        ic[2][0] = (c[3] * c[7] - c[4] * c[6]) * invDtrm;
        ic[0][1] = -(c[1] * c[8] - c[2] * c[7]) * invDtrm;
        ic[1][1] = (c[0] * c[8] - c[2] * c[6]) * invDtrm;
        ic[2][1] = -(c[0] * c[7] - c[1] * c[6]) * invDtrm;
        ic[0][2] = (c[1] * c[5] - c[2] * c[4]) * invDtrm;
        ic[1][2] = -(c[0] * c[5] - c[2] * c[3]) * invDtrm;
        ic[2][2] = (c[0] * c[4] - c[1] * c[3]) * invDtrm;
        return true;
    }

    double inverse[kComponents][3][3] = {};
    double densityScale[kComponents] = {};  // 1 / sqrt(determinant)
};

// The Boykov-Kolmogorov max-flow on the pixel graph, with the library's edge numbering (pairs of
// opposite edges from index 2, each vertex's edges in a list newest first), its active queue,
// its tree growth, augmentation and orphan adoption, step for step. Each vertex also keeps the
// vertex its parent edge leads to, so walks up a tree do not wait on the edge's load.
class PixelGraph {
public:
    struct Vertex {
        int next;          // 1 + index of the next active vertex; 0 when not in the active queue
        int parent;        // edge to the parent, kTerminal, kOrphan, or 0 in no tree
        int parentVertex;  // where the parent edge leads, while `parent` is an edge
        int ts;
        int dist;
        std::uint8_t t;  // 0 source tree, 1 sink tree
        double weight;   // source capacity less sink capacity
    };
    struct Edge {
        int dst;
        int next;
        double weight;
    };

    // Left uninitialised when allocated: the parallel passes that fill them touch their pages first.
    int vertexCount = 0;
    std::unique_ptr<Vertex[]> vertices;  // the pixels, then the queue's sentinel
    std::unique_ptr<int[]> firstEdge;    // each vertex's newest edge; 0 for none
    std::unique_ptr<Edge[]> edges;

    // False where the library's assertion on the augmenting path's capacity fails.
    bool maxFlow();

private:
    static constexpr int kTerminal = -1;
    static constexpr int kOrphan = -2;
    std::vector<Vertex*> m_orphans;
};

bool PixelGraph::maxFlow() {
    Vertex* const vtx = vertices.get();
    Edge* const edge = edges.get();
    const int* const firstOf = firstEdge.get();
    Vertex* const nil = vtx + vertexCount;
    const int nilCode = vertexCount + 1;
    const auto code = [vtx](const Vertex* v) { return static_cast<int>(v - vtx) + 1; };
    const auto index = [vtx](const Vertex* v) { return static_cast<int>(v - vtx); };

    nil->next = nilCode;
    Vertex* first = nil;
    Vertex* last = nil;
    for (int i = 0; i < vertexCount; ++i) {
        Vertex* v = vtx + i;
        v->ts = 0;
        if (v->weight != 0) {
            last->next = code(v);
            last = v;
            v->dist = 1;
            v->parent = kTerminal;
            v->t = v->weight < 0;
        } else {
            v->parent = 0;
        }
    }
    first = vtx + (first->next - 1);
    last->next = nilCode;
    nil->next = 0;

    int currTs = 0;
    m_orphans.clear();
    for (;;) {
        Vertex* v;
        Vertex* u;
        int e0 = -1, ei = 0, ej = 0;
        std::uint8_t vt;

        // Grow the source and sink trees until an edge joins them.
        while (first != nil) {
            v = first;
            if (v->parent) {
                vt = v->t;
                for (ei = firstOf[index(v)]; ei != 0; ei = edge[ei].next) {
                    if (edge[ei ^ vt].weight == 0) continue;
                    u = vtx + edge[ei].dst;
                    if (!u->parent) {
                        u->t = vt;
                        u->parent = ei ^ 1;
                        u->parentVertex = index(v);
                        u->ts = v->ts;
                        u->dist = v->dist + 1;
                        if (!u->next) {
                            u->next = nilCode;
                            last->next = code(u);
                            last = u;
                        }
                        continue;
                    }
                    if (u->t != vt) {
                        e0 = ei ^ vt;
                        break;
                    }
                    if (u->dist > v->dist + 1 && u->ts <= v->ts) {
                        u->parent = ei ^ 1;
                        u->parentVertex = index(v);
                        u->ts = v->ts;
                        u->dist = v->dist + 1;
                    }
                }
                if (e0 > 0) break;
            }
            first = vtx + (first->next - 1);
            v->next = 0;
        }
        if (e0 <= 0) break;

        // The path's bottleneck: k = 1 walks the source tree, k = 0 the sink tree.
        double minWeight = edge[e0].weight;
        if (!(minWeight > 0)) return false;
        for (int k = 1; k >= 0; --k) {
            for (v = vtx + edge[e0 ^ k].dst;; v = vtx + v->parentVertex) {
                if ((ei = v->parent) < 0) break;
                minWeight = minLikeLibrary(minWeight, edge[ei ^ k].weight);
                if (!(minWeight > 0)) return false;
            }
            minWeight = minLikeLibrary(minWeight, std::fabs(v->weight));
            if (!(minWeight > 0)) return false;
        }

        // Push the flow and collect the vertices cut from their trees.
        edge[e0].weight -= minWeight;
        edge[e0 ^ 1].weight += minWeight;
        for (int k = 1; k >= 0; --k) {
            for (v = vtx + edge[e0 ^ k].dst;; v = vtx + ej) {
                if ((ei = v->parent) < 0) break;
                ej = v->parentVertex;
                edge[ei ^ (k ^ 1)].weight += minWeight;
                if ((edge[ei ^ k].weight -= minWeight) == 0) {
                    m_orphans.push_back(v);
                    v->parent = kOrphan;
                }
            }
            v->weight = v->weight + minWeight * (1 - k * 2);
            if (v->weight == 0) {
                m_orphans.push_back(v);
                v->parent = kOrphan;
            }
        }

        // Find new parents for the orphans, the last found first.
        ++currTs;
        while (!m_orphans.empty()) {
            Vertex* v2 = m_orphans.back();
            m_orphans.pop_back();
            int d, minDist = INT_MAX, newParentVertex = 0;
            e0 = 0;
            vt = v2->t;
            for (ei = firstOf[index(v2)]; ei != 0; ei = edge[ei].next) {
                if (edge[ei ^ (vt ^ 1)].weight == 0) continue;
                Vertex* const candidate = vtx + edge[ei].dst;
                u = candidate;
                if (u->t != vt || u->parent == 0) continue;
                for (d = 0;;) {
                    if (u->ts == currTs) {
                        d += u->dist;
                        break;
                    }
                    ej = u->parent;
                    d++;
                    if (ej < 0) {
                        if (ej == kOrphan) {
                            d = INT_MAX - 1;
                        } else {
                            u->ts = currTs;
                            u->dist = 1;
                        }
                        break;
                    }
                    u = vtx + u->parentVertex;
                }
                if (++d < INT_MAX) {
                    if (d < minDist) {
                        minDist = d;
                        e0 = ei;
                        newParentVertex = index(candidate);
                    }
                    for (u = candidate; u->ts != currTs; u = vtx + u->parentVertex) {
                        u->ts = currTs;
                        u->dist = --d;
                    }
                }
            }
            if ((v2->parent = e0) > 0) {
                v2->parentVertex = newParentVertex;
                v2->ts = currTs;
                v2->dist = minDist;
                continue;
            }
            v2->ts = 0;
            for (ei = firstOf[index(v2)]; ei != 0; ei = edge[ei].next) {
                u = vtx + edge[ei].dst;
                ej = u->parent;
                if (u->t != vt || !ej) continue;
                if (edge[ei ^ (vt ^ 1)].weight != 0 && !u->next) {
                    u->next = nilCode;
                    last->next = code(u);
                    last = u;
                }
                if (ej > 0 && u->parentVertex == index(v2)) {
                    m_orphans.push_back(u);
                    u->parent = kOrphan;
                }
            }
        }
    }
    return true;
}

// Runs `body(begin, end)` over [0, count) on the threads set for the run.
template <typename Body>
void parallelRange(int count, const Body& body) {
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& r) { body(r.start, r.end); });
}

// Sets OpenCV's thread count for the run and gives back the one before.
class ThreadCountScope {
public:
    explicit ThreadCountScope(int threads) : m_before(cv::getNumThreads()) { cv::setNumThreads(std::max(1, threads)); }
    ~ThreadCountScope() { cv::setNumThreads(m_before); }
    ThreadCountScope(const ThreadCountScope&) = delete;
    ThreadCountScope& operator=(const ThreadCountScope&) = delete;

private:
    int m_before;
};

class GrabCutRun {
public:
    GrabCutRun(const cv::Mat& image, const cv::Mat& labels)
        : m_image(image), m_width(image.cols), m_height(image.rows), m_labels(labels.clone()) {}

    bool run(int iterations);

    cv::Mat labels() const { return m_labels; }
    static cv::Mat model(const Mixture& mixture) {
        cv::Mat m(1, kModelSize, CV_64FC1);
        std::copy(mixture.model.begin(), mixture.model.end(), m.ptr<double>(0));
        return m;
    }
    Mixture background, foreground;

private:
    const uchar* pixel(int y, int x) const { return m_image.ptr<uchar>(y) + 3 * x; }
    static std::int64_t squaredDistance(const uchar* a, const uchar* b) {
        const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
        return static_cast<std::int64_t>(d0 * d0 + d1 * d1 + d2 * d2);
    }

    bool initialMixtures();
    void indexColours();
    double beta() const;
    bool buildGraph(double beta);
    bool learnMixtures();
    void resetGraph();
    void relabel();
    template <typename F>
    void forEachEdge(int x, int y, const F& f) const;
    int rowChunks() const { return std::min(m_height, 256); }
    int chunkStart(int chunk) const {
        return static_cast<int>(static_cast<std::int64_t>(m_height) * chunk / rowChunks());
    }

    const cv::Mat& m_image;
    const int m_width, m_height;
    cv::Mat m_labels;                              // the working labels, given back only on success
    std::vector<int> m_colourOf;                   // index of each pixel's colour in the palette
    std::vector<std::array<double, 3>> m_palette;  // the image's distinct colours
    std::vector<std::uint8_t> m_componentOf[2];    // per palette colour, its component in each mixture
    std::vector<double> m_terminalWeight;          // per palette colour, source less sink capacity
    std::vector<double> m_edgeWeight[2];           // edge capacity by squared colour distance, straight and diagonal
    PixelGraph m_graph;
};

// Calls f(edge, neighbour x, neighbour y, diagonal) for each edge out of pixel (x, y), in the order the
// library's graph lists them. The library adds the pairs in pixel order, each pixel its pairs
// to the left, up-left, up and up-right neighbours that exist: the first row has w - 1 pairs,
// every later one 4w - 3. A pixel's list is newest first: the pairs added later by its
// neighbours below right, below, below left and right, then its own in reverse.
template <typename F>
void GrabCutRun::forEachEdge(int x, int y, const F& f) const {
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
        if (x + 1 < w) f(reverse(firstPair(x + 1, y + 1) + 1), x + 1, y + 1, 1);
        f(reverse(upPair(x, y + 1)), x, y + 1, 0);
        if (x > 0) f(reverse(upRightPair(x - 1, y + 1)), x - 1, y + 1, 1);
    }
    if (x + 1 < w) f(reverse(firstPair(x + 1, y)), x + 1, y, 0);
    if (y > 0) {
        if (x < w - 1) f(own(upRightPair(x, y)), x + 1, y - 1, 1);
        f(own(upPair(x, y)), x, y - 1, 0);
        if (x > 0) f(own(firstPair(x, y) + 1), x - 1, y - 1, 1);
    }
    if (x > 0) f(own(firstPair(x, y)), x - 1, y, 0);
}

bool GrabCutRun::initialMixtures() {
    std::vector<cv::Vec3f> samples[2];
    for (int y = 0; y < m_height; ++y) {
        const uchar* label = m_labels.ptr<uchar>(y);
        for (int x = 0; x < m_width; ++x) {
            const uchar* p = pixel(y, x);
            samples[isBackgroundLabel(label[x]) ? 0 : 1].push_back(cv::Vec3f(p[0], p[1], p[2]));
        }
    }
    if (samples[0].empty() || samples[1].empty()) return false;
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<cv::Vec3f>& s = samples[kind];
        const cv::Mat data(static_cast<int>(s.size()), 3, CV_32FC1, &s[0][0]);
        cv::Mat clusters;
        try {
            cv::kmeans(data, std::min(kComponents, static_cast<int>(s.size())), clusters,
                       cv::TermCriteria(cv::TermCriteria::COUNT, kKMeansIterations, 0.0), 0, cv::KMEANS_PP_CENTERS);
        } catch (const cv::Exception&) {
            return false;
        }
        MixtureSums sums;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            const uchar bgr[3] = {static_cast<uchar>(s[i][0]), static_cast<uchar>(s[i][1]),
                                  static_cast<uchar>(s[i][2])};
            sums[clusters.at<int>(i, 0)].add(bgr);
        }
        samples[kind] = {};
        if (!(kind == 0 ? background : foreground).learn(sums)) return false;
    }
    return true;
}

void GrabCutRun::indexColours() {
    // A bit per possible colour, then each colour's rank among those present.
    constexpr int kWords = (1 << 24) / 64;
    std::vector<std::uint64_t> present(kWords, 0);
    const auto key = [](const uchar* p) { return p[0] | (p[1] << 8) | (p[2] << 16); };
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const int k = key(pixel(y, x));
            present[k >> 6] |= std::uint64_t{1} << (k & 63);
        }
    std::vector<int> rank(kWords);
    int count = 0;
    for (int w = 0; w < kWords; ++w) {
        rank[w] = count;
        count += __builtin_popcountll(present[w]);
    }
    m_palette.resize(count);
    for (int w = 0; w < kWords; ++w)
        for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1) {
            const int k = w * 64 + __builtin_ctzll(bits);
            const int index = rank[w] + __builtin_popcountll(present[w] & ((std::uint64_t{1} << (k & 63)) - 1));
            m_palette[index] = {double(k & 255), double((k >> 8) & 255), double(k >> 16)};
        }
    m_colourOf.resize(static_cast<std::size_t>(m_width) * m_height);
    parallelRange(m_height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < m_width; ++x) {
                const int k = key(pixel(y, x));
                const std::uint64_t word = present[k >> 6];
                m_colourOf[static_cast<std::size_t>(y) * m_width + x] =
                    rank[k >> 6] + __builtin_popcountll(word & ((std::uint64_t{1} << (k & 63)) - 1));
            }
    });
    m_componentOf[0].resize(count);
    m_componentOf[1].resize(count);
    m_terminalWeight.resize(count);
}

double GrabCutRun::beta() const {
    // Integer sums of squared colour differences: exact, whatever the order.
    std::vector<std::int64_t> partial(rowChunks(), 0);
    parallelRange(rowChunks(), [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            std::int64_t s = 0;
            for (int y = chunkStart(c); y < chunkStart(c + 1); ++y)
                for (int x = 0; x < m_width; ++x) {
                    const uchar* p = pixel(y, x);
                    if (x > 0) s += squaredDistance(p, pixel(y, x - 1));
                    if (y > 0 && x > 0) s += squaredDistance(p, pixel(y - 1, x - 1));
                    if (y > 0) s += squaredDistance(p, pixel(y - 1, x));
                    if (y > 0 && x < m_width - 1) s += squaredDistance(p, pixel(y - 1, x + 1));
                }
            partial[c] = s;
        }
    });
    std::int64_t total = 0;
    for (std::int64_t s : partial) total += s;
    const double sum = static_cast<double>(total);
    if (sum <= kEpsilon) return 0;
    return 1.f / (2 * sum / (4 * m_width * m_height - 3 * m_width - 3 * m_height + 2));
}

bool GrabCutRun::buildGraph(double beta) {
    const int w = m_width, h = m_height;
    const std::int64_t pairs = static_cast<std::int64_t>(4) * w * h - 3 * (static_cast<std::int64_t>(w) + h) + 2;
    if (pairs <= 0) return false;  // a single pixel: the library finds no edge to cut
    const std::size_t vertexCount = static_cast<std::size_t>(w) * h;
    m_graph.vertexCount = static_cast<int>(vertexCount);
    m_graph.vertices.reset(new PixelGraph::Vertex[vertexCount + 1]);
    m_graph.firstEdge.reset(new int[vertexCount + 1]);
    m_graph.edges.reset(new PixelGraph::Edge[static_cast<std::size_t>(2 + 2 * pairs)]);
    m_graph.edges[0] = m_graph.edges[1] = PixelGraph::Edge{0, 0, 0.0};
    m_graph.firstEdge[vertexCount] = 0;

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

    PixelGraph::Edge* edge = m_graph.edges.get();
    int* firstOf = m_graph.firstEdge.get();
    parallelRange(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                int previous = -1;
                firstOf[y * w + x] = 0;
                forEachEdge(x, y, [&](int e, int nx, int ny, int) {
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

bool GrabCutRun::learnMixtures() {
    // Each colour's component in each mixture, from the models before this learning.
    const int colours = static_cast<int>(m_palette.size());
    parallelRange(colours, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            m_componentOf[0][c] = static_cast<std::uint8_t>(background.likeliestComponent(m_palette[c].data()));
            m_componentOf[1][c] = static_cast<std::uint8_t>(foreground.likeliestComponent(m_palette[c].data()));
        }
    });
    std::vector<std::array<MixtureSums, 2>> partial(rowChunks());
    parallelRange(rowChunks(), [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c)
            for (int y = chunkStart(c); y < chunkStart(c + 1); ++y) {
                const uchar* label = m_labels.ptr<uchar>(y);
                const int* colour = m_colourOf.data() + static_cast<std::size_t>(y) * m_width;
                for (int x = 0; x < m_width; ++x) {
                    const int kind = isBackgroundLabel(label[x]) ? 0 : 1;
                    partial[c][kind][m_componentOf[kind][colour[x]]].add(pixel(y, x));
                }
            }
    });
    std::array<MixtureSums, 2> sums;
    for (const auto& p : partial)
        for (int kind = 0; kind < 2; ++kind)
            for (int ci = 0; ci < kComponents; ++ci) sums[kind][ci].merge(p[kind][ci]);
    return background.learn(sums[0]) && foreground.learn(sums[1]);
}

void GrabCutRun::resetGraph() {
    const int colours = static_cast<int>(m_palette.size());
    parallelRange(colours, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            const double fromSource = -std::log(background.mixtureDensity(m_palette[c].data()));
            const double toSink = -std::log(foreground.mixtureDensity(m_palette[c].data()));
            m_terminalWeight[c] = fromSource - toSink;
        }
    });
    PixelGraph::Vertex* vtx = m_graph.vertices.get();
    PixelGraph::Edge* edge = m_graph.edges.get();
    const int w = m_width;
    parallelRange(m_height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* label = m_labels.ptr<uchar>(y);
            // The row's pairs in the library's order, each capacity on both of its edges.
            std::int64_t pair = y == 0 ? 0 : (w - 1) + static_cast<std::int64_t>(y - 1) * (4 * w - 3);
            const auto put = [&](int diagonal, const uchar* a, const uchar* b) {
                const double weight = m_edgeWeight[diagonal][squaredDistance(a, b)];
                edge[2 + 2 * pair].weight = weight;
                edge[3 + 2 * pair].weight = weight;
                ++pair;
            };
            for (int x = 0; x < w; ++x) {
                const int v = y * w + x;
                double weight;
                if (isProbableLabel(label[x]))
                    weight = m_terminalWeight[m_colourOf[v]];
                else if (label[x] == cv::GC_BGD)
                    weight = 0.0 - kLambda;
                else
                    weight = kLambda - 0.0;
                vtx[v] = PixelGraph::Vertex{0, 0, 0, 0, 0, 0, weight};
                const uchar* p = pixel(y, x);
                if (x > 0) put(0, p, pixel(y, x - 1));
                if (x > 0 && y > 0) put(1, p, pixel(y - 1, x - 1));
                if (y > 0) put(0, p, pixel(y - 1, x));
                if (x < w - 1 && y > 0) put(1, p, pixel(y - 1, x + 1));
            }
        }
    });
    vtx[m_graph.vertexCount] = PixelGraph::Vertex{0, 0, 0, 0, 0, 0, 0.0};
}

void GrabCutRun::relabel() {
    const PixelGraph::Vertex* vtx = m_graph.vertices.get();
    parallelRange(m_height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar* label = m_labels.ptr<uchar>(y);
            for (int x = 0; x < m_width; ++x)
                if (isProbableLabel(label[x])) label[x] = vtx[y * m_width + x].t == 0 ? cv::GC_PR_FGD : cv::GC_PR_BGD;
        }
    });
}

bool GrabCutRun::run(int iterations) {
    if (!initialMixtures()) return false;
    if (iterations <= 0) return true;
    indexColours();
    if (!buildGraph(beta())) return false;
    for (int i = 0; i < iterations; ++i) {
        if (!learnMixtures()) return false;
        resetGraph();
        if (!m_graph.maxFlow()) return false;
        relabel();
    }
    return true;
}

bool labelsFit(const cv::Mat& image, const cv::Mat& labels) {
    if (labels.empty() || labels.type() != CV_8UC1 || labels.size() != image.size()) return false;
    for (int y = 0; y < labels.rows; ++y) {
        const uchar* label = labels.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > cv::GC_PR_FGD) return false;
    }
    return true;
}

}  // namespace

bool grabCutWithMask(const cv::Mat& image, cv::Mat& labels, cv::Mat& backgroundModel, cv::Mat& foregroundModel,
                     int iterations, int threads) {
    if (image.empty() || image.type() != CV_8UC3 || !labelsFit(image, labels)) return false;
    if (!backgroundModel.empty() || !foregroundModel.empty()) return false;
    if (static_cast<std::int64_t>(image.cols) * image.rows * 4 >= INT_MAX / 2) return false;

    cv::RNG& rng = cv::theRNG();
    const std::uint64_t rngBefore = rng.state;
    ThreadCountScope threadCount(threads);
    GrabCutRun run(image, labels);
    if (!run.run(iterations)) {
        rng.state = rngBefore;
        return false;
    }
    run.labels().copyTo(labels);
    backgroundModel = run.model(run.background);
    foregroundModel = run.model(run.foreground);
    return true;
}

}  // namespace petales
