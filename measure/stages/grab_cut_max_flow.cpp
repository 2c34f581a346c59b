#include "grab_cut_max_flow.h"

#include <climits>
#include <cmath>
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
// edge leads to, so walks up a tree do not wait on the edge's load.
class ReferenceMaxFlow : public MaxFlowSolver {
public:
    bool cut(PixelGraph& graph, const double* terminals) override {
        graph.restoreEdges();
        Vertex* vtx = graph.vertices.get();
        parallelRange(graph.vertexCount, [&](int v0, int v1) {
            for (int v = v0; v < v1; ++v) vtx[v] = Vertex{0, 0, 0, 0, 0, 0, terminals[v]};
        });
        vtx[graph.vertexCount] = Vertex{0, 0, 0, 0, 0, 0, 0.0};
        return run(graph);
    }

private:
    bool run(PixelGraph& graph);
    std::vector<Vertex*> m_orphans;
};

// The library's search, augmentation and orphan adoption, step for step, from the trees that
// `graph` holds: the terminal vertices in the source and sink trees, everything else free.
bool ReferenceMaxFlow::run(PixelGraph& graph) {
    Vertex* const vtx = graph.vertices.get();
    Edge* const edge = graph.edges.get();
    const int* const firstOf = graph.firstEdge.get();
    const int vertexCount = graph.vertexCount;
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

}  // namespace

std::unique_ptr<MaxFlowSolver> makeMaxFlowSolver(MaxFlowKind kind) {
    switch (kind) {
        case MaxFlowKind::Reference:
            break;
    }
    return std::make_unique<ReferenceMaxFlow>();
}

}  // namespace petales
