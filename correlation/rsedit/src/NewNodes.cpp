// New nodes from the New menu and from templates dropped on the graph.
#include <Xm/AtomMgr.h>
#include <Xm/DragDrop.h>
#include <Xm/PushB.h>

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Graph.h"
#include "NodeKinds.h"
#include "rsDomain.h"
#include "rsEditWin.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

namespace {

// Carries the graph widget and drop position from HandleDrop to TransferProcCallback, whose own
// arguments name neither. It lives on the heap because the data arrives after HandleDrop has
// returned.
struct DropRecord {
    Widget widget;
    short x, y;
};

// Attached to the drop transfer object, which Motif destroys when the transfer is over, so the
// record is freed after success and failure alike.
void DropDestroyCB(Widget, XtPointer client, XtPointer) {
    RS_TRACE << "DropDestroyCB" << std::endl;
    XtFree(static_cast<char*>(client));
}

}  // namespace

void rsEditWin::AddNewNode(int kind, int x, int y) {
    RS_TRACE << "\nAdding New Node " << kind << std::endl;
    char name[32];
    // The number is the node count times the kind, plus one: with 4 nodes in the graph, kind 3
    // gives "Node 13".
    std::snprintf(name, sizeof name, "Node %d", XmGraphNumNodes(graph_) * kind + 1);
    Widget w = XtVaCreateWidget(name, xmPushButtonWidgetClass, graph_, nullptr);
    Pixmap picture = NodeKindPixmap(w, kind);
    XtVaSetValues(w, XmNx, x, XmNy, y, XmNlabelPixmap, picture, XmNlabelType, XmPIXMAP, XmNwidth, 100, XmNheight, 100,
                  nullptr);
    XtManageChild(w);
    // Must precede the connection below, which reads the new node's rsGuiNode from the widget's
    // XmNuserData.
    rsDomain::aoNewDnode(w, kind, document_);

    int n = 0;
    WidgetList selected = XmGraphGetSelectedNodes(graph_, &n);
    // Exactly one selected node becomes the source of an edge to the new one. With none or several
    // selected the new node stays unconnected.
    if (XmGraphNumSelectedNodes(graph_) == 1 && n == 1 && selected) {
        XtPointer from = nullptr, to = nullptr;
        XtVaGetValues(selected[0], XmNuserData, &from, nullptr);
        XtVaGetValues(w, XmNuserData, &to, nullptr);
        // The source is picked up before unselectAll() changes the selection it was read from.
        pendingSource_ = static_cast<rsGuiNode*>(from);
        document_->unselectAll();
        PerformConnect(static_cast<rsGuiNode*>(to));
        // The new node takes over the selection, so the next node added is connected from it and
        // repeated additions build a chain.
        XmGraphSelectNode(graph_, w);
    }
}

void rsEditWin::NewNode(Widget, XtPointer client, XtPointer) {
    auto* item = static_cast<rsNewNodeItem*>(client);
    rsEditWin* self = check(item->editWin);
    // The position is provisional, for instance 10, 10 for kind 5, since the layout that follows
    // arranges the graph. A dropped node gets no such layout call.
    self->AddNewNode(item->kind, 2 * item->kind, 2 * item->kind);
    XmGraphLayout(self->graph_);
}

void rsEditWin::RegisterDropSite(Widget graph) {
    Display* dpy = XtDisplay(graph);
    Atom targets[3] = {XmInternAtom(dpy, const_cast<char*>("NewNodeType"), False),
                       XmInternAtom(dpy, const_cast<char*>("BACKGROUND"), False),
                       XmInternAtom(dpy, const_cast<char*>("PIXMAP"), False)};
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNdragOperations, XmDROP_MOVE | XmDROP_COPY), ++n;
    XtSetArg(args[n], XmNimportTargets, targets), ++n;
    // A count of 1 registers only the first target, NewNodeType, the one type TransferProcCallback
    // accepts.
    XtSetArg(args[n], XmNnumImportTargets, 1), ++n;
    XtSetArg(args[n], XmNdropProc, DropProcCallback), ++n;
    XmDropSiteRegister(graph, args, Cardinal(n));
}

void rsEditWin::DropProcCallback(Widget w, XtPointer, XtPointer call) {
    RS_TRACE << " DropProcCallback" << std::endl;
    auto* cb = static_cast<XmDropProcCallbackStruct*>(call);
    rsEditWin* self = nullptr;
    XtVaGetValues(w, XmNuserData, &self, nullptr);
    // Motif also calls the drop procedure for a help request, which must not start a transfer.
    if (cb->dropAction == XmDROP && self) self->HandleDrop(w, call);
}

void rsEditWin::HandleDrop(Widget w, XtPointer call) {
    auto* cb = static_cast<XmDropProcCallbackStruct*>(call);
    RS_TRACE << "HandleDrop entry - " << std::endl;
    Arg args[4];
    int n = 0;
    if (cb->operations & (XmDROP_MOVE | XmDROP_COPY)) {
        auto* rec = reinterpret_cast<DropRecord*>(XtMalloc(sizeof(DropRecord)));
        rec->widget = w;
        rec->x = cb->x;
        rec->y = cb->y;
        RS_TRACE << "HandleDrop x y = " << cb->x << ", " << cb->y << std::endl;
        cb->dropSiteStatus = XmVALID_DROP_SITE;
        static XmDropTransferEntryRec entry;
        entry.target = XmInternAtom(XtDisplay(w), const_cast<char*>("NewNodeType"), False);
        entry.client_data = rec;
        static XtCallbackRec destroy[2];
        destroy[0] = {DropDestroyCB, rec};
        // Xt reads a callback list up to a null entry.
        destroy[1] = {nullptr, nullptr};
        XtSetArg(args[n], XmNdropTransfers, &entry), ++n;
        XtSetArg(args[n], XmNnumDropTransfers, 1), ++n;
        XtSetArg(args[n], XmNdestroyCallback, destroy), ++n;
        XtSetArg(args[n], XmNtransferProc, TransferProcCallback), ++n;
    } else {
        cb->operation = XmDROP_NOOP;
        cb->dropSiteStatus = XmINVALID_DROP_SITE;
        AOT_ERROR << "HandleDrop FAILURE" << std::endl;
        XtSetArg(args[n], XmNtransferStatus, XmTRANSFER_FAILURE), ++n;
        XtSetArg(args[n], XmNnumDropTransfers, 0), ++n;
    }
    // Called on the refusal path as well: a transfer with failure status and no entries is how
    // Motif ends the drag and tells its source.
    XmDropTransferStart(cb->dragContext, args, Cardinal(n));
}

void rsEditWin::TransferProcCallback(Widget transfer, XtPointer client, Atom*, Atom* type, XtPointer value,
                                     unsigned long* length, int*) {
    // rec is only borrowed here; DropDestroyCB frees it, so no path of this function may.
    auto* rec = static_cast<DropRecord*>(client);
    Display* dpy = XtDisplay(rec->widget);
    Atom newNodeType = XmInternAtom(dpy, const_cast<char*>("NewNodeType"), False);
    Atom nullType = XmInternAtom(dpy, const_cast<char*>("NULL"), False);
    if (*type == nullType) return;
    // Only what a template sends is a kind: four bytes naming one the
    // templates offer. Anything else from another client is refused.
    int kind = 0;
    // The null test comes before *length is read, and kind is used only if dropKind() accepts the
    // data.
    bool ok = *type == newNodeType && length != nullptr && dropKind(value, *length, &kind);
    if (!ok) {
        AOT_ERROR << "TransferProcCallback - returning, problem?" << std::endl;
        XtVaSetValues(transfer, XmNtransferStatus, XmTRANSFER_FAILURE, XmNnumDropTransfers, 0, nullptr);
        if (value) XtFree(static_cast<char*>(value));
        return;
    }
    RS_TRACE << "Transfer val = " << kind << std::endl;
    rsEditWin* self = nullptr;
    XtVaGetValues(rec->widget, XmNuserData, &self, nullptr);
    check(self);
    // The transfer procedure owns the value. It can go now because kind already holds a copy of
    // what is needed.
    XtFree(static_cast<char*>(value));
    self->AddNewNode(kind, rec->x, rec->y);
}
