// The editing rules of the map description dialog's fields and the Xt
// callbacks of its buttons and toggles.
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include "MapDescState.h"
#include "dialogs/MapDesc.h"
#include "dialogs/SubmapList.h"
#include "qzcat.h"

using mapdesc::thresholdEdited;
using mapdesc::thresholdsActive;

// Runs before the text changes, and setting doit to False rejects the change. At insert position 0
// the new text must begin with a non-blank character: typing "a" there passes, a space is refused.
// An accepted change sets nameModified, which makes okAction check the name and rename the map.
void MapNameVerify_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<MapDesc*>(dialog);
    auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call);
    if (d == nullptr || cb == nullptr) return;
    if (cb->startPos < cb->endPos) d->nameModified = true;
    if (cb->currInsert == 0) {
        bool noText = cb->text == nullptr || cb->text->length <= 0 || cb->text->ptr == nullptr;
        if (noText || isspace(static_cast<unsigned char>(cb->text->ptr[0]))) {
            cb->doit = False;
            return;
        }
    }
    d->nameModified = true;
}

void ThresholdVerify_CB(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call);
    // A range with startPos below endPos removes or replaces text and passes unchecked, so the
    // operator can empty the field. The digit test is for pure insertions.
    if (cb == nullptr || cb->startPos < cb->endPos) return;
    bool digit = cb->text != nullptr && cb->text->length > 0 && cb->text->ptr != nullptr &&
                 isdigit(static_cast<unsigned char>(cb->text->ptr[0]));
    if (!digit) cb->doit = False;
}

void ThresholdChanged_CB(Widget, XtPointer, XtPointer) { thresholdEdited = true; }

// Checks the range once the operator leaves the field, and only after an edit. With "150"
// validThreshold fails and the message appears, while "100" passes. An empty field is accepted,
// since okAction then uses the defaults of 50 and 90.
void ThresholdFocusOut_CB(Widget w, XtPointer dialog, XtPointer) {
    auto* d = static_cast<MapDesc*>(dialog);
    if (!thresholdEdited || d == nullptr) return;
    char* text = XmTextGetString(w);
    if (text != nullptr && text[0] != '\0' && !validThreshold(atoi(text))) {
        // Cleared before the message is shown, so that losing the focus again without a further
        // edit does not report the same value twice.
        thresholdEdited = false;
        char message[512];
        snprintf(message, sizeof message,
                 _qzwMsg(5, 283, "%s is not a valid threshold setting.\nSelect from the range 0-100."), text);
        // The message already holds its own copy of the text, cut to the buffer if need be, so the
        // widget's string can go before showError runs.
        XtFree(text);
        d->showError(message);
        return;
    }
    XtFree(text);
}

void StatusDefault_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<MapDesc*>(dialog);
    // thresholdsActive is shared by the dialogs and keeps a repeated callback from switching the
    // fields to the state they already have.
    if (d != nullptr && thresholdsActive) d->setThresholdsActive(false);
}

void StatusThreshold_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<MapDesc*>(dialog);
    if (d != nullptr && !thresholdsActive) d->setThresholdsActive(true);
}

// The client data slot carries the layout code here, so the dialog has to come from the button's
// XmNuserData. A button created without it does nothing.
void LayoutChoice_CB(Widget w, XtPointer layoutCode, XtPointer) {
    XtPointer owner = nullptr;
    XtVaGetValues(w, XmNuserData, &owner, nullptr);
    auto* d = static_cast<MapDesc*>(owner);
    if (d != nullptr) d->selectLayout(static_cast<int>(reinterpret_cast<long>(layoutCode)));
}

void SubmapList_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<MapDesc*>(dialog);
    // A dialog without a map has no submaps to list.
    if (d == nullptr || d->map == nullptr) return;
    d->setBusy(true);
    showSubmapList(d->parent, d->map);
    d->setBusy(false);
}

void AppSelect_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<MapDesc*>(dialog);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    // Passes Motif's position on as it is, counted from 1; selectApplication turns it into an
    // index.
    if (d != nullptr && cb != nullptr) d->selectApplication(cb->item_position);
}

void Configure_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<MapDesc*>(dialog);
    if (d != nullptr) d->configureApplication();
}
