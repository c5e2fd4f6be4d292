// The one display shell of the map program: the root of the window tree. It
// owns the application shell widget, the embedding channel and the top-level
// windows, keeps the registries of application windows and started processes
// and the root view nodes, carries out the submap window commands and the
// closing of windows, and turns drops of framework windows into moves.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

#include "classes/Communicator.h"
#include "classes/LayoutConstraints.h"
#include "classes/Shell.h"
#include "qzobjectlst.h"
#include "widgets/Qzmap.h"

class ApplShell;
class CDTool;
class ControlDesk;
class Main_win;
class MainWindow;
class NavTreeMgr;
class Submap;
class ToolPalette;
class ViewArea;
class ViewNode;
struct EuiResources;

// Commands of submapWindowCommand.
enum : char {
    submapWithdraw = 'W',          // the model closed the submap: other windows take over its nodes
    submapCloseWindow = 'X',       // close the window that shows the submap
    submapCloseDescendants = 'Y',  // close the submap, its descendants and their windows
    submapCloseUnnecessary = 'Z'   // close the subtree's leaves that are not shown
};

// An application window wrapped by the display shell, by its X window.
struct ApplEntry {
    ApplShell* applShell = nullptr;
    Window window = 0;
};

// A process started from the map program: the main window whose control
// desk takes its windows, and the position remembered for them ((0, 0): none).
struct ProcessRecord {
    int pid = 0;
    MainWindow* mainWindow = nullptr;
    int x = 0;
    int y = 0;
};

class DisplayShell : public DragDrop {
public:
    // Builds the application shell and the configured top-level windows;
    // *error is 0, or the failing window's code.
    explicit DisplayShell(int* error);
    ~DisplayShell() override;

    int drag(WindowPosition* where) override;
    // Application shells go to the registry of application windows.
    int addChild(ZrInterface* child) override;
    // Never 23: no child's destructor deletes the display shell.
    int removeChild(ZrInterface* child) override;

    MainWindow* mainWindow() const { return mainWindow_; }
    ZrInterface* savedWindow() const { return savedWindow_; }
    ToolPalette* toolPalette() const { return toolPalette_; }
    NavTreeMgr* navTreeMgr() const { return navTreeMgr_; }
    Communicator* communicator() const { return communicator_; }
    Shell* mainShell() const { return mainShell_; }
    void forgetNavTreeMgr() { navTreeMgr_ = nullptr; }
    void forgetToolPalette() { toolPalette_ = nullptr; }
    ViewNode* currentViewNode() const { return currentViewNode_; }
    void setCurrentViewNode(ViewNode* node) { currentViewNode_ = node; }
    Main_win* commandMainWin() const { return commandMainWin_; }
    void setCommandMainWin(Main_win* window) { commandMainWin_ = window; }
    bool closingMap() const { return closingMap_; }
    void setClosingMap(bool closing) { closingMap_ = closing; }
    bool openingSnapshot() const { return openingSnapshot_; }
    void setOpeningSnapshot(bool opening) { openingSnapshot_ = opening; }
    // The map goes as a whole (closed, or its open snapshot replaced): its
    // submaps' windows go without telling the applications one by one.
    bool closingWholeMap() const { return closingMap_ || openingSnapshot_; }
    int mapOpenState() const { return mapOpenState_; }
    void setMapOpenState(int state) { mapOpenState_ = state; }
    void enableControlDeskTool(bool enable);
    // Deletes a framework window (nothing for null); 0.
    int deleteWindow(ZrInterface* window);

    // Repairs missing or misfitting resource values against the screen size.
    void checkResources(EuiResources* record, Window root, Display* display);

    // Top-level windows. position: where a window for the submap opens, or null.
    int createMainWindow(Submap* submap, Shell** shell, ViewArea** viewArea, WindowPosition* position);
    void createTools(int* error);
    void createNavigationTree(WindowPosition where, int* error);
    void createControlDeskTool();
    // Null, with *error set, when the shell could not be made.
    Shell* createShell(ShellGeometry geometry, const char* title, const char* iconName, Pixmap iconPixmap, bool iconic,
                       bool hasBox, bool mappedWhenManaged, bool closable, Background* background, int* error);
    int showViewNode(ViewNode* node);
    int showSubmap(Submap* submap, ViewArea* viewArea);
    void restoreWindow(ZrInterface* window);
    void restoreDetachedWindows();
    // 0 deleted; 11 for a kind other than shell, tool palette, main window,
    // view area or control desk.
    int deleteFrameworkWindow(ZrInterface* window);
    ViewNode* createViewNode(Submap* submap);
    void showNavigationTree(WindowPosition where);

    // Nothing for a submap without a view node or whose node is being deleted.
    void submapWindowCommand(Submap* submap, char command);
    void removeNodeTree(ViewNode* node, ViewArea* target, ViewNode* root, char command);
    ViewArea* findShownView(ViewNode* root, ViewNode* node);
    ViewArea* findOtherShownView(ViewNode* node);
    ViewArea* findOtherViewArea(ViewArea* viewArea);
    ViewNode* findOtherRootNode(ViewNode* node);
    MainWindow* findMainWindowByWindow(Window window);
    void moveNodesToView(ViewArea* from, ViewArea* to);
    // 0, or 4 when already listed.
    int addRootNode(ViewNode* node);
    // 0, or 6 when not listed.
    int removeRootNode(ViewNode* node);
    // shell may be a window that is gone: it is read only while live.
    void closeShell(ZrInterface* shell);
    void closeControlDesk(ControlDesk* desk);
    void destroyControlDesk(ControlDesk* desk);
    void cancelCloseControlDesk(ControlDesk* desk);

    // Application windows and processes.
    // 0, or 4 when the application shell is already entered.
    int addApplEntry(ApplShell* applShell, Window window);
    // 0, or 6 when absent.
    int removeApplEntry(ApplShell* applShell);
    MainWindow* applMainWindow(Window window);
    ApplShell* findApplShell(Window window);
    void registerProcess(int pid, MainWindow* mainWindow, int x, int y);
    MainWindow* processMainWindow(int pid);
    // (0, 0) for a process without a record.
    void processPlacement(int pid, int* x, int* y);
    void setProcessPlacement(int pid, int x, int y);
    // 0, or 6 when absent.
    int unregisterProcess(int pid);
    void updateProcessMainWindow(ApplShell* applShell, MainWindow* mainWindow);
    void replaceProcessMainWindow(MainWindow* oldWindow, MainWindow* newWindow);
    int applWindowCreated(Window window, Window leader, int pid, bool standalone);
    // 0, or 5 when no application shell has the window.
    int applWindowChanged(Window window);
    // 0, or the control desk's construction error.
    int createControlDesk(MainWindow* mainWindow, ApplShell* applShell);
    void closeApplShellsOf(MainWindow* mainWindow);
    void releaseApplShells();
    // Timer: exits with the status (clientData) once no application window
    // is left, or after ten re-arms with SIGTERM to the rest.
    static void checkExit(XtPointer status, XtIntervalId* id);

    // Drops: on the desktop or a foreign window the window detaches, on a
    // shell of the program that shell takes it.
    int dropWindow(WindowPosition* where, Window target, ZrInterface* window);
    // Drags a symbol's outline (or a rectangle) with button 2 until it is
    // released: 0 with the drop point and its client window, 2 when the grab
    // failed or nothing happened for too long.
    int dragOutline(XPoint start, XPoint* drop, Window* client, bool rectangle, QzmapDragImage outline);

    int exitRetries = 0;
    ObjectLst* applEntries = nullptr;  // of ApplEntry, newest first
    ObjectLst* processes = nullptr;    // of ProcessRecord, newest first
    Communicator* communicator_ = nullptr;
    Window rootWindow = 0;
    MainWindow* mainWindow_ = nullptr;
    ViewArea* mainViewArea = nullptr;
    ZrInterface* savedWindow_ = nullptr;  // the control desk in the main window
    ZrInterface* previousSavedWindow = nullptr;
    Shell* mainShell_ = nullptr;
    bool creatingMainWindow = false;
    int argc = 0;
    char** argv = nullptr;
    bool closingMap_ = false;
    bool openingSnapshot_ = false;
    int mapOpenState_ = 0;  // 0, 1 or -1, kept for the model
    ViewNode* currentViewNode_ = nullptr;
    CDTool* controlDeskTool = nullptr;
    Shell* navTreeShell = nullptr;
    ObjectLst* rootNodes = nullptr;  // of ViewNode
    Main_win* commandMainWin_ = nullptr;
    NavTreeMgr* navTreeMgr_ = nullptr;
    ToolPalette* toolPalette_ = nullptr;
    EuiResources* resources = nullptr;  // Xbase's
    // The main shell was closed while it showed no submap and no other view
    // area existed: the start-up asks for the exit.
    bool exitRequested = false;
    bool toolPaletteDetached = false;
    bool navTreeDetached = false;

    // ---- commands, application windows and drags ----
    // Settings: how long an outline drag waits for a pointer event before it
    // gives up, before the first one and after one (ms), and the interval at
    // which the exit timer looks again for application windows (ms).
    int outlineStartIdle = 30000;
    int outlineIdle = 300000;
    unsigned long exitCheckInterval = 1000;
    // A copy of a list's elements, for walks that delete what they meet.
    static std::vector<void*> elementsOf(ObjectLst* list);

private:
    bool navTreeWanted() const;
    // The tree's window stays hidden while a command rearranges the nodes.
    void hideNavTree();
    void showNavTree();
    // mainViewArea, mainWindow, mainShell and savedWindow follow the view area.
    void moveMainPointersTo(ViewArea* target);
    Shell* findShellByWindow(Window window);
    // A drop outside the program's shells: the window stands on its own.
    int detachDropped(WindowPosition* where, ZrInterface* window);

    // ---- construction, resources and top-level windows ----
private:
    bool isEnteredApplShell(const ZrInterface* window) const;
    // A failure while the display shell is being built leaves no window:
    // the main shell goes, the application shell widget is destroyed.
    void abandonStartWindows(ZrInterface* halfMade, Shell* ownShell);
    void destroyApplicationShell();
    Widget productInfoShell = nullptr;  // the product window's own shell, while shown at start
    Shell* toolsShell = nullptr;        // the tools window's own shell made at start, if any
    bool constructing = false;
public:
    // ---- end of construction, resources and top-level windows ----
};

// Submap window "Close"; clientData is the Main_win.
void closeSubmap_CB(Widget w, XtPointer clientData, XtPointer callData);
// WM_DELETE_WINDOW of a closable shell; clientData is a ClientType.
void closeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// The control desk's "close"; clientData is a ClientType whose window is the desk.
void closeCDCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// OK and Cancel of the control desk's close dialog; clientData is the desk.
void applyCloseCDFunction(Widget w, XtPointer clientData, XtPointer callData);
void cancelCloseCDFunction(Widget w, XtPointer clientData, XtPointer callData);
// Closes the leaves of the node's subtree that are not shown, upward.
void closeUnnecessaryNodes(ViewNode* node);
// The embedding channel's handlers.
void creationApplShell(XzrMessage message);
void changeApplShell(XzrMessage message);
// Substructure handler of an application shell's container; clientData is
// the ApplShell.
void workNotifyCB(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);

// Set by the display shell's constructor.
extern DisplayShell* _displayShellPtr;
extern Display* _currentDisplay;
