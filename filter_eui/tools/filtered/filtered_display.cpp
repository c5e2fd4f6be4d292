// The read-only display of one rule.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdlib>

#include "filter_lang.h"
#include "WindowPlace.h"
#include "filtered.h"

namespace {

// Shows one rule's name and text in read-only fields, either in a popup of its own or as the whole
// content of the program's main window. showFilterDisplay builds the widgets and passes the rule's
// content through displayText, which lays it out in lines for the text field. The shell chosen at
// the start is also the OK button's client data, and it decides what OK means. With toplevel the
// program exits with status 0, while a popup is destroyed and the program goes on.
void DisplayFilterOKCB(Widget, XtPointer client, XtPointer) {
    Widget shell = static_cast<Widget>(client);
    if (shell == toplevel) std::exit(0);
    XtDestroyWidget(shell);
}

}  // namespace

// Works on a copy, and swaps blanks for newlines one for one, so the length never changes. A line
// ends at the first blank 80 or more characters after the last break, so lines may run longer than
// 80 but no word is split. With 200 characters and blanks at 85 and 170, the breaks fall at both
// places and the last 30 characters end the loop.
std::string displayText(const std::string& content) {
    std::string text = content;
    for (char& c : text)
        if (c == '\n') c = ' ';
    size_t from = 0;
    while (text.size() - from > 80) {
        size_t blank = text.find(' ', from + 80);
        // A remainder without a blank stays whole; the text widget's own word wrap deals with it.
        if (blank == std::string::npos) break;
        text[blank] = '\n';
        from = blank;
    }
    return text;
}

// A null content leaves the text field blank, and an empty rule name leaves both fields blank. The
// parent is used for a popup alone.
void showFilterDisplay(const std::string& rule, const std::string* content, Widget parent, int popup) {
    Widget shell = popup ? XtVaCreatePopupShell(_filteredMsg(1, 117, "Filter Display"), topLevelShellWidgetClass,
                                                parent, XmNtransientFor, parent, nullptr)
                         : toplevel;
    // Left unmanaged until all children exist and are filled, so that the form works out its
    // layout once.
    Widget form = XtVaCreateWidget("displayForm", xmFormWidgetClass, shell, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 63, "Filter Name")));
    Widget label = XtVaCreateManagedWidget("filterlabel", xmLabelWidgetClass, form, XmNlabelString, s,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNheight, 20, XmNtopAttachment,
                                           XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 10, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 50, nullptr);
    XmStringFree(s);
    // Takes both side edges from the label, which ends at position 50 of the form's default 100,
    // so the name field spans the left half too.
    Widget name = XtVaCreateManagedWidget("filtertext", xmTextFieldWidgetClass, form, XmNheight, 40, XmNeditable,
                                          False, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                                          XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, label,
                                          XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, label,
                                          nullptr);
    s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 39, "OK")));
    Widget ok = XtVaCreateManagedWidget("okButton", xmPushButtonWidgetClass, form, XmNlabelString, s,
                                        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40,
                                        XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 60,
                                        XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNheight, 40,
                                        nullptr);
    XmStringFree(s);
    XtAddCallback(ok, XmNactivateCallback, DisplayFilterOKCB, shell);
    Arg args[16];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    // A scrolled text that scrolls sideways does not wrap: long lines ran
    // past the window's edge, cut where the operator could not see them.
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNwidth, 460), ++n;
    XtSetArg(args[n], XmNheight, 210), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, name), ++n;
    XtSetArg(args[n], XmNtopOffset, 20), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET), ++n;
    XtSetArg(args[n], XmNleftWidget, name), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 10), ++n;
    Widget text = XmCreateScrolledText(form, const_cast<char*>("displaytext"), args, n);
    // The form's child is the scrolled window around the text, so the bottom attachment must go on
    // the parent. It makes the text area take up the height gained when the window grows.
    XtVaSetValues(XtParent(text), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok, XmNbottomOffset, 20,
                  nullptr);
    XtManageChild(text);
    if (!rule.empty()) {
        XmTextFieldSetString(name, const_cast<char*>(rule.c_str()));
        XmTextFieldSetInsertionPosition(name, 0);
        if (content) XmTextSetString(text, const_cast<char*>(displayText(*content).c_str()));
    }
    XtManageChild(form);
    XmTextSetEditable(text, False);
    if (popup) {
        addDeleteWindowCallback(shell, DestroyWidgetOnCB);
        qzplace::placeOver(shell, parent);
        XtPopup(shell, XtGrabNone);
    } else {
        // Nothing is mapped here: main realizes, places and maps toplevel after this returns, and
        // adds its close handler.
        mainForm = form;
    }
}
