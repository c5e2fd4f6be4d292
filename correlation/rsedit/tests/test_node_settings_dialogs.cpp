// Set State, Override, Set MIB Variable and Compare MIB Variable over the
// engine's nodes: what each shows, what OK stores, what Cancel and the
// window manager's close leave alone, and the MIB browser started without
// waiting, collected by its pid.
#include "node_dialog_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fstream>

#include "ChildWatch.h"
#include "comparemibdnode.h"
#include "corrdnode.h"
#include "setmibdnode.h"
#include "setstatednode.h"

namespace {

using rseditdoc::NodeDialogTest;

// Opens the settings dialogs over a rule set of seven nodes and compares widgets, nodes and the
// saved file. SetUp gives the nodes distinct labels, and the tests use a label as the key both to
// open a dialog and to find the node behind it, so retyping the comment changes the key. Some
// nodes hold ordinary values, others are left fresh or given codes that no button has. The last
// tests follow the child processes that the MIB browser button starts, up to their collection by
// ChildWatch.
class Settings : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        load([](RuleSet* rs) {
            auto* state = new SetStateDnode();
            state->setLabel(zrcString("state set"));
            state->setStateValue("down");
            state->setObjectAttr("Origin");
            rs->Append_dnode(state);
            auto* fresh = new SetStateDnode();
            fresh->setLabel(zrcString("Set Corr State"));
            rs->Append_dnode(fresh);
            auto* over = new OverrideCorrDnode();
            over->setLabel(zrcString("overridden"));
            rs->Append_dnode(over);
            auto* odd = new OverrideCorrDnode();
            odd->setLabel(zrcString("odd codes"));
            // Neither 8 nor 7 has a button in its menu, so both menus fall back to their
            // no-override entry, and a bare OK turns both codes into 99.
            odd->setStatus(8);
            odd->setSeverity(7);
            rs->Append_dnode(odd);
            auto* set = new SetMIBDnode();
            set->setLabel(zrcString("sets it"));
            set->setVarName("sysContact.0");
            set->setVarType("octetstring");
            set->setTargetAttr("3");
            set->setCommunity("private");
            set->setSetValue("ops");
            rs->Append_dnode(set);
            auto* cmp = new CompareMIBDnode();
            cmp->setLabel(zrcString("compares it"));
            cmp->setVarName("ifOperStatus.2");
            cmp->setTargetAttr("Origin");
            cmp->setCommunity("public");
            cmp->setCompareValue("1");
            // Code 3 is the one shown as lessthan_pb; the OK test moves it to 4,
            // greaterthanoreq_pb.
            cmp->setCompareType(3);
            rs->Append_dnode(cmp);
            auto* oddCmp = new CompareMIBDnode();
            oddCmp->setLabel(zrcString("odd compare"));
            // No operator button has code 9; the dialog shows equalto_pb instead and OK then
            // stores 0.
            oddCmp->setCompareType(9);
            rs->Append_dnode(oddCmp);
        });
    }
    std::string title(Widget shell) {
        char* t = nullptr;
        XtVaGetValues(shell, XmNtitle, &t, nullptr);
        // The title belongs to the shell and is copied into the string here; a null one reads as
        // empty.
        return t ? t : "";
    }
};

TEST_F(Settings, EachDialogShowsItsNode) {
    const struct {
        const char* label;
        const char* shellName;
        const char* title;
        std::vector<std::pair<const char*, const char*>> texts;
        // The button expected in each option menu, by the menu's position: for the override,
        // status is 0 and severity is 1. An empty list skips the check.
        std::vector<const char*> menus;
    } cases[] = {
        {"state set", "setstate_dialog", "Set State", {{"*statevalue_text", "down"}, {"*obselect_text", "Origin"}}, {}},
        {"Set Corr State", "setstate_dialog", "Set State", {{"*statevalue_text", ""}, {"*obselect_text", ""}}, {}},
        // A new override node holds 99 for both; codes no button has show
        // "*no override*".
        {"overridden", "override_dialog", "Override", {}, {"nooverride1_pb", "nooverride2_pb"}},
        {"odd codes", "override_dialog", "Override", {}, {"nooverride1_pb", "nooverride2_pb"}},
        {"sets it",
         "setmibv_dialog",
         "Set MIB Variable",
         {{"*mibvarname_text", "sysContact.0"},
          {"*vardatatype_text", "octetstring"},
          {"*setmibv_obselect_text", "3"},
          {"*commname_text", "private"},
          {"*valuetobeset_text", "ops"}},
         {}},
        {"compares it",
         "comparemibv_dialog",
         "Compare MIB Variable",
         {{"*mibvarname_text", "ifOperStatus.2"},
          {"*comparemibv_obselect_text", "Origin"},
          {"*commname_text", "public"},
          {"*valuetocompare_text", "1"}},
         {"lessthan_pb"}},
        {"odd compare", "comparemibv_dialog", "Compare MIB Variable", {}, {"equalto_pb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(c.label);
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ(c.shellName, XtName(shell));
        EXPECT_EQ(c.title, title(shell));
        for (const auto& t : c.texts) EXPECT_EQ(t.second, text(shell, t.first)) << t.first;
        for (size_t m = 0; m < c.menus.size(); ++m) EXPECT_EQ(c.menus[m], shownIn(shell, int(m)));
        EXPECT_EQ(c.label, text(shell, "*des_text"));
        press(shell, 1);
    }
}

TEST_F(Settings, OkStoresWhatWasChosenAndTypedAndShowsItAgain) {
    // The set-state node.
    Widget shell = openDialog("state set");
    type(shell, "*statevalue_text", "up");
    type(shell, "*obselect_text", "12");
    // The line break is stored as a space, so the node's label becomes "one two" and the lookup
    // below has to use that instead of "state set".
    type(shell, "*des_text", "one\ntwo");
    // Cleared just before OK, so that a modified flag of 1 afterwards can only come from this
    // press and not from loading or typing.
    doc_->setModified(0);
    press(shell, 0);
    EXPECT_EQ(1, doc_->isModified());
    auto* state = dnodeOf<SetStateDnode>("one two");
    ASSERT_NE(nullptr, state);
    EXPECT_STREQ("up", state->stateValue().c_str());
    EXPECT_STREQ("12", state->objectAttr().c_str());

    // The override: each menu's choice stored as its code.
    const struct {
        // The two menus have separate code scales: critical1_pb stores status 6, while
        // critical2_pb stores severity 4. The no-override row comes last, which leaves 99 in the
        // node for the check on the reloaded file at the end.
        const char* status;
        const char* severity;
        int statusCode, severityCode;
    } choices[] = {{"acknowledged_pb", "major_pb", 3, 5},
                   {"user2_pb", "cleared_pb", 4, 0},
                   {"marginal_pb", "critical2_pb", 5, 4},
                   {"critical1_pb", "indeterminate_pb", 6, 1},
                   {"nooverride1_pb", "nooverride2_pb", 99, 99}};
    // Looked up once, because the loop leaves the label alone and OK changes this same node in
    // place.
    auto* over = dnodeOf<OverrideCorrDnode>("overridden");
    for (const auto& c : choices) {
        SCOPED_TRACE(c.status);
        shell = openDialog("overridden");
        choose(shell, c.status, 0);
        choose(shell, c.severity, 1);
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_EQ(c.statusCode, over->getStatus());
        EXPECT_EQ(c.severityCode, over->getSeverity());
        // Opened again to test the other direction, from stored code to shown button: 3 and 5 must
        // come back as acknowledged_pb and major_pb.
        shell = openDialog("overridden");
        EXPECT_EQ(c.status, shownIn(shell, 0));
        EXPECT_EQ(c.severity, shownIn(shell, 1));
        press(shell, 1);
    }
    // OK without a choice stores what an unknown code showed as.
    press(openDialog("odd codes"), 0);
    // The node held 8 and 7 until this OK: what is stored is the code of the button on show, not
    // the code that was loaded.
    EXPECT_EQ(99, dnodeOf<OverrideCorrDnode>("odd codes")->getStatus());
    EXPECT_EQ(99, dnodeOf<OverrideCorrDnode>("odd codes")->getSeverity());

    // Set MIB: every text as typed, empty ones empty.
    shell = openDialog("sets it");
    type(shell, "*mibvarname_text", "sysLocation.0");
    type(shell, "*vardatatype_text", "");
    type(shell, "*commname_text", "secret");
    type(shell, "*valuetobeset_text", "room 4");
    press(shell, 0);
    auto* set = dnodeOf<SetMIBDnode>("sets it");
    ASSERT_NE(nullptr, set);
    EXPECT_STREQ("sysLocation.0", set->varName().c_str());
    EXPECT_EQ("", str(set->varType()));
    EXPECT_STREQ("secret", set->community().c_str());
    EXPECT_STREQ("room 4", set->setValue().c_str());
    // The object source was not touched in the dialog, so OK has to write back the 3 it was loaded
    // with.
    EXPECT_STREQ("3", set->targetAttr().c_str());

    // Compare MIB: the operator by its button; an unknown one stored as 0.
    shell = openDialog("compares it");
    type(shell, "*valuetocompare_text", "2");
    choose(shell, "greaterthanoreq_pb");
    press(shell, 0);
    auto* cmp = dnodeOf<CompareMIBDnode>("compares it");
    EXPECT_STREQ("2", cmp->compareValue().c_str());
    EXPECT_EQ(4, cmp->compareType());
    EXPECT_STREQ("Origin", cmp->targetAttr().c_str());
    press(openDialog("odd compare"), 0);
    EXPECT_EQ(0, dnodeOf<CompareMIBDnode>("odd compare")->compareType());

    // And the file carries it all to the engine.
    ASSERT_TRUE(doc_->fileSave());
    // A separate definition read from the saved file, so the checks below see what was written and
    // not the nodes still in memory.
    CorrelationDef def;
    ASSERT_EQ(0, def.load(path_.c_str()));
    auto* back = reloaded<CompareMIBDnode>(def, "compares it");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(4, back->compareType());
    EXPECT_STREQ("ifOperStatus.2", back->varName().c_str());
    auto* backSet = reloaded<SetMIBDnode>(def, "sets it");
    ASSERT_NE(nullptr, backSet);
    EXPECT_STREQ("secret", backSet->community().c_str());
    auto* backOver = reloaded<OverrideCorrDnode>(def, "overridden");
    ASSERT_NE(nullptr, backOver);
    EXPECT_EQ(99, backOver->getStatus());
}

TEST_F(Settings, EmptiedCommentsClearAllButTheCompareMibNode) {
    // Each pair is a node's label and the comment expected once the field has been emptied and
    // stored; the compare node alone keeps its old text.
    expectEmptiedComments({{"state set", ""}, {"overridden", ""}, {"sets it", ""}, {"compares it", "compares it"}});
}

TEST_F(Settings, CancelAndTheWindowManagersCloseStoreNothing) {
    expectDismissStoresNothing({"state set", "overridden", "sets it", "compares it"}, [&](Widget shell) {
        // One list serves all four dialogs: field gives null for a text the dialog lacks, and that
        // name is skipped. The override has none of the first three, so its status menu is changed
        // as well.
        for (const char* f : {"*statevalue_text", "*mibvarname_text", "*commname_text", "*des_text"})
            if (field(shell, f)) type(shell, f, "typed");
        if (std::string(XtName(shell)) == "override_dialog") choose(shell, "user1_pb", 0);
    });
}

TEST_F(Settings, ObjectSourcesAreChosenInTheirSubDialogAndTypedOnlyWhereTheFieldTakesIt) {
    const struct {
        const char* label;
        const char* button;
        const char* sub;
        const char* field;
        bool typed;
    } cases[] = {
        {"state set", "*obselect_select_pb", "obselect_dialog", "*obselect_text", true},
        {"sets it", "*setmibv_obselect_select_pb", "setmibv_obselect_dialog", "*setmibv_obselect_text", false},
        {"compares it", "*comparemibv_obselect_select_pb", "comparemibv_obselect_dialog", "*comparemibv_obselect_text",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(c.label);
        // Of the three, only the Set State field can be typed into; the two MIB fields get their
        // value through the sub-dialog alone.
        EXPECT_EQ(c.typed, bool(XmTextGetEditable(field(shell, c.field))));
        activate(shell, c.button);
        Widget sub = field(shell, c.sub);
        ASSERT_NE(nullptr, sub);
        // Pressed again: still one.
        activate(shell, c.button);
        int subs = 0;
        // Xt destroys in two phases, and a widget marked for destruction can still be in the popup
        // list, so those are not counted.
        for (Widget w : popupsOf(shell)) subs += std::string(XtName(w)) == c.sub && !w->core.being_destroyed;
        EXPECT_EQ(1, subs);
        std::vector<Widget> lists;
        // The list's name is built from the sub-dialog's by cutting the seven characters of
        // "_dialog": "setmibv_obselect_dialog" gives "setmibv_obselect_selection_list_w".
        collect(sub, (std::string(c.sub).substr(0, std::string(c.sub).size() - 7) + "_selection_list_w").c_str(), lists);
        ASSERT_EQ(1u, lists.size());
        pick(lists[0], "12", true);
        pumpPending();
        subOk(sub);
        EXPECT_EQ("12", text(shell, c.field));
        // Nothing selected: OK there empties the field.
        activate(shell, c.button);
        // Looked up again by name, since the press just before may have built a new sub-dialog and
        // the earlier pointer may be stale.
        subOk(field(shell, c.sub));
        EXPECT_EQ("", text(shell, c.field));
        // Closing the owner with the sub-dialog open closes both.
        activate(shell, c.button);
        dismiss(labelled(c.label), shell, false);
        std::string kind = std::string(c.sub).substr(0, std::string(c.sub).size() - 7);
        // Asked by kind, the same name without "_dialog", because the widget itself may be gone
        // once its owner has closed.
        EXPECT_FALSE(SelectionDialog::isOpen(kind));
    }
}

// Counts the children of parent that have ended but have not been waited for, from the stat file
// of each entry in /proc. Entries without a readable one are skipped, which also covers a process
// that vanishes during the scan.
int zombiesOf(pid_t parent) {
    int count = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(f, line)) continue;
        // The program name stands in parentheses and may itself hold spaces or parentheses, so
        // fields are counted from the last one. For "41 (a b) Z 7", the text from two characters
        // on is "Z 7": state Z, parent 7.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        count += state == 'Z' && ppid == parent;
    }
    if (d) closedir(d);
    return count;
}

TEST_F(Settings, TheBrowserStartsOnEachPressAndIsCollectedWithoutTakingOtherChildrensStatuses) {
    qztest::RunResult r = qztest::runProgram(
        {"/bin/sh", std::string(RSEDIT_SOURCE_ROOT) + "/tools/install.d/85-remote-starters.sh"}, "",
        {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // An old log would add to the count below. The result is ignored, as there may be no log yet.
    unlink("/usr/QZ/tmp/helpviewer.log");
    for (const char* label : {"sets it", "compares it"}) {
        SCOPED_TRACE(label);
        Widget shell = openDialog(label);
        // The browser is the second button of the row.
        press(shell, 1);
        press(shell, 1);
        // Starting the browser must leave the node's dialog open; the press of button 2 comes
        // after this check.
        EXPECT_NE(nullptr, labelled(label)->Dialog());
        press(shell, 2);
    }
    auto started = [] {
        std::string log = qztest::readFile("/usr/QZ/tmp/helpviewer.log");
        int n = 0;
        // Counts each mention of the name in the log; searching on from at + 1 keeps the same
        // mention from being found twice.
        for (size_t at = log.find("xrdbrowser"); at != std::string::npos; at = log.find("xrdbrowser", at + 1)) ++n;
        return n;
    };
    // Two dialogs with two presses each make 4 starts. The log line alone is not enough, since a
    // browser may have written it and still be running, so the wait also needs ChildWatch to have
    // none left before zombies are counted.
    EXPECT_TRUE(pumpUntil([&] { return started() == 4 && ChildWatch::running() == 0; }));
    EXPECT_EQ(0, zombiesOf(getpid()));
    // SIGCHLD is not ignored: another child's status is still there to
    // collect, as the help viewers' and xnote's are.
    struct sigaction now {};
    // A null new action only reads the current one and changes nothing.
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_NE(SIG_IGN, now.sa_handler);
    pid_t other = fork();
    // The child is a copy of the test process, so it leaves by _exit, which skips exit handlers
    // and the flushing of inherited stdio buffers.
    if (other == 0) _exit(3);
    int status = 0;
    // No event loop runs between the fork and this wait. Were SIGCHLD ignored, the kernel would
    // discard the status and waitpid would fail instead of returning the pid.
    ASSERT_EQ(other, waitpid(other, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
}

TEST_F(Settings, AProgramThatCannotStartEndsWith127AndIsCollected) {
    // A marker for "not called yet": the wait below lasts until the callback replaces it.
    int seen = -2;
    // The pid is valid although the program does not exist: the failure shows only later, as the
    // child's exit with 127, the code shells use for a command not found. The callback gets the
    // raw wait status, hence the macros below.
    pid_t pid = ChildWatch::start(app(), "/nonexistent/xrdbrowser", {"xrdbrowser"}, [&](int s) { seen = s; });
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(pumpUntil([&] { return seen != -2; }));
    EXPECT_TRUE(WIFEXITED(seen));
    EXPECT_EQ(127, WEXITSTATUS(seen));
    EXPECT_EQ(0, zombiesOf(getpid()));
}

}  // namespace
