// The base of every dialog box of the map program: a modeless form dialog
// with a paned window, the standard button rows wired to virtual actions,
// the busy cursor, the dialog's help, and the process-wide lists through
// which the model closes dialogs when the map or a snapshot goes away.
#pragma once

#include <X11/Intrinsic.h>

class DialogTree;
class Enrollment;

class Dialog {
public:
    Dialog(Widget parent, int helpKind, const char* title, const char* widgetName, bool deferBuild);
    Dialog(int helpKind, const char* widgetName);

    virtual ~Dialog();
    virtual void dismiss();
    virtual void closeWindow();
    virtual void okAction();
    virtual void verifyAction();
    virtual void cancelAction();
    virtual void showHelp();
    virtual void mapClosing();
    virtual void snapshotClosing();
    // On its first show, once its fields have taken their sizes and before
    // it is placed: the size of the shell's client it asks for (a pane that
    // scrolls asks for the height of what it holds); left alone, the
    // shell's own.
    virtual void fitContents(int* /*width*/, int* /*height*/) {}

    void build(Widget parent);
    // The title to give a dialog, with the snapshot suffix when asked.
    char* titleText(const char* title, bool forSnapshot);
    Widget createWorkForm(const char* name);
    void createOkVerifyCancelHelpButtons(XtCallbackProc ok, XtCallbackProc verify, XtCallbackProc cancel);
    void createOkCancelHelpButtons(XtCallbackProc ok, XtCallbackProc cancel);
    void createOkHelpButtons(XtCallbackProc ok);
    void show();
    void hide();
    void setBusy(bool busy);
    void setSensitive(bool sensitive);
    Widget pane() const { return paneWidget; }
    Widget okButton() const { return okButtonWidget; }
    // The second button of the row (Verify, or Cancel without one).
    Widget secondButton() const { return verifyButtonWidget; }
    static Cursor busyCursor() { return busyc; }
    void registerSnapshotDialog();
    void unregisterSnapshotDialog();
    int showError(const char* text);
    int showWarning(const char* text, bool okOnly);
    // 1, 2 or 3.
    int showChoice(const char* text, const char* okLabel, const char* cancelLabel, const char* helpLabel,
                   int defaultButton);

    static void closeAllDialogs();
    static void closeSnapshotDialogs();
    static void okCB(Widget w, XtPointer dialog, XtPointer call);
    static void verifyCB(Widget w, XtPointer dialog, XtPointer call);
    static void cancelCB(Widget w, XtPointer dialog, XtPointer call);
    static void helpCB(Widget w, XtPointer dialog, XtPointer call);
    static void wmDeleteCB(Widget w, XtPointer dialog, XtPointer call);

    static Cursor busyc;
    static DialogTree* r_boxes;
    static DialogTree* snap_boxes;

    char* titleString = nullptr;
    const char* widgetName = nullptr;   // the caller's string
    int helpKind = 0;
    Widget formDialog = nullptr;
    Widget okButtonWidget = nullptr;
    Widget verifyButtonWidget = nullptr;
    Widget paneWidget = nullptr;
    Widget workForms[5]{};
    Widget workItems[10]{};
    // Set by a dialog whose work is dropped onto the submap it is opened
    // from (the add-object palette): it comes up beside that submap's
    // drawing, made smaller when the screen has no room for it whole,
    // instead of over the window's middle.
    bool besideDrawing = false;
    // Set by a box a drop opens (any widget of the palette dropped from):
    // it comes up over that window by the station's rule, the submap's
    // drawing left in sight, made shorter (its fields scroll) and no wider
    // than that window where the screen has no other room.
    Widget overWindow = nullptr;

private:
    // The dialogs' private scope that keeps a dialog alive while one of its
    // callbacks runs: a dialog closed meanwhile (a box's nested loop lets a
    // timer or a request close the map) is freed only when the outermost of
    // them returns.
    friend class DialogScope;
    // Off both lists and widgets destroyed (when asked) at once; the object
    // deleted now, or when the last of its callbacks returns.
    void closeDown(bool destroyWidgets);
    void finishClose();
    static void rowOkCB(Widget w, XtPointer dialog, XtPointer call);
    static void rowVerifyCB(Widget w, XtPointer dialog, XtPointer call);
    static void rowCancelCB(Widget w, XtPointer dialog, XtPointer call);
    void createButtonRow(int count, XtCallbackProc ok, XtCallbackProc verify, XtCallbackProc cancel);

    int callDepth_ = 0;
    bool closed_ = false;
    bool unattended_ = false;
    // Tells a dialog apart from a later one built at the same address.
    unsigned long serial_ = 0;
    XtCallbackProc okProc_ = nullptr;
    XtCallbackProc verifyProc_ = nullptr;
    XtCallbackProc cancelProc_ = nullptr;
};

// Help buttons of widgets that are not dialogs; clientData is a dialog kind.
void Dialog_Help_Called(Widget w, XtPointer clientData, XtPointer callData);
void showHelpFor(int kind, Enrollment* enrollment);
// The help file of a dialog kind ("Dialogs/undef.dbx" for kinds without one).
const char* helpFileFor(int kind);
void destroyDialogWidget(Widget w);

// The map widget of the window a dialog is being opened for; the message
// boxes' default parent.
extern Widget currentMainWindowWidget;
