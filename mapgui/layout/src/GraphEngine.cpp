// The graph of a submap: vertices and directed edge halves, the primitives
// the placement steps rest on, the cluster queue and the running bounding box.
#include "layout/GraphEngine.h"

#include <vector>

#include "EngineSupport.h"
#include "qzelemlists.h"

using engine::allocRecord;

namespace {

// The cast reads the start of a record as a qelem, so any record given to the list and queue calls
// must begin with its link pointers in qelem's layout.
qelem* q(void* p) { return static_cast<qelem*>(p); }

// Appends to an open, null-terminated list whose head is *head.
template <class T>
void appendToList(T** head, T* element) {
    // The tail is found by walking, so each append costs time in proportion to the list's length;
    // on an empty list `last` stays null and the head itself has to change, hence the pointer to
    // the head.
    T* last = *head;
    while (last && last->next) last = last->next;
    inslist(reinterpret_cast<qelem**>(head), q(element), q(last));
}

ClusterMember* newQueueHead() {
    // The head is a ClusterMember that carries no vertex. Walks start at head->next and end on
    // coming back to the head, so head->next == head means an empty ring.
    ClusterMember* head = allocRecord<ClusterMember>();
    initqueue(q(head));
    return head;
}

ClusterMember* appendMember(ClusterMember* head, GraphVertex* vertex, Cluster* cluster) {
    ClusterMember* m = allocRecord<ClusterMember>();
    m->vertex = vertex;
    m->cluster = cluster;
    // Inserting behind head->prev puts the member at the tail and keeps the ring in order of
    // arrival.
    insqueue(q(m), q(head->prev));
    return m;
}

void freeMemberQueue(ClusterMember* head) {
    if (!head) return;
    ClusterMember* m = head->next;
    while (m != head) {
        // The link has to be read before the record is freed. The vertices belong to the graph and
        // stay.
        ClusterMember* next = m->next;
        free(m);
        m = next;
    }
    free(head);
}

// Finds the opposite half by scanning the target's edges. A one-way edge, as in a directed graph,
// has none and gives null.
GraphEdge* reverseOf(GraphVertex* vertex, GraphEdge* edge) {
    if (!edge->target) return nullptr;
    for (GraphEdge* r = edge->target->edges; r; r = r->next)
        if (r->target == vertex) return r;
    return nullptr;
}

}  // namespace

GraphVertex* createVertex(MapSymbol* symbol) {
    GraphVertex* v = allocRecord<GraphVertex>();
    v->symbol = symbol;
    return v;
}

// Adds one directed half, with the target given first and the owner second; a two-way link takes a
// second call with the arguments swapped. buildGraph relies on the null check to drop connections
// whose end has no vertex.
GraphEdge* addEdge(GraphVertex* target, GraphVertex* owner) {
    if (!target || !owner) {
        debugMessage("addEdge: Null vertex.");
        return nullptr;
    }
    GraphEdge* e = allocRecord<GraphEdge>();
    e->target = target;
    appendToList(&owner->edges, e);
    owner->degree++;
    return e;
}

GraphVertex* findVertex(GraphVertex* list, MapSymbol* symbol) {
    for (GraphVertex* v = list; v; v = v->next)
        if (v->symbol == symbol) return v;
    return nullptr;
}

GraphEdge* findEdge(GraphVertex* list, GraphVertex* vertex, GraphVertex* target) {
    for (GraphVertex* v = list; v; v = v->next) {
        // Pointers are compared before any edge is read, so a vertex that is not in the list is
        // never dereferenced.
        if (v != vertex) continue;
        for (GraphEdge* e = v->edges; e; e = e->next)
            if (e->target == target) return e;
        return nullptr;
    }
    return nullptr;
}

// Frees the vertices with their edges but not the symbols. Edge targets may already be gone during
// the walk, which is harmless because they are not followed.
int freeGraph(GraphVertex* list) {
    while (list) {
        GraphVertex* next = list->next;
        GraphEdge* e = list->edges;
        while (e) {
            GraphEdge* en = e->next;
            free(e);
            e = en;
        }
        free(list);
        list = next;
    }
    return 0;
}

int openDegree(GraphVertex* vertex) { return vertex->degree - vertex->chains; }

// removeEdge only flags an edge and leaves `degree` alone, so flagged edges are subtracted here: 4
// edges with one removed give 3, and childCount then gives 2.
int activeDegree(GraphVertex* vertex) {
    int removed = 0;
    for (GraphEdge* e = vertex->edges; e; e = e->next)
        if (e->flags & edgeRemoved) removed++;
    return vertex->degree - removed;
}

// One active edge is taken to lead back to the parent; a vertex without active edges gives -1.
int childCount(GraphVertex* vertex) { return activeDegree(vertex) - 1; }

int hasEdgeTo(GraphVertex* vertex, GraphVertex* other) {
    for (GraphEdge* e = vertex->edges; e; e = e->next)
        if (e->target == other) return 1;
    return 0;
}

GraphEdge* getLastEdge(GraphVertex* vertex, GraphVertex* previous) {
    for (GraphEdge* e = vertex->edges; e; e = e->next)
        if (e->target == previous) return e;
    debugMessage("getLastEdge: No edge.");
    return nullptr;
}

GraphVertex* getNextVertex(GraphVertex* vertex, GraphVertex* previous) {
    // Edges are tried in the order they were added, and one with a nonzero `links` is passed over.
    // The removed flag plays no part.
    for (GraphEdge* e = vertex->edges; e; e = e->next)
        if (e->target != previous && e->links == 0) return e->target;
    debugMessage("getNextVertex: No vertex.");
    return nullptr;
}

void removeEdge(GraphVertex* vertex, GraphEdge* edge) {
    // The records stay in their lists, so pointers to them remain good and restoreEdge can undo
    // the step. This half is flagged even when no reverse is found.
    edge->flags |= edgeRemoved | edgeVisited;
    GraphEdge* r = reverseOf(vertex, edge);
    if (!r) {
        debugMessage("removeEdge: Edge not found.");
        return;
    }
    r->flags |= edgeRemoved | edgeVisited;
}

void restoreEdge(GraphVertex* vertex, GraphEdge* edge) {
    // Only the removed flag is cleared; the visited flag set by removeEdge stays on both halves.
    edge->flags &= ~static_cast<unsigned int>(edgeRemoved);
    GraphEdge* r = reverseOf(vertex, edge);
    if (!r) {
        debugMessage("restoreEdge: Edge not found.");
        return;
    }
    r->flags &= ~static_cast<unsigned int>(edgeRemoved);
}

void markReachable(Cluster* cluster) {
    ClusterMember* head = cluster->ring;
    // Marks are cleared for ring members only; a vertex outside the ring keeps its mark and, if
    // marked, is not entered.
    for (ClusterMember* m = head->next; m != head; m = m->next) m->vertex->flags &= ~static_cast<unsigned int>(vertexReached);
    if (head->next == head) return;
    // An explicit stack: a long path must not deepen the call stack.
    std::vector<GraphEdge*> stack;
    // Reachability is measured from the first member: a member left unmarked has no path of active
    // edges from it.
    GraphVertex* start = head->next->vertex;
    start->flags |= vertexReached;
    stack.push_back(start->edges);
    while (!stack.empty()) {
        // Each stack entry is the next edge to try at one vertex. Taking it by reference lets the
        // walk resume there after a deeper vertex is popped.
        GraphEdge*& e = stack.back();
        while (e && ((e->flags & edgeRemoved) || (e->target->flags & vertexReached))) e = e->next;
        if (!e) {
            stack.pop_back();
            continue;
        }
        GraphVertex* t = e->target;
        // Must advance before the push_back below, which may move the stack's storage and leave
        // the reference dangling.
        e = e->next;
        t->flags |= vertexReached;
        stack.push_back(t->edges);
    }
}

Cluster* newCluster(Cluster* queue) {
    Cluster* c = allocRecord<Cluster>();
    c->ring = newQueueHead();
    c->outer = newQueueHead();
    insqueue(q(c), q(queue->prev));
    return c;
}

Cluster* orphanCluster(Cluster* queue) {
    for (Cluster* c = queue->next; c != queue; c = c->next)
        if (c->flags & clusterOrphans) return c;
    Cluster* c = newCluster(queue);
    c->flags |= clusterOrphans;
    return c;
}

int addMember(GraphVertex* vertex, Cluster* cluster) {
    if (!vertex || !cluster) return -1;
    appendMember(cluster->ring, vertex, cluster);
    cluster->count++;
    return 0;
}

int addOuterMember(GraphVertex* vertex, Cluster* cluster) {
    if (!vertex || !cluster) return -1;
    // The outer ring is not counted: `count` goes up for `ring` members only.
    appendMember(cluster->outer, vertex, cluster);
    return 0;
}

int moveMember(ClusterMember* member, Cluster* cluster) {
    if (!member || !cluster) return -1;
    // The old cluster's count drops before the member's cluster is overwritten. A move within one
    // cluster leaves the count as it was and puts the member last.
    if (member->cluster) member->cluster->count--;
    remqueue(q(member));
    member->cluster = cluster;
    insqueue(q(member), q(cluster->ring->prev));
    cluster->count++;
    return 0;
}

GraphVertex* removeMember(ClusterMember* member) {
    if (!member) return nullptr;
    if (member->cluster) member->cluster->count--;
    remqueue(q(member));
    GraphVertex* v = member->vertex;
    free(member);
    return v;
}

// Leaves the cluster's count alone, unlike removeMember.
int freeMember(ClusterMember* member) { return freeGraphElement(member); }

int freeGraphElement(void* element) {
    if (!element) return -1;
    remqueue(q(element));
    free(element);
    return 0;
}

void freeClusters(Cluster* queue) {
    Cluster* c = queue->next;
    while (c != queue) {
        Cluster* next = c->next;
        freeMemberQueue(c->ring);
        freeMemberQueue(c->outer);
        free(c);
        c = next;
    }
    // The head is the caller's and survives; its links still point at freed clusters until this
    // reset.
    initqueue(q(queue));
}

void extendArea(int x, int y, LayoutArea* area) {
    if (x < area->minX) area->minX = x;
    // Separate tests, not else branches: in an area that starts with its minimum above its
    // maximum, the first point must set both ends.
    if (y < area->minY) area->minY = y;
    if (x > area->maxX) area->maxX = x;
    if (y > area->maxY) area->maxY = y;
}
