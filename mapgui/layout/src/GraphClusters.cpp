// The front half of the mesh layout: chains folded onto the vertices they
// hang from, the cyclic core split into connected pieces and each piece split
// again at its bridges, so that every cluster can stand on one ring.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "EngineSupport.h"
#include "layout/GraphEngine.h"
#include "qzelemlists.h"

namespace {

GraphVertex* firstOpenTarget(GraphVertex* v) {
    for (GraphEdge* e = v->edges; e; e = e->next)
        if (e->links == 0) return e->target;
    return nullptr;
}

void setLinksBack(GraphVertex* vertex, GraphVertex* previous, int length) {
    if (GraphEdge* e = getLastEdge(vertex, previous)) e->links = length;
}

// Moves the members that the last reachability walk did not reach into one
// new cluster; null when every member was reached.
Cluster* splitUnreached(Cluster* queue, Cluster* cluster) {
    Cluster* split = nullptr;
    ClusterMember* head = cluster->ring;
    ClusterMember* m = head->next;
    while (m != head) {
        ClusterMember* next = m->next;
        if (!(m->vertex->flags & vertexReached)) {
            if (!split) split = newCluster(queue);
            moveMember(m, split);
        }
        m = next;
    }
    return split;
}

ClusterMember* firstUnmarked(Cluster* cluster) {
    ClusterMember* head = cluster->ring;
    for (ClusterMember* m = head->next; m != head; m = m->next)
        if (m->mark == 0) return m;
    return head;
}

// One cluster being split: the member whose edges are being tried and the
// next edge to try.
struct SplitFrame {
    Cluster* cluster;
    ClusterMember* member;
    GraphEdge* edge;
};

void startMember(SplitFrame& f) {
    f.member = firstUnmarked(f.cluster);
    if (f.member != f.cluster->ring) {
        f.member->mark = 1;
        f.edge = f.member->vertex->edges;
    }
}

void beginSplit(std::vector<SplitFrame>& stack, Cluster* cluster) {
    ClusterMember* head = cluster->ring;
    for (ClusterMember* m = head->next; m != head; m = m->next) {
        m->mark = 0;
        for (GraphEdge* e = m->vertex->edges; e; e = e->next) e->flags &= ~static_cast<unsigned int>(edgeVisited);
    }
    stack.push_back({cluster, nullptr, nullptr});
    startMember(stack.back());
}

// The edges (both halves) whose removal disconnects the members of the
// cluster, found in one depth-first walk over the edges between members
// that are not removed. Removing a bridge leaves every other edge as it was,
// so the set answers for the parts split off later too; an edge outside it
// needs no walk of its own.
std::unordered_set<GraphEdge*> findBridges(Cluster* cluster) {
    std::unordered_map<GraphVertex*, int> order;  // discovery number, 0 unseen
    std::unordered_map<GraphVertex*, int> low;
    ClusterMember* head = cluster->ring;
    for (ClusterMember* m = head->next; m != head; m = m->next) order[m->vertex] = 0;
    std::unordered_set<GraphEdge*> bridges;
    struct Frame {
        GraphVertex* v;
        GraphEdge* parentEdge;  // the half that led here
        GraphEdge* next;
    };
    int counter = 0;
    auto member = [&](GraphVertex* v) { return order.find(v) != order.end(); };
    for (ClusterMember* m = head->next; m != head; m = m->next) {
        if (order[m->vertex]) continue;
        std::vector<Frame> stack;
        order[m->vertex] = low[m->vertex] = ++counter;
        stack.push_back({m->vertex, nullptr, m->vertex->edges});
        while (!stack.empty()) {
            Frame& f = stack.back();
            GraphEdge* e = f.next;
            if (!e) {
                GraphVertex* v = f.v;
                GraphEdge* pe = f.parentEdge;
                stack.pop_back();
                if (!stack.empty()) {
                    GraphVertex* parent = stack.back().v;
                    if (low[v] < low[parent]) low[parent] = low[v];
                    if (low[v] > order[parent]) {
                        bridges.insert(pe);
                        for (GraphEdge* r = v->edges; r; r = r->next)
                            if (r->target == parent) bridges.insert(r);
                    }
                }
                continue;
            }
            f.next = e->next;
            GraphVertex* t = e->target;
            if ((e->flags & edgeRemoved) || t == f.v || !member(t)) continue;
            if (f.parentEdge && t == stack[stack.size() - 2].v) continue;
            if (order[t]) {
                if (order[t] < low[f.v]) low[f.v] = order[t];
                continue;
            }
            order[t] = low[t] = ++counter;
            stack.push_back({t, e, t->edges});
        }
    }
    return bridges;
}

// Points are hashed into square cells of one symbol radius, so that the
// symbols near a point are found in the nine cells around it.
class Occupancy {
public:
    explicit Occupancy(int cell) : cell_(cell > 0 ? cell : 1) {}
    bool taken(int x, int y) const { return exact_.count(key(x, y)) != 0; }
    // True when a point lies closer than `distance` to (x, y).
    bool crowded(int x, int y, int distance) const {
        int cx = floorDiv(x), cy = floorDiv(y);
        for (int i = -1; i <= 1; i++)
            for (int j = -1; j <= 1; j++) {
                auto it = cells_.find(key(cx + i, cy + j));
                if (it == cells_.end()) continue;
                for (auto [px, py] : it->second) {
                    int64_t dx = px - x, dy = py - y;
                    if (dx * dx + dy * dy < int64_t(distance) * distance) return true;
                }
            }
        return false;
    }
    void add(int x, int y) {
        exact_.insert(key(x, y));
        cells_[key(floorDiv(x), floorDiv(y))].push_back({x, y});
    }

private:
    static uint64_t key(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    int floorDiv(int v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    int cell_;
    std::unordered_set<uint64_t> exact_;
    std::unordered_map<uint64_t, std::vector<std::pair<int, int>>> cells_;
};

// Fans of long chains can reach across a ring and end on a point another
// vertex already holds; the two would be drawn as one symbol. The vertex met
// later moves to the nearest point of a spacing grid around it that no
// symbol covers. Every other vertex keeps the place the layout gave it.
void separateCoincident(GraphVertex* vertexList, int spacing, int radius) {
    Occupancy used(radius);
    std::vector<GraphVertex*> moved;
    for (GraphVertex* v = vertexList; v; v = v->next) {
        if (used.taken(v->x, v->y))
            moved.push_back(v);
        else
            used.add(v->x, v->y);
    }
    int step = spacing > 0 ? spacing : 1;
    for (GraphVertex* v : moved) {
        bool placed = false;
        for (int ring = 1; !placed; ring++) {
            for (int dx = -ring; dx <= ring && !placed; dx++)
                for (int dy = -ring; dy <= ring && !placed; dy++) {
                    if (dx != -ring && dx != ring && dy != -ring && dy != ring) continue;
                    int x = v->x + dx * step, y = v->y + dy * step;
                    if (x < radius || y < radius || used.taken(x, y) || used.crowded(x, y, radius)) continue;
                    v->x = x;
                    v->y = y;
                    placed = true;
                }
        }
        used.add(v->x, v->y);
    }
}

}  // namespace

void layoutGraph(GraphVertex* vertexList, int spacing, int radius) {
    Cluster queue;
    initqueue(reinterpret_cast<qelem*>(&queue));
    reduceChains(vertexList, &queue);
    createClusters(vertexList, &queue);
    for (Cluster* c = queue.next; c != &queue; c = c->next) layoutCluster(c, spacing, radius);
    arrangeClusters(&queue, radius);
    separateCoincident(vertexList, spacing, radius);
    freeClusters(&queue);
}

void reduceChains(GraphVertex* vertexList, Cluster* queue) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (GraphVertex* v = vertexList; v; v = v->next) {
            if (v->flags & vertexSettled) continue;
            int open = openDegree(v);
            if (open == 0) {
                v->flags |= vertexSettled;
                addMember(v, orphanCluster(queue));
                continue;
            }
            if (open != 1) continue;
            v->flags |= vertexSettled;
            changed = true;
            int length = 1;
            GraphVertex* previous = v;
            GraphVertex* current = firstOpenTarget(v);
            while (current) {
                int d = openDegree(current);
                if (d == 0) {
                    debugMessage("reduceChains: Edge has degree 0.");
                    break;
                }
                if (d == 1) {
                    current->flags |= vertexSettled;
                    current->chains++;
                    addMember(current, orphanCluster(queue));
                    setLinksBack(current, previous, length);
                    break;
                }
                if (d == 2) {
                    current->flags |= vertexSettled;
                    setLinksBack(current, previous, length);
                    GraphVertex* next = getNextVertex(current, previous);
                    previous = current;
                    current = next;
                    length++;
                    continue;
                }
                current->chains++;
                setLinksBack(current, previous, length);
                break;
            }
        }
    }
}

void createClusters(GraphVertex* vertexList, Cluster* queue) {
    Cluster* core = nullptr;
    for (GraphVertex* v = vertexList; v; v = v->next) {
        if (v->flags & vertexSettled) continue;
        if (!core) core = newCluster(queue);
        addMember(v, core);
    }
    for (Cluster* current = core; current;) {
        markReachable(current);
        current = splitUnreached(queue, current);
    }
    for (Cluster* c = queue->next; c != queue; c = c->next)
        if (!(c->flags & clusterOrphans)) splitAtBridges(queue, c);
    for (GraphVertex* v = vertexList; v; v = v->next)
        for (GraphEdge* e = v->edges; e; e = e->next) e->flags &= ~static_cast<unsigned int>(edgeVisited);
}

// Every part split off at a bridge is split in turn before the cluster it
// came from goes on; frames on an explicit stack keep that order without
// letting the call depth grow with the number of bridges.
void splitAtBridges(Cluster* queue, Cluster* cluster) {
    std::unordered_set<GraphEdge*> bridges = findBridges(cluster);
    std::vector<SplitFrame> stack;
    beginSplit(stack, cluster);
    while (!stack.empty()) {
        SplitFrame& f = stack.back();
        if (f.member == f.cluster->ring) {
            stack.pop_back();
            continue;
        }
        GraphEdge* e = f.edge;
        while (e && (e->flags & (edgeRemoved | edgeVisited))) e = e->next;
        if (!e) {
            startMember(f);
            continue;
        }
        f.edge = e->next;
        GraphVertex* v = f.member->vertex;
        removeEdge(v, e);
        if (!bridges.count(e)) {
            restoreEdge(v, e);
            continue;
        }
        markReachable(f.cluster);
        Cluster* split = splitUnreached(queue, f.cluster);
        if (split)
            beginSplit(stack, split);  // f is not used after this: the vector may move
        else
            restoreEdge(v, e);
    }
}
