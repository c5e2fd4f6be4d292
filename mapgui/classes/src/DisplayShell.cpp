// The display shell's life: the application shell widget with the resources,
// the embedding channel, the configured top-level windows, and the window
// tree root's own answers to its children.
#include "classes/DisplayShell.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Display.h>
#include <Xm/Xm.h>

#include <cstring>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/Communicator.h"
#include "classes/EuiResources.h"
#include "classes/Tool.h"
#include "layout/TreeLayout.h"
#include "model/DefaultMap.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Xbase.h"
#include "widgets/ProductInfo.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

// Builds the root of the window tree and takes it down again. The constructor creates a tiny
// unmapped application shell, loads the resources through it, sets up the communicator and then
// makes the main window, tool palette and navigation tree that the resources ask for, reporting
// failure through an int rather than by throwing. Children register through addChild and
// removeChild, which keep application shells in a registry apart from the ordinary child list. The
// destructor empties those lists before it destroys the widget and clears the global pointer.
DisplayShell* _displayShellPtr = nullptr;
Display* _currentDisplay = nullptr;

namespace {

const char kSource[] = "./nl_DisplayShell";

// The name the program's shells carry: argv[0] after its last slash.
const char* shellNameOf(char** argv) {
    if (!argv || !argv[0]) return "qzw";
    // The result points into argv[0] and is not a copy: "/usr/bin/map" gives "map", and a name
    // without a slash comes back whole.
    const char* slash = strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

}  // namespace

DisplayShell::DisplayShell(int* error) : DragDrop(nullptr) {
    int ignored = 0;
    if (!error) error = &ignored;
    *error = 0;
    _currentDisplay = disp;
    if (_currentDisplay) rootWindow = RootWindow(_currentDisplay, DefaultScreen(_currentDisplay));
    // Set before any window is built, so code called during construction can already reach this
    // object through the global.
    _displayShellPtr = this;
    commandMainWin_ = nullptr;

    // The lists are made ahead of the early return below, so a display shell that failed there
    // still has them for addChild, removeChild and the destructor.
    applEntries = new ObjectLst;
    processes = new ObjectLst;
    rootNodes = new ObjectLst;
    exitRetries = 0;
    exitRequested = false;
    mapOpenState_ = 0;

    // Without the application object or its display there is nothing to
    // build the windows on.
    if (!xbase || !_currentDisplay) {
        *error = fwInvalid;
        return;
    }
    // Stays true while the windows are being built; each return after this point has to clear it
    // again.
    constructing = true;
    // The shell works on its own copy of the arguments, which the destructor gives back with
    // freeArgs; shellName may point into it.
    copyArgs(xbase->argc, xbase->argv, &argc, &argv);
    char* shellName = const_cast<char*>(shellNameOf(argv));
    char* className = const_cast<char*>(xbase->className ? xbase->className : "QZw");
    Screen* screen = xbase->screen ? xbase->screen : DefaultScreenOfDisplay(_currentDisplay);

    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XtNargc, argc), n++;
    XtSetArg(args[n], XtNargv, argv), n++;
    // One pixel square and not mapped when managed: realizing the shell gives it a window for
    // properties and resources without showing anything.
    XtSetArg(args[n], XtNwidth, 1), n++;
    XtSetArg(args[n], XtNheight, 1), n++;
    XtSetArg(args[n], XtNmappedWhenManaged, False), n++;
    XtSetArg(args[n], XtNscreen, screen), n++;
    Widget appShell = wsAppCreateShell(kSource, __LINE__, "XtAppCreateShell", shellName, className,
                                       applicationShellWidgetClass, _currentDisplay, args, n);
    xbase->loadResources(appShell);

    XbaseResources* appResources = xbase->resources();
    // Once per user: an operator has read it at the first start, and it
    // would only cover the map at every start after (the logo button of the
    // map's window shows it again).
    const bool product = appResources && appResources->displayCopyRightWindow && !productInfoSeen();
    if (product) {
        rememberProductInfoSeen();
        productInfoShell = wsAppCreateShell(kSource, __LINE__, "XtAppCreateShell", shellName, className,
                                            applicationShellWidgetClass, _currentDisplay, args, n);
        if (Widget xmDisplay = XmGetXmDisplay(_currentDisplay))
            XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle,
                          XmDRAG_NONE, nullptr);
        reserveColors(appShell);
        createProductInfoWindow(productInfoShell, className, nullptr);
        XtRealizeWidget(productInfoShell);
        // The shell was created with argc and argv, from which Xt sets WM_COMMAND. Taking the
        // property off here leaves appShell as the one of these two shells that carries the
        // restart command.
        XDeleteProperty(_currentDisplay, XtWindow(productInfoShell), XA_WM_COMMAND);
    }

    XtRealizeWidget(appShell);
    setWidget(appShell);
    setWorkWidget(appShell);

    xbase->loadEuiResources(appShell);
    resources = xbase->euiResources();
    if (!resources) {
        *error = fwInvalid;
        constructing = false;
        return;
    }
    MAXIMUM_DEPTH = resources->navTreeDepth;
    checkResources(resources, rootWindow, _currentDisplay);

    cursor = XCreateFontCursor(_currentDisplay, resources->dragCursorShape);

    communicator_ = new Communicator(appShell);
    communicator_->publishConnection();
    communicator_->setHandler("Creation Notify", creationApplShell);
    communicator_->setHandler("Change Notify", changeApplShell);

    closingMap_ = false;
    openingSnapshot_ = false;
    creatingMainWindow = true;

    *error = createMainWindow(nullptr, &mainShell_, &mainViewArea, nullptr);
    // Each step runs only while *error is still 0, so the code of the first failure is the one the
    // caller gets.
    if (*error == 0 && resources->toolPalettePresent) createTools(error);
    if (*error == 0 && resources->navTreePresent) {
        WindowPosition where{resources->navTreeShellX, resources->navTreeShellY, 0};
        createNavigationTree(where, error);
    }
    if (*error != 0) {
        // Whatever was built is gone already; the product window goes too,
        // so a failed display shell leaves nothing on the screen.
        if (productInfoShell && !XzrIsBeingDestroyed(productInfoShell))
            wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", productInfoShell);
        productInfoShell = nullptr;
        constructing = false;
        return;
    }
    if (resources->toolPalettePresent && resources->thereAreInternalTools) createControlDeskTool();

    // The product shell shares the unmapped setting in args, so realizing it did not show it.
    // Mapping it raised, after the other windows are made, puts it in front of them.
    if (productInfoShell) XMapRaised(_currentDisplay, XtWindow(productInfoShell));

    toolPaletteDetached = false;
    navTreeDetached = false;
    constructing = false;
    toolsShell = nullptr;
    *error = 0;
}

DisplayShell::~DisplayShell() {
    Widget appShell = widget();
    if (appShell && XtIsRealized(appShell)) XUnmapWindow(XtDisplay(appShell), XtWindow(appShell));

    if (children_) children_->clearList();

    // The records belong to the registry code; its own removal frees each one.
    if (applEntries) {
        // The shells are gathered first because removeApplEntry changes the list and frees its
        // records, which would upset an iterator still walking it.
        std::vector<ApplShell*> shells;
        ObjectLstIter it(applEntries);
        while (auto* entry = static_cast<ApplEntry*>(it++)) shells.push_back(entry->applShell);
        for (ApplShell* shell : shells) removeApplEntry(shell);
        applEntries->clearList();
        // By now no entry is left for a shell to be found under, and the liveness test skips a
        // shell that went along with one deleted earlier in the loop.
        for (ApplShell* shell : shells)
            if (ZrInterface::isLive(shell)) delete shell;
        delete applEntries;
        applEntries = nullptr;
    }
    if (processes) {
        // Process numbers are copied out for the same reason: unregistering while iterating would
        // alter the list underneath.
        std::vector<int> pids;
        ObjectLstIter it(processes);
        while (auto* record = static_cast<ProcessRecord*>(it++)) pids.push_back(record->pid);
        for (int pid : pids) unregisterProcess(pid);
        processes->clearList();
        delete processes;
        processes = nullptr;
    }
    delete rootNodes;
    rootNodes = nullptr;

    if (appShell && !XzrIsBeingDestroyed(appShell)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", appShell);
    setWidget(nullptr);
    setWorkWidget(nullptr);
    if (argv) freeArgs(argc, argv);
    argv = nullptr;
    argc = 0;
    delete communicator_;
    communicator_ = nullptr;
    // Cleared only if it still names this object, so a display shell created later keeps its
    // place.
    if (_displayShellPtr == this) _displayShellPtr = nullptr;
}

// The root does not move: the position is ignored and the call reports success.
int DisplayShell::drag(WindowPosition* where) {
    (void)where;
    return fwDone;
}

// Application shells go to the registry with their window and never into children_. For other
// kinds a second insertion is turned down with fwAlreadyHeld, so a child is listed once.
int DisplayShell::addChild(ZrInterface* child) {
    if (!child) return fwInvalid;
    if (child->kind() == kindApplShell) {
        auto* shell = static_cast<ApplShell*>(child);
        addApplEntry(shell, shell->window());
        return fwDone;
    }
    if (children_->isIn(child)) return fwAlreadyHeld;
    children_->insert(child);
    return fwDone;
}

// Compares addresses only and does not look inside window, so it also works for a child whose
// destructor is already running.
bool DisplayShell::isEnteredApplShell(const ZrInterface* window) const {
    if (!applEntries) return false;
    ObjectLstIter it(applEntries);
    while (auto* entry = static_cast<ApplEntry*>(it++))
        if (entry->applShell == window) return true;
    return false;
}

int DisplayShell::removeChild(ZrInterface* child) {
    if (!child) return fwNotFound;
    // From the child's destructor the kind is the base's already: the
    // registry itself tells an application shell apart.
    if (isEnteredApplShell(child) || (!children_->isIn(child) && child->kind() == kindApplShell)) {
        removeApplEntry(static_cast<ApplShell*>(child));
        return fwDone;
    }
    // The list's remove answers 0 on success, which is translated to the fw codes here.
    return children_->remove(child) == 0 ? fwDone : fwNotFound;
}

// The constructor asks for this tool only when both the palette and internal tools are configured,
// hence the null check.
void DisplayShell::enableControlDeskTool(bool enable) {
    if (controlDeskTool) controlDeskTool->setEnabled(enable);
}

int DisplayShell::deleteWindow(ZrInterface* window) {
    delete window;
    return fwDone;
}

// Destroys the widget but keeps the object and its lists. Clearing both widget pointers makes a
// second call, and the destructor later, skip the widget; the communicator object itself lives on
// until the destructor.
void DisplayShell::destroyApplicationShell() {
    Widget appShell = widget();
    if (appShell && !XzrIsBeingDestroyed(appShell)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", appShell);
    if (communicator_) communicator_->forgetWidget();
    setWidget(nullptr);
    setWorkWidget(nullptr);
}
