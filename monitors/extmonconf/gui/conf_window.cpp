/*
 * Builds the Motif window from top to bottom, each part attached under the one before it, and
 * moves text between its fields and ConfValues. build has to run first, because the other methods
 * use the widgets it stores. Texts leave as std::string copies and Motif's own strings are freed
 * here, so a caller has nothing to release. The three dialogs are created hidden and do not close
 * by themselves: ask fills one and manages it, and a callback has to unmanage it again.
 */
#include "conf_window.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "extmon_msg.h"

namespace {

// The caller owns the result and frees it with XmStringFree. A widget copies the string when it is
// set as a resource, so it can be freed straight after the call.
XmString compound(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Hangs the label 8 pixels under the widget above, or under the form's top edge when above is
// null, as for the window's first label. The widget is returned so that a field or list can be
// attached to it.
Widget label(Widget form, const char* name, const std::string& text, Widget above) {
    XmString s = compound(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8,
                                       nullptr);
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 8, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 8, nullptr);
    XmStringFree(s);
    return w;
}

// A row: its label at the left, its text field from the form's middle to
// its right, both under the row before.
Widget row(Widget form, const char* labelName, const char* fieldName, int text, const char* fallback, int maxLength,
           Widget above, bool editable = true) {
    Widget l = label(form, labelName, omMsg(text, fallback), above);
    // The field takes its height from its label: its top lies 4 pixels above the label's top, so
    // moving the label moves the whole row. The visible width stops at 30 columns, so a limit of
    // 81 shows 30 and a limit of 10 shows 10. The limit applies to typing; a text set by setField
    // is not cut to it.
    Widget f = XtVaCreateManagedWidget(fieldName, xmTextFieldWidgetClass, form, XmNmaxLength, maxLength,
                                       XmNcolumns, maxLength > 30 ? 30 : maxLength, XmNeditable,
                                       editable ? True : False, XmNcursorPositionVisible, editable ? True : False,
                                       XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 45,
                                       XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, l,
                                       XmNtopOffset, -4, nullptr);
    return f;
}

// The buttons share the form's width in fifths with a gap of 2 on both sides: index 0 spans 2 to
// 18, index 4 spans 82 to 98. A sixth button would pass the fraction base of 100 that build gives
// the form.
Widget button(Widget form, const char* name, int text, const char* fallback, int index, Widget above) {
    XmString s = compound(omMsg(text, fallback));
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, XmNlabelString, s, XmNtopAttachment,
                                       XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 10, XmNbottomAttachment,
                                       XmATTACH_FORM, XmNbottomOffset, 8, XmNleftAttachment, XmATTACH_POSITION,
                                       XmNleftPosition, index * 20 + 2, XmNrightAttachment, XmATTACH_POSITION,
                                       XmNrightPosition, index * 20 + 18, nullptr);
    XmStringFree(s);
    return b;
}

// Closing the dialog from its frame hides it instead of destroying it, so the stored widget can be
// shown again. With XmNautoUnmanage off, OK and Cancel close nothing by themselves; their
// callbacks must do it.
Widget dialog(Widget parent, const char* shellName, const char* boxName, unsigned char type, int title,
              const char* fallback) {
    const std::string t = omMsg(title, fallback);
    Widget shell = XtVaCreatePopupShell(shellName, xmDialogShellWidgetClass, parent, XmNtitle, t.c_str(),
                                        XmNdeleteResponse, XmUNMAP, nullptr);
    return XtVaCreateWidget(boxName, xmMessageBoxWidgetClass, shell, XmNdialogType, type, XmNautoUnmanage, False,
                            XmNdialogStyle, XmDIALOG_MODELESS, nullptr);
}

void setField(Widget w, const std::string& v) { XmTextFieldSetString(w, const_cast<char*>(v.c_str())); }

// The callback is registered on the message box, not on its button, so w is the box to hide.
void hideCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

}  // namespace

// Motif hands out an allocated copy, which is freed once it has been copied into the result. A
// null answer becomes an empty string, and XtFree accepts null.
std::string textOfField(Widget w) {
    char* s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// The order of creation is the layout: a widget can be attached only to a sibling that exists
// already. The result must be stored in the members before main adds its callbacks.
void ConfWindow::build(Widget toplevel) {
    shell = toplevel;
    Widget main = XtVaCreateManagedWidget("mainwindow", xmMainWindowWidgetClass, toplevel, nullptr);
    // With a fraction base of 100, the attachment positions below read as percentages of the
    // form's width.
    form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, main, XmNfractionBase, 100, nullptr);

    Widget l = label(form1, "selectionlabel", omMsg(47, "Available applications"), nullptr);
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, 5), ++n;
    XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    selectionlist = XmCreateScrolledList(form1, const_cast<char*>("selectionlist"), args, n);
    // XmCreateScrolledList returns the list inside a scrolled window. That window, its parent, is
    // the form's child, so the attachments belong there; the same holds for the message text
    // further down.
    XtVaSetValues(XtParent(selectionlist), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 8, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 8, nullptr);
    XtManageChild(selectionlist);

    Widget above = XtParent(selectionlist);
    Widget nl = label(form1, "addnamelabel", omMsg(48, "New application name"), above);
    // The limit of 20 stops typing only; whether the name is acceptable is decided when it is
    // added.
    addnametext = XtVaCreateManagedWidget("addnametext", xmTextFieldWidgetClass, form1, XmNmaxLength, 20,
                                          XmNcolumns, 20, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                          45, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, nl,
                                          XmNtopOffset, -4, nullptr);
    XmString s = compound(omMsg(49, "Add application"));
    XtVaCreateManagedWidget("addnamebutton", xmPushButtonWidgetClass, form1, XmNlabelString, s, XmNleftAttachment,
                            XmATTACH_WIDGET, XmNleftWidget, addnametext, XmNleftOffset, 8, XmNrightAttachment,
                            XmATTACH_FORM, XmNrightOffset, 8, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
                            XmNtopWidget, addnametext, nullptr);
    XmStringFree(s);

    // This field is not editable: it displays the choice, while the name the program acts on is
    // kept by the caller.
    selagent = row(form1, "selagentlabel", "selagent", 50, "Selected application", 25, addnametext, false);
    host = row(form1, "Hostlabel", "Hosttext", 31, "Host (name or IP address)", 81, selagent);
    port = row(form1, "Portlabel", "Porttext", 32, "Port Number", 10, host);
    community = row(form1, "Commlabel", "Commtext", 33, "Community", 81, port);
    upint = row(form1, "Upintlabel", "Upinttext", 34, "Update Interval (minutes)", 10, community);
    upseq = row(form1, "Upseqlabel", "Upseqtext", 35, "Update Sequence Number", 31, upint);
    autostart = row(form1, "Autostartlabel", "Autostarttext", 36, "Auto Start Option (y or n)", 1, upseq);
    trace = row(form1, "Tracelabel", "Tracetext", 37, "Trace File (y or n)", 1, autostart);
    tracefilesize = row(form1, "Tracefilesizelabel", "Tracefilesizetext", 38, "Trace File size (Kbytes)", 10, trace);

    Widget ml = label(form1, "Messagelabel", omMsg(39, "Messages"), tracefilesize);
    n = 0;
    // There is room for eight settings and seven are used; more than one further XtSetArg needs a
    // larger array. The list's array above has four places with three used.
    Arg targs[8];
    XtSetArg(targs[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(targs[n], XmNeditable, False), ++n;
    XtSetArg(targs[n], XmNwordWrap, True), ++n;
    XtSetArg(targs[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(targs[n], XmNcolumns, 78), ++n;
    XtSetArg(targs[n], XmNrows, 4), ++n;
    XtSetArg(targs[n], XmNcursorPositionVisible, False), ++n;
    messagetext = XmCreateScrolledText(form1, const_cast<char*>("Messagetext"), targs, n);
    XtVaSetValues(XtParent(messagetext), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ml, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 8, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 8, nullptr);
    XtManageChild(messagetext);

    Widget under = XtParent(messagetext);
    okbutton = button(form1, "okbutton", 40, "OK", 0, under);
    applybutton = button(form1, "applybutton", 41, "Apply", 1, under);
    deletebutton = button(form1, "deletebutton", 42, "Delete", 2, under);
    cancelbutton = button(form1, "cancelbutton", 43, "Cancel", 3, under);
    helpbutton = button(form1, "helpbutton", 44, "Help", 4, under);

    messagebox = dialog(toplevel, "dialog", "messagebox", XmDIALOG_QUESTION, 51, "Start Extmon Application");
    messagebox3 = dialog(toplevel, "dialog3", "messagebox3", XmDIALOG_QUESTION, 52, "Extmon Confirmation");
    messagebox1 = dialog(toplevel, "dialog1", "messagebox1", XmDIALOG_ERROR, 30, "Extmon Configuration Program");
    // The error box asks nothing, so it keeps its OK button alone.
    XtUnmanageChild(XmMessageBoxGetChild(messagebox1, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(messagebox1, XmDIALOG_HELP_BUTTON));
    // Cancel hides either question here. Their OK and Help callbacks are added in main, and the OK
    // ones hide the box themselves.
    for (Widget box : {messagebox, messagebox3}) XtAddCallback(box, XmNcancelCallback, hideCB, nullptr);
    XtAddCallback(messagebox1, XmNokCallback, hideCB, nullptr);
}

// The texts are taken as typed, without trimming or checking. This list of fields must match the
// one in show, or a value that was loaded would be missing from what is saved.
ConfValues ConfWindow::values() const {
    ConfValues v;
    v.host = textOfField(host);
    v.port = textOfField(port);
    v.community = textOfField(community);
    v.updateinterval = textOfField(upint);
    v.updatesequence = textOfField(upseq);
    v.autostart = textOfField(autostart);
    v.trace = textOfField(trace);
    v.tracefilesize = textOfField(tracefilesize);
    return v;
}

void ConfWindow::show(const ConfValues& v) {
    setField(host, v.host);
    setField(port, v.port);
    setField(community, v.community);
    setField(upint, v.updateinterval);
    setField(upseq, v.updatesequence);
    setField(autostart, v.autostart);
    setField(trace, v.trace);
    setField(tracefilesize, v.tracefilesize);
}

// Uses a plain ConfValues{} rather than defaultConfValues(). The name typed for a new application
// is left alone.
void ConfWindow::clearFields() {
    show(ConfValues{});
    setField(selagent, "");
}

// Position 0 appends, so the list keeps the order of names. Rebuilding it drops the highlight,
// while the selected application's field keeps its text.
void ConfWindow::setList(const std::vector<std::string>& names) {
    XmListDeleteAllItems(selectionlist);
    for (const std::string& name : names) {
        XmString s = compound(name);
        XmListAddItemUnselected(selectionlist, s, 0);
        XmStringFree(s);
    }
}

void ConfWindow::setMessages(const std::string& text) {
    const size_t most = 1000;
    // The oldest text goes first: of 1200 characters, the first 200 are dropped.
    const std::string shown = text.size() > most ? text.substr(text.size() - most) : text;
    XmTextSetString(messagetext, const_cast<char*>(shown.c_str()));
    // Scrolls to the end, so that the newest message is in view rather than the top of the text.
    XmTextShowPosition(messagetext, static_cast<XmTextPosition>(shown.size()));
}

void ConfWindow::setSelected(const std::string& name) { setField(selagent, name); }

std::string ConfWindow::newName() const { return textOfField(addnametext); }

void ConfWindow::clearNewName() { setField(addnametext, ""); }

void ConfWindow::ask(Widget box, const std::string& text) {
    // XmStringCreateLtoR turns each newline into a line break, which the questions of several
    // lines need.
    XmString s = XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    // The text is set before the box is managed, so the box appears already laid out for it.
    XtVaSetValues(box, XmNmessageString, s, nullptr);
    XmStringFree(s);
    XtManageChild(box);
}

// There is one error box, so a second error replaces the text of the first.
void ConfWindow::error(const std::string& text) { ask(messagebox1, text); }

void ConfWindow::hide(Widget box) { XtUnmanageChild(box); }
