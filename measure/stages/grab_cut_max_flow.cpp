#include "grab_cut_max_flow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace petales {

namespace {

using Vertex = PixelGraph::Vertex;
using Edge = PixelGraph::Edge;
constexpr int kTerminal = PixelGraph::kTerminal;
constexpr int kOrphan = PixelGraph::kOrphan;

// The library's MIN macro: with a NaN second argument it keeps the first.
double minLikeLibrary(double a, double b) { return a > b ? b : a; }

// The Boykov-Kolmogorov max-flow as the library runs it: its active queue, its tree growth,
// augmentation and orphan adoption, step for step. Each vertex also keeps the vertex its parent
// edge leads to, so walks up a tree do not wait on the edge's load. The search can start from
// trees left by an earlier search (see ReusedTreesMaxFlow).
class Search {
public:
    // Searches run at the same time on parts of the graph each take their own `sentinel`.
    explicit Search(PixelGraph& graph, std::vector<Vertex*>& orphans, int sentinel = 0)
        : m_vtx(graph.vertices.get()),
          m_edge(graph.edges.get()),
          m_firstOf(graph.firstEdge.get()),
          m_nil(m_vtx + graph.vertexCount + sentinel),
          m_nilCode(graph.vertexCount + sentinel + 1),
          m_orphans(orphans) {}

    // The active queue is built behind the sentinel, then opened.
    void beginQueue() {
        m_nil->next = m_nilCode;
        m_last = m_nil;
    }
    void activate(Vertex* u) {
        if (!u->next) {
            u->next = m_nilCode;
            m_last->next = code(u);
            m_last = u;
        }
    }
    void openQueue() {
        m_first = m_vtx + (m_nil->next - 1);
        m_last->next = m_nilCode;
        m_nil->next = 0;
    }
    void orphan(Vertex* v) {
        m_orphans.push_back(v);
        v->parent = kOrphan;
    }

    // Trees grown, paths augmented and orphans adopted until no path is left. False where the
    // library's assertion on an augmenting path's capacity fails. With `kWakeBothTrees`, an
    // orphan left without a parent also wakes the other tree's neighbours that could grow into
    // it, so that no vertex is left out of a tree that could reach it; the library wakes only
    // its own tree's.
    template <bool kWakeBothTrees>
    bool run(int& currTs);
    // New parents for the orphans, the last found first.
    template <bool kWakeBothTrees>
    void adopt(int currTs);

private:
    int code(const Vertex* v) const { return static_cast<int>(v - m_vtx) + 1; }
    int index(const Vertex* v) const { return static_cast<int>(v - m_vtx); }

    Vertex* const m_vtx;
    Edge* const m_edge;
    const int* const m_firstOf;
    Vertex* const m_nil;
    const int m_nilCode;
    std::vector<Vertex*>& m_orphans;
    Vertex* m_first = nullptr;
    Vertex* m_last = nullptr;
};

template <bool kWakeBothTrees>
bool Search::run(int& currTs) {
    Vertex* const vtx = m_vtx;
    Edge* const edge = m_edge;
    const int* const firstOf = m_firstOf;
    Vertex* const nil = m_nil;
    const int nilCode = m_nilCode;
    for (;;) {
        Vertex* v;
        Vertex* u;
        int e0 = -1, ei = 0, ej = 0;
        std::uint8_t vt;

        // Grow the source and sink trees until an edge joins them.
        while (m_first != nil) {
            v = m_first;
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
                            m_last->next = code(u);
                            m_last = u;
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
            m_first = vtx + (m_first->next - 1);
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
                if ((edge[ei ^ k].weight -= minWeight) == 0) orphan(v);
            }
            v->weight = v->weight + minWeight * (1 - k * 2);
            if (v->weight == 0) orphan(v);
        }

        adopt<kWakeBothTrees>(++currTs);
    }
    return true;
}

template <bool kWakeBothTrees>
inline void Search::adopt(int currTs) {
    Vertex* const vtx = m_vtx;
    Edge* const edge = m_edge;
    const int* const firstOf = m_firstOf;
    Vertex* u;
    int ei, ej;
    while (!m_orphans.empty()) {
        Vertex* v2 = m_orphans.back();
        m_orphans.pop_back();
        int d, minDist = INT_MAX, newParentVertex = 0;
        int e0 = 0;
        const std::uint8_t vt = v2->t;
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
            if (!ej) continue;
            if (u->t != vt) {
                if (kWakeBothTrees && edge[ei ^ (u->t ^ 1)].weight != 0) activate(u);
                continue;
            }
            if (edge[ei ^ (vt ^ 1)].weight != 0) activate(u);
            if (ej > 0 && u->parentVertex == index(v2)) orphan(u);
        }
    }
}

// Trees grown afresh for every cut, as the library does.
class ReferenceMaxFlow : public MaxFlowSolver {
public:
    bool cut(PixelGraph& graph, const double* terminals) override {
        graph.restoreEdges();
        Vertex* vtx = graph.vertices.get();
        parallelRange(graph.vertexCount, [&](int v0, int v1) {
            for (int v = v0; v < v1; ++v) vtx[v] = Vertex{0, 0, 0, 0, 0, 0, terminals[v]};
        });
        vtx[graph.vertexCount] = Vertex{0, 0, 0, 0, 0, 0, 0.0};
        return fromScratch(graph, m_orphans);
    }

    // The library's start: the vertices with a terminal capacity active in their trees, in order.
    static bool fromScratch(PixelGraph& graph, std::vector<Vertex*>& orphans) {
        Vertex* const vtx = graph.vertices.get();
        Search search(graph, orphans);
        search.beginQueue();
        for (int i = 0; i < graph.vertexCount; ++i) {
            Vertex* v = vtx + i;
            v->ts = 0;
            if (v->weight != 0) {
                search.activate(v);
                v->dist = 1;
                v->parent = kTerminal;
                v->t = v->weight < 0;
            } else {
                v->parent = 0;
            }
        }
        search.openQueue();
        orphans.clear();
        int currTs = 0;
        return search.run<false>(currTs);
    }

private:
    std::vector<Vertex*> m_orphans;
};

// A search over horizontal strips of the grid at once: each strip's search is blind to the
// edges that leave it, so the strips' flows together are a flow of the whole graph and their
// trees valid trees of it. Neighbouring strips are then joined in pairs, the pairs in pairs,
// and so on up to the whole graph, each join's search going on from the tree vertices by the
// border it opens. Each run puts the edges' lists back as they were.
class StripSearch {
public:
    StripSearch(PixelGraph& graph, int strips)
        : m_graph(graph),
          m_width(graph.width()),
          m_strips(std::max(1, std::min({strips, graph.height(), PixelGraph::kQueueSentinels - 1}))),
          m_stripOfRow(graph.height()),
          m_slotOfRow(graph.height(), -1),
          m_orphans(m_strips) {
        const int h = graph.height();
        for (int k = 0; k < m_strips; ++k)
            std::fill(m_stripOfRow.begin() + stripStart(k), m_stripOfRow.begin() + stripStart(k + 1), k);
        int borderRows = 0;
        for (int y = 0; y < h; ++y)
            if ((y > 0 && m_stripOfRow[y - 1] != m_stripOfRow[y]) ||
                (y + 1 < h && m_stripOfRow[y + 1] != m_stripOfRow[y]))
                m_slotOfRow[y] = borderRows++;
        while ((1 << m_levels) < m_strips) ++m_levels;
        // Each border vertex's whole list of edges, ended by 0.
        m_lists.resize(static_cast<std::size_t>(borderRows) * m_width * kSlots);
        const Edge* edge = graph.edges.get();
        for (int y = 0; y < h; ++y) {
            if (m_slotOfRow[y] < 0) continue;
            for (int x = 0; x < m_width; ++x) {
                int* list = listOf(y, x);
                for (int e = graph.firstEdge[y * m_width + x]; e != 0; e = edge[e].next) *list++ = e;
                *list = 0;
            }
        }
    }

    /// `start(search, firstVertex, endVertex, ts)` opens each strip's search on its vertices;
    /// false where a search fails the library's check on a path's capacity. `ts` is above every
    /// vertex's time stamp before and after.
    template <typename Start>
    bool run(int& ts, const Start& start) {
        Vertex* const vtx = m_graph.vertices.get();
        for (int k = 1; k <= m_strips; ++k) vtx[m_graph.vertexCount + k] = Vertex{0, 0, 0, 0, 0, 0, 0.0};
        for (std::vector<Vertex*>& orphans : m_orphans) orphans.clear();
        std::vector<int> groupTs(m_strips);
        std::vector<char> failed(m_strips, 0);
        for (int level = 0; level <= m_levels; ++level) {
            const int groups = ((m_strips - 1) >> level) + 1;
            std::fill(groupTs.begin(), groupTs.end(), ts);
            parallelRange(groups, [&](int g0, int g1) {
                for (int g = g0; g < g1; ++g) {
                    const int first = g << level, last = std::min(m_strips, (g + 1) << level);
                    Search search(m_graph, m_orphans[g], 1 + g);
                    if (level == 0) {
                        relinkRow(stripStart(g), 0);
                        relinkRow(stripStart(g + 1) - 1, 0);
                        start(search, stripStart(first) * m_width, stripStart(last) * m_width, ++groupTs[g]);
                    } else {
                        // The border between its two halves, open from now on.
                        search.beginQueue();
                        const int middle = first + (1 << (level - 1));
                        if (middle < last)
                            for (int y : {stripStart(middle) - 1, stripStart(middle)}) {
                                relinkRow(y, level);
                                for (int v = y * m_width; v < (y + 1) * m_width; ++v)
                                    if (vtx[v].parent) search.activate(vtx + v);
                            }
                        search.openQueue();
                    }
                    failed[g] = !search.run<true>(groupTs[g]);
                }
            });
            ts = *std::max_element(groupTs.begin(), groupTs.end()) + 1;
            if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
                for (int y = 0; y < m_graph.height(); ++y) relinkRow(y, m_levels);
                return false;
            }
        }
        return true;
    }

private:
    static constexpr int kSlots = 9;  // a pixel's eight edges and the end

    int stripStart(int k) const {
        return static_cast<int>(static_cast<std::int64_t>(m_graph.height()) * k / m_strips);
    }
    int* listOf(int y, int x) {
        return m_lists.data() + (static_cast<std::size_t>(m_slotOfRow[y]) * m_width + x) * kSlots;
    }
    // The lists of row `y`, if it is by a border, with only the edges within its group of strips at `level`.
    void relinkRow(int y, int level) {
        if (y < 0 || y >= m_graph.height() || m_slotOfRow[y] < 0) return;
        Edge* const edge = m_graph.edges.get();
        const int group = m_stripOfRow[y] >> level;
        for (int x = 0; x < m_width; ++x) {
            int* link = &m_graph.firstEdge[y * m_width + x];
            for (const int* e = listOf(y, x); *e != 0; ++e) {
                if ((m_stripOfRow[edge[*e].dst / m_width] >> level) != group) continue;
                *link = *e;
                link = &edge[*e].next;
            }
            *link = 0;
        }
    }

    PixelGraph& m_graph;
    const int m_width;
    const int m_strips;
    int m_levels = 0;
    std::vector<int> m_stripOfRow;
    std::vector<int> m_slotOfRow;  // for rows with edges into another strip, their place in m_lists
    std::vector<int> m_lists;
    std::vector<std::vector<Vertex*>> m_orphans;
};

// Whether the trees show the flow maximal and the cut the only minimum one: every vertex in a
// tree under a parent of its tree, by an edge with capacity left, no capacity left from the
// source tree to the sink tree, and the source's capacity left only into the source tree, the
// sink's only from the sink tree. The source tree then is the source side of every minimum cut
// (parents never form a cycle: a vertex takes a new parent only up its tree or where its time
// stamp and distance show the parent no descendant of it).
bool treesProveCut(const PixelGraph& graph) {
    const Vertex* vtx = graph.vertices.get();
    const Edge* edge = graph.edges.get();
    const int* firstOf = graph.firstEdge.get();
    std::vector<char> wrong(std::max(1, std::min(graph.height(), 256)), 0);
    const auto chunkStart = [&](int c) {
        return static_cast<int>(static_cast<std::int64_t>(graph.vertexCount) * c / static_cast<int>(wrong.size()));
    };
    parallelRange(static_cast<int>(wrong.size()), [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c)
            for (int i = chunkStart(c); i < chunkStart(c + 1); ++i) {
                const Vertex& v = vtx[i];
                bool bad = v.parent == 0 || v.parent == kOrphan || std::isnan(v.weight) ||
                           (v.t == 0 ? v.weight < 0 : v.weight > 0) ||
                           (v.parent == kTerminal && v.weight == 0);
                if (!bad && v.parent > 0)
                    bad = edge[v.parent].dst != v.parentVertex || vtx[v.parentVertex].t != v.t ||
                          vtx[v.parentVertex].parent == 0 || !(edge[v.parent ^ (v.t ^ 1)].weight > 0);
                if (!bad && v.t == 0)
                    for (int e = firstOf[i]; e != 0 && !bad; e = edge[e].next)
                        bad = edge[e].weight != 0 && vtx[edge[e].dst].t != 0;
                if (bad) {
                    wrong[c] = 1;
                    break;
                }
            }
    });
    return std::find(wrong.begin(), wrong.end(), 1) == wrong.end();
}

// Trees kept from one cut to the next (Kohli and Torr's dynamic graph cuts): between GrabCut's
// iterations only the terminal capacities change, so the flow of the previous cut stays a
// valid flow once each vertex's residual terminal capacity takes the change, and only the
// vertices that change tree need repair. Where the maximum flow leaves vertices in neither
// tree, several minimum cuts exist and the library's choice among them depends on the order of
// its search: that cut is redone by the reference search, whose trees the next cut starts from.
// With strips, each cut is searched on strips of rows at once (see StripSearch), and kept only
// where its trees prove it the only minimum cut; otherwise it is redone by the reference search.
class ReusedTreesMaxFlow : public MaxFlowSolver {
public:
    // With `strips` above 1, the cuts of a graph of at least `stripPixels` vertices are searched
    // on that many strips.
    ReusedTreesMaxFlow(int strips, int stripPixels) : m_strips(strips), m_stripPixels(stripPixels) {}

    bool cut(PixelGraph& graph, const double* terminals) override {
        const int n = graph.vertexCount;
        const bool carryOn = !m_previous.empty() && !anyNaN(terminals, n) && m_ts <= INT_MAX / 4;
        if (m_strips > 1 && n >= m_stripPixels) {
            if (!m_stripSearch) m_stripSearch = std::make_unique<StripSearch>(graph, m_strips);
            return carryOn ? carryOnStrips(graph, terminals) : afreshOnStrips(graph, terminals);
        }
        if (!carryOn) return redo(graph, terminals);
        Search search(graph, m_orphans);
        repair(graph, terminals, search);
        const bool ran = search.run<true>(m_ts);
        if (!ran || anyFree(graph)) return redo(graph, terminals);
        m_previous.assign(terminals, terminals + n);
        ++m_reused;
        return true;
    }
    int reusedCuts() const override { return m_reused; }

private:
    bool afreshOnStrips(PixelGraph& graph, const double* terminals) {
        const int n = graph.vertexCount;
        if (anyNaN(terminals, n)) return redo(graph, terminals);
        graph.restoreEdges();
        Vertex* const vtx = graph.vertices.get();
        parallelRange(n, [&](int v0, int v1) {
            for (int v = v0; v < v1; ++v) vtx[v] = Vertex{0, 0, 0, 0, 0, 0, terminals[v]};
        });
        int ts = 1;
        const bool ran = m_stripSearch->run(ts, [&](Search& search, int i0, int i1, int) {
            search.beginQueue();
            for (int i = i0; i < i1; ++i) {
                Vertex* v = vtx + i;
                if (v->weight != 0) {
                    search.activate(v);
                    v->dist = 1;
                    v->parent = kTerminal;
                    v->t = v->weight < 0;
                }
            }
            search.openQueue();
        });
        if (!ran || !treesProveCut(graph)) return redo(graph, terminals);
        m_previous.assign(terminals, terminals + n);
        m_ts = ts;
        return true;
    }

    bool carryOnStrips(PixelGraph& graph, const double* terminals) {
        const int n = graph.vertexCount;
        Vertex* const vtx = graph.vertices.get();
        // The change of capacity first, while each vertex's edges are all in its list.
        parallelRange(n, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i)
                if (terminals[i] != m_previous[i]) vtx[i].weight = changedWeight(graph, terminals, i);
        });
        const bool ran = m_stripSearch->run(m_ts, [&](Search& search, int i0, int i1, int ts) {
            search.beginQueue();
            for (int i = i0; i < i1; ++i)
                if (terminals[i] != m_previous[i]) repairTerminal(vtx + i, ts, search);
            // A parent in another strip is out of reach until the strips are joined.
            for (int i = i0; i < i1; ++i) {
                Vertex* v = vtx + i;
                if (v->parent > 0 && (v->parentVertex < i0 || v->parentVertex >= i1 || vtx[v->parentVertex].t != v->t))
                    search.orphan(v);
            }
            search.adopt<true>(ts);
            search.openQueue();
        });
        if (!ran || !treesProveCut(graph)) return redo(graph, terminals);
        m_previous.assign(terminals, terminals + n);
        ++m_reused;
        return true;
    }

    bool redo(PixelGraph& graph, const double* terminals) {
        m_previous.clear();
        if (!m_reference.cut(graph, terminals)) return false;
        // Residuals that are not numbers cannot be carried on from.
        if (!anyNaN(terminals, graph.vertexCount)) m_previous.assign(terminals, terminals + graph.vertexCount);
        m_ts = 0;
        const Vertex* vtx = graph.vertices.get();
        for (int i = 0; i < graph.vertexCount; ++i) m_ts = std::max(m_ts, vtx[i].ts);
        return true;
    }

    static bool anyNaN(const double* values, int n) {
        for (int i = 0; i < n; ++i)
            if (std::isnan(values[i])) return true;
        return false;
    }
    // The flow out of vertex `i` along its edges, which its terminals bring in: each pair of
    // opposite edges shares one capacity, so the flow is half the difference of their residuals.
    static double edgeOutflow(const PixelGraph& graph, int i) {
        double flow = 0;
        for (int e = graph.firstEdge[i]; e != 0; e = graph.edges[e].next)
            flow += (graph.edges[e ^ 1].weight - graph.edges[e].weight) / 2;
        return flow;
    }
    static bool anyFree(const PixelGraph& graph) {
        const Vertex* vtx = graph.vertices.get();
        for (int i = 0; i < graph.vertexCount; ++i)
            if (vtx[i].parent == 0) return true;
        return false;
    }

    // Vertex `i`'s residual terminal capacity after the change of its capacity. An infinite
    // capacity hides the flow through it: that flow is read from the edges.
    double changedWeight(const PixelGraph& graph, const double* terminals, int i) const {
        const Vertex& v = graph.vertices[i];
        if (std::isfinite(m_previous[i])) return v.weight + (terminals[i] - m_previous[i]);
        return terminals[i] - edgeOutflow(graph, i);
    }
    // A vertex left with a residual terminal capacity becomes a child of that terminal, in that
    // terminal's tree, and is searched from when that is a new tree for it.
    static void repairTerminal(Vertex* v, int ts, Search& search) {
        if (v->weight == 0) {
            if (v->parent == kTerminal) search.orphan(v);
            return;
        }
        const std::uint8_t t = v->weight < 0;
        if (v->parent == 0 || v->t != t) search.activate(v);
        v->t = t;
        v->parent = kTerminal;
        v->ts = ts;
        v->dist = 1;
    }

    // Each vertex's residual terminal capacity takes the change of its capacity; a vertex whose
    // parent changed tree is an orphan.
    void repair(PixelGraph& graph, const double* terminals, Search& search) {
        Vertex* const vtx = graph.vertices.get();
        const int n = graph.vertexCount;
        const int ts = ++m_ts;
        m_orphans.clear();
        search.beginQueue();
        for (int i = 0; i < n; ++i) {
            if (terminals[i] == m_previous[i]) continue;
            vtx[i].weight = changedWeight(graph, terminals, i);
            repairTerminal(vtx + i, ts, search);
        }
        for (int i = 0; i < n; ++i) {
            Vertex* v = vtx + i;
            if (v->parent > 0 && vtx[v->parentVertex].t != v->t) search.orphan(v);
        }
        search.adopt<true>(ts);
        search.openQueue();
    }

    const int m_strips;
    const int m_stripPixels;
    std::unique_ptr<StripSearch> m_stripSearch;  // made for the first cut on strips
    ReferenceMaxFlow m_reference;
    std::vector<double> m_previous;  // the terminal capacities of the last cut; empty when it cannot be reused
    std::vector<Vertex*> m_orphans;
    int m_ts = 0;  // above every vertex's time stamp
    int m_reused = 0;
};

}  // namespace

std::unique_ptr<MaxFlowSolver> makeMaxFlowSolver(MaxFlowKind kind, int threads) {
    if (kind == MaxFlowKind::ReusedTrees) return std::make_unique<ReusedTreesMaxFlow>(1, 0);
    if (kind == MaxFlowKind::Strips) return std::make_unique<ReusedTreesMaxFlow>(threads, 0);
    // On smaller images the strips' joins and the proof of the cut cost more than they save.
    constexpr int kStripPixels = 50000;
    if (kind == MaxFlowKind::Fastest) return std::make_unique<ReusedTreesMaxFlow>(threads, kStripPixels);
    return std::make_unique<ReferenceMaxFlow>();
}

}  // namespace petales
