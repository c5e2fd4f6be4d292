// The editing modes with their cursors, the graph's callbacks, the
// connections and deletions, and the popup menus.
#include <X11/xpm.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include <cassert>
#include <vector>

#include "Arc.h"
#include "Graph.h"
#include "MessageBoxes.h"
#include "NodePictures.h"
#include "dnode.h"
#include "esemsg.h"
#include "rsDomain.h"
#include "rsEditWin.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

namespace {

// Turns clicks on the graph into changes of the document. A mode method sets mode_ and the
// matching cursor, and the graph's selection callbacks read mode_ to choose between deleting and
// connecting. Connecting takes two clicks: the first node is kept in pendingSource_, the second
// goes to PerformConnect. The popup menus reach the delete methods through popupLine_ and
// popupNode_, which postMenu fills before it shows a menu. A line exists as an arc widget, an
// rsGuiLine and a link between dnodes, so adding or deleting one has to deal with all three.
struct CursorSpot {
    int x, y;
};
// Hot spots indexed by mode_: picking the source (mode 3) uses {10, 54}. Entry 0 is a filler that
// keeps index and mode equal, since SetCursor returns for mode 0 before reading the table. A new
// mode needs an entry here and a wider range check there.
const CursorSpot kSpots[] = {{0, 0}, {19, 38}, {9, 21}, {10, 54}, {64, 54}};

// Graph widgets carry the editor's object as XmNuserData. The cast is unchecked, so T must be the
// type stored there: rsGuiNode for nodes, rsGuiLine for arcs. A null widget gives null.
template <typename T>
T* userDataOf(Widget w) {
    XtPointer data = nullptr;
    if (w) XtVaGetValues(w, XmNuserData, &data, nullptr);
    return static_cast<T*>(data);
}

// Whether the editor node still shows a node of the graph: a nested loop
// may have let the operator delete it meanwhile.
bool stillShown(Widget graph, rsGuiNode* node) {
    // Addresses are compared and `node` is never read through, so a node that has already been
    // deleted can be asked about.
    if (node == nullptr) return false;
    int n = 0;
    WidgetList nodes = XmGraphGetNodes(graph, &n);
    for (int i = 0; i < n; ++i)
        if (userDataOf<rsGuiNode>(nodes[i]) == node) return true;
    return false;
}

}  // namespace

void rsEditWin::SetDelConnMode(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    self->document_->unselectAll();
    self->mode_ = 1;
    self->pendingSource_ = nullptr;
    self->SetCursor(1);
}

void rsEditWin::SetDelNodeMode(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    self->mode_ = 2;
    self->SetCursor(2);
    self->document_->unselectAll();
}

void rsEditWin::SetPickConnFromMode(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    self->pendingSource_ = nullptr;
    self->document_->unselectAll();
    self->mode_ = 3;
    self->SetCursor(3);
}

// Mode 4, entered from NodeSelected once the source is known; the next single node selected
// becomes the destination.
void rsEditWin::SetPickConnToMode(rsGuiNode* source) {
    mode_ = 4;
    pendingSource_ = source;
    SetCursor(4);
    document_->unselectAll();
}

void rsEditWin::SetNormalMode() {
    RS_TRACE << "Back to normal..." << std::endl;
    mode_ = 0;
    pendingSource_ = nullptr;
    // XtWindow is 0 until the graph is realized, and Xlib needs a real window here.
    if (XtWindow(graph_)) XUndefineCursor(XtDisplay(graph_), XtWindow(graph_));
}

void rsEditWin::ResetCursor(Widget, XtPointer client, XtPointer) { check(client)->SetNormalMode(); }

Pixel rsEditWin::GetColor(Widget w, const char* name) {
    Display* dpy = XtDisplay(w);
    Colormap cmap = 0;
    XtVaGetValues(w, XmNcolormap, &cmap, nullptr);
    XColor screen{}, exact{};
    if (!XAllocNamedColor(dpy, cmap, name, &screen, &exact)) {
        std::printf("Warning: Couldn't allocate color %s\n", name);
        return BlackPixel(dpy, DefaultScreen(dpy));
    }
    return screen.pixel;
}

void rsEditWin::SetCursor(int mode) {
    Display* dpy = XtDisplay(graph_);
    Window win = XtWindow(graph_);
    if (!win) return;
    if (mode == 0) {
        XUndefineCursor(dpy, win);
        return;
    }
    if (mode < 1 || mode > 4) {
        AOT_ERROR << "Invalid Cursor Mode " << mode << std::endl;
        XUndefineCursor(dpy, win);
        return;
    }
    XColor bg{}, fg{};
    bg.pixel = GetColor(graph_, "white");
    // A pixmap cursor takes its colours from the RGB fields, which run to 65535: 65000 is nearly
    // full white, while fg keeps its zeroes and so is black.
    bg.red = bg.green = bg.blue = 65000;
    fg.pixel = GetColor(graph_, "black");
    XpmAttributes attrs{};
    // XCreatePixmapCursor accepts only pixmaps of depth 1, so Xpm is told not to use the window's
    // depth.
    attrs.depth = 1;
    attrs.valuemask = XpmDepth;
    Pixmap shape = 0, shapeMask = 0, mask = 0, maskMask = 0;
    XpmCreatePixmapFromData(dpy, win, const_cast<char**>(cursorShapeData(mode)), &shape, &shapeMask, &attrs);
    XpmAttributes attrs2{};
    attrs2.depth = 1;
    attrs2.valuemask = XpmDepth;
    XpmCreatePixmapFromData(dpy, win, const_cast<char**>(cursorMaskData(mode)), &mask, &maskMask, &attrs2);
    if (shape) {
        Cursor c = XCreatePixmapCursor(dpy, shape, maskMask, &fg, &bg, unsigned(kSpots[mode].x),
                                       unsigned(kSpots[mode].y));
        XDefineCursor(dpy, win, c);
        // The server keeps a freed cursor alive while a window still uses it, and the pixmaps may
        // go as soon as the cursor is made.
        XFreeCursor(dpy, c);
    }
    for (Pixmap p : {shape, shapeMask, mask, maskMask})
        if (p) XFreePixmap(dpy, p);
    XFlush(dpy);
}

void rsEditWin::select_node(Widget, XtPointer client, XtPointer call) {
    rsEditWin* self = check(client);
    auto* cb = static_cast<XmGraphCallbackStruct*>(call);
    if (cb->reason == XmCR_SELECT_NODE && cb->num_selected_widgets == 1) self->NodeSelected(cb->selected_widgets[0]);
}

void rsEditWin::NodeSelected(Widget w) {
    rsGuiNode* node = userDataOf<rsGuiNode>(w);
    RS_TRACE << "Node Selected, mode = " << mode_ << std::endl;
    if (node == nullptr) return;
    // Modes 0 and 1 take no action on nodes. In mode 3 the click only moves on to mode 4; the
    // following click reaches PerformConnect with pendingSource_ set.
    switch (mode_) {
    case 2: PerformDelNode(node); break;
    case 3: SetPickConnToMode(node); break;
    case 4: PerformConnect(node); break;
    default: break;
    }
}

void rsEditWin::select_arc(Widget, XtPointer client, XtPointer call) {
    rsEditWin* self = check(client);
    auto* cb = static_cast<XmGraphCallbackStruct*>(call);
    RS_TRACE << "Arc Selected, reason= " << cb->reason << " , num = " << cb->num_selected_arcs << std::endl;
    if (cb->reason == XmCR_SELECT_ARC && cb->num_selected_arcs == 1 && self->mode_ == 1) {
        if (rsGuiLine* line = userDataOf<rsGuiLine>(cb->selected_arcs[0])) self->PerformDelConn(line);
    }
}

void rsEditWin::double_click(Widget, XtPointer client, XtPointer call) {
    rsEditWin* self = check(client);
    auto* cb = static_cast<XmGraphCallbackStruct*>(call);
    if (cb->reason == XmCR_NODE_DOUBLE_CLICK) {
        XmGraphUnselectNode(self->graph_, cb->widget);
        rsGuiNode* node = userDataOf<rsGuiNode>(cb->widget);
        self->document_->setModified();
        if (node) node->Edit(toplevel);
    } else if (cb->reason == XmCR_ARC_DOUBLE_CLICK) {
        XmGraphUnselectArc(self->graph_, cb->widget);
    }
}

void rsEditWin::arc_moved(Widget, XtPointer client, XtPointer call) {
    rsEditWin* self = check(client);
    auto* cb = static_cast<XmGraphCallbackStruct*>(call);
    RS_TRACE << "Arc Moved" << std::endl;
    if (cb->reason != XmCR_ARC_MOVED) return;
    if (cb->old_to == cb->new_to && cb->old_from == cb->new_from) {
        cb->doit = False;
        return;
    }
    // Catches the destination end of A->B dropped on A: old_from, new_from and new_to are then all
    // A. The source end dropped on B gives old_from A but new_from and new_to B; it passes this
    // test and is caught by the widget comparison in PerformConnect.
    if (cb->new_to == cb->new_from && cb->old_from == cb->new_from) {
        cb->doit = False;
        ShowWarning(self->graph_, _eseMsg(1, 151, "Cannot connect a line to its originating node."));
        return;
    }
    cb->doit = False;
    self->pendingSource_ = userDataOf<rsGuiNode>(cb->new_from);
    if (rsGuiNode* to = userDataOf<rsGuiNode>(cb->new_to)) self->PerformConnect(to);
}

void rsEditWin::refuse_gesture(Widget, XtPointer client, XtPointer call) {
    check(client);
    auto* cb = static_cast<XmGraphCallbackStruct*>(call);
    RS_TRACE << "Graph gesture refused, reason= " << cb->reason << std::endl;
    cb->doit = False;
}

void rsEditWin::PerformConnect(rsGuiNode* destination) {
    rsGuiNode* source = pendingSource_;
    if (source == nullptr || destination == nullptr) return;
    if (source->GetWidget() == destination->GetWidget()) {
        SetNormalMode();
        ShowWarning(graph_, _eseMsg(1, 151, "Cannot connect a line to its originating node."));
        return;
    }
    Dnode* target = destination->GetDnode();
    Dnode* from = source->GetDnode();
    if (target == nullptr || from == nullptr) {
        SetNormalMode();
        return;
    }
    int slot = 0;
    if (target->numSlots() >= 2) {
        slot = AskSlot(toplevel);
        RS_TRACE << "AskSlot() return value = " << slot << std::endl;
        // Zero means no slot was given: nothing is joined, and mode_ and pendingSource_ stay as
        // they are.
        if (slot == 0) return;
        // The question let everything else go on: both ends must still be
        // in the graph to be joined.
        if (!stillShown(graph_, source) || !stillShown(graph_, destination)) {
            SetNormalMode();
            return;
        }
        // With several slots the link goes to the dnode of the chosen slot, not to the node's own.
        // It is looked up afresh through `destination`, because `target` was read before the
        // question.
        target = destination->GetDnode()->baseSlotDnode()->getBySlot(slot);
        if (target == nullptr) return;
    }
    Widget arc = document_->connectNodes(source->GetWidget(), destination->GetWidget(), graph_, slot);
    // The pointer is not kept here: the line is reached later through the arc's user data or its
    // nodes' line lists, and DeleteLine deletes it.
    new rsGuiLine(arc, source, destination, slot);
    source->GetDnode()->Append_dnode(target);
    document_->setModified();
    SetNormalMode();
}

void rsEditWin::PerformDelConn(rsGuiLine* line) {
    DeleteLine(line);
    SetNormalMode();
    document_->setModified();
}

void rsEditWin::DeleteLine(rsGuiLine* line) {
    rsGuiNode* from = line->From();
    rsGuiNode* to = line->To();
    if (from && to && from->GetDnode() && to->GetDnode()) {
        // Undoes the Append_dnode of PerformConnect, so it must find the same dnode: the node's
        // own, or that of the line's slot when there are several.
        Dnode* detach = to->GetDnode();
        if (to->SlotCount() > 1) detach = to->GetDnode()->baseSlotDnode()->getBySlot(line->Slot());
        if (detach) from->GetDnode()->Remove_dnode(detach);
    }
    line->DetachLine();
    if (Widget arc = line->GetWidget()) {
        // Inside a callback Xt puts off the destruction until the event has been dispatched;
        // unmanaging takes the arc off the screen at once.
        XtUnmanageChild(arc);
        XtDestroyWidget(arc);
    }
    delete line;
}

void rsEditWin::PerformDelNode(rsGuiNode* node) {
    // The root node is not deleted; the attempt just ends the mode.
    if (node->GetDnode() && node->GetDnode()->asRootDnode()) {
        SetNormalMode();
        return;
    }
    Widget w = node->GetWidget();
    XtUnmanageChild(w);
    XtDestroyWidget(w);
    // Must come before `delete node`, because DeleteLine still asks the node for its dnode and
    // slots. The two members below are cleared so that they do not go on pointing at the deleted
    // node.
    DeleteNodeLines(node);
    if (pendingSource_ == node) pendingSource_ = nullptr;
    if (popupNode_ == node) popupNode_ = nullptr;
    delete node;
    document_->setModified();
    SetNormalMode();
}

void rsEditWin::DeleteNodeLines(rsGuiNode* node) {
    // Both lists are copied before they are walked, so deleting a line cannot change the vector
    // under the loop.
    std::vector<rsGuiLine*> out = node->OutgoingLines();
    for (rsGuiLine* l : out) DeleteLine(l);
    std::vector<rsGuiLine*> in = node->IncomingLines();
    for (rsGuiLine* l : in) DeleteLine(l);
}

// The selection is asked for again on each pass, because a deletion can change it: deleting a node
// takes its lines along.
void rsEditWin::editDelSelCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    for (;;) {
        int n = 0;
        WidgetList arcs = XmGraphGetSelectedArcs(self->graph_, &n);
        if (n == 0 || arcs == nullptr) break;
        Widget arc = arcs[0];
        XmGraphUnselectArc(self->graph_, arc);
        RS_TRACE << "Deleting line " << std::endl;
        if (rsGuiLine* line = userDataOf<rsGuiLine>(arc)) self->PerformDelConn(line);
    }
    for (;;) {
        int n = 0;
        WidgetList nodes = XmGraphGetSelectedNodes(self->graph_, &n);
        if (n == 0 || nodes == nullptr) break;
        Widget w = nodes[0];
        // Unselecting first is what lets the loop end: PerformDelNode refuses the root node, which
        // would otherwise come back as selected on the next pass.
        XmGraphUnselectNode(self->graph_, w);
        RS_TRACE << "Deleting node " << std::endl;
        if (rsGuiNode* node = userDataOf<rsGuiNode>(w)) self->PerformDelNode(node);
    }
}

namespace {

struct PopupEntry {
    int number;
    const char* text;
    XtCallbackProc callback;
    bool toDocument;
};

Widget makePopup(Widget graph, int titleNumber, const char* title, const std::vector<PopupEntry>& entries,
                 XtPointer window, XtPointer document) {
    Widget menu = XmCreatePopupMenu(graph, const_cast<char*>("menu"), nullptr, 0);
    XtVaCreateManagedWidget(_eseMsg(1, titleNumber, title), xmLabelWidgetClass, menu, nullptr);
    XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, nullptr);
    for (const PopupEntry& e : entries) {
        if (e.callback == nullptr) {
            XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, nullptr);
            continue;
        }
        // The text is passed as the widget's name; with no XmNlabelString given, Motif shows the
        // name as the label.
        Widget b = XtVaCreateManagedWidget(_eseMsg(1, e.number, e.text), xmPushButtonWidgetClass, menu, nullptr);
        XtAddCallback(b, XmNactivateCallback, e.callback, e.toDocument ? document : window);
    }
    return menu;
}

}  // namespace

// The window menu's "Delete Node" and "Delete Line" only enter a mode and wait for a click, while
// the entries of the line and node menus act at once on what lay under the pointer. That is why
// message 164 appears twice with different callbacks.
void rsEditWin::CreatePopupMenus(Widget graph) {
    windowPopup_ = makePopup(graph, 161, "Window Commands:",
                             {{162, "Connect Two Nodes", SetPickConnFromMode, false},
                              {0, nullptr, nullptr, false},
                              {163, "Delete Node", SetDelNodeMode, false},
                              {164, "Delete Line", SetDelConnMode, false},
                              {165, "Delete Selected Nodes and Lines", editDelSelCmd, false},
                              {0, nullptr, nullptr, false},
                              {166, "Deselect all Nodes and Lines", rsDomain::editUnselCmd, true},
                              {167, "Reset Cursor", ResetCursor, false},
                              {168, "Refresh Layout", editRefreshLayout, false},
                              {0, nullptr, nullptr, false},
                              {169, "Focus to Templates", editRaiseTemplates, false}},
                             this, document_);
    linePopup_ = makePopup(graph, 170, "Line Commands:", {{164, "Delete Line", popDelConn, false}}, this, document_);
    nodePopup_ = makePopup(graph, 171, "Node Commands:",
                           {{172, "Edit", popEditNode, false},
                            {0, nullptr, nullptr, false},
                            {32, "Delete", popDelNode, false}},
                           this, document_);
}

void rsEditWin::AddPopupHandler(Widget graph) { XtAddEventHandler(graph, ButtonPressMask, False, postMenu, this); }

// Arcs are tested before nodes, so a line passing over a node wins; a press that hits neither gets
// the window menu.
void rsEditWin::postMenu(Widget, XtPointer client, XEvent* event, Boolean*) {
    rsEditWin* self = check(client);
    if (event->type != ButtonPress || event->xbutton.button != Button3) return;
    int x = event->xbutton.x, y = event->xbutton.y;
    int n = 0;
    WidgetList arcs = XmGraphGetArcs(self->graph_, &n);
    for (int i = 0; i < n; ++i) {
        if (XmGraphPointOnArc(arcs[i], x, y)) {
            self->popupLine_ = userDataOf<rsGuiLine>(arcs[i]);
            XmMenuPosition(self->linePopup_, &event->xbutton);
            XtManageChild(self->linePopup_);
            return;
        }
    }
    WidgetList nodes = XmGraphGetNodes(self->graph_, &n);
    for (int i = 0; i < n; ++i) {
        Position nx = 0, ny = 0;
        XtVaGetValues(nodes[i], XmNx, &nx, XmNy, &ny, nullptr);
        // A node is hit within a fixed square of 100 pixels from its corner, edges excluded,
        // whatever its real size: with nx = 200, x from 201 to 299 counts.
        if (nx < x && x < nx + 100 && ny < y && y < ny + 100) {
            self->popupNode_ = userDataOf<rsGuiNode>(nodes[i]);
            XmMenuPosition(self->nodePopup_, &event->xbutton);
            XtManageChild(self->nodePopup_);
            return;
        }
    }
    XmMenuPosition(self->windowPopup_, &event->xbutton);
    XtManageChild(self->windowPopup_);
}

void rsEditWin::popDelConn(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (self->popupLine_) self->PerformDelConn(self->popupLine_);
    self->popupLine_ = nullptr;
}

void rsEditWin::popDelNode(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (self->popupNode_) self->PerformDelNode(self->popupNode_);
    // Already null after a deletion; this clears it when the root node was refused.
    self->popupNode_ = nullptr;
}

void rsEditWin::popEditNode(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (self->popupNode_) self->popupNode_->Edit(toplevel);
}
