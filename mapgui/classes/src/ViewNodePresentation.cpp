// How a view node shows: its container form inside a view area, its box in
// the navigation tree with the small map widget and the node menu, the
// shown/not shown colours, and the moves of the container between views.
#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "ViewNodeShared.h"
#include "WindowHold.h"
#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/PtrList.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "widgets/Qzmap.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrUtil.h"

using namespace viewnode;

namespace {

// The numbers are also the message numbers handed to catalogMessage with set 1, so changing one
// changes which text is fetched as well as which entry menuEntry finds.
enum { menuShow = 15, menuCloseWindow = 16, menuCloseSubmap = 17, menuCloseUnnecessary = 18 };

struct MenuEntry {
    int number;
    const char* text;
    XtCallbackProc callback;
};

// The order here is the order in which createNodeMenu hands the items to the popup.
// ViewScrolledBox.cpp has its own table with the same numbers, texts and callbacks for tree icons,
// so both have to change together if the two menus are to agree.
const MenuEntry kMenu[] = {
    {menuShow, "Show...", displayViewNavTreeCallbackFunction},
    {menuCloseWindow, "Close Window", closeWindowCallbackFunction},
    {menuCloseSubmap, "Close Submap, Descendents and Windows", closeSubmapAndWindowCallbackFunction},
    {menuCloseUnnecessary, "Close Unnecessary Submaps(Submap and its Descendents)", closeUnnecessaryCallbackFunction},
};

// An unknown number yields the first entry, "Show...", so the returned reference is valid for any
// argument. Callers pass one of the enumerators above.
const MenuEntry& menuEntry(int number) {
    for (const MenuEntry& e : kMenu)
        if (e.number == number) return e;
    return kMenu[0];
}

// The menu finds its item by the text on it, not by number. The path is therefore built with the
// same catalogMessage call that named the item in createNodeMenu; a different set, number or
// fallback text here would match nothing.
void setItemSensitive(Widget box, int number, bool sensitive) {
    if (box == nullptr) return;
    const MenuEntry& e = menuEntry(number);
    char* path[1] = {catalogMessage(1, e.number, e.text)};
    XzrSetMenuItemSensitive(box, path, 1, sensitive ? True : False);
}

// An unrealized widget has no X window yet, so there is nothing to map or unmap and the request is
// dropped, not remembered. rememberPlace takes account of this.
void mapWindow(Widget w, bool mapped) {
    if (w == nullptr || !XtIsRealized(w)) return;
    if (mapped)
        XMapWindow(XtDisplay(w), XtWindow(w));
    else
        XUnmapWindow(XtDisplay(w), XtWindow(w));
}

// A container that is not shown leaves its view's layout as well as the
// screen: a view keeps the container of every node it ever showed, and each
// managed one would be laid out again on every geometry change of the shown
// drawing, so an open would cost more with every submap opened before.
void showContainer(Widget container, bool shown) {
    // Xt destroys in two phases: a widget can be marked as being destroyed and still be in memory.
    // Such a container must not be managed, or have its window moved, any more.
    if (container == nullptr || container->core.being_destroyed) return;
    Widget parent = XtParent(container);
    if (parent == nullptr || parent->core.being_destroyed) return;
    if (shown) {
        // The window comes back from the hold before the container is managed and mapped; in the
        // other order it would be mapped while still lying outside its view.
        windowhold::giveBack(container);
        if (!XtIsManaged(container)) XtManageChild(container);
        // Managed already, it may still be unmapped from a move between views.
        mapWindow(container, true);
        return;
    }
    // Unmanaging already takes the window off the screen, so only a container that was unmanaged
    // before needs the explicit unmap.
    if (XtIsManaged(container))
        XtUnmanageChild(container);
    else
        mapWindow(container, false);
    // Its X window leaves the view's too, so that the server's work on the
    // shown one does not pass every container the view ever showed.
    windowhold::hold(container);
}

// Either sign is enough: the node's own flag or the answer of its submap, when it has one. The
// result decides which closing items of the menus stay greyed.
bool isRootNode(const ViewNode* node) {
    return node->isRootMap != 0 || (node->submap_ != nullptr && node->submap_->isRootSubmap());
}

// The drawn icon handed to the box, which keeps the outline and the label.
void copyIconToBox(Widget box, Widget map, int handle) {
    if (box == nullptr || map == nullptr) return;
    // Zeroed first, so that after a failed look-up the parts that were not made are null and can
    // be passed to the release calls below without harm.
    QzmapDragImage image{};
    if (QzmapGetDragImage(map, handle, &image) == 0) {
        // On success the arrays and the label go over to the box, and the return that follows
        // keeps them from being released here as well.
        XzrDragSetSymbol(box, image.bitmap, image.mask, image.interior, image.edge, image.status, image.count,
                         image.size, image.points, image.arcs, image.label, image.labelX, image.labelY,
                         image.labelBoxX, image.labelBoxY, image.labelBoxWidth, image.labelBoxHeight,
                         image.labelColor, image.labelBackground);
        return;
    }
    // A look-up that failed half way may have made some of the parts.
    XtFree(reinterpret_cast<char*>(image.points));
    XtFree(reinterpret_cast<char*>(image.arcs));
    free(image.label);
}

// Puts a drawing of the box's full size inside it, adds the node's icon to that drawing and copies
// the drawn result back to the box. It reads the size from the box, so the box must exist with its
// width and height set.
void createMapWidget(ViewNode* node, Widget box) {
    Dimension width = 0, height = 0;
    XtVaGetValues(box, XmNwidth, &width, XmNheight, &height, nullptr);
    // A fifth of the shorter side, in whole pixels: a box of 60 by 60 gives 12, one of 90 by 48
    // gives 9.
    const int radius = std::min(width, height) / 5;
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    XtSetArg(args[n], const_cast<char*>("holdingFactor"), 0), ++n;
    XtSetArg(args[n], const_cast<char*>("mapRadius"), radius), ++n;
    node->mapWidget = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("MapWidget"),
                                            QzmapWidgetClass, box, args, n);
    if (node->mapWidget == nullptr) return;
    int shape = 0, picture = 0, a = 0, b = 0, status = 0;
    char* label = nullptr;
    MapSymbol* symbol = nullptr;
    node->iconParameters(&shape, &picture, &a, &b, &status, &label, &symbol);
    const Settings s = settings();
    // The icon goes 40 percent across and a quarter down, which is 24 and 15 for the default node
    // of 60 by 60. The multiplication comes first because 40 / 100 alone is zero in whole numbers.
    const int handle = QzmapAddIcon(node->mapWidget, shape, picture, s.nodeWidth * 40 / 100, s.nodeHeight / 4,
                                    static_cast<Boolean>(a), b, status, label, symbol);
    copyIconToBox(box, node->mapWidget, handle);
}

// The list, its items and their names live only for this call, while the node stays behind as the
// client data of the menu callbacks.
void createNodeMenu(ViewNode* node, Widget box) {
    PtrList* items = ptrListCreate();
    for (const MenuEntry& e : kMenu) {
        auto* item = new XzrPopupItem;
        // Duplicated so that the item owns its text and the loop below can free it whatever
        // catalogMessage returned.
        item->name = strdup(catalogMessage(1, e.number, e.text));
        item->callback = e.callback;
        item->clientData = node;
        ptrListAppend(items, item);
    }
    XzrBoxCreatePopupMenu(box, node->iconDescription_.name, items, colour(box, settings().defaultColor));
    // This walk frees the items but leaves their stale pointers in the list, so the list may only
    // be destroyed after it, not read again.
    PtrListIter* it = ptrListIterCreate(items);
    for (void* p = ptrListIterNext(it); p != nullptr; p = ptrListIterNext(it)) {
        auto* item = static_cast<XzrPopupItem*>(p);
        free(item->name);
        delete item;
    }
    ptrListIterDestroy(it);
    ptrListDestroy(items);
}

// Brings the node's tree box and its icons in other boxes in line with the display state. With
// shown 1 they take the shown colour and Close Window becomes available; with 0 both are undone. A
// root node keeps Close Window greyed in either state.
void updateDisplayColours(ViewNode* node, int shown) {
    const Settings s = settings();
    Widget colourWidget = node->container_;
    // Converting a colour name needs a widget. A node that was never opened has no container, so
    // the shell's work widget stands in for it.
    if (colourWidget == nullptr && _displayShellPtr != nullptr) colourWidget = _displayShellPtr->workWidget();
    const Pixel state = colour(colourWidget, shown == 1 ? s.shownColor : s.notShownColor);
    const bool sensitive = !isRootNode(node) && shown != 0;
    if (node->treeBox_ != nullptr) {
        XtVaSetValues(node->treeBox_, "statusColor", state, nullptr);
        setItemSensitive(node->treeBox_, menuCloseWindow, sensitive);
    }
    forEachSymbolWidget(node, [&](SymbolWidget* record) {
        if (record->widget == nullptr) return;
        if (record->window != nullptr && record->window->isTreeBox()) {
            // The roots strip always shows its icons as not shown.
            setItemSensitive(record->widget, menuCloseWindow, sensitive);
            XtVaSetValues(record->widget, "statusColor", colour(colourWidget, s.notShownColor), nullptr);
        } else {
            XtVaSetValues(record->widget, "statusColor", state, nullptr);
        }
    });
}

// Mirrors the XtAddCallback calls in place: Xt removes an entry only if both the procedure and the
// client data match, so a callback added there needs its counterpart here.
void removeBoxCallbacks(ViewNode* node, Widget box) {
    XtRemoveCallback(box, const_cast<char*>("buttonUpCallback"), selectNavTreeCallbackFunction, node);
    XtRemoveCallback(box, const_cast<char*>("buttonDownUpCallback"), selectNavTreeCallbackFunction, node);
    XtRemoveCallback(box, const_cast<char*>("doubleClickCallback"), displayViewNavTreeCallbackFunction, node);
    XtRemoveCallback(box, const_cast<char*>("dropCallback"), dropWidgetNavTreeCallbackFunction, node);
}

void raiseView(ViewNode* node) {
    if (node->view_ != nullptr) node->view_->raise();
}

}  // namespace

// ---- the container in a view ---------------------------------------------------------------

void ViewNode::attachToView(ZrInterface* view) {
    // Three cases follow: no container yet, a container already in this view, and one that has to
    // move over from another view. The moved one stays unmapped until setDisplayState at the end
    // shows it.
    Widget work = applicationWidgetOf(view);
    if (container_ == nullptr) {
        if (work != nullptr) {
            Arg args[9];
            Cardinal n = 0;
            // Attached on all four sides, the container follows the size of the view's work area.
            // The args array has exactly nine slots for the nine resources, so another one needs a
            // larger array.
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
            XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
            XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
            XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
            XtSetArg(args[n], XmNtopPosition, 0), ++n;
            XtSetArg(args[n], XmNleftPosition, 0), ++n;
            XtSetArg(args[n], XmNrightPosition, 0), ++n;
            XtSetArg(args[n], XmNbottomPosition, 0), ++n;
            XtSetArg(args[n], XmNbackground, XzrConvertColor(work, "white")), ++n;
            container_ = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("ViewNode"),
                                               xmFormWidgetClass, work, args, n);
        }
        // Recorded even if the view had no application widget and no container was made; a later
        // call then comes through this branch again and can create it.
        view_ = view;
    } else if (view == view_) {
        showContainer(container_, true);
    } else {
        view_ = view;
        // view_ already names the new view here, so the old parent is read from the widget itself.
        reparentWidget(XtParent(container_), work, container_);
    }
    setDisplayState(1);
}

// Stores the state before anything else. The titles are refreshed only for a node that is being
// shown and has both a container and a submap.
void ViewNode::setDisplayState(int state) {
    displayState_ = state;
    if (container_ != nullptr) {
        if (state != 0) {
            showContainer(container_, true);
            if (submap_ != nullptr) {
                submap_->updateMapTitle(nullptr);
                submap_->updateTitle();
            }
        } else {
            showContainer(container_, false);
        }
    }
    // Done without a container too, since the tree box and the icons show the state of nodes that
    // have none.
    updateDisplayColours(this, state);
}

// Brings a node that is not shown into a view; one that is shown already is only raised, even if
// another view was asked for. Without a view the display shell is asked to show the submap.
void ViewNode::moveToView(ZrInterface* view) {
    if (displayState_ != 0) {
        raiseView(this);
        return;
    }
    if (view != nullptr && view == view_) {
        if (ViewArea* area = viewAreaOf(view)) area->switchTo(this);
    } else if (view != nullptr) {
        // The old parent is derived from view_, so the move has to come before view_ is
        // overwritten.
        if (view_ != nullptr && container_ != nullptr)
            reparentWidget(applicationWidgetOf(view_), applicationWidgetOf(view), container_);
        view_ = view;
        if (ViewArea* area = viewAreaOf(view)) area->switchTo(this);
    } else if (_displayShellPtr != nullptr && submap_ != nullptr) {
        _displayShellPtr->showSubmap(submap_, nullptr);
    }
}

// Walks the whole subtree, children first, and goes below nodes that are not in oldView
// themselves, because their descendants may be.
void ViewNode::replaceView(ViewNode* root, ZrInterface* oldView, ZrInterface* newView) {
    if (root == nullptr) return;
    ObjectLstIter it(root->children_);
    for (void* p = it++; p != nullptr; p = it++) replaceView(static_cast<ViewNode*>(p), oldView, newView);
    if (root->view_ != oldView) return;
    // With a null newView the container stays where it is and only the node's link to the view is
    // cleared.
    if (newView != nullptr && root->container_ != nullptr)
        reparentWidget(applicationWidgetOf(oldView), applicationWidgetOf(newView), root->container_);
    root->view_ = newView;
}

void ViewNode::reparentWidget(Widget oldParent, Widget newParent, Widget child) {
    // oldParent is only checked: a null on either side means there is no place to move from or to,
    // and the child is left mapped as it was.
    if (oldParent == nullptr || newParent == nullptr || child == nullptr) return;
    // Moved unmapped: the caller maps it once it is the shown one.
    mapWindow(child, false);
    XzrReparentWidget(child, newParent);
    // Its X window now lies under the new parent's.
    windowhold::forget(child);
}

void ViewNode::setBusy(bool on, Cursor cursor) {
    if (ViewArea* area = viewAreaOf(view_)) area->setBusy(on, cursor);
}

// ---- the box in the navigation tree ------------------------------------------------------------

void ViewNode::place(Widget drawingArea, int x, int y, unsigned char mark) {
    (void)mark;
    // A box that exists is moved and brought up to date; otherwise one is built, with its
    // callbacks, drawing and menu. A layout can therefore call this for every node, whether it was
    // laid out before or not.
    const Settings s = settings();
    const char* stateColour = displayState_ != 0 ? s.shownColor : s.notShownColor;
    if (treeBox_ != nullptr) {
        // The remembered values count only if they were taken from this very box. For another one
        // the colour and the mapping are set again, whatever they say.
        const bool same = placedBox_ == treeBox_;
        // Moved straight, without asking the drawing area: the tree's layout
        // has sized the area before placing any box, and the area's own
        // geometry handling would pass every box of the tree at each box
        // moved (a layout moves them all when the tree grows), and grow or
        // shrink the area to the boxes against the size it was given.
        if (treeBox_->core.x != x || treeBox_->core.y != y)
            XtMoveWidget(treeBox_, static_cast<Position>(x), static_cast<Position>(y));
        if (!same || placedState_ != displayState_)
            XtVaSetValues(treeBox_, "statusColor", colour(treeBox_, stateColour), nullptr);
        if (!same || !placedMapped_) mapWindow(treeBox_, true);
        rememberPlace(treeBox_, x, y);
        return;
    }
    if (drawingArea == nullptr) return;
    // Ten slots are exactly enough when a menu font is set; without one nine are used and the box
    // keeps its own default font.
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, static_cast<Dimension>(width_)), ++n;
    XtSetArg(args[n], XmNheight, static_cast<Dimension>(height_)), ++n;
    XtSetArg(args[n], XmNx, static_cast<Position>(x)), ++n;
    XtSetArg(args[n], XmNy, static_cast<Position>(y)), ++n;
    XtSetArg(args[n], const_cast<char*>("statusColor"), colour(drawingArea, stateColour)), ++n;
    XtSetArg(args[n], const_cast<char*>("fileName"), iconDescription_.fileName), ++n;
    XtSetArg(args[n], const_cast<char*>("iconType"), iconDescription_.iconType), ++n;
    if (s.menuFont != nullptr) XtSetArg(args[n], const_cast<char*>("boxMenuFontList"), s.menuFont), ++n;
    XtSetArg(args[n], XmNbackground, colour(drawingArea, s.defaultColor)), ++n;
    XtSetArg(args[n], const_cast<char*>("attachSelf"), True), ++n;
    treeBox_ = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("boxTool"),
                                     xzrBoxWidgetClass, drawingArea, args, n);
    if (treeBox_ == nullptr) return;
    // Recorded once the box exists, so that shownAt can answer for it from the first layout on.
    rememberPlace(treeBox_, x, y);
    XtAddCallback(treeBox_, const_cast<char*>("buttonUpCallback"), selectNavTreeCallbackFunction, this);
    XtAddCallback(treeBox_, const_cast<char*>("buttonDownUpCallback"), selectNavTreeCallbackFunction, this);
    XtAddCallback(treeBox_, const_cast<char*>("doubleClickCallback"), displayViewNavTreeCallbackFunction, this);
    XtAddCallback(treeBox_, const_cast<char*>("dropCallback"), dropWidgetNavTreeCallbackFunction, this);
    // The drawing and the menu both hang on the finished box. The menu has to come before the loop
    // below, which walks the popups of the box and would miss a menu made later.
    createMapWidget(this, treeBox_);
    createNodeMenu(this, treeBox_);
    // A box of every node the tree ever laid out: its menu waits among the
    // held windows rather than among the root's children until it pops up.
    for (Cardinal i = 0; i < treeBox_->core.num_popups; ++i) windowhold::holdWhileDown(treeBox_->core.popup_list[i]);
    // A new box waits for the next display-state change to offer closing.
    setItemSensitive(treeBox_, menuCloseWindow, false);
    // updateDisplayColours changes only Close Window, so the two items greyed here for a root are
    // not enabled again in this code.
    if (isRootNode(this)) {
        setItemSensitive(treeBox_, menuCloseSubmap, false);
        setItemSensitive(treeBox_, menuCloseUnnecessary, false);
    }
}

// The box is kept and only unmapped. Clearing placedMapped_ makes the next place map it again even
// if its position and state have not changed.
void ViewNode::hide() {
    mapWindow(treeBox_, false);
    placedMapped_ = false;
}

// True when placing the box at this spot would change nothing. A box placed at 40, 120 while its
// node was closed answers false once the node is open, since placedState_ is 0 and displayState_
// is 1, and so it still gets its new colour.
bool ViewNode::shownAt(int x, int y) const {
    return treeBox_ != nullptr && placedBox_ == treeBox_ && placedMapped_ && placedX_ == x && placedY_ == y &&
           placedState_ == displayState_;
}

// A node without a box counts as hidden. A box that was not the one last placed counts as visible,
// because nothing is remembered about it.
bool ViewNode::hidden() const { return treeBox_ == nullptr || (placedBox_ == treeBox_ && !placedMapped_); }

// mapWindow does nothing before the box is realized, so placedMapped_ stays false then and the
// next place tries the mapping again.
void ViewNode::rememberPlace(Widget box, int x, int y) {
    placedBox_ = box;
    placedX_ = x;
    placedY_ = y;
    placedState_ = displayState_;
    placedMapped_ = box != nullptr && XtIsRealized(box);
}

// Goes through the children before the node itself, and does nothing at all if the navigation tree
// is not present.
void ViewNode::destroyTreeBoxes(ViewNode* root) {
    if (root == nullptr || !settings().navTreePresent) return;
    ObjectLstIter it(root->children_);
    for (void* p = it++; p != nullptr; p = it++) destroyTreeBoxes(static_cast<ViewNode*>(p));
    if (root->treeBox_ != nullptr) {
        // A box already on its way out, for instance along with its parent, is not destroyed a
        // second time; only the pointer is dropped.
        if (!XzrIsBeingDestroyed(root->treeBox_))
            wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", root->treeBox_);
        root->treeBox_ = nullptr;
    }
}

// Lets go of the box without destroying it. The callbacks go first because they carry this node as
// client data, and mapWidget goes too because it is a child of the box.
void ViewNode::forgetTreeBox() {
    if (treeBox_ == nullptr) return;
    removeBoxCallbacks(this, treeBox_);
    treeBox_ = nullptr;
    mapWidget = nullptr;
}

// ---- callbacks of the tree box and the node menu -------------------------------------------------

void selectNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    (void)w, (void)callData;
    // A click on the box only raises the view of a shown node. Opening a closed one takes the
    // double click or the menu.
    auto* node = static_cast<ViewNode*>(clientData);
    if (node != nullptr && node->displayState_ != 0) raiseView(node);
}

// Serves both the double click and "Show...". The node's boxes are told after the submap is
// displayed, and only if there is a parent submap node to name.
void displayViewNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    (void)w, (void)callData;
    auto* node = static_cast<ViewNode*>(clientData);
    if (node == nullptr) return;
    if (node->displayState_ != 0) {
        raiseView(node);
        return;
    }
    if (node->submap_ == nullptr) return;
    node->submap_->display(nullptr);
    if (ViewNode* parent = parentSubmapNode(node->submap_)) tellViewChanged(node, parent, false);
}

void dropWidgetNavTreeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    auto* node = static_cast<ViewNode*>(clientData);
    auto* drop = static_cast<XzrDragDropCallbackStruct*>(callData);
    if (node == nullptr || drop == nullptr) return;
    if (node->displayState_ != 0) {
        raiseView(node);
        return;
    }
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr) return;
    // Stored before the way of showing is chosen, so the drop point is already in the node when
    // the view area or the shell takes over.
    node->placement_ = WindowPosition{drop->x, drop->y, 0};
    Display* display = XtDisplay(w);
    ViewArea* area = nullptr;
    // A drop on the root window hit no window of the program, so the look-up is skipped, area
    // stays null and the node is shown through the shell.
    if (drop->window != RootWindow(display, DefaultScreen(display))) {
        if (MainWindow* main = shell->findMainWindowByWindow(drop->window)) area = main->findViewArea();
    }
    if (area != nullptr) {
        if (ViewNode* parent = parentSubmapNode(node->submap_)) node->reparentSubmap(node->submap_, parent);
        area->showNode(node);
    } else {
        // The link to the earlier view is cut before the shell is asked to show the node.
        node->view_ = nullptr;
        shell->showViewNode(node);
    }
    if (ViewNode* parent = parentSubmapNode(node->submap_)) tellViewChanged(node, parent, false);
}

namespace {

// The three closing callbacks differ only in the command they pass; the shell does the closing.
// Without a node or a shell nothing happens.
void windowCommand(XtPointer clientData, char command) {
    auto* node = static_cast<ViewNode*>(clientData);
    if (node != nullptr && _displayShellPtr != nullptr) _displayShellPtr->submapWindowCommand(node->submap_, command);
}

}  // namespace

void closeWindowCallbackFunction(Widget, XtPointer clientData, XtPointer) { windowCommand(clientData, submapCloseWindow); }

void closeSubmapAndWindowCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    windowCommand(clientData, submapCloseDescendants);
}

void closeUnnecessaryCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    windowCommand(clientData, submapCloseUnnecessary);
}
