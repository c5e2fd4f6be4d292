// The palette's control-desk icon: selected, or dropped on the desktop, it
// opens a window of its own with a control desk; dropped on a main window,
// that window takes a desk.
#include "classes/Tool.h"

#include <Xm/Xm.h>

#include "classes/Catalog.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/ToolPalette.h"
#include "model/Helpers.h"
#include "registration/ToolPalManager.h"

namespace {

char kGray[] = "gray";

// A desk seen from above: its frame, the title strip, two application
// windows in the column and the arrow buttons.
const XRectangle kDeskFrames[] = {
    {0, 0, 40, 40}, {4, 9, 14, 12}, {4, 24, 14, 12}, {22, 9, 14, 27},
};
// The fills keep clear of the outlines around them. The title strip {1, 1, 39, 5} covers x 1 to 39
// and y 1 to 5, inside a desk frame whose border runs at 0 and 40.
const XRectangle kDeskFills[] = {
    {1, 1, 39, 5}, {6, 11, 11, 3}, {6, 26, 11, 3}, {25, 13, 9, 2}, {25, 18, 9, 2}, {25, 23, 9, 2}, {25, 28, 6, 2},
};

}  // namespace

// A null palette, or one that refuses the child, ends construction at the early return; status,
// when given, then holds the refusal.
CDTool::CDTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description, int* status)
    : Tool(palette, cursor, name, description, kindTool, toolTypeControlDesk) {
    int answer = palette != nullptr ? palette->addChild(this) : fwInvalid;
    if (status != nullptr) *status = answer;
    if (answer != fwDone) return;
    labelColor = description != nullptr ? description->labelColor : 0;
    // The bevel has to be read before setFlat replaces it, since setEnabled(true) puts these saved
    // colours back.
    readBevel(&savedLighted, &savedShaded, &savedBorder);
    stateSet = false;
    enabled = false;
    setFlat(nullptr);
    if (boxWidget != nullptr) XtVaSetValues(boxWidget, "treatDrag", False, nullptr);
}

CDTool::~CDTool() = default;

// The tool starts disabled, and a request for the state it already has returns before stateSet is
// touched. A first call with false therefore leaves activate without effect; the first call with
// true arms it.
void CDTool::setEnabled(bool enable) {
    if (enable == enabled) return;
    enabled = enable;
    if (boxWidget != nullptr) {
        if (enable)
            setBevel(savedLighted, savedShaded, savedBorder, labelColor);
        else
            setFlat(nullptr);
        XtVaSetValues(boxWidget, "treatDrag", enable ? True : False, nullptr);
    }
    stateSet = true;
}

int CDTool::activate(Widget, XtPointer) {
    if (!stateSet) return fwDone;
    if (toolmgr != nullptr) toolmgr->setBusy(1);
    // Selecting the icon gives no place on the screen, so 0, 0 goes along with flag 1, while
    // detach passes real coordinates with flag 0.
    openControlDeskWindow(WindowPosition{0, 0, 1});
    if (toolmgr != nullptr) toolmgr->setBusy(0);
    return fwDone;
}

// The caller's own position is changed: its flag is cleared before the coordinates are used.
int CDTool::detach(WindowPosition* where) {
    if (where == nullptr) return fwInvalid;
    where->flag = 0;
    return openControlDeskWindow(*where);
}

int CDTool::attach(ZrInterface* target, WindowGeometry) {
    // The order of the tests matters: kind() may be called only once the target is known to be a
    // live object.
    if (target == nullptr || !ZrInterface::isLive(target) || target->kind() != kindMainWindow) return fwDone;
    if (ControlDesk* desk = static_cast<MainWindow*>(target)->findControlDesk()) desk->setMenuSensitive(true);
    return fwDone;
}

// Builds the shell, then a main window in it, then the desk in that. The last step's answer is
// returned, and the window is shown whatever that answer is.
int CDTool::openControlDeskWindow(WindowPosition where) {
    DisplayShell* display = _displayShellPtr;
    if (display == nullptr) return fwInvalid;
    EuiResources* r = frameworkResources();

    ShellGeometry geometry{where.x, where.y, where.flag, r->shellWidth, r->shellHeight, 0, 0};
    // The shell gets writable copies of the catalogue texts; this method owns them and frees them
    // as soon as createShell returns, on failure too.
    char* title = copyString(catalogMessage(1, 5, "Control Desk"));
    char* iconName = copyString(catalogMessage(1, 27, "CtrlDesk"));
    Pixmap icon = drawPicture(_currentDisplay, 41, 41, kDeskFrames, XtNumber(kDeskFrames), kDeskFills,
                              XtNumber(kDeskFills));
    Background shellBackground{r->defaultColor, 1};
    int status = 0;
    Shell* shell = display->createShell(geometry, title, iconName, icon, false, false, false, true,
                                        &shellBackground, &status);
    deleteString(title);
    deleteString(iconName);
    // A missing shell is never reported as done: if status still says fwDone, fwInvalid is
    // returned instead.
    if (shell == nullptr) return status != fwDone ? status : fwInvalid;

    // The desk window gets the menu bar and message lines the main windows
    // do not have, as a torn-off desk does.
    MainWindowOptions options;
    options.hasMenu = !r->mainWindowHasMenu;
    options.hasViewArea = false;
    options.hasControlDesk = true;
    options.hasMessage = !r->mainWindowHasMessage;
    auto* mainWindow = new MainWindow(shell, options, cursor, nullptr, r->mainWindowHReference,
                                      r->mainWindowVReference,
                                      WindowGeometry{r->mainWindowWidth, r->mainWindowHeight, 0},
                                      Background{r->mainWindowColor, 1}, ColourCode{0, kGray}, &status);
    if (status != fwDone) {
        // The main window may already have taken its shell along.
        if (ZrInterface::isLive(mainWindow)) delete mainWindow;
        if (ZrInterface::isLive(shell)) delete shell;
        return status;
    }
    WindowGeometry full{100, 100, 0};
    mainWindow->setGeometry(&full, mainWindow->workWidget());

    // createControlDesk answers with a status only, so the new desk is looked up through the main
    // window afterwards.
    int deskStatus = display->createControlDesk(mainWindow, nullptr);
    if (ControlDesk* desk = mainWindow->findControlDesk()) desk->setMenuSensitive(true);
    shell->setVisible(true);
    Widget top = shell->widget();
    while (top != nullptr && XtParent(top) != nullptr) top = XtParent(top);
    // The least width leaves room for two boxes and 20 pixels more: a box width of 80 gives 180.
    if (top != nullptr) XtVaSetValues(top, XmNminWidth, 2 * r->scrolledBoxBoxWidth + 20, nullptr);
    return deskStatus;
}
