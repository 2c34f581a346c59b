#pragma once
// GrabCut's graph of pixels: each pixel joined to its eight neighbours, laid out with the
// library's edge numbering (pairs of opposite edges from index 2, each vertex's edges in a list
// newest first), so a max-flow that follows the library's steps visits edges in its order.

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

namespace petales {

/// Runs `body(begin, end)` over [0, count) on the threads set for the run.
template <typename Body>
void parallelRange(int count, const Body& body) {
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& r) { body(r.start, r.end); });
}

/// The library's beta: 1 / (2 x the mean squared colour difference of neighbours), 0 for a flat image.
double grabCutBeta(const cv::Mat& image);

class PixelGraph {
public:
    struct Vertex {
        int next;          // 1 + index of the next active vertex; 0 when not in the active queue
        int parent;        // edge to the parent, kTerminal, kOrphan, or 0 in no tree
        int parentVertex;  // where the parent edge leads, while `parent` is an edge
        int ts;
        int dist;
        std::uint8_t t;  // 0 source tree, 1 sink tree
        double weight;   // residual source capacity less residual sink capacity
    };
    struct Edge {
        int dst;
        int next;
        double weight;  // residual capacity
    };
    static constexpr int kTerminal = -1;
    static constexpr int kOrphan = -2;
    /// Sentinels of active queues after the pixels, one for each search run at the same time.
    static constexpr int kQueueSentinels = 64;

    explicit PixelGraph(const cv::Mat& image) : m_image(image), m_width(image.cols), m_height(image.rows) {}

    /// Lays out the edges and their capacities for `beta`; false where the library would fail:
    /// a single pixel (no edge to cut) or a capacity that is not a number.
    bool build(double beta);
    /// Every edge's residual capacity back to its capacity.
    void restoreEdges();
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Left uninitialised when allocated: the parallel passes that fill them touch their pages first.
    int vertexCount = 0;
    std::unique_ptr<Vertex[]> vertices;  // the pixels, then the queues' sentinels
    std::unique_ptr<int[]> firstEdge;    // each vertex's newest edge; 0 for none
    std::unique_ptr<Edge[]> edges;

private:
    template <typename F>
    void forEachEdge(int x, int y, const F& f) const;
    const uchar* pixel(int y, int x) const { return m_image.ptr<uchar>(y) + 3 * x; }

    const cv::Mat& m_image;
    const int m_width, m_height;
    std::vector<double> m_edgeWeight[2];  // edge capacity by squared colour distance, straight and diagonal
};

}  // namespace petales
