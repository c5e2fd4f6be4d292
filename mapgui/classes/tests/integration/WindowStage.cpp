#include "WindowStage.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "mapwidget/MapWidgetP.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "registration/MenuBarManager.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

// Last: XInput (under XTest) defines names the framework uses.
#include <X11/extensions/XTest.h>

namespace windowstage {

namespace {
char menuManagerHandle;
}

void WindowStage::SetUp() {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qztest::openObjectDatabase());
    ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
    setenv("LANG", "C", 1);
    qzfake::clear();
    // The map's windows open only with the application server there: the
    // program's own, which the display shell tells of its main window.
    manager = new AppManager;
    ASSERT_EQ(AppManager::appmgr, manager);
    // Its handlers serve the program's children; the test's X server and
    // helpers are this process's own.
    sigset_t signals;
    sigfillset(&signals);
    sigdelset(&signals, SIGPIPE);
    resetSignalHandlers(&signals);
    // The fake keeps the class member and the global reference apart.
    MenuBarManager::menumgr = reinterpret_cast<MenuBarManager*>(&menuManagerHandle);
    menumgr = MenuBarManager::menumgr;
    numRootNodes = 0;

    // Only the test's own file: no user or system defaults interfere.
    std::string path = std::string(INTEGRATION_TEST_DIR) + "/appdefaults/" + appDefaults() + "/%N";
    setenv("XFILESEARCHPATH", path.c_str(), 1);
    setenv("XUSERFILESEARCHPATH", path.c_str(), 1);
    unsetenv("XENVIRONMENT");
    argv_ = {strdup("/usr/QZ/bin/qzw_binary"), nullptr};
    argc_ = 1;
    programDisplay = XtOpenDisplay(GuiTest::app(), server().display().c_str(), "qzw", "QZw", nullptr, 0, &argc_, argv_.data());
    ASSERT_NE(nullptr, programDisplay);
    disp = programDisplay;
    app_c = GuiTest::app();
    new Xbase(GuiTest::app(), argc_, argv_.data());
    int error = -1;
    ds = new DisplayShell(&error);
    ASSERT_EQ(0, error);
    toplevel = ds->widget();
    ASSERT_NO_FATAL_FAILURE(m.build("integration"));
}

void WindowStage::TearDown() {
    if (hand_.joinable()) hand_.join();
    // The map closes its windows as a whole, as the atlas closes it; the
    // display shell takes the rest.
    if (ds != nullptr) ds->setClosingMap(true);
    m.destroy();
    if (ds != nullptr) ds->setClosingMap(false);
    delete ds;
    ds = nullptr;
    _displayShellPtr = nullptr;
    MenuBarManager::menumgr = nullptr;
    menumgr = nullptr;
    if (xbase) {
        delete xbase->resources_;
        delete xbase->euiResources_;
        delete xbase;
        xbase = nullptr;
    }
    disp = nullptr;
    toplevel = nullptr;
    numRootNodes = 0;
    delete manager;
    manager = nullptr;
    for (char* a : argv_) free(a);
    argv_.clear();
    qzfake::clear();
    GuiTest::TearDown();
}

void WindowStage::openHome() {
    m.root->display(nullptr);
    ViewNode* home = nodeOf(m.root);
    ASSERT_NE(nullptr, home);
    ASSERT_NE(nullptr, mapWidgetOf(m.root));
    ASSERT_TRUE(waitViewable(mapWidgetOf(m.root)));
    pumpPending();
}

Widget WindowStage::mapWidgetOf(Submap* submap) const {
    if (submap == nullptr || submap->window() == nullptr || submap->window()->mainWin() == nullptr) return nullptr;
    return submap->window()->mainWin()->mapWidget();
}

bool WindowStage::symbolCentre(MapSymbol* symbol, int* x, int* y) {
    Widget map = mapWidgetOf(symbol->submap());
    if (map == nullptr || !XtIsRealized(map)) return false;
    IconC* icon = mwIconFor(mapOf(map), symbol->windowHandle());
    if (icon == nullptr) return false;
    int wx = icon->x, wy = icon->y;
    if (icon->bounds.width > 0) {
        wx = icon->bounds.x + icon->bounds.width / 2;
        wy = icon->bounds.y + icon->bounds.height / 2;
    }
    Window child = 0;
    XTranslateCoordinates(XtDisplay(map), XtWindow(map), DefaultRootWindow(XtDisplay(map)), wx, wy, x, y, &child);
    return true;
}

bool WindowStage::openBySymbol(MapSymbol* symbol) {
    int x = 0, y = 0;
    if (!symbolCentre(symbol, &x, &y)) return false;
    MapObject* object = symbol->mapObject();
    Submap* child = object != nullptr ? object->childSubmap() : nullptr;
    if (child == nullptr) return false;
    doubleClick(x, y);
    return waitShown(child);
}

bool WindowStage::waitShown(Submap* submap) {
    bool shown = pumpUntil([&] {
        ViewNode* n = submap->viewNode();
        return n != nullptr && n->displayState() == 1 && mapWidgetOf(submap) != nullptr &&
               XtIsRealized(mapWidgetOf(submap));
    });
    pumpPending();
    return shown;
}

void WindowStage::walkThroughA() {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_TRUE(openInView(m.symA));
    ASSERT_TRUE(openInView(m.symA1));
    ASSERT_TRUE(selectIn(mainArea()->viewStack, nodeOf(m.subA), mainArea()));
    ASSERT_TRUE(openInView(m.symA2));
    ASSERT_TRUE(selectIn(mainArea()->viewStack, nodeOf(m.subA), mainArea()));
}

bool WindowStage::openInView(MapSymbol* symbol) {
    MapObject* object = symbol->mapObject();
    Submap* child = object != nullptr ? object->childSubmap() : nullptr;
    ViewNode* own = nodeOf(symbol->submap());
    if (child == nullptr || own == nullptr) return false;
    ViewNode* childNode = nodeOf(child);
    bool wasShown = childNode != nullptr && childNode->displayState() == 1;
    child->display(own->view());
    if (nodeOf(child) != nullptr && !wasShown) nodeOf(child)->linkUnder(own);
    return waitShown(child);
}

void WindowStage::handAfterGrab(std::vector<HandStep> steps, std::atomic<bool>* started) {
    if (hand_.joinable()) hand_.join();
    std::string name = server().display();
    std::atomic<bool>* pressed = &pressSent_;
    std::atomic<bool>* finished = &handDone_;
    std::atomic<bool>* missed = &outlineMissed_;
    handDone_ = false;
    outlineMissed_ = false;
    hand_ = std::thread([name, steps, started, pressed, finished, missed] {
        struct Done {
            std::atomic<bool>* flag;
            ~Done() { flag->store(true); }
        } done{finished};
        // What the hand waits for comes when the program gets to it, late
        // on a loaded machine: the limit only keeps a broken drag from
        // hanging the test.
        const auto waitFor = [](const std::function<bool()>& seen) {
            for (int i = 0; i < 6000; ++i) {
                if (seen()) return true;
                usleep(10000);
            }
            return seen();
        };
        Display* d = XOpenDisplay(name.c_str());
        if (d == nullptr) return;
        Window root = DefaultRootWindow(d);
        // The press and the first motions reach the server before anything
        // of the hand's: under load the two connections would interleave.
        // A box's drag starts while the test's thread sends them, and its
        // loop then holds that thread: the start tells as well.
        waitFor([pressed, started] { return pressed->load() || (started != nullptr && started->load()); });
        // A button press grabs the pointer by itself: with a widget that
        // tells its drag start, the hand waits for that instead.
        if (started != nullptr) {
            waitFor([started] { return started->load(); });
            usleep(100000);
        }
        for (int i = 0; started == nullptr && i < 500; ++i) {
            int rc = XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            if (rc == AlreadyGrabbed) break;
            if (rc == GrabSuccess) XUngrabPointer(d, CurrentTime);
            XSync(d, False);
            usleep(10000);
        }
        // The screen around each point where the hand waits for the drag's
        // outline, as it is before the drag draws there.
        const int half = 40;
        const int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
        auto area = [=](int x, int y) {
            std::vector<unsigned long> pixels;
            // Inside the screen, or the server refuses the request.
            const int left = std::max(0, x - half), top = std::max(0, y - half);
            const int width = std::min(screenWidth, x + half) - left, height = std::min(screenHeight, y + half) - top;
            if (width <= 0 || height <= 0) return pixels;
            XImage* image = XGetImage(d, root, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      AllPlanes, ZPixmap);
            if (image == nullptr) return pixels;
            for (int j = 0; j < height; ++j)
                for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, j));
            XDestroyImage(image);
            return pixels;
        };
        std::vector<std::vector<unsigned long>> before;
        for (const HandStep& s : steps)
            if (s.button == kAwaitDragOutline) before.push_back(area(s.x, s.y));
        size_t awaited = 0;
        for (const HandStep& s : steps) {
            if (s.button == kAwaitDragOutline) {
                const std::vector<unsigned long>& was = before[awaited++];
                if (!waitFor([&] { return area(s.x, s.y) != was; })) missed->store(true);
                continue;
            }
            if (s.button == 0)
                XTestFakeMotionEvent(d, -1, s.x, s.y, 0);
            else
                XTestFakeButtonEvent(d, static_cast<unsigned>(s.button), s.press ? True : False, 0);
            XSync(d, False);
            usleep(30000);
        }
        XCloseDisplay(d);
    });
}

namespace {
void noteDragStart(Widget, XtPointer flag, XtPointer) { static_cast<std::atomic<bool>*>(flag)->store(true); }
}  // namespace

bool WindowStage::dragFrom(int x, int y, int button, std::vector<HandStep> rest,
                           const std::function<bool()>& done, Widget box) {
    Display* d = display();
    dragStarted_ = false;
    if (box != nullptr && !watched_.count(box)) {
        XtAddCallback(box, const_cast<char*>("dragCallback"), noteDragStart, &dragStarted_);
        watched_.insert(box);
    }
    // The hand waits for the drag start; the press and the first motions
    // come from here, handled one by one as a user's would be.
    pressSent_ = false;
    handAfterGrab(std::move(rest), box != nullptr ? &dragStarted_ : nullptr);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
    pumpPending();
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, 0);
    XSync(d, False);
    if (box != nullptr) pumpPending();
    for (int step = 1; step <= 3; ++step) {
        XTestFakeMotionEvent(d, -1, x + 4 * step, y + 4 * step, 0);
        XSync(d, False);
        if (box != nullptr && !dragStarted_) pumpPending();
    }
    pressSent_ = true;
    // The program takes the drag's steps as the hand gives them, which is
    // when the program has come to each; the time for done to follow
    // counts from the hand's last step.
    while (!handDone_ && !done()) pumpUntil([&] { return handDone_.load() || done(); }, 100);
    bool held = pumpUntil(done, 15000);
    if (hand_.joinable()) hand_.join();
    pumpPending();
    if (outlineMissed_) ADD_FAILURE() << "the drag's outline did not show where the hand waited for it";
    return held;
}

ViewNode* WindowStage::nodeOf(Submap* submap) const { return submap != nullptr ? submap->viewNode() : nullptr; }

ViewArea* WindowStage::mainArea() const { return ds != nullptr ? ds->mainViewArea : nullptr; }

std::vector<std::string> WindowStage::stripNames(ViewScrolledBox* strip) {
    std::vector<std::string> names;
    if (strip == nullptr || strip->entries == nullptr) return names;
    ObjectLstIter it(strip->entries);
    while (auto* entry = static_cast<IconEntry*>(it++)) {
        auto* node = static_cast<ViewNode*>(entry->data);
        if (entry->widget == nullptr || !XtIsManaged(entry->widget) || node == nullptr) continue;
        const char* name = node->submap() != nullptr ? node->submap()->name() : nullptr;
        names.push_back(name != nullptr ? name : "?");
    }
    return names;
}

Widget WindowStage::iconIn(ViewScrolledBox* strip, ViewNode* node) {
    IconEntry* entry = nullptr;
    if (strip == nullptr || strip->findNodeEntry(node, &entry) != 0 || entry == nullptr) return nullptr;
    return entry->widget;
}

bool WindowStage::selectIn(ViewScrolledBox* strip, ViewNode* node, ViewArea* area) {
    Widget icon = iconIn(strip, node);
    if (icon == nullptr || !waitViewable(icon)) return false;
    click(icon);
    bool shown = pumpUntil([&] { return area->currentNode() == node && node->displayState() == 1; });
    pumpPending();
    return shown;
}

Widget WindowStage::topOf(Widget w) {
    while (w != nullptr && !XtIsShell(w)) w = XtParent(w);
    return w;
}

std::string WindowStage::titleOf(Widget top) {
    char* title = nullptr;
    if (top != nullptr) XtVaGetValues(top, XtNtitle, &title, nullptr);
    return title != nullptr ? title : "";
}

std::vector<Widget> WindowStage::mappedShells() const {
    std::vector<Widget> shells;
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    XSync(programDisplay, False);
    if (!XQueryTree(programDisplay, DefaultRootWindow(programDisplay), &root, &parent, &kids, &n)) return shells;
    for (unsigned i = 0; i < n; ++i) {
        Widget w = XtWindowToWidget(programDisplay, kids[i]);
        if (w == nullptr || !XtIsShell(w)) continue;
        XWindowAttributes a;
        if (XGetWindowAttributes(programDisplay, kids[i], &a) && a.map_state == IsViewable) shells.push_back(w);
    }
    if (kids != nullptr) XFree(kids);
    return shells;
}

}  // namespace windowstage
