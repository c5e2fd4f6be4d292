// The submap list's commands on the chosen submap (Update List, Open
// Submap, Set As Home, Describe, Delete) and the routes by which the
// dialog's widgets call it.
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "../DialogScope.h"
#include "SubmapRoute.h"
#include "dialogs/MapDesc.h"
#include "dialogs/SubmapList.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "objdialogs/SubmapDesc.h"
#include "registration/MapCommands.h"

using submaplist::text;

// Carries out the list's commands and guards the way into them from the widgets. A callback in
// Route turns its client data into a dialog through Route::of and does nothing when the dialog has
// been deleted; otherwise it calls one method of the dialog. The commands find their submap
// through chosenSubmap, where position 0 means the current selection and a positive one is a
// 1-based list row. Opening and deleting can run code that closes the dialog, so they hold a
// DialogScope and ask it before touching the object again.
Submap* SubmapDialog::chosenSubmap(int position) {
    SubmapInfoEntry* entry = entryAt(position);
    if (entry == nullptr) return nullptr;
    Submap* s = entry->submap();
    if (s == nullptr)
        showError(text(153,
                       "The selected submap is no longer available.\nPlease use Update List to get a current "
                       "list\nof valid submaps."));
    return s;
}

void SubmapDialog::refreshCommand() {
    setBusy(true);
    updateList();
    setBusy(false);
}

// Position 0 comes from the Open Submap button and opens the selection; a double click passes the
// row it hit.
void SubmapDialog::openCommand(int position) {
    DialogScope scope(this);
    Submap* s = chosenSubmap(position);
    if (s == nullptr || scope.closed()) return;
    setBusy(true);
    s->display(nullptr);
    // If displaying the submap closed this dialog, its members must not be touched any more, not
    // even to end the busy state.
    if (!scope.closed()) setBusy(false);
}

void SubmapDialog::setHome() {
    Submap* s = chosenSubmap(0);
    if (s == nullptr || map == nullptr) return;
    // The field shows what the map holds: a map that refuses keeps its home.
    map->homeSubmap(s, true);
    Submap* home = map->homeSubmap();
    if (homeText != nullptr) XmTextSetString(homeText, const_cast<char*>(submaplist::nameOf(home)));
    // The description window is given the same value read back from the map, so both places agree
    // even after a refusal.
    MapDesc::showHomeSubmap(home);
}

void SubmapDialog::describeCommand() {
    Submap* s = chosenSubmap(0);
    if (s == nullptr) return;
    SubmapDesc::describeSubmap(submaplist::describeParent(), 27, s);
}

// The root submap is turned away before the dialog goes busy, so that early return has no busy
// state to undo.
void SubmapDialog::deleteCommand() {
    DialogScope scope(this);
    Submap* s = chosenSubmap(0);
    if (s == nullptr || scope.closed()) return;
    if (s->isRootSubmap()) {
        showError(text(56, "Cannot delete Root submap."));
        return;
    }
    setBusy(true);
    // Its question's nested loop may close the map, and this dialog with it.
    DeleteSubmap(s->map(), s, static_cast<Dialog*>(this), 1);
    if (scope.closed()) return;
    // The outcome of DeleteSubmap is not looked at, so the list is rebuilt either way; that also
    // disables the buttons that need a selection.
    updateList();
    setBusy(false);
}

namespace submaplist {

// The flag is tested before the dialog pointer is handed out, because that pointer is not cleared
// when the dialog goes. The flag itself is shared, so it can still be read after the dialog's
// destructor has set it to false.
SubmapDialog* Route::of(XtPointer route) {
    auto* r = static_cast<Route*>(route);
    return r != nullptr && *r->alive ? r->dialog : nullptr;
}

void Route::refreshCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->refreshCommand();
}

void Route::openCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->openCommand(0);
}

void Route::homeCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->setHome();
}

void Route::describeCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->describeCommand();
}

void Route::deleteCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->deleteCommand();
}

// Runs for a row the operator picks and also for a match, since showMatch selects its row with
// notification on.
void Route::browseCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->updateButtons();
}

void Route::defaultActionCB(Widget, XtPointer route, XtPointer call) {
    SubmapDialog* d = of(route);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    if (d == nullptr || cb == nullptr) return;
    d->updateButtons();
    // Opening comes last because it may delete the dialog, after which d is no longer valid.
    d->openCommand(cb->item_position);
}

void Route::orderCB(Widget w, XtPointer route, XtPointer call) {
    SubmapDialog* d = of(route);
    auto* cb = static_cast<XmToggleButtonCallbackStruct*>(call);
    // The radio box reports the toggle it clears as well: only the one set
    // names the new ordering.
    if (d == nullptr || (cb != nullptr && !cb->set)) return;
    d->setOrdering(w);
}

void Route::focusCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->findFieldFocus(true);
}

void Route::losingFocusCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->findFieldFocus(false);
}

void Route::activateCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->compilePattern();
}

void Route::valueChangedCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->forgetPattern();
}

// Until a search has been made for the current text, findAgain starts one at the first match
// instead of stepping.
void Route::findNextCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->findAgain(true);
}

void Route::findPrevCB(Widget, XtPointer route, XtPointer) {
    if (SubmapDialog* d = of(route)) d->findAgain(false);
}

void Route::destroyCB(Widget, XtPointer route, XtPointer) {
    auto* r = static_cast<Route*>(route);
    if (r == nullptr) return;
    // When the widgets go first, the dialog must forget the route that is deleted next; when the
    // dialog went first, there is no object left to write to.
    if (*r->alive) r->dialog->route_ = nullptr;
    delete r;
}

}  // namespace submaplist
