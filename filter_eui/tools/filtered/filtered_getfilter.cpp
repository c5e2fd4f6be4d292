// The compound editor's get-filter dialog: a rule of any filter file
// brought into the expression, as a reference to it or as its contents.
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "filter_lang.h"
#include "WindowPlace.h"
#include "filtered.h"
#include "widgets/Help.h"

namespace {

// Lets the operator pick a rule from a filter file and puts it into the compound expression at the
// cursor. showGetFilterDialog builds the dialog on first use and afterwards pops the same one up
// again, so its file, list and toggle setting last from one use to the next. A new file arrives by
// typing or through the file selection, and both ways end in listFile. The file-level variables
// hold the state the callbacks share: the list widget, getNames and filterFile must describe the
// same file, since OK and Display combine a selected position with that path.
Widget getFilterPopup = nullptr;
Widget GetFileText = nullptr;
Widget GetFilterList = nullptr;
Widget ByReferenceButton = nullptr;
std::string filterFile;
// Rule names in list order: the entry at list position p is getNames[p - 1]. Rows show more than
// the name, so the name is taken from here and not from the row's text.
std::vector<std::string> getNames;
// The expression widget that OK inserts into; set again at each showGetFilterDialog call.
Widget targetText = nullptr;

std::string selectedName();

// Lists the file; on a failure the dialog keeps its previous file and list.
void listFile(const std::string& path) {
    XmListDeleteAllItems(GetFilterList);
    std::vector<std::string> names;
    int status = fillRuleList(GetFilterList, path.c_str(), &names, getFilterPopup);
    if (status != ZRFILTER_OK) {
        showApiError(status, getFilterPopup);
        // The failed attempt may have left rows behind, so the list and the names are both emptied
        // before the previous file is read again. Otherwise positions and names would no longer
        // match.
        XmListDeleteAllItems(GetFilterList);
        getNames.clear();
        fillRuleList(GetFilterList, filterFile.c_str(), &getNames);
        // Puts the previous path back over the one the operator typed, so that the field names the
        // file that is listed.
        XmTextFieldSetString(GetFileText, const_cast<char*>(filterFile.c_str()));
        return;
    }
    // Names and path are taken over together, and only after a successful read, so a failed one
    // never leaves the new path beside old names.
    getNames = names;
    filterFile = path;
    XmTextFieldSetString(GetFileText, const_cast<char*>(filterFile.c_str()));
    XmTextFieldSetInsertionPosition(GetFileText, 0);
}

// File List... opens the shared file selection in the listed file's
// directory; the chosen file comes back through getFilterFileChosen.
void GetFileListCB(Widget, XtPointer, XtPointer) { openFileSelection(3, &filterFile, getFilterPopup); }

// Display of the selected rule of the listed file, over this dialog.
void GetDisplayCB(Widget, XtPointer, XtPointer) {
    std::string name = selectedName();
    // With no row selected the button does nothing.
    if (name.empty()) return;
    std::string content;
    int status = readRule(name, filterFile, &content);
    if (status != ZRFILTER_OK) {
        showApiError(status, getFilterPopup);
        return;
    }
    showFilterDisplay(name, &content, getFilterPopup, 1);
}

// Runs when Return is pressed in the file field. The widget hands out an allocated copy of its
// text, which is freed once it is in the string.
void GetFileTextCB(Widget w, XtPointer, XtPointer) {
    char* t = XmTextFieldGetString(w);
    std::string path = t ? t : "";
    XtFree(t);
    listFile(path);
}

// Returns an empty string when nothing is selected, which callers take as nothing to do. Motif
// counts positions from 1, so position 3 yields getNames[2]; the range test keeps a position
// beyond the names from indexing past the vector.
std::string selectedName() {
    int* positions = nullptr;
    int count = 0;
    std::string name;
    if (XmListGetSelectedPos(GetFilterList, &positions, &count) && count > 0 && positions[0] >= 1 &&
        positions[0] <= static_cast<int>(getNames.size()))
        name = getNames[positions[0] - 1];
    // The position array is allocated by Motif and belongs to the caller. XtFree accepts the null
    // that remains when there was no selection.
    XtFree(reinterpret_cast<char*>(positions));
    return name;
}

// Without a selection OK inserts nothing and just closes the dialog, as Cancel does.
void GetFilterOKCB(Widget, XtPointer, XtPointer) {
    std::string name = selectedName();
    if (!name.empty()) {
        if (XmToggleButtonGetState(ByReferenceButton)) {
            // Builds a reference and does not read the rule. For rule linkDown in /tmp/a the
            // expression receives (FilterName=linkDown && FilterFile=/tmp/a).
            insertAtCursor(targetText, "(FilterName=" + name + " && FilterFile=" + filterFile + ")");
        } else {
            std::string content;
            int status = readRule(name, filterFile, &content);
            if (status != ZRFILTER_OK) {
                showApiError(status, getFilterPopup);
                // The dialog stays up after a failed read, with the expression untouched, so
                // another rule can be chosen.
                return;
            }
            insertAtCursor(targetText, content);
        }
    }
    XtPopdown(getFilterPopup);
}

// Popping down only hides the shell; its widgets and state stay for the next showing.
void GetFilterCancelCB(Widget, XtPointer, XtPointer) { XtPopdown(getFilterPopup); }
// The popup is a child of the editor's shell and is destroyed along with it. Clearing the pointer
// makes the next showing build a new dialog. The other widget pointers are left stale, so code
// entered from outside must test getFilterPopup before using them.
void GetFilterDestroyCB(Widget, XtPointer, XtPointer) { getFilterPopup = nullptr; }

// Sets no attachments: each caller adds its own with XtVaSetValues.
Widget label(Widget parent, const char* name, int number, const char* text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, number, text)));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return w;
}

// The left and right arguments are form positions out of the default 100. The three bottom buttons
// use 10-28, 41-59 and 72-90: each 18 wide, with gaps of 13 and margins of 10.
Widget push(Widget parent, const char* name, int number, const char* text, int left, int right) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, number, text)));
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, XmNheight, 40,
                                       XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment,
                                       XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment,
                                       XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XmStringFree(s);
    return w;
}

// Creation order matters, because an attachment needs its sibling widget to exist already. That is
// why the bottom buttons and Display are created before the list, which is stretched between them
// and the heading.
void build(Widget editorShell, const std::string& file) {
    getFilterPopup = XtVaCreatePopupShell(_filteredMsg(1, 100, "Get Filter Dialog"), topLevelShellWidgetClass,
                                          editorShell, XmNtransientFor, editorShell, XmNminWidth, 620,
                                          XmNminHeight, 400, nullptr);
    XtAddCallback(getFilterPopup, XmNdestroyCallback, GetFilterDestroyCB, nullptr);
    Widget form = XtVaCreateWidget("getForm", xmFormWidgetClass, getFilterPopup, nullptr);
    Widget fileLabel = label(form, "getfilelabel", 22, "File");
    XtVaSetValues(fileLabel, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    GetFileText = XtVaCreateManagedWidget("getfiletext", xmTextFieldWidgetClass, form, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, fileLabel, XmNleftAttachment,
                                          XmATTACH_FORM, XmNleftOffset, 15, XmNcolumns, 60, nullptr);
    XtAddCallback(GetFileText, XmNactivateCallback, GetFileTextCB, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 23, "File List...")));
    // Aligned with the top of the file field and attached to its right side, so it moves along if
    // the field's width changes.
    Widget fileList = XtVaCreateManagedWidget("getfilelistButton", xmPushButtonWidgetClass, form, XmNlabelString,
                                              s, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                                              GetFileText, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                              GetFileText, XmNleftOffset, 20, nullptr);
    XmStringFree(s);
    XtAddCallback(fileList, XmNactivateCallback, GetFileListCB, nullptr);
    Widget sep = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, GetFileText, XmNtopOffset, 10,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, sep, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 15, nullptr);
    Widget radio = XmCreateRadioBox(frame, const_cast<char*>("rowcolumn"), nullptr, 0);
    XtVaSetValues(radio, XmNorientation, XmHORIZONTAL, nullptr);
    s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 101, "Get Filter Name")));
    // Set at creation, so a new dialog inserts references by default. The radio box keeps one
    // toggle on at a time, so GetFilterOKCB needs to ask this button alone, and the other one's
    // widget is not kept.
    ByReferenceButton = XtVaCreateManagedWidget("byreferenceButton", xmToggleButtonWidgetClass, radio,
                                                XmNlabelString, s, XmNset, True, nullptr);
    XmStringFree(s);
    s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 102, "Get Filter Contents")));
    XtVaCreateManagedWidget("byvalueButton", xmToggleButtonWidgetClass, radio, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtManageChild(radio);
    Widget ok = push(form, "okButton", 39, "OK", 10, 28);
    Widget cancel = push(form, "cancelButton", 40, "Cancel", 41, 59);
    Widget help = push(form, "helpButton", 33, "Help", 72, 90);
    XtAddCallback(ok, XmNactivateCallback, GetFilterOKCB, nullptr);
    XtAddCallback(cancel, XmNactivateCallback, GetFilterCancelCB, nullptr);
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/filtget"));
    // The trailing blanks are part of the layout: the Description heading is attached to this
    // label's right edge, so a shorter text would pull that heading to the left.
    Widget nameHead = label(form, "getlistlabel", 24, "Name                               ");
    XtVaSetValues(nameHead, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 20, nullptr);
    Widget descHead = label(form, "getlistdesclabel", 25, "Description");
    XtVaSetValues(descHead, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, nameHead, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, nameHead, nullptr);
    s = XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, 26, "Display")));
    Widget display = XtVaCreateManagedWidget("displayButton", xmPushButtonWidgetClass, form, XmNlabelString, s,
                                             XmNheight, 40, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                             nameHead, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15,
                                             nullptr);
    XmStringFree(s);
    XtAddCallback(display, XmNactivateCallback, GetDisplayCB, nullptr);
    Arg args[12];
    int n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, 15), ++n;
    // A constant size policy keeps long rows from widening the list; they are reached with a
    // horizontal scroll bar instead.
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    // Browse selection allows one selected row at most, so selectedName can look at the first
    // position alone.
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT), ++n;
    GetFilterList = XmCreateScrolledList(form, const_cast<char*>("getlist"), args, n);
    // The attachments go on the scrolled window, which is the form's child, and not on the list
    // inside it.
    XtVaSetValues(XtParent(GetFilterList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, nameHead, XmNtopOffset,
                  5, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_WIDGET,
                  XmNrightWidget, display, XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok, XmNbottomOffset,
                  20, nullptr);
    XtManageChild(GetFilterList);
    XmTextFieldSetString(GetFileText, const_cast<char*>(file.c_str()));
    XmTextFieldSetInsertionPosition(GetFileText, 0);
    getNames.clear();
    fillRuleList(GetFilterList, file.c_str(), &getNames, getFilterPopup);
    XtManageChild(form);
    // Display, OK, the file selection and the fallback in listFile all read this path from now on.
    filterFile = file;
}

}  // namespace

// The file selection is a separate window, so an answer may come when this dialog has been
// destroyed; it is then ignored.
void getFilterFileChosen(const std::string& path) {
    if (getFilterPopup) listFile(path);
}

void showGetFilterDialog(Widget editorShell, Widget expression) {
    // Done even when the dialog already exists, so that OK inserts into the expression passed in
    // this call.
    targetText = expression;
    if (!getFilterPopup) {
        // currentpath counts only when the dialog is built. Later showings keep the file last
        // listed here, even if the main window has moved to another.
        build(editorShell, currentpath);
        qzplace::placeOver(getFilterPopup, editorShell);
    }
    // XtGrabNone leaves the editor usable while the dialog is up, so the cursor in the expression
    // can be moved before OK inserts there.
    XtPopup(getFilterPopup, XtGrabNone);
}
