// The tree layout kind's graph as one tree: parents from the edges (first
// parent wins), cycles broken, loose pieces hung under the root, positioned
// top-down and written back into the vertices.
#include "layout/SpanningTree.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "EngineSupport.h"
#include "layout/GraphEngine.h"
#include "layout/TreeLayout.h"

namespace {

struct TreeLink {
    MapSymbol* symbol = nullptr;
    MapSymbol* parentSymbol = nullptr;
    int hasNode = 0;
    TreeLink* next = nullptr;
};

// The links in list order (the reverse of the vertices) with an index by
// symbol; a symbol's link is the first in list order.
struct Links {
    std::vector<TreeLink*> order;
    std::unordered_map<MapSymbol*, TreeLink*> bySymbol;

    TreeLink* of(MapSymbol* s) const {
        auto it = bySymbol.find(s);
        return it == bySymbol.end() ? nullptr : it->second;
    }
    MapSymbol* parentOf(MapSymbol* s) const {
        TreeLink* l = of(s);
        return l ? l->parentSymbol : nullptr;
    }
};

void assignParent(Links& links, MapSymbol* parent, MapSymbol* child) {
    TreeLink* l = links.of(child);
    if (l && !l->parentSymbol) l->parentSymbol = parent;
}

// A link whose chain of parents never ends (it runs into a cycle) loses its
// parent; the cut counts at once for the links after it. A chain known to end
// is remembered, so each link costs the walk to the first such chain.
void breakCycles(Links& links, int n) {
    std::unordered_map<TreeLink*, unsigned> seen;  // the walk that last met a link
    std::unordered_map<TreeLink*, bool> ends;
    unsigned walk = 0;
    std::vector<TreeLink*> path;
    for (TreeLink* link : links.order) {
        walk++;
        path.clear();
        bool endless = false;
        TreeLink* cur = link;
        seen[cur] = walk;
        path.push_back(cur);
        for (int steps = 0; steps <= n + 3; steps++) {
            MapSymbol* p = cur->parentSymbol;
            TreeLink* next = p ? links.of(p) : nullptr;
            if (!next || ends.count(next)) break;
            if (seen[next] == walk) {
                endless = true;
                break;
            }
            seen[next] = walk;
            path.push_back(next);
            cur = next;
        }
        if (endless) {
            link->parentSymbol = nullptr;
            ends[link] = true;
        } else {
            for (TreeLink* l : path) ends[l] = true;
        }
    }
}

TreeNode* newTreeNode(MapSymbol* symbol) {
    TreeNode* n = static_cast<TreeNode*>(calloc(1, sizeof(TreeNode)));
    if (!n) outOfMemory(nullptr);
    new (n) TreeNode();
    n->userData = symbol;
    return n;
}

// Children in list order, each subtree complete before the next sibling.
void buildSubtree(TreeNode* root, const Links& links) {
    std::unordered_map<MapSymbol*, std::vector<TreeLink*>> children;
    for (TreeLink* l : links.order)
        if (l->parentSymbol) children[l->parentSymbol].push_back(l);
    std::vector<TreeNode*> stack{root};
    while (!stack.empty()) {
        TreeNode* node = stack.back();
        stack.pop_back();
        auto it = children.find(static_cast<MapSymbol*>(node->userData));
        if (it == children.end()) continue;
        TreeNode* previous = nullptr;
        for (TreeLink* l : it->second) {
            if (l->hasNode) continue;
            TreeNode* c = newTreeNode(l->symbol);
            l->hasNode = 1;
            c->parent = node;
            if (previous) {
                previous->rightSibling = c;
                c->leftSibling = previous;
            } else {
                node->offspring = c;
            }
            previous = c;
            stack.push_back(c);
        }
    }
}

// Nodes below the deepest laid-out level go in one row a level further
// down, left to right in tree order.
void placeBeyondDepth(TreeNode* root, const TreeLayoutParams& p) {
    int y = root->y + (p.maximumDepth + 1) * p.levelSeparation;
    int step = p.nodeWidth + 2 * p.frameThickness + p.siblingSeparation;
    int x = XMinTemp <= XMaxTemp ? XMinTemp : root->x;
    std::vector<std::pair<TreeNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (depth > p.maximumDepth) {
            n->x = x;
            n->y = y;
            x += step;
        }
        std::vector<TreeNode*> kids;
        for (TreeNode* c = n->offspring; c; c = c->rightSibling) kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
    }
}

void copyTreePositions(GraphVertex* vertexList, TreeNode* root) {
    std::unordered_map<MapSymbol*, GraphVertex*> first;
    for (GraphVertex* v = vertexList; v; v = v->next) first.emplace(v->symbol, v);
    std::vector<TreeNode*> stack{root};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        auto it = first.find(static_cast<MapSymbol*>(n->userData));
        if (it != first.end()) {
            it->second->x = n->x;
            it->second->y = n->y;
        }
        for (TreeNode* c = n->offspring; c; c = c->rightSibling) stack.push_back(c);
    }
}

}  // namespace

void layoutGraphAsTree(GraphVertex* vertexList, Widget widget) {
    (void)widget;  // the kind's own parameters need nothing of the window
    if (!vertexList) return;
    Links links;
    int n = 0;
    for (GraphVertex* v = vertexList; v; v = v->next) {
        TreeLink* l = engine::allocRecord<TreeLink>();
        l->symbol = v->symbol;
        links.order.push_back(l);
        links.bySymbol[v->symbol] = l;  // later vertices stand first in the list
        n++;
    }
    // Each new link goes in front.
    std::reverse(links.order.begin(), links.order.end());
    for (size_t i = 0; i + 1 < links.order.size(); i++) links.order[i]->next = links.order[i + 1];
    int taken = 0;
    for (GraphVertex* v = vertexList; v && taken < n - 1; v = v->next)
        for (GraphEdge* e = v->edges; e && taken < n - 1; e = e->next, taken++)
            assignParent(links, v->symbol, e->target->symbol);
    TreeLink* rootLink = nullptr;
    for (TreeLink* l : links.order)
        if (!l->parentSymbol) {
            rootLink = l;
            break;
        }
    TreeNode* root = newTreeNode(rootLink->symbol);
    rootLink->hasNode = 1;
    breakCycles(links, n);
    for (TreeLink* l : links.order)
        if (!l->parentSymbol && l != rootLink) l->parentSymbol = rootLink->symbol;
    buildSubtree(root, links);
    root->x = 200;
    root->y = 0;
    TreeLayoutParams params;
    params.nodeWidth = 15;
    params.nodeHeight = 15;
    params.frameThickness = 15;
    params.subtreeSeparation = 35;
    params.siblingSeparation = 35;
    params.levelSeparation = 40 + 15;
    params.maximumDepth = MAXIMUM_DEPTH;
    positionTree(root, params);
    placeBeyondDepth(root, params);
    copyTreePositions(vertexList, root);
    freeTree(root);
    for (TreeLink* l : links.order) free(l);
}
