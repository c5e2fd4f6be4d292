// The back half of the mesh layout: each cluster on its own ring with its
// chains fanned out around the ring members and some degree-two vertices set
// outside the ring, then the clusters arranged on a grid.
#include <climits>
#include <cmath>
#include <vector>

#include "EngineSupport.h"
#include "layout/GraphEngine.h"

using engine::cosDeg;
using engine::kTwoPi;
using engine::sinDeg;
using engine::toInt;

namespace {

// A provisional centre: layoutCluster ends by shifting the cluster so that its smallest x and y
// become 30, and arrangeClusters then moves it to its grid cell.
constexpr int kCentre = 512;
constexpr int kFanRadius = 75;

// The list is circular with `head` as a sentinel that carries no vertex. `f` must not unlink its
// member, because `m->next` is read after the call.
template <class F>
void forEachMember(ClusterMember* head, F f) {
    for (ClusterMember* m = head->next; m != head; m = m->next) f(m);
}

void moveCluster(Cluster* cluster, int dx, int dy) {
    auto move = [&](ClusterMember* m) {
        m->vertex->x += dx;
        m->vertex->y += dy;
    };
    forEachMember(cluster->ring, move);
    forEachMember(cluster->outer, move);
}

// Null when the vertex has already been taken or is no longer on the ring, so a hint pointing at
// such a vertex is simply passed over.
ClusterMember* unmarkedMemberOf(Cluster* cluster, GraphVertex* vertex) {
    ClusterMember* head = cluster->ring;
    for (ClusterMember* m = head->next; m != head; m = m->next)
        if (m->mark == 0 && m->vertex == vertex) return m;
    return nullptr;
}

ClusterMember* take(ClusterMember* m) {
    m->mark = 1;
    return m;
}

// Non-removed edge targets of v, first and second.
void activeNeighbours(GraphVertex* v, GraphVertex** first, GraphVertex** second) {
    *first = *second = nullptr;
    for (GraphEdge* e = v->edges; e; e = e->next) {
        if (e->flags & edgeRemoved) continue;
        if (!*first)
            *first = e->target;
        else if (!*second)
            *second = e->target;
    }
}

// One fan being laid out: its anchor, the share of each chain, the distance
// from the anchor, the ring radius its children see, and the alternating
// index of the next chain.
struct Fan {
    GraphVertex* v;
    double base;
    double step;
    int r;
    double ringRadius;
    int k;
};

// Needs n >= 1. Each chain wants 3 * radius of arc; a fan that lacks it opens wider than its
// share, moves outward, or both. With radius 10, n 4 and delta 60, 120 is needed and 78 available,
// so the angle grows to about 91.7 degrees at distance 75.
Fan openFan(GraphVertex* v, int n, int radius, double R, int parentStep) {
    Fan f{v, v->angle, v->delta / n, kFanRadius, R, 0};
    int needed = radius * n * 3;
    double L = kFanRadius * kTwoPi;
    int available = toInt(static_cast<int>(L) * (v->delta / 360));
    if (n > 1 && available < needed) {
        double A;
        if (needed < 3 * available && v->delta <= 120) {
            A = needed * 360 / L;
        } else {
            double d = v->delta;
            // Narrow shares are widened by a larger factor, and the distance then follows from the
            // arc needed. With needed 120 and delta 10, W is 35, the distance 196 and each of 4
            // chains gets 8.75 degrees.
            double W = d >= 120 ? d : d >= 60 ? 1.5 * d : d >= 20 ? 2 * d : d >= 5 ? 3.5 * d : 6 * d;
            // A share of nothing would need an endless circle: the fan then
            // stays at its plain distance and shares.
            if (W > 0) {
                double Lw = (360 / W) * needed;
                f.r = toInt(Lw / kTwoPi);
                A = needed * 360 / Lw;
            } else {
                A = f.step * n;
            }
        }
        f.step = A / n;
        if (parentStep > 0) {
            // Tries the distance at which the sector of one ring member, measured from the ring's
            // centre, is as long as the arc needed; it wins only with a narrower fan. For needed
            // 120, parentStep 10 and R 229, r2 is 458 and A2 about 15 degrees, which beats 35. A
            // parentStep of 0 must not get here, as it is a divisor.
            int r2 = toInt(needed * (360.0 / parentStep) / kTwoPi - R);
            double A2 = r2 >= 1 ? needed / (r2 * kTwoPi) * 360 : 0;
            if (A2 > 0 && A2 < A) {
                f.r = r2;
                A = A2;
            }
            f.step = A / n;
            f.ringRadius = R + f.r;
        }
    }
    return f;
}

}  // namespace

void layoutCluster(Cluster* cluster, int spacing, int radius) {
    double R = 90;
    LayoutArea area;
    if (cluster->count == 1) {
        // A lone ring member stands for a folded tree: its highest-degree vertex goes to the
        // centre and that vertex's neighbours become the ring, so `count` has to be read again
        // below.
        GraphVertex* centre = findStarCenter(cluster);
        centre->x = kCentre;
        centre->y = kCentre;
        centre->angle = 0;
        centre->delta = 0;
        extendArea(kCentre, kCentre, &area);
        addOuterMember(centre, cluster);
    } else {
        createPeriphery(cluster);
    }
    // Reserves 4 * radius of circumference per ring member. With radius 10, 8 members need 320 and
    // keep R at 90, while 36 need 1440 and raise it to 229.
    long needed = static_cast<long>(radius) * cluster->count * 4;
    if (static_cast<int>(R * kTwoPi) < needed) R = toInt(needed / kTwoPi);
    double step = cluster->count >= 1 ? 360.0 / cluster->count : 0;
    double angle = 0;
    // createPeriphery leaves marks behind, and nextRingMember would skip the members that carry
    // them.
    forEachMember(cluster->ring, [](ClusterMember* m) { m->mark = 0; });
    ClusterMember* previous = nullptr;
    while (ClusterMember* m = nextRingMember(cluster, previous)) {
        GraphVertex* v = m->vertex;
        if (angle < 0) angle += 360;
        if (angle > 360) angle -= 360;
        v->x = toInt(cosDeg(angle) * R + kCentre);
        // The minus sign makes growing angles run towards smaller y. layoutChains and
        // positionPeriphery use the same convention, so their angles can build on this one.
        v->y = toInt(-sinDeg(angle) * R + kCentre);
        v->angle = angle;
        v->delta = step;
        extendArea(v->x, v->y, &area);
        angle += step;
        if (v->chains > 0) layoutChains(cluster, v, v->chains, &area, radius, R, static_cast<int>(step));
        previous = m;
    }
    // Has to follow the ring walk, since it reads the angles and shares of the ring members set
    // there.
    positionPeriphery(cluster, kCentre, kCentre, R, &area, radius);
    if (area.minX > area.maxX) area = LayoutArea{kCentre, kCentre, kCentre, kCentre};
    // Leaves a margin of 30 at the left and top. With x from 400 to 620 and spacing 20, the shift
    // is -370, the contents run from 30 to 250 and the width is 290.
    moveCluster(cluster, 30 - area.minX, 30 - area.minY);
    cluster->width = area.maxX - area.minX + spacing + 50;
    cluster->height = area.maxY - area.minY + spacing + 65;
}

GraphVertex* findStarCenter(Cluster* cluster) {
    if (cluster->ring->next == cluster->ring) return nullptr;
    GraphVertex* v = removeMember(cluster->ring->next);
    GraphVertex* centre = maxDegreeVertex(v);
    // Must come before the neighbours are laid out: chains are followed along edges with non-zero
    // `links`, and the old root's heights could lead back to the centre.
    rootSubtrees(nullptr, centre);
    for (GraphEdge* e = centre->edges; e; e = e->next)
        if (!(e->flags & edgeRemoved)) addMember(e->target, cluster);
    return centre;
}

// The first vertex, in pre-order of the folded tree below `vertex`, of the
// highest degree.
GraphVertex* maxDegreeVertex(GraphVertex* vertex) {
    GraphVertex* best = vertex;
    std::vector<GraphEdge*> stack{vertex->edges};
    while (!stack.empty()) {
        GraphEdge*& e = stack.back();
        while (e && ((e->flags & edgeRemoved) || e->links == 0)) e = e->next;
        if (!e) {
            stack.pop_back();
            continue;
        }
        GraphVertex* t = e->target;
        // `e` refers to the top stack slot, so advancing it saves where to resume. It must happen
        // before the push, which may move the storage.
        e = e->next;
        if (best->degree < t->degree) best = t;
        stack.push_back(t->edges);
    }
    return best;
}

// Re-roots the tree at `vertex`: every edge away from the root gets the
// height of the subtree beyond it, every edge back 0.
void rootSubtrees(GraphVertex* parent, GraphVertex* vertex) {
    struct Frame {
        GraphVertex* u;
        GraphVertex* parent;
        GraphEdge* edge;   // next edge to look at
        GraphEdge* child;  // the edge whose subtree is being walked
        int height;
    };
    std::vector<Frame> stack;
    vertex->chains = 0;
    stack.push_back({vertex, parent, vertex->edges, nullptr, 1});
    // Height of the subtree finished last, handed to the parent frame on the next round. On a path
    // root-a-b, b returns 1, so the edge a-b gets 1 and the edge root-a gets 2.
    int returned = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.child) {
            f.child->links = returned;
            if (returned + 1 > f.height) f.height = returned + 1;
            f.child = nullptr;
        }
        GraphEdge* e = f.edge;
        while (e) {
            if (e->target == f.parent) {
                e->links = 0;
            } else if (!(e->flags & edgeRemoved)) {
                break;
            }
            e = e->next;
        }
        if (!e) {
            returned = f.height;
            stack.pop_back();
            continue;
        }
        f.edge = e->next;
        f.u->chains++;
        f.child = e;
        GraphVertex* t = e->target;
        GraphVertex* u = f.u;
        t->chains = 0;
        stack.push_back({t, u, t->edges, nullptr, 1});
    }
}

void createPeriphery(Cluster* cluster) {
    ClusterMember* head = cluster->ring;
    forEachMember(head, [](ClusterMember* m) { m->mark = 0; });
    // Members are only marked or removed in ring order, so the first unmarked
    // member from the head is always the one after the current.
    ClusterMember* p = head->next;
    while (p != head) {
        // Stops below four members, so that taking one out still leaves three on the ring.
        if (cluster->count < 4) break;
        ClusterMember* next = p->next;
        p->mark = 1;
        GraphVertex* v = p->vertex;
        if (v->chains == 0 && activeDegree(v) == 2) {
            GraphVertex *first, *second;
            activeNeighbours(v, &first, &second);
            // Neighbours that are themselves outside are refused, which also keeps the anchors of
            // an outside vertex on the ring. The chain counts allowed are 0 with up to 3, or 1
            // with 1; pairs such as 1 and 2 are refused because their fans need the room.
            if (first && second && !(first->flags & vertexPeriphery) && !(second->flags & vertexPeriphery) &&
                first->chains < 4 && second->chains < 4 && (first->chains < 2 || second->chains == 0) &&
                (first->chains == 0 || second->chains < 2)) {
                if (first->nextOnRing == second || first->prevOnRing == second) {
                    makePeripheral(cluster, p, first, second);
                } else if (!first->nextOnRing && !second->prevOnRing) {
                    // These hints make nextRingMember place the two side by side, leaving the
                    // outside vertex a gap to sit over. If either slot is taken, the vertex stays
                    // on the ring.
                    first->nextOnRing = second;
                    second->prevOnRing = first;
                    makePeripheral(cluster, p, first, second);
                }
            }
        }
        p = next;
    }
}

// For an outside vertex the two ring links name its anchors, not its place in the ring order.
// Vertices over the same pair, in either direction, are numbered 1, 2 and so on, and
// positionPeriphery stacks them outward by that number.
void makePeripheral(Cluster* cluster, ClusterMember* member, GraphVertex* first, GraphVertex* second) {
    GraphVertex* v = removeMember(member);
    int k = 0;
    forEachMember(cluster->outer, [&](ClusterMember* m) {
        GraphVertex* o = m->vertex;
        if (!(o->flags & vertexPeriphery)) return;
        if ((o->nextOnRing == first && o->prevOnRing == second) || (o->nextOnRing == second && o->prevOnRing == first))
            k++;
    });
    v->nextOnRing = first;
    v->prevOnRing = second;
    v->peripheryIndex = k + 1;
    v->flags |= vertexPeriphery;
    addOuterMember(v, cluster);
}

// Prefers the hinted successor, then an unhinted neighbour by edge, then any member without a
// predecessor hint. Members with such a hint wait, since taking them early would separate a pair;
// the last loop picks up those left in closed hint circles.
ClusterMember* nextRingMember(Cluster* cluster, ClusterMember* previous) {
    ClusterMember* head = cluster->ring;
    if (head->next == head) return nullptr;
    if (!previous) {
        GraphVertex* s = head->next->vertex;
        GraphVertex* u = s;
        // Hints that run in a circle not through s must not hold the walk.
        for (int steps = 0; u->prevOnRing && u->prevOnRing != s && steps <= cluster->count; steps++)
            u = u->prevOnRing;
        if (ClusterMember* m = unmarkedMemberOf(cluster, u)) return take(m);
    } else {
        GraphVertex* pv = previous->vertex;
        ClusterMember* m = pv->nextOnRing ? unmarkedMemberOf(cluster, pv->nextOnRing) : nullptr;
        if (m) return take(m);
        for (m = head->next; m != head; m = m->next)
            if (m->mark == 0 && !m->vertex->prevOnRing && hasEdgeTo(pv, m->vertex)) return take(m);
    }
    for (ClusterMember* m = head->next; m != head; m = m->next)
        if (m->mark == 0 && !m->vertex->prevOnRing) return take(m);
    for (ClusterMember* m = head->next; m != head; m = m->next)
        if (m->mark == 0) return take(m);
    return nullptr;
}

// The visited flag serves as the cursor, so an edge is handed out once. The flags must be clear
// before the layout starts, which createClusters sees to at its end.
GraphEdge* nextChainEdge(GraphVertex* vertex) {
    for (GraphEdge* e = vertex->edges; e; e = e->next) {
        if (!(e->flags & edgeVisited) && e->links != 0) {
            e->flags |= edgeVisited;
            return e;
        }
    }
    return nullptr;
}

// Each chain is laid out with its own chains before the next one; the fans
// wait on an explicit stack, so long chains do not deepen the call stack.
void layoutChains(Cluster* cluster, GraphVertex* vertex, int n, LayoutArea* area, int radius, double ringRadius,
                  int parentStep) {
    if (n < 1) return;
    std::vector<Fan> stack{openFan(vertex, n, radius, ringRadius, parentStep)};
    while (!stack.empty()) {
        Fan& f = stack.back();
        GraphEdge* e = nextChainEdge(f.v);
        if (!e) {
            stack.pop_back();
            continue;
        }
        GraphVertex* c = e->target;
        double a = f.base + f.k * f.step;
        if (a < 0) a += 360;
        c->x = toInt(cosDeg(a) * f.r + f.v->x);
        c->y = toInt(-sinDeg(a) * f.r + f.v->y);
        c->angle = a;
        c->delta = f.step;
        extendArea(c->x, c->y, area);
        // moveCluster reaches vertices only through the ring and outer lists; without this the
        // chain would stay behind when the cluster moves.
        addOuterMember(c, cluster);
        // Runs 0, -1, 1, -2, 2, so chains spread evenly about the anchor's own direction: base 90
        // and step 20 give 90, 70, 110, 50, 130.
        f.k = f.k < 0 ? -f.k : -(f.k + 1);
        int children = childCount(c);
        double childRing = f.ringRadius;
        // The push may move the stack's storage, so `f` must not be used after it.
        if (children >= 1) stack.push_back(openFan(c, children, radius, childRing, parentStep));
    }
}

void positionPeriphery(Cluster* cluster, int cx, int cy, double ringRadius, LayoutArea* area, int radius) {
    forEachMember(cluster->outer, [&](ClusterMember* m) {
        GraphVertex* v = m->vertex;
        if (!(v->flags & vertexPeriphery)) return;
        GraphVertex* P = v->nextOnRing;
        GraphVertex* Q = v->prevOnRing;
        if (!P || !Q) return;
        double start = P->angle < Q->angle ? P->angle : Q->angle;
        // A pair across the zero point starts at the larger angle. On a ring of six, 0 and 300
        // give 300 and a middle of 330, while 0 and 60 keep 0 and give 30.
        if (start == 0) {
            double larger = P->angle < Q->angle ? Q->angle : P->angle;
            if (larger > 180) start = larger;
        }
        double f = 0.5;
        // Moves the vertex towards the anchor without chains, away from the other's fan. With P at
        // 60, a share of 60 and two chains on Q at 120, it lands at 69 rather than 90.
        if (P->chains == 0 && Q->chains > 1)
            f = start == P->angle ? 0.15 : 0.85;
        else if (Q->chains == 0 && P->chains > 1)
            f = start == Q->angle ? 0.15 : 0.85;
        double t = P->delta * f;
        double a = start + t;
        if (a < 0) a += 360;
        if (a > 360) a -= 360;
        double d = ringRadius + static_cast<double>(v->peripheryIndex) * radius * 4;
        v->x = toInt(cosDeg(a) * d + cx);
        v->y = toInt(-sinDeg(a) * d + cy);
        v->angle = a;
        v->delta = t;
        extendArea(v->x, v->y, area);
    });
}

void arrangeClusters(Cluster* queue, int radius) {
    int n = 0, W = 0, H = 0;
    for (Cluster* c = queue->next; c != queue; c = c->next) {
        n++;
        if (c->width > W) W = c->width;
        if (c->height > H) H = c->height;
    }
    if (n == 0) return;
    int rows = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)) + 0.5));
    if (rows < 1) rows = 1;
    int cols = n / rows + (n % rows ? 1 : 0);
    int empty = rows * cols - n;
    // Centres an incomplete last row. Rows alternate in direction, so with an even number of rows
    // the gaps are on the left and the shift is negative. Seven clusters give 3 rows, 3 columns
    // and a shift of W; three give 2 rows, 2 columns and -W / 2.
    int shift = empty * W / 2;
    if (rows % 2 == 0) shift = -shift;
    int u = 0, v = 0, dir = 1;
    int minX = INT_MAX, minY = INT_MAX;
    for (Cluster* c = queue->next; c != queue; c = c->next) {
        bool last = v == rows - 1;
        int x = u * W, y = v * H;
        if (empty > 0 && last) x += shift;
        // Clusters are pulled towards the middle of the grid: the first row sits at the bottom of
        // its cells, a later last row at the top, the rest halfway. Columns work likewise, except
        // that an incomplete last row is centred in its cells.
        if (v == 0)
            y += H - c->height;
        else if (!last)
            y += (H - c->height) / 2;
        if (u == 0 && (!last || empty == 0))
            x += W - c->width;
        else if (u < cols - 1 || (last && empty > 0))
            x += (W - c->width) / 2;
        moveCluster(c, x, y);
        auto low = [&](ClusterMember* m) {
            if (m->vertex->x < minX) minX = m->vertex->x;
            if (m->vertex->y < minY) minY = m->vertex->y;
        };
        forEachMember(c->ring, low);
        forEachMember(c->outer, low);
        if (dir > 0) {
            // At a row's end the column stays and the direction turns, so clusters that follow
            // each other in the queue get adjoining cells.
            if (++u == cols) {
                u = cols - 1;
                v++;
                dir = -1;
            }
        } else if (--u < 0) {
            u = 0;
            v++;
            dir = 1;
        }
    }
    if (minX == INT_MAX) return;
    // One common shift keeps the arrangement and brings the smallest x and y to 3 * radius: with
    // radius 10 and minX 45, everything moves 15 to the left.
    for (Cluster* c = queue->next; c != queue; c = c->next) moveCluster(c, 3 * radius - minX, 3 * radius - minY);
}
