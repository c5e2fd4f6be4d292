// The compound filter editor: a rule written as free text in the filter
// language, checked against the grammar before it is stored, the cursor put
// at the place of an error.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "filter_lang.h"
#include "WindowPlace.h"
#include "filtered.h"
#include "widgets/Help.h"

namespace {

// Runs the free-text editor window: buildCompoundDialog creates the widgets and keeps them in
// file-level variables that the callbacks share, so one editor can exist at a time. OK, Save as
// and the confirming warnings lead to compoundStore, which checks name, text and grammar in that
// order before it hands the rule to saveEditorRule. A question to the operator ends the call; the
// answer's callback starts compoundStore again for the file in pendingTarget. A stored rule or
// Cancel goes through finish, which closes the window.
Widget toplevel3 = nullptr;
Widget compoundForm = nullptr;
Widget ScrolledText = nullptr;
Widget nameField = nullptr;
Widget descField = nullptr;
Widget okButton = nullptr;
Widget saveAsButton = nullptr;
// Hidden rather than destroyed when answered, so the same widgets can be shown again; they are
// popup children of compoundForm and go when it is destroyed.
Widget missingName = nullptr, invalidName = nullptr, overwrite = nullptr, emptyFilter = nullptr;
// What the editor was opened with, not what the fields hold now: the name field can be edited
// while compoundOrigName keeps the old name. Empty for a new rule.
std::string compoundOrigName;
std::string compoundOrigPath;
// Set while the operator's yes to the overwrite question is being carried
// out.
bool overwriteConfirmed = false;

// The Motif getters return a copy that the caller must free. A null result reads as an empty
// string, and XtFree accepts null.
std::string fieldText(Widget w, bool textField) {
    char* t = textField ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

void oneShot(const char* title, const std::string& message) {
    XtManageChild(createMessageDialog(1, title, message.c_str(), "WarningDialog", toplevel3, nullptr, nullptr));
}

// Decodes the name by the locale's multibyte encoding, so letters outside ASCII pass where
// iswalnum accepts them: "web_1" passes, "web 1" stops at the blank. An empty name runs no
// iteration and passes, which is why compoundStore tests for that first.
bool nameValid(const std::string& name) {
    std::mbstate_t st{};
    const char* p = name.c_str();
    const char* end = p + name.size();
    while (p < end) {
        wchar_t wc;
        size_t n = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &st);
        // 0 is an embedded null character, -1 an invalid sequence and -2 one cut off by the end;
        // none gives a length to step by, and adding either of the last two to p would leave the
        // string.
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
        if (!(std::iswalnum(static_cast<wint_t>(wc)) || wc == L'_')) return false;
        p += n;
    }
    return true;
}

void finish() {
    // Read before the destruction, since ComplexDestroyCB sets toplevel3 to null.
    bool alone = toplevel3 == toplevel;
    XtDestroyWidget(toplevel3);
    if (alone) std::exit(0);
}

// The file the action under way writes: the current file for OK, the chosen
// one for Save as; a warning's OK carries the same action on. A Save as that
// stores nothing is forgotten, so the next OK writes the current file.
std::string pendingTarget;

// Each refusal by the checks here moves the focus to the field concerned, shows a dialog and
// leaves the editor open. The fields are read anew on every call, so a resumed run works on what
// they hold then.
void compoundStore(const std::string& target) {
    // Kept before the first check so that a warning's OK can resume with the same file. Resumed
    // calls pass pendingTarget itself, and assigning it to itself is harmless.
    pendingTarget = target;
    std::string name = fieldText(nameField, true);
    if (name.empty()) {
        XmProcessTraversal(nameField, XmTRAVERSE_CURRENT);
        XtManageChild(missingName);
        return;
    }
    if (!nameValid(name)) {
        XmProcessTraversal(nameField, XmTRAVERSE_CURRENT);
        XtManageChild(invalidName);
        return;
    }
    std::string desc = fieldText(descField, true);
    std::string text = fieldText(ScrolledText, false);
    // Text of blanks, tabs and line feeds alone, such as " \n\t", counts as empty and gets the
    // offer of default contents instead of a syntax error.
    if (text.find_first_not_of(" \t\n") == std::string::npos) {
        XmProcessTraversal(ScrolledText, XmTRAVERSE_CURRENT);
        XtManageChild(emptyFilter);
        return;
    }
    const char* description = desc.empty() ? nullptr : desc.c_str();
    if (!filter_check_text(name.c_str(), description, text.c_str(), nullptr)) {
        int line = 0, column = 0, offset = 0;
        par_error_position(&line, &column, &offset);
        XmProcessTraversal(ScrolledText, XmTRAVERSE_CURRENT);
        if (offset >= 0) {
            XmTextSetInsertionPosition(ScrolledText, offset);
            XmTextShowPosition(ScrolledText, offset);
        }
        oneShot(_filteredMsg(1, 91, "Invalid filter contents"),
                filledText(_filteredMsg(1, 90,
                                    "Syntax error in filter contents.\nThe cursor is positioned at the error.\nA "
                                    "description of the error is:\n\n%s"),
                       app_par_error_text()));
        return;
    }
    EditorSave save;
    save.name = name;
    save.description = desc;
    save.text = text;
    save.target = target;
    save.origName = compoundOrigName;
    save.origPath = compoundOrigPath;
    save.overwriteConfirmed = overwriteConfirmed;
    save.topLevel = toplevel3 == toplevel;
    save.failTitle = _filteredMsg(1, 92, "Cannot save filter rule");
    save.dialogParent = toplevel3;
    switch (saveEditorRule(save)) {
    case SaveOutcome::Stored: finish(); return;
    case SaveOutcome::AskOverwrite:
        XmProcessTraversal(nameField, XmTRAVERSE_CURRENT);
        XtManageChild(overwrite);
        return;
    case SaveOutcome::Failed: return;
    }
}

void ComplexOKCB(Widget, XtPointer, XtPointer) { compoundStore(currentpath); }

// Only opens the file dialog; the checks and the store start when compoundFileChosen receives the
// path.
void ComplexSaveAsCB(Widget, XtPointer, XtPointer) { openFileSelection(5); }

void hideCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

// The flag covers this one call and is cleared whatever the outcome, so a later OK under another
// existing name asks again.
void OverwriteWarning2OKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    overwriteConfirmed = true;
    compoundStore(pendingTarget);
    overwriteConfirmed = false;
}

// The default is put into the widget, not just into the stored rule, because compoundStore reads
// the text back from there; it then passes the empty test and goes on to the grammar check.
void EmptyWarningOKCB(Widget w, XtPointer, XtPointer) {
    XmTextSetString(ScrolledText, const_cast<char*>("PRESENT=SNMP_TRAP"));
    XtUnmanageChild(w);
    compoundStore(pendingTarget);
}

void AndCB(Widget, XtPointer, XtPointer) { insertAtCursor(ScrolledText, "&& "); }
void GetFilterCB(Widget, XtPointer, XtPointer) { showGetFilterDialog(toplevel3, ScrolledText); }
void OrCB(Widget, XtPointer, XtPointer) { insertAtCursor(ScrolledText, "|| "); }

// Added to nameField alone, so w is that field. A name of blanks enables the buttons too;
// nameValid refuses it at the store.
void ActivateButtons(Widget w, XtPointer, XtPointer) {
    const Boolean named = !fieldText(w, true).empty();
    XtSetSensitive(okButton, named);
    XtSetSensitive(saveAsButton, named);
}

}  // namespace

void compoundFileChosen(const std::string& path) { compoundStore(path); }

namespace {

void ComplexCancelCB(Widget, XtPointer, XtPointer) { finish(); }

// Registered only for a popup shell, where it runs however the window is closed, including by the
// window manager. It gives the main window back its input and drops the pointer to the destroyed
// shell.
void ComplexDestroyCB(Widget, XtPointer, XtPointer) {
    setMainWindowSensitive(true);
    toplevel3 = nullptr;
}

// Adds the label string as one more entry, so args needs a free slot at n. The widget keeps its
// own copy of the string, which lets it be freed here.
Widget labelled(const char* name, WidgetClass cls, int number, const char* text, Arg* args, int n) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, number, text)));
    XtSetArg(args[n], XmNlabelString, s), ++n;
    Widget w = XtCreateManagedWidget(name, cls, compoundForm, args, static_cast<Cardinal>(n));
    XmStringFree(s);
    return w;
}

// The ok callback must hide the dialog itself: with a null one createMessageDialog would have OK
// destroy the widget, and the kept pointer would dangle at the next showing.
Widget warning(int titleNumber, const char* title, int textNumber, const char* text, XtCallbackProc ok,
               bool cancel) {
    return createMessageDialog(0, _filteredMsg(1, titleNumber, title), _filteredMsg(1, textNumber, text),
                               "WarningDialog", compoundForm, ok, cancel ? hideCB : nullptr);
}

}  // namespace

// The point is read before the insertion and set from that value: with it at 10, "&& " leaves it
// at 13, so repeated insertions follow one another in order.
void insertAtCursor(Widget text, const std::string& inserted) {
    XmTextPosition at = XmTextGetInsertionPosition(text);
    XmTextInsert(text, at, const_cast<char*>(inserted.c_str()));
    XmTextSetInsertionPosition(text, at + static_cast<XmTextPosition>(inserted.size()));
}

// Attachments name sibling widgets, so labels are created before their fields, and the scrolled
// text after the button column and OK that bound it. The form is managed only once its children
// are in it, so the layout is not redone for each one.
void buildCompoundDialog(const std::string* name, const std::string& description, const std::string* contents,
                         int popup) {
    toplevel3 = popup ? XtVaCreatePopupShell(_filteredMsg(1, 93, "Compound Filter Editor"),
                                             topLevelShellWidgetClass, toplevel, XmNtransientFor, toplevel,
                                             XmNminWidth, 810, XmNminHeight, 415, XmNwidth, 810, XmNheight, 415,
                                             nullptr)
                      : toplevel;
    if (popup) XtAddCallback(toplevel3, XmNdestroyCallback, ComplexDestroyCB, nullptr);
    compoundForm = XtVaCreateWidget("compoundForm", xmFormWidgetClass, toplevel3, nullptr);
    missingName = warning(53, "Missing Filter Name", 4,
                          "The filter rule name is missing.\nPlease enter one before continuing.", hideCB, false);
    invalidName = warning(52, "Invalid Filter Name", 5,
                          "You have entered an invalid filter name.\nPlease use only alphanumeric characters.\nNo "
                          "spaces allowed.",
                          hideCB, false);
    overwrite = warning(54, "Overwrite Previous Filter", 6, "Filter name already exists.\nOverwrite previous rule?",
                        OverwriteWarning2OKCB, true);
    emptyFilter = warning(94, "Filter empty", 15,
                          "Contents of filter are empty.\nWould you like to fill in the default\ncontents as "
                          "PRESENT=SNMP_TRAP?",
                          EmptyWarningOKCB, true);
    Arg args[16];
    int n = 0;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, 10), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 15), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION), ++n;
    XtSetArg(args[n], XmNrightPosition, 45), ++n;
    Widget nameLabel = labelled("filternamelabel", xmLabelWidgetClass, 63, "Filter Name", args, n);
    nameField = XtVaCreateManagedWidget("compoundname", xmTextFieldWidgetClass, compoundForm, XmNmaxLength, 32,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, nameLabel,
                                        XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, nameLabel,
                                        XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, nameLabel,
                                        nullptr);
    n = 0;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, 10), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION), ++n;
    XtSetArg(args[n], XmNleftPosition, 55), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 15), ++n;
    Widget descLabel = labelled("descriptionlabel", xmLabelWidgetClass, 25, "Description", args, n);
    descField = XtVaCreateManagedWidget("compounddesc", xmTextFieldWidgetClass, compoundForm, XmNmaxLength, 64,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, descLabel,
                                        XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, descLabel,
                                        XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, descLabel,
                                        nullptr);
    Widget sep = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, compoundForm, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, nameField, XmNtopOffset, 10,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, sep), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 15), ++n;
    Widget exprLabel = labelled("expressionlabel", xmLabelWidgetClass, 96, "Filter Expression", args, n);
    Widget buttons = XtVaCreateManagedWidget("buttonForm", xmFormWidgetClass, compoundForm, XmNtopAttachment,
                                             XmATTACH_WIDGET, XmNtopWidget, exprLabel, XmNleftAttachment,
                                             XmATTACH_POSITION, XmNleftPosition, 80, XmNrightAttachment,
                                             XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    Widget previous = nullptr;
    struct B {
        const char* name;
        int number;
        const char* text;
        XtCallbackProc cb;
    } column[] = {{"ANDButton", 97, "AND", AndCB}, {"ORButton", 98, "OR", OrCB},
                  {"getButton", 99, "Get Filter...", GetFilterCB}};
    // Stacks the buttons: the first hangs from the form's top, each later one from its
    // predecessor. XmNtopWidget is null for the first, where XmATTACH_FORM leaves it unused.
    for (const B& b : column) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, b.number, b.text)));
        Widget w = XtVaCreateManagedWidget(
            b.name, xmPushButtonWidgetClass, buttons, XmNlabelString, s, XmNheight, 40, XmNleftAttachment,
            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
            previous ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, previous, nullptr);
        XmStringFree(s);
        XtAddCallback(w, XmNactivateCallback, b.cb, nullptr);
        previous = w;
    }
    // left and right are percentages of the form's width: each button takes 15, with gaps of 7, as
    // in 10 to 25 and then 32 to 47.
    struct Bottom {
        const char* name;
        int number;
        const char* text;
        int left, right;
        XtCallbackProc cb;
    } bottom[] = {{"okButton", 39, "OK", 10, 25, ComplexOKCB},
                  {"saveasButton", 71, "Save as...", 32, 47, ComplexSaveAsCB},
                  {"cancelButton", 40, "Cancel", 54, 69, ComplexCancelCB},
                  {"helpButton", 33, "Help", 76, 91, help_CB}};
    Widget ok = nullptr;
    for (const Bottom& b : bottom) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, b.number, b.text)));
        Widget w = XtVaCreateManagedWidget(b.name, xmPushButtonWidgetClass, compoundForm, XmNlabelString, s,
                                           XmNheight, 40, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                                           XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, b.left,
                                           XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, b.right, nullptr);
        XmStringFree(s);
        if (b.cb == help_CB)
            XtAddCallback(w, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/filtcomp"));
        else
            XtAddCallback(w, XmNactivateCallback, b.cb, nullptr);
        if (!ok) ok = w;
        if (b.cb == ComplexSaveAsCB) saveAsButton = w;
    }
    okButton = ok;
    n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNrows, 10), ++n;
    Widget text = XmCreateScrolledText(compoundForm, const_cast<char*>("scrolledtext"), args, n);
    // XmCreateScrolledText returns the text widget, but its parent, the scrolled window, is the
    // form's child, so the attachments have to be set there.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, exprLabel, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, buttons,
                  XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok, XmNbottomOffset,
                  20, nullptr);
    XtManageChild(text);
    ScrolledText = text;
    // Added only after okButton and saveAsButton are set: filling the field below fires this
    // callback, which uses both.
    XtAddCallback(nameField, XmNvalueChangedCallback, ActivateButtons, nullptr);
    compoundOrigName = name ? *name : "";
    // A copy, so it still names the file the editor was opened from if currentpath changes later.
    compoundOrigPath = currentpath;
    if (name) {
        XmTextFieldSetString(nameField, const_cast<char*>(name->c_str()));
        XmTextFieldSetInsertionPosition(nameField, 0);
        XmTextFieldSetString(descField, const_cast<char*>(description.c_str()));
        XmTextFieldSetInsertionPosition(descField, 0);
        if (contents) XmTextSetString(ScrolledText, const_cast<char*>(contents->c_str()));
    }
    XmAddTabGroup(nameField);
    XmAddTabGroup(descField);
    XmAddTabGroup(ScrolledText);
    XmAddTabGroup(buttons);
    XtManageChild(compoundForm);
    // For a new rule the name field is not filled, so ActivateButtons has not run; the buttons are
    // switched off here until a name is typed.
    XtSetSensitive(okButton, name != nullptr);
    XtSetSensitive(saveAsButton, name != nullptr);
    if (popup) {
        addDeleteWindowCallback(toplevel3, DestroyWidgetOnCB);
        qzplace::placeOver(toplevel3, toplevel);
        XtPopup(toplevel3, XtGrabNone);
    } else {
        mainForm = compoundForm;
    }
}
