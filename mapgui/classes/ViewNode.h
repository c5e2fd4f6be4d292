// The nodes of the navigation tree. Node is a drawn tree's node with its
// links and size; ViewNode stands for one opened submap: it holds the
// submap's drawing in its container, mirrors the submap's place among the
// submaps, carries status, label and shape to its box in the tree and to its
// icons in other windows, and offers the node menu.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/ZrInterface.h"
#include "qzobjectlst.h"

class Main_win;
class MapSymbol;
class Submap;
class ViewScrolledBox;

class Node {
public:
    // With a parent, the node becomes its last child.
    Node(Node* parent, int width, int height, int frameThickness);

    // Shows the node with its top-left corner at x, y in a tree's drawing area.
    virtual void place(Widget drawingArea, int x, int y, unsigned char mark) = 0;
    virtual void hide() = 0;
    // Whether the node shows at x, y as its last place left it, so that a
    // layout need not touch it.
    virtual bool shownAt(int x, int y) const {
        (void)x;
        (void)y;
        return false;
    }
    // Whether the node is known to show nowhere (hidden, or never placed).
    virtual bool hidden() const { return false; }

    // Appends the child to the sibling chain and the list (its parent link
    // is the caller's).
    void addChild(Node* child);
    void removeChild(Node* child);
    // Leaves the old parent; becomes the last child of the new one (null: a root).
    void setParent(Node* parent);
    void setFirstChild(Node* node) { firstChild_ = node; }
    Node* parent() const { return parent_; }
    Node* firstChild() const { return firstChild_; }
    Node* leftSibling() const { return leftSibling_; }
    Node* rightSibling() const { return rightSibling_; }
    ObjectLst* children() const { return children_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int frameThickness() const { return frameThickness_; }
    int hasChildren() const { return firstChild_ != nullptr ? 1 : 0; }
    int hasLeftSibling() const { return leftSibling_ != nullptr ? 1 : 0; }
    int hasRightSibling() const { return rightSibling_ != nullptr ? 1 : 0; }
    int isLeaf() const { return firstChild_ == nullptr ? 1 : 0; }

    Node* parent_ = nullptr;
    Node* firstChild_ = nullptr;
    Node* leftSibling_ = nullptr;
    Node* rightSibling_ = nullptr;
    ObjectLst* children_ = nullptr;  // in sibling order; the nodes are not owned
    int width_ = 0;
    int height_ = 0;
    int frameThickness_ = 0;  // pixels below the node where link lines start

protected:
    // Not virtual: nodes are deleted as what they are (ViewNode), never as
    // Node. Frees the list object only.
    ~Node();
};

// Special shapes of a node's icon, drawn by the map widget itself.
enum {
    nodeShapeRootMap = -1,
    nodeShapeNoSymbol = -2,
    nodeShapeMetaConnection = -3,
    nodeShapeConnection = -4
};

// What box widgets show for a node: the submap's name and background.
struct IconDescription {
    char* name = nullptr;      // owned copy of the submap's name
    int iconType = 0;          // 0 with background graphics, else 1
    int iconColor = 0;         // likewise
    char* fileName = nullptr;  // owned copy of the background file, or null
};

// An icon of the node in another window's icon box; the first child of the
// icon widget is a map widget whose first icon is the node's.
struct SymbolWidget {
    ViewScrolledBox* window = nullptr;
    Widget widget = nullptr;
};

class ViewNode final : public Node {
public:
    // Always made without a parent; linked later.
    ViewNode(Node* parent, Submap* submap);
    ~ViewNode();
    ViewNode(const ViewNode&) = delete;
    ViewNode& operator=(const ViewNode&) = delete;

    void place(Widget drawingArea, int x, int y, unsigned char mark) override;
    void hide() override;
    bool shownAt(int x, int y) const override;
    bool hidden() const override;

    // Tree changes.
    void linkUnder(ViewNode* newParent);
    // Follows the submap to a new parent submap (null: the node becomes a root).
    void showSubmap(Submap* parentSubmap);
    // Moves the submap's node under newParent through the node's view; false
    // when that would put it under its own descendant.
    bool reparentSubmap(Submap* submap, ViewNode* newParent);

    // Status, label and shape of every icon of the node.
    void setStatus(int status);
    void setLabel(const char* label);
    void setShape(int shape, int picture);
    // The icon for the node: from the submap's symbol on the parent submap,
    // or a special shape. a and b are always 0.
    void iconParameters(int* shape, int* picture, int* a, int* b, int* status, char** label, MapSymbol** symbol);
    void updateName();
    void addSymbolWidget(ViewScrolledBox* window, Widget widget);
    // 0, or 5 when the box holds no icon of the node.
    int removeSymbolWidget(ViewScrolledBox* window);

    // Presentation.
    void attachToView(ZrInterface* view);
    void setDisplayState(int state);
    void moveToView(ZrInterface* view);
    void setBusy(bool on, Cursor cursor);
    void forgetTreeBox();
    void rememberPlace(Widget box, int x, int y);
    void setTreeBox(Widget box) { treeBox_ = box; }
    // Destroys the tree boxes of the subtree, children first.
    static void destroyTreeBoxes(ViewNode* root);
    // Every node of the subtree shown in oldView moves to newView.
    static void replaceView(ViewNode* root, ZrInterface* oldView, ZrInterface* newView);
    // Moves a widget with its children to another parent widget.
    static void reparentWidget(Widget oldParent, Widget newParent, Widget child);

    Submap* submap() const { return submap_; }
    ZrInterface* view() const { return view_; }
    int displayState() const { return displayState_; }
    Main_win* mainWin() const { return mainWin_; }
    Widget container() const { return container_; }
    Widget treeBox() const { return treeBox_; }
    IconDescription* iconDescription() { return &iconDescription_; }
    ObjectLst* symbolWidgets() const { return symbolWidgets_; }
    WindowPosition* placement() { return &placement_; }
    // The window that holds the node's view (its main window), or null.
    ZrInterface* windowWidget();
    void setView(ZrInterface* view) { view_ = view; }
    void setMainWin(Main_win* mainWin) { mainWin_ = mainWin; }
    void setPlacement(WindowPosition where) { placement_ = where; }

    ZrInterface* view_ = nullptr;  // a view area, or null
    Submap* submap_ = nullptr;
    IconDescription iconDescription_{};
    ObjectLst* symbolWidgets_ = nullptr;  // of owned SymbolWidget
    int displayState_ = 0;                // 1 while shown in its view
    Widget container_ = nullptr;          // the form "ViewNode" holding the drawing
    Main_win* mainWin_ = nullptr;
    WindowPosition placement_{};          // where the next window for it opens
    Widget treeBox_ = nullptr;
    // What the last place gave treeBox_ (placedBox_): a layout sets again
    // only the boxes that moved or changed state, so an open costs the boxes
    // it moves, not the whole tree.
    Widget placedBox_ = nullptr;
    int placedX_ = 0, placedY_ = 0, placedState_ = -1;
    bool placedMapped_ = false;
    Widget mapWidget = nullptr;
    int iconFromSymbol = 0;
    int picture = 0;
    int shape = nodeShapeNoSymbol;
    int status = 0;
    int isRootMap = 0;
    int beingDestroyed = 0;
};

// The node's tree box and node menu; clientData is the view node.
void selectNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
void displayViewNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// callData is the box's XzrDragDropCallbackStruct.
void dropWidgetNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
void closeWindowCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
void closeSubmapAndWindowCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
void closeUnnecessaryCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
