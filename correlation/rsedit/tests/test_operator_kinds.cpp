// The operator's session with the installed editor, by X input alone, over
// the dialogs of the node kinds that set and test: each new node taken from
// the New menu under the root, its dialog filled through its fields and OK,
// the rule set saved; the engine reads every node back as typed, and the
// editor started again shows it.
#include "zrfielddnodes.h"  // before the X headers

#include "editor_station.h"

#include <algorithm>
#include <sstream>

#include "comparemibdnode.h"
#include "corrdnode.h"
#include "pagednode.h"
#include "setmibdnode.h"
#include "trapdnodes.h"
#include "zrcollcmpdnode.h"
#include "corrdef.h"
#include "eventattrdnode.h"
#include "globaldnodes.h"
#include "rulesetdnode.h"
#include "setstatednode.h"

namespace {

using namespace rseditstation;
using qzwstation::centreOf;
using qzwstation::FoundWidget;

const std::string kFile = "/usr/QZ/conf/rulesets/kinds.rs";

class Kinds : public Editor {
protected:
    std::vector<FoundWidget> graphNodes() {
        std::vector<FoundWidget> out;
        for (const qzwstation::RemoteShell& s : op().shells()) {
            if (s.title != kFile) continue;
            for (const qzwstation::RemoteWidget& w : s.widgets)
                if (w.name.rfind("Node ", 0) == 0 && w.widgetClass == "XmPushButton" && w.width > 0)
                    out.push_back({s, w});
        }
        return out;
    }
    ::testing::AssertionResult ok(const std::string& dialogTitle) {
        FoundWidget b;
        if (!op().find(dialogTitle, {"button_form"}, "ActionAreaRecPB", &b))
            return ::testing::AssertionFailure() << "no dialog " << dialogTitle;
        op().click(centreOf(b.widget));
        bool gone = qztest::eventually(
            [&] {
                for (const qzwstation::RemoteShell& s : op().shells())
                    if (s.title == dialogTitle) return false;
                return true;
            },
            20000);
        return gone ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << dialogTitle << " stays";
    }
    ::testing::AssertionResult clickRoot() {
        for (const FoundWidget& n : graphNodes())
            if (n.widget.name == "Node 0") {
                op().click(centreOf(n.widget));
                usleep(700000);
                return ::testing::AssertionSuccess();
            }
        return ::testing::AssertionFailure() << "no root";
    }
    void screenshotStep(const std::string& step) {
        qzgui::screenshotDisplay(xvfb_.display(),
                                 qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-" + step + ".png");
    }
};

// The nodes below the root, each once (a two-input node is met by its
// halves' shared record once).
std::vector<Dnode*> below(Dnode* root) {
    std::vector<Dnode*> out, todo{root};
    while (!todo.empty()) {
        Dnode* d = todo.back();
        todo.pop_back();
        if (d != root && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
        for (DnodeIterator it = d->children(); it(); ++it) todo.push_back(it());
    }
    return out;
}

// The node of the kind anywhere below the root: a hand's click that lands
// beside the root joins a new node under the node selected before, and it
// is kept all the same.
template <typename T>
T* under(RuleSet* rs) {
    for (Dnode* d : below(rs))
        if (T* t = dynamic_cast<T*>(d)) return t;
    return nullptr;
}

TEST_F(Kinds, EachNewNodesDialogIsFilledByHandAndTheFileKeepsIt) {
    securityOff();
    {
        CorrelationDef def;
        def.addDnode(new RuleSet());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(kFile, out.str(), 0644);
    }
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf",
                      "VERSION 1\nCATEGORY 0 \"Threshold Events\"\nENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
                      "linkDown {1.3.6.1.4.1.4242} 2 0 0 a 3 0\n",
                      0644);
    start({kFile});
    FoundWidget graph;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
    ASSERT_TRUE(op().moveAside("Templates"));

    const struct {
        const char* item;   // the New menu's entry
        const char* title;  // its dialog's
        std::vector<std::pair<const char*, const char*>> typed;
        const char* toggle = nullptr;  // clicked first
    } steps[] = {
        {"Set State", "Set State", {{"statevalue_text", "down"}, {"obselect_text", "Origin"}}},
        {"Set Global Variable", "Set Global Variable", {{"varname_text", "count"}, {"setglob_literal_text", "7"}}},
        {"Event Attributes", "Event Attributes", {{"attribute_text", "Community"}, {"value_text", "public"}}},
        {"Compare MIB", "Compare MIB Variable", {{"mibvarname_text", "sysDescr.0"}, {"valuetocompare_text", "x"}}},
        {"Set MIB Variable", "Set MIB Variable", {{"mibvarname_text", "sysContact.0"}, {"vardatatype_text", "s"}}},
        {"Query Global Variable", "Query Global Variable", {{"varname_text", "count"}, {"literal_text", "3"}},
         "queryglobal_literal_tog"},
        {"Set Database Field", "Set Database Field", {{"fieldname_text", "vendor"}, {"setdbf_literal_text", "acme"}}},
        {"Query Database Field", "Query Database Field", {{"fieldname_text", "vendor"}, {"qdbf_literal_text", "hp"}}},
        {"Query Kohort", "Kohort Query", {{"collcfm_coll_text", "routers"}}},
        {"Override", "Override", {}},
        {"Trap Settings", "Trap Settings", {}},
        {"Pager", "Pager", {{"userid_text", "oper1"}, {"message_text", "Router down"}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.item);
        ASSERT_TRUE(clickRoot());
        ASSERT_TRUE(choose(kFile, "New", s.item));
        if (s.toggle) {
            // A new query compares with an attribute: the literal is chosen.
            FoundWidget t;
            ASSERT_TRUE(op().find(s.title, {}, s.toggle, &t));
            op().click({t.widget.x + 10, t.widget.y + t.widget.height / 2});
            usleep(300000);
        }
        for (const auto& t : s.typed) ASSERT_TRUE(op().typeInto(s.title, {}, t.first, t.second)) << t.first;
        if (std::string(s.title) == "Trap Settings") {
            // The first enterprise of the list, by its line.
            FoundWidget list;
            ASSERT_TRUE(op().find(s.title, {}, "enterprise_sl", &list));
            op().click({list.widget.x + 20, list.widget.y + 8});
            usleep(500000);
        }
        screenshotStep(std::string("dialog-") + s.item);
        if (std::string(s.title) == "Pager") {
            // oper1 has no paging profile: said, and the node stored.
            FoundWidget b;
            ASSERT_TRUE(op().find(s.title, {"button_form"}, "ActionAreaRecPB", &b));
            op().click(centreOf(b.widget));
            ASSERT_TRUE(answerBox("Warning:", "Return"));
            ASSERT_TRUE(qztest::eventually(
                [&] {
                    for (const qzwstation::RemoteShell& sh : op().shells())
                        if (sh.title == "Pager") return false;
                    return true;
                },
                20000));
            continue;
        }
        ASSERT_TRUE(ok(s.title));
    }
    const size_t made = sizeof steps / sizeof *steps;
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == made + 1; }, 20000));
    ASSERT_TRUE(choose(kFile, "File", "Save"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            CorrelationDef def;
            return def.load(kFile.c_str()) == 0 && def.getRuleSet() && below(def.getRuleSet()).size() == made;
        },
        20000));
    ASSERT_TRUE(choose(kFile, "File", "Exit"));
    EXPECT_EQ(0, ended());

    CorrelationDef def;
    ASSERT_EQ(0, def.load(kFile.c_str()));
    RuleSet* rs = def.getRuleSet();
    ASSERT_NE(nullptr, rs);
    auto* state = under<SetStateDnode>(rs);
    ASSERT_NE(nullptr, state);
    EXPECT_STREQ("down", state->stateValue().c_str());
    EXPECT_STREQ("Origin", state->objectAttr().c_str());
    auto* global = under<SetGlobalDnode>(rs);
    ASSERT_NE(nullptr, global);
    EXPECT_STREQ("count", global->getVariableName());
    EXPECT_STREQ("7", global->getLiteralValue());
    auto* attr = under<EventAttrDnode>(rs);
    ASSERT_NE(nullptr, attr);
    EXPECT_STREQ("Community", attr->getAttributeName());
    EXPECT_STREQ("public", attr->getValue());
    auto* mib = under<CompareMIBDnode>(rs);
    ASSERT_NE(nullptr, mib);
    EXPECT_STREQ("sysDescr.0", mib->varName().c_str());
    EXPECT_STREQ("x", mib->compareValue().c_str());
    auto* set = under<SetMIBDnode>(rs);
    ASSERT_NE(nullptr, set);
    EXPECT_STREQ("sysContact.0", set->varName().c_str());
    auto* query = under<GVCompareDnode>(rs);
    ASSERT_NE(nullptr, query);
    EXPECT_STREQ("3", query->getLiteralValue());
    auto* field = under<SetZRFieldDnode>(rs);
    ASSERT_NE(nullptr, field);
    EXPECT_STREQ("acme", field->settings().value.c_str());
    auto* cmp = under<ZRFldCmpDnode>(rs);
    ASSERT_NE(nullptr, cmp);
    EXPECT_STREQ("hp", cmp->settings().value.c_str());
    auto* coll = under<ZRCollCmpDnode>(rs);
    ASSERT_NE(nullptr, coll);
    EXPECT_STREQ("routers", coll->collectionName().c_str());
    auto* over = under<OverrideCorrDnode>(rs);
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(99, over->getStatus());
    auto* trap = under<TrapIDDnode>(rs);
    ASSERT_NE(nullptr, trap);
    EXPECT_STREQ("acme labs", trap->getEnterpriseName());
    EXPECT_STREQ("1.3.6.1.4.1.4242", trap->getEnterpriseID());
    EXPECT_EQ(1, trap->getAllTraps());
    auto* page = under<PageDnode>(rs);
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("/usr/QZ/bin/pageAction oper1 Router down", page->actionText().c_str());
}

}  // namespace
