// The navigation tree's drawing: a positioning tree mirrors the nodes, the
// tidy positioning places it centred in the drawing area, every node places
// its own box, and the link lines are drawn with Xlib.
#include "classes/TreeDrawing.h"

#include <Xm/Xm.h>

#include <new>
#include <vector>

#include "classes/ViewNode.h"
#include "layout/TreeLayout.h"
#include "model/Helpers.h"
#include "widgets/XzrUtil.h"

namespace {

Node* nodeOf(const TreeNode* p) { return static_cast<Node*>(p->userData); }

// X keeps a window's position and a line's ends in 16 signed bits: a box
// laid out past them would wrap round onto the tree's left part, over
// other boxes. Such a box is left unmapped and its link undrawn; the drawing
// area is no wider than this either (NavTree::layout).
bool withinCoordinates(const TreeNode* p) {
    const Node* n = nodeOf(p);
    return p->x >= 0 && p->y >= 0 && p->x + n->width() <= kLargestTreeCoordinate &&
           p->y + n->height() <= kLargestTreeCoordinate;
}

// Records are freed by freeTree, so they come from the positioning's allocator.
TreeNode* newRecord(Node* node) {
    auto* p = new (AllocateHeapMem(sizeof(TreeNode))) TreeNode();
    p->userData = node;
    return p;
}

// One record per node, linked in the order of the node's children. Iterative:
// a deep chain of submaps must not exhaust the stack.
TreeNode* buildPositionTree(Node* node) {
    if (node == nullptr) return nullptr;
    TreeNode* top = newRecord(node);
    std::vector<TreeNode*> pending{top};
    while (!pending.empty()) {
        TreeNode* p = pending.back();
        pending.pop_back();
        TreeNode* last = nullptr;
        for (Node* c = nodeOf(p)->firstChild(); c != nullptr; c = c->rightSibling()) {
            TreeNode* child = newRecord(c);
            child->parent = p;
            child->leftSibling = last;
            if (last != nullptr)
                last->rightSibling = child;
            else
                p->offspring = child;
            last = child;
            pending.push_back(child);
        }
    }
    return top;
}

// Over p, its descendants and its right siblings with theirs.
void extent(const TreeNode* p, int* maxX, int* maxY, int* minX) {
    std::vector<const TreeNode*> pending;
    for (; p != nullptr; p = p->rightSibling) pending.push_back(p);
    while (!pending.empty()) {
        const TreeNode* n = pending.back();
        pending.pop_back();
        if (n->x < *minX) *minX = n->x;
        if (n->x > *maxX) *maxX = n->x;
        if (n->y > *maxY) *maxY = n->y;
        for (const TreeNode* c = n->offspring; c != nullptr; c = c->rightSibling) pending.push_back(c);
    }
}

// The parameters this drawing lays out with: measuring and both passes of
// a layout use the same ones, whatever another tree set last.
TreeLayoutParams paramsFor(const TreeDrawing& d, Node* root) {
    TreeLayoutParams p;
    p.nodeWidth = root->width();
    p.nodeHeight = root->height();
    p.frameThickness = root->frameThickness();
    p.subtreeSeparation = d.subtreeSeparation;
    p.siblingSeparation = d.siblingSeparation;
    p.levelSeparation = d.levelSeparation + root->height();
    p.maximumDepth = MAXIMUM_DEPTH;
    return p;
}

// Link lines of the subtree of p, children's subtrees before the line to them.
// The walk follows the positioning records and the nodes' children together
// and stops where either ends.
void drawLinkLines(Display* dpy, Window win, GC gc, const TreeNode* top) {
    struct Step {
        const TreeNode* p;
        const TreeNode* child;
        Node* nodeChild;
    };
    std::vector<Step> stack{{top, top->offspring, nodeOf(top)->firstChild()}};
    while (!stack.empty()) {
        Step& s = stack.back();
        if (s.child == nullptr || s.nodeChild == nullptr) {
            stack.pop_back();
            if (stack.empty()) break;
            // The subtree of the parent's current child is done: its line.
            Step& up = stack.back();
            const TreeNode* parent = up.p;
            const TreeNode* child = up.child;
            Node* pn = nodeOf(parent);
            Node* cn = nodeOf(child);
            if (withinCoordinates(parent) && withinCoordinates(child))
                XDrawLine(dpy, win, gc, parent->x + pn->width() / 2, parent->y + pn->frameThickness() + pn->height() + 1,
                      child->x + cn->width() / 2, child->y - pn->frameThickness() - 1);
            up.child = up.child->rightSibling;
            up.nodeChild = up.nodeChild->rightSibling();
            continue;
        }
        stack.push_back({s.child, s.child->offspring, nodeOf(s.child)->firstChild()});
    }
}

}  // namespace

TreeDrawing::TreeDrawing(Node* r, int, int subtree, int sibling, int level, unsigned int levels, const char* colour,
                         int style)
    : root(r),
      subtreeSeparation(subtree),
      siblingSeparation(sibling),
      levelSeparation(level),
      levelCount(levels < 2 ? 2 : levels),
      lineColour(copyString(colour != nullptr ? colour : "")),
      lineStyle(style) {}

TreeDrawing::~TreeDrawing() {
    deleteString(lineColour);
    freeTree(layoutRoot);
}

void TreeDrawing::requiredSize(Node* r, int* width, int* height) {
    TreeNode* tree = buildPositionTree(r);
    TreeNode v;
    v.x = 0;
    v.y = 10 - r->height() - levelSeparation;
    v.offspring = tree;
    tree->parent = &v;
    positionTree(&v, paramsFor(*this, r));
    int maxX = 0, maxY = 0, minX = 0;
    extent(tree, &maxX, &maxY, &minX);
    *width = maxX + 2 * r->width() + siblingSeparation - minX;
    *height = r->height() + maxY + levelSeparation + 10;
    tree->parent = nullptr;
    freeTree(tree);
}

void TreeDrawing::layout(Node* r, Widget area, const std::function<void()>& beforeChange) {
    drawingArea = area;
    freeTree(layoutRoot);
    layoutRoot = buildPositionTree(r);
    const int nodeWidth = r->width();
    const int nodeHeight = r->height();
    const int frame = r->frameThickness();

    TreeNode v;
    v.offspring = layoutRoot;
    TreeNode* savedParent = layoutRoot->parent;
    layoutRoot->parent = &v;
    Dimension areaWidth = 0;
    XtVaGetValues(area, XmNwidth, &areaWidth, nullptr);
    positionTree(&v, paramsFor(*this, r));
    // The centring needs the boxes' true left edge: the positioning starts
    // a tree's leftmost leaf a few pixels in, so an extent taken from 0 would
    // count that gap as part of the tree and push it off centre. The second
    // pass below places the tree at the same offsets from V, so the shift
    // computed here is the one drawn.
    int maxX = layoutRoot->x, maxY = layoutRoot->y, minX = layoutRoot->x;
    extent(layoutRoot, &maxX, &maxY, &minX);
    v.x += (static_cast<int>(areaWidth) + minX - maxX - nodeWidth) / 2 - minX;
    v.y = 10 - nodeHeight - levelSeparation;
    layoutTree(area, &v, nodeWidth, nodeHeight, frame, subtreeSeparation, siblingSeparation, levelSeparation,
               static_cast<int>(levelCount));
    if (pVirtualRoot == &v) pVirtualRoot = nullptr;
    layoutRoot->parent = savedParent;

    // Parents before children.
    bool changing = !beforeChange;
    std::vector<TreeNode*> pending{layoutRoot};
    while (!pending.empty()) {
        TreeNode* p = pending.back();
        pending.pop_back();
        const bool inside = withinCoordinates(p);
        if (!changing && !(inside ? nodeOf(p)->shownAt(p->x, p->y) : nodeOf(p)->hidden())) {
            changing = true;
            beforeChange();
        }
        if (inside)
            nodeOf(p)->place(area, p->x, p->y, 0);
        else if (!nodeOf(p)->hidden())
            nodeOf(p)->hide();
        std::vector<TreeNode*> kids;
        for (TreeNode* c = p->offspring; c != nullptr; c = c->rightSibling) kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.push_back(*it);
    }
    root = r;
    linksWiped = false;
    // A layout that moved a box had the tree taken off the screen first: its
    // links come back with the area's exposure when it returns. One that
    // moved none left the links drawn where they are, and the area's
    // exposures redraw them after a resize or a scroll. Drawing them here as
    // well would pass every link of the tree twice more at each open.
    if (!beforeChange) redrawLinks();
}

void TreeDrawing::forEachLaidOut(const std::function<void(Node*, int, int)>& visit) const {
    if (layoutRoot == nullptr) return;
    std::vector<const TreeNode*> pending{layoutRoot};
    while (!pending.empty()) {
        const TreeNode* p = pending.back();
        pending.pop_back();
        visit(nodeOf(p), p->x, p->y);
        for (const TreeNode* c = p->offspring; c != nullptr; c = c->rightSibling) pending.push_back(c);
    }
}

void TreeDrawing::redrawLinks() {
    if (drawingArea == nullptr || layoutRoot == nullptr || root == nullptr || linksWiped) return;
    // Before the area is realized there is nothing to draw into; its first
    // expose draws the links.
    Window win = XtWindow(drawingArea);
    if (win == 0) return;
    Display* dpy = XtDisplay(drawingArea);
    linePixel = XzrConvertColor(drawingArea, lineColour);
    XGCValues values;
    values.foreground = linePixel;
    unsigned long mask = GCForeground | GCLineStyle;
    static const char dashed[] = {4, 2};
    static const char dotted[] = {1, 3};
    if (lineStyle == treeLineDashed || lineStyle == treeLineDotted) {
        values.line_style = LineOnOffDash;
    } else if (lineStyle == treeLineSolid) {
        values.line_style = LineSolid;
    } else {
        return;
    }
    GC gc = XCreateGC(dpy, win, mask, &values);
    if (lineStyle == treeLineDashed) XSetDashes(dpy, gc, 1, dashed, 2);
    if (lineStyle == treeLineDotted) XSetDashes(dpy, gc, 1, dotted, 2);
    drawLinkLines(dpy, win, gc, layoutRoot);
    XFreeGC(dpy, gc);
}

void TreeDrawing::erase(Node*) {
    if (layoutRoot == nullptr) return;
    // Children before their parent; the root itself stays placed.
    std::vector<TreeNode*> order;
    std::vector<TreeNode*> pending;
    for (TreeNode* c = layoutRoot->offspring; c != nullptr; c = c->rightSibling) pending.push_back(c);
    while (!pending.empty()) {
        TreeNode* p = pending.back();
        pending.pop_back();
        order.push_back(p);
        for (TreeNode* c = p->offspring; c != nullptr; c = c->rightSibling) pending.push_back(c);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) nodeOf(*it)->hide();
    linksWiped = true;
    if (drawingArea == nullptr || XtWindow(drawingArea) == 0) return;
    Display* dpy = XtDisplay(drawingArea);
    Pixel background = 0;
    XtVaGetValues(drawingArea, XmNbackground, &background, nullptr);
    XGCValues values;
    values.foreground = background;
    GC gc = XCreateGC(dpy, XtWindow(drawingArea), GCForeground, &values);
    drawLinkLines(dpy, XtWindow(drawingArea), gc, layoutRoot);
    XFreeGC(dpy, gc);
}
