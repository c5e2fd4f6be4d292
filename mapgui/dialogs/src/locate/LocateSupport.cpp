// The helpers of the locate dialogs: catalogue texts, the criterion areas'
// text fields, pane constraints, the sample width and the short pause.
#include "LocateSupport.h"

#include <unistd.h>

#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "dialogs/ObjectSearch.h"
#include "model/Globals.h"
#include "qzcat.h"
#include "widgets/Create.h"

namespace locatesupport {

// Gives the locate dialogs shared behaviour for text fields, layout and error boxes. wireTextField
// ties a field to its dialog through a heap-allocated hook: edits reach changed, which sets Apply,
// Return reaches activated, which starts locate(), and destroying the field frees the hook. The
// layout helpers push resources for the next widget creation, so pushes and creation must stay
// together. refuseBand and reportNoList open a DialogScope before their error box and return false
// if the dialog closed meanwhile; the caller must then leave the dialog alone.
const char* text(int number, const char* fallback) { return _qzwMsg(5, number, fallback); }

namespace {

// An Xt callback gets a single client pointer, so the dialog and the flag travel together in this
// struct. The dialog is only referred to, not owned: forget deletes the hook alone.
struct FieldHook {
    Locate* dialog;
    bool clearsMessage;
};

void changed(Widget w, XtPointer data, XtPointer) {
    auto* hook = static_cast<FieldHook*>(data);
    DialogScope scope(hook->dialog);
    if (scope.closed()) return;
    char* value = XmTextGetString(w);
    // The test has to come before XtFree releases the string. Typing "a" into an empty field gives
    // true, deleting it again gives false; a lone blank counts as text.
    bool any = value != nullptr && *value != '\0';
    XtFree(value);
    hook->dialog->setApplySensitive(any);
    if (hook->clearsMessage) hook->dialog->setMessage("");
}

void activated(Widget, XtPointer data, XtPointer) {
    auto* hook = static_cast<FieldHook*>(data);
    DialogScope scope(hook->dialog);
    if (scope.closed()) return;
    // The message is set first because locate() runs to its end within this callback and may
    // replace it.
    hook->dialog->setMessage(text(356, "Searching..."));
    hook->dialog->locate();
}

void forget(Widget, XtPointer data, XtPointer) { delete static_cast<FieldHook*>(data); }

}  // namespace

void wireTextField(Widget field, Locate* dialog, bool clearsMessage) {
    if (field == nullptr) return;
    // The hook lives as long as the field.
    auto* hook = new FieldHook{dialog, clearsMessage};
    XtAddCallback(field, XmNvalueChangedCallback, changed, hook);
    XtAddCallback(field, XmNactivateCallback, activated, hook);
    XtAddCallback(field, XmNdestroyCallback, forget, hook);
    XmAddTabGroup(field);
}

char* fieldText(Widget field) {
    char* value = field != nullptr ? XmTextGetString(field) : nullptr;
    // An empty string is allocated even for a null field, so a caller can read the first character
    // and call XtFree without a null test.
    return value != nullptr ? value : XtNewString("");
}

void pushPaneConstraints(bool skipAdjust, bool allowResize) {
    dlgargs::push(XmNskipAdjust, skipAdjust ? True : False);
    dlgargs::push(XmNallowResize, allowResize ? True : False);
}

Dimension sampleWidth(Widget w) {
    XmFontList fonts = nullptr;
    // The font list still belongs to the widget and must not be freed here; only the sample string
    // is ours.
    XtVaGetValues(w, XmNfontList, &fonts, nullptr);
    if (fonts == nullptr) return 0;
    XmString sample = MakeXmString("WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWM");
    Dimension width = XmStringWidth(fonts, sample);
    XmStringFree(sample);
    return width;
}

void pause() { sleep(1); }

// The pause runs no events: nothing can close the dialog meanwhile.
void alreadySearched(Locate* dialog) {
    dialog->setBusy(true);
    pause();
    dialog->setMessage("");
    dialog->setBusy(false);
}

bool refuseBand(Locate* dialog, int enclosed, int number, const char* fallback) {
    // A band around nothing is accepted silently. One enclosed icon is already enough for the box,
    // so the result tells whether the dialog survived, not whether the band was valid.
    if (enclosed < 1) return true;
    DialogScope scope(dialog);
    dialog->showError(text(number, fallback));
    return !scope.closed();
}

void attachBelow(Widget above, int marginTop) {
    if (above == nullptr) {
        dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    } else {
        dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(above));
    }
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    if (marginTop >= 0) dlgargs::push(XmNmarginTop, marginTop);
}

Widget label(Widget parent, const char* name, const char* s, Widget above, int marginTop) {
    attachBelow(above, marginTop);
    dlgargs::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget w = CreateLabel(parent, name, s, 0);
    XtManageChild(w);
    return w;
}

Widget field(Widget parent, const char* name, Widget above, int columns) {
    attachBelow(above, -1);
    dlgargs::push(XmNeditMode, XmSINGLE_LINE_EDIT);
    dlgargs::push(XmNcolumns, columns);
    Widget w = CreateText(parent, name);
    XtManageChild(w);
    return w;
}

// True means that no dialog can be built. The parent is passed by pointer so that the substituted
// dialogShell reaches the constructor call in make().
bool unattendedOrNoParent(Widget* parent, Map* map) {
    if (dlgargs::unattended() || map == nullptr) return true;
    if (*parent == nullptr) *parent = dialogShell;
    return *parent == nullptr;
}

bool reportNoList(Locate* dialog, int error) {
    DialogScope scope(dialog);
    // This text stands for any error code not tested below; such a code opens no box and leads
    // straight to the empty result.
    const char* message = text(351, "No symbols representing objects found.");
    if (error == locateBadPattern) {
        dialog->showError(text(364, "Invalid regular expression provided."));
        message = text(365, "Invalid regular expression.  No search made.");
    } else if (error == locateDatabaseError) {
        dialog->showError(text(366, "Error encountered opening object database."));
        message = text(367, "Unable to open database.  No search made.");
    }
    if (scope.closed()) return false;
    dialog->showObjectResults(nullptr);
    dialog->setMessage(message);
    return true;
}

}  // namespace locatesupport
