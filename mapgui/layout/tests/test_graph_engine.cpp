// The graph layout engine: building the graph, folding chains, clustering,
// placing clusters on rings and arranging them, against small fixture graphs
// whose positions are worked out by hand, and a 200-symbol mesh frozen as a
// golden table.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "LayoutFixtures.h"
#include "layout/GraphEngine.h"
#include "qzguitest_fakes.h"

using layoutfx::Graph;

namespace {

// Counts entries in the call log whose one argument equals the text. The log holds strings with
// their quotes, so the text is wrapped in quotes before comparing. The log only grows within a
// test, so a later count includes earlier messages.
int debugCount(const std::string& text) {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo("debugMessage"))
        if (c.args.size() == 1 && c.args[0] == "\"" + text + "\"") n++;
    return n;
}

// The member list is circular and its head is a sentinel without a vertex of its own, so the walk
// starts at head->next and stops on coming back to head. An empty list gives an empty vector.
// Works for a cluster's ring and its outer list alike.
std::vector<GraphVertex*> members(ClusterMember* head) {
    std::vector<GraphVertex*> out;
    for (ClusterMember* m = head->next; m != head; m = m->next) out.push_back(m->vertex);
    return out;
}

// Owns a circular cluster list whose sentinel is the embedded head. The head must point at itself
// before first use, since that is what an empty queue looks like to the walk below and to the
// engine's functions that take &head.
class Queue {
public:
    Queue() { head.next = head.prev = &head; }
    ~Queue() { freeClusters(&head); }
    std::vector<Cluster*> clusters() {
        std::vector<Cluster*> out;
        for (Cluster* c = head.next; c != &head; c = c->next) out.push_back(c);
        return out;
    }
    Cluster head;
};

class GraphEngineTest : public ::testing::Test {
protected:
    // Empties the call log, so that debugCount in one test never sees messages logged by another.
    void SetUp() override { qzfake::clear(); }
};

TEST_F(GraphEngineTest, BuildingSkipsNullEndsAndDuplicateConnections) {
    Graph g(2);
    // addEdge takes the target first and the vertex that holds the edge second. A null on either
    // side yields no edge and one message, hence the count of two.
    EXPECT_EQ(addEdge(nullptr, g[0]), nullptr);
    EXPECT_EQ(addEdge(g[1], nullptr), nullptr);
    EXPECT_EQ(debugCount("addEdge: Null vertex."), 2);
    g.link(0, 1);
    g.link(0, 1);
    // The same link asked from the other end: link() finds the half edge 1 to 0 that the first
    // call made, so the degrees stay at 1.
    g.link(1, 0);
    EXPECT_EQ(g[0]->degree, 1);
    EXPECT_EQ(g[1]->degree, 1);
    EXPECT_EQ(findVertex(g.head, layoutfx::symbolOf(1)), g[1]);
    EXPECT_EQ(findVertex(g.head, nullptr), nullptr);
    // A vertex outside the list has no edges to find.
    GraphVertex* stray = createVertex(nullptr);
    // The edge does exist, held by stray and pointing at 0. findEdge still returns null because it
    // looks the starting vertex up in the list it is given.
    addEdge(g[0], stray);
    EXPECT_EQ(findEdge(g.head, stray, g[0]), nullptr);
    // The Graph destructor frees only what hangs from its head, so the stray vertex has to be
    // freed here as a list of one.
    freeGraph(stray);
}

TEST_F(GraphEngineTest, RemovedEdgesComeBackStillVisited) {
    Graph g(3);
    g.link(0, 1);
    g.link(1, 2);
    GraphEdge* e = findEdge(g.head, g[1], g[2]);
    removeEdge(g[1], e);
    GraphEdge* back = findEdge(g.head, g[2], g[1]);
    // Removing through one half marks its opposite half too: both get bits 4 and 8. Restoring
    // clears only bit 4, which leaves 0x8 on both.
    EXPECT_EQ(e->flags, 0xCu);
    EXPECT_EQ(back->flags, 0xCu);
    EXPECT_EQ(activeDegree(g[1]), 1);
    EXPECT_EQ(childCount(g[1]), 0);
    restoreEdge(g[1], e);
    EXPECT_EQ(e->flags, 0x8u);
    EXPECT_EQ(back->flags, 0x8u);
    EXPECT_EQ(hasEdgeTo(g[1], g[2]), 1);
    EXPECT_EQ(hasEdgeTo(g[0], g[2]), 0);
    // A one-way edge has no other half.
    addEdge(g[0], g[2]);
    // The edge runs from 2 to 0 with nothing coming back. removeEdge and restoreEdge still work on
    // the half they are given and each log the missing opposite once.
    GraphEdge* oneWay = findEdge(g.head, g[2], g[0]);
    removeEdge(g[2], findEdge(g.head, g[2], g[0]));
    EXPECT_EQ(oneWay->flags, 0xCu);
    EXPECT_EQ(debugCount("removeEdge: Edge not found."), 1);
    restoreEdge(g[2], oneWay);
    EXPECT_EQ(debugCount("restoreEdge: Edge not found."), 1);
    // Direction matters here as well: 2 has an edge to 0, but 0 has none to 2, so the result is
    // null with a message.
    EXPECT_EQ(getLastEdge(g[0], g[2]), nullptr);
    EXPECT_EQ(debugCount("getLastEdge: No edge."), 1);
}

TEST_F(GraphEngineTest, ExtendAreaGrowsFromAFreshBox) {
    // A fresh box has its minima at INT_MAX and its maxima at 0, so the first point (512, 512)
    // sets all four sides at once.
    LayoutArea a;
    EXPECT_EQ(a.minX, INT_MAX);
    EXPECT_EQ(a.maxY, 0);
    extendArea(512, 512, &a);
    EXPECT_EQ(a.minX, 512);
    EXPECT_EQ(a.maxX, 512);
    EXPECT_EQ(a.minY, 512);
    EXPECT_EQ(a.maxY, 512);
    // The sides move independently: 10 lowers minX and 900 raises maxY, while maxX and minY keep
    // 512.
    extendArea(10, 900, &a);
    EXPECT_EQ(a.minX, 10);
    EXPECT_EQ(a.maxY, 900);
    EXPECT_EQ(a.maxX, 512);
    EXPECT_EQ(a.minY, 512);
}

TEST_F(GraphEngineTest, ClusterQueueCountsRingMembersOnly) {
    Queue q;
    Graph g(3);
    Cluster* a = newCluster(&q.head);
    Cluster* orphans = orphanCluster(&q.head);
    // The orphan cluster is made on the first request and found again on later ones, so a queue
    // holds one at most.
    EXPECT_EQ(orphanCluster(&q.head), orphans);
    EXPECT_EQ(orphans->flags, 0x10u);
    EXPECT_EQ(addMember(nullptr, a), -1);
    EXPECT_EQ(addMember(g[0], nullptr), -1);
    addMember(g[0], a);
    addMember(g[1], a);
    // Outer members live in a list of their own and do not enter count, which stays at 2 for the
    // two ring members.
    addOuterMember(g[2], a);
    EXPECT_EQ(a->count, 2);
    // Members are appended, so ring->next is vertex 0. The move adjusts both counts and the
    // member's back pointer to its cluster, leaving vertex 1 as the first of the old ring.
    moveMember(a->ring->next, orphans);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(orphans->count, 1);
    EXPECT_EQ(orphans->ring->next->cluster, orphans);
    EXPECT_EQ(removeMember(a->ring->next), g[1]);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(moveMember(nullptr, a), -1);
    EXPECT_EQ(freeMember(nullptr), -1);
    EXPECT_EQ(freeGraphElement(nullptr), -1);
    EXPECT_EQ(freeMember(a->outer->next), 0);
    EXPECT_TRUE(members(a->outer).empty());
    // A cluster that has lost its members stays queued; only freeClusters takes it out.
    EXPECT_EQ(q.clusters().size(), 2u);
    // The Queue destructor calls this again, so freeing must leave the head as a valid empty list.
    freeClusters(&q.head);
    EXPECT_TRUE(q.clusters().empty());
}

TEST_F(GraphEngineTest, OneVertexIsTheOnlyOrphan) {
    Graph g(1);
    Queue q;
    reduceChains(g.head, &q.head);
    createClusters(g.head, &q.head);
    ASSERT_EQ(q.clusters().size(), 1u);
    Cluster* c = q.clusters()[0];
    EXPECT_EQ(c->flags, 0x10u);
    EXPECT_EQ(members(c->ring), std::vector<GraphVertex*>{g[0]});
    layoutCluster(c, 25, 15);
    // Two radii from the origin: layoutCluster places the vertex within its own cluster. The full
    // layoutGraph run moves it on to 45, as ALoneVertexEndsAtThreeRadii expects.
    EXPECT_EQ(g[0]->x, 30);
    EXPECT_EQ(g[0]->y, 30);
    EXPECT_EQ(c->width, 25 + 50);
    EXPECT_EQ(c->height, 25 + 65);
}

TEST_F(GraphEngineTest, APathFoldsIntoItsFarEnd) {
    Graph g(3);
    g.link(0, 1);
    g.link(1, 2);
    Queue q;
    reduceChains(g.head, &q.head);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(g[i]->flags & vertexSettled) << i;
    // links sits on the edge that points back at the folded chain and tells its length: 0 folds
    // into 1 (length 1), then 1 with 0 behind it folds into 2 (length 2). Nothing is left for 2 to
    // fold into, so reduceChains itself puts it in a cluster.
    EXPECT_EQ(getLastEdge(g[1], g[0])->links, 1);
    EXPECT_EQ(getLastEdge(g[2], g[1])->links, 2);
    EXPECT_EQ(g[2]->chains, 1);
    ASSERT_EQ(q.clusters().size(), 1u);
    EXPECT_EQ(members(q.clusters()[0]->ring), std::vector<GraphVertex*>{g[2]});
}

TEST_F(GraphEngineTest, AStarFoldsThroughItsCentre) {
    // Leaves 0, 1, 2 and the centre 3.
    Graph g(4);
    g.link(0, 3);
    g.link(1, 3);
    g.link(2, 3);
    Queue q;
    reduceChains(g.head, &q.head);
    EXPECT_EQ(g[3]->chains, 1);
    EXPECT_EQ(getLastEdge(g[3], g[0])->links, 1);
    EXPECT_EQ(getLastEdge(g[3], g[1])->links, 1);
    EXPECT_TRUE(g[3]->flags & vertexSettled);
    EXPECT_EQ(g[2]->chains, 1);
    // The value is 2 although three vertices (0, 1 and 3) stand behind this edge: the two leaves
    // lie side by side and add one step, not two.
    EXPECT_EQ(getLastEdge(g[2], g[3])->links, 2);
    EXPECT_EQ(members(q.clusters()[0]->ring), std::vector<GraphVertex*>{g[2]});
}

TEST_F(GraphEngineTest, AHubWithAFoldedFirstEdgeIsWalkedAlongItsOpenEdge) {
    // Leaves 0 and 1 on hub 2 (0 first in its edge list); 2 leads on to 3,
    // which stands in the triangle 3-4-5.
    Graph g(6);
    g.link(2, 0);
    g.link(2, 1);
    g.link(2, 3);
    g.link(3, 4);
    g.link(4, 5);
    g.link(5, 3);
    Queue q;
    reduceChains(g.head, &q.head);
    EXPECT_EQ(getLastEdge(g[2], g[0])->links, 1);
    EXPECT_EQ(getLastEdge(g[2], g[1])->links, 1);
    // The edge leading on to the triangle keeps 0. The length is recorded on the opposite half,
    // from 3 back to 2.
    EXPECT_EQ(getLastEdge(g[2], g[3])->links, 0);
    EXPECT_TRUE(g[2]->flags & vertexSettled);
    EXPECT_EQ(g[3]->chains, 1);
    EXPECT_EQ(getLastEdge(g[3], g[2])->links, 2);
    EXPECT_FALSE(g[3]->flags & vertexSettled);
    // The triangle has no loose end to fold, so its vertices stay unsettled and wait for
    // createClusters.
    EXPECT_TRUE(q.clusters().empty());
}

TEST_F(GraphEngineTest, ClustersSplitAtComponentsAndBridges) {
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<int, int>> links;
        std::vector<std::vector<int>> clusters;  // ring members by number
    };
    const Case cases[] = {
        {"ring of four", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{0, 1, 2, 3}}},
        {"two rings and a bridge", 6, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}}, {{0, 1, 2}, {3, 4, 5}}},
        {"ring with a tail", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, {{0, 1, 2}}},
        {"two components", 6, {{0, 2}, {2, 4}, {4, 0}, {1, 3}, {3, 5}, {5, 1}}, {{0, 2, 4}, {1, 3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g(c.n);
        for (auto [a, b] : c.links) g.link(a, b);
        Queue q;
        reduceChains(g.head, &q.head);
        createClusters(g.head, &q.head);
        std::vector<std::vector<int>> got;
        for (Cluster* cl : q.clusters()) {
            std::vector<int> ids;
            // Turns vertex pointers back into fixture numbers by their place in the vertices list.
            for (GraphVertex* v : members(cl->ring)) ids.push_back(static_cast<int>(std::find(g.vertices.begin(), g.vertices.end(), v) - g.vertices.begin()));
            got.push_back(ids);
            EXPECT_EQ(cl->count, static_cast<int>(ids.size()));
        }
        // Compares order as well as content: clusters in queue order, members in ring order.
        // Vertices 3 and 4 of the tail appear in no ring because reduceChains has settled them.
        EXPECT_EQ(got, c.clusters);
        // createClusters must leave no visited marks behind, on cut bridges included; these keep
        // only their removed mark.
        for (GraphVertex* v : g.vertices)
            for (GraphEdge* e = v->edges; e; e = e->next) EXPECT_FALSE(e->flags & edgeVisited);
    }
    // The bridge stays cut in both directions, and the tail hangs from 2.
    Graph g(6);
    for (auto [a, b] : cases[1].links) g.link(a, b);
    Queue q;
    reduceChains(g.head, &q.head);
    createClusters(g.head, &q.head);
    EXPECT_TRUE(findEdge(g.head, g[2], g[3])->flags & edgeRemoved);
    EXPECT_TRUE(findEdge(g.head, g[3], g[2])->flags & edgeRemoved);
    Graph t(5);
    for (auto [a, b] : cases[2].links) t.link(a, b);
    Queue tq;
    reduceChains(t.head, &tq.head);
    EXPECT_EQ(t[2]->chains, 1);
    EXPECT_EQ(getLastEdge(t[2], t[3])->links, 2);
}

TEST_F(GraphEngineTest, ALoneVertexEndsAtThreeRadii) {
    Graph g(1);
    layoutGraph(g.head, 25, 15);
    EXPECT_EQ(g[0]->x, 45);
    EXPECT_EQ(g[0]->y, 45);
    layoutfx::writeSvg("mesh-lone-vertex", g);
}

TEST_F(GraphEngineTest, ARingOfFourSetsOneVertexOutside) {
    Graph g(4);
    g.link(0, 1);
    g.link(1, 2);
    g.link(2, 3);
    g.link(3, 0);
    layoutGraph(g.head, 25, 15);
    // 1, 3, 2 stand 120 degrees apart at radius 90 around (91, 175); 0 sits
    // at 150 on the arc halfway along 1's share (60 degrees).
    EXPECT_EQ(g.table(),
              "0 166 45\n"
              "1 181 175\n"
              "2 45 252\n"
              "3 46 97\n");
    EXPECT_EQ(g[0]->flags & vertexPeriphery, unsigned(vertexPeriphery));
    EXPECT_EQ(g[0]->peripheryIndex, 1);
    // 1 and 3 share no edge. They become ring neighbours because 0, which linked them, has been
    // set outside; the order round the ring is 1, 3, 2.
    EXPECT_EQ(g[1]->nextOnRing, g[3]);
    EXPECT_EQ(g[3]->prevOnRing, g[1]);
    // With the centre at (91, 175): x = 91 + 150 * cos 60 = 166 and y = 175 - 150 * sin 60 = 45.
    // The sine is subtracted because y grows downwards.
    EXPECT_DOUBLE_EQ(g[0]->angle, 60);
    layoutfx::writeSvg("mesh-ring-of-four", g);
}

TEST_F(GraphEngineTest, RightAnglesAreExact) {
    // A ring of four members (no periphery: each has a chain) stands at 0,
    // 90, 180 and 270 degrees; each chain runs straight out along its angle.
    Graph g(8);
    for (int i = 0; i < 4; i++) g.link(i, (i + 1) % 4);
    for (int i = 0; i < 4; i++) g.link(i, i + 4);
    Queue q;
    reduceChains(g.head, &q.head);
    createClusters(g.head, &q.head);
    ASSERT_EQ(q.clusters().size(), 1u);
    Cluster* c = q.clusters()[0];
    layoutCluster(c, 25, 15);
    // The centre is read off the members: 1 stands straight above it and so has its x, 0 stands
    // straight to its right and so has its y.
    int cx = g[1]->x, cy = g[0]->y;
    EXPECT_EQ(g[0]->x - cx, 90);
    EXPECT_EQ(g[1]->y, cy - 90);
    EXPECT_EQ(g[2]->x, cx - 90);
    EXPECT_EQ(g[2]->y, cy);
    EXPECT_EQ(g[3]->x, cx);
    EXPECT_EQ(g[3]->y, cy + 90);
    for (int i = 0; i < 4; i++) {
        // Cosine and sine of these angles are not exact in floating point, so the products are
        // rounded; cutting them off could turn a value just under 75 into 74.
        double a = g[i]->angle * 6.283185307179586 / 360;
        EXPECT_EQ(g[i + 4]->x - g[i]->x, static_cast<int>(std::lround(75 * std::cos(a))));
        EXPECT_EQ(g[i + 4]->y - g[i]->y, static_cast<int>(std::lround(-75 * std::sin(a))));
    }
    layoutfx::writeSvg("mesh-right-angles", g);
}

TEST_F(GraphEngineTest, AChainOfThreeMakesAStraightSpoke) {
    Graph g(6);
    g.link(0, 1);
    g.link(1, 2);
    g.link(2, 0);
    g.link(0, 3);
    g.link(3, 4);
    g.link(4, 5);
    layoutGraph(g.head, 25, 15);
    for (int i = 3; i <= 5; i++) {
        EXPECT_EQ(g[i]->y, g[0]->y) << i;
        // The vertex before 3 on the spoke is 0, not 2, which belongs to the triangle. For 4 and 5
        // it is simply the number below.
        EXPECT_EQ(g[i]->x - g[i - 1 == 2 ? 0 : i - 1]->x, 75) << i;
    }
    layoutfx::writeSvg("mesh-chain-spoke", g);
}

TEST_F(GraphEngineTest, ThreeClustersFillTwoRowsWithTheThirdCentred) {
    // An orphan, then two triangles.
    Graph g(7);
    g.link(1, 2);
    g.link(2, 3);
    g.link(3, 1);
    g.link(4, 5);
    g.link(5, 6);
    g.link(6, 4);
    // The two triangles come out in the same shape: the second is the first moved by 105 to the
    // left and 245 down, for example 1 at (286, 123) and 4 at (181, 368).
    layoutGraph(g.head, 25, 15);
    EXPECT_EQ(g.table(),
              "0 75 200\n"
              "1 286 123\n"
              "2 151 45\n"
              "3 150 200\n"
              "4 181 368\n"
              "5 46 290\n"
              "6 45 445\n");
    layoutfx::writeSvg("mesh-three-clusters", g);
}

TEST_F(GraphEngineTest, ChainFansWidenWhenCrowded) {
    // A triangle whose first member carries eight leaves: the fan needs
    // 8 * 3 * 15 = 360 units of arc, more than a third of the ring gives.
    Graph g(11);
    g.link(0, 1);
    g.link(1, 2);
    g.link(2, 0);
    for (int i = 3; i < 11; i++) g.link(0, i);
    layoutGraph(g.head, 25, 15);
    std::set<std::pair<int, int>> seen;
    // insert reports false for a pair already in the set, so two vertices on one point fail here.
    for (GraphVertex* v : g.vertices) EXPECT_TRUE(seen.insert({v->x, v->y}).second) << v->x << "," << v->y;
    for (int i = 3; i < 11; i++) {
        double d = std::hypot(g[i]->x - g[0]->x, g[i]->y - g[0]->y);
        // Eight leaves at the usual distance of 75 would crowd each other, so the fan must be
        // pushed further out.
        EXPECT_GT(d, 75) << i;
    }
    layoutfx::writeSvg("mesh-crowded-fan", g);
}

TEST_F(GraphEngineTest, EveryVertexOfARandomMeshHasAPointOfItsOwn) {
    // Random connected meshes (a random tree, then random links up to as many
    // links as vertices) on which long chains fanned across a ring used to
    // end on points other vertices held, so two symbols were drawn as one.
    struct Case {
        int n;
        uint32_t seed;
    };
    // Each seed stands for one particular mesh. Changing the generator or the order of the draws
    // below would test different graphs under the same seeds.
    for (Case c : {Case{200, 26}, Case{500, 4}, Case{1000, 3}}) {
        uint32_t s = c.seed;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return s >> 8;
        };
        Graph g(c.n);
        // Linking each vertex to an earlier one keeps the graph connected, and starting at 1 keeps
        // the modulus above zero.
        for (int i = 1; i < c.n; i++) g.link(static_cast<int>(next() % uint32_t(i)), i);
        for (int links = c.n - 1; links < c.n;) {
            int a = static_cast<int>(next() % uint32_t(c.n)), b = static_cast<int>(next() % uint32_t(c.n));
            if (a != b) {
                g.link(a, b);
                // Counts draws of two different vertices, even when link() skips a pair already
                // joined. As the count starts at n - 1, one such draw ends the loop.
                links++;
            }
        }
        layoutGraph(g.head, 25, 15);
        std::set<std::pair<int, int>> seen;
        for (GraphVertex* v : g.vertices) {
            EXPECT_TRUE(seen.insert({v->x, v->y}).second) << c.n << " vertices, seed " << c.seed << ": " << v->x << "," << v->y;
            // One radius is the least distance from the left and top edges at which a symbol's
            // circle is not cut off.
            EXPECT_GE(v->x, 15);
            EXPECT_GE(v->y, 15);
        }
    }
}

TEST_F(GraphEngineTest, AZeroShareGivesFiniteCoordinates) {
    Graph g(4);
    g.link(0, 1);
    g.link(0, 2);
    g.link(0, 3);
    // Chain lengths are set by hand because reduceChains would fold the centre into one of its
    // leaves, as the star test shows, and leave no hub to fan out from.
    for (int i = 1; i < 4; i++) getLastEdge(g[0], g[i])->links = 1;
    Queue q;
    Cluster* c = newCluster(&q.head);
    LayoutArea area;
    g[0]->x = 100;
    g[0]->y = 100;
    // A share of zero degrees is the case under test: the three chains get no angle to spread
    // over.
    g[0]->delta = 0;
    layoutChains(c, g[0], 3, &area, 15, 90, 0);
    layoutChains(c, g[0], 3, &area, 15, 90, 40);
    for (int i = 1; i < 4; i++) {
        // No exact positions are expected, only coordinates within a wide bound of 536,870,912.
        EXPECT_LT(std::abs(g[i]->x), 1 << 29) << i;
        EXPECT_LT(std::abs(g[i]->y), 1 << 29) << i;
    }
}

TEST_F(GraphEngineTest, LongChainsAndManyBridgesNeedNoDeepCalls) {
    // 200,000 vertices in one chain off a triangle, then 5,000 triangles in
    // a row, each tied to the next by a bridge.
    {
        const int n = 200000;
        Graph g(n);
        g.link(0, 1);
        g.link(1, 2);
        g.link(2, 0);
        // Vertex 3 hangs from triangle corner 0; from 4 on, each vertex hangs from the one before
        // it.
        for (int i = 3; i < n; i++) g.link(i - 1 == 2 ? 0 : i - 1, i);
        layoutGraph(g.head, 25, 15);
        EXPECT_EQ(g[n - 1]->y, g[0]->y);
        // The chain holds the n - 3 vertices from 3 on, 75 apart: 75 * 199,997 = 14,999,775, well
        // within an int.
        EXPECT_EQ(g[n - 1]->x - g[0]->x, 75 * (n - 3));
    }
    {
        const int k = 5000;
        Graph g(3 * k);
        for (int t = 0; t < k; t++) {
            g.link(3 * t, 3 * t + 1);
            g.link(3 * t + 1, 3 * t + 2);
            g.link(3 * t + 2, 3 * t);
            // Ties the last corner of the previous triangle to the first of this one, such as 2 to
            // 3 for t = 1. The first triangle has none before it.
            if (t) g.link(3 * t - 1, 3 * t);
        }
        Queue q;
        reduceChains(g.head, &q.head);
        createClusters(g.head, &q.head);
        // No vertex has fewer than two links, so nothing folds, and cutting the 4,999 bridges
        // leaves one cluster per triangle.
        EXPECT_EQ(q.clusters().size(), static_cast<size_t>(k));
    }
}

TEST_F(GraphEngineTest, TwoHundredSymbolMeshMatchesItsGoldenTable) {
    Graph g(200);
    // 199 tree links, then extra ones until 260 distinct links exist. The golden table depends on
    // this exact sequence, so a change to randomMesh or Lcg changes the expected positions too.
    layoutfx::randomMesh(g, 260, 7);
    layoutGraph(g.head, 25, 15);
    layoutfx::writeSvg("mesh-200", g);
    EXPECT_TRUE(qzgui::matchesGolden(LAYOUT_GOLDEN_DIR "/mesh200.txt", g.table()));
    // Nothing stands on another symbol's place.
    std::set<std::pair<int, int>> seen;
    for (GraphVertex* v : g.vertices) EXPECT_TRUE(seen.insert({v->x, v->y}).second);
}

}  // namespace
