// The operator's session with the installed editor, by X input alone: a
// rule set opened, nodes dragged from the templates and taken from the New
// menu, lines drawn and one deleted, dialogs filled, saved, and the editor
// started again on the file to find it all as it was left; then the file
// run by zrcorrd on a trap sent with snmptrap.
#include "editor_station.h"
#include "editor_chain.h"
#include "graph_view.h"

#include <X11/keysym.h>

#include <algorithm>
#include <sstream>

#include "actiondnode.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "rulesetdnode.h"
#include "userexitdnode.h"

namespace {

using namespace rseditstation;
using qzwstation::centreOf;
using qzwstation::FoundWidget;
using qzwstation::Point;

const std::string kFile = "/usr/QZ/conf/rulesets/session.rs";


class Session : public Editor {
protected:
    GraphView view() { return GraphView(op(), kFile); }
    std::vector<FoundWidget> graphNodes() { return view().nodes(); }
    // The shell's tree as names and classes, one line each, indented.
    std::string tree(const std::string& title) {
        for (const qzwstation::RemoteShell& s : op().shells()) {
            if (s.title != title) continue;
            std::ostringstream out;
            for (const qzwstation::RemoteWidget& w : s.widgets)
                out << std::string(2 * (w.path.size() - 1), ' ') << w.widgetClass << " " << w.name << "\n";
            return out.str();
        }
        return "";
    }
    ::testing::AssertionResult ok(const std::string& dialogTitle) { return view().press(dialogTitle); }
    Point inGraph(int x, int y) {
        FoundWidget g;
        EXPECT_TRUE(op().find(kFile, {}, "graph", &g));
        return {g.widget.x + x, g.widget.y + y};
    }
    ::testing::AssertionResult dragTemplate(const std::string& name, Point to) {
        FoundWidget t;
        if (!op().find("Templates", {}, name, &t)) return ::testing::AssertionFailure() << "no template " << name;
        op().drag(centreOf(t.widget), to, 2, {});
        return ::testing::AssertionSuccess();
    }
    Point nodeAt(const std::string& name) {
        for (const FoundWidget& n : graphNodes())
            if (n.widget.name == name) return centreOf(n.widget);
        ADD_FAILURE() << "no node " << name;
        return {};
    }
    // The kinds under the saved file's root, sorted.
    static std::string rootChildren() {
        CorrelationDef def;
        if (def.load(kFile.c_str()) != 0 || def.getRuleSet() == nullptr) return "";
        std::vector<std::string> kinds;
        for (DnodeIterator it = def.getRuleSet()->children(); it(); ++it) kinds.push_back(it()->typeName().c_str());
        std::sort(kinds.begin(), kinds.end());
        std::string out;
        for (const std::string& k : kinds) out += (out.empty() ? "" : " ") + k;
        return out;
    }
    void screenshotStep(const std::string& step) {
        qzgui::screenshotDisplay(xvfb_.display(),
                                 qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-" + step + ".png");
    }
};

TEST_F(Session, BuildsARuleSetByHandSavesItAndFindsItAgain) {
    securityOff();
    {
        CorrelationDef def;
        def.addDnode(new RuleSet());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(kFile, out.str(), 0644);
    }
    start({kFile});
    FoundWidget graph;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_EQ(1u, graphNodes().size());
    screenshotStep("1-opened");

    // With one node selected, a new node comes joined to it: the Inline
    // Action dragged from its template under the root, the Forward dragged
    // under the Inline Action, the Action from the New menu under the root,
    // the Block dragged under the Action. Each opens its dialog at once.
    // Node widgets are named by the graph's count and the kind: "Node 15"
    // is the Inline Action, "Node 9" the Forward, "Node 22" the Action,
    // "Node 45" the Block.
    op().click(nodeAt("Node 0"));
    ASSERT_TRUE(dragTemplate("Inline Action", inGraph(300, 60)));
    // The command fails; waited for, its exit code (1) is not 0, so the
    // event goes on to the Forward.
    ASSERT_TRUE(op().typeInto("Inline Action", {}, "command_text", "false"));
    ASSERT_TRUE(op().typeInto("Inline Action", {}, "timeout_text", "10"));
    ASSERT_TRUE(op().typeInto("Inline Action", {}, "command_rc_text", "0"));
    // The menu's button is a gadget, which the probe sees as part of the
    // menu: the menu's label is empty, so its left shows the button.
    FoundWidget menu;
    ASSERT_TRUE(op().find("Inline Action", {}, "opt_menu", &menu));
    // Pressed, the menu posts its pane with the current choice over the
    // button; the hand drags one entry down, to "Not Equal To", and lets go.
    const Point on{menu.widget.x + 60, menu.widget.y + menu.widget.height / 2};
    op().drag(on, {on.x, on.y + menu.widget.height - 6}, 1, {}, 12);
    ASSERT_TRUE(qztest::eventually([&] { return postedMenus().empty(); }, 20000)) << "the pane stays";
    takenIn();
    screenshotStep("2a-inline-action");
    EXPECT_TRUE(qzgui::matchesGolden(std::string(RSEDIT_TEST_DIR) + "/golden/session-inline-action.txt",
                                     tree("Inline Action")));
    ASSERT_TRUE(ok("Inline Action"));
    op().click(nodeAt("Node 15"));
    ASSERT_TRUE(dragTemplate("Forward to event display", inGraph(300, 200)));
    ASSERT_TRUE(ok("Forward"));
    op().click(nodeAt("Node 0"));
    ASSERT_TRUE(choose(kFile, "New", "Action"));
    ASSERT_TRUE(op().typeInto("Action", {}, "action_text", "/usr/bin/logger rule fired"));
    ASSERT_TRUE(ok("Action"));
    op().click(nodeAt("Node 22"));
    ASSERT_TRUE(dragTemplate("Do not forward to event display", inGraph(60, 420)));
    ASSERT_TRUE(ok("Block"));
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == 5; }, 20000)) << tree(kFile);
    screenshotStep("2-added");

    // One line too many, drawn by hand: root to Block. A hand takes its
    // time between the two nodes: two quick presses are a double click.
    ASSERT_TRUE(choose(kFile, "Edit", "Connect Two Nodes"));
    op().click(nodeAt("Node 0"));
    ASSERT_TRUE(pastDoubleClick(op().display()));
    op().click(nodeAt("Node 45"));
    screenshotStep("3-connected");
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(qztest::eventually([&] { return rootChildren() == "Action BlockCorr UserExit"; }, 20000))
        << rootChildren();

    // The extra line goes: Delete Line, then the middle of the line, which
    // runs straight from the root to the Block (the graph keeps its lines
    // out of the widget tree editres reads, so the point is worked out
    // from the two nodes it joins).
    ASSERT_TRUE(choose(kFile, "Edit", "Delete Line"));
    const Point root = nodeAt("Node 0"), block = nodeAt("Node 45");
    op().click({(root.x + block.x) / 2, (root.y + block.y) / 2});
    screenshotStep("3b-deleted");
    ASSERT_TRUE(pastDoubleClick(op().display()));

    // The rule set's default action: Pass.
    op().click(nodeAt("Node 0"), 1, 2);
    // The radio box's toggles are gadgets, which the probe sees as parts
    // of their box: "Pass" is its lower half.
    FoundWidget box;
    ASSERT_TRUE(op().find("Ruleset", {}, "forwardevent_box", &box));
    op().click({box.widget.x + 20, box.widget.y + box.widget.height * 3 / 4});
    ASSERT_TRUE(ok("Ruleset"));
    screenshotStep("4-edited");

    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            return def.load(kFile.c_str()) == 0 && def.getRuleSet() && def.getRuleSet()->getPassEvents() == 1;
        },
        20000));
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());

    // What the file holds: the root with the Inline Action and the Action
    // under it, the Forward under the Inline Action, the Block under the
    // Action, and the default action Pass.
    CorrelationDef def;
    ASSERT_EQ(0, def.load(kFile.c_str()));
    RuleSet* rs = def.getRuleSet();
    ASSERT_NE(nullptr, rs);
    EXPECT_EQ(1, rs->getPassEvents());
    std::vector<std::string> under;
    ActionDnode* action = nullptr;
    UserExitDnode* check = nullptr;
    for (DnodeIterator it = rs->children(); it(); ++it) {
        under.push_back(it()->typeName().c_str());
        if (it()->asActionDnode()) action = it()->asActionDnode();
        if (it()->asUserExitDnode()) check = it()->asUserExitDnode();
    }
    std::sort(under.begin(), under.end());
    EXPECT_EQ((std::vector<std::string>{"Action", "UserExit"}), under);
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ("/usr/bin/logger rule fired", action->actionText().c_str());
    ASSERT_EQ(1, action->childCount());
    EXPECT_NE(nullptr, action->children()()->asBlockCorrDnode());
    ASSERT_NE(nullptr, check);
    EXPECT_STREQ("false", check->command().c_str());
    EXPECT_EQ(10, check->waitInterval());
    EXPECT_EQ(0, check->exitValue());
    EXPECT_EQ(1, check->compareType());
    ASSERT_EQ(1, check->childCount());
    EXPECT_NE(nullptr, check->children()()->asForwardCorrDnode());

    // Started again on the file: the same four nodes and three lines.
    securityOff();
    start({kFile});
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == 5; }, 20000));
    ASSERT_TRUE(op().moveAside("Templates"));
    screenshotStep("5-reopened");
    EXPECT_TRUE(qzgui::matchesGolden(std::string(RSEDIT_TEST_DIR) + "/golden/session-reopened.txt", tree(kFile)));
    // The Inline Action's dialog shows what was typed.
    // The node's name after a load is its place in the file: each node's
    // dialog is opened until the Inline Action's shows, the others closed
    // by Cancel.
    FoundWidget inline_;
    bool found = false;
    for (const FoundWidget& n : graphNodes()) {
        if (n.widget.name == "Node 0") continue;
        op().click(centreOf(n.widget), 1, 2);
        if ((found = op().find("Inline Action", {}, "command_text", &inline_, 3000))) break;
        for (const char* other : {"Forward", "Action", "Block"}) {
            std::vector<FoundWidget> row = op().findAll(other, {"button_form"}, "ActionAreaRecPB", 2000);
            if (row.size() == 3) op().click(centreOf(row[1].widget));
        }
        ASSERT_TRUE(qztest::eventually(
            [&] { return !view().shown("Forward") && !view().shown("Action") && !view().shown("Block"); }, 20000));
        ASSERT_TRUE(pastDoubleClick(op().display()));
    }
    ASSERT_TRUE(found);
    std::string shown;
    ASSERT_TRUE(op().readText(inline_, &shown));
    EXPECT_EQ("false", shown);
    FoundWidget wait;
    ASSERT_TRUE(op().find("Inline Action", {}, "timeout_text", &wait));
    ASSERT_TRUE(op().readText(wait, &shown));
    EXPECT_EQ("10", shown);
    screenshotStep("6-inline-action-again");
    std::vector<FoundWidget> row = op().findAll("Inline Action", {"button_form"}, "ActionAreaRecPB");
    ASSERT_EQ(3u, row.size());
    op().click(centreOf(row[1].widget));
    // A double click counts as a change: Exit asks, and No leaves the file.
    const std::string saved = qztest::readFile(kFile);
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    ASSERT_TRUE(answerBox("Question:", "Escape"));
    EXPECT_EQ(0, ended());
    EXPECT_EQ(saved, qztest::readFile(kFile));

    // The saved file as the correlation daemon runs it: a client registered
    // for it gets a trap forwarded once, by the Forward under the Inline
    // Action (the Block under the Action holds nothing back it has not
    // passed, and the default action does not forward a handled event
    // again): the next forward is the next trap's.
    EditorChain chain;
    RunningChain running(chain);
    ASSERT_FALSE(HasFatalFailure());
    _MsgChannel client;
    ASSERT_EQ(111, chain.registerClient(client, "session.rs"));
    chain.snmptrap("first");
    ASSERT_GT(client.waitForData(30000), 0) << "nothing forwarded";
    livechain::Forward f = chain.nextForward(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ("first", f.text);
    EXPECT_EQ(17, f.specific);
    chain.snmptrap("second");
    ASSERT_GT(client.waitForData(30000), 0) << "nothing forwarded";
    f = chain.nextForward(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ("second", f.text);
}

}  // namespace
