// Strips of view icons: ViewScrolledBox makes and drops the icons of view
// nodes and registers them with their nodes; its subclasses show the
// children of a view area's node (ViewChildren), its ancestors (ViewStack)
// and the roots of the navigation tree (ViewRoot). Icons of nodes that leave
// a strip are only unmanaged and come back when the node returns.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

#include "classes/ScrolledBox.h"

class ViewNode;

class ViewScrolledBox : public ScrolledBox {
public:
    ViewScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                    WindowGeometry geometry, Background background, ColourCode colourCode, int orientation);
    ~ViewScrolledBox() override;

    // The icon was dropped on the desktop: its node opens in a window of its own.
    int detach(WindowPosition* where) override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;
    // A node with a managed icon here shows another submap (newParent: that
    // submap's node, or null).
    virtual void viewChanged(ViewNode* node, ViewNode* newParent);

    // A new unmanaged icon for the node, registered with it; the caller
    // appends the entry.
    IconEntry* addViewNode(ViewNode* node);
    // Drops the node's icon, re-linking its right neighbour on a horizontal strip.
    void removeViewNode(ViewNode* node);
    bool hasNode(ViewNode* node);
    // 0, or 6.
    int findNodeEntry(ViewNode* node, IconEntry** entry);
    // One XtUnmanageChildren for every managed icon.
    void unmanageIcons();
    ViewNode* lastNode() const { return lastNode_; }
    ZrInterface* owner() const { return owner_; }
    bool isTreeBox() const { return treeMode; }
    // Whether candidate is a proper ancestor of node; false when either is null.
    static bool isAncestor(ViewNode* node, ViewNode* candidate);

    // Icon callbacks; clientData is the box.
    static void dragCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void dropCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);

    ZrInterface* owner_ = nullptr;  // the view area, or the navigation tree manager
    ViewNode* lastNode_ = nullptr;  // the node whose icon was last dropped
    ViewNode* baseNode = nullptr;   // whose children or ancestors are shown

protected:
    // The drop handling shared by the three strips.
    int dropIcon(Widget icon, XtPointer callData);
    // A node not shown opens in a window of its own (replaceView false).
    static void openElsewhere(ViewNode* node);
    static bool replacesView();
    // Manages the icons together; nothing for none.
    static void manageAll(const std::vector<Widget>& icons);

private:
    Widget createIcon(ViewNode* node);
    void createMapIcon(Widget icon, ViewNode* node);
    void storeIconSymbol(Widget icon, Widget map, int handle);

    ClientType dropClient_{};  // the box as the dragged window of its icons' drops
};

// The children of the node shown in the owner view area, first child first.
class ViewChildren : public ViewScrolledBox {
public:
    ViewChildren(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                 WindowGeometry geometry, Background background, ColourCode colourCode, ViewNode* node,
                 int* status);

    int drag(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int kind() override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;
    void viewChanged(ViewNode* node, ViewNode* newParent) override;

    void addChildren(ViewNode* node);
    void layoutChildren();
    // Follows the node that the owner view area now shows.
    void refresh();
};

// The ancestors of the node shown in the owner view area, the root first.
class ViewStack : public ViewScrolledBox {
public:
    ViewStack(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
              WindowGeometry geometry, Background background, ColourCode colourCode, ViewNode* node, int* status);

    int drag(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    // A view area or view strip dropped on the stack; 10 for other kinds.
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    int kind() override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;
    void viewChanged(ViewNode* node, ViewNode* newParent) override;

    void addAncestors(ViewNode* node);
    // Manages the icons from `from` up to (not including) stop, chained root first.
    void showChain(ViewNode* from, ViewNode* stop);
    // 0; 5 without icons or when upTo is not from or above it; 6 when an icon
    // between is missing.
    int hideChain(ViewNode* from, ViewNode* upTo);
    void setBaseNode(ViewNode* node);
    void climbTo(ViewNode* node);

    ViewNode* topNode = nullptr;  // the parent of baseNode
};

// The roots of the navigation tree; the root whose tree is shown highlighted.
class ViewRoot : public ViewScrolledBox {
public:
    ViewRoot(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
             WindowGeometry geometry, Background background, ColourCode colourCode, int* status);

    int drag(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int kind() override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;

    // Counts the roots into numRootNodes and gives every root an icon.
    void refresh(bool unmanageFirst);
    void layoutRoots();
};

// The roots counted by the last refresh of the roots strip.
extern int numRootNodes;
