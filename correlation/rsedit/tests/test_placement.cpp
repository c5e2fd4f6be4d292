// The editor's windows where an operator on a 1024x768 screen can use them,
// under the window manager the station runs: the template palette beside
// the editor, not over it nor under it; the tallest node dialogs wholly on
// the screen with their OK row in view, each a transient of the editor and
// over it; a question box centred on the editor's window, not on the
// scrolled graph.
#include "graph_hands.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"
#include "require.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace rseditstation;
using qzwstation::FoundWidget;
using qzwstation::RemoteShell;

const char kTraps[] =
    "VERSION 1\nCATEGORY 0 \"Faults\"\nENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
    "linkDown {1.3.6.1.4.1.4242} 2 0 0 a 3 0\n";

const int kWidth = 1024, kHeight = 768;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool within(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
    bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
}

const Rect kScreen{0, 0, kWidth, kHeight};

class Placement : public GraphHands {
protected:
    Placement() : GraphHands("/usr/QZ/conf/rulesets/placed.rs") { screen_ = qzgui::ScreenSetup::sized(kWidth, kHeight); }

    void SetUp() override {
        GraphHands::SetUp();
        if (HasFatalFailure()) return;
        QZTEST_REQUIRE(access("/usr/bin/openbox", X_OK) == 0, "openbox", "tools/setup-deps.sh installs it");
        ASSERT_TRUE(wm_.start(xvfb_.display(), std::string(RSEDIT_SOURCE_ROOT) + "/tools/openbox/rc.xml"))
            << wm_.error();
        managed_ = true;
    }
    void TearDown() override {
        GraphHands::TearDown();
        wm_.stop();
    }

    // The window of that title as it is on the screen now, its frame not
    // counted; false when none shows.
    bool shellOf(const std::string& title, RemoteShell* out, Rect* at) {
        Display* dpy = op().display();
        for (const RemoteShell& s : op().shells())
            if (s.title == title) {
                XWindowAttributes a{};
                Window child = 0;
                if (!XGetWindowAttributes(dpy, s.window, &a) ||
                    !XTranslateCoordinates(dpy, s.window, DefaultRootWindow(dpy), 0, 0, &at->x, &at->y, &child))
                    return false;
                at->w = a.width;
                at->h = a.height;
                *out = s;
                return true;
            }
        return false;
    }
    Rect editor() {
        RemoteShell s;
        Rect r;
        shellOf(file_, &s, &r);
        editorWindow_ = s.window;
        return r;
    }

    // The dialog of that title, once it shows and has settled where the
    // window manager and the editor put it: wholly on the screen with its
    // frame's title bar, its OK button in view, a transient of the editor,
    // over the editor.
    void expectPlacedOver(const std::string& title, const std::string& okName) {
        const Rect ed = editor();
        RemoteShell dialog;
        Rect at, ok;
        bool found = false;
        const bool placed = qztest::eventually(
            [&] {
                if (!shellOf(title, &dialog, &at)) return false;
                found = false;
                for (const qzwstation::RemoteWidget& w : dialog.widgets)
                    if (w.name == okName && w.mapped) {
                        ok = {w.x, w.y, w.width, w.height};
                        found = true;
                        break;
                    }
                // Over the editor: its centre over the editor, or, taller
                // than the editor, across it, from below its bars where the
                // screen has the room.
                const int cx = at.x + at.w / 2;
                const bool over = ed.contains(cx, at.y + at.h / 2) ||
                                  (cx >= ed.x && cx < ed.x + ed.w && at.y < ed.y + ed.h && at.y + at.h >= ed.y + ed.h);
                return found && at.within(Rect{0, 20, kWidth, kHeight - 20}) && ok.within(kScreen) && over;
            },
            30000);
        EXPECT_TRUE(placed) << title << " at " << at << " (OK " << (found ? "at " : "missing ") << ok
                            << ") over the editor at " << ed << " on " << kScreen;
        Window owner = 0;
        EXPECT_TRUE(XGetTransientForHint(op().display(), dialog.window, &owner) && owner == editorWindow_)
            << title << " is no transient of the editor";
    }

    qzgui::WindowManager wm_;
    Window editorWindow_ = 0;
};

TEST_F(Placement, ThePaletteOpensBesideTheEditorAndBothAreWhollyOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps));
    Rect ed, palette;
    RemoteShell s;
    const bool apart = qztest::eventually(
        [&] {
            ed = editor();
            return shellOf("Templates", &s, &palette) && ed.w > 0 && !palette.overlaps(ed) &&
                   palette.within(kScreen) && ed.within(kScreen);
        },
        30000);
    screenshotStep("palette");
    EXPECT_TRUE(apart) << "palette at " << palette << ", editor at " << ed;
    // The graph keeps room for rows of nodes.
    EXPECT_GE(ed.h, 300) << ed;
}

// Where the operator's editor covers the palette (made as large as the
// screen), the palette, the editor's transient, is still over it: at once,
// after a click into the editor, and after the editor's Focus to Templates.
TEST_F(Placement, ThePaletteStaysOverTheEditorThatCoversIt) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps));
    Display* dpy = op().display();
    Rect ed, palette;
    RemoteShell editorShell, paletteShell;
    ASSERT_TRUE(qztest::eventually(
        [&] { return shellOf(file_, &editorShell, &ed) && shellOf("Templates", &paletteShell, &palette); }, 30000));
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(dpy, paletteShell.window, &owner) && owner == editorShell.window)
        << "the palette is no transient of the editor: its owner " << owner << ", the editor " << editorShell.window;
    XMoveResizeWindow(dpy, editorShell.window, 0, 20, kWidth, kHeight - 40);
    XSync(dpy, False);
    ASSERT_TRUE(qztest::eventually([&] { return editor().overlaps(palette) && shellOf("Templates", &paletteShell, &palette); },
                                   30000))
        << "editor at " << editor() << ", palette at " << palette;
    const qzwstation::Point middle{palette.x + palette.w / 2, palette.y + palette.h / 2};
    EXPECT_TRUE(qztest::eventually([&] { return op().onTopAt(paletteShell, middle); }, 30000))
        << "the editor covers the palette: editor at " << editor() << ", palette at " << palette;
    // A click into the editor's graph beside the palette.
    ed = editor();
    const qzwstation::Point graph{ed.x + 20, ed.y + ed.h - 20};
    ASSERT_FALSE(palette.contains(graph.x, graph.y)) << palette;
    op().click(graph);
    ASSERT_TRUE(op().clickSettled(editorShell.window));
    EXPECT_TRUE(qztest::eventually([&] { return op().onTopAt(paletteShell, middle); }, 30000))
        << "after a click into the editor, the editor covers the palette";
    ASSERT_TRUE(view().choose("Edit", "Focus to Templates"));
    EXPECT_TRUE(qztest::eventually([&] { return op().onTopAt(paletteShell, middle); }, 30000))
        << "after Focus to Templates, the editor covers the palette";
    screenshotStep("covered");
}

// Started from the map program (which hands on its connection window), the
// editor opens over the map's window, not at the corner where the map's
// window stands, with the palette beside it; all wholly on the screen.
TEST_F(Placement, StartedFromTheMapTheEditorOpensOverTheMapsWindowWithThePaletteBeside) {
    Display* dpy = op().display();
    // The map's window right of the middle: the editor, wider than half
    // the screen, comes over it as far as the screen's right edge lets it.
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 300, 100, 700, 520);
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps, {map.env()}));
    Rect ed, palette;
    qzgui::TopLevel under;
    RemoteShell s;
    const bool placed = qztest::eventually(
        [&] {
            ed = editor();
            for (const qzgui::TopLevel& w : qzgui::topLevelWindows(dpy))
                if (w.title == "Network Map") under = w;
            if (!shellOf("Templates", &s, &palette) || ed.w == 0) return false;
            const int cx = ed.x + ed.w / 2;
            // Its middle over the map's window, its frame at the screen's
            // right edge rather than the corner the window manager gives.
            return cx >= under.x && cx < under.x + under.width && ed.x + ed.w >= kWidth - 20 &&
                   !palette.overlaps(ed) && palette.within(kScreen) && ed.within(kScreen);
        },
        30000);
    screenshotStep("over-map");
    EXPECT_TRUE(placed) << "editor at " << ed << ", palette at " << palette << ", the map's window at "
                        << under.width << "x" << under.height << "+" << under.x << "+" << under.y;
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(dpy)), std::vector<std::string>{});
    map.close(dpy);
}

// Started from the map whose window stands at the screen's corner, as make
// run puts it, the editor, taller than the room under the map's bars,
// stands below the map's title and menu bar, made shorter to fit there.
TEST_F(Placement, StartedFromTheMapAtTheCornerTheEditorStandsBelowTheMapsBars) {
    Display* dpy = op().display();
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 0, 0, 640, 400);
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps, {map.env()}));
    EXPECT_EQ(qzgui::belowHeadFaults(dpy, file_, "Network Map", kWidth, kHeight), std::vector<std::string>{});
    screenshotStep("below-map-bars");
    map.close(dpy);
}

// The tallest node dialogs, each opened from the editor's menu as the
// operator does; a question box on the way (the input a two-input node is
// fed through) is placed over the editor too.
TEST_F(Placement, TallDialogsAndQuestionsOpenWhollyOnTheScreenOverTheEditor) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps));
    GraphView g = view();
    std::string trap;
    ASSERT_TRUE(g.newUnder("Node 0", "Trap Settings", "Trap Settings", &trap));
    expectPlacedOver("Trap Settings", "ActionAreaRecPB");
    screenshotStep("trap-settings");
    ASSERT_TRUE(g.pickTrap(1, 1));
    ASSERT_TRUE(g.press("Trap Settings"));

    struct Case {
        const char* item;
        const char* title;
    };
    const Case cases[] = {{"Pass on Match", "Pass on Match"}, {"Reset on Match", "Reset on Match"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(clickNode(trap));
        ASSERT_TRUE(choose(file_, "New", c.item));
        ASSERT_TRUE(qztest::eventually([&] { return shown("Multiple Input Node"); }, 20000));
        expectPlacedOver("Multiple Input Node", "ActionAreaRecPB");
        ASSERT_TRUE(g.press("Multiple Input Node"));
        ASSERT_TRUE(qztest::eventually([&] { return shown(c.title); }, 20000));
        expectPlacedOver(c.title, "ActionAreaRecPB");
        screenshotStep(std::string(c.item) == "Pass on Match" ? "pass-on-match" : "reset-on-match");
        ASSERT_TRUE(g.press(c.title, true));
        ASSERT_TRUE(qztest::eventually([&] { return !shown(c.title); }, 20000));
    }

    // The rule set changed: Exit asks whether to save it, in a box centred
    // on the editor's window (the graph under it is taller than the part
    // the window shows). A modal box does not answer editres: it is found
    // by its title.
    for (int i = 0; i < 3; ++i) {
        std::string forward;
        ASSERT_TRUE(g.newUnder("Node 0", "Forward", "Forward", &forward));
        ASSERT_TRUE(g.press("Forward"));
    }
    ASSERT_TRUE(choose(file_, "Edit", "Refresh Layout"));
    FoundWidget graph, clip;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return op().find(file_, {}, "graph", &graph) && op().find(file_, {"graphSW"}, "ClipWindow", &clip) &&
                   graph.widget.height > clip.widget.height + 100;
        },
        30000))
        << "the graph (" << graph.widget.height << " high) fits its window (" << clip.widget.height << ")";
    const Rect ed = editor();
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    Rect box;
    const bool centred = qztest::eventually(
        [&] {
            qztest::RunResult r = xdotool({"search", "--onlyvisible", "--name", "^Question:$"});
            const std::string id = r.out.substr(0, r.out.find('\n'));
            if (r.exitCode() != 0 || id.empty()) return false;
            Display* dpy = op().display();
            const Window w = std::stoul(id);
            XWindowAttributes a{};
            Window child = 0;
            if (!XGetWindowAttributes(dpy, w, &a) ||
                !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &box.x, &box.y, &child))
                return false;
            box.w = a.width;
            box.h = a.height;
            // Within the window manager's frame of the centre.
            return box.within(kScreen) && std::abs(box.x + box.w / 2 - (ed.x + ed.w / 2)) <= 40 &&
                   std::abs(box.y + box.h / 2 - (ed.y + ed.h / 2)) <= 40;
        },
        30000);
    screenshotStep("question");
    EXPECT_TRUE(centred) << "question at " << box << ", the editor at " << ed;
    EXPECT_TRUE(answerBox("Question:", "Escape"));
}

}  // namespace
