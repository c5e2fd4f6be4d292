// The Kohort Editor as the operator meets it on the station make run
// starts: chosen from the map program's Tools menu, a Kohort defined in the
// rule dialog (a subnet worked out by Calculate, or a typed subnet negated),
// tested, saved, and read back from zrcold by zrUtil and in the editor's
// own text form; every window it opens checked for its place on the
// 1024x768 screen and every Help button pressed, its page shown and closed.
#include "station/make_run_desk.h"

#include <X11/keysym.h>

#include "AdminScreen.h"
#include "installed_station.h"

namespace {

using qzwstation::FoundWidget;

const std::string kEditor = "Kohort Editor";
const std::string kAdd = "Add Kohort";
const std::string kCalculate = "Calculate Subnet";
const std::string kName = "lab_nets";
const std::string kRule = "((IN_SUBNET 172.16.0.0) || (!(IN_SUBNET 10.1.0.0)))";

class KohortSession : public qzwstation::MakeRunDesk {
protected:
    KohortSession() : MakeRunDesk("kohort-session") {}

    // The definition dialog's kind chosen from its option menu: a press on
    // its button (a gadget filling the row's right) posts the pane, a click
    // on the item chooses it. A click within the double-click time of the
    // one that posted the pane ends that one and leaves the pane up, so the
    // item is clicked again while the pane stands.
    bool chooseKind(const std::string& dialog, const std::string& item) {
        FoundWidget row, choice;
        if (!op().find(dialog, {}, "opt_menu", &row)) return false;
        op().click({row.widget.x + row.widget.width * 3 / 4, row.widget.y + row.widget.height / 2});
        if (!op().find(dialog, {}, item, &choice)) return false;
        return qztest::eventually(
            [&] {
                op().click(qzwstation::centreOf(choice.widget));
                return !op().find(dialog, {}, item, &choice, 1000);
            },
            20000);
    }
    FoundWidget nth(const std::string& shell, const std::string& name, size_t n) {
        const std::vector<FoundWidget> all = op().findAll(shell, {}, name);
        EXPECT_GT(all.size(), n) << shell << ": " << name;
        return all.size() > n ? all[n] : FoundWidget();
    }
    bool answerTop(const std::string& title, KeySym key) { return zrsadmin_test::answerTop(op(), title, key); }
};

TEST_F(KohortSession, AKohortIsDefinedTestedAndSavedFromTheMapsMenuWithEveryHelpPage) {
    qzwstation::OperatorInput& h = op();
    ASSERT_TRUE(chooseOnMap({"Tools", "Kohort Editor..."}));
    ASSERT_TRUE(windowShows(kEditor)) << runLog();
    FoundWidget list;
    ASSERT_TRUE(h.find(kEditor, {}, "collection_list_w", &list));
    EXPECT_TRUE(placed("editor", {kEditor}));
    ASSERT_TRUE(helpShown(kEditor, {"button_form"}, "Help", "Help: Kohort Editor"));

    // Add...: the rule dialog, its name and description.
    ASSERT_TRUE(h.clickWidget(kEditor, {}, "Add..."));
    ASSERT_TRUE(windowShows(kAdd));
    EXPECT_TRUE(placed("rule-dialog", {kEditor, kAdd}));
    ASSERT_TRUE(helpShown(kAdd, {"action_form"}, "Help", "Help: Add or Modify Kohort"));
    ASSERT_TRUE(h.typeInto(nth(kAdd, "editable", 0), kName));
    ASSERT_TRUE(h.typeInto(nth(kAdd, "editable", 1), "the lab's networks"));

    // Definition 1: each kind's form shown and its Help pressed, then the
    // subnet that Calculate makes of an address and its mask.
    const std::string first = "Modify Definition 1:";
    h.clickWidget(nth(kAdd, "modify_button", 0));
    ASSERT_TRUE(windowShows(first));
    EXPECT_TRUE(placed("definition", {kEditor, kAdd, first}));
    const struct {
        const char* item;
        std::vector<std::string> row;
        const char* page;
    } kinds[] = {
        {"node_list_opt", {"node_list_form", "action_rc"}, "Help: Object List Definition"},
        {"attribute_opt", {"node_list_form", "action_rc"}, "Help: Attribute Definition"},
        {"collection_opt", {"node_list_form", "action_rc"}, "Help: Kohort Rule Definition"},
        {"subnet_opt", {"subnet_form", "action_rc"}, "Help: Subnet Definition"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.item);
        ASSERT_TRUE(chooseKind(first, kind.item));
        EXPECT_TRUE(placed(std::string("definition-") + kind.item, {kEditor, kAdd, first}));
        ASSERT_TRUE(helpShown(first, kind.row, "Help", kind.page));
    }
    FoundWidget calculate;
    ASSERT_TRUE(h.find(first, {"subnet_form"}, "Call_calculate_pb", &calculate));
    h.clickWidget(calculate);
    ASSERT_TRUE(windowShows(kCalculate));
    EXPECT_TRUE(placed("calculate", {kEditor, kAdd, first, kCalculate}));
    ASSERT_TRUE(helpShown(kCalculate, {"button_form"}, "Help", "Help: Calculate Subnet"));
    ASSERT_TRUE(h.typeInto(nth(kCalculate, "editable", 0), "172.16.5.9"));
    ASSERT_TRUE(h.typeInto(nth(kCalculate, "editable", 1), "255.255.240.0"));
    ASSERT_TRUE(h.clickWidget(kCalculate, {}, "calculate_pb"));
    FoundWidget calculated;
    ASSERT_TRUE(h.find(kCalculate, {}, "subnet text w", &calculated));
    std::string subnet;
    EXPECT_TRUE(qztest::eventually([&] { return h.readText(calculated, &subnet) && subnet == "172.16.0.0"; }, 10000))
        << subnet;
    keep("calculated");
    ASSERT_TRUE(h.clickWidget(kCalculate, {"button_form"}, "OK"));
    ASSERT_TRUE(windowGoes(kCalculate));
    ASSERT_TRUE(h.clickWidget(first, {"subnet_form", "action_rc"}, "OK"));
    ASSERT_TRUE(windowGoes(first));

    // Definition 2: a typed subnet, negated, joined to the first by Or.
    const std::string second = "Modify Definition 2:";
    h.clickWidget(nth(kAdd, "modify_button", 1));
    ASSERT_TRUE(windowShows(second));
    ASSERT_TRUE(chooseKind(second, "subnet_opt"));
    ASSERT_TRUE(h.typeInto(second, {"subnet_form"}, "editable", "10.1.0.0\n"));
    ASSERT_TRUE(windowGoes(second));
    // The row's Not sits left of its definition, the pair's Or right of And.
    FoundWidget line2, pair;
    ASSERT_TRUE(h.find(kAdd, {}, "Definition 2:", &line2));
    h.click({line2.widget.x - 35, line2.widget.y + line2.widget.height / 2});
    ASSERT_TRUE(h.find(kAdd, {"top_super_form", "top_frame", "form"}, "radio_box", &pair));
    h.click({pair.widget.x + pair.widget.width * 3 / 4, pair.widget.y + pair.widget.height / 2});
    keep("rule");

    // Test: the daemon evaluates the rule; no object of the station's
    // database lies in 10.1, so each one is listed. Nothing is saved yet.
    const std::string nodes = "Nodes in Kohort \"" + kName + "\"";
    ASSERT_TRUE(h.clickWidget(kAdd, {"action_form"}, "Test"));
    ASSERT_TRUE(windowShows("Question"));
    EXPECT_TRUE(placed("test-question", {kEditor, kAdd, "Question"}));
    ASSERT_TRUE(answerTop("Question", XK_Return));
    ASSERT_TRUE(windowShows(nodes)) << runLog();
    FoundWidget found;
    ASSERT_TRUE(h.find(nodes, {}, "resolve_list_w", &found));
    EXPECT_TRUE(placed("test", {kEditor, kAdd, nodes}));
    ASSERT_TRUE(helpShown(nodes, {"button_form"}, "Help", "Help: Nodes in Kohort"));
    ASSERT_TRUE(h.clickWidget(nodes, {"button_form"}, "Close"));
    ASSERT_TRUE(windowGoes(nodes));
    const qztest::RunResult before = installed::tool("zrUtil", {"g", kName});
    EXPECT_EQ(std::string::npos, before.out.find("IN_SUBNET")) << before.out;

    // OK saves it, once asked.
    ASSERT_TRUE(h.clickWidget(kAdd, {"action_form"}, "OK"));
    ASSERT_TRUE(windowShows("Question"));
    EXPECT_TRUE(placed("save-question", {kEditor, kAdd, "Question"}));
    ASSERT_TRUE(answerTop("Question", XK_Return));
    ASSERT_TRUE(windowGoes(kAdd));
    keep("saved");
    std::string held;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            held = installed::tool("zrUtil", {"g", kName}).out;
            return held.find(kRule) != std::string::npos;
        },
        20000))
        << held;

    // The editor reads it back: the list's line, opened in the text form
    // (the compound rule editor), whose rule is the one saved.
    ASSERT_TRUE(h.find(kEditor, {}, "collection_list_w", &list));
    h.click({list.widget.x + 20, list.widget.y + 10});
    // Editor Format: Text Editor. The pair's toggles are gadgets, which
    // the probe cannot place; they stand from the box's left, each as wide
    // as the wider one (about 120 pixels with its spacing), so the second's
    // label lies 160 pixels in.
    FoundWidget format;
    ASSERT_TRUE(h.find(kEditor, {}, "set_ed_radio_box", &format));
    h.click({format.widget.x + 160, format.widget.y + format.widget.height / 2});
    ASSERT_TRUE(h.clickWidget(kEditor, {}, "Modify..."));
    const std::string modify = "Modify Kohort";
    ASSERT_TRUE(windowShows(modify));
    EXPECT_TRUE(placed("compound-editor", {kEditor, modify}));
    const std::vector<FoundWidget> fields = h.findAll(modify, {}, "editable");
    ASSERT_EQ(3u, fields.size());
    std::string name, rule;
    EXPECT_TRUE(h.readText(fields[0], &name));
    EXPECT_EQ(kName, name);
    EXPECT_TRUE(h.readText(fields[2], &rule));
    EXPECT_EQ(kRule, rule);
    ASSERT_TRUE(helpShown(modify, {"button_form"}, "Help", "Help: Compound Rule Editor"));
    ASSERT_TRUE(h.clickWidget(modify, {"button_form"}, "Cancel"));
    ASSERT_TRUE(windowGoes(modify));

    // Close ends the editor; the Kohort stays with the daemon.
    ASSERT_TRUE(h.clickWidget(kEditor, {"button_form"}, "Close"));
    ASSERT_TRUE(windowGoes(kEditor));
    keep("closed");
    EXPECT_NE(std::string::npos, installed::tool("zrUtil", {"g", kName}).out.find(kRule));
    EXPECT_TRUE(runLogClean());
}

}  // namespace
