#pragma once
// The max-flow behind GrabCut's cut, behind one small interface so that solvers can be compared.

#include <memory>

#include "grab_cut_graph.h"

namespace petales {

enum class MaxFlowKind {
    Reference,    // the library's Boykov-Kolmogorov steps, trees grown afresh for every cut
    ReusedTrees,  // the flow and the search trees of one cut carried on to the next
    Strips,       // as ReusedTrees, each cut searched on strips of rows at once, one a thread
    Fastest,      // Strips on images large enough for it to pay, else ReusedTrees
};

class MaxFlowSolver {
public:
    virtual ~MaxFlowSolver() = default;
    /// Cuts `graph` with the terminal capacities `terminals` (source less sink, one per vertex),
    /// the edges at their capacities; afterwards a vertex with `t == 0` is on the source side.
    /// False where the library's assertion on an augmenting path's capacity fails.
    virtual bool cut(PixelGraph& graph, const double* terminals) = 0;
    /// How many cuts started from the previous one's trees (for benchmarks).
    virtual int reusedCuts() const { return 0; }
};

/// `threads`: how many strips the Strips kind searches at once.
std::unique_ptr<MaxFlowSolver> makeMaxFlowSolver(MaxFlowKind kind, int threads);

}  // namespace petales
