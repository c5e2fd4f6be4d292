// The "Set Selection Name" dialog: the object's name-field values as
// candidates, a text field for the name, and the text handed back on OK.
#include "objdialogs/SelectionName.h"

#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include "../common/DialogWidgets.h"
#include "objdialogs/FieldBinding.h"
#include "qzcat.h"
#include "qzwtypes.h"
#include "widgets/Create.h"

// Builds the widgets, fills the list and shows itself. Browsing the list only copies a name into
// the text field, and okAction reads that field alone, so a picked name can still be edited. The
// result callback gets the text on OK and null on cancel.
SelectionName::SelectionName(Widget parent, int helpKind, const FieldBindList* names, const char* currentName,
                             SelectionNameProc resultCallback, void* owner)
    : Dialog(parent, helpKind, _qzwMsg(5, 345, "Set Selection Name"), "selName", false) {
    // This list object belongs to the dialog and is deleted in the destructor; null names give an
    // empty one.
    this->names = names != nullptr ? new FieldBindList(names) : new FieldBindList;
    this->owner = owner;
    this->resultCallback = resultCallback;
    Widget p = pane();
    if (p == nullptr) return;
    XtVaSetValues(p, XmNmarginHeight, 0, nullptr);
    Widget info = createWorkForm("info");
    workForms[0] = info;

    // The pushed arguments wait for the next widget created, so each group must stand directly
    // before its create call.
    objwidgets::below(nullptr);
    Widget listLabel = CreateLabel(info, "listLabel", _qzwMsg(5, 230, "Name:"), 0);
    XtManageChild(listLabel);

    objwidgets::below(listLabel);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNvisibleItemCount, 5);
    objwidgets::push(XmNselectionPolicy, XmBROWSE_SELECT);
    objwidgets::push(XmNlistSizePolicy, XmCONSTANT);
    nameList = CreateScrolledList(info, "nameSList", 0, nullptr);
    // Measured after creation because the font list comes from the widget itself. With the
    // constant size policy, long names do not widen the list.
    Dimension width = objwidgets::textWidth(nameList, "WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMW");
    if (width > 0) XtVaSetValues(nameList, XmNwidth, width, nullptr);
    XtAddCallback(nameList, XmNbrowseSelectionCallback, selNameBrowse_CB, this);
    XtAddCallback(nameList, XmNdefaultActionCallback, selNameOk_CB, this);
    XtManageChild(nameList);

    // A scrolled list sits inside a scrolled window, and that window is the form's child the label
    // can attach to, not the list.
    objwidgets::below(XtParent(nameList));
    objwidgets::push(XmNtopOffset, 8);
    Widget addLabel = CreateLabel(info, "addLabel", _qzwMsg(5, 202, "Selection Name:"), 0);
    XtManageChild(addLabel);

    objwidgets::below(addLabel);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    objwidgets::push(XmNcolumns, 25);
    objwidgets::push(XmNeditMode, XmSINGLE_LINE_EDIT);
    nameText = CreateText(info, "addText");
    XmAddTabGroup(nameText);
    XtAddCallback(nameText, XmNactivateCallback, selNameOk_CB, this);
    XtManageChild(nameText);

    createOkCancelHelpButtons(nullptr, nullptr);
    XtManageChildren(workForms, 1);

    // Candidates: the name fields that hold a text, in ascending field id.
    FieldBindListIter it(this->names);
    for (FieldBinding* b; (b = it++) != nullptr;) {
        FieldValue* v = b->value();
        // The type is tested before stringValue() is read, so lists and fields of other types
        // never reach it.
        if (v == nullptr || v->isList() || v->type() != qzwStringField) continue;
        const char* s = v->stringValue();
        if (s == nullptr || *s == '\0') continue;
        XmString item = MakeXmString(s);
        // Position 0 appends, which keeps the order of the bindings. Equal names are each listed.
        XmListAddItemUnselected(nameList, item, 0);
        XmStringFree(item);
    }
    // Only fills the text field; no list item is selected to match.
    if (currentName != nullptr && *currentName != '\0') objwidgets::setText(nameText, currentName);
    show();
}

SelectionName::~SelectionName() { delete names; }

// The callback runs before the window closes, and the pointer it gets is valid only during the
// call. An empty field arrives as "", distinct from the null of cancelAction.
void SelectionName::okAction() {
    const std::string text = objwidgets::textOf(nameText);
    if (resultCallback != nullptr) resultCallback(owner, text.c_str());
    closeWindow();
}

void SelectionName::cancelAction() {
    if (resultCallback != nullptr) resultCallback(owner, nullptr);
    closeWindow();
}

void SelectionName::selNameBrowse_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<SelectionName*>(dialog);
    auto* chosen = static_cast<XmListCallbackStruct*>(call);
    if (d == nullptr || chosen == nullptr || chosen->item == nullptr) return;
    char* text = nullptr;
    // On success the text is allocated for the caller, hence the XtFree below.
    if (!XmStringGetLtoR(chosen->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) || text == nullptr) return;
    if (*text != '\0') objwidgets::setText(d->nameText, text);
    XtFree(text);
}

// Shared by a double click in the list and Enter in the text field; both take what the text field
// holds.
void SelectionName::selNameOk_CB(Widget, XtPointer dialog, XtPointer) {
    if (dialog != nullptr) static_cast<SelectionName*>(dialog)->okAction();
}
