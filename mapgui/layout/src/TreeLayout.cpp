// Tidy drawing of general trees, top-down: a first walk gives every node a
// preliminary x relative to its siblings and moves subtrees apart, a second
// walk adds up the modifiers. Also the layout entry with its parameters, the
// fold stack of the scrolled boxes and freeing a tree.
#include "layout/TreeLayout.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

int NODE_WIDTH = 30;
int NODE_HEIGHT = 30;
int FRAME_THICKNESS = 0;
int SUBTREE_SEPARATION = 13;
int SIBLING_SEPARATION = 13;
int LEVEL_SEPARATION = 60;
int MAXIMUM_DEPTH = 50;
int NUMBER_OF_LEVELS = 4;
int SCREEN_RESOLUTION = 640;
int NUMBER_X_POINTS = 575;
TreeNode* pVirtualRoot = nullptr;
MarkedRoot* pMarkedListOfRoot = nullptr;
int XMinTemp = 32767;
int XMaxTemp = -32767;

namespace {

TreeWidgetWidth widthProvider = nullptr;

// The state of one positioning; the list of the last node met per level
// lives for the whole program and is cleared at each call.
struct Walk {
    const TreeLayoutParams& p;
    std::vector<TreeNode*>& previous;
    int xTop = 0;
    int yTop = 0;
};

std::vector<TreeNode*>& previousNodes() {
    static std::vector<TreeNode*> list;
    return list;
}

bool isLeaf(const TreeNode* n) { return n->offspring == nullptr; }

int meanNodeSize(const Walk& w, const TreeNode* left, const TreeNode* right) {
    int size = 0;
    if (left) size += w.p.nodeWidth / 2 + w.p.frameThickness;
    if (right) size += w.p.nodeWidth / 2 + w.p.frameThickness;
    return size;
}

TreeNode* getPrevNodeAtLevel(const Walk& w, int level) {
    return static_cast<size_t>(level) < w.previous.size() ? w.previous[level] : nullptr;
}

bool setPrevNodeAtLevel(Walk& w, int level, TreeNode* node) {
    try {
        while (w.previous.size() <= static_cast<size_t>(level)) w.previous.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w.previous[level] = node;
    return true;
}

TreeNode* getLeftmost(TreeNode* node, int level, int depth) {
    if (level == depth) return node;
    if (isLeaf(node)) return nullptr;
    for (TreeNode* c = node->offspring; c; c = c->rightSibling)
        if (TreeNode* r = getLeftmost(c, level + 1, depth)) return r;
    return nullptr;
}

void apportion(Walk& w, TreeNode* node, int level) {
    TreeNode* leftmost = node->offspring;
    TreeNode* neighbor = leftmost->leftNeighbor;
    int compareDepth = 1;
    int depthToStop = w.p.maximumDepth - level;
    while (leftmost && neighbor && compareDepth <= depthToStop) {
        int rightModsum = 0, leftModsum = 0;
        TreeNode* ancestorLeftmost = leftmost;
        TreeNode* ancestorNeighbor = neighbor;
        for (int i = 0; i < compareDepth; i++) {
            ancestorLeftmost = ancestorLeftmost->parent;
            ancestorNeighbor = ancestorNeighbor->parent;
            rightModsum += ancestorLeftmost->modifier;
            leftModsum += ancestorNeighbor->modifier;
        }
        int moveDistance = neighbor->prelim + leftModsum + w.p.subtreeSeparation + meanNodeSize(w, leftmost, neighbor) -
                           (leftmost->prelim + rightModsum);
        if (moveDistance > 0) {
            int leftSiblings = 0;
            TreeNode* t = node;
            while (t && t != ancestorNeighbor) {
                leftSiblings++;
                t = t->leftSibling;
            }
            if (!t) return;
            int portion = moveDistance / leftSiblings;
            for (t = node; t != ancestorNeighbor; t = t->leftSibling) {
                t->prelim += moveDistance;
                t->modifier += moveDistance;
                moveDistance -= portion;
            }
        }
        compareDepth++;
        leftmost = isLeaf(leftmost) ? getLeftmost(node, 0, compareDepth) : leftmost->offspring;
        neighbor = leftmost ? leftmost->leftNeighbor : nullptr;
    }
}

// Recurses only downwards, at most maximumDepth levels.
bool firstWalk(Walk& w, TreeNode* node, int level) {
    node->leftNeighbor = getPrevNodeAtLevel(w, level);
    if (!setPrevNodeAtLevel(w, level, node)) return false;
    node->modifier = 0;
    if (isLeaf(node) || level == w.p.maximumDepth) {
        node->prelim = node->leftSibling
                           ? node->leftSibling->prelim + w.p.siblingSeparation + meanNodeSize(w, node->leftSibling, node)
                           : 10;
        return true;
    }
    TreeNode* last = node->offspring;
    for (TreeNode* c = node->offspring; c; c = c->rightSibling) {
        if (!firstWalk(w, c, level + 1)) return false;
        last = c;
    }
    int midpoint = (node->offspring->prelim + last->prelim) / 2;
    if (node->leftSibling) {
        node->prelim = node->leftSibling->prelim + w.p.siblingSeparation + meanNodeSize(w, node->leftSibling, node);
        node->modifier = node->prelim - midpoint;
        apportion(w, node, level);
    } else {
        node->prelim = midpoint;
    }
    return true;
}

void place(Walk& w, TreeNode* node, int level, int modsum) {
    int x = w.xTop + node->prelim + modsum;
    node->x = x;
    node->y = w.yTop + level * w.p.levelSeparation;
    if (x < XMinTemp) XMinTemp = x;
    if (x > XMaxTemp) XMaxTemp = x;
}

// A row of siblings in a loop, their subtrees one level down each.
void secondWalk(Walk& w, TreeNode* node, int level, int modsum) {
    if (level > w.p.maximumDepth) return;
    for (; node; node = node->rightSibling) {
        place(w, node, level, modsum);
        if (node->offspring) secondWalk(w, node->offspring, level + 1, modsum + node->modifier);
    }
}

}  // namespace

TreeLayoutParams globalTreeLayoutParams() {
    TreeLayoutParams p;
    p.nodeWidth = NODE_WIDTH;
    p.nodeHeight = NODE_HEIGHT;
    p.frameThickness = FRAME_THICKNESS;
    p.subtreeSeparation = SUBTREE_SEPARATION;
    p.siblingSeparation = SIBLING_SEPARATION;
    p.levelSeparation = LEVEL_SEPARATION;
    p.maximumDepth = MAXIMUM_DEPTH;
    return p;
}

bool positionTree(TreeNode* root) { return positionTree(root, globalTreeLayoutParams()); }

bool positionTree(TreeNode* root, const TreeLayoutParams& params) {
    XMinTemp = 32767;
    XMaxTemp = -32767;
    if (!root) return true;
    Walk w{params, previousNodes()};
    for (TreeNode*& n : w.previous) n = nullptr;
    if (!firstWalk(w, root, 0)) return false;
    w.xTop = root->x - root->prelim;
    if (w.xTop < 0) w.xTop = 0;
    w.yTop = root->y;
    // The root's own siblings are not part of its tree.
    place(w, root, 0, 0);
    if (root->offspring) secondWalk(w, root->offspring, 1, root->modifier);
    return true;
}

void setTreeWidgetWidth(TreeWidgetWidth provider) { widthProvider = provider; }

MarkedRoot* layoutTree(Widget widget, TreeNode* root, int nodeWidth, int nodeHeight, int frameThickness,
                       int subtreeSeparation, int siblingSeparation, int levelGap, int numberOfLevels) {
    pVirtualRoot = root;
    NUMBER_OF_LEVELS = numberOfLevels;
    NODE_WIDTH = nodeWidth;
    NODE_HEIGHT = nodeHeight;
    FRAME_THICKNESS = frameThickness;
    SUBTREE_SEPARATION = subtreeSeparation;
    SIBLING_SEPARATION = siblingSeparation;
    LEVEL_SEPARATION = levelGap + NODE_HEIGHT;
    if (widthProvider && widget) {
        int width = widthProvider(widget);
        SCREEN_RESOLUTION = width;
        NUMBER_X_POINTS = width;
    }
    positionTree(root);
    return pMarkedListOfRoot;
}

void freeTree(TreeNode* node) {
    // Children before their parent, without a call per level.
    std::vector<TreeNode*> stack;
    if (node) stack.push_back(node);
    std::vector<TreeNode*> order;
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (TreeNode* c = n->offspring; c; c = c->rightSibling) stack.push_back(c);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) free(*it);
}

void* AllocateHeapMem(unsigned int size) {
    void* p = malloc(size ? size : 1);
    if (!p) {
        printf("AllocateHeapMem: ERROR when allocating memory.\n");
        fflush(stdout);
        exit(1);
    }
    return p;
}

void initFoldStack(FoldStackEntry** top) { *top = nullptr; }

bool isFoldStackEmpty(FoldStackEntry* top) { return top == nullptr; }

void pushFold(FoldStackEntry** top, TreeNode* topNode, MarkedRoot* markedList, unsigned char foldKind, int x, int y,
              TreeNode* topOffspring) {
    FoldStackEntry* e = new (AllocateHeapMem(sizeof(FoldStackEntry))) FoldStackEntry();
    e->topNode = topNode;
    e->topOffspring = topOffspring;
    e->markedList = markedList;
    e->foldKind = foldKind;
    e->x = x;
    e->y = y;
    e->next = *top;
    *top = e;
}

void popFold(FoldStackEntry** top, TreeNode** topNode, MarkedRoot** markedList, unsigned char* foldKind, int* x,
             int* y, TreeNode** topOffspring) {
    FoldStackEntry* e = *top;
    *topNode = e->topNode;
    *markedList = e->markedList;
    *foldKind = e->foldKind;
    *x = e->x;
    *y = e->y;
    *topOffspring = e->topOffspring;
    *top = e->next;
    free(e);
}
