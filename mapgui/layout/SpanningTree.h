// The tree layout kind's graph laid out as a tree: a spanning tree with one
// root (cycles broken, loose pieces hung under the root), positioned by the
// tree layout and written back into the vertices.
#pragma once

#include <X11/Intrinsic.h>

struct GraphVertex;

// Nothing happens for an empty list; the result is x and y of every vertex.
void layoutGraphAsTree(GraphVertex* vertexList, Widget widget);
