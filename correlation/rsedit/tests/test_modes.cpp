// The editing modes of the installed editor, by X input: the root
// survives Delete Node, a node goes with its lines, a line to the node it
// starts from is refused with a warning, the selection is deleted, a
// double click counts as a change even when its dialog is cancelled, a
// button-3 press on a line across a node opens the line's popup, and an
// arc end dragged onto a third node adds a line beside the dragged one.
// The tests without double clicks set the graph's double-click interval to
// nothing, so that two clicks in a row are two single ones.
#include "editor_station.h"

#include <cstdlib>
#include <functional>
#include <sstream>

#include "corrdef.h"
#include "corrdnode.h"
#include "rulesetdnode.h"

namespace {

using namespace rseditstation;
using qzwstation::centreOf;
using qzwstation::FoundWidget;
using qzwstation::Point;

const std::string kFile = "/usr/QZ/conf/rulesets/modes.rs";

// Single clicks only: the graph takes no two presses as a double click.
const std::string kSingleClicks = "/tmp/rsedit-single-clicks";

class Modes : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        qztest::writeFile(kSingleClicks, "ZrrsEdit*graph.doubleClickInterval: 0\n");
        securityOff();
    }
    // The rule set under the root: Node 1 the Forward, Node 2 the Block,
    // both the root's children or the Block the Forward's child.
    void open(bool doubleClicks, bool chain = false) {
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        auto* forward = new ForwardCorrDnode();
        rs->Append_dnode(forward);
        if (chain)
            forward->Append_dnode(new BlockCorrDnode());
        else
            rs->Append_dnode(new BlockCorrDnode());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(kFile, out.str(), 0644);
        if (doubleClicks)
            start({kFile});
        else
            start({kFile}, {"XENVIRONMENT=" + kSingleClicks});
        FoundWidget g;
        ASSERT_TRUE(op().find(kFile, {}, "graph", &g, 60000));
        ASSERT_TRUE(op().moveAside("Templates"));
    }
    // Saved, the rule set as the engine reads it: each node's kind and,
    // in brackets, its children's.
    static std::string savedTree() {
        CorrelationDef def;
        if (def.load(kFile.c_str()) != 0 || !def.getRuleSet()) return "";
        std::function<std::string(Dnode*)> walk = [&](Dnode* n) {
            std::string out = n->asRuleSet() ? "root" : n->asForwardCorrDnode() ? "Forward"
                                                    : n->asBlockCorrDnode()     ? "Block"
                                                                                : "other";
            if (n->childCount() == 0) return out;
            out += "(";
            DnodeIterator it = n->children();
            bool first = true;
            for (Dnode* c = it(); c; ++it, c = it()) {
                out += (first ? "" : " ") + walk(c);
                first = false;
            }
            return out + ")";
        };
        return walk(def.getRuleSet());
    }
    std::vector<std::string> nodeNames() {
        std::vector<std::string> out;
        for (const qzwstation::RemoteShell& s : op().shells())
            if (s.title == kFile)
                for (const qzwstation::RemoteWidget& w : s.widgets)
                    if (w.name.rfind("Node ", 0) == 0 && w.widgetClass == "XmPushButton" && w.width > 0)
                        out.push_back(w.name);
        return out;
    }
    Point node(const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(op().find(kFile, {"graph"}, name, &w)) << name;
        return centreOf(w.widget);
    }
    qzwstation::RemoteWidget box(const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(op().find(kFile, {"graph"}, name, &w)) << name;
        return w.widget;
    }
    // Button 3 pressed there; the hand moves down the menu it posts, as a
    // person's does, and lets go over its last entry.
    ::testing::AssertionResult popupLastEntry(Point at) {
        Display* d = op().display();
        XTestFakeMotionEvent(d, DefaultScreen(d), at.x, at.y, 0);
        XTestFakeButtonEvent(d, 3, True, 0);
        XSync(d, False);
        std::vector<Window> menus;
        const bool posted = qztest::eventually([&] { return !(menus = postedMenus()).empty(); }, 20000);
        XWindowAttributes a{};
        if (posted) {
            XGetWindowAttributes(d, menus.back(), &a);
            qzgui::screenshotDisplay(xvfb_.display(),
                                     qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + ".png");
            const Point entry{a.x + a.width / 2, a.y + a.height - 12};
            // Each step taken in by the editor before the next, so the menu
            // follows the pointer across its entries as a hand moves it.
            for (int step = 1; step <= 8; ++step) {
                XTestFakeMotionEvent(d, DefaultScreen(d), at.x + (entry.x - at.x) * step / 8,
                                     at.y + (entry.y - at.y) * step / 8, 0);
                takenIn();
            }
        }
        XTestFakeButtonEvent(d, 3, False, 0);
        XSync(d, False);
        if (!posted) return ::testing::AssertionFailure() << "no menu posted";
        if (!qztest::eventually([&] { return postedMenus().empty(); }, 20000))
            return ::testing::AssertionFailure() << "the menu stays";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Modes, AButtonThreePressOnALineAcrossANodeOpensTheLinePopup) {
    open(false);
    // The Block moved by hand (button 2) onto the middle of the line from
    // the root to the Forward.
    const Point root = node("Node 0"), forward = node("Node 1");
    const Point middle{(root.x + forward.x) / 2, (root.y + forward.y) / 2};
    op().drag(node("Node 2"), middle, 2, {}, 12);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const Point at = node("Node 2");
            return std::abs(at.x - middle.x) <= 2 && std::abs(at.y - middle.y) <= 2;
        },
        20000));
    // Over the line and the node: the line's popup, whose last entry is
    // Delete Line (the node's would be Delete, of the node).
    ASSERT_TRUE(popupLastEntry(middle));
    EXPECT_EQ((std::vector<std::string>{"Node 0", "Node 1", "Node 2"}), nodeNames());
    // Saved: the Forward, no longer joined to the root, is named in the
    // question, and Yes stores the rule set without it.
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(answerBox("Question:", "Return"));
    ASSERT_TRUE(qztest::eventually([&] { return savedTree() == "root(Block)"; }, 20000)) << savedTree();
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Modes, AnArcEndDraggedOntoAThirdNodeAddsALineAndKeepsTheDraggedOne) {
    open(false, true);
    // The line from the root to the Forward, taken near its Forward end
    // (outside both nodes) with button 2, and let go over the Block.
    const qzwstation::RemoteWidget from = box("Node 0"), to = box("Node 1");
    const Point a = centreOf(from), b = centreOf(to);
    auto inside = [](const qzwstation::RemoteWidget& w, double x, double y) {
        return x >= w.x - 3 && x <= w.x + w.width + 3 && y >= w.y - 3 && y <= w.y + w.height + 3;
    };
    double first = -1, last = -1;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0, x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
        if (inside(from, x, y) || inside(to, x, y)) continue;
        if (first < 0) first = t;
        last = t;
    }
    ASSERT_GE(first, 0) << "the two nodes leave no line between them";
    const double t = first + 0.75 * (last - first);
    const Point grip{int(a.x + t * (b.x - a.x)), int(a.y + t * (b.y - a.y))};
    op().drag(grip, node("Node 2"), 2, {}, 12);
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + ".png");
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(qztest::eventually([&] { return savedTree() == "root(Forward(Block) Block)"; }, 20000))
        << savedTree();
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Modes, DeleteNodeSparesTheRootAndTakesAnotherNodeWithItsLine) {
    open(false);
    // Built from the file: Node 0 the root, Node 1 the Forward, Node 2 the Block.
    ASSERT_EQ((std::vector<std::string>{"Node 0", "Node 1", "Node 2"}), nodeNames());
    ASSERT_TRUE(choose(kFile, "Edit", "Delete Node"));
    op().click(node("Node 0"));
    // Back in the normal mode: the next click only selects.
    op().click(node("Node 2"));
    EXPECT_EQ(3u, nodeNames().size());
    ASSERT_TRUE(choose(kFile, "Edit", "Delete Node"));
    op().click(node("Node 2"));
    ASSERT_TRUE(qztest::eventually([&] { return nodeNames().size() == 2; }, 20000));
    EXPECT_EQ((std::vector<std::string>{"Node 0", "Node 1"}), nodeNames());
    // Save: only the Forward is left under the root.
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            if (def.load(kFile.c_str()) != 0 || !def.getRuleSet()) return false;
            DnodeIterator it = def.getRuleSet()->children();
            return def.getRuleSet()->childCount() == 1 && it()->asForwardCorrDnode() != nullptr;
        },
        20000));
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Modes, ALineToItsOwnNodeIsRefusedAndTheSelectedNodeIsDeleted) {
    open(false);
    ASSERT_TRUE(choose(kFile, "Edit", "Connect Two Nodes"));
    op().click(node("Node 1"));
    op().click(node("Node 1"));
    ASSERT_TRUE(answerBox("Warning:", "Return"));

    // The Block selected, Delete Selected Nodes and Lines takes it.
    op().click(node("Node 2"));
    ASSERT_TRUE(choose(kFile, "Edit", "Delete Selected Nodes and Lines"));
    ASSERT_TRUE(qztest::eventually([&] { return nodeNames().size() == 2; }, 20000));
    // The deletion is a change: Exit asks, and No ends the editor.
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    ASSERT_TRUE(answerBox("Question:", "Escape"));
    EXPECT_EQ(0, ended());
}

TEST_F(Modes, ADoubleClickThenCancelStillCountsAsAChange) {
    open(true);
    op().click(node("Node 1"), 1, 2);
    // The Forward's dialog: OK, Cancel, Help.
    std::vector<FoundWidget> row = op().findAll("Forward", {"button_form"}, "ActionAreaRecPB");
    ASSERT_EQ(3u, row.size());
    op().click(centreOf(row[1].widget));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const qzwstation::RemoteShell& s : op().shells())
                if (s.title == "Forward") return false;
            return true;
        },
        20000));
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    // Asked about saving: the double click made the rule set changed.
    ASSERT_TRUE(answerBox("Question:", "Return"));   // Yes: saved, then the end
    EXPECT_EQ(0, ended());
    EXPECT_FALSE(qztest::readFile(kFile + ".BAK").empty());
}

TEST_F(Modes, TheWindowManagersCloseAsksAboutUnsavedChangesAsExitDoes) {
    open(true);
    // A change: a double click, its dialog cancelled.
    op().click(node("Node 1"), 1, 2);
    std::vector<FoundWidget> row = op().findAll("Forward", {"button_form"}, "ActionAreaRecPB");
    ASSERT_EQ(3u, row.size());
    op().click(centreOf(row[1].widget));
    FoundWidget g;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &g));
    // The close, as a window manager sends it to the main window.
    Display* dpy = op().display();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = g.shell.window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, g.shell.window, False, NoEventMask, &ev);
    XFlush(dpy);
    // Asked, not ended: No drops the change and ends the editor.
    ASSERT_TRUE(answerBox("Question:", "Escape"));
    EXPECT_EQ(0, ended());
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("Non Zero RC"));
}

}  // namespace
