// The filter editor's main window: the current filter file, its rules, and
// what the operator does with them; the shared file selection dialog.
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "filter_lang.h"
#include "filtered.h"
#include "widgets/Help.h"

// Shows the rules of the file in currentpath, one line each, and runs the operator's actions on
// the selected one. Selecting a line sets item, description and item_pos, which Display, Modify,
// Delete and Copy then work from; an empty item makes them do nothing. The visible list and
// listNames run in parallel and have to change together. One file selection box serves several
// callers: openFileSelection notes who asked in whoCalled, and the OK callback passes the path on
// accordingly. createMainWindow must run before createFileDialog, which uses mainForm as its
// parent.
Widget list = nullptr;
Widget FileText = nullptr;
// The selected rule's full name, or empty when none is selected; callbacks test this and not
// item_pos.
std::string item;
std::string description;
// The selected line's position, counted from 1 as Motif does; 0 means none.
int item_pos = 0;
// Which action the file box was opened for: 1 switches the current file, 2 copies the selected
// rule, and 3, 4 and 5 go to getFilterFileChosen, simpleFileChosen and compoundFileChosen.
int whoCalled = 0;
std::string alternatepath;
Widget fileDialogBox = nullptr;
Widget DeleteWarningDialog = nullptr;
// Full rule names by list line: the line at position p belongs to listNames[p - 1].
std::vector<std::string> listNames;

namespace {

// The selected line's text as displayed; the description is cut out of it.
std::string selItem;
Widget mainWindowForm = nullptr;

// A catalogue text of set 1 as a Motif string, which the caller has to free.
XmString label(int number, const char* text) {
    return XmStringCreateLocalized(const_cast<char*>(_filteredMsg(1, number, text)));
}

Widget button(Widget parent, const char* name, int number, const char* text, XtCallbackProc cb, XtPointer data) {
    XmString s = label(number, text);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, XmNheight, 40,
                                       nullptr);
    XmStringFree(s);
    if (cb) XtAddCallback(b, XmNactivateCallback, cb, data);
    return b;
}

// Needed whenever the list is emptied or a line removed, so that no action runs on a rule that is
// no longer shown.
void clearSelection() {
    item.clear();
    description.clear();
    selItem.clear();
    item_pos = 0;
}

void refill(const std::string& path) {
    XmListDeleteAllItems(list);
    listNames.clear();
    clearSelection();
    fillRuleList(list, path.c_str(), &listNames);
}

// A new current file, typed or chosen: a file that does not exist yet or is
// empty may become current (rules put into it make it); any other failure
// keeps the old one.
void switchFile(const std::string& path, bool showInField) {
    // Lines, names and selection are all cleared before reading, so nothing of the old file can be
    // acted on while the new one loads.
    XmListDeleteAllItems(list);
    clearSelection();
    listNames.clear();
    int status = fillRuleList(list, path.c_str(), &listNames, toplevel);
    // The operator sees a message for every status but OK, including the two that still let the
    // file become current.
    if (status != ZRFILTER_OK) showApiError(status);
    if (status != ZRFILTER_OK && status != ZRFILTER_NO_FILE && status != ZRFILTER_EMPTY) {
        // currentpath has not been changed yet, so it still names the old file: its rules are read
        // back and the field shows its path again. Lines that a failed read may have left are
        // cleared by refill first.
        refill(currentpath);
        XmTextFieldSetString(FileText, const_cast<char*>(currentpath.c_str()));
        return;
    }
    currentpath = path;
    if (showInField) XmTextFieldSetString(FileText, const_cast<char*>(currentpath.c_str()));
}

void FileTextCB(Widget w, XtPointer, XtPointer) {
    char* text = XmTextFieldGetString(w);
    std::string path = text ? text : "";
    XtFree(text);
    // The path was typed into the field, so there is no need to write it back on success.
    switchFile(path, false);
}

void FileListCB(Widget, XtPointer, XtPointer) { openFileSelection(1); }
void CopyCB(Widget, XtPointer, XtPointer) { openFileSelection(2); }

// The selected line's rule is the whole name kept beside the line: the line
// shows at most 35 characters of it.
void itemChangedCB(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    char* text = nullptr;
    XmStringGetLtoR(cb->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    selItem = text ? text : "";
    XtFree(text);
    item_pos = cb->item_position;
    // A position without a name beside it gives an empty item, which the action callbacks treat as
    // no selection.
    item = item_pos >= 1 && item_pos <= static_cast<int>(listNames.size()) ? listNames[item_pos - 1] : "";
    // The description starts at offset 36, behind the name's column: a line of 40 characters
    // yields the last 4, and one of 36 or fewer yields an empty description.
    description = selItem.size() > 36 ? selItem.substr(36, 255) : "";
}

void DisplayFilterCB(Widget, XtPointer, XtPointer) {
    if (item.empty()) return;
    std::string content;
    int status = readRule(item, currentpath, &content);
    if (status != ZRFILTER_OK) {
        showApiError(status);
        return;
    }
    showFilterDisplay(item, &content, toplevel, 1);
}

// A null name and null rule mean that the dialog starts without an existing rule.
void AddSimpleCB(Widget, XtPointer, XtPointer) {
    log("Add Simple button pushed.");
    buildSimpleDialog(nullptr, "", nullptr, 1);
    // The main window stays insensitive until setMainWindowSensitive(true) is called, so neither
    // the selection nor the current file can be changed from it while a rule is being edited.
    setMainWindowSensitive(false);
}

void AddCompoundCB(Widget, XtPointer, XtPointer) {
    log("Add Complex button pushed.");
    buildCompoundDialog(nullptr, "", nullptr, 1);
    setMainWindowSensitive(false);
}

void ModifyCB(Widget, XtPointer, XtPointer) {
    if (item.empty()) return;
    openRuleEditor(item, 1);
}

// Only asks; the deletion happens in DeleteOKCB, which works on the item and item_pos still
// selected then.
void DeleteFilterCB(Widget, XtPointer, XtPointer) {
    if (item.empty()) return;
    XtManageChild(DeleteWarningDialog);
}

void DeleteCancelCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

void DeleteOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    log("Delete OK button pushed.");
    int status = zrFilterDeleteRule(item.c_str(), currentpath.c_str());
    if (status != ZRFILTER_OK) showApiError(status);
    // A rule the file no longer has is reported, but its line is removed all the same, since the
    // list would otherwise go on showing it. After any other error the list stays as it is.
    if (status != ZRFILTER_OK && status != ZRFILTER_NO_RULE) return;
    // The count is taken before the line goes, which is why the code below works with count - 1.
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    int pos = item_pos;
    if (pos < 1 || pos > count) return;
    XmListDeletePos(list, pos);
    // Removed together with the visible line, or every later line would be paired with the wrong
    // name.
    listNames.erase(listNames.begin() + (pos - 1));
    clearSelection();
    if (count - 1 == 0) return;
    // Selects the line that moved up, or the new last one: deleting 2 of 5 selects position 2
    // again, deleting 5 of 5 selects 4. The notification runs itemChangedCB, which sets item and
    // its companions for the new line.
    XmListSelectPos(list, pos > count - 1 ? count - 1 : pos, True);
}

// Reads the selected rule with its description from the current file and puts it into the target.
// The list on screen is not touched.
void copyRule(const std::string& target) {
    if (item.empty()) return;
    std::string content, desc;
    int status = readRule(item, currentpath, &content, &desc);
    if (status == ZRFILTER_OK) {
        // The rule only borrows the characters of item and desc, so both must stay unchanged until
        // the put has returned. An empty description is passed as null.
        FilterRule rule{const_cast<char*>(item.c_str()), desc.empty() ? nullptr : const_cast<char*>(desc.c_str())};
        status = zrFilterPutRule(&rule, target.c_str(), content.c_str(), 0);
    }
    if (status != ZRFILTER_OK) showApiError(status);
}

void FileDialogOKCB(Widget w, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    char* text = nullptr;
    XmStringGetLtoR(cb->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string path = text ? text : "";
    XtFree(text);
    XtUnmanageChild(w);
    // The box has been taken down by now, so the action can put up its own dialogs or open the box
    // again. A whoCalled outside 1 to 5 does nothing.
    if (whoCalled == 1)
        switchFile(path, true);
    else if (whoCalled == 2)
        copyRule(path);
    else if (whoCalled == 3)
        getFilterFileChosen(path);
    else if (whoCalled == 4)
        simpleFileChosen(path);
    else if (whoCalled == 5)
        compoundFileChosen(path);
}

void FileDialogCancelCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

}  // namespace

// The part before the last slash: "/etc/filters/rules" gives "/etc/filters". A bare name such as
// "rules" gives the working directory, or "." when that cannot be determined.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

// Starts in the directory of nearPath, or in that of the current file when none is given.
void openFileSelection(int who, const std::string* nearPath, Widget over) {
    std::string dir = directoryOf(nearPath ? *nearPath : currentpath);
    XmString s = XmStringCreateLocalized(const_cast<char*>(dir.c_str()));
    // Setting the directory makes the box search it, so the file list is current before the box
    // appears.
    XtVaSetValues(fileDialogBox, XmNdirectory, s, nullptr);
    XmStringFree(s);
    // Above the window that asked: the window manager keeps a transient
    // over the window it names, where an operator looks for it.
    Widget owner = over ? over : toplevel;
    while (owner && !XtIsShell(owner)) owner = XtParent(owner);
    // The box's parent is its dialog shell, which is what carries this resource. It is set at each
    // opening because the same box serves several windows.
    XtVaSetValues(XtParent(fileDialogBox), XmNtransientFor, owner, nullptr);
    // Set at each opening; the box has one callback for all its uses and could not otherwise tell
    // them apart.
    whoCalled = who;
    XtManageChild(fileDialogBox);
}

void CloseCB(Widget, XtPointer, XtPointer) {
    log("Close button pushed; Filter Editor ending.");
    killHelpProcesses();
    XtDestroyWidget(toplevel);
    std::exit(0);
}

// Does nothing before createMainWindow has set the form.
void setMainWindowSensitive(bool sensitive) {
    if (mainWindowForm) XtSetSensitive(mainWindowForm, sensitive ? True : False);
}

// Opens an existing rule in the editor that fits it. The simple editor gets the parsed fields; a
// rule that cannot be expressed that way goes to the compound editor as its text.
void openRuleEditor(const std::string& name, int popup) {
    traceLine("Modify Filter %s.", name.c_str());
    std::string content, desc;
    readRule(name, currentpath, &content, &desc);
    ParsedFilter parsed{};
    // Only a result of 1 means that the text could be taken apart into the simple editor's fields.
    if (filter_from_text(name.c_str(), desc.empty() ? nullptr : desc.c_str(), content.c_str(), &parsed) == 1) {
        buildSimpleDialog(&name, desc, &parsed, popup);
        // The parsed fields live just for the building of the dialog, so nothing may point into
        // them after this line.
        filter_free_fields(&parsed);
    } else {
        buildCompoundDialog(&name, desc, &content, popup);
    }
    if (popup) setMainWindowSensitive(false);
}

// Routes the window manager's close request to proc. When no data is given, proc receives the
// shell itself.
void addDeleteWindowCallback(Widget shell, XtCallbackProc proc, XtPointer data) {
    Atom del = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // Without this Motif would act on the close request itself, by default destroying the shell,
    // in addition to running the callback.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, del, proc, data ? data : shell);
}

// Builds the window from the top down and returns the status of the first reading of the file,
// which is not reported here. currentpath is not set either: path only fills the field and the
// list.
int createMainWindow(const char* path) {
    // Created unmanaged and managed only at the end, so the form lays out its children once, when
    // all of them exist.
    Widget form = XtVaCreateWidget("mainForm", xmFormWidgetClass, toplevel, nullptr);
    mainForm = form;
    mainWindowForm = form;
    DeleteWarningDialog = createMessageDialog(0, _filteredMsg(1, 21, "Delete Filter Warning"),
                                              _filteredMsg(1, 1,
                                                           "The selected filtering rule will be deleted\nfrom the "
                                                           "file when the OK button is pressed.\nAre you sure you "
                                                           "wish to delete it?"),
                                              "DeleteWarningDialog", form, DeleteOKCB, DeleteCancelCB);
    XmString s = label(22, "File");
    Widget fileLabel = XtVaCreateManagedWidget(
        "filelabel", xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING, XmNheight,
        20, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 25, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 20,
        XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 35, nullptr);
    XmStringFree(s);
    FileText = XtVaCreateManagedWidget("filetext", xmTextFieldWidgetClass, form, XmNheight, 40, XmNtopAttachment,
                                       XmATTACH_WIDGET, XmNtopWidget, fileLabel, XmNleftAttachment,
                                       XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, fileLabel, XmNrightAttachment,
                                       XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, fileLabel, nullptr);
    XtAddCallback(FileText, XmNactivateCallback, FileTextCB, nullptr);
    XmTextFieldSetString(FileText, const_cast<char*>(path));
    XmTextFieldSetInsertionPosition(FileText, 0);
    s = label(23, "File List...");
    Widget fileList = XtVaCreateManagedWidget(
        "filelistButton", xmPushButtonWidgetClass, form, XmNlabelString, s, XmNwidth, 150, XmNheight, 30,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, FileText, XmNleftOffset, 20, XmNtopAttachment,
        XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, FileText, nullptr);
    XmStringFree(s);
    XtAddCallback(fileList, XmNactivateCallback, FileListCB, nullptr);
    Widget separator = XtVaCreateManagedWidget(
        "separator", xmSeparatorWidgetClass, form, XmNheight, 10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        FileText, XmNtopOffset, 20, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
        XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    s = label(24, "Name                               ");
    Widget nameLabel = XtVaCreateManagedWidget(
        "listlabel", xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING, XmNheight,
        20, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, separator, XmNtopOffset, 20, XmNleftAttachment,
        XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, separator, XmNleftOffset, 15, nullptr);
    XmStringFree(s);
    s = label(25, "Description");
    Widget descLabel = XtVaCreateManagedWidget(
        "listdesclabel", xmLabelWidgetClass, form, XmNlabelString, s, XmNheight, 20, XmNleftAttachment,
        XmATTACH_WIDGET, XmNleftWidget, nameLabel, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
        nameLabel, nullptr);
    XmStringFree(s);
    Widget buttons = XtVaCreateManagedWidget(
        "buttonForm", xmRowColumnWidgetClass, form, XmNorientation, XmVERTICAL, XmNpacking, XmPACK_COLUMN,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, descLabel, XmNleftAttachment, XmATTACH_POSITION,
        XmNleftPosition, 80, XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, separator,
        XmNrightOffset, 5, nullptr);
    button(buttons, "displayButton", 26, "Display", DisplayFilterCB, toplevel);
    button(buttons, "AddSimpleButton", 27, "Add Simple...", AddSimpleCB, nullptr);
    button(buttons, "AddCompoundButton", 28, "Add Compound...", AddCompoundCB, nullptr);
    button(buttons, "DeleteButton", 29, "Delete", DeleteFilterCB, nullptr);
    button(buttons, "ModifyButton", 30, "Modify...", ModifyCB, nullptr);
    button(buttons, "copyButton", 31, "Copy to File...", CopyCB, nullptr);
    s = label(32, "Close");
    Widget close = XtVaCreateManagedWidget(
        "closeButton", xmPushButtonWidgetClass, form, XmNlabelString, s, XmNheight, 40, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, 17, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 35,
        XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XmStringFree(s);
    XtAddCallback(close, XmNactivateCallback, CloseCB, nullptr);
    s = label(33, "Help");
    // Tied to Close at top and bottom, so both buttons share one height and one line. The rule
    // list later rests on this button.
    Widget help = XtVaCreateManagedWidget(
        "helpButton", xmPushButtonWidgetClass, form, XmNlabelString, s, XmNleftAttachment, XmATTACH_POSITION,
        XmNleftPosition, 57, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 75, XmNtopAttachment,
        XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, close, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNbottomWidget, close, nullptr);
    XmStringFree(s);
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/filtmain"));
    // Fourteen of the sixteen slots are used below; a longer argument list needs a larger array.
    Arg args[16];
    int n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, 15), ++n;
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    // This policy keeps one line selected at a time and makes Motif call the browse selection
    // callback, the only one registered for the list. Another policy would need its own callback,
    // or itemChangedCB would never run.
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, buttons), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET), ++n;
    XtSetArg(args[n], XmNleftWidget, nameLabel), ++n;
    XtSetArg(args[n], XmNleftOffset, -5), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNrightWidget, buttons), ++n;
    XtSetArg(args[n], XmNrightOffset, 20), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNbottomWidget, help), ++n;
    XtSetArg(args[n], XmNbottomOffset, 25), ++n;
    // Comes after the buttons, the name label and Help, because the list takes its edges from
    // them.
    list = XmCreateScrolledList(form, const_cast<char*>("Filter List"), args, n);
    XtAddCallback(list, XmNbrowseSelectionCallback, itemChangedCB, nullptr);
    XtManageChild(list);
    XtVaSetValues(toplevel, XmNwidth, 850, XmNminWidth, 820, XmNminHeight, 400, nullptr);
    listNames.clear();
    // Filled while the form is still unmanaged, so the window first appears with its rules in
    // place.
    int status = fillRuleList(list, path, &listNames, toplevel);
    XmAddTabGroup(FileText);
    XmAddTabGroup(fileList);
    XmAddTabGroup(list);
    XmAddTabGroup(buttons);
    XtManageChild(form);
    return status;
}

void createFileDialog() {
    Arg args[12];
    int n = 0;
    // Eight strings serve nine resources: the fifth labels both the Apply button and the filter
    // field.
    XmString strings[8] = {label(38, "File Selection"), label(39, "OK"),          label(40, "Cancel"),
                           label(33, "Help"),           label(41, "Filter"),      label(42, "Directories"),
                           label(43, "Files"),          label(44, "Selection")};
    XtSetArg(args[n], XmNdialogTitle, strings[0]), ++n;
    XtSetArg(args[n], XmNokLabelString, strings[1]), ++n;
    XtSetArg(args[n], XmNcancelLabelString, strings[2]), ++n;
    XtSetArg(args[n], XmNhelpLabelString, strings[3]), ++n;
    XtSetArg(args[n], XmNapplyLabelString, strings[4]), ++n;
    XtSetArg(args[n], XmNfilterLabelString, strings[4]), ++n;
    XtSetArg(args[n], XmNdirListLabelString, strings[5]), ++n;
    XtSetArg(args[n], XmNfileListLabelString, strings[6]), ++n;
    XtSetArg(args[n], XmNselectionLabelString, strings[7]), ++n;
    // Created once and not yet shown; openFileSelection manages it whenever a file is wanted.
    fileDialogBox = XmCreateFileSelectionDialog(mainForm, const_cast<char*>("File Selection"), args, n);
    // The box has made its own copies of the strings by now, so they can be released.
    for (XmString s : strings) XmStringFree(s);
    Widget files = XmFileSelectionBoxGetChild(fileDialogBox, XmDIALOG_LIST);
    // The files list sits in a scrolled window, and it is this parent that decides about scroll
    // bars; static keeps them visible even when the names fit.
    if (files && XtParent(files)) XtVaSetValues(XtParent(files), XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    XtAddCallback(fileDialogBox, XmNokCallback, FileDialogOKCB, nullptr);
    XtAddCallback(fileDialogBox, XmNcancelCallback, FileDialogCancelCB, nullptr);
    XtAddCallback(fileDialogBox, XmNhelpCallback, help_CB, const_cast<char*>("QZW/Dialogs/filesel.dbx"));
}
