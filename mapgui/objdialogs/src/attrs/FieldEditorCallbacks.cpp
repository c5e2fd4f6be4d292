// The user's edits in the field editors: commits of integer and string
// texts, protection of a string's fixed start, toggles, option menus and
// list selections, each turned into a change of the field's value and a
// verification that is due again.
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <stdint.h>

#include "../common/DialogWidgets.h"
#include "model/Field.h"
#include "model/Helpers.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/FieldEditor.h"
#include "qzcat.h"
#include "qzwtypes.h"
#include "registration/Enrollment.h"
#include "widgets/Create.h"

namespace {

// The dialog can close before a callback arrives, so isLive has to pass before the editor's dialog
// is read. Each callback here gives up when this returns null.
FieldEditor* liveEditor(XtPointer data) {
    auto* editor = static_cast<FieldEditor*>(data);
    return Attributes::isLive(editor) && editor->dialog != nullptr ? editor : nullptr;
}

// Null and "" compare equal, so an empty entry over a value without text is no change.
int compareTexts(const char* a, const char* b) { return strcmp(a != nullptr ? a : "", b != nullptr ? b : ""); }

}  // namespace

// position counts from 1, as the Motif list does: item 1 is element 0. Zero, the -1 that
// listSelected sets while switching, and a position past the end all give null, and the commits
// then store nothing.
FieldData* FieldEditor::editedElement() const {
    FieldDataList* list = value != nullptr ? value->list() : nullptr;
    if (list == nullptr || position <= 0 || position > list->size()) return nullptr;
    FieldDataListIter it(*list);
    return it[position - 1] != nullptr ? static_cast<FieldData*>(it[position - 1]) : nullptr;
}

// Last step of both commits. While the application runs, a change makes the verification due
// again, and an unchanged commit still runs one left over from before. A change without a running
// application skips the block and leaves verified as it was.
void FieldEditor::afterCommit(bool changed, bool activated) {
    Attributes* d = dialog;
    bool running = d->isApplicationRunning();
    if (!changed || running) {
        if (changed) d->verified = false;
        if (!d->verified && enrolledField->immediateVerify()) {
            d->verifyAction();
            // The answer may have come, and closed the dialog, inside the call.
            if (!Attributes::isLive(this)) return;
        }
    }
    if (activated && running && d->okButton() != nullptr) XtSetSensitive(d->okButton(), False);
}

void FieldEditor::commitInteger(bool activated) {
    Widget text = value != nullptr && value->isList() ? entryWidget : widget;
    if (text == nullptr || value == nullptr) return;
    int number = 0;
    bool parsed = parseInteger(objwidgets::textOf(text).c_str(), integerPolicy(), &number);
    if (!parsed) {
        // Refused text gives way to the stored number before the error box opens, because the
        // editor may be gone afterwards. Typing abc over 12 shows 12 again; with no list element
        // chosen the entry is blanked.
        FieldData* element = value->isList() ? editedElement() : nullptr;
        if (!value->isList()) setEntryText(text, formatInteger(value->integerValue(), integerPolicy()));
        else setEntryText(text, element != nullptr ? formatInteger(element->integerValue(), integerPolicy()) : "");
        Attributes* d = dialog;
        bool running = d->isApplicationRunning();
        d->showError(_qzwMsg(5, 259, "Bad format for value entered."));
        // The box's own loop may have closed the dialog.
        if (!Attributes::isLive(this)) return;
        if (activated && running && d->okButton() != nullptr) XtSetSensitive(d->okButton(), False);
        return;
    }
    bool changed = false;
    if (!value->isList()) {
        // Compared before the store; afterwards the two would be equal.
        changed = value->integerValue() != number;
        value->setInteger(number);
    } else if (FieldData* element = editedElement()) {
        changed = element->integerValue() != number;
        if (changed) {
            element->setInteger(number);
            // The number went into an element, so the list value that holds it is marked
            // separately.
            value->setModified(true);
            XmString item = MakeXmString(formatInteger(number, integerPolicy()));
            // The list widget keeps its own copy of the item, which is why the string is freed
            // right after.
            XmListReplaceItemsPos(listWidget, &item, 1, position);
            XmStringFree(item);
        }
    }
    // Also reached when nothing changed or no element is chosen, so a verification still due gets
    // its run.
    afterCommit(changed, activated);
}

void FieldEditor::commitString(bool activated) {
    if (dialog->loading || value == nullptr) return;
    Widget text = value->isList() ? entryWidget : widget;
    if (text == nullptr) return;
    // Has to outlive typed, which points into it.
    const std::string entered = objwidgets::textOf(text);
    const char* typed = entered.c_str();
    bool changed = false;
    if (!value->isList()) {
        if (compareTexts(typed, value->stringValue()) != 0) {
            value->setString(typed);
            changed = true;
        }
    } else if (FieldData* element = editedElement()) {
        element->setString(typed);
        value->setModified(true);
        XmString item = MakeXmString(typed != nullptr ? typed : "");
        XmListReplaceItemsPos(listWidget, &item, 1, position);
        XmStringFree(item);
        // Putting the item back selects nothing: the element stays chosen.
        XmListSelectPos(listWidget, position, False);
        // Texts are not compared for an element: committing the same one again still counts as a
        // change.
        changed = true;
    }
    afterCommit(changed, activated);
}

// Passing true lets the commit make the OK button insensitive; integerFocus_CB does the same work
// with false.
void FieldEditor::integerActivate_CB(Widget, XtPointer data, XtPointer) {
    if (FieldEditor* e = liveEditor(data)) e->commitInteger(true);
}

void FieldEditor::integerFocus_CB(Widget, XtPointer data, XtPointer) {
    if (FieldEditor* e = liveEditor(data)) e->commitInteger(false);
}

void FieldEditor::stringActivate_CB(Widget, XtPointer data, XtPointer) {
    if (FieldEditor* e = liveEditor(data)) e->commitString(true);
}

void FieldEditor::stringFocus_CB(Widget, XtPointer data, XtPointer) {
    if (FieldEditor* e = liveEditor(data)) e->commitString(false);
}

// Guards the first editPosition() characters against the user. The editor's own writes and the
// loading of the dialog pass unchecked.
void FieldEditor::stringVerify_CB(Widget w, XtPointer data, XtPointer call) {
    FieldEditor* e = liveEditor(data);
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(call);
    if (e == nullptr || change == nullptr || e->writing_ || e->dialog->loading) return;
    long fixed = e->enrolledField->editPosition();
    // Negative while listSelected swaps the entry's text: the new text must get in whole, so
    // nothing is refused and the cursor goes behind the fixed start.
    if (e->position < 0) {
        XmTextSetInsertionPosition(w, fixed);
        return;
    }
    // With a fixed start of 4, typing at 4 passes, while deleting from 3 to 4 is refused because
    // startPos is below 4. With 0 nothing is refused.
    if (change->currInsert < fixed || change->newInsert < fixed || change->startPos < fixed ||
        change->endPos < fixed) {
        change->doit = False;
        XmTextSetInsertionPosition(w, fixed);
    }
}

void FieldEditor::booleanToggle_CB(Widget, XtPointer data, XtPointer) {
    FieldEditor* e = liveEditor(data);
    if (e == nullptr || e->value == nullptr) return;
    // Flips the stored value without asking the widget for its state: 0 becomes 1, anything else
    // 0.
    e->value->setBoolean(e->value->booleanValue() ? 0 : 1);
    Attributes* d = e->dialog;
    if (!d->isApplicationRunning()) return;
    if (d->okButton() != nullptr) XtSetSensitive(d->okButton(), False);
    // Cleared before verifyAction, which may bring the answer and close the dialog before it
    // returns; neither e nor d is used after that call.
    d->verified = false;
    if (e->enrolledField->immediateVerify()) d->verifyAction();
}

void FieldEditor::enumChosen_CB(Widget w, XtPointer data, XtPointer) {
    FieldEditor* e = liveEditor(data);
    if (e == nullptr || e->value == nullptr) return;
    XtPointer index = nullptr;
    XtVaGetValues(w, XmNuserData, &index, nullptr);
    // The button's user data is the enumeration number itself, cast to a pointer, not an address
    // to follow.
    e->value->setEnumeration(static_cast<int>(reinterpret_cast<intptr_t>(index)));
    Attributes* d = e->dialog;
    if (!d->isApplicationRunning()) return;
    if (d->okButton() != nullptr) XtSetSensitive(d->okButton(), False);
    d->verified = false;
    if (e->enrolledField->immediateVerify()) d->verifyAction();
}

// Copies the widget's selection into the elements' selected flags, then moves the entry field to
// the chosen element. Unlike the toggle and the option menu, it does not ask whether the
// application runs.
void FieldEditor::listSelected(XtPointer data) {
    auto* call = static_cast<XmListCallbackStruct*>(data);
    if (call == nullptr || value == nullptr) return;
    FieldDataList* list = value->list();
    value->setModified(true);
    if (dialog->okButton() != nullptr) XtSetSensitive(dialog->okButton(), False);
    dialog->verified = false;
    if (list != nullptr) {
        bool single = call->reason == XmCR_SINGLE_SELECT || call->reason == XmCR_BROWSE_SELECT;
        int pos = 0;
        FieldDataListIter it(*list);
        for (FieldData* element; (element = it++) != nullptr;) {
            ++pos;
            bool chosen = false;
            // Under single selection, a click on the selected item deselects it and still reports
            // its position, so the widget is asked too; otherwise the element would stay marked.
            if (single) {
                chosen = pos == call->item_position && XmListPosSelected(listWidget, pos);
            } else {
                // Positions 2 and 5 reported give elements 2 and 5 the flag 1 and clear the
                // others.
                for (int i = 0; i < call->selected_item_count; ++i)
                    if (call->selected_item_positions[i] == pos) chosen = true;
            }
            element->setSelected(chosen ? 1 : 0);
        }
        if (single && entryWidget != nullptr) {
            // No element is current while the text is replaced: stringVerify_CB lets the new text
            // in, and editedElement finds nothing to overwrite. The real position is set only
            // afterwards.
            position = -1;
            FieldDataListIter at(*list);
            auto* element = static_cast<FieldData*>(at[call->item_position - 1]);
            setEntryText(entryWidget, element != nullptr ? elementText(element) : "");
            position = call->item_position;
        }
    }
    // Kept last, since the dialog may close inside the call.
    if (!dialog->verified && enrolledField->immediateVerify()) dialog->verifyAction();
}

void FieldEditor::listSelect_CB(Widget, XtPointer data, XtPointer call) {
    if (FieldEditor* e = liveEditor(data)) e->listSelected(call);
}

// Changes no value; it only runs a verification that is still due.
void FieldEditor::listDefault_CB(Widget, XtPointer data, XtPointer) {
    FieldEditor* e = liveEditor(data);
    if (e != nullptr && !e->dialog->verified && e->enrolledField->immediateVerify()) e->dialog->verifyAction();
}
