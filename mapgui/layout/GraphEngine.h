// The graph layout engine of the mesh and tree layout kinds: a graph of the
// symbols and connections, chain reduction and clustering, placement of each
// cluster on a ring with fans and periphery vertices, and the arrangement of
// the clusters on the submap. Coordinates are logical submap units; angles
// are degrees.
#pragma once

struct GraphEdge;
struct Cluster;
class MapSymbol;

// Vertex flags.
enum : unsigned int { vertexSettled = 0x1, vertexReached = 0x2, vertexPeriphery = 0x20 };
// Edge flags.
enum : unsigned int { edgeRemoved = 0x4, edgeVisited = 0x8 };
// Cluster flags.
enum : unsigned int { clusterOrphans = 0x10 };

// One per symbol; a doubly linked, null-terminated list in insertion order.
struct GraphVertex {
    GraphVertex* next = nullptr;
    GraphVertex* prev = nullptr;
    MapSymbol* symbol = nullptr;
    unsigned int flags = 0;
    int degree = 0;  // edges in its own list
    int chains = 0;  // chains hanging from it
    int x = 0;
    int y = 0;
    double angle = 0;  // direction from its anchor
    double delta = 0;  // its angular share
    GraphEdge* edges = nullptr;
    GraphVertex* nextOnRing = nullptr;
    GraphVertex* prevOnRing = nullptr;
    int peripheryIndex = 0;
};

// One directed half of a connection, in the list of the vertex it leaves.
struct GraphEdge {
    GraphEdge* next = nullptr;
    GraphEdge* prev = nullptr;
    GraphVertex* target = nullptr;
    unsigned int flags = 0;
    int links = 0;  // length of the chain beyond it, 0 outside chains
};

// One vertex in a cluster's ring or outer queue.
struct ClusterMember {
    ClusterMember* next = nullptr;
    ClusterMember* prev = nullptr;
    GraphVertex* vertex = nullptr;
    int mark = 0;
    Cluster* cluster = nullptr;
};

// Vertices laid out on one ring and placed as one block; a member of the
// circular cluster queue with its sentinel head.
struct Cluster {
    Cluster* next = nullptr;
    Cluster* prev = nullptr;
    unsigned int flags = 0;
    int count = 0;  // ring members
    int width = 0;
    int height = 0;
    ClusterMember* ring = nullptr;   // sentinel head
    ClusterMember* outer = nullptr;  // sentinel head; not counted
};

// A running bounding box; a fresh one starts at minX = minY = 2147483647,
// maxX = maxY = 0.
struct LayoutArea {
    int minX = 2147483647;
    int minY = 2147483647;
    int maxX = 0;
    int maxY = 0;
};

// Building and reading the graph.
GraphVertex* createVertex(MapSymbol* symbol);
GraphEdge* addEdge(GraphVertex* target, GraphVertex* owner);
GraphVertex* findVertex(GraphVertex* list, MapSymbol* symbol);
GraphEdge* findEdge(GraphVertex* list, GraphVertex* vertex, GraphVertex* target);
// Frees every vertex with its edges; 0.
int freeGraph(GraphVertex* list);

// Primitives.
int openDegree(GraphVertex* vertex);
int activeDegree(GraphVertex* vertex);
int childCount(GraphVertex* vertex);
int hasEdgeTo(GraphVertex* vertex, GraphVertex* other);
GraphEdge* getLastEdge(GraphVertex* vertex, GraphVertex* previous);
GraphVertex* getNextVertex(GraphVertex* vertex, GraphVertex* previous);
void removeEdge(GraphVertex* vertex, GraphEdge* edge);
void restoreEdge(GraphVertex* vertex, GraphEdge* edge);
void markReachable(Cluster* cluster);

// The cluster queue.
Cluster* newCluster(Cluster* queue);
Cluster* orphanCluster(Cluster* queue);
int addMember(GraphVertex* vertex, Cluster* cluster);
int addOuterMember(GraphVertex* vertex, Cluster* cluster);
int moveMember(ClusterMember* member, Cluster* cluster);
GraphVertex* removeMember(ClusterMember* member);
int freeMember(ClusterMember* member);
void freeClusters(Cluster* queue);
// Unlinks one element (its first two words are the links) from its circular
// queue and frees it (malloc'd): 0, or -1 for null.
int freeGraphElement(void* element);

// Widens the area to hold the point.
void extendArea(int x, int y, LayoutArea* area);

// The mesh layout: the result is x and y of every vertex.
void layoutGraph(GraphVertex* vertexList, int spacing, int radius);
void reduceChains(GraphVertex* vertexList, Cluster* queue);
void createClusters(GraphVertex* vertexList, Cluster* queue);
void splitAtBridges(Cluster* queue, Cluster* cluster);

// Placement steps.
void layoutCluster(Cluster* cluster, int spacing, int radius);
void arrangeClusters(Cluster* queue, int radius);
void createPeriphery(Cluster* cluster);
void makePeripheral(Cluster* cluster, ClusterMember* member, GraphVertex* first, GraphVertex* second);
GraphVertex* findStarCenter(Cluster* cluster);
GraphVertex* maxDegreeVertex(GraphVertex* vertex);
void rootSubtrees(GraphVertex* parent, GraphVertex* vertex);
GraphEdge* nextChainEdge(GraphVertex* vertex);
ClusterMember* nextRingMember(Cluster* cluster, ClusterMember* previous);
void layoutChains(Cluster* cluster, GraphVertex* vertex, int n, LayoutArea* area, int radius, double ringRadius,
                  int parentStep);
void positionPeriphery(Cluster* cluster, int cx, int cy, double ringRadius, LayoutArea* area, int radius);
