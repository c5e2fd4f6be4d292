// The editor's main window: the shell, the form with the menu bar and the
// scrolled graph of the open rule set, the template palette, the file
// commands, the editing modes and the new nodes.
#pragma once

#include <Xm/Xm.h>

#include <string>

class rsDomain;
class rsFileChsr;
class rsGuiLine;
class rsGuiNode;
class rsMenuBar;
class rsTemplate;

// The editor's application shell, parent of every dialog: the shared GUI
// library's `toplevel`.
#include "widgets/Dialogs.h"

struct rsNewNodeItem {
    class rsEditWin* editWin;
    int kind;
};

class rsEditWin {
public:
    // The gap between a parent's column and its children's, in pixels.
    static constexpr int kChildSpacing = 120;

    rsEditWin(int argc, char** argv);
    ~rsEditWin();
    rsEditWin(const rsEditWin&) = delete;
    rsEditWin& operator=(const rsEditWin&) = delete;

    // The rule-set path of a command line (the toolkit's options taken out).
    static std::string RulesetPath(int argc, char** argv);
    static bool HasRsSuffix(const std::string& path);

    void Run();
    bool CheckSaved();
    Widget CreateGraph(Widget parent);

    // File and window commands.
    static void fileNewCmd(Widget, XtPointer, XtPointer);
    static void fileOpenCmd(Widget, XtPointer, XtPointer);
    static void fileInsertCmd(Widget, XtPointer, XtPointer);
    static void fileSaveCmd(Widget, XtPointer, XtPointer);
    static void fileSaveasCmd(Widget, XtPointer, XtPointer);
    static void fileDeleteCmd(Widget, XtPointer, XtPointer);
    static void quitCmd(Widget, XtPointer, XtPointer);
    static void editRefreshLayout(Widget, XtPointer, XtPointer);
    static void placePaletteOnMap(Widget shell, XtPointer client, XEvent* event, Boolean*);
    static void placePaletteBeside(Widget palette, XtPointer editor, XEvent* event, Boolean*);
    static void editRaiseTemplates(Widget, XtPointer, XtPointer);
    static int OpenCB(void* client, const char* path);
    static int SaveasCB(void* client, const char* path);
    static int InsertCB(void* client, const char* path);
    static int DeleteCB(void* client, const char* path);
    static void DestroyCatch(Widget, XtPointer, XtPointer);
    static void qzwEndSessionCB(void* client, int event, ...);

    // Modes and graph callbacks.
    static void SetDelConnMode(Widget, XtPointer, XtPointer);
    static void SetDelNodeMode(Widget, XtPointer, XtPointer);
    static void SetPickConnFromMode(Widget, XtPointer, XtPointer);
    static void ResetCursor(Widget, XtPointer, XtPointer);
    static void editDelSelCmd(Widget, XtPointer, XtPointer);
    static void popDelConn(Widget, XtPointer, XtPointer);
    static void popDelNode(Widget, XtPointer, XtPointer);
    static void popEditNode(Widget, XtPointer, XtPointer);
    static void arc_moved(Widget, XtPointer, XtPointer);
    // Refuses a node or a line the graph would make outside the rule set.
    static void refuse_gesture(Widget, XtPointer, XtPointer);
    static void double_click(Widget, XtPointer, XtPointer);
    static void select_node(Widget, XtPointer, XtPointer);
    static void select_arc(Widget, XtPointer, XtPointer);
    static void postMenu(Widget, XtPointer, XEvent*, Boolean*);

    void SetCursor(int mode);
    static Pixel GetColor(Widget w, const char* name);
    void SetNormalMode();
    void SetPickConnToMode(rsGuiNode* source);
    void NodeSelected(Widget node);
    void PerformConnect(rsGuiNode* destination);
    void PerformDelConn(rsGuiLine* line);
    void DeleteLine(rsGuiLine* line);
    void PerformDelNode(rsGuiNode* node);
    void DeleteNodeLines(rsGuiNode* node);
    void CreatePopupMenus(Widget graph);
    void AddPopupHandler(Widget graph);

    // New nodes.
    static void NewNode(Widget, XtPointer, XtPointer);
    void AddNewNode(int kind, int x, int y);
    void RegisterDropSite(Widget graph);
    static void DropProcCallback(Widget, XtPointer, XtPointer);
    void HandleDrop(Widget w, XtPointer call);
    static void TransferProcCallback(Widget, XtPointer, Atom*, Atom*, XtPointer, unsigned long*, int*);

    rsDomain* document() const { return document_; }
    Widget graph() const { return graph_; }
    int mode() const { return mode_; }
    bool untitled() const { return untitled_; }

private:
    void setTitle(const std::string& path);
    // Ends the process after the window's own clean-up.
    [[noreturn]] void quit();
    static rsEditWin* check(XtPointer client);

    rsTemplate* templates_ = nullptr;
    rsDomain* document_ = nullptr;
    rsMenuBar* menuBar_ = nullptr;
    XtAppContext app_ = nullptr;
    Widget form_ = nullptr;
    Widget graph_ = nullptr;
    // The line under the graph that says what the last save did.
    Widget status_ = nullptr;
    Widget menuBarWidget_ = nullptr;
    Widget linePopup_ = nullptr, nodePopup_ = nullptr, windowPopup_ = nullptr;
    bool mapSession_ = false;
    int mode_ = 0;
    rsGuiNode* pendingSource_ = nullptr;
    rsEditWin* myThisPtr;
    rsFileChsr* saveasChooser_ = nullptr;
    rsFileChsr* deleteChooser_ = nullptr;
    rsFileChsr* openChooser_ = nullptr;
    rsFileChsr* insertChooser_ = nullptr;
    bool untitled_ = false;
    rsGuiLine* popupLine_ = nullptr;
    rsGuiNode* popupNode_ = nullptr;
};
