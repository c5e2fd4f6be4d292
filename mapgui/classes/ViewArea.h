// The window in a main window's view-area pane that shows one view node's
// submap drawing at a time, with the ancestors strip on the left, the
// children strip along the bottom and the control pane in the corner; it
// hands the main window's menu bar over at every switch.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/Reparent.h"

class Main_win;
class MainWindow;
class Submap;
class ViewChildren;
class ViewNode;
class ViewScrolledBox;
class ViewStack;

class ViewArea : public LinkedWindow {
public:
    // node may be null (the first main window of a map waits for its submap).
    ViewArea(ZrInterface* parent, ViewNode* node, LinkedWindowOptions options, Cursor cursor, const char* name,
             int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
             ColourCode colourCode, int* status);
    ~ViewArea() override;

    int drag(WindowPosition* where) override;
    int detach(WindowPosition* where) override;
    // Gives the node up to the window that took it in a drop.
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    // One strip of each kind and one control pane; 4 for a second, 11 otherwise.
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    void raise() override;
    int removeChild(ZrInterface* child) override;

    ViewNode* currentNode() const { return currentNode_; }
    void displaySubmap(Submap* submap);
    // 0.
    int showNode(ViewNode* node);
    void switchTo(ViewNode* node);
    void showNodeFrom(ViewNode* node, ViewScrolledBox* strip);
    // False for a move under the node's own descendant.
    bool reparentNode(Submap* submap, ViewNode* newParent);
    void maximize();
    void minimize();
    void updateMaximizeButtons(Widget maximizeControl, Widget minimizeControl);
    void refreshStack(ViewNode* node);
    void refreshChildren(ViewNode* node);
    void refreshBoxes();
    void climbTo(ViewNode* node);
    void setBusy(bool on, Cursor cursor);
    // Makes the missing view nodes of the node's ancestor submaps and links
    // them like the submaps; the topmost becomes a root.
    void linkAncestors(ViewNode* node);
    // The holding shell's title: the current node's name.
    void updateTitle();

    // The box menu's items; clientData is the view area.
    static void maximizeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void minimizeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);

    ViewStack* viewStack = nullptr;
    ViewChildren* viewChildren = nullptr;
    ViewNode* currentNode_ = nullptr;  // not owned
    // Strips and control pane hidden, the drawing fills the view area.
    bool maximized = false;

private:
    // 0, or 11 when a strip has no work widget, or the attachment's answer.
    int layoutStrips();
    void createBoxMenu();
    void hidePrevious(ViewNode* previous);
    // The endings of every move to currentNode_: with its Main_win the node is
    // attached and gets the menu bar; without, the submap is displayed first.
    void moveTo(ViewNode* previous, ViewNode* node);
    void handOverMenuBar(ViewNode* previous);
    void giveMenuBar(Main_win* window, ViewNode* previous);
    MainWindow* mainWindow();
};
