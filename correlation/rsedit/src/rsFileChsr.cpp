// The file chooser.
#include "rsFileChsr.h"
#include "WindowPlace.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>

#include <string>

// Wraps one Motif file selection dialog that is created hidden and reused for as long as the
// object lives. Show searches the rule-set directory and manages the dialog; OK and Cancel only
// unmanage it, and OK then hands the chosen path to the callback set beforehand. The dialog's
// callbacks carry this object's address, so the object has to stay where it is while the dialog
// exists.
rsFileChsr::rsFileChsr(Widget parent, const char* title) {
    XmString t = XmStringCreateLocalized(const_cast<char*>(title));
    dialog_ = XmCreateFileSelectionDialog(qzplace::visibleWindow(parent), const_cast<char*>(title), nullptr, 0);
    qzplace::placeOverParentOnPopup(XtParent(dialog_));
    XtVaSetValues(dialog_, XmNdialogTitle, t, nullptr);
    XmStringFree(t);
    if (Widget list = XmFileSelectionBoxGetChild(dialog_, XmDIALOG_LIST))
        XtVaSetValues(XtParent(list), XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    XtAddCallback(dialog_, XmNokCallback, OKCallback, this);
    XtAddCallback(dialog_, XmNcancelCallback, CancelCallback, this);
}

rsFileChsr::~rsFileChsr() {
    XtUnmanageChild(dialog_);
    // The shell Motif made around the dialog is its parent; destroying that takes the dialog
    // along.
    XtDestroyWidget(XtParent(dialog_));
}

void rsFileChsr::Show() {
    XmString mask = XmStringCreateLocalized(const_cast<char*>("/usr/QZ/conf/rulesets/*.rs"));
    XmFileSelectionDoSearch(dialog_, mask);
    XmStringFree(mask);
    XtManageChild(dialog_);
}

void rsFileChsr::OKCallback(Widget, XtPointer client, XtPointer call) {
    auto* self = static_cast<rsFileChsr*>(client);
    auto* cb = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    XtUnmanageChild(self->dialog_);
    char* text = nullptr;
    if (cb && cb->value) text = static_cast<char*>(XmStringUnparse(cb->value, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                                     nullptr, 0, XmOUTPUT_ALL));
    // Copied so that the Xt buffer can be freed before the callback runs. Without a value the
    // callback still runs, with an empty path.
    std::string path = text ? text : "";
    XtFree(text);
    if (self->callback_) self->callback_(self->client_, path.c_str());
}

void rsFileChsr::CancelCallback(Widget, XtPointer client, XtPointer) {
    XtUnmanageChild(static_cast<rsFileChsr*>(client)->dialog_);
}
