// The base of the node dialogs: the frame every dialog is built in (shell,
// form, OK/Cancel/Help row, separator, comments), the close protocol and
// the shared helpers.
//
// Every OK marks the document changed (what it stores reaches the file at
// the next save); Cancel and the window manager's close change nothing.
#pragma once

#include <Xm/Xm.h>

class Dnode;
class rsGuiNode;

class rsGuiCfm {
public:
    rsGuiCfm() = default;
    virtual ~rsGuiCfm() = default;
    rsGuiCfm(const rsGuiCfm&) = delete;
    rsGuiCfm& operator=(const rsGuiCfm&) = delete;

    virtual void* DisplayDnode();
    virtual const char* HelpName() { return "NO NAME"; }
    virtual Widget GetShell() { return nullptr; }
    // The dialog outlives its node no more: nothing is reported after this.
    void Detach() { guiNode_ = nullptr; }

    static Widget FindShell(Widget w);
    static Widget FindWMShell(Widget w);
    static int CloseDialog(Widget w);
    static void FillAttributeList(Widget list);
    static void FillVarbindList(Widget list);
    static void ShowError(Widget parent, const char* message);
    static void YesCallback(Widget, XtPointer, XtPointer) {}
    static void DestroyCB(Widget w, XtPointer client, XtPointer call);

    // Called after every OK: the editor marks its document changed.
    static void (*onStored)();

protected:
    // The frame: shell of the given name and size with the title, the form
    // "dialog_form", the button row and "dialog_sep" above it. An extra
    // button, when given, sits between OK and Cancel.
    Widget buildFrame(Widget parent, const char* shellName, const char* title, int width, int height,
                      XtCallbackProc ok, XtCallbackProc cancel, Widget* form, Widget* separator,
                      const char* extraLabel = nullptr, XtCallbackProc extra = nullptr);
    // "des_label" and "des_text" under `above` (the form's top when null).
    Widget buildComments(Widget form, Widget above, int aboveOffset, int sideOffset, Widget separator);
    // The comments back into the node's label on one line; an empty text
    // clears the label only when `emptyClears`.
    static void storeComments(Widget text, Dnode* node, bool emptyClears);
    static void showComments(Widget text, Dnode* node, bool cursorAtStart);
    // A managed label of the form with its catalogue text (set 1).
    static Widget makeLabel(Widget form, const char* name, int number, const char* text, unsigned char alignment);
    // Attached under `above`, or to the form's top when it is null.
    static void attachBelow(Widget w, Widget above, int offset);
    // Closes after OK or Cancel: the shell goes, the node is told.
    void finish(Widget button, bool stored);

    rsGuiNode* guiNode_ = nullptr;
};
