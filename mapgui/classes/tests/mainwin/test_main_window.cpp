// The main window on a private X server: its panes and their sizes, the
// control-desk pane growing the shell up to the measured screen height and
// squeezed in while the shell cannot grow, the menu bar installed once, the
// message lines and logo, the child bookkeeping and the drops it takes.
#include "StandIns.h"

#include <X11/IntrinsicP.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/PanedW.h>

#include <X11/extensions/Xfixes.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "widgets/WidgetShield.h"

#ifndef MAINWIN_TEST_DIR
// Without a directory from the build, the golden files are looked up relative to the directory the
// test is run from.
#define MAINWIN_TEST_DIR "."
#endif

namespace {

const std::string kGolden = std::string(MAINWIN_TEST_DIR) + "/golden/";

// The second flag asks for the view area pane and the third for the control desk pane. Windows
// made with this set also have the menu bar and the message lines, which the desk-only set below
// goes without.
MainWindowOptions viewOnly() { return MainWindowOptions{true, true, false, true}; }
MainWindowOptions deskOnly() { return MainWindowOptions{false, false, true, false}; }
MainWindowOptions bothPanes() { return MainWindowOptions{false, true, true, false}; }

// Xt writes a value of exactly the resource's type through the pointer, so the variable has to be
// a Dimension and not an int.
Dimension heightOf(Widget w) {
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, nullptr);
    return h;
}

// The minimum is a constraint resource that the paned window attaches to its child, so it is read
// from the pane itself.
int paneMinimumOf(Widget pane) {
    Dimension m = 0;
    XtVaGetValues(pane, XmNpaneMinimum, &m, nullptr);
    return m;
}

class MainWindowTest : public qzgui::GuiTest {
protected:
    // A short screen, so that a shell can reach the measured height.
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::bare(1024, 700); }

    // The fakes are cleared before anything is scripted, because clearing also drops the scripts.
    // The global display shell stays null unless a test makes one.
    void SetUp() override {
        GuiTest::SetUp();
        qzfake::clear();
        wsEnableByApp = 1;
        // Puts the class back to the state before any main window was built; otherwise the first
        // window of a later test would not make its own probe shell.
        MainWindow::firstMainWindow = true;
        MainWindow::probeShell = nullptr;
        MainWindow::screenHeightLimit = 0;
        _displayShellPtr = nullptr;
        // The record is a single static one that each call fills again, so the pointer stays valid
        // for the whole test.
        resources = &standin::resourcesFor(topLevel());
        standin::scriptWindowBases(resources);
        // The main window sorts its children by kind, so the fake pane windows have to answer with
        // the real numbers before they are added.
        qzfake::onCall<int>("ViewArea::kind", [](const void*) { return static_cast<int>(kindViewArea); });
        qzfake::onCall<int>("ControlDesk::kind", [](const void*) { return static_cast<int>(kindControlDesk); });
    }

    // Takes things down from the inside out. The main windows go first because their destructors
    // still reach the parent shell and the global display shell; the base class comes last, since
    // everything above needs the display.
    void TearDown() override {
        for (MainWindow* w : windows)
            if (ZrInterface::isLive(w)) delete w;
        windows.clear();
        // Showing the desk pane uses up the probe shell, so it may already be null here.
        if (MainWindow::probeShell) wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", MainWindow::probeShell);
        MainWindow::probeShell = nullptr;
        shells.clear();
        delete displayShell;
        displayShell = nullptr;
        _displayShellPtr = nullptr;
        GuiTest::TearDown();
    }

    // The shells are held by pointer, so an address handed out earlier stays good when a second
    // shell makes the vector grow.
    standin::TopShell* shell(int width, int height, int x = 0, int y = 0) {
        shells.push_back(std::make_unique<standin::TopShell>(display(), "mainShell", width, height, x, y));
        return shells.back().get();
    }

    // Builds the window without realizing the shell, which is enough for tests of extents and
    // child lists. The window is recorded even when construction reports an error, so teardown
    // frees it too.
    MainWindow* make(ZrInterface* parent, MainWindowOptions options, int* status,
                     WindowGeometry geometry = WindowGeometry{100, 100, 0}) {
        auto* w = new MainWindow(parent, options, 0, nullptr, anchorLeft, anchorTop, geometry,
                                 Background{const_cast<char*>("gray"), 1}, ColourCode{0, const_cast<char*>("gray")},
                                 status);
        windows.push_back(w);
        return w;
    }

    // Builds a window and brings it on screen, for tests that need laid-out sizes or real events.
    // It uses EXPECT throughout, since the fatal checks cannot be used in a function that returns
    // a value.
    MainWindow* shown(standin::TopShell* s, MainWindowOptions options) {
        // Starts at -1, so a constructor that does not write the status fails the check.
        int status = -1;
        MainWindow* w = make(s, options, &status);
        EXPECT_EQ(0, status);
        s->realize();
        XtMapWidget(s->shell);
        EXPECT_TRUE(waitViewable(w->panedWindow));
        pumpPending();
        return w;
    }

    // Needed by tests whose path reaches the display shell: deleting a main window with its
    // children, and drops that may create a control desk.
    DisplayShell* makeDisplayShell() {
        int error = 0;
        displayShell = new DisplayShell(&error);
        _displayShellPtr = displayShell;
        return displayShell;
    }

    // The recording fakes of the pane windows, registered with the main
    // window as their own constructors do.
    ViewArea* viewAreaIn(MainWindow* w) {
        int status = 0;
        auto* area = new ViewArea(w, nullptr, LinkedWindowOptions{}, 0, nullptr, anchorLeft, anchorTop,
                                  WindowGeometry{100, 100, 0}, Background{}, ColourCode{}, &status);
        // The fake constructor does not store its arguments, so the parent and geometry are filled
        // in by hand before the main window sees the child.
        area->parent_ = w;
        area->geometry = WindowGeometry{100, 100, 0};
        // From here on the main window owns the area and deletes it with itself; a test must not
        // delete it.
        EXPECT_EQ(0, w->addChild(area));
        return area;
    }
    // Same arrangement for the control desk: after addChild the main window deletes it.
    ControlDesk* deskIn(MainWindow* w) {
        int status = 0;
        auto* desk = new ControlDesk(w, LinkedWindowOptions{}, 0, nullptr, anchorLeft, anchorTop,
                                     WindowGeometry{100, 100, 0}, Background{}, ColourCode{}, &status);
        desk->parent_ = w;
        EXPECT_EQ(0, w->addChild(desk));
        return desk;
    }

    EuiResources* resources = nullptr;
    DisplayShell* displayShell = nullptr;
    std::vector<std::unique_ptr<standin::TopShell>> shells;
    std::vector<MainWindow*> windows;
};

TEST_F(MainWindowTest, ThePanesShareTheWindowsExtentAndBothHalveTheHeight) {
    // Expected sizes come from the 600 by 400 shell. In the last row 50 percent of 600 gives a
    // width of 300, and 75 percent of 400 gives 300, which two panes share as 150 each. A pane
    // that was not asked for has extent zero and stays unmanaged.
    struct Case {
        const char* what;
        MainWindowOptions options;
        WindowGeometry geometry;
        int vaWidth, vaHeight, cdWidth, cdHeight;
        bool vaManaged, cdManaged;
    } cases[] = {
        {"view area only", viewOnly(), {100, 100, 0}, 600, 400, 0, 0, true, false},
        {"desk only", deskOnly(), {100, 100, 0}, 0, 0, 600, 400, false, true},
        {"both", bothPanes(), {100, 100, 0}, 600, 200, 600, 200, true, true},
        {"both, odd height", bothPanes(), {50, 75, 0}, 300, 150, 300, 150, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shell is not realized here, so the extents must already be worked out by the
        // constructor.
        standin::TopShell* s = shell(600, 400);
        int status = -1;
        MainWindow* w = make(s, c.options, &status, c.geometry);
        ASSERT_EQ(0, status);
        EXPECT_EQ(1, s->children()->length());
        EXPECT_EQ(c.vaWidth, w->viewAreaExtent.width);
        EXPECT_EQ(c.vaHeight, w->viewAreaExtent.height);
        EXPECT_EQ(c.cdWidth, w->controlDeskExtent.width);
        EXPECT_EQ(c.cdHeight, w->controlDeskExtent.height);
        EXPECT_EQ(c.vaManaged, XtIsManaged(w->viewAreaPane) != 0);
        EXPECT_EQ(c.cdManaged, XtIsManaged(w->controlDeskPane) != 0);
        // The desk pane is the work widget in every variant.
        EXPECT_EQ(w->controlDeskPane, w->workWidget());
        EXPECT_EQ(w->viewAreaPane, w->paneForKind(kindViewArea));
        EXPECT_EQ(w->controlDeskPane, w->paneForKind(kindControlDesk));
        EXPECT_EQ(nullptr, w->paneForKind(kindControl));
        // Both minimums leave room for two scrolled-box heights plus 13 pixels; the desk pane adds
        // the height of its own box.
        EXPECT_EQ(2 * resources->scrolledBoxBoxHeight + 13, paneMinimumOf(w->viewAreaPane));
        EXPECT_EQ(2 * resources->scrolledBoxBoxHeight + 13 + resources->controlDeskBoxHeight,
                  paneMinimumOf(w->controlDeskPane));
    }
}

TEST_F(MainWindowTest, NeitherPaneOrARefusingParentBuildsNothing) {
    standin::TopShell* s = shell(600, 400);
    int status = -1;
    MainWindow* w = make(s, MainWindowOptions{true, false, false, true}, &status);
    EXPECT_EQ(fwNoPane, status);
    // Options without a pane are turned down before the parent is asked, so no child is registered
    // that would have to be taken out again.
    EXPECT_EQ(0, s->addChildCalls);
    EXPECT_EQ(nullptr, w->widget());
    // Now the options are good but the parent says no. Its answer becomes the status, and no
    // widget may be built.
    s->refuseWith = fwRefused;
    w = make(s, viewOnly(), &status);
    EXPECT_EQ(fwRefused, status);
    EXPECT_EQ(nullptr, w->widget());
    EXPECT_EQ(nullptr, w->panedWindow);
    // Only a built main window makes the probe shell.
    EXPECT_TRUE(MainWindow::firstMainWindow);
    EXPECT_EQ(nullptr, MainWindow::probeShell);
}

TEST_F(MainWindowTest, TheDefaultWindowMatchesItsTreeAndTheFirstOneMakesTheProbeShell) {
    standin::TopShell* s = shell(700, 550);
    MainWindow* w = shown(s, viewOnly());
    EXPECT_TRUE(treeMatchesGolden(kGolden + "main_window_default.txt", s->shell));
    screenshot();
    EXPECT_FALSE(MainWindow::firstMainWindow);
    ASSERT_NE(nullptr, MainWindow::probeShell);
    EXPECT_TRUE(XtIsRealized(MainWindow::probeShell));
    // Remembered to show below that the second window neither replaces nor rebuilds it.
    Widget probe = MainWindow::probeShell;
    // The message lines sit below the paned window, the logo at the right.
    Dimension panedHeight = heightOf(w->panedWindow);
    // The paned window gets what the message lines leave of the shell's 550 pixels.
    EXPECT_EQ(550 - resources->mainWindowMessageHeight, panedHeight);
    EXPECT_EQ(resources->mainWindowMessageHeight, heightOf(w->logoFrame));
    // A second main window keeps the first probe shell.
    standin::TopShell* s2 = shell(300, 200);
    int status = -1;
    make(s2, viewOnly(), &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(probe, MainWindow::probeShell);
}

// The shell should grow by the paned window's spacing plus the view area's height, up to the
// height measured with the probe shell. At 300 the sum is a little over 600 and fits the 700 pixel
// screen; at 400 it would be about 800 and is cut to 700.
TEST_F(MainWindowTest, ShowingTheDeskPaneGrowsTheShellButNeverPastTheProbeHeight) {
    struct Case {
        int shellHeight;
        bool reachesLimit;
    } cases[] = {{300, false}, {400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellHeight);
        // Each case needs a fresh probe shell and an unmeasured limit; without the reset the
        // second case would start with the limit the first one found.
        MainWindow::firstMainWindow = true;
        if (MainWindow::probeShell) wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", MainWindow::probeShell);
        MainWindow::probeShell = nullptr;
        MainWindow::screenHeightLimit = 0;
        standin::TopShell* s = shell(500, c.shellHeight);
        MainWindow* w = shown(s, MainWindowOptions{false, true, false, false});
        ASSERT_FALSE(XtIsManaged(w->controlDeskPane));
        // All three sizes are taken before the pane is shown, since showing it changes them.
        const int H = heightOf(s->shell);
        Dimension S = 0;
        XtVaGetValues(w->panedWindow, XmNspacing, &S, nullptr);
        const int va = heightOf(w->viewAreaPane);
        w->showControlDeskPane(true);
        pumpPending();
        // The first showing measures the limit and uses up the probe shell.
        EXPECT_EQ(700, MainWindow::screenHeightLimit);
        EXPECT_EQ(nullptr, MainWindow::probeShell);
        EXPECT_TRUE(XtIsManaged(w->controlDeskPane));
        const int want = c.reachesLimit ? 700 : S + H + va;
        // Checks the table itself: if spacing or margins changed enough to move a case across the
        // limit, the test stops here instead of passing for the wrong reason.
        ASSERT_EQ(c.reachesLimit, S + H + va > 700);
        EXPECT_EQ(want, heightOf(s->shell));
        // The shell grew, so the pane keeps its own minimum.
        EXPECT_EQ(2 * resources->scrolledBoxBoxHeight + 13 + resources->controlDeskBoxHeight,
                  paneMinimumOf(w->controlDeskPane));
        // Showing it again changes nothing, not even the refigure mode.
        XtVaSetValues(w->panedWindow, XmNrefigureMode, False, nullptr);
        w->showControlDeskPane(true);
        Boolean refigure = True;
        XtVaGetValues(w->panedWindow, XmNrefigureMode, &refigure, nullptr);
        EXPECT_FALSE(refigure);
        // The marker has to be undone, because a paned window with refiguring off no longer lays
        // out its panes.
        XtVaSetValues(w->panedWindow, XmNrefigureMode, True, nullptr);
        EXPECT_EQ(want, heightOf(s->shell));
    }
}

TEST_F(MainWindowTest, ASqueezedDeskPaneHasMinimumOneUntilThePanedWindowChanges) {
    // The shell is as high as the screen already: it cannot grow.
    standin::TopShell* s = shell(500, 700);
    MainWindow* w = shown(s, MainWindowOptions{false, true, false, false});
    ASSERT_EQ(700, heightOf(s->shell));
    // There is no room to grow, so the pane's minimum drops to one pixel to let it fit into the
    // height the shell already has.
    w->showControlDeskPane(true);
    EXPECT_EQ(700, heightOf(s->shell));
    EXPECT_TRUE(XtIsManaged(w->controlDeskPane));
    EXPECT_EQ(1, paneMinimumOf(w->controlDeskPane));
    // The paned window's next structure change restores the minimum, without
    // the desk box's share.
    XtVaSetValues(s->shell, XmNheight, 650, nullptr);
    const int restored = 2 * resources->scrolledBoxBoxHeight + 13;
    // The event arrives some time after the resize, so the test pumps until the value changes
    // instead of checking it at once.
    EXPECT_TRUE(pumpUntil([&] { return paneMinimumOf(w->controlDeskPane) == restored; }));
    // It ran once: a later change leaves a minimum alone.
    XtVaSetValues(w->controlDeskPane, XmNpaneMinimum, 1, nullptr);
    XtVaSetValues(s->shell, XmNheight, 600, nullptr);
    pumpPending();
    EXPECT_EQ(1, paneMinimumOf(w->controlDeskPane));
}

TEST_F(MainWindowTest, HidingTheDeskPaneShrinksTheShellByItsHeight) {
    standin::TopShell* s = shell(500, 600);
    MainWindow* w = shown(s, bothPanes());
    const int H = heightOf(s->shell);
    Dimension S = 0, M = 0;
    XtVaGetValues(w->panedWindow, XmNspacing, &S, XmNmarginHeight, &M, nullptr);
    // The pane's height must be read while it is still managed, because that is the amount the
    // shell has to give back.
    const int cd = heightOf(w->controlDeskPane);
    w->showControlDeskPane(false);
    pumpPending();
    EXPECT_FALSE(XtIsManaged(w->controlDeskPane));
    // The shell loses the pane, the spacing that separated it and one margin height, not the pane
    // alone.
    EXPECT_EQ(H - S - M - cd, heightOf(s->shell));
    // Hiding a hidden pane changes nothing.
    w->showControlDeskPane(false);
    EXPECT_EQ(H - S - M - cd, heightOf(s->shell));
}

// The shell's configure events, seen from a second connection: the program's
// own connection takes them off its queue while it waits for the resize.
class ConfigureWatch {
public:
    // Event masks are kept per client, so selecting here does not disturb the program's own
    // selection. The XSync makes sure the server has the request before the test resizes anything;
    // an event sent earlier would be missed.
    ConfigureWatch(Display* programDisplay, ::Window window) : dpy_(XOpenDisplay(DisplayString(programDisplay))) {
        if (dpy_) XSelectInput(dpy_, window, StructureNotifyMask), XSync(dpy_, False);
    }
    ~ConfigureWatch() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    // The heights of the configure events so far.
    std::vector<int> heights() {
        // Without a second connection the list stays empty, and the comparison in the test fails
        // instead of crashing.
        if (!dpy_) return {};
        // The round trip brings in events the server has already sent, and passing False keeps
        // them in the queue for the loop.
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            // The same mask also delivers map, unmap and other structure events, which are dropped
            // here.
            if (e.type == ConfigureNotify) heights_.push_back(e.xconfigure.height);
        }
        return heights_;
    }

private:
    Display* dpy_;
    std::vector<int> heights_;
};

TEST_F(MainWindowTest, TheMenuBarIsInstalledAndTheShellNudgedOnce) {
    standin::TopShell* s = shell(600, 400);
    MainWindow* w = shown(s, viewOnly());
    ASSERT_NE(nullptr, w->menuBar());
    // Until the first submap the bar takes no room.
    EXPECT_FALSE(XtIsManaged(w->menuBar()));
    Dimension panedBefore = heightOf(w->panedWindow);
    EXPECT_EQ(400 - resources->mainWindowMessageHeight, panedBefore);
    // Started after the shell is on screen, so the events of its first appearance are not in the
    // list.
    ConfigureWatch watch(display(), XtWindow(s->shell));
    w->installMenuBar();
    pumpPending();
    Widget bar = nullptr;
    XtVaGetValues(w->mainWindowPaned, XmNmenuBar, &bar, nullptr);
    EXPECT_EQ(w->menuBar(), bar);
    EXPECT_TRUE(XtIsManaged(w->menuBar()));
    EXPECT_TRUE(w->menuBarInstalled);
    // The shell goes one pixel up and straight back, 401 and then 400, so its size ends as it was
    // while the layout has run with the bar in place.
    EXPECT_EQ((std::vector<int>{401, 400}), watch.heights());
    EXPECT_EQ(400, heightOf(s->shell));
    // The bar's room comes out of the paned window, not out of a taller shell.
    EXPECT_EQ(panedBefore - heightOf(w->menuBar()), heightOf(w->panedWindow));
    // A second call neither installs again nor nudges the shell.
    XtUnmanageChild(w->menuBar());
    w->installMenuBar();
    pumpPending();
    EXPECT_FALSE(XtIsManaged(w->menuBar()));
    EXPECT_EQ((std::vector<int>{401, 400}), watch.heights());
}

TEST_F(MainWindowTest, MessageLinesIgnoreEmptyTextsAndAreLeftAligned) {
    standin::TopShell* s = shell(600, 400);
    MainWindow* w = shown(s, viewOnly());
    // A new window's lines hold blanks instead of nothing, 37 on the left and 36 on the right.
    EXPECT_EQ(std::string(37, ' '), standin::labelOf(w->messageLabel1()));
    EXPECT_EQ(std::string(36, ' '), standin::labelOf(w->messageLabel2()));
    w->setLeftMessage("Initializing...");
    w->setRightMessage("Map: default");
    unsigned char alignment = 0;
    XtVaGetValues(w->messageLabel1(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(XmALIGNMENT_BEGINNING, alignment);
    // An empty text and a null pointer both count as no message, so the earlier texts must still
    // be there.
    w->setLeftMessage("");
    w->setRightMessage(nullptr);
    EXPECT_EQ("Initializing...", standin::labelOf(w->messageLabel1()));
    EXPECT_EQ("Map: default", standin::labelOf(w->messageLabel2()));
    // Without a message area the calls do nothing.
    standin::TopShell* s2 = shell(300, 200);
    int status = -1;
    MainWindow* bare = make(s2, deskOnly(), &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(nullptr, bare->messageLabel1());
    EXPECT_EQ(nullptr, bare->menuBar());
    // The labels do not exist in this window, so the calls have to return before touching one.
    bare->setLeftMessage("x");
    bare->setRightMessage("y");
}

// The cursor the server shows at the pointer, as its image's pixels.
std::vector<unsigned long> cursorShown(Display* dpy) {
    std::vector<unsigned long> pixels;
    XFixesCursorImage* image = XFixesGetCursorImage(dpy);
    if (image == nullptr) return pixels;
    pixels.assign(image->pixels, image->pixels + image->width * image->height);
    // The pixels are part of the same allocation as the image, so one XFree releases both, and the
    // copy has to be made first.
    XFree(image);
    return pixels;
}

// A long operation names itself in the left line and shows the watch over
// the window; its end brings back the line it found (a nested one's end
// leaves the outer one's text) and the window's own cursor.
TEST_F(MainWindowTest, ProgressNamesTheOperationShowsTheWatchAndGivesTheLineBack) {
    standin::TopShell* s = shell(600, 400);
    MainWindow* w = shown(s, viewOnly());
    w->setLeftMessage("Map: default");
    // The server shows the cursor of the window under the pointer, so the pointer must be over the
    // main window before the first picture is taken.
    moveTo(w->messageLabel1());
    pumpPending();
    const std::vector<unsigned long> idle = cursorShown(display());
    ASSERT_FALSE(idle.empty());

    w->beginProgress("Saving map default as copy...");
    pumpPending();
    EXPECT_EQ("Saving map default as copy...", standin::labelOf(w->messageLabel1()));
    const std::vector<unsigned long> busy = cursorShown(display());
    EXPECT_NE(idle, busy);
    // A nested beginning replaces the text. Its end lowers the nesting but leaves line and cursor
    // alone; only the outermost end puts back "Map: default", the line found by the first
    // beginning.
    w->beginProgress("Laying out submap Root (3 symbols)...");
    w->endProgress();
    pumpPending();
    EXPECT_EQ("Laying out submap Root (3 symbols)...", standin::labelOf(w->messageLabel1()));
    EXPECT_EQ(busy, cursorShown(display())) << "the outer operation still runs";
    w->endProgress();
    pumpPending();
    EXPECT_EQ("Map: default", standin::labelOf(w->messageLabel1()));
    EXPECT_EQ(idle, cursorShown(display()));
    // An end without a beginning changes nothing.
    w->endProgress();
    EXPECT_EQ("Map: default", standin::labelOf(w->messageLabel1()));
}

TEST_F(MainWindowTest, EveryPressOfTheLogoMakesANewProductDialog) {
    standin::TopShell* s = shell(600, 400);
    MainWindow* w = shown(s, viewOnly());
    ASSERT_NE(nullptr, w->logoButton);
    click(w->logoButton);
    // The first dialog may cover the button: the second press goes through
    // the callback list.
    XtCallCallbacks(w->logoButton, XmNactivateCallback, nullptr);
    pumpPending();
    // Each dialog is a popup child of the button and stays in its list, so two presses have to
    // leave two entries. The count is a private core field with no resource, hence the direct
    // access.
    ASSERT_EQ(2u, w->logoButton->core.num_popups);
    for (Cardinal i = 0; i < w->logoButton->core.num_popups; ++i)
        EXPECT_STREQ("quarelLogoDialog", XtName(w->logoButton->core.popup_list[i]));
}

TEST_F(MainWindowTest, ItHoldsOneViewAreaAndOneControlDeskAndDeletesThem) {
    standin::TopShell* s = shell(600, 400);
    int status = -1;
    MainWindow* w = make(s, bothPanes(), &status);
    ASSERT_EQ(0, status);
    // The panes exist from construction on, but the windows inside them are separate children that
    // have to be added.
    EXPECT_EQ(nullptr, w->findViewArea());
    EXPECT_EQ(nullptr, w->findControlDesk());
    ViewArea* area = viewAreaIn(w);
    ControlDesk* desk = deskIn(w);
    EXPECT_EQ(area, w->findViewArea());
    EXPECT_EQ(desk, w->findControlDesk());
    // These live on the stack and are only offered. The main window must refuse each of them,
    // because it deletes the children it holds.
    standin::Window secondArea(kindViewArea), secondDesk(kindControlDesk), pane(kindControl), stranger(kindTool);
    EXPECT_EQ(fwAlreadyHeld, w->addChild(&secondArea));
    EXPECT_EQ(fwAlreadyHeld, w->addChild(&secondDesk));
    EXPECT_EQ(fwInvalid, w->addChild(&pane));
    EXPECT_EQ(2, w->children()->length());
    EXPECT_EQ(fwNotInList, w->removeChild(&stranger));
    // Removing gives different answers: fwDone while another child remains, fwChildListEmpty when
    // the last one leaves. It does not delete the child, so both can be added again below.
    EXPECT_EQ(fwDone, w->removeChild(desk));
    EXPECT_EQ(fwChildListEmpty, w->removeChild(area));
    EXPECT_EQ(0, w->addChild(area));
    EXPECT_EQ(0, w->addChild(desk));
    // The destructor reports to the global display shell, which therefore has to exist before the
    // window is deleted.
    makeDisplayShell();
    // Clearing empties the call record, so the counts below belong to the deletion, but it drops
    // the scripts as well. They are set again because the kinds are still asked for.
    qzfake::clear();
    standin::scriptWindowBases(resources);
    qzfake::onCall<int>("ViewArea::kind", [](const void*) { return static_cast<int>(kindViewArea); });
    qzfake::onCall<int>("ControlDesk::kind", [](const void*) { return static_cast<int>(kindControlDesk); });
    // The stale pointer stays in the fixture's list, and teardown skips it after asking whether it
    // is live.
    delete w;
    EXPECT_EQ(1u, qzfake::callsTo("ViewArea::~ViewArea").size());
    EXPECT_EQ(1u, qzfake::callsTo("ControlDesk::~ControlDesk").size());
    auto replaced = qzfake::callsTo("DisplayShell::replaceProcessMainWindow");
    ASSERT_EQ(1u, replaced.size());
    // The process is told that it has no main window any more, instead of being left with the
    // deleted one.
    EXPECT_EQ("null", replaced[0].args[1]);
    EXPECT_EQ(0, s->children()->length());
}

TEST_F(MainWindowTest, ShowingAndRaisingAreTheShells) {
    standin::TopShell* s = shell(600, 400);
    int status = -1;
    MainWindow* w = make(s, viewOnly(), &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(kindMainWindow, w->kind());
    // Mapping and raising work on the shell's X window, so it has to be realized first.
    s->realize();
    w->setVisible(true);
    w->setVisible(false);
    EXPECT_EQ((std::vector<bool>{true, false}), s->visibleCalls);
    w->raise();
    EXPECT_EQ(1, s->raiseCalls);
}

// Builds the chain one link at a time: no window, no view area, no current node, a node without a
// main win. Each gap must give null, and only the complete chain gives the value.
TEST_F(MainWindowTest, TheActiveMainWinIsTheCurrentNodesOne) {
    EXPECT_EQ(nullptr, MainWindow::activeMainWin(nullptr));
    standin::TopShell* s = shell(600, 400);
    int status = -1;
    MainWindow* w = make(s, viewOnly(), &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(nullptr, MainWindow::activeMainWin(w));
    ViewArea* area = viewAreaIn(w);
    EXPECT_EQ(nullptr, MainWindow::activeMainWin(w));
    ViewNode node(nullptr, nullptr);
    area->currentNode_ = &node;
    EXPECT_EQ(nullptr, MainWindow::activeMainWin(w));
    // The node's address merely serves as a distinct non-null value; nothing may follow the
    // pointer.
    auto* mainWin = reinterpret_cast<Main_win*>(&node);  // only compared
    node.setMainWin(mainWin);
    EXPECT_EQ(mainWin, MainWindow::activeMainWin(w));
    // The node is a local and ends with this function, while the view area lives until teardown,
    // so the links are cut here.
    node.setMainWin(nullptr);
    area->currentNode_ = nullptr;
}

TEST_F(MainWindowTest, BalancingGivesEachPaneHalfOnlyWithBothWindows) {
    standin::TopShell* s = shell(500, 600);
    MainWindow* w = shown(s, MainWindowOptions{false, true, true, false});
    // Uneven panes first.
    XtVaSetValues(w->viewAreaPane, XmNheight, 400, nullptr);
    pumpPending();
    // Read back instead of assuming 400, because the paned window may adjust the request.
    const int before = heightOf(w->viewAreaPane);
    viewAreaIn(w);
    // Only the view area is present, so balancing has to leave the uneven split as it is.
    w->balancePanes();
    pumpPending();
    EXPECT_EQ(before, heightOf(w->viewAreaPane)) << "no control desk: unchanged";
    deskIn(w);
    w->balancePanes();
    pumpPending();
    Dimension S = 0, M = 0;
    XtVaGetValues(w->panedWindow, XmNspacing, &S, XmNmarginHeight, &M, nullptr);
    // The view area gets half of the paned window; the desk the same less
    // what the paned window keeps for its margins.
    const int half = (heightOf(w->panedWindow) - S) / 2;
    EXPECT_EQ(half, heightOf(w->viewAreaPane));
    // The desk takes what is left after the margins, so its height is compared with a tolerance
    // built from the margin height.
    EXPECT_NEAR(half, heightOf(w->controlDeskPane), 2 * M + 4);
    EXPECT_TRUE(XtIsManaged(w->viewAreaPane));
    EXPECT_TRUE(XtIsManaged(w->controlDeskPane));
}

// Drops on a main window, by the kind of the dropped window.
TEST_F(MainWindowTest, DropsAreTakenRefusedOrHandedOnByKind) {
    // Needed because a drop without a control desk makes the main window ask the display shell for
    // one.
    makeDisplayShell();
    standin::TopShell* s = shell(600, 400, 100, 50);
    MainWindow* w = shown(s, viewOnly());
    // In root coordinates this lies inside the shell, which covers 100 to 700 across and 50 to 450
    // down.
    WindowPosition where{300, 200, 0};

    // A kind it does not take.
    standin::Window pane(kindControl);
    EXPECT_EQ(fwDropNotAccepted, w->acceptDrop(&where, 0, &pane));
    EXPECT_TRUE(pane.attachTargets.empty());

    // A control desk attaches with its own default geometry.
    standin::Window droppedDesk(kindControlDesk);
    droppedDesk.attachAnswer = 0;
    EXPECT_EQ(0, w->acceptDrop(&where, 0, &droppedDesk));
    ASSERT_EQ(1u, droppedDesk.attachTargets.size());
    EXPECT_EQ(w, droppedDesk.attachTargets[0]);
    EXPECT_EQ(40u, droppedDesk.attachGeometries[0].widthPercent);
    EXPECT_EQ(30u, droppedDesk.attachGeometries[0].heightPercent);

    // An application shell without a desk: the display shell's answer when it
    // cannot make one, nothing attached.
    standin::Window appl(kindApplShell);
    // Seven is an arbitrary failure; the drop must return it unchanged.
    qzfake::returns<int>("DisplayShell::createControlDesk", 7);
    EXPECT_EQ(7, w->acceptDrop(&where, 0, &appl));
    EXPECT_TRUE(appl.attachTargets.empty());

    // A column while no desk appears: refused.
    standin::Window column(kindApplCache);
    // This time creating the desk reports no such failure, yet none turns up among the children,
    // so the main window answers with its own refusal.
    EXPECT_EQ(fwRefused, w->acceptDrop(&where, 0, &column));
    auto made = qzfake::callsTo("DisplayShell::createControlDesk");
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ("null", made[1].args[1]);

    // With a desk that holds no applications its menu goes insensitive; the
    // application shell fills the desk, a tool keeps its own geometry, the
    // column goes to the desk.
    ControlDesk* desk = deskIn(w);
    // Answers are handed out in order. The application shell gets false, so the menu is made
    // insensitive; the tool and the column then get true, so the menu is left alone.
    qzfake::returns<bool>("ControlDesk::hasApplications", false);
    qzfake::returns<bool>("ControlDesk::hasApplications", true);
    qzfake::returns<bool>("ControlDesk::hasApplications", true);
    EXPECT_EQ(0, w->acceptDrop(&where, 0, &appl));
    ASSERT_EQ(1u, appl.attachGeometries.size());
    EXPECT_EQ(100u, appl.attachGeometries[0].widthPercent);
    EXPECT_EQ(100u, appl.attachGeometries[0].heightPercent);
    EXPECT_EQ(100, appl.attachGeometries[0].third);
    auto sensitivity = qzfake::callsTo("ControlDesk::setMenuSensitive");
    ASSERT_EQ(1u, sensitivity.size());
    EXPECT_EQ("false", sensitivity[0].args[0]);
    standin::Window tool(kindTool);
    tool.defaultGeometry = WindowGeometry{10, 20, 0};
    tool.attachAnswer = 3;
    // An attach's result, here an arbitrary three, is passed back as the drop's answer.
    EXPECT_EQ(3, w->acceptDrop(&where, 0, &tool));
    EXPECT_EQ(10u, tool.attachGeometries.at(0).widthPercent);
    qzfake::returns<int>("ControlDesk::acceptDrop", 9);
    EXPECT_EQ(9, w->acceptDrop(&where, 0x1234, &column));
    auto handed = qzfake::callsTo("ControlDesk::acceptDrop");
    ASSERT_EQ(1u, handed.size());
    EXPECT_EQ(desk, handed[0].self);
    // Still the two calls from before: with a desk present no further one is requested.
    EXPECT_EQ(2u, qzfake::callsTo("DisplayShell::createControlDesk").size());

    // A second control desk is refused.
    standin::Window secondDesk(kindControlDesk);
    EXPECT_EQ(fwRefused, w->acceptDrop(&where, 0, &secondDesk));
    EXPECT_TRUE(secondDesk.attachTargets.empty());
}

TEST_F(MainWindowTest, AViewDropGoesToTheChildUnderThePointStrictlyInside) {
    standin::TopShell* s = shell(600, 400, 100, 50);
    MainWindow* w = shown(s, viewOnly());
    ViewArea* area = viewAreaIn(w);
    // The fake view area gets a real form filling the view-area pane.
    Widget form = XtVaCreateManagedWidget("reparenteableWidget", xmFormWidgetClass, w->viewAreaPane,
                                          XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    area->setWidget(form);
    pumpPending();
    Position rx = 0, ry = 0;
    // Drop positions are root coordinates, so the form's corner is translated before the cases are
    // laid out around it.
    XtTranslateCoords(form, 0, 0, &rx, &ry);
    Dimension fw = 0, fh = 0;
    XtVaGetValues(form, XmNwidth, &fw, XmNheight, &fh, nullptr);
    ASSERT_GT(fw, 10);
    ASSERT_GT(fh, 10);
    // The left and top edges count as outside, so x equal to rx misses and rx + 5 hits. On the far
    // side rx + fw - 1 is the last pixel that hits, and rx + fw misses.
    struct Case {
        int x, y;
        bool hits;
    } cases[] = {
        {rx + 5, ry + 5, true},       {rx, ry + 5, false},          {rx + 5, ry, false},
        {rx + fw - 1, ry + fh - 1, true}, {rx + fw, ry + 5, false}, {rx + 5, ry + fh, false},
    };
    for (int k : {kindViewArea, kindViewStack, kindViewChildren, kindViewRoot}) {
        standin::Window strip(k);
        for (const Case& c : cases) {
            // A miss leaves its scripted answer unused, so the fakes are cleared for each case;
            // otherwise old answers and old calls would leak into the next one.
            qzfake::clear();
            standin::scriptWindowBases(resources);
            qzfake::onCall<int>("ViewArea::kind", [](const void*) { return static_cast<int>(kindViewArea); });
            qzfake::returns<int>("ViewArea::acceptDrop", 6);
            WindowPosition where{c.x, c.y, 0};
            const int answer = w->acceptDrop(&where, 0x42, &strip);
            auto calls = qzfake::callsTo("ViewArea::acceptDrop");
            SCOPED_TRACE(std::to_string(k) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
            // A point outside the child is no error: the answer is zero and the view area is not
            // called.
            EXPECT_EQ(c.hits ? 6 : 0, answer);
            ASSERT_EQ(c.hits ? 1u : 0u, calls.size());
            if (c.hits) {
                EXPECT_EQ(area, calls[0].self);
            }
        }
    }
    // The form belongs to the pane's widget tree, so the fake lets go of it before teardown
    // destroys that tree.
    area->setWidget(nullptr);
}

}  // namespace
