// The children strip, the ancestors stack and the roots strip.
#include <Xm/Xm.h>

#include <vector>

#include "classes/DisplayShell.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "widgets/RootButtons.h"

// Rebuilt from zero by each ViewRoot::refresh() that finds a tree manager; it counts the manager's
// root entries, not the icons in the strip.
int numRootNodes = 0;

namespace {

// Accepts null, so climbing loops can feed the result straight back in and stop when it turns null
// past the root.
ViewNode* parentOf(ViewNode* node) { return node != nullptr ? static_cast<ViewNode*>(node->parent()) : nullptr; }

// An unchecked downcast: it holds as long as the strip's owner really is a ViewArea. Another kind
// of owner would compile here and misbehave at run time.
ViewArea* viewAreaOf(ZrInterface* owner) { return static_cast<ViewArea*>(owner); }

NavTreeMgr* treeManager() { return _displayShellPtr != nullptr ? _displayShellPtr->navTreeMgr() : nullptr; }

}  // namespace

// ---- ViewChildren ---------------------------------------------------------

ViewChildren::ViewChildren(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                           int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                           ViewNode* node, int* status)
    : ViewScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      stripHorizontal) {
    // The owner is the view area whose current node this strip follows. The node passed in serves
    // the first layout; afterwards refresh() asks the owner for the node.
    owner_ = parent;
    baseNode = node;
    if (node != nullptr) {
        addChildren(node);
        layoutChildren();
    }
    kind_ = kindViewChildren;
    *status = parent != nullptr ? parent->addChild(this) : 0;
}

int ViewChildren::drag(WindowPosition*) { return 0; }
int ViewChildren::attach(ZrInterface*, WindowGeometry) { return 0; }
int ViewChildren::kind() { return kindViewChildren; }
int ViewChildren::iconDropped(Widget icon, XtPointer callData) { return dropIcon(icon, callData); }

// A selected child is handled in one of three ways. If it is already displayed, its view is
// raised; if this box does not replace views, the node is opened elsewhere; otherwise the owning
// area switches to it. An icon without an entry, or an entry without a node, is ignored and 0 is
// returned as well.
int ViewChildren::iconSelected(Widget icon, XtPointer) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    auto* node = static_cast<ViewNode*>(entry->data);
    if (node == nullptr) return 0;
    if (node->displayState() == 1) {
        if (node->view() != nullptr) node->view()->raise();
    } else if (!replacesView()) {
        openElsewhere(node);
    } else {
        viewAreaOf(owner_)->showNodeFrom(node, this);
        // Has to follow the switch: refresh() reads the area's current node, so running it first
        // would rebuild the strip for the node being left.
        refresh();
    }
    return 0;
}

// Neither argument is needed, because the strip is worked out again from the area's current node
// and its present children.
void ViewChildren::viewChanged(ViewNode*, ViewNode*) { refresh(); }

void ViewChildren::addChildren(ViewNode* node) {
    if (node == nullptr) return;
    for (Node* child = node->firstChild(); child != nullptr; child = child->rightSibling()) {
        auto* view = static_cast<ViewNode*>(child);
        // refresh() comes through here repeatedly, so a child that already has an entry must be
        // skipped or it would get a second icon.
        if (!hasNode(view)) appendEntry(addViewNode(view));
    }
}

// Chains the icons in sibling order. With children P, Q and R, P is attached with the first flag
// at 1, Q to P's widget and R to Q's. The children should have gone through addChildren() before.
void ViewChildren::layoutChildren() {
    if (baseNode == nullptr) return;
    std::vector<Widget> chain;
    Widget previous = nullptr;
    for (Node* child = baseNode->firstChild(); child != nullptr; child = child->rightSibling()) {
        IconEntry* entry = nullptr;
        // The first child without an icon ends the row, since the next one would have nothing to
        // attach to. Icons gathered so far are still managed.
        if (findNodeEntry(static_cast<ViewNode*>(child), &entry) != 0 || entry->widget == nullptr) break;
        attachIcon(entry->widget, previous == nullptr ? 1 : 0, previous);
        chain.push_back(entry->widget);
        previous = entry->widget;
    }
    manageAll(chain);
}

void ViewChildren::refresh() {
    // The old icons must go before baseNode changes. If the new node has no children, nothing is
    // laid out after this and the strip stays empty.
    if (baseNode != nullptr) unmanageIcons();
    baseNode = owner_ != nullptr ? viewAreaOf(owner_)->currentNode() : nullptr;
    if (baseNode != nullptr && baseNode->hasChildren()) {
        addChildren(baseNode);
        layoutChildren();
    }
}

// ---- ViewStack ------------------------------------------------------------

ViewStack::ViewStack(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                     WindowGeometry geometry, Background background, ColourCode colourCode, ViewNode* node,
                     int* status)
    : ViewScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      stripVertical) {
    owner_ = parent;
    baseNode = node;
    topNode = nullptr;
    if (node != nullptr) {
        // The stack holds the ancestors of baseNode, not baseNode itself: topNode is its direct
        // parent, where the chain begins. For a root node topNode is null and no chain is shown.
        topNode = parentOf(node);
        addAncestors(node);
        if (topNode != nullptr) showChain(topNode, nullptr);
    }
    kind_ = kindViewStack;
    *status = parent != nullptr ? parent->addChild(this) : 0;
}

int ViewStack::drag(WindowPosition*) { return 0; }
int ViewStack::attach(ZrInterface*, WindowGeometry) { return 0; }
int ViewStack::kind() { return kindViewStack; }
int ViewStack::iconDropped(Widget icon, XtPointer callData) { return dropIcon(icon, callData); }

// Takes over the node shown by another view area, dragged from the area itself or from its stack
// or children strip. Other sources get fwDropNotAccepted, while a drop that would change nothing
// returns 0, the same as a completed one.
int ViewStack::acceptDrop(WindowPosition*, Window, ZrInterface* source) {
    if (source == nullptr) return fwDropNotAccepted;
    int sourceKind = source->kind();
    if (sourceKind != kindViewArea && sourceKind != kindViewStack && sourceKind != kindViewChildren)
        return fwDropNotAccepted;
    // A strip is not an area, so its owner is used instead; the cast is valid because the kind
    // test above left just the two strip classes.
    ZrInterface* sourceArea =
        sourceKind == kindViewArea ? source : static_cast<ViewScrolledBox*>(source)->owner();
    // The stack's own view area already shows what it would bring.
    if (sourceArea == nullptr || sourceArea == owner_) return 0;
    ViewNode* node = viewAreaOf(sourceArea)->currentNode();
    if (node == nullptr || node == baseNode) return 0;
    ViewNode* parent = parentOf(node);
    // Entries for the new ancestors must exist before showChain() runs, since it looks up icons
    // and does not create them.
    if (parent != nullptr && !hasNode(parent)) addAncestors(node);
    unmanageIcons();
    baseNode = node;
    topNode = parent;
    if (topNode != nullptr) showChain(topNode, nullptr);
    viewAreaOf(owner_)->showNodeFrom(node, this);
    sourceArea->attach(source, WindowGeometry{0, 0, 0});
    return 0;
}

int ViewStack::iconSelected(Widget icon, XtPointer) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    climbTo(static_cast<ViewNode*>(entry->data));
    return 0;
}

// Selecting an ancestor makes it the base. With A over B over C over D, base D and the stack
// showing A, B and C, selecting B hides C and B, shows B in the area and leaves A standing;
// baseNode is then B and topNode A. If hideChain() refuses, the area and both fields stay as they
// were.
void ViewStack::climbTo(ViewNode* node) {
    if (node == nullptr) return;
    if (node->displayState() == 1) {
        if (node->view() != nullptr) node->view()->raise();
    } else if (!replacesView()) {
        openElsewhere(node);
    } else if (hideChain(topNode, node) == 0) {
        viewAreaOf(owner_)->showNodeFrom(node, this);
        baseNode = node;
        topNode = parentOf(node);
    }
}

// The node must already hang under its new parent when this is called, because addAncestors()
// follows the parent links. topNode changes when the moved node is the base itself; a move higher
// up is picked up by rebuilding the chain from the same topNode.
void ViewStack::viewChanged(ViewNode* node, ViewNode* newParent) {
    if (node == baseNode) topNode = newParent;
    unmanageIcons();
    if (newParent != nullptr && !hasNode(newParent)) addAncestors(node);
    if (topNode != nullptr) showChain(topNode, nullptr);
}

void ViewStack::addAncestors(ViewNode* node) {
    // Stops at the first ancestor that already has an entry, on the assumption that the ones above
    // it were added along with it.
    for (ViewNode* p = parentOf(node); p != nullptr && !hasNode(p); p = parentOf(p)) appendEntry(addViewNode(p));
}

// Attaches and manages the icons from one node upward, each hanging on its parent's icon. The walk
// ends at the root, which gets the first flag, or at the node whose parent is stop; stop's own
// icon must already be in place, as it is used as an anchor but not managed here.
void ViewStack::showChain(ViewNode* from, ViewNode* stop) {
    IconEntry* entry = nullptr;
    if (from == nullptr || findNodeEntry(from, &entry) != 0) return;
    std::vector<Widget> chain;
    bool missing = false;
    for (ViewNode* node = from; node != nullptr;) {
        Widget icon = entry->widget;
        chain.push_back(icon);
        ViewNode* parent = parentOf(node);
        if (parent == nullptr) {
            attachIcon(icon, 1, nullptr);
            break;
        }
        IconEntry* parentEntry = nullptr;
        if (findNodeEntry(parent, &parentEntry) != 0) {
            // An ancestor without an entry leaves the whole chain unmanaged, so a stack with a gap
            // is not shown.
            missing = true;
            break;
        }
        attachIcon(icon, 0, parentEntry->widget);
        if (parent == stop) break;
        node = parent;
        entry = parentEntry;
    }
    if (!missing) manageAll(chain);
}

// Hides the icons from one node up to and including another. The widgets are collected first and
// unmanaged in a single call, so an error return leaves the display untouched.
int ViewStack::hideChain(ViewNode* from, ViewNode* upTo) {
    IconEntry* entry = nullptr;
    // Both lookups serve as presence tests; the entry they fill in is overwritten in the loop.
    if (from == nullptr || upTo == nullptr || findNodeEntry(from, &entry) != 0 || findNodeEntry(upTo, &entry) != 0)
        return fwNotInList;
    if (upTo != from && !isAncestor(from, upTo)) return fwNotInList;
    std::vector<Widget> chain;
    for (ViewNode* node = from;; node = parentOf(node)) {
        if (findNodeEntry(node, &entry) != 0) return fwNotFound;
        chain.push_back(entry->widget);
        if (node == upTo) break;
    }
    XtUnmanageChildren(chain.data(), static_cast<Cardinal>(chain.size()));
    return 0;
}

// Moves the stack to another base. When the current topNode lies above the new parent, the visible
// part is kept and extended: with A showing and D under C under B under A, a base of D adds C and
// B and hangs B on A. In other cases the stack is hidden and built again up to the root.
void ViewStack::setBaseNode(ViewNode* node) {
    ViewNode* parent = parentOf(node);
    if (isAncestor(parent, topNode)) {
        addAncestors(node);
        showChain(parent, topNode);
    } else {
        unmanageIcons();
        addAncestors(node);
        if (parent != nullptr) showChain(parent, nullptr);
    }
    baseNode = node;
    topNode = parent;
}

// ---- ViewRoot -------------------------------------------------------------

ViewRoot::ViewRoot(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                   WindowGeometry geometry, Background background, ColourCode colourCode, int* status)
    : ViewScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      stripTreeMode) {
    owner_ = parent;
    kind_ = kindViewRoot;
    *status = parent != nullptr ? parent->addChild(this) : 0;
}

int ViewRoot::drag(WindowPosition*) { return 0; }
int ViewRoot::attach(ZrInterface*, WindowGeometry) { return 0; }
int ViewRoot::kind() { return kindViewRoot; }
int ViewRoot::iconDropped(Widget icon, XtPointer callData) { return dropIcon(icon, callData); }

// Unlike the other two strips, a click here does not open a view: it brings the root's navigation
// tree forward and updates the root buttons. A root without a tree is ignored.
int ViewRoot::iconSelected(Widget icon, XtPointer) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    auto* root = static_cast<ViewNode*>(entry->data);
    NavTreeMgr* manager = treeManager();
    if (manager == nullptr) return 0;
    if (NavTree* tree = manager->treeOf(root)) {
        manager->showTree(tree->scrolledWindow());
        refreshRootButtons(this, root, 0);
    }
    return 0;
}

void ViewRoot::refresh(bool unmanageFirst) {
    NavTreeMgr* manager = treeManager();
    if (manager == nullptr) return;
    if (unmanageFirst) unmanageIcons();
    // Reset before counting, or repeated refreshes would add up.
    numRootNodes = 0;
    if (ObjectLst* roots = manager->roots()) {
        ObjectLstIter it(roots);
        while (auto* rootEntry = static_cast<RootEntry*>(it++)) {
            // Counted before the test below, so roots that already have an icon are included.
            ++numRootNodes;
            if (rootEntry->root != nullptr && !hasNode(rootEntry->root)) appendEntry(addViewNode(rootEntry->root));
        }
    }
    layoutRoots();
}

// Follows the manager's list rather than the order in which icons were added, so the strip matches
// the current order of roots.
void ViewRoot::layoutRoots() {
    NavTreeMgr* manager = treeManager();
    if (manager == nullptr || manager->roots() == nullptr) return;
    std::vector<Widget> chain;
    Widget previous = nullptr;
    ObjectLstIter it(manager->roots());
    while (auto* rootEntry = static_cast<RootEntry*>(it++)) {
        IconEntry* entry = nullptr;
        if (findNodeEntry(rootEntry->root, &entry) != 0 || entry->widget == nullptr) break;
        attachIcon(entry->widget, previous == nullptr ? 1 : 0, previous);
        chain.push_back(entry->widget);
        previous = entry->widget;
    }
    manageAll(chain);
}
