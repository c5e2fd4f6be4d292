// The node dialogs' base.
#include "rsGuiCfm.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "widgets/Help.h"
#include "NodeKinds.h"
#include "SelectionDialog.h"
#include "dnode.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "rsTrace.h"
#include "WindowPlace.h"

// Builds the common frame of the node dialogs and takes them down again. A dialog gets its shell,
// buttons and separator from buildFrame, places its fields between them, and ends in finish, which
// runs onStored after an OK, destroys the shell and tells the node. The node, not the dialog,
// deletes the dialog object. A close from the window manager reaches the node through the shell's
// destroy callback instead, so guiNode_ has to be set before buildFrame registers it.
void (*rsGuiCfm::onStored)() = nullptr;

void* rsGuiCfm::DisplayDnode() {
    AOT_ERROR << "This method should never be called" << std::endl;
    return nullptr;
}

// Starts with the widget itself, so a shell is its own answer; null when the chain of parents ends
// without one.
Widget rsGuiCfm::FindShell(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

// Passes over shells the window manager does not handle, such as menu shells, so a dialog opened
// from a popup menu gets a real window as its parent.
Widget rsGuiCfm::FindWMShell(Widget w) {
    while (w && !XtIsWMShell(w)) w = XtParent(w);
    return w;
}

// Takes any widget inside the dialog, for instance the button pressed, and destroys the nearest
// shell above it.
int rsGuiCfm::CloseDialog(Widget w) {
    if (Widget shell = FindShell(w)) XtDestroyWidget(shell);
    return 0;
}

namespace {

void appendItem(Widget list, const char* text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    // Position 0 means the end of the list, which keeps the items in their given order.
    XmListAddItem(list, s, 0);
    XmStringFree(s);
}

void appendAll(Widget list, const std::vector<std::string>& items) {
    for (const std::string& item : items) appendItem(list, item.c_str());
}

}  // namespace

// Adds to what the list already holds; filling the same list twice shows the entries twice.
void rsGuiCfm::FillAttributeList(Widget list) { appendAll(list, SelectionDialog::eventAttributes()); }

void rsGuiCfm::FillVarbindList(Widget list) { appendAll(list, SelectionDialog::varbindSources()); }

// Returns only after the user has answered: the box is modal and a local event loop runs until it
// is unmanaged. Other callbacks, timers and redraws run meanwhile, so callers must expect state to
// change across the call.
void rsGuiCfm::ShowError(Widget parent, const char* message) {
    XmString msg = XmStringCreateLocalized(const_cast<char*>(message));
    XmString title = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 7, "Warning:")));
    Arg args[3];
    XtSetArg(args[0], XmNmessageString, msg);
    XtSetArg(args[1], XmNdialogTitle, title);
    XtSetArg(args[2], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    Widget box = XmCreateErrorDialog(qzplace::visibleWindow(parent), const_cast<char*>("Error"), args, 3);
    qzplace::placeOverParentOnPopup(XtParent(box));
    XmStringFree(msg);
    XmStringFree(title);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    // YesCallback does nothing; the box's default auto-unmanage takes it down on OK, and that ends
    // the loop below.
    XtAddCallback(box, XmNokCallback, YesCallback, nullptr);
    XtManageChild(box);
    XtAppContext app = XtWidgetToApplicationContext(box);
    while (XtIsManaged(box)) XtAppProcessEvent(app, XtIMAll);
    XtDestroyWidget(XtParent(box));
}

// The client is the node, not the dialog, because the dialog object may already be deleted when
// the shell is finally destroyed.
void rsGuiCfm::DestroyCB(Widget, XtPointer client, XtPointer) {
    if (client) static_cast<rsGuiNode*>(client)->DialogClosed();
}

namespace {

// Asks for the help name when the button is pressed, so the derived dialog's override is used.
void helpFor(Widget w, XtPointer client, XtPointer call) {
    auto* self = static_cast<rsGuiCfm*>(client);
    help_CB(w, const_cast<char*>(self->HelpName()), call);
}

}  // namespace

Widget rsGuiCfm::buildFrame(Widget parent, const char* shellName, const char* title, int width, int height,
                            XtCallbackProc ok, XtCallbackProc cancel, Widget* form, Widget* separator,
                            const char* extraLabel, XtCallbackProc extra) {
    // Four places are the most needed: OK, the extra button, Cancel and Help. Without an extra
    // label count ends at 3, with one at 4.
    ActionAreaRec items[4] = {{_eseMsg(1, 1, "OK"), ok, this}};
    int count = 1;
    if (extraLabel) items[count++] = {extraLabel, extra, this};
    items[count++] = {_eseMsg(1, 2, "Cancel"), cancel, this};
    items[count++] = {_eseMsg(1, 3, "Help"), helpFor, this};
    Widget shell = XtVaCreatePopupShell(shellName, xmDialogShellWidgetClass, FindWMShell(parent), XmNtitle, title,
                                        nullptr);
    // The node's destructor removes this callback by the same function and node pointer, so the
    // two places must agree on both.
    XtAddCallback(shell, XmNdestroyCallback, DestroyCB, guiNode_);
    qzplace::placeOverParentOnPopup(shell);
    // No taller than the screen shows with its frame: the comments give up
    // the room, and the OK row stays in view.
    height = std::min(height, qzplace::tallestOnScreen(shell));
    // A close from the window manager destroys the shell and so runs DestroyCB. The starting size
    // is also the minimum, so the user can enlarge the dialog but not shrink it.
    XtVaSetValues(shell, XmNdeleteResponse, XmDESTROY, XmNminWidth, width, XmNminHeight, height, nullptr);
    *form = XtVaCreateManagedWidget("dialog_form", xmFormWidgetClass, shell, nullptr);
    XtVaSetValues(shell, XmNwidth, width, XmNheight, height, nullptr);
    Widget buttons = CreateActionArea(items, count, *form);
    *separator = XtVaCreateManagedWidget("dialog_sep", xmSeparatorGadgetClass, *form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, buttons, XmNbottomOffset, 15, nullptr);
    return shell;
}

// The text is attached to the label above and the separator below, so it takes up the change when
// the dialog's height does. The separator must therefore exist first.
Widget rsGuiCfm::buildComments(Widget form, Widget above, int aboveOffset, int sideOffset, Widget separator) {
    XmString text = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 6, "Comments:")));
    Widget label = XtVaCreateManagedWidget("des_label", xmLabelWidgetClass, form, XmNlabelString, text, XmNalignment,
                                           XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                                           sideOffset, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, sideOffset,
                                           nullptr);
    XmStringFree(text);
    if (above)
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, aboveOffset,
                      nullptr);
    else
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, aboveOffset, nullptr);
    return XtVaCreateManagedWidget("des_text", xmTextWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                   XmNtopWidget, label, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                   separator, XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                                   sideOffset, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, sideOffset,
                                   XmNeditMode, XmMULTI_LINE_EDIT, XmNwordWrap, True, nullptr);
}

void rsGuiCfm::storeComments(Widget text, Dnode* node, bool emptyClears) {
    char* typed = XmTextGetString(text);
    if (typed == nullptr) {
        RS_TRACE << "XmTextGetString returned NULL" << std::endl;
        if (emptyClears && node) node->setLabel(zrcString(""));
        return;
    }
    // With emptyClears false an emptied text leaves the old label in place.
    if (*typed == '\0') {
        RS_TRACE << "XmTextGetString returned empty string" << std::endl;
        if (emptyClears && node) node->setLabel(zrcString(""));
    } else if (node) {
        // A label is one line of the rule-set file.
        for (char* p = typed; *p; ++p)
            if (*p == '\n') *p = ' ';
        node->setLabel(zrcString(typed));
    }
    // The string belongs to the caller of XmTextGetString and is freed whether or not it was
    // stored.
    XtFree(typed);
}

// The label has no attachments yet; the caller places it, for instance with attachBelow.
Widget rsGuiCfm::makeLabel(Widget form, const char* name, int number, const char* text, unsigned char alignment) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, number, text)));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment, alignment,
                                       nullptr);
    XmStringFree(s);
    return w;
}

void rsGuiCfm::attachBelow(Widget w, Widget above, int offset) {
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, offset, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, offset, nullptr);
}

void rsGuiCfm::showComments(Widget text, Dnode* node, bool cursorAtStart) {
    XmTextSetString(text, const_cast<char*>(node ? node->getLabel() : ""));
    if (cursorAtStart) XmTextSetInsertionPosition(text, 0);
}

// The node pointer is kept in a local because this object can be deleted while the shell closes.
// Nothing after CloseDialog may use a member.
void rsGuiCfm::finish(Widget button, bool stored) {
    rsGuiNode* node = guiNode_;
    guiNode_ = nullptr;
    // Runs while the dialog still exists, and only for an OK.
    if (stored && onStored) onStored();
    // The shell's destroy reports the close too; the node takes it once.
    CloseDialog(button);
    if (node) node->DialogClosed();  // deletes this dialog
}
