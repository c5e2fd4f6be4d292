// Dragging a type from the palette onto a submap window, the provisional
// icon and description dialog of the add, and the end of the add.
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "AddIconSupport.h"
#include "model/Globals.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/AddIcon.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"

namespace {

// The submap window whose map widget this is; null for any other widget
// (a map widget that no window made keeps other data there).
Main_win* windowOfWidget(Widget w) {
    if (w == nullptr || !XtIsSubclass(w, QzmapWidgetClass)) return nullptr;
    XtPointer data = nullptr;
    Boolean fromWindow = False;
    XtVaGetValues(w, "storageData", &data, "fromMainWin", &fromWindow, nullptr);
    return fromWindow ? static_cast<Main_win*>(data) : nullptr;
}

Window paletteWindow(Widget pane) {
    Widget form = pane != nullptr ? XtParent(pane) : nullptr;
    return form != nullptr && XtIsRealized(form) ? XtWindow(form) : 0;
}

}  // namespace

void AddIcon::dragTypeCB(Widget, XtPointer palette, XtPointer call) {
    auto* self = static_cast<AddIcon*>(palette);
    auto* cb = static_cast<QzmapPointerCallbackStruct*>(call);
    if (self == nullptr || cb == nullptr) return;
    if (self->provisionalIcon != 0) {
        // Once per gesture, at the release: at the press the widget holds
        // the pointer, and a box then could not be answered.
        if (cb->reason != XmCR_DRAG) self->showError(addicon::text(177, "Add in progress.  Cancel add first\n"));
        return;
    }
    if (cb->reason == XmCR_DRAG) {
        if (cb->handle < 0 || cb->data == nullptr) {
            self->chooseType(-1);
            return;
        }
        self->chooseType(cb->handle);
        Window window = paletteWindow(self->pane());
        if (self->chosenType == nullptr || window == 0) return;
        Cursor cursor = QzmapGetIconCursor(self->typesMap, cb->handle);
        XDefineCursor(XtDisplay(self->typesMap), window, cursor != 0 ? cursor : self->dragCursor);
        return;
    }
    if (self->chosenType == nullptr) return;
    self->dropType(static_cast<Widget>(cb->data), cb->x, cb->y);
}

void AddIcon::dropType(Widget target, int x, int y) {
    Main_win* window = windowOfWidget(target);
    if (Window w = paletteWindow(pane())) XUndefineCursor(XtDisplay(pane()), w);
    // Whatever the drop does, the dragged type is no longer chosen.
    SymbolType* type = chosenType;
    chooseType(-1);
    if (target != nullptr && (target == classesMap || target == typesMap)) return;
    if (window == nullptr || window->submapWindow() == nullptr) {
        showError(addicon::text(178, "The symbol was not dropped in an open submap window."));
        return;
    }
    objwidgets::setText(instructions, addicon::text(179, "Fill in semantic information."));
    int handle = window->addIcon(type, "", 1, 0x40000, False, x, y, nullptr);
    watchWindow(window);
    provisionalIcon = handle != 0 ? handle : -1;
    addWindow = window;
    dropX = x;
    dropY = y;
    typeBeingAdded = type;
    describeDialog = new AddDescribe(dialogShell, type, 11, this, window->submap(), ownerKindAddIcon, nullptr, nullptr);
}

void AddIcon::watchWindow(Main_win* window) {
    if (addWindow == window) return;
    if (addWindow != nullptr && addWindow->mapWidget() != nullptr)
        XtRemoveCallback(addWindow->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
    if (window != nullptr && window->mapWidget() != nullptr)
        XtAddCallback(window->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
}

void AddIcon::destroyWidgetCB(Widget, XtPointer palette, XtPointer) {
    auto* self = static_cast<AddIcon*>(palette);
    if (self == nullptr) return;
    // The window is going: nothing of the add may touch it again.
    self->addWindow = nullptr;
    AddDescribe* dialog = self->describeDialog;
    self->describeDialog = nullptr;
    if (dialog != nullptr) dialog->cancelAction();
    // The dialog's cancel normally ends the add; it must end in any case, or
    // every later drag would meet "Add in progress".
    self->endAdd();
}

void AddIcon::endAdd() {
    if (provisionalIcon == 0) return;
    if (queryTimer != nullptr) {
        if (XTimer::xtimer != nullptr) XTimer::xtimer->remove(queryTimer);
        endQuery(false);
    }
    if (addWindow != nullptr) {
        if (provisionalIcon > 0) addWindow->removeSymbol(provisionalIcon);
        addWindow->redraw();
        if (addWindow->mapWidget() != nullptr)
            XtRemoveCallback(addWindow->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
    }
    provisionalIcon = 0;
    addWindow = nullptr;
    describeDialog = nullptr;
}
