// The window of one root's navigation tree: a scrolled drawing area in which
// the tree drawing places the view nodes' boxes and draws the links, kept at
// least as large as the tree and centred after every layout.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/Reparent.h"

class TreeDrawing;
class ViewNode;

class NavTree : public Reparent {
public:
    // name and flag are not used; the manager sets the root later.
    NavTree(ZrInterface* parent, ViewNode* root, Cursor cursor, const char* name, int horizontalAnchor,
            int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
            unsigned char flag, int* status);
    ~NavTree() override;

    int drag(WindowPosition* where) override;
    // Not called for a tree window (it has no box to be dragged by).
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    // 2: every drop is refused.
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    int kind() override;

    void setRoot(ViewNode* root);
    // Sizes the drawing area for the tree and lays it out; nothing without a root.
    void layout();
    void clear();
    void drawLinks();
    void setSize(Dimension width, Dimension height);
    // Aligns the top with w's top, or attaches it to the form's top for null.
    void setTopWidget(Widget w);
    void forgetNode(ViewNode* node);
    Widget scrolledWindow() const { return scrolledWindow_; }

    ViewNode* root = nullptr;
    Widget scrolledWindow_ = nullptr;  // also the window's widget
    Widget drawingArea = nullptr;      // also the work widget
    TreeDrawing* drawing = nullptr;    // owned
    Widget selectedBox = nullptr;      // the box whose menu empty space pops up
    ViewNode* selectedNode = nullptr;
};
