// The add-connection dialog itself: the one instance, its palette of
// connection types, the choice of a type, and the way back to "no type
// chosen" (reset, OK, a second request, the source window going away).
#include "objdialogs/AddConn.h"

#include <X11/cursorfont.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "AddConnTexts.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdialogs/AddDescribe.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"

// Drives the choice of a new connection step by step, with the current step held in selecting.
// Choosing a palette type moves from connNoType to connWantSource; the clicks handled in
// AddConnEnds.cpp lead on through connWantDestination to connDescribing. reset() returns to
// connNoType from any step. The state is static and belongs to the one object in addConn, so code
// that acts on behalf of the dialog checks that pointer first. While window is set, a destroy
// callback on its map widget ends a choice that depends on it.
AddConn* AddConn::addConn = nullptr;
int AddConn::selecting = connNoType;

void AddConn::create(Widget parent, int helpKind) {
    if (addConn != nullptr) {
        // A second request starts over: whatever was chosen, and a connection
        // being described, is given up, so that no highlight or source of the
        // earlier choice is left behind.
        if (addConn->connDescribe != nullptr) {
            // reset() only forgets connDescribe without closing the box, so the box has to be
            // cancelled before it. The member is cleared first, so nothing reached from
            // cancelAction() finds the box still recorded here.
            AddDescribe* box = addConn->connDescribe;
            addConn->connDescribe = nullptr;
            box->cancelAction();
        }
        addConn->reset();
        addConn->show();
        return;
    }
    // The result is not kept because the constructor stores the object in addConn itself.
    new AddConn(parent, helpKind);
}

AddConn::AddConn(Widget parent, int helpKind)
    : Dialog(parent, helpKind, addconn::text(302, "Add Connection"), "addConn", true) {
    tempConnItem = 0;
    typeItem = 0;
    // Only create() makes the dialog; one made directly beside it stays an
    // empty object that leaves the open dialog alone.
    if (addConn != nullptr) {
        addConn->show();
        return;
    }
    selecting = connNoType;
    // Set before anything is built, so callbacks and instance checks that run during construction
    // already find this object.
    addConn = this;
    build(parent);
    verifyApp = nullptr;
    verifyPending = false;
    buildContents();
    show();
    if (typesMap != nullptr) {
        // The cursor can only be set on an existing X window, so pending events are handled first
        // and XtIsRealized is tested afterwards. typesMap is tested because buildContents() can
        // return without a palette.
        ProcessPendingEvents();
        if (XtIsRealized(typesMap))
            XDefineCursor(XtDisplay(typesMap), XtWindow(typesMap), XCreateFontCursor(XtDisplay(typesMap), XC_crosshair));
    }
}

// Everything that would later call back with this pointer is taken away here: the deferred cancel,
// the verify timer and the destroy callback on the watched window. An object that never became
// addConn returns at once, so it cannot clear the state of the open dialog.
AddConn::~AddConn() {
    if (addConn != this) return;
    if (cancelTimer_ != 0) XtRemoveTimeOut(cancelTimer_);
    cancelTimer_ = 0;
    if (verifyTimer != nullptr && xtimer != nullptr) xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    selecting = connNoType;
    addConn = nullptr;
    watchWindow(nullptr);
}

void AddConn::buildContents() {
    Widget p = pane();
    if (p == nullptr) return;
    Widget form = createWorkForm("addConnForm");

    objwidgets::push(XmNcolumns, 30);
    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    instructions = CreateText(form, "instructions");
    SetTextReadOnly(instructions);
    XtManageChild(instructions);
    setInstructions(addconn::selectType());

    objwidgets::push(XmNscrollingPolicy, XmAUTOMATIC);
    objwidgets::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    objwidgets::push(XmNspacing, 0);
    objwidgets::push(XmNtopAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, instructions);
    objwidgets::push(XmNtopOffset, 10);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    Widget scroll = CreateScrolledWindow(form, "typesScroll");

    objwidgets::push("mapType", 2);
    objwidgets::push("mapRadius", 20);
    objwidgets::push("mapTitle", reinterpret_cast<XtArgVal>(addconn::text(304, "Connection Types")));
    typesMap = CreateMapWidget(scroll, "types", 0, addconn::kPaletteWidth, addconn::kPaletteHeight);
    if (typesMap != nullptr) XtAddCallback(typesMap, "singleSelectionCallback", typeChosen_CB, this);

    // Counts rows across all classes, not per class, so the types of a second class continue below
    // those of the first.
    int rows = 0;
    if (symbolClasses != nullptr && typesMap != nullptr) {
        SymbolClassListIter classes(symbolClasses);
        for (SymbolClass* c = classes++; c != nullptr; c = classes++) {
            // Only classes of variety 1 that have a type list contribute rows.
            if (c->variety() != 1 || c->typeList() == nullptr) continue;
            SymbolListIter types(c->typeList());
            for (SymbolType* t = types++; t != nullptr; t = types++) {
                // The third type, with rows at 2, gets y = 50 + 2 * 40 = 130, and its anchors lie
                // at x = 50 and x = 290.
                int y = addconn::kFirstRowY + rows * addconn::kRowStep;
                // A connection is drawn between two items of the map, so each sample line needs an
                // icon at either end. These are the hidden anchors, and they carry no user data.
                int from = QzmapAddIcon(typesMap, 0, 0, addconn::kAnchorX, y, False, addconn::kAnchorState, 0, "",
                                        nullptr);
                int to = QzmapAddIcon(typesMap, 0, 0, addconn::kAnchorX + addconn::kLineLength, y, False,
                                      addconn::kAnchorState, 0, "", nullptr);
                // The SymbolType pointer goes in as the item's user data, and typeChosen() casts
                // the user data it receives back to SymbolType. Whatever is attached here must
                // therefore stay of that type.
                QzmapAddConnection(typesMap, t->picture(), from, to, False, 0, 0, t->name(), t);
                ++rows;
            }
        }
    }
    typesWidth = addconn::kPaletteWidth;
    // Three types give a height of 80 * 3 = 240, and the scrolled window is then asked for 336 by
    // 246, the margin of 6 included. typesWidth and typesHeight also serve as the lower limits in
    // typesResized_CB().
    typesHeight = static_cast<Dimension>(addconn::kHeightPerType * rows);
    if (typesMap != nullptr) {
        XtVaSetValues(typesMap, XmNheight, typesHeight, "mapHeight", typesHeight, nullptr);
        XtVaSetValues(scroll, XmNwidth, typesWidth + addconn::kScrollMargin, XmNheight,
                      typesHeight + addconn::kScrollMargin, nullptr);
    }
    XtAddEventHandler(scroll, StructureNotifyMask, False, typesResized_CB, this);
    XtManageChild(scroll);
    XtManageChild(form);
    createOkHelpButtons(nullptr);
}

// Lets the palette grow with the scrolled window but never shrink below its natural size; below
// that, the window scrolls. With three types and a window of 400 by 200, the width becomes 394,
// while the height of 194 is raised to 240.
void AddConn::typesResized_CB(Widget w, XtPointer dialog, XEvent* event, Boolean*) {
    auto* d = static_cast<AddConn*>(dialog);
    if (event == nullptr || event->type != ConfigureNotify || d == nullptr || d->typesMap == nullptr) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    // A window no larger than the margin counts as 0 instead of giving a negative size, and the
    // minimum below then applies.
    int wantW = width > addconn::kScrollMargin ? width - addconn::kScrollMargin : 0;
    int wantH = height > addconn::kScrollMargin ? height - addconn::kScrollMargin : 0;
    if (wantW < d->typesWidth) wantW = d->typesWidth;
    if (wantH < d->typesHeight) wantH = d->typesHeight;
    XtVaSetValues(d->typesMap, XmNwidth, wantW, XmNheight, wantH, nullptr);
}

void AddConn::setInstructions(const char* text) {
    objwidgets::setText(instructions, text);
}

// A typeItem of 0 means that nothing is highlighted, so calling this twice does no harm.
void AddConn::dropTypeHighlight() {
    if (typeItem != 0 && typesMap != nullptr) QzmapSetSelected(typesMap, typeItem, 0);
    typeItem = 0;
}

void AddConn::typeChosen_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (cb == nullptr || dialog == nullptr) return;
    static_cast<AddConn*>(dialog)->typeChosen(cb->handle, cb->userData);
}

// Handles a click in the palette. A hit on a type starts the choice of ends afresh, even if a
// source was already picked; any other click gives up the current choice. Once the connection is
// being described neither is allowed, because the describe box was created for the earlier type.
void AddConn::typeChosen(int handle, XtPointer userData) {
    if (selecting == connDescribing) {
        // Deliberately not a catalogue text.
        showError("Connection in progress. To change the connection type\n"
                  "you must first cancel the Add Object box.");
        return;
    }
    if (handle >= 0 && userData != nullptr) {
        // The old highlight must go before typeItem is overwritten, since its handle is not kept
        // anywhere else.
        if (selecting != connNoType) dropTypeHighlight();
        typeItem = handle;
        if (typesMap != nullptr) QzmapSetSelected(typesMap, typeItem, 1);
        connType = static_cast<SymbolType*>(userData);
        // A new type starts the choice of the ends again.
        watchWindow(nullptr);
        sourceItem = destinationItem = 0;
        source = destination = 0;
        selecting = connWantSource;
        setInstructions(addconn::clickSource());
        show();
        return;
    }
    // The message appears only if there was something to cancel. A stray click with no type chosen
    // just resets quietly.
    if (selecting != connNoType) {
        showError(addconn::text(305, "Previous connection selection canceled."));
        dropTypeHighlight();
    }
    reset();
}

// Brings the dialog back to "no type chosen" from any step. It does not close the describe box, so
// callers that want it closed cancel it before calling this.
void AddConn::reset() {
    verifyPending = false;
    selecting = connNoType;
    // The timer is removed before verifyDone() clears verifyTimer, as the handle would be lost
    // otherwise. Passing false means that the describe box gets no answer.
    if (verifyTimer != nullptr && xtimer != nullptr) xtimer->remove(verifyTimer);
    verifyDone(false);
    setInstructions(addconn::selectType());
    // tempConnItem is a handle in this window, so the provisional line has to be removed while
    // window is still set, before watchWindow(nullptr) below clears it.
    if (window != nullptr && tempConnItem != 0) {
        window->removeSymbol(tempConnItem);
        window->redraw();
    }
    dropTypeHighlight();
    tempConnItem = 0;
    watchWindow(nullptr);
    sourceItem = destinationItem = 0;
    source = destination = 0;
    connDescribe = nullptr;
}

void AddConn::okAction() {
    hide();
    setInstructions(addconn::selectType());
    dropTypeHighlight();
    // With the palette gone, a choice of ends left half made would keep the
    // windows' clicks from selecting; a connection being described goes on
    // until its box ends.
    if (selecting == connWantSource || selecting == connWantDestination) reset();
}

// Cancel and OK end alike: a type takes effect when it is clicked, so OK has nothing left to apply
// and Cancel has nothing more to undo.
void AddConn::cancelAction() { okAction(); }

// Keeps one destroy callback registered, on the map widget of the current window. The early return
// for the same window prevents a second registration, and Xt removes a callback only when both
// procedure and client data match, so the two calls must stay identical in these.
void AddConn::watchWindow(Main_win* w) {
    if (w == window) return;
    if (window != nullptr && window->mapWidget() != nullptr)
        XtRemoveCallback(window->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
    window = w;
    if (window != nullptr && window->mapWidget() != nullptr)
        XtAddCallback(window->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
}

void AddConn::destroyWidgetCB(Widget, XtPointer dialog, XtPointer) {
    if (dialog != nullptr) static_cast<AddConn*>(dialog)->windowDestroyed();
}

void AddConn::windowDestroyed() {
    // The widget is going: its callback list is not touched again.
    window = nullptr;
    tempConnItem = 0;
    if (connDescribe != nullptr) {
        AddDescribe* box = connDescribe;
        connDescribe = nullptr;
        box->cancelAction();
    }
    // Ends on a window that is gone cannot be clicked again.
    if (selecting == connWantDestination || selecting == connDescribing) reset();
}
