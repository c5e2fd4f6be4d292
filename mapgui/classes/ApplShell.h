// The framework window around one application's top-level window: built
// from the window's properties and the first queued resource message, it
// reparents the application window into a container that lies either in a
// main window's control desk or in a shell of its own, follows the
// application's map, unmap and resize requests, and closes it on request.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classes/LayoutConstraints.h"

class ControlDesk;
class MainWindow;
struct EuiResources;

// Icon types of an application's icon.
enum { applIconPicture = 0, applIconColour = 1, applIconBitmap = 2 };

// The icon an application asked for; also the form in which a change passes
// new values (a null string: not given). The shell's own record holds copies
// made with copyString.
struct ApplIcon {
    char* picture = nullptr;      // file name
    char* colour = nullptr;       // colour name
    char* label = nullptr;
    char* labelColour = nullptr;  // colour name
    unsigned char type = applIconColour;
};

// A new record describing the icon for the desk's strips; the caller owns
// it (delete) and its strings (deleteString).
struct ApplIconInfo {
    char* label = nullptr;
    Pixel labelPixel = 0;
    unsigned char type = 0;
    Pixel iconPixel = 0;
    char* picture = nullptr;
};

class ApplShell : public DragDrop {
public:
    // Enters itself with the parent (the display shell) and reads the
    // window's icon, title and size properties.
    ApplShell(ZrInterface* parent, int pid, Window window);
    ~ApplShell() override;

    // Out of the desk into its own shell at where; only when embedded. 0.
    int detach(WindowPosition* where) override;
    // Into the target main window's desk. 0.
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int kind() override;
    void setVisible(bool visible) override;
    void raise() override;

    // Builds the widgets from the first queued message and takes the window
    // over; false when the application window is gone.
    bool build(MainWindow* home);
    // Applies one queued message ("Change Notify").
    void applyChanges();
    void updateIcon(Widget iconWidget, ApplIcon* current, ApplIcon* changes);
    ApplIconInfo* iconInfo();
    void setIconWidget(Widget w) { iconWidget = w; }
    // Asks the application to close its window.
    void close();
    void forgetWindows();
    void clearEmbedding();
    // SIGTERM to the application's process, only when the program started it
    // (it has a process record) or it runs below one that it started.
    void terminate();
    void forgetWindow() { window_ = 0; }
    int pid() const { return pid_; }
    Window window() const { return window_; }
    Window markerWindow() const { return marker; }
    MainWindow* home() const { return home_; }
    Widget shell() const { return shell_; }
    bool isEmbedded() const { return embedded; }
    bool isShown() const { return !hidden; }
    void fitToContainer();

    // Placement.
    void moveTo(MainWindow* target);
    void embedIn(MainWindow* target);
    void unembed();
    void showMapped();
    void hideUnmapped();
    void fitToDesk();
    void setHome(MainWindow* home);
    void watchShell();
    void unwatchShell();
    void watchVisibility(Widget w);
    void unwatchVisibility();
    // One pixel up and left and back, so the application learns its place.
    void nudgeWindow();
    // Synthetic exposures to every leaf window below window.
    void exposeTree(Window window);
    void reparentWindow(Window window, Window parent);
    // The application's window as large as its container.
    void fillContainer();
    void reparentForm(Widget form, Widget newParent);
    // The container's substructure events other than DestroyNotify.
    void substructureNotify(XEvent* event);

    int pid_ = 0;        // also the type of its queue messages
    Window window_ = 0;  // 0 once the application window is gone
    Window marker = 0;   // 1 x 1 window in the container
    bool embedded = false;
    MainWindow* holder = nullptr;  // the main window whose desk holds the form
    MainWindow* home_ = nullptr;   // the main window it belongs to
    char* title = nullptr;
    ApplIcon icon{};
    Widget shell_ = nullptr;      // its own application shell
    Widget shellForm = nullptr;
    Widget form = nullptr;        // caption box and container; what moves
    Widget box = nullptr;
    Widget container = nullptr;   // parent X window of the application window
    Widget watchedShell = nullptr;
    bool hidden = false;
    bool formMapped = false;
    // The window stood in a window manager's frame when it was taken over:
    // the manager lets it go after it has moved into the container, and the
    // unmap it gives it on its way out is not the application's.
    bool releasedByManager = false;
    bool hideOnClose = true;      // false when the application closes itself
    Widget iconWidget = nullptr;  // in the desk's column or park
    Widget visibilityWidget = nullptr;

private:
    // The framework resources (all zero before there are any).
    static const EuiResources& resources();
    static ControlDesk* deskOf(MainWindow* window);
    static Widget topLevelOf(Widget w);
    // The caption box's label: the lines of text (an empty text: none).
    void setBoxLabel(const char* text);
    void setBoxLabelFromTitle();
    // Takes over copies of string resources (made with copyString) that the
    // shell now points at: each lives as long as the shell widget, or until
    // a later copy for the same resource name is set.
    void keepStrings(std::vector<std::pair<std::string, char*>>* copies);

    int argc_ = 0;
    char** argv_ = nullptr;  // the shell's argument vector: lives as long as the shell
    ClientType* dropClient = nullptr;
    std::map<std::string, char*> keptStrings;  // string resources the shell points at
    std::vector<char*> geometries;             // geometry texts handed to the shell
};

// WM_DELETE_WINDOW of the own shell; clientData is the ApplShell.
void closeRequestCB(Widget w, XtPointer clientData, XtPointer callData);
// Destroy callback of an embedded form; clientData is the ControlDesk.
void formDestroyCB(Widget w, XtPointer clientData, XtPointer callData);
// The container's resize: the application window fills it.
void workResizeCB(Widget w, XtPointer clientData, XtPointer callData);
// Map and configure requests inside the container.
void resizeRequestCB(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
// Configure events of the holding top-level shell.
void configureHandler(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
// Visibility events of the holding top-level shell.
void visibilityHandler(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
