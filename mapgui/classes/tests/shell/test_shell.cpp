// The framework shell on a private X server: its geometry and position hints,
// the caption box, the balancing of the partners that share its work area,
// drops, the window manager's close request and its teardown.
#include "WindowFixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <climits>
#include <cstdio>

#include "widgets/WidgetShield.h"

using fwtest::Partner;
using fwtest::Percent;
using fwtest::StandInMain;
using fwtest::currentPercent;

namespace {

// Checks a shell from the outside, through its X properties and Xt resources, so the tests can
// compare what a window manager would see with the fields the Shell object keeps itself.
class ShellTest : public fwtest::WindowTest {
protected:
    // Gives the flags of the WM_NORMAL_HINTS property, or -1 when the window has none. Since -1
    // has all bits set, a caller must rule it out before testing a single flag, or a missing
    // property would look like a set USPosition.
    long normalHintFlags(Shell* s, int* x = nullptr, int* y = nullptr) {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(display(), s->shellWindow(), &hints, &supplied)) return -1;
        if (x) *x = hints.x;
        if (y) *y = hints.y;
        return hints.flags;
    }
    // Reads the resource back from the widget and copies it into a string. A null resource becomes
    // the empty string, so "no geometry argument" can be compared like any other text.
    std::string geometryResource(Shell* s) {
        String g = nullptr;
        XtVaGetValues(s->shellWidget(), XtNgeometry, &g, nullptr);
        return g ? g : "";
    }
    // Plays the window manager's part by sending the WM_PROTOCOLS message with WM_DELETE_WINDOW as
    // its first data item. With no event mask the server delivers it to the client that created
    // the window, which is this process. A true result only means the event was sent; callers must
    // still pump events until the shell has reacted.
    bool sendDeleteWindow(Shell* s) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = s->shellWindow();
        e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        return XSendEvent(display(), s->shellWindow(), False, NoEventMask, &e) != 0;
    }
    // A shell holding a main window with the given layout and a partner.
    Shell* shellWithMain(StandInMain** main, int h, int v, WindowGeometry g) {
        // The expected sizes in the tests below are computed from this 400 by 300. The main window
        // belongs to the shell and is deleted with it.
        Shell* s = makeShell({10, 10, 0, 400, 300}, false);
        *main = new StandInMain(s, h, v, g);
        return s;
    }
};

// The text and the placement are separate matters. Without noPosition the shell keeps a geometry
// text, but a closable shell with 9999 in either coordinate does not pass it on as the widget's
// argument or set USPosition. For a shell that is not closable, 9999 is a coordinate like any
// other. With noPosition set there is no text at all.
TEST_F(ShellTest, GeometryArgumentAndPositionHintsFollowClosableAndUnsetPositions) {
    struct Case {
        bool closable;
        int x, y, noPosition;
        bool placed;      // geometry argument and user-specified position hint
        const char* text; // the geometry text, null for none
    } cases[] = {
        {true, 9999, 9999, 0, false, "0300x0200+9999+9999"},
        {true, 9999, 40, 0, false, "0300x0200+9999+0040"},
        {true, 40, 9999, 0, false, "0300x0200+0040+9999"},
        {true, 120, 40, 0, true, "0300x0200+0120+0040"},
        {false, 9999, 9999, 0, true, "0300x0200+9999+9999"},
        {false, 120, 40, 0, true, "0300x0200+0120+0040"},
        {false, 120, 40, 1, false, nullptr},
        {true, 120, 40, 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "closable " << c.closable << " at " << c.x << "," << c.y << " noPosition "
                                        << c.noPosition);
        Shell* s = makeShell({c.x, c.y, c.noPosition, 300, 200}, c.closable);
        ASSERT_NE(nullptr, s->shellWidget());
        if (c.text)
            EXPECT_STREQ(c.text, s->geometry);
        else
            EXPECT_EQ(nullptr, s->geometry);
        // The string is built from the text only for placed rows, and those all have one, so no
        // std::string is made from a null pointer.
        EXPECT_EQ(c.placed ? std::string(c.text) : std::string(), geometryResource(s));
        int hx = 0, hy = 0;
        long flags = normalHintFlags(s, &hx, &hy);
        ASSERT_NE(-1, flags);
        EXPECT_EQ(c.placed, (flags & USPosition) != 0);
        // Without USPosition the hint's coordinates carry no promise, so they are compared only
        // for placed shells. The size below must hold in both cases.
        if (c.placed) {
            EXPECT_EQ(c.x, hx);
            EXPECT_EQ(c.y, hy);
        }
        EXPECT_EQ(300, widthOf(s->shellWidget()));
        EXPECT_EQ(200, heightOf(s->shellWidget()));
        delete s;
    }
}

// The 04 in the format is a minimum width, not a limit. With a 32-bit int the first row gives
// 0300x0200+-2147483648+2147483647, 32 characters against the 19 of an ordinary geometry, so the
// shell's text storage must not be sized for four-digit numbers. The sign counts towards the
// width: -1 becomes -001.
TEST_F(ShellTest, GeometryTextHoldsAnyValues) {
    struct Case {
        int x, y, width, height;
    } cases[] = {
        {INT_MIN, INT_MAX, 300, 200}, {-12345, -1, 300, 200}, {123456, 99999, 300, 200}, {5, 6, 12345, 100000}};
    for (const Case& c : cases) {
        Shell* s = makeShell({c.x, c.y, 0, c.width, c.height}, false);
        char expected[64];
        snprintf(expected, sizeof expected, "%04dx%04d+%04d+%04d", c.width, c.height, c.x, c.y);
        EXPECT_STREQ(expected, s->geometry);
        delete s;
    }
}

// The requested height is that of the work area. A box adds its 20 pixels on top, so 300 by 400
// becomes a shell of 300 by 420, and the work area keeps its 400.
TEST_F(ShellTest, BoxShellIsTallerByTheBoxAndItsWorkAreaStartsBelowIt) {
    Background red{const_cast<char*>("red"), 1};
    Shell* s = makeShell({50, 60, 0, 300, 400}, false, true, &red, "Boxed");
    ASSERT_NE(nullptr, s->box);
    EXPECT_EQ(420, s->height);
    s->setVisible(true);
    ASSERT_TRUE(waitViewable(s->workArea));
    int x = 0, y = 0, w = 0, h = 0;
    rootRect(s->shellWidget(), &x, &y, &w, &h);
    EXPECT_EQ(300, w);
    EXPECT_EQ(420, h);
    // The box, its border included, is a strip of the box height across the top.
    EXPECT_EQ((fwtest::Rect{0, 0, 300, 20}), fwtest::outerRect(s->box));
    EXPECT_EQ((fwtest::Rect{0, 20, 300, 400}), fwtest::outerRect(s->workArea));
    int wx = 0, wy = 0, ww = 0, wh = 0;
    rootRect(s->workArea, &wx, &wy, &ww, &wh);
    // Compared with the measured top of the shell rather than with the requested 60, so the check
    // holds wherever the shell really ended up.
    EXPECT_EQ(y + 20, wy);
    EXPECT_EQ(400, wh);
    // With a box, children go into the separate work area below it. The plain shell further down
    // has no such split and hands out its global area instead.
    EXPECT_EQ(s->workArea, s->workWidget());
    EXPECT_EQ(s->workArea, s->widget());
    EXPECT_TRUE(treeMatchesGolden(golden("box_shell.txt"), s->shellWidget()));
    screenshot();

    Shell* plain = makeShell({50, 60, 0, 300, 400}, false);
    EXPECT_EQ(400, plain->height);
    EXPECT_EQ(nullptr, plain->box);
    EXPECT_EQ(plain->globalArea, plain->workWidget());
    EXPECT_STREQ("ZRShell", plain->iconName);
    EXPECT_STREQ("test", plain->title());
}

// The main window joins first, its partner second; afterwards the partner
// leaves for a shell of its own. Anchors decide which dimension they share.
TEST_F(ShellTest, PartnersShareTheWorkAreaByTheirAnchors) {
    // Partners with an equal second anchor stand side by side: widths stay, heights go to 100, so
    // 75x80 and 25x60 become 75x100 and 25x100. An equal first anchor stacks them, and the widths
    // go to 100. If both anchors differ, a main window of full height gets the side by side split,
    // otherwise they are stacked. If both are equal, nothing changes.
    struct Case {
        const char* what;
        int mh, mv;
        WindowGeometry main;
        int partnerKind, ph, pv;
        WindowGeometry partner;
        Percent mainAfter, partnerAfter;
    } cases[] = {
        {"side by side", 3, 1, {75, 80, 0}, kindToolPalette, 4, 1, {25, 60, 0}, {75, 100}, {25, 100}},
        {"stacked", 3, 1, {80, 75, 0}, kindNavTreeMgr, 3, 2, {60, 25, 0}, {100, 75}, {100, 25}},
        {"apart, main full width", 3, 1, {100, 75, 0}, kindToolPalette, 4, 2, {30, 25, 0}, {100, 75}, {100, 25}},
        {"apart, main full height", 3, 1, {75, 100, 0}, kindNavTreeMgr, 4, 2, {25, 30, 0}, {75, 100}, {25, 100}},
        {"apart, neither full", 3, 1, {70, 70, 0}, kindToolPalette, 4, 2, {30, 30, 0}, {100, 70}, {100, 30}},
        {"same corner", 3, 1, {70, 70, 0}, kindToolPalette, 3, 1, {30, 30, 0}, {70, 70}, {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInMain* main = nullptr;
        Shell* s = shellWithMain(&main, c.mh, c.mv, c.main);
        auto* partner = new Partner(s, c.partnerKind, c.ph, c.pv, c.partner);
        // Either kind sets its own flag on the shell. The flags must fall again when the partner
        // leaves, as checked after the detach, since they describe what the shell holds now.
        EXPECT_TRUE(c.partnerKind == kindToolPalette ? s->hasToolPalette : s->hasNavTree);
        EXPECT_EQ(c.mainAfter, currentPercent(main));
        EXPECT_EQ(c.partnerAfter, currentPercent(partner));
        WindowPosition away{600, 0, 0};
        partner->detach(&away);
        EXPECT_EQ(partner->ownShell, partner->parent());
        EXPECT_FALSE(s->hasToolPalette || s->hasNavTree);
        // Alone again, the main window fills the shell.
        EXPECT_EQ((Percent{100, 100}), currentPercent(main));
        delete s;
    }
}

// The shell keeps the main window's percentage of the shared dimension. Side by side, 75 percent
// of 400 leaves a width of 300 and the height stays. Stacked, 80 percent of 300 leaves a height of
// 240 and the width stays. The main window's panes are balanced only in the second case, where the
// height changes.
TEST_F(ShellTest, ALeavingPartnerShrinksTheShellByTheMainWindowsShare) {
    {
        StandInMain* main = nullptr;
        Shell* s = shellWithMain(&main, 3, 1, {75, 100, 0});
        auto* palette = new Partner(s, kindToolPalette, 4, 1, {25, 100, 0});
        // Fixes the width after the partner has joined, so that the expected 300 is 75 percent of
        // a known value.
        XtVaSetValues(s->shellWidget(), XmNwidth, 400, nullptr);
        // Drops the calls recorded while the windows joined; only those caused by the detach may
        // count.
        clearCalls();
        WindowPosition away{600, 0, 0};
        palette->detach(&away);
        EXPECT_EQ(300, widthOf(s->shellWidget()));
        EXPECT_EQ(300, heightOf(s->shellWidget()));
        EXPECT_TRUE(qzfake::callsTo("MainWindow::balancePanes").empty());
        delete s;
    }
    {
        StandInMain* main = nullptr;
        Shell* s = shellWithMain(&main, 3, 1, {100, 80, 0});
        auto* tree = new Partner(s, kindNavTreeMgr, 3, 2, {100, 20, 0});
        clearCalls();
        WindowPosition away{600, 0, 0};
        tree->detach(&away);
        EXPECT_EQ(400, widthOf(s->shellWidget()));
        EXPECT_EQ(240, heightOf(s->shellWidget()));
        ASSERT_EQ(1u, qzfake::callsTo("MainWindow::balancePanes").size());
        // The cast yields the address of the MainWindow base, which need not equal that of the
        // derived object, to match the object the call was recorded for.
        EXPECT_EQ(static_cast<MainWindow*>(main), qzfake::callsTo("MainWindow::balancePanes")[0].self);
        delete s;
    }
}

// Balancing applies to two windows only. By the two-window rule the palette's arrival alone would
// stretch it and the main window to full height; once the tree joins as well, each has to be back
// at the percentages it was created with.
TEST_F(ShellTest, ThirdWindowKeepsEveryDefaultGeometryAndSecondPartnersAreRefused) {
    StandInMain* main = nullptr;
    Shell* s = shellWithMain(&main, 3, 1, {70, 80, 0});
    auto* palette = new Partner(s, kindToolPalette, 4, 1, {30, 40, 0});
    auto* tree = new Partner(s, kindNavTreeMgr, 3, 2, {50, 20, 0});
    EXPECT_EQ((Percent{70, 80}), currentPercent(main));
    EXPECT_EQ((Percent{30, 40}), currentPercent(palette));
    EXPECT_EQ((Percent{50, 20}), currentPercent(tree));
    EXPECT_EQ(3, s->children()->length());

    // These two have no parent and live on the stack. The shell deletes its children, so a refusal
    // must leave them out of the list, which still has three entries afterwards. A kindNavTree is
    // refused although the tree already held is a kindNavTreeMgr: both kinds compete for one
    // place.
    Partner second(nullptr, kindToolPalette, 3, 1, {10, 10, 0});
    EXPECT_EQ(fwInvalid, s->addChild(&second));
    Partner other(nullptr, kindNavTree, 3, 1, {10, 10, 0});
    EXPECT_EQ(fwInvalid, s->addChild(&other));
    EXPECT_EQ(fwInvalid, s->removeChild(&other));
    EXPECT_EQ(3, s->children()->length());
    delete s;
    EXPECT_FALSE(ZrInterface::isLive(main));
    EXPECT_FALSE(ZrInterface::isLive(palette));
    EXPECT_FALSE(ZrInterface::isLive(tree));
}

// Deleting the main window of a shell with partners: they move to their
// configured positions, nothing reads the half-destroyed main window (the
// shell keeps its size), and the emptied shell goes with its last child.
TEST_F(ShellTest, LeavingMainWindowSendsThePartnersToTheirPositions) {
    // Four different values, so that a swapped axis or a swapped partner would show up.
    resources.toolShellX = 30;
    resources.toolShellY = 40;
    resources.navTreeShellX = 500;
    resources.navTreeShellY = 60;
    StandInMain* main = nullptr;
    Shell* s = shellWithMain(&main, 3, 1, {70, 80, 0});
    auto* palette = new Partner(s, kindToolPalette, 4, 1, {30, 100, 0});
    auto* tree = new Partner(s, kindNavTreeMgr, 3, 2, {100, 20, 0});
    clearCalls();
    // The test never deletes the shell itself: once the main window is gone and both partners have
    // moved out, the shell has no child left and deletes itself.
    delete main;
    EXPECT_FALSE(ZrInterface::isLive(s));
    ASSERT_EQ(1u, palette->detaches.size());
    EXPECT_EQ(30, palette->detaches[0].x);
    EXPECT_EQ(40, palette->detaches[0].y);
    EXPECT_EQ(0, palette->detaches[0].flag);
    ASSERT_EQ(1u, tree->detaches.size());
    EXPECT_EQ(500, tree->detaches[0].x);
    EXPECT_EQ(60, tree->detaches[0].y);
    EXPECT_EQ(palette->ownShell, palette->parent());
    EXPECT_EQ(tree->ownShell, tree->parent());
    EXPECT_TRUE(qzfake::callsTo("MainWindow::balancePanes").empty());
}

// Unlike partners whose main window is deleted, released tools stay where they were on the screen.
// The detached marks on the display shell are set only while a map is closing.
TEST_F(ShellTest, ReleasedToolsStandAloneAtTheirPlaceAndAreMarkedWhileAMapCloses) {
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing a map" : "no map closing");
        _displayShellPtr->setClosingMap(closing);
        // Both rounds use the same display shell, so marks from an earlier round would hide a
        // missing or a wrong change.
        _displayShellPtr->toolPaletteDetached = _displayShellPtr->navTreeDetached = false;
        Shell* s = makeShell({100, 50, 0, 400, 300}, false);
        auto* main = new StandInMain(s, 3, 1, {70, 100, 0});
        auto* palette = new Partner(s, kindToolPalette, 4, 1, {30, 100, 0});
        auto* tree = new Partner(s, kindNavTreeMgr, 3, 2, {70, 20, 0});
        s->setVisible(true);
        ASSERT_TRUE(waitViewable(palette->widget()));
        // The places must be read before the release, because afterwards the tools' widgets sit in
        // shells of their own.
        int px = 0, py = 0, tx = 0, ty = 0, w = 0, h = 0;
        rootRect(palette->workWidget(), &px, &py, &w, &h);
        rootRect(tree->workWidget(), &tx, &ty, &w, &h);
        s->releaseTools();
        EXPECT_EQ(1, s->children()->length());
        EXPECT_EQ(main, s->children()->getFirst());
        ASSERT_EQ(1u, palette->detaches.size());
        EXPECT_EQ(px, palette->detaches[0].x);
        EXPECT_EQ(py, palette->detaches[0].y);
        ASSERT_EQ(1u, tree->detaches.size());
        EXPECT_EQ(tx, tree->detaches[0].x);
        EXPECT_EQ(ty, tree->detaches[0].y);
        EXPECT_EQ(closing, _displayShellPtr->toolPaletteDetached);
        EXPECT_EQ(closing, _displayShellPtr->navTreeDetached);
        EXPECT_EQ((Percent{100, 100}), currentPercent(main));
        // The tools must outlive their former shell, which shows that they are no longer on its
        // list of children.
        delete s;
        EXPECT_TRUE(ZrInterface::isLive(palette));
        EXPECT_TRUE(ZrInterface::isLive(tree));
    }
    // The last round left the state at true.
    _displayShellPtr->setClosingMap(false);
}

// The target grows by the partner's size in one dimension only: a partner beside the main window
// adds its width of 200, one below adds its height of 150. As with a leaving partner, panes are
// balanced only when the height changes.
TEST_F(ShellTest, DroppedPartnerGrowsTheShellAndTheEmptiedShellGoes) {
    struct Case {
        const char* what;
        int partnerKind, ph, pv;
        WindowGeometry partner;
        int width, height;  // of the target shell afterwards
        bool panesBalanced;
    } cases[] = {
        {"beside", kindToolPalette, 4, 1, {25, 100, 0}, 400 + 200, 300, false},
        {"below", kindNavTreeMgr, 3, 2, {100, 30, 0}, 400, 300 + 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInMain* main = nullptr;
        Shell* target = shellWithMain(&main, 3, 1, {75, 70, 0});
        Shell* own = makeShell({600, 10, 0, 200, 150}, false);
        auto* partner = new Partner(own, c.partnerKind, c.ph, c.pv, c.partner);
        // Makes the partner fill its 200 by 150 shell, so the expected growth equals the size of
        // that shell and not a percentage of it.
        WindowGeometry full{100, 100, 100};
        partner->setGeometry(&full, partner->widget());
        own->setVisible(true);
        target->setVisible(true);
        ASSERT_TRUE(waitViewable(partner->widget()));
        clearCalls();
        // Inside the target, which spans 10 to 410 across and 10 to 310 down.
        WindowPosition where{20, 20, 0};
        EXPECT_EQ(fwDone, target->acceptDrop(&where, target->shellWindow(), partner));
        EXPECT_EQ(target, partner->parent());
        // Changing the parent in the framework is not enough; the partner's widget must hang below
        // the target's work widget too.
        EXPECT_EQ(target->workWidget(), XtParent(partner->widget()));
        EXPECT_EQ(c.width, widthOf(target->shellWidget()));
        EXPECT_EQ(c.height, heightOf(target->shellWidget()));
        EXPECT_EQ(c.panesBalanced ? 1u : 0u, qzfake::callsTo("MainWindow::balancePanes").size());
        // The emptied shell is given up through the display shell, exactly once. The test
        // therefore deletes only the target.
        ASSERT_EQ(1u, qzfake::callsTo("DisplayShell::deleteFrameworkWindow").size());
        EXPECT_FALSE(ZrInterface::isLive(own));
        delete target;
    }
}

// A shell without children has nobody to pass a drop to and refuses it.
TEST_F(ShellTest, DropsGoToTheChildStrictlyUnderThePoint) {
    Shell* empty = makeShell({0, 0, 0, 100, 100}, false);
    Partner palette(nullptr, kindToolPalette, 3, 1, {10, 10, 0});
    WindowPosition where{50, 50, 0};
    EXPECT_EQ(fwRefused, empty->acceptDrop(&where, 0, &palette));

    Shell* s = makeShell({100, 50, 0, 400, 300}, false);
    auto* main = new StandInMain(s, 3, 1, {100, 100, 0});
    s->setVisible(true);
    ASSERT_TRUE(waitViewable(main->widget()));
    Partner desk(nullptr, kindControlDesk, 3, 1, {10, 10, 0});
    Partner tool(nullptr, kindTool, 3, 1, {10, 10, 0});
    // The main window fills a shell at 100,50 of 400 by 300, so the points strictly inside run
    // from 101,51 to 499,349. An answer of 7 goes with one drop recorded by the main window, 0
    // with none. The desk row uses 0,0, outside the shell, because its kind skips the test of the
    // position.
    struct Case {
        ZrInterface* source;
        int x, y;
        int answer;
    } cases[] = {
        {&desk, 0, 0, 7},      // a control desk goes to the main window wherever it lands
        {&tool, 101, 51, 7},
        {&tool, 100, 200, 0},  // on the left edge
        {&tool, 200, 50, 0},   // on the top edge
        {&tool, 499, 349, 7},
        {&tool, 500, 200, 0},
    };
    for (const Case& c : cases) {
        // Each row counts its own drop only.
        main->drops.clear();
        WindowPosition at{c.x, c.y, 0};
        EXPECT_EQ(c.answer, s->acceptDrop(&at, s->shellWindow(), c.source)) << c.x << "," << c.y;
        EXPECT_EQ(c.answer == 7 ? 1u : 0u, main->drops.size()) << c.x << "," << c.y;
    }
}

// The shell does not close itself on request. A closable one calls the close callback with its
// client record and stays visible until that callback acts; the other is just withdrawn.
TEST_F(ShellTest, CloseRequestClosesAClosableShellAndWithdrawsAnOther) {
    Shell* closable = makeShell({10, 10, 0, 200, 100}, true);
    Shell* fixed = makeShell({300, 10, 0, 200, 100}, false);
    ASSERT_NE(nullptr, closable->closeClient);
    EXPECT_EQ(closable, closable->closeClient->window);
    EXPECT_EQ(_displayShellPtr, closable->closeClient->shell);
    EXPECT_EQ(nullptr, closable->closeClient->widget);
    for (Shell* s : {closable, fixed}) {
        s->setVisible(true);
        ASSERT_TRUE(waitViewable(s->shellWidget()));
        EXPECT_FALSE(s->isHidden());
    }
    clearCalls();
    ASSERT_TRUE(sendDeleteWindow(closable));
    ASSERT_TRUE(pumpUntil([] { return !qzfake::callsTo("closeCallbackFunction").empty(); }));
    // Recorded arguments are kept as text, so the pointer is formatted the same way before the
    // comparison. Argument 1 is the client data, after the widget.
    char client[32];
    snprintf(client, sizeof client, "%p", static_cast<void*>(closable->closeClient));
    EXPECT_EQ(client, qzfake::callsTo("closeCallbackFunction")[0].args[1]);
    EXPECT_FALSE(closable->isHidden());

    ASSERT_TRUE(sendDeleteWindow(fixed));
    EXPECT_TRUE(pumpUntil([&] { return fixed->isHidden(); }));
    // Still the one call from the closable shell: withdrawing the other must not reach the
    // callback.
    EXPECT_TRUE(qzfake::callsTo("closeCallbackFunction").size() == 1);
}

// The display shell deletes a closed shell from within the close callback:
// the callback and its client record go with the shell, nothing is left
// that the toolkit would call or read afterwards.
TEST_F(ShellTest, ShellDeletedByItsOwnCloseCallbackLeavesNothingBehind) {
    Shell* s = makeShell({10, 10, 0, 200, 100}, true);
    auto* main = new StandInMain(s, 3, 1, {100, 100, 0});
    s->setVisible(true);
    ASSERT_TRUE(waitViewable(s->shellWidget()));
    // Saved now, because the shell can't be asked for it once it is deleted.
    Window window = s->shellWindow();
    // Gives the faked callback a body that deletes the shell while the toolkit is still inside the
    // callback list of that shell's widget.
    qzfake::onCall<void, Widget, XtPointer, XtPointer>("closeCallbackFunction",
                                                       [](const void*, Widget, XtPointer client, XtPointer) {
                                                           delete static_cast<ClientType*>(client)->window;
                                                       });
    ASSERT_TRUE(sendDeleteWindow(s));
    ASSERT_TRUE(pumpUntil([&] { return !ZrInterface::isLive(s); }));
    // Xt puts off the second phase of destroying a widget until the running dispatch is over.
    // Pumping lets it finish, so a leftover reference would be used here and not after the test.
    pumpPending();
    EXPECT_FALSE(ZrInterface::isLive(main));
    EXPECT_EQ(nullptr, XtWindowToWidget(display(), window));
}

// The hidden state follows the window only once the events have been handled, so each change is
// awaited instead of read at once. Raising also shows a shell that was hidden.
TEST_F(ShellTest, ShowingHidingAndRaising) {
    Shell* s = makeShell({10, 10, 0, 200, 100}, false);
    EXPECT_TRUE(s->isHidden());
    s->setVisible(true);
    EXPECT_TRUE(pumpUntil([&] { return !s->isHidden(); }));
    s->setVisible(false);
    EXPECT_TRUE(pumpUntil([&] { return s->isHidden(); }));
    s->raise();
    EXPECT_TRUE(pumpUntil([&] { return !s->isHidden(); }));
    s->withdraw();
    EXPECT_TRUE(pumpUntil([&] { return s->isHidden(); }));

    s->setTitle("Second title");
    // A null title is ignored and the earlier one stays.
    s->setTitle(nullptr);
    EXPECT_STREQ("Second title", s->title());
    char* name = nullptr;
    // Asks the server for the name, to show that the title reached the window and not just the
    // object. Xlib allocates the returned string, so it is released with XFree.
    XFetchName(display(), s->shellWindow(), &name);
    EXPECT_STREQ("Second title", name);
    XFree(name);
    Pixmap icon = XCreatePixmap(display(), s->shellWindow(), 8, 8, 1);
    s->setIcon("Icon", icon);
    char* iconName = nullptr;
    Pixmap got = 0;
    s->getIcon(&iconName, &got);
    EXPECT_STREQ("Icon", iconName);
    EXPECT_EQ(icon, got);
    s->iconify();
    Boolean iconic = False;
    XtVaGetValues(s->shellWidget(), XtNiconic, &iconic, nullptr);
    EXPECT_TRUE(iconic);
    s->deiconify();
    XtVaGetValues(s->shellWidget(), XtNiconic, &iconic, nullptr);
    EXPECT_FALSE(iconic);
}

TEST_F(ShellTest, DeletingAShellDeletesItsWindowsAndItsTopLevelWidget) {
    Shell* s = makeShell({10, 10, 0, 400, 300}, true);
    auto* main = new StandInMain(s, 3, 1, {70, 100, 0});
    auto* palette = new Partner(s, kindToolPalette, 4, 1, {30, 100, 0});
    // Widget and window are noted before the delete, since they serve as keys for the lookups
    // afterwards.
    Widget top = s->shellWidget();
    Window window = s->shellWindow();
    // Without this check, the -1 expected after the delete would prove nothing: the widget might
    // never have had a record.
    ASSERT_NE(-1, widgetRecId(top));
    delete s;
    pumpPending();
    EXPECT_FALSE(ZrInterface::isLive(main));
    EXPECT_FALSE(ZrInterface::isLive(palette));
    EXPECT_EQ(-1, widgetRecId(top));
    EXPECT_EQ(nullptr, XtWindowToWidget(display(), window));
}

// The display shell's refusal reaches the caller through the status, while the object itself still
// exists. It must hold no widgets and no client record, although a box and closing were asked for,
// and deleting it in that state has to work.
TEST_F(ShellTest, RefusedShellKeepsNoWidgets) {
    qzfake::returns<int>("DisplayShell::addChild", fwAlreadyHeld);
    int status = 0;
    Shell* s = makeShell({10, 10, 0, 200, 100}, true, true, nullptr, "refused", &status);
    EXPECT_EQ(fwAlreadyHeld, status);
    EXPECT_EQ(nullptr, s->shellWidget());
    EXPECT_EQ(nullptr, s->workWidget());
    EXPECT_EQ(nullptr, s->closeClient);
    delete s;
    // A shell without a parent has no widget either; it still knows its kind and counts as hidden.
    Shell bare(nullptr);
    EXPECT_EQ(kindShell, bare.kind());
    EXPECT_EQ(nullptr, bare.shellWidget());
    EXPECT_TRUE(bare.isHidden());
}

}  // namespace
