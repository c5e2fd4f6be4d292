// The display shell's top-level windows: the main shell with its main window
// and view area, the tools and navigation tree shells, the control-desk tool,
// plain shells for detached windows, and the showing of submaps in them.
#include "classes/DisplayShell.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "appmgr/AppManager.h"
#include "classes/Catalog.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Helpers.h"
#include "model/Submap.h"
#include "StartUpPlaces.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"
#include "widgets/XzrUtil.h"

namespace {

// A named array with static storage, so the pointers handed out in the backgrounds and colour
// codes below stay valid for the whole run.
char kGray[] = "gray";

// The shells' icons, drawn here: X bitmap rows, least significant bit first.
class IconDrawing {
public:
    // Each row is padded to whole bytes, as the X bitmap format wants: a width of 41 gives a
    // stride of (41 + 7) / 8 = 6 bytes. All pixels start clear.
    IconDrawing(int width, int height)
        : width_(width), height_(height), stride_((width + 7) / 8),
          bits_(static_cast<size_t>(stride_ * height), 0) {}
    // The other drawing methods all end here, so this one bounds check keeps every stroke inside
    // the buffer; dots outside are dropped. For x = 10 the dot is bit 2 of byte 1 in its row.
    void dot(int x, int y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        bits_[static_cast<size_t>(y * stride_ + x / 8)] |= static_cast<unsigned char>(1u << (x % 8));
    }
    // Both corners are part of the frame. The corner dots are set twice, which is harmless because
    // dot() only ORs bits in.
    void frame(int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x) dot(x, y0), dot(x, y1);
        for (int y = y0; y <= y1; ++y) dot(x0, y), dot(x1, y);
    }
    void fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) dot(x, y);
    }
    // Straight or slanted, by steps along the longer axis.
    void line(int x0, int y0, int x1, int y1) {
        // From (20, 9) to (8, 16) dx is -12 and dy is 7, so there are 12 steps; step 6 lands on
        // (14, 12), as 7 * 6 / 12 truncates to 3. When both ends coincide, steps is 0 and the
        // tests on it avoid a division by zero, leaving a single dot.
        int dx = x1 - x0, dy = y1 - y0;
        int steps = std::max(std::abs(dx), std::abs(dy));
        for (int i = 0; i <= steps; ++i)
            dot(x0 + (steps ? dx * i / steps : 0), y0 + (steps ? dy * i / steps : 0));
    }
    // Makes a new one-bit pixmap on the server with each call; the drawing itself can be thrown
    // away afterwards. Without a display or a root the result is 0, meaning no icon.
    Pixmap pixmap(Display* display, Window root) const {
        if (!display || !root) return 0;
        return XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(bits_.data()),
                                     static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    }

private:
    int width_;
    int height_;
    int stride_;
    // Rows from top to bottom, stride_ bytes each.
    std::vector<unsigned char> bits_;
};

// One stroke of an icon: a frame, a filled rectangle or a line.
struct Stroke {
    enum Kind { frame, fill, line } kind;
    // Opposite corners for a frame or a fill, with x0 <= x1 and y0 <= y1, or else the loops draw
    // nothing or only part. For a line they are the end points, in either direction.
    int x0, y0, x1, y1;
};

// N is deduced from the array, so a stroke can be added to or taken from a table without a count
// to keep in step.
template <size_t N>
Pixmap drawIcon(Display* display, Window root, int width, int height, const Stroke (&strokes)[N]) {
    IconDrawing d(width, height);
    for (const Stroke& s : strokes) {
        if (s.kind == Stroke::frame) d.frame(s.x0, s.y0, s.x1, s.y1);
        if (s.kind == Stroke::fill) d.fill(s.x0, s.y0, s.x1, s.y1);
        if (s.kind == Stroke::line) d.line(s.x0, s.y0, s.x1, s.y1);
    }
    return d.pixmap(display, root);
}

// A window with its caption, a drawing of symbols and the message lines.
const Stroke kMainIcon[] = {
    {Stroke::frame, 0, 0, 40, 40},   {Stroke::fill, 1, 1, 39, 5},     {Stroke::frame, 3, 8, 37, 31},
    {Stroke::fill, 8, 12, 13, 17},   {Stroke::fill, 27, 12, 32, 17},  {Stroke::fill, 17, 23, 22, 28},
    {Stroke::line, 13, 15, 27, 15},  {Stroke::line, 11, 17, 19, 23},  {Stroke::line, 29, 17, 21, 23},
    {Stroke::frame, 3, 34, 20, 38},  {Stroke::frame, 22, 34, 37, 38},
};

// A root box over two children, one with a child of its own.
const Stroke kTreeIcon[] = {
    {Stroke::frame, 15, 1, 25, 9},   {Stroke::fill, 17, 3, 23, 7},    {Stroke::frame, 3, 16, 13, 24},
    {Stroke::frame, 27, 16, 37, 24}, {Stroke::frame, 27, 31, 37, 39}, {Stroke::line, 20, 9, 8, 16},
    {Stroke::line, 20, 9, 32, 16},   {Stroke::line, 32, 24, 32, 31},
};

// A palette: six tool buttons in two columns.
const Stroke kToolsIcon[] = {
    {Stroke::frame, 0, 0, 46, 47},
    {Stroke::frame, 5, 4, 21, 15},   {Stroke::fill, 9, 7, 17, 12},    {Stroke::frame, 25, 4, 41, 15},
    {Stroke::fill, 29, 7, 37, 12},   {Stroke::frame, 5, 18, 21, 29},  {Stroke::fill, 9, 21, 17, 26},
    {Stroke::frame, 25, 18, 41, 29}, {Stroke::fill, 29, 21, 37, 26},  {Stroke::frame, 5, 32, 21, 43},
    {Stroke::fill, 9, 35, 17, 40},   {Stroke::frame, 25, 32, 41, 43}, {Stroke::fill, 29, 35, 37, 40},
};

// The sizes are one more than the largest coordinate in the tables: the main icon's frame reaches
// 40, so it needs 41 pixels, and the tools frame reaches 46 by 47, hence 47 by 48. A smaller size
// would clip the strokes without a word.
Pixmap mainIcon(Display* display, Window root) { return drawIcon(display, root, 41, 41, kMainIcon); }
Pixmap treeIcon(Display* display, Window root) { return drawIcon(display, root, 41, 41, kTreeIcon); }
Pixmap toolsIcon(Display* display, Window root) { return drawIcon(display, root, 47, 48, kToolsIcon); }

// The top-level shell widget a framework window's widget sits in.
Widget topLevelOf(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    // Null when no ancestor is a shell; a widget that is a shell itself comes back unchanged.
    return w;
}

// Does nothing when w has no shell above it, so callers may pass a null widget. The resource is an
// Xt name such as XmNminWidth.
void setTopLevelMinimum(Widget w, const char* resource, int value) {
    if (Widget top = topLevelOf(w)) XtVaSetValues(top, resource, value, nullptr);
}

// Removes a window that failed half-way, and its shell when the window's
// departure did not take the shell along already.
void deleteHalfMade(ZrInterface* halfMade, ZrInterface* shell) {
    // Liveness is asked again for the shell after the first delete, because that delete may have
    // taken the shell with it and a second one would free it twice.
    if (ZrInterface::isLive(halfMade)) delete halfMade;
    if (shell && shell != halfMade && ZrInterface::isLive(shell)) delete shell;
}

// A window alone in its shell fills it, and the shell shows.
void fillOwnShell(ZrInterface* window, Shell* shell) {
    // Sizes count in hundredths of the shell here, so 100 by 100 covers it whole.
    WindowGeometry full{100, 100, 100};
    // A window that made no widget has nothing to lay out.
    if (Widget w = window->widget()) window->setGeometry(&full, w);
    // Shown only after the layout, so the window doesn't first appear at its old size.
    shell->setVisible(true);
}

// The tools and the tree are built from the resources, with the error out.
bool startable(const EuiResources* r, int* error) {
    // With no place to report to, the answer is false and the caller simply returns. A missing
    // record is reported as fwInvalid; otherwise *error is left untouched.
    if (!error) return false;
    if (!r) *error = fwInvalid;
    return r != nullptr;
}

// The main window shown last: a later one opens under its menu bar.
Shell* lastMainShell = nullptr;

// Where the tools and the tree open at start-up: beside the main window as
// the screen allows, while the resources leave both at the screen's corner
// (where the main window stands); false when they name places of their own.
bool startUpPlaces(const EuiResources* r, startup::ShellPlace* tools, startup::ShellPlace* tree) {
    // One coordinate other than zero is enough to keep the configured places of both shells, as
    // the two are laid out as a pair.
    if (r->toolShellX != 0 || r->toolShellY != 0 || r->navTreeShellX != 0 || r->navTreeShellY != 0) return false;
    const int screen = DefaultScreen(_currentDisplay);
    return startup::besideMainWindow(*r, DisplayWidth(_currentDisplay, screen), DisplayHeight(_currentDisplay, screen),
                                     tools, tree);
}

}  // namespace

// The constructor reports through status, so the object exists even when it failed and has to be
// deleted here. The caller gets either a usable shell with error 0, or null with the reason; error
// itself may be null.
Shell* DisplayShell::createShell(ShellGeometry geometry, const char* title, const char* iconName, Pixmap iconPixmap,
                                 bool iconic, bool hasBox, bool mappedWhenManaged, bool closable,
                                 Background* background, int* error) {
    int status = 0;
    auto* shell = new Shell(this, geometry, title, iconName, iconPixmap, iconic, hasBox, mappedWhenManaged, closable,
                            background, &status);
    if (status != 0) {
        deleteHalfMade(shell, nullptr);
        if (error) *error = status;
        return nullptr;
    }
    shell->setTitle(title);
    if (error) *error = 0;
    return shell;
}

// Builds shell, main window and view area in that order, each the parent of the next.
// creatingMainWindow tells the first window, which is recorded in mainWindow_ and made known to
// the application manager, from later ones. On any failure what was made is removed and both out
// pointers are null.
int DisplayShell::createMainWindow(Submap* submap, Shell** shellOut, ViewArea** viewAreaOut,
                                   WindowPosition* position) {
    EuiResources* r = resources;
    if (shellOut) *shellOut = nullptr;
    if (viewAreaOut) *viewAreaOut = nullptr;
    if (!r) return fwInvalid;
    ViewNode* node = submap ? submap->viewNode() : nullptr;

    ShellGeometry geometry;
    // A given position counts as unset if the submap's node carries a placement flag and this is a
    // later window; showSubmap sets that flag after each display. Without a position the first
    // window uses the configured place and later ones have none.
    if (position) {
        geometry.x = position->x;
        geometry.y = position->y;
        geometry.noPosition = (node && node->placement()->flag && !creatingMainWindow) ? 1 : 0;
    } else {
        geometry.x = r->shellX;
        geometry.y = r->shellY;
        geometry.noPosition = creatingMainWindow ? 0 : 1;
    }
    geometry.width = r->shellWidth;
    geometry.height = r->shellHeight;
    // A later main window the resources place nowhere would be put by the
    // window manager wherever it covers least, which on a full screen is
    // exactly over the first: it opens under the last one's menu bar.
    startup::ShellPlace under;
    // lastMainShell may point at a shell that has since been deleted, so it is checked with isLive
    // before use, with the main shell as the second choice. The condition below checks previous
    // again before it reads its widget.
    Shell* previous = ZrInterface::isLive(lastMainShell) ? lastMainShell : mainShell_;
    if (!creatingMainWindow && geometry.noPosition == 1 && ZrInterface::isLive(previous) &&
        startup::underMenuBarOf(previous->shellWidget(), geometry.height, &under)) {
        geometry.x = under.x;
        geometry.y = under.y;
        geometry.height = under.height;
        geometry.noPosition = 0;
    }

    char* title = copyString(catalogMessage(1, 3, "Zavarov_Oriroro_v"));
    char* iconName = copyString(catalogMessage(1, 3, "Zavarov_Oriroro_v"));
    Background shellBackground{kGray, 1};
    int status = 0;
    Shell* shell = createShell(geometry, title, iconName, mainIcon(_currentDisplay, rootWindow), r->shellIconify,
                               false, false, true, &shellBackground, &status);
    deleteString(title);
    deleteString(iconName);
    if (!shell) return status;
    // Handed out early, so each failure path further down has to set it back to null once the
    // shell is deleted.
    if (shellOut) *shellOut = shell;
    // Set before the window is complete. If a later step fails, this pointer goes stale, and the
    // isLive test above is what keeps the next call from using it.
    lastMainShell = shell;

    MainWindowOptions options;
    options.hasMenu = r->mainWindowHasMenu;
    options.hasViewArea = true;
    options.hasControlDesk = false;
    options.hasMessage = r->mainWindowHasMessage;
    WindowGeometry mainGeometry{r->mainWindowWidth, r->mainWindowHeight, 0};
    auto* mainWindow = new MainWindow(shell, options, cursor, nullptr, r->mainWindowHReference,
                                      r->mainWindowVReference, mainGeometry, Background{r->mainWindowColor, 1},
                                      ColourCode{0, kGray}, &status);
    // mainWindow_ has not been set yet, so only the two objects need removing here.
    if (status != 0) {
        deleteHalfMade(mainWindow, shell);
        if (shellOut) *shellOut = nullptr;
        return status;
    }

    // A side without an integrated tool gives its room to the work area. With the palette in its
    // own shell and the tree integrated, the size is 100 by mainWindowHeight.
    if (!r->toolPaletteIntegrated || !r->navTreeIntegrated) {
        WindowGeometry full{r->toolPaletteIntegrated ? r->mainWindowWidth : 100u,
                            r->navTreeIntegrated ? r->mainWindowHeight : 100u, 0};
        mainWindow->setGeometry(&full, mainWindow->workWidget());
    }

    // A later window (a submap an application displays, say) starts with
    // the first one's message lines: they would stay empty otherwise.
    if (!creatingMainWindow && mainWindow_ && mainWindow_ != mainWindow && ZrInterface::isLive(mainWindow_))
        mainWindow->showMessagesOf(*mainWindow_);

    // Remembers whether the manager was given this window, so that a failing view area withdraws
    // it only in that case.
    bool toldManager = false;
    if (creatingMainWindow) {
        mainWindow_ = mainWindow;
        if (appmgr) {
            appmgr->setMainWindow(mainWindow);
            toldManager = true;
        }
    }

    // The view's control needs a tool to work with: without a palette or a tree it is left out
    // even when the resources ask for it.
    bool anyTool = r->toolPalettePresent || r->navTreePresent;
    LinkedWindowOptions viewOptions;
    viewOptions.option0 = true;
    viewOptions.hasScrolled = r->viewAreaHasScrolled;
    viewOptions.scrolledShown = true;
    viewOptions.hasBox = false;
    viewOptions.hasBoxMenu = false;
    viewOptions.hasControl = anyTool && r->viewAreaHasControl;
    viewOptions.controlShown = anyTool;
    auto* viewArea = new ViewArea(mainWindow, node, viewOptions, cursor, nullptr, anchorLeft, anchorTop,
                                  WindowGeometry{100, 100, 0}, Background{r->viewAreaColor, 1}, ColourCode{0, kGray},
                                  &status);
    if (status != 0) {
        // The main window goes with its shell; nothing may keep pointing at it.
        if (mainWindow_ == mainWindow) {
            mainWindow_ = nullptr;
            if (toldManager && appmgr) appmgr->setMainWindow(nullptr);
        }
        deleteHalfMade(viewArea, shell);
        if (shellOut) *shellOut = nullptr;
        return status;
    }

    if (submap) shell->setVisible(true);
    if (viewAreaOut) *viewAreaOut = viewArea;

    if (submap) {
        // The node's window is preferred; a submap without a node, or with a node that has no
        // window, falls back to its own. The menu bar is created first and then installed, and
        // with neither window there is none.
        Main_win* window = node ? node->mainWin() : nullptr;
        if (!window && submap->window()) window = submap->window()->mainWin();
        if (window) {
            window->createMenuBar();
            mainWindow->installMenuBar();
        }
    }

    // The first window is shown even without a submap, except while a map is being closed or a
    // snapshot opened.
    if (creatingMainWindow && !closingMap_ && !openingSnapshot_) shell->setVisible(true);

    // Room for two scrolled boxes side by side and a margin: a box width of 60 gives a minimum of
    // 140. The shell's own widget serves when widget() is null.
    setTopLevelMinimum(shell->widget() ? shell->widget() : shell->shellWidget(), XmNminWidth,
                       2 * r->scrolledBoxBoxWidth + 20);
    return fwDone;
}

// Cleans up after a failed tool or tree. Outside construction only the half-made window and its
// own shell go, and the main shell is spared even when passed as ownShell. During construction the
// start as a whole has failed, so everything built so far is taken down and the members are
// cleared.
void DisplayShell::abandonStartWindows(ZrInterface* halfMade, Shell* ownShell) {
    Shell* main = mainShell_;
    if (ZrInterface::isLive(halfMade)) delete halfMade;
    if (ownShell && ownShell != main && ZrInterface::isLive(ownShell)) delete ownShell;
    if (!constructing) return;
    // Every window made so far goes: the tools shell takes its palette along.
    if (toolsShell && toolsShell != ownShell && ZrInterface::isLive(toolsShell)) delete toolsShell;
    // These pointers are cleared whether or not the deletes above ran, since their objects may
    // already have gone with a shell.
    toolsShell = nullptr;
    toolPalette_ = nullptr;
    controlDeskTool = nullptr;
    if (main && ZrInterface::isLive(main)) delete main;
    mainShell_ = nullptr;
    mainWindow_ = nullptr;
    mainViewArea = nullptr;
    navTreeShell = nullptr;
    // Comes last, after the top-level shells made during the start have been deleted.
    destroyApplicationShell();
}

// An integrated palette sits in the main shell, which must exist by then; otherwise it gets a
// shell of its own. Failures go out through error, and abandonStartWindows does the clearing up.
void DisplayShell::createTools(int* error) {
    EuiResources* r = resources;
    if (!startable(r, error)) return;
    Shell* shell = nullptr;
    if (r->toolPaletteIntegrated) {
        shell = mainShell_;
    } else {
        ShellGeometry geometry{r->toolShellX, r->toolShellY, 0, r->toolShellWidth, r->toolShellHeight, 0, 0};
        // The computed places are used only during construction; a palette made later opens where
        // the resources say.
        startup::ShellPlace tools, tree;
        if (constructing && startUpPlaces(r, &tools, &tree))
            geometry = ShellGeometry{tools.x, tools.y, 0, tools.width, tools.height, 0, 0};
        const char* title = catalogMessage(1, 4, "Tools");
        Background box{r->toolPaletteBoxColor, 1};
        shell = createShell(geometry, title, title, toolsIcon(_currentDisplay, rootWindow), r->toolShellIconify,
                            false, false, false, &box, error);
        // Recorded only during construction, where abandonStartWindows needs it to find the shell
        // if a later step fails.
        if (constructing) toolsShell = shell;
    }
    // createShell has already removed its own failed shell, so there is nothing to pass on. An
    // integrated palette without a main shell arrives here with no error set, and gets fwInvalid.
    if (!shell) {
        if (*error == 0) *error = fwInvalid;
        return abandonStartWindows(nullptr, nullptr);
    }

    auto* palette = new ToolPalette(shell, r->toolPaletteHasBox, cursor, catalogMessage(1, 4, "Tools"),
                                    r->toolPaletteHReference, r->toolPaletteVReference,
                                    WindowGeometry{r->toolPaletteWidth, r->toolPaletteHeight, 0},
                                    Background{r->toolPaletteColor, 1}, ColourCode{0, kGray}, error);
    toolPalette_ = palette;
    // The members are cleared before the clean-up, so nothing points at the palette or its shell
    // while they are deleted.
    if (*error != 0) {
        toolPalette_ = nullptr;
        if (toolsShell == shell) toolsShell = nullptr;
        abandonStartWindows(palette, shell);
        return;
    }
    if (!r->toolPaletteIntegrated) fillOwnShell(palette, shell);
    // Keeps at least one tool box in view: a height of 60 plus 30 when the palette has its box
    // makes 90.
    setTopLevelMinimum(palette->widget(), XmNminHeight, r->toolBoxHeight + (r->toolPaletteHasBox ? 30 : 0));
}

// Follows the same course as createTools, but the caller chooses the place. It is used both at the
// start and by showNavigationTree.
void DisplayShell::createNavigationTree(WindowPosition where, int* error) {
    EuiResources* r = resources;
    if (!startable(r, error)) return;
    Shell* shell = nullptr;
    if (r->navTreeIntegrated) {
        shell = mainShell_;
    } else {
        ShellGeometry geometry{where.x, where.y, where.flag, r->navTreeShellWidth, r->navTreeShellHeight, 0, 0};
        startup::ShellPlace tools, tree;
        // The computed place replaces the caller's only if that is just the configured one, so a
        // place chosen on purpose is kept.
        if (constructing && where.x == r->navTreeShellX && where.y == r->navTreeShellY &&
            startUpPlaces(r, &tools, &tree))
            geometry = ShellGeometry{tree.x, tree.y, where.flag, tree.width, tree.height, 0, 0};
        Background box{r->navTreeBoxColor, 1};
        shell = createShell(geometry, catalogMessage(1, 1, "Navigation Tree"), catalogMessage(1, 2, "NavTree"),
                            treeIcon(_currentDisplay, rootWindow), r->navTreeShellIconify, false, false, false, &box,
                            error);
    }
    // Points at the main shell when the tree is integrated, which is why the failure path below
    // clears it only for a separate shell.
    navTreeShell = shell;
    if (!shell) {
        if (*error == 0) *error = fwInvalid;
        return abandonStartWindows(nullptr, nullptr);
    }

    // checkResources keeps the shape to an even number from 2 to 152, with 52 in place of anything
    // else.
    cursor = XCreateFontCursor(_currentDisplay, r->dragCursorShape);
    auto* manager = new NavTreeMgr(shell, cursor, catalogMessage(1, 2, "NavTree"), r->navTreeHReference,
                                   r->navTreeVReference, WindowGeometry{r->navTreeWidth, r->navTreeHeight,
                                                                        static_cast<int>(r->navTreeHeight)},
                                   Background{r->navTreeColor, 1}, ColourCode{0, kGray}, r->navTreeHasBox, error);
    navTreeMgr_ = manager;
    if (*error != 0) {
        navTreeMgr_ = nullptr;
        if (shell != mainShell_) navTreeShell = nullptr;
        abandonStartWindows(manager, shell);
        return;
    }
    if (!r->navTreeIntegrated) fillOwnShell(manager, shell);
    // Two levels of nodes with their gaps must fit: a separation of 20 and a node height of 60
    // give 2 * 80 + 31 = 191, or 221 with the box.
    setTopLevelMinimum(manager->widget(), XmNminHeight,
                       2 * (r->treeLevelSeparation + r->viewNodeHeight) + 31 + (r->navTreeHasBox ? 30 : 0));
}

// Needs the palette as parent, so createTools must have succeeded before. There is no error to
// hand back: without resources or a palette it returns quietly, and if the tool fails the palette
// stays and controlDeskTool is null.
void DisplayShell::createControlDeskTool() {
    EuiResources* r = resources;
    if (!r || !toolPalette_) return;
    Widget colourWidget = widget();
    ToolDescription description;
    description.label = copyString(catalogMessage(1, 5, "Control Desk"));
    description.labelColor = XzrConvertColor(colourWidget, r->controlDeskIconLabelColor);
    description.iconType = r->controlDeskIconType;
    // controlDeskIconName has two readings: for type 1 it is the name of a colour, for other types
    // the name of an icon file.
    if (r->controlDeskIconType == 1)
        description.iconColor = XzrConvertColor(colourWidget, r->controlDeskIconName);
    else
        description.iconFile = copyString(r->controlDeskIconName ? r->controlDeskIconName : "");
    description.dragIcon = copyString(r->controlDeskDragIconName ? r->controlDeskDragIconName : "");

    int status = 0;
    auto* tool = new CDTool(toolPalette_, cursor, "toolCD", &description, &status);
    controlDeskTool = tool;
    if (status != 0) {
        if (ZrInterface::isLive(tool)) delete tool;
        controlDeskTool = nullptr;
    }
    // The tool keeps copies of what it shows.
    deleteString(description.label);
    deleteString(description.iconFile);
    deleteString(description.dragIcon);
}

// Three ways to show a submap: in the given view, in the waiting first main window, or in a new
// main window. A given view is reused only if replaceView is set; otherwise it, too, leads to a
// new window. The two displaySubmap routes return 0.
int DisplayShell::showSubmap(Submap* submap, ViewArea* viewArea) {
    if (!submap || !resources) return fwInvalid;
    ViewNode* node = submap->viewNode();
    WindowPosition position = node ? *node->placement() : WindowPosition{};
    int status = 0;
    Shell* shell = nullptr;
    ViewArea* newView = nullptr;
    if (viewArea) {
        if (resources->replaceView)
            viewArea->displaySubmap(submap);
        else
            status = createMainWindow(submap, &shell, &newView, &position);
    } else if (creatingMainWindow && mainShell_ && mainViewArea) {
        // While mapOpenState_ is 1 or more, a hidden main shell is left hidden; in other cases it
        // is shown before the submap goes in.
        if (mapOpenState_ < 1 || !mainShell_->isHidden()) mainShell_->setVisible(true);
        // The first window is now taken. From here on createMainWindow treats its windows as later
        // ones, and the next submap without a view gets its own.
        creatingMainWindow = false;
        mainViewArea->displaySubmap(submap);
    } else {
        status = createMainWindow(submap, &shell, &newView, &position);
    }
    // Fetched again, not reused from above, so that the placement goes to the node the submap has
    // after the display. The flag of 1 makes createMainWindow treat the position as unset next
    // time.
    node = submap->viewNode();
    if (node) node->setPlacement(WindowPosition{resources->shellX, resources->shellY, 1});
    return status;
}

// The cast is unchecked: the node's view must be a ViewArea or null. Null is a valid case and
// leads to the first or a new main window, and a node without a submap gets fwInvalid from
// showSubmap.
int DisplayShell::showViewNode(ViewNode* node) {
    if (!node) return fwInvalid;
    return showSubmap(node->submap(), static_cast<ViewArea*>(node->view()));
}

// Puts a window back into the main shell by a drop with no target window. A savedWindow_ already
// set is kept, and the window is shown only if the main shell is not hidden.
void DisplayShell::restoreWindow(ZrInterface* window) {
    if (!mainShell_ || !window || !resources) return;
    WindowPosition where{resources->navTreeShellX, resources->navTreeShellY, 0};
    mainShell_->acceptDrop(&where, 0, window);
    if (!savedWindow_) savedWindow_ = window;
    if (!mainShell_->isHidden()) window->setVisible(true);
}

void DisplayShell::restoreDetachedWindows() {
    // The shells take the tools back to their own places.
    WindowPosition none{0, 0, 1};
    // The flag is cleared even if the palette or the main shell is gone, so a second call does
    // nothing; the tree is handled alike.
    if (toolPaletteDetached) {
        if (mainShell_ && toolPalette_) mainShell_->acceptDrop(&none, 0, toolPalette_);
        toolPaletteDetached = false;
    }
    if (navTreeDetached) {
        if (mainShell_ && navTreeMgr_) mainShell_->acceptDrop(&none, 0, navTreeMgr_);
        navTreeDetached = false;
    }
}

// Deletes only the kinds listed; any other window is refused with fwInvalid and stays alive. After
// fwDone the caller's pointer is dead.
int DisplayShell::deleteFrameworkWindow(ZrInterface* window) {
    if (!window) return fwInvalid;
    switch (window->kind()) {
    case kindShell:
    case kindToolPalette:
    case kindMainWindow:
    case kindViewArea:
    case kindControlDesk:
        delete window;
        return fwDone;
    default:
        return fwInvalid;
    }
}

ViewNode* DisplayShell::createViewNode(Submap* submap) { return new ViewNode(nullptr, submap); }

// There is at most one tree. If it exists its shell is raised and where is ignored; otherwise a
// new one is made there.
void DisplayShell::showNavigationTree(WindowPosition where) {
    if (navTreeMgr_) {
        // Climbs from the manager to the nearest shell, which for an integrated tree is the main
        // shell. The loop also ends at a window without a parent, and then nothing is raised.
        ZrInterface* window = navTreeMgr_->parent();
        while (window && window->kind() != kindShell) window = window->parent();
        if (window) window->raise();
        return;
    }
    int status = 0;
    createNavigationTree(where, &status);
    // A failed tree has already been taken down with its own shell.
    if (status != 0 && navTreeMgr_) {
        if (ZrInterface::isLive(navTreeMgr_)) delete navTreeMgr_;
        navTreeMgr_ = nullptr;
    }
}
