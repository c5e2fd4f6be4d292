// The three locate dialogs with one text field: by selection name (exact or
// by pattern), by comment and by label.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "LocateSupport.h"
#include "dialogs/Locate.h"
#include "dialogs/ObjectSearch.h"
#include "model/Containers.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

using locatesupport::attachBelow;
using locatesupport::field;
using locatesupport::label;
using locatesupport::text;

namespace {

// Builds and runs three searches that each start from one text field. Each constructor stops if
// there is no pane; otherwise it lays out and wires the field, builds the results area and shows
// the dialog. Each locate() sets the busy cursor, gets the text through requireText, searches,
// frees the text, shows the result, deletes the list and clears the cursor. An empty field ends
// the search early, and after an error box that closed the dialog no member may be touched.
void exactChanged(Widget, XtPointer dialog, XtPointer) { static_cast<LocateUsingName*>(dialog)->toggleExactMatch(); }

void focus(Widget w) {
    if (w != nullptr) XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

// The field's text for a search (the caller frees it with XtFree), or null
// for an empty field, which is refused before any search: the box, an empty
// message area, the busy cursor off (while the dialog is still there).
char* requireText(Locate* d, Widget field, int number, const char* fallback) {
    char* value = locatesupport::fieldText(field);
    // Only a string of length zero is refused. A single blank passes and is searched for as typed.
    if (*value != '\0') return value;
    XtFree(value);
    // The scope must exist before the box goes up, since the dialog can close while it is showing.
    // Null is returned in either case, so the callers simply return and leave the clean-up to this
    // function.
    DialogScope scope(d);
    d->showError(text(number, fallback));
    if (scope.closed()) return nullptr;
    d->setMessage("");
    d->setBusy(false);
    return nullptr;
}

}  // namespace

// ---- by selection name ------------------------------------------------------------------

LocateUsingName::LocateUsingName(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(357, "Locate by Selection Name"), "byName", m) {
    // This must match the initial toggle states below (pattern 1, exact 0), because
    // toggleExactMatch flips the flag instead of reading the toggles.
    exactMatch = false;
    if (pane() == nullptr) return;
    Widget instructions = createWorkForm("instructions");
    Widget instr = label(instructions, "instr",
                         text(421,
                              "Instructions:\n1. Select type of search. Exact match is faster.\n2. Enter the name or a "
                              "regular expression in the field provided.\n3. Then press Apply to locate."),
                         nullptr, 6);
    // An empty label under the instructions adds a blank line at the bottom of the form.
    label(instructions, "invisible", "", instr, -1);

    // The constraints apply to the next widget created, so this call has to stay directly before
    // createWorkForm.
    locatesupport::pushPaneConstraints(true, true);
    Widget form = createWorkForm("name");
    Widget boolInstr = label(form, "boolInstr", text(359, "Type of Search:"), nullptr, 4);
    // The radio box is not made by label() or field(), so its attachments are pushed by hand; the
    // offset of 30 indents it under its heading.
    attachBelow(boolInstr, -1);
    dlgargs::push(XmNleftOffset, 30);
    Widget radio = CreateRadioBox(form, "boolValue");
    patternToggle = CreateManagedToggle(radio, text(360, "Pattern Matching"), "pattern", 1, nullptr, nullptr, 0);
    // Only this toggle has a callback. In a radio box a switch in either direction changes this
    // toggle too, so one flip per switch keeps exactMatch in step. A callback on the other toggle
    // as well would flip the flag twice and leave it unchanged.
    exactToggle = CreateManagedToggle(radio, text(361, "Exact Match"), "exact", 0, exactChanged, this, 0);
    XtManageChild(radio);
    nameLabel = label(form, "name", text(362, "Regular Expression (or substring):"), radio, 6);
    nameText = field(form, "req_name", nameLabel, 30);
    locatesupport::wireTextField(nameText, this, false);
    workForms[0] = instructions;
    workForms[1] = form;
    buildResultsArea();
    XmAddTabGroup(radio);
    show();
    focus(nameText);
}

LocateUsingName::~LocateUsingName() = default;

// Works by inversion: the first switch turns false into true and shows text 368, the next one
// turns it back and shows text 362. It must therefore run exactly once for each change of the
// radio box.
void LocateUsingName::toggleExactMatch() {
    exactMatch = !exactMatch;
    if (nameLabel != nullptr)
        SetLabelText(nameLabel, exactMatch ? text(368, "Complete Selection Name:")
                                           : text(362, "Regular Expression (or substring):"));
}

void LocateUsingName::locate() {
    setBusy(true);
    char* value = requireText(this, nameText, 363, "A name or expression must be supplied.");
    if (value == nullptr) return;
    MapObjectList* found = locateByName(map, value, exactMatch);
    // The search is done with the text, so it is freed here, ahead of the branch that can return
    // early.
    XtFree(value);
    if (found != nullptr) {
        showObjectResults(found);
        // The list is ours to delete, so the results area cannot go on using the list object after
        // showObjectResults returns.
        delete found;
    } else if (!locatesupport::reportNoList(this, locateError)) {
        // The dialog closed while the error box was up, so even setBusy(false) must be skipped.
        return;
    }
    setBusy(false);
}

// ---- by comment ---------------------------------------------------------------------------

LocateUsingComment::LocateUsingComment(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(369, "Locate by Comment"), "byComment", m) {
    if (pane() == nullptr) return;
    locatesupport::pushPaneConstraints(true, true);
    Widget form = createWorkForm("name");
    Widget instr =
        label(form, "instr", text(370, "Enter comment string.  Then press Apply to locate.\n"), nullptr, 8);
    Widget heading = label(form, "comment", text(371, "Comment:"), instr, 8);
    commentText = field(form, "req_name", heading, 30);
    locatesupport::wireTextField(commentText, this, false);
    workForms[0] = form;
    buildResultsArea();
    show();
    focus(commentText);
}

LocateUsingComment::~LocateUsingComment() = default;

void LocateUsingComment::locate() {
    setBusy(true);
    char* value = requireText(this, commentText, 372, "An expression must be supplied.");
    if (value == nullptr) return;
    MapObjectList* found = locateByComment(map, value);
    XtFree(value);
    if (found == nullptr) {
        // Only a pattern that does not compile gives no list here.
        DialogScope scope(this);
        showError(text(364, "Invalid regular expression provided."));
        if (scope.closed()) return;
    }
    // After a bad pattern this still runs with null, which replaces earlier results by an empty
    // one; deleting a null pointer is harmless in C++.
    showObjectResults(found);
    delete found;
    setBusy(false);
}

// ---- by label -----------------------------------------------------------------------------

LocateUsingLabel::LocateUsingLabel(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(390, "Locate by Label"), "byLabel", m) {
    if (pane() == nullptr) return;
    locatesupport::pushPaneConstraints(true, true);
    Widget form = createWorkForm("name");
    Widget instr = label(form, "instr", text(391, "Enter symbol label.  Then press Apply to locate.\n"), nullptr, 8);
    Widget heading = label(form, "label", text(392, "Symbol Label:"), instr, 8);
    labelText = field(form, "label_string", heading, 30);
    locatesupport::wireTextField(labelText, this, false);
    workForms[0] = form;
    buildResultsArea();
    show();
    focus(labelText);
}

LocateUsingLabel::~LocateUsingLabel() = default;

void LocateUsingLabel::locate() {
    setBusy(true);
    char* value = requireText(this, labelText, 372, "An expression must be supplied.");
    if (value == nullptr) return;
    MapSymbolList* found = locateByLabel(map, value);
    XtFree(value);
    // This search yields symbols, not objects, and has no error branch: whatever locateByLabel
    // returns goes straight to the results area.
    showSymbolResults(found);
    delete found;
    setBusy(false);
}

// The result is null when make() finds no usable parent or map, or in unattended mode. A non-null
// dialog may still lack its contents, because the constructor returns early without a pane.
Locate* newLocateUsingName(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingName>(parent, kind, map);
}
Locate* newLocateUsingComment(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingComment>(parent, kind, map);
}
Locate* newLocateUsingLabel(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingLabel>(parent, kind, map);
}
