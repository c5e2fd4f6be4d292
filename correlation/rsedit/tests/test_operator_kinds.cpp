// The operator's session with the installed editor, by X input alone, over
// a node of every kind: each joined to the root (from the New menu, or
// dragged from its template), its dialog filled through its fields and OK,
// the rule set saved; the engine reads every node back as typed, and the
// editor started again shows in each dialog what was typed.
#include "zrfielddnodes.h"  // before the X headers

#include "editor_chain.h"
#include "graph_hands.h"
#include "node_kinds.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "actiondnode.h"
#include "checkroutednode.h"
#include "comparemibdnode.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "eventattrdnode.h"
#include "globaldnodes.h"
#include "joindnodes.h"
#include "pagednode.h"
#include "rulesetdnode.h"
#include "setmibdnode.h"
#include "setstatednode.h"
#include "threshdnode.h"
#include "trapdnodes.h"
#include "userexitdnode.h"
#include "zrcollcmpdnode.h"

namespace {

using namespace rseditstation;
using qzwstation::centreOf;
using qzwstation::FoundWidget;

const std::string kFile = "/usr/QZ/conf/rulesets/kinds.rs";
// The trap configuration whose one trap the trap settings offer.
const char kLinkDownTraps[] =
    "VERSION 1\nCATEGORY 0 \"Threshold Events\"\nENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
    "linkDown {1.3.6.1.4.1.4242} 2 0 0 a 3 0\n";

// The editor's hands, started on a rule set of its root alone.
class ByHand : public GraphHands {
protected:
    using GraphHands::GraphHands;
};

class Kinds : public ByHand {
protected:
    Kinds() : ByHand(kFile) {}

    // The two-input node asks which of its inputs the root feeds; the
    // first is chosen already, and OK takes it.
    ::testing::AssertionResult answerInputs() {
        std::vector<FoundWidget> row = op().findAll("Multiple Input Node", {"button_form"}, "ActionAreaRecPB");
        if (row.empty()) return ::testing::AssertionFailure() << "no Multiple Input Node question";
        op().click(centreOf(row[0].widget));
        if (!qztest::eventually([&] { return !shown("Multiple Input Node"); }, 20000))
            return ::testing::AssertionFailure() << "the question stays";
        return ::testing::AssertionSuccess();
    }

};

// The node under the root of that kind.
Dnode* child(RuleSet* rs, const char* kind) {
    for (DnodeIterator it = rs->children(); it(); ++it)
        if (it()->typeName() == kind) return it();
    return nullptr;
}

std::string kindsUnder(RuleSet* rs) {
    std::vector<std::string> kinds;
    for (DnodeIterator it = rs->children(); it(); ++it) kinds.push_back(it()->typeName().c_str());
    std::sort(kinds.begin(), kinds.end());
    std::string out;
    for (const std::string& k : kinds) out += (out.empty() ? "" : " ") + k;
    return out;
}

TEST_F(Kinds, EveryKindJoinedToTheRootByHandKeepsWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kLinkDownTraps));

    for (const NodeKind& s : nodeKinds()) {
        SCOPED_TRACE(s.item);
        // The root selected alone: the new node joins it.
        ASSERT_TRUE(clickNode("Node 0"));
        if (s.dragged) {
            ASSERT_TRUE(dragTemplate(s.item));
        } else {
            ASSERT_TRUE(choose(kFile, "New", s.item));
        }
        if (s.twoInputs) {
            ASSERT_TRUE(answerInputs());
        }
        if (s.toggle) {
            FoundWidget t;
            ASSERT_TRUE(op().find(s.title, {}, s.toggle, &t));
            op().click({t.widget.x + 10, t.widget.y + t.widget.height / 2});
            takenIn();
        }
        for (const auto& t : s.typed) ASSERT_TRUE(op().typeInto(s.title, {}, t.first, t.second)) << t.first;
        if (s.picked) {
            const std::string prefix = s.picked;
            FoundWidget b, list;
            ASSERT_TRUE(op().find(s.title, {}, prefix + "_select_pb", &b));
            op().click(centreOf(b.widget));
            ASSERT_TRUE(op().find(s.pickTitle, {}, prefix + "_selection_list_w", &list));
            op().click({list.widget.x + 20, list.widget.y + 8}, 1, 2);
            takenIn();
            // The double click leaves the sub-dialog up; its OK fills the
            // field.
            ASSERT_TRUE(shown(s.pickTitle));
            ASSERT_TRUE(press(s.pickTitle));
            FoundWidget field;
            ASSERT_TRUE(op().find(s.title, {}, prefix + "_text", &field));
            std::string text;
            ASSERT_TRUE(op().readText(field, &text));
            EXPECT_EQ(s.pickedText, text);
        }
        if (s.add) {
            FoundWidget b;
            ASSERT_TRUE(op().find(s.title, {}, s.add, &b));
            op().click(centreOf(b.widget));
            takenIn();
        }
        if (std::string(s.title) == "Trap Settings") {
            // The first enterprise of the list, by its line.
            FoundWidget list;
            ASSERT_TRUE(op().find(s.title, {}, "enterprise_sl", &list));
            op().click({list.widget.x + 20, list.widget.y + 8});
            takenIn();
        }
        screenshotStep(std::string("dialog-") + slug(s.item));
        EXPECT_TRUE(qzgui::matchesGolden(std::string(RSEDIT_TEST_DIR) + "/golden/kinds-" + slug(s.item) + ".txt",
                                         tree(s.title)));
        if (std::string(s.title) == "Pager") {
            // oper1 has no paging profile: said, and the node stored.
            std::vector<FoundWidget> row = op().findAll(s.title, {"button_form"}, "ActionAreaRecPB");
            ASSERT_FALSE(row.empty());
            op().click(centreOf(row[0].widget));
            ASSERT_TRUE(answerBox("Warning:", "Return"));
            ASSERT_TRUE(qztest::eventually([&] { return !shown(s.title); }, 20000));
            continue;
        }
        ASSERT_TRUE(press(s.title));
    }
    const size_t made = nodeKinds().size();
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == made + 1; }, 20000));
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    std::string expected;
    {
        std::vector<std::string> kinds;
        for (const NodeKind& s : nodeKinds()) kinds.push_back(s.kind);
        std::sort(kinds.begin(), kinds.end());
        for (const std::string& k : kinds) expected += (expected.empty() ? "" : " ") + k;
    }
    std::string under;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            under = def.load(kFile.c_str()) == 0 && def.getRuleSet() ? kindsUnder(def.getRuleSet()) : "";
            return under == expected;
        },
        20000))
        << under;
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());

    // The engine reads the file with the settings typed.
    {
        CorrelationDef def;
        ASSERT_EQ(0, def.load(kFile.c_str()));
        RuleSet* rs = def.getRuleSet();
        ASSERT_NE(nullptr, rs);
        auto* state = dynamic_cast<SetStateDnode*>(child(rs, "SetState"));
        ASSERT_NE(nullptr, state);
        EXPECT_STREQ("down", state->stateValue().c_str());
        EXPECT_STREQ("Origin", state->objectAttr().c_str());
        auto* global = dynamic_cast<SetGlobalDnode*>(child(rs, "SetGlobal"));
        ASSERT_NE(nullptr, global);
        EXPECT_STREQ("count", global->getVariableName());
        EXPECT_STREQ("7", global->getLiteralValue());
        auto* attr = dynamic_cast<EventAttrDnode*>(child(rs, "EventAttr"));
        ASSERT_NE(nullptr, attr);
        EXPECT_STREQ("Community", attr->getAttributeName());
        EXPECT_STREQ("public", attr->getValue());
        auto* mib = dynamic_cast<CompareMIBDnode*>(child(rs, "CompareMIBDnode"));
        ASSERT_NE(nullptr, mib);
        EXPECT_STREQ("sysDescr.0", mib->varName().c_str());
        EXPECT_STREQ("x", mib->compareValue().c_str());
        auto* set = dynamic_cast<SetMIBDnode*>(child(rs, "SetMIBDnode"));
        ASSERT_NE(nullptr, set);
        EXPECT_STREQ("sysContact.0", set->varName().c_str());
        auto* query = dynamic_cast<GVCompareDnode*>(child(rs, "GVCompare"));
        ASSERT_NE(nullptr, query);
        EXPECT_STREQ("3", query->getLiteralValue());
        auto* field = dynamic_cast<SetZRFieldDnode*>(child(rs, "SetZRField"));
        ASSERT_NE(nullptr, field);
        EXPECT_STREQ("acme", field->settings().value.c_str());
        auto* cmp = dynamic_cast<ZRFldCmpDnode*>(child(rs, "ZRFldCmp"));
        ASSERT_NE(nullptr, cmp);
        EXPECT_STREQ("hp", cmp->settings().value.c_str());
        auto* coll = dynamic_cast<ZRCollCmpDnode*>(child(rs, "ZRQryColl"));
        ASSERT_NE(nullptr, coll);
        EXPECT_STREQ("routers", coll->collectionName().c_str());
        auto* over = dynamic_cast<OverrideCorrDnode*>(child(rs, "OverrideCorr"));
        ASSERT_NE(nullptr, over);
        EXPECT_EQ(99, over->getStatus());
        auto* trap = dynamic_cast<TrapIDDnode*>(child(rs, "TrapID"));
        ASSERT_NE(nullptr, trap);
        EXPECT_STREQ("acme labs", trap->getEnterpriseName());
        EXPECT_STREQ("1.3.6.1.4.1.4242", trap->getEnterpriseID());
        EXPECT_EQ(1, trap->getAllTraps());
        auto* page = dynamic_cast<PageDnode*>(child(rs, "Page"));
        ASSERT_NE(nullptr, page);
        EXPECT_STREQ("/usr/QZ/bin/pageAction oper1 Router down", page->actionText().c_str());
        auto* action = dynamic_cast<ActionDnode*>(child(rs, "Action"));
        ASSERT_NE(nullptr, action);
        EXPECT_STREQ("/usr/bin/logger kinds", action->actionText().c_str());
        auto* check = dynamic_cast<UserExitDnode*>(child(rs, "UserExit"));
        ASSERT_NE(nullptr, check);
        EXPECT_STREQ("false", check->command().c_str());
        EXPECT_EQ(10, check->waitInterval());
        EXPECT_EQ(0, check->exitValue());
        auto* thresh = dynamic_cast<EventThreshDnode*>(child(rs, "EventThresh"));
        ASSERT_NE(nullptr, thresh);
        EXPECT_EQ(5, thresh->getThreshCount());
        auto* route = dynamic_cast<CheckRouteDnode*>(child(rs, "CheckRoute"));
        ASSERT_NE(nullptr, route);
        EXPECT_STREQ("private", route->community().c_str());
        EXPECT_EQ(3, route->retries());
        EXPECT_EQ(161, route->remotePort());
        auto* join = dynamic_cast<AttrJoinDnode*>(child(rs, "AttrJoin"));
        ASSERT_NE(nullptr, join);
        EXPECT_EQ(1, join->pairCount());
        EXPECT_NE(nullptr, child(rs, "AttrDelay"));
    }

    // Started again: each node's dialog, opened by a double click, shows
    // what was typed; Cancel leaves it.
    securityOff();
    start({kFile});
    FoundWidget graph;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == made + 1; }, 20000));
    ASSERT_TRUE(op().moveAside("Templates"));
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const FoundWidget& n : graphNodes())
        if (n.widget.name != "Node 0") names.push_back(n.widget.name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(clickNode(name, 2));
        const NodeKind* opened = nullptr;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                for (const NodeKind& s : nodeKinds())
                    if (shown(s.title)) opened = &s;
                return opened != nullptr;
            },
            20000));
        SCOPED_TRACE(opened->title);
        EXPECT_TRUE(seen.insert(opened->title).second) << "opened twice";
        std::vector<std::pair<std::string, std::string>> shownAgain(opened->typed.begin(), opened->typed.end());
        if (opened->picked) shownAgain.push_back({std::string(opened->picked) + "_text", opened->pickedText});
        for (const auto& t : shownAgain) {
            if (opened->add) break;
            FoundWidget w;
            ASSERT_TRUE(op().find(opened->title, {}, t.first, &w)) << t.first;
            std::string text;
            ASSERT_TRUE(op().readText(w, &text)) << t.first;
            EXPECT_EQ(t.second, text) << t.first;
        }
        ASSERT_TRUE(press(opened->title, true));
    }
    EXPECT_EQ(made, seen.size());
    // A double click counts as a change: Exit asks, and No leaves the file.
    const std::string saved = qztest::readFile(kFile);
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    ASSERT_TRUE(answerBox("Question:", "Escape"));
    EXPECT_EQ(0, ended());
    EXPECT_EQ(saved, qztest::readFile(kFile));
}

// The chain trap settings, event attributes, forward, each joined under the
// one before by hand, run by the correlation daemon: a trap of the chosen
// enterprise with the typed specific number is forwarded; one of another
// enterprise, and one of another number, are not.
class ChainByHand : public ByHand {
protected:
    ChainByHand() : ByHand("/usr/QZ/conf/rulesets/chain.rs") {}
};

TEST_F(ChainByHand, ForwardsATrapMatchingBothNodesAndNoOther) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kLinkDownTraps));

    std::vector<std::string> before = nodeNames();
    ASSERT_TRUE(clickNode("Node 0"));
    ASSERT_TRUE(choose(file_, "New", "Trap Settings"));
    FoundWidget list;
    ASSERT_TRUE(op().find("Trap Settings", {}, "enterprise_sl", &list));
    op().click({list.widget.x + 20, list.widget.y + 8});
    takenIn();
    ASSERT_TRUE(press("Trap Settings"));
    const std::string trap = newNode(before);
    ASSERT_FALSE(trap.empty());

    before = nodeNames();
    ASSERT_TRUE(clickNode(trap));
    ASSERT_TRUE(choose(file_, "New", "Event Attributes"));
    ASSERT_TRUE(op().typeInto("Event Attributes", {}, "attribute_text", "Specific"));
    ASSERT_TRUE(op().typeInto("Event Attributes", {}, "value_text", "17"));
    ASSERT_TRUE(press("Event Attributes"));
    const std::string attr = newNode(before);
    ASSERT_FALSE(attr.empty());

    ASSERT_TRUE(clickNode(attr));
    ASSERT_TRUE(dragTemplate("Forward to event display"));
    ASSERT_TRUE(press("Forward"));
    screenshotStep("chain");
    ASSERT_TRUE(choose(file_, "File", "Save"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            if (def.load(file_.c_str()) != 0 || !def.getRuleSet()) return false;
            Dnode* t = child(def.getRuleSet(), "TrapID");
            Dnode* a = t && t->childCount() == 1 ? t->children()() : nullptr;
            Dnode* f = a && a->asEventAttrDnode() && a->childCount() == 1 ? a->children()() : nullptr;
            return f && f->asForwardCorrDnode();
        },
        20000));
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    EXPECT_EQ(0, ended());

    EditorChain chain;
    RunningChain running(chain);
    ASSERT_FALSE(HasFatalFailure());
    _MsgChannel client;
    ASSERT_EQ(111, chain.registerClient(client, "chain.rs"));
    // Sent in turn, each handled before the next: the first forward the
    // client gets is the one that matches both nodes.
    chain.snmptrapOf("1.3.6.1.4.1.9999", "other enterprise", 17);
    chain.snmptrap("other number", "10.1.2.3", 18);
    chain.snmptrap("both");
    ASSERT_GT(client.waitForData(30000), 0) << "nothing forwarded\n" << chain.engineLog();
    livechain::Forward f = chain.nextForward(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ("both", f.text);
    EXPECT_EQ(17, f.specific);
}

// A down-up pair built by hand: two trap settings under the root, each its
// own trap of the enterprise picked from the list, the pair under the first
// and a line drawn from the second into the pair's second input, a forward
// under the pair. The file holds the second trap feeding the pair's second
// half, where the engine waits for the up of a down.
class PairByHand : public ByHand {
protected:
    PairByHand() : ByHand("/usr/QZ/conf/rulesets/pair.rs") {}
};

TEST_F(PairByHand, TheLineIntoTheSecondInputFeedsThePairsSecondHalf) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly("VERSION 1\nCATEGORY 0 \"Faults\"\n"
                                            "ENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
                                            "linkDown {1.3.6.1.4.1.4242} 2 0 0 a 3 0\n"
                                            "linkUp {1.3.6.1.4.1.4242} 3 0 0 a 1 0\n"));
    GraphView g = view();

    std::string down, up, pair, forward;
    ASSERT_TRUE(g.newUnder("Node 0", "Trap Settings", "Trap Settings", &down));
    ASSERT_TRUE(g.pickTrap(1, 1));
    ASSERT_TRUE(g.press("Trap Settings"));
    ASSERT_TRUE(g.newUnder("Node 0", "Trap Settings", "Trap Settings", &up));
    ASSERT_TRUE(g.pickTrap(1, 2));
    ASSERT_TRUE(g.press("Trap Settings"));
    ASSERT_TRUE(g.newUnder(down, "Pass on Match", "Pass on Match", &pair));
    ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event1attr_text", "Origin"));
    ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event2attr_text", "Origin"));
    FoundWidget add;
    ASSERT_TRUE(op().find("Pass on Match", {}, "addPB", &add));
    op().click(centreOf(add.widget));
    takenIn();
    ASSERT_TRUE(g.press("Pass on Match"));
    ASSERT_TRUE(g.connect(up, pair, 2));
    ASSERT_TRUE(g.newUnder(pair, "Forward", "Forward", &forward));
    ASSERT_TRUE(g.press("Forward"));
    screenshotStep("pair");
    ASSERT_TRUE(choose(file_, "File", "Save"));

    std::string seen;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            if (def.load(file_.c_str()) != 0 || !def.getRuleSet()) return false;
            std::vector<TrapIDDnode*> traps;
            for (DnodeIterator it = def.getRuleSet()->children(); it(); ++it)
                if (it()->asTrapIDDnode()) traps.push_back(it()->asTrapIDDnode());
            seen = std::to_string(traps.size()) + " trap settings";
            if (traps.size() != 2 || traps[0]->childCount() != 1 || traps[1]->childCount() != 1) return false;
            seen = std::string(traps[0]->getGenericList()) + "/" + traps[1]->getGenericList();
            AttrJoinDnode* join = traps[0]->children()()->asAttrJoinDnode();
            if (join == nullptr) return false;
            seen += " pairs " + std::to_string(join->pairCount());
            return std::string(traps[0]->getGenericList()) == "2 " && std::string(traps[1]->getGenericList()) == "3 " &&
                   std::string(traps[0]->getSpecificList()) == "0 " && join->pairCount() == 1 &&
                   traps[1]->children()() == join->getBySlot(2) && join->childCount() == 1 &&
                   join->children()()->asForwardCorrDnode() != nullptr;
        },
        20000))
        << seen << "\n"
        << qztest::readFile(file_);
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

// The installed program carries the dialogs themselves, no stand-in.
TEST(KindsProgram, LinksTheRealDialogsAndNoFake) {
    qztest::RunResult r = qztest::runProgram({"/usr/bin/nm", "-C", "--defined-only", "/usr/QZ/bin/zrrsEdit"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    for (const char* real : {"ComparisonCfm::", "TrapSetCfm::", "PageCfm::", "CheckRtCfm::", "ThresholdCfm::"})
        EXPECT_NE(std::string::npos, r.out.find(real)) << real;
    for (const char* fake : {"qzfake::", "rseditstation::", "NodeDialogFixture"})
        EXPECT_EQ(std::string::npos, r.out.find(fake)) << fake;
}

}  // namespace
