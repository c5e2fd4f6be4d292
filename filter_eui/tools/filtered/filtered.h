// The filter editor's process-wide state and the calls its windows share.
// Everything runs on the toolkit's one loop; there is one main window, and at
// most one editor or display at a time above it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "filterfile_check.h"
#include "zrfilterapi.h"

extern Widget toplevel;
extern Widget mainForm;
extern Widget list;
extern Widget FileText;
extern std::string currentpath;
// The selected rule: its whole name (kept beside the list line, which cuts
// names at 35 characters), its description and its line's position from 1.
extern std::string item;
extern std::string description;
extern int item_pos;
extern int whoCalled;
extern std::string alternatepath;
extern Widget fileDialogBox;
extern Widget DeleteWarningDialog;
extern XtAppContext context;
extern int qzwErr;

// The names of the lines of the main list, by position (index 0 is line 1).
extern std::vector<std::string> listNames;

// The trace facility: when traceEnabled, every call of log appends the line
// to logFile. The line buffer filter_msg is for lines with variable parts.
extern std::string logFile;
extern int traceEnabled;
extern std::string filter_msg;
void log(const char* line);
// Formats into filter_msg and traces it.
void traceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Message dialogs: kind 0 warning, 1 error, else information;
// application-modal, at least 250 pixels wide, message centred, no Help
// button, and a Cancel button only when there is a cancel callback. Without
// an OK callback, OK destroys the dialog. Returned unmanaged.
Widget createMessageDialog(int kind, const char* title, const char* message, const char* name, Widget parent,
                           XtCallbackProc ok, XtCallbackProc cancel, XtPointer data = nullptr);
// An "API Error" dialog with the status's text, shown at once.
void showApiError(int status, Widget parent = nullptr);
void DestroyWidgetOnCB(Widget w, XtPointer, XtPointer);

// Lists the file's rules into the list widget ("%-35.35s %s" lines) and the
// names beside it, the first line selected with notification; the list and
// names stay as they were on a failure. The access layer's status. A rule
// that does not parse is left out; with warnParent, what in the file does
// not read as rules is shown in a warning over it.
int fillRuleList(Widget listWidget, const char* path, std::vector<std::string>* names,
                 Widget warnParent = nullptr);
// The warning of a filter file with problems, naming their lines; shown
// from the event loop, over parent.
void warnMalformedFile(const std::string& path, const FilterFileCheck& check, Widget parent);
// The same warning for one rule of the file, naming only its own lines;
// nothing when the rule reads whole.
void warnMalformedRule(const std::string& path, const std::string& rule, Widget parent);

// Reads a rule's content with the size protocol; the description read goes
// into *descriptionOut when given.
int readRule(const std::string& name, const std::string& path, std::string* content,
             std::string* descriptionOut = nullptr);

// The start-up's security check (the refusal written to standard error).
bool filteredAuthorized();

// The main window in toplevel, filled from path: the list's status.
int createMainWindow(const char* path);
// The read-only display of a rule, in its own shell above parent (popup 1)
// or in toplevel.
void showFilterDisplay(const std::string& rule, const std::string* content, Widget parent, int popup);
// The display's text: line feeds become blanks, and a line breaks at the
// first blank 80 or more characters after the last break.
std::string displayText(const std::string& content);
// The shared file selection dialog under mainForm.
void createFileDialog();
// The main window's form, insensitive while an editor is up above it.
void setMainWindowSensitive(bool sensitive);
// The compound editor for a new rule (name null) or an existing one, in a
// popup shell of its own (popup 1) or in toplevel.
void buildCompoundDialog(const std::string* name, const std::string& description, const std::string* contents,
                         int popup);
// Inserts into a text at its insertion point and moves the point past it.
void insertAtCursor(Widget text, const std::string& inserted);
// The get-filter dialog of the compound editor, built on first use for the
// current file; its OK inserts into the expression at its cursor.
void showGetFilterDialog(Widget editorShell, Widget expression);
// Opens a rule of the current file in its editor.
void openRuleEditor(const std::string& name, int popup);
void addDeleteWindowCallback(Widget shell, XtCallbackProc proc, XtPointer data = nullptr);
void CloseCB(Widget, XtPointer, XtPointer);

// The format with its one "%s" filled, whatever the value's length.
std::string filledText(const char* format, const char* value);

// The main list's line of a rule: "%-35.35s %s" of name and description.
std::string ruleListLine(const std::string& name, const std::string& desc);

// A rule an editor stores: where, and what the editor was opened with.
struct EditorSave {
    std::string name, description, text;
    std::string target;           // the file written: the chosen one of Save as, else the current file
    std::string origName;         // the rule the editor was opened with; empty for a new rule
    std::string origPath;         // the file it was opened from
    bool overwriteConfirmed = false;
    bool topLevel = false;        // the editor is the program's only window
    const char* failTitle = "";
    Widget dialogParent = nullptr;
};
enum class SaveOutcome { Stored, AskOverwrite, Failed };
// Writes the rule and keeps the main list in step when the rule went to the
// current file. AskOverwrite: a rule of that name is there and may be
// replaced only after the operator's yes (nothing written). Failed: the
// "Unable to save" error is showing.
SaveOutcome saveEditorRule(const EditorSave& save);

// The shared file selection dialog, opened in the directory of nearPath
// (default the current file) for the dialog numbered who (1 File List, 2
// Copy to File, 3 the get-filter dialog's File List, 4 the simple editor's
// Save as, 5 the compound editor's).
// over: the window it then belongs to (default the main window), which it
// stays above.
void openFileSelection(int who, const std::string* nearPath = nullptr, Widget over = nullptr);
// A file chosen for the get-filter dialog: its rules listed there, or the
// dialog's previous file kept when it cannot be listed.
void getFilterFileChosen(const std::string& path);
// A file chosen for an editor's Save as: the editor stores into it.
void simpleFileChosen(const std::string& path);
void compoundFileChosen(const std::string& path);

struct ParsedFilter;
// The simple editor for a new rule (name null) or a stored simple filter
// (parsed), in a popup shell of its own (popup 1) or in toplevel.
void buildSimpleDialog(const std::string* name, const std::string& description, const ParsedFilter* parsed,
                       int popup);
