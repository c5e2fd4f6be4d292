// The ruleset editor as the operator first meets it: the station installed
// and started by make run's scripts on a 1024x768 screen under make run's
// window manager, the editor started from the map program's Tools menu
// (its shipped registration), and then by the operator's hands alone a node
// of every kind joined to the root, one two-input node fed only through its
// second input with a node below it, every dialog's Help pressed and every
// dialog's place checked, the rule set saved, the editor left and started
// again from the menu on the same file, which saves again what the engine's
// store writes of the first save and is read back by that store.
#include "zrfielddnodes.h"  // before the X headers

#include "station/make_run_desk.h"
#include "graph_view.h"
#include "node_kinds.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "corrdef.h"
#include "corrdnode.h"
#include "joindnodes.h"
#include "rulesetdnode.h"

namespace {

using qzwstation::centreOf;
using qzwstation::FoundWidget;
using qzwstation::Point;
using rseditstation::GraphView;
using rseditstation::NodeKind;
using rseditstation::nodeKinds;
using rseditstation::slug;

const std::string kFile = "/usr/QZ/conf/rulesets/Default.rs";

// Which input of a node of two inputs the root feeds: the join through its
// second alone (the fault the store had, following first inputs only, lost
// it on saving), the other through its first.
int inputOf(const NodeKind& k) {
    if (!k.twoInputs) return 0;
    return std::string(k.kind) == "AttrJoin" ? 2 : 1;
}

// The root's children as the engine reads the file: each by its kind, a
// node reached through its second input as "<kind>.2", sorted.
std::string underRoot(const CorrelationDef& def) {
    std::vector<std::string> out;
    for (DnodeIterator it = const_cast<CorrelationDef&>(def).getRuleSet()->children(); it(); ++it) {
        Dnode* n = it();
        out.push_back(std::string(n->baseSlotDnode()->typeName().c_str()) + (n->slotNum() == 2 ? ".2" : ""));
    }
    std::sort(out.begin(), out.end());
    std::string s;
    for (const std::string& k : out) s += (s.empty() ? "" : " ") + k;
    return s;
}

class RulesetEditorFromTheMap : public qzwstation::MakeRunDesk {
protected:
    RulesetEditorFromTheMap() : MakeRunDesk("rsedit-menu-session") {}

    GraphView view() { return GraphView(op(), kFile); }

    // The editor from the Tools menu, its graph up.
    ::testing::AssertionResult startFromMenu() {
        ::testing::AssertionResult r = chooseOnMap({"Tools", "Ruleset Editor..."});
        if (!r) return r;
        FoundWidget graph;
        if (!op().find(kFile, {}, "graph", &graph, 60000)) return ::testing::AssertionFailure() << "no editor window";
        if (!op().find("Templates", {}, "form", &graph, 30000)) return ::testing::AssertionFailure() << "no Templates";
        return ::testing::AssertionSuccess();
    }

    // The dialog's place checked and its Help pressed (the row's last
    // button), the page shown and closed; the dialog stays up, with the
    // keyboard's focus again.
    void checkDialog(const std::string& title, const std::string& step) {
        EXPECT_TRUE(placed(step, {kFile, title}));
        std::vector<FoundWidget> row = op().findAll(title, {"button_form"}, "ActionAreaRecPB");
        ASSERT_GE(row.size(), 3u) << title << ": no Help in its row";
        EXPECT_TRUE(helpShown(title, centreOf(row.back().widget)));
        ASSERT_TRUE(shown(title)) << title << " went with its help";
        ASSERT_TRUE(focus(title));
    }

    // The status line under the graph.
    std::string status() {
        FoundWidget w;
        std::string text;
        if (op().find(kFile, {}, "status", &w)) op().readText(w, &text);
        return text;
    }
};

TEST_F(RulesetEditorFromTheMap, EveryKindDrawnSavedWithAJoinFedThroughInputTwoAndOpenedAgain) {
    ASSERT_TRUE(startFromMenu());
    EXPECT_TRUE(placed("editor", {kFile}));
    GraphView g = view();
    const size_t first = g.nodes().size();
    ASSERT_GE(first, 1u);

    // The editor's own Help: its menu's one item.
    FoundWidget w;
    ASSERT_TRUE(op().find(kFile, {"menu"}, "Help", &w));
    op().click(centreOf(w.widget));
    ASSERT_TRUE(op().find(kFile, {"helpSubmenu"}, "Help", &w));
    ASSERT_TRUE(helpShown(kFile, centreOf(w.widget), "Help: Ruleset Editor"));

    // The root's dialog.
    ASSERT_TRUE(g.clickNode("Node 0", 2));
    ASSERT_TRUE(windowShows("Ruleset"));
    checkDialog("Ruleset", "ruleset");
    ASSERT_TRUE(g.press("Ruleset"));

    std::string join;
    for (const NodeKind& k : nodeKinds()) {
        SCOPED_TRACE(k.item);
        const std::vector<std::string> before = g.nodeNames();
        ASSERT_TRUE(g.clickNode("Node 0"));
        if (k.dragged) {
            ASSERT_TRUE(g.dragTemplate(k.item));
        } else {
            ASSERT_TRUE(g.choose("New", k.item));
        }
        if (inputOf(k) != 0) {
            ASSERT_TRUE(windowShows("Multiple Input Node"));
            EXPECT_TRUE(placed("inputs-" + slug(k.item), {kFile, "Multiple Input Node"}));
            ASSERT_TRUE(g.answerInput(inputOf(k)));
        }
        ASSERT_TRUE(windowShows(k.title)) << k.title;
        const std::string made = g.newNode(before);
        ASSERT_FALSE(made.empty());
        if (inputOf(k) == 2) join = made;
        if (k.toggle) {
            FoundWidget t;
            ASSERT_TRUE(op().find(k.title, {}, k.toggle, &t));
            op().click({t.widget.x + 10, t.widget.y + t.widget.height / 2});
            g.takenIn();
        }
        for (const auto& t : k.typed) ASSERT_TRUE(op().typeInto(k.title, {}, t.first, t.second)) << t.first;
        if (k.picked) {
            const std::string prefix = k.picked;
            ASSERT_TRUE(op().clickWidget(k.title, {}, prefix + "_select_pb"));
            FoundWidget list;
            ASSERT_TRUE(op().find(k.pickTitle, {}, prefix + "_selection_list_w", &list));
            checkDialog(k.pickTitle, slug(k.pickTitle));
            op().click({list.widget.x + 20, list.widget.y + 8}, 1, 2);
            g.takenIn();
            ASSERT_TRUE(g.press(k.pickTitle));
        }
        if (k.add) {
            ASSERT_TRUE(op().clickWidget(k.title, {}, k.add));
        }
        if (std::string(k.title) == "Trap Settings") {
            ASSERT_TRUE(g.pickTrap(1, 1));
        }
        checkDialog(k.title, slug(k.item));
        if (std::string(k.title) == "Pager") {
            // oper1 has no paging profile: said, and the node kept.
            std::vector<FoundWidget> row = op().findAll(k.title, {"button_form"}, "ActionAreaRecPB");
            ASSERT_FALSE(row.empty());
            op().click(centreOf(row[0].widget));
            ASSERT_TRUE(answer("Warning:"));
            ASSERT_TRUE(windowGoes(k.title));
            continue;
        }
        ASSERT_TRUE(g.press(k.title));
    }
    // Below the join fed through its second input, a node of its own.
    ASSERT_FALSE(join.empty());
    std::string below;
    ASSERT_TRUE(g.newUnder(join, "Forward", "Forward", &below));
    ASSERT_TRUE(g.press("Forward"));
    const size_t made = first + nodeKinds().size() + 1;
    ASSERT_TRUE(qztest::eventually([&] { return g.nodes().size() == made; }, 20000)) << g.nodes().size();
    keep("drawn");

    ASSERT_TRUE(g.choose("File", "Save"));
    std::string said;
    EXPECT_TRUE(qztest::eventually([&] { return (said = status()).rfind("Saved " + kFile + " at ", 0) == 0; }, 30000))
        << said;
    keep("saved");
    std::string expected;
    {
        std::vector<std::string> all;
        for (const NodeKind& k : nodeKinds()) all.push_back(std::string(k.kind) + (inputOf(k) == 2 ? ".2" : ""));
        std::sort(all.begin(), all.end());
        for (const std::string& k : all) expected += (expected.empty() ? "" : " ") + k;
    }
    std::string under;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            under = def.load(kFile.c_str()) == 0 && def.getRuleSet() ? underRoot(def) : "";
            return under == expected;
        },
        20000))
        << under << "\n"
        << qztest::readFile(kFile);
    const std::string saved = qztest::readFile(kFile);
    ASSERT_TRUE(g.choose("File", "Exit"));
    ASSERT_TRUE(windowGoes(kFile));

    // Started again from the menu: the same nodes, and Save writes what was
    // read (nothing lost, no copy failing on a node it cannot reach).
    ASSERT_TRUE(startFromMenu());
    EXPECT_TRUE(placed("reopened", {kFile}));
    ASSERT_TRUE(qztest::eventually([&] { return g.nodes().size() == made; }, 30000)) << g.nodes().size();
    ASSERT_TRUE(g.choose("File", "Save"));
    EXPECT_TRUE(qztest::eventually([&] { return (said = status()).rfind("Saved " + kFile + " at ", 0) == 0; }, 30000))
        << said;
    keep("saved-again");
    // What the engine's store writes of the first save (its records
    // numbered afresh): nothing dropped, nothing added.
    {
        const std::string copy = "/tmp/first-save.rs";
        qztest::writeFile(copy, saved, 0644);
        CorrelationDef first;
        ASSERT_EQ(0, first.load(copy.c_str()));
        std::ostringstream again;
        first.store(again);
        EXPECT_EQ(again.str(), qztest::readFile(kFile));
    }
    ASSERT_TRUE(g.choose("File", "Exit"));
    ASSERT_TRUE(windowGoes(kFile));

    // The engine's store: the join reached through its second input, the
    // Forward below it.
    CorrelationDef def;
    ASSERT_EQ(0, def.load(kFile.c_str()));
    Dnode* part = nullptr;
    for (DnodeIterator it = def.getRuleSet()->children(); it(); ++it)
        if (it()->slotNum() == 2) part = it();
    ASSERT_NE(nullptr, part);
    Dnode* whole = part->baseSlotDnode();
    ASSERT_NE(nullptr, whole->asAttrJoinDnode());
    EXPECT_EQ(1, whole->asAttrJoinDnode()->pairCount());
    ASSERT_EQ(1, whole->childCount());
    EXPECT_NE(nullptr, whole->children()()->asForwardCorrDnode());
    EXPECT_TRUE(runLogClean());
}

}  // namespace
