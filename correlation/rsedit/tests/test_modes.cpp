// The editing modes of the installed editor, by X input: the root
// survives Delete Node, a node goes with its lines, a line to the node it
// starts from is refused with a warning, the selection is deleted, and a
// double click counts as a change even when its dialog is cancelled.
#include "editor_station.h"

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

class Modes : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        rs->Append_dnode(new ForwardCorrDnode());
        rs->Append_dnode(new BlockCorrDnode());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(kFile, out.str(), 0644);
        securityOff();
        start({kFile});
        FoundWidget g;
        ASSERT_TRUE(op().find(kFile, {}, "graph", &g, 60000));
        ASSERT_TRUE(op().moveAside("Templates"));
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
};

TEST_F(Modes, DeleteNodeSparesTheRootAndTakesAnotherNodeWithItsLine) {
    // Built from the file: Node 0 the root, Node 1 the Forward, Node 2 the Block.
    ASSERT_EQ((std::vector<std::string>{"Node 0", "Node 1", "Node 2"}), nodeNames());
    ASSERT_TRUE(choose(kFile, "Edit", "Delete Node"));
    op().click(node("Node 0"));
    usleep(700000);
    // Back in the normal mode: the next click only selects.
    op().click(node("Node 2"));
    usleep(700000);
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
    ASSERT_TRUE(choose(kFile, "Edit", "Connect Two Nodes"));
    op().click(node("Node 1"));
    usleep(700000);
    op().click(node("Node 1"));
    ASSERT_TRUE(answerBox("Warning:", "Return"));
    usleep(700000);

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
