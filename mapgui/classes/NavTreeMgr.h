// The window that holds the navigation tree: one tree window per root view
// node with one in front, the strip of root icons to switch between them,
// an optional title box for dragging, and the measure of the trees' space.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/Reparent.h"
#include "qzobjectlst.h"

class NavTree;
class ViewNode;
class ViewRoot;

struct RootEntry {
    NavTree* tree = nullptr;
    ViewNode* root = nullptr;
};

class NavTreeMgr : public Reparent {
public:
    NavTreeMgr(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
               WindowGeometry geometry, Background background, ColourCode colourCode, bool hasBox, int* status);
    ~NavTreeMgr() override;

    int drag(WindowPosition* where) override;
    // Into a shell of its own, unless it already has one.
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    // 2: nothing is dropped into the manager.
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    // Tree windows and the roots strip; 11 for other kinds.
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    // Tree windows only (0 also when emptied); 11 for other kinds.
    int removeChild(ZrInterface* child) override;

    void addRoot(ViewNode* root);
    void removeRoot(ViewNode* root);
    NavTree* treeOf(ViewNode* node);
    void layoutTreeOf(ViewNode* node);
    void clearTreeOf(ViewNode* node);
    void forgetNode(ViewNode* node);
    void resizeTrees();
    void showTree(Widget tree);
    // The parent widget and the widget a new tree or strip aligns its top with.
    void childAttachment(ZrInterface* child, Widget* parentWidget, Widget* topWidget);
    void setTreesTopWidget(Widget w);
    ObjectLst* roots() const { return roots_; }
    // The band the title box takes at the top of the form; windows attached
    // to the form's top start below it, so the box stays reachable.
    static constexpr int kTitleBand = 30;
    int titleBand() const { return hasBox ? kTitleBand : 0; }
    Widget currentTree() const { return currentTree_; }

    Widget form = nullptr;  // also widget and work widget
    ViewRoot* rootStrip = nullptr;
    Widget currentTree_ = nullptr;  // the scrolled window of the tree in front
    Widget separator = nullptr;     // managed with two roots or more
    Widget drawingTree = nullptr;   // never mapped: its size is the trees' space
    bool hasBox = false;
    ClientType* clientRecord = nullptr;
    ObjectLst* roots_ = nullptr;  // of owned RootEntry, in order of adding

private:
    Cursor ownCursor_ = 0;  // the drag cursor of the trees, made once
};

// "resizeCallback" of the measuring area; clientData is the manager.
void resizeNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// "exposeCallback" of a tree's drawing area; clientData is the NavTree.
void drawLinksCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// Button press on empty tree space pops up the selected box's menu;
// clientData is the address of the tree's selected-box field.
void clipWidgetMenuHandler(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
