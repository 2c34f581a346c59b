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
// capacities do not change between iterations, so the graph is laid out once, and the max-flow
// of one iteration starts from the flow and the search trees of the one before (see
// grab_cut_max_flow.h), searched on strips of the image at once where that pays.

#include "grab_cut.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "grab_cut_graph.h"
#include "grab_cut_max_flow.h"
#include "grab_cut_mixture.h"
#include "thread_setting.h"

namespace petales {

int segmentationThreads() {
    const int asked = corolane::threadsFromSetting(std::getenv(corolane::kThreadsVariable));
    return asked > 0 ? asked : cv::getNumberOfCPUs();
}

namespace {

constexpr int kComponents = kGrabCutComponents;
constexpr int kKMeansIterations = 10;
constexpr double kGamma = 50;
constexpr double kLambda = 9 * kGamma;

bool isBackgroundLabel(uchar label) { return label == cv::GC_BGD || label == cv::GC_PR_BGD; }
bool isProbableLabel(uchar label) { return label == cv::GC_PR_BGD || label == cv::GC_PR_FGD; }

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
    GrabCutRun(const cv::Mat& image, const cv::Mat& labels, MaxFlowKind solver, int threads)
        : m_image(image),
          m_width(image.cols),
          m_height(image.rows),
          m_labels(labels.clone()),
          m_graph(image),
          m_solver(makeMaxFlowSolver(solver, threads)) {}

    bool run(int iterations);

    cv::Mat labels() const { return m_labels; }
    int reusedCuts() const { return m_solver->reusedCuts(); }
    Mixture background, foreground;

private:
    const uchar* pixel(int y, int x) const { return m_image.ptr<uchar>(y) + 3 * x; }

    bool initialMixtures();
    void indexColours();
    bool learnMixtures();
    void setTerminals();
    void relabel();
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
    std::vector<double> m_colourTerminal;          // per palette colour, source less sink capacity
    std::vector<double> m_terminal;                // per pixel, source less sink capacity
    PixelGraph m_graph;
    std::unique_ptr<MaxFlowSolver> m_solver;
};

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
    m_colourTerminal.resize(count);
    m_terminal.resize(static_cast<std::size_t>(m_width) * m_height);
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

void GrabCutRun::setTerminals() {
    const int colours = static_cast<int>(m_palette.size());
    parallelRange(colours, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            const double fromSource = -std::log(background.mixtureDensity(m_palette[c].data()));
            const double toSink = -std::log(foreground.mixtureDensity(m_palette[c].data()));
            m_colourTerminal[c] = fromSource - toSink;
        }
    });
    parallelRange(m_height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* label = m_labels.ptr<uchar>(y);
            for (int x = 0; x < m_width; ++x) {
                const int v = y * m_width + x;
                if (isProbableLabel(label[x]))
                    m_terminal[v] = m_colourTerminal[m_colourOf[v]];
                else if (label[x] == cv::GC_BGD)
                    m_terminal[v] = 0.0 - kLambda;
                else
                    m_terminal[v] = kLambda - 0.0;
            }
        }
    });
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
    if (!m_graph.build(grabCutBeta(m_image))) return false;
    for (int i = 0; i < iterations; ++i) {
        if (!learnMixtures()) return false;
        setTerminals();
        if (!m_solver->cut(m_graph, m_terminal.data())) return false;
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
                     int iterations, int threads, MaxFlowKind solver, int* reusedCuts) {
    if (image.empty() || image.type() != CV_8UC3 || !labelsFit(image, labels)) return false;
    if (!backgroundModel.empty() || !foregroundModel.empty()) return false;
    if (static_cast<std::int64_t>(image.cols) * image.rows * 4 >= INT_MAX / 2) return false;

    cv::RNG& rng = cv::theRNG();
    const std::uint64_t rngBefore = rng.state;
    ThreadCountScope threadCount(threads);
    GrabCutRun run(image, labels, solver, std::max(1, threads));
    if (!run.run(iterations)) {
        rng.state = rngBefore;
        return false;
    }
    run.labels().copyTo(labels);
    if (reusedCuts) *reusedCuts = run.reusedCuts();
    backgroundModel = run.background.asModel();
    foregroundModel = run.foreground.asModel();
    return true;
}

}  // namespace petales
