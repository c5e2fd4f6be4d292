// The station as "make run" brings it up, seen from its people's side: the
// bootstrap administrator, logged on in the map program, opens the security
// administration from its menu and, by XTest alone, makes an operator's
// account in a new group and grants that group the map program, the ruleset
// editor, the filter editor and the collection editor; the administrator
// leaves the map program, and the operator logs on to a new one through the
// real zrsecd. From the map program's menus the operator builds a rule set in
// the ruleset editor that zrcorrd runs, a filter in the filter editor and a
// collection in the collection editor. A stop and a new start of the station
// keep the account, the group, the audit trail of their making and what the
// operator made. A screenshot of the operator's display per step.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "installed_station.h"
#include "qzguitest.h"
#include "qztest.h"
#include "station/operator_input.h"

namespace {

using installed::kRoot;
using installed::kTools;
using installed::tool;
using qzwstation::FoundWidget;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;
using qzwstation::OperatorInput;

const char kAdmin[] = "Zoradod_Ivirivo_z Security Administration";
const char kRegistration[] = "Add/Change Group Security Registration";
const char kHome[] = "Root";
const std::string kAudit = kRoot + "/security/audit/security_audit_log";
const std::string kUsers = kRoot + "/security/C/Users/";
const std::string kGroups = kRoot + "/security/C/Groups/";
const std::string kDomains = kRoot + "/security/C/Domains/";
const std::string kRuleSet = kRoot + "/conf/rulesets/Default.rs";
const std::string kFilters = kRoot + "/filters/filter.samples";
const std::string kMapLog = kRoot + "/log/qzw_operator.log";
const char kOperator[] = "oper1";
const char kGroup[] = "ops";
const char kPassword[] = "0per4t0r";
// What the operator's group is to run: the map program, the ruleset editor,
// the filter editor and the collection editor, each the target it asks the security service for.
const std::set<std::string> kGranted = {"qzw_binary", "zrrsEdit", "filtered", "seteditor"};
// The elements of the station programs' registration, in its rows' order.
const std::vector<std::string> kRegistered = {
    "zrsec_admin", "setmaint", "appexec",    "agentget",   "agentset",   "agentnext", "agenttrap", "agentwalk",
    "qzw_binary",  "zrrsEdit", "qzobjprint", "zrdbformat", "zrdbimport", "zrwakeup",  "seteditor", "filtered"};

// The audit trail's change records of profiles.
std::vector<std::string> changeRecords() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAudit);
    for (size_t at = 0, end; at < file.size(); at = end + 1) {
        end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        if (line.size() > 10 && line.compare(8, 2, "CH") == 0 && line.find("Profile ") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

bool titled(OperatorInput& hands, const std::string& title) {
    const std::vector<std::string> t = qzwstation::viewableTitles(DisplayString(hands.display()));
    return std::find(t.begin(), t.end(), title) != t.end();
}
bool shown(OperatorInput& hands, const std::string& title) {
    return qztest::eventually([&] { return titled(hands, title); }, 30000);
}
bool gone(OperatorInput& hands, const std::string& title) {
    return qztest::eventually([&] { return !titled(hands, title); }, 30000);
}

// The installed map program's live processes; one that has ended but is
// not reaped yet (the station's programs outlive their starters) is none.
std::vector<pid_t> mapPrograms() {
    std::vector<pid_t> live;
    for (pid_t p : qztest::processesRunning([](const std::string& p) { return p == kRoot + "/bin/qzw_binary"; })) {
        const std::string stat = qztest::readFile("/proc/" + std::to_string(p) + "/stat");
        const size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z') live.push_back(p);
    }
    return live;
}

class FaultLoopOperator : public ::testing::Test {
protected:
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file =
            qzgui::artifactDir() + "/FaultLoopOperator-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }
    void TearDown() override {
        if (HasFailure()) shot("seen");
        hands_.reset();
        tool("qzstop");
        tool("tracectl", {"-sp"});
        for (pid_t pid :
             qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
            kill(pid, SIGTERM);
    }
    // The map program on the operator's display, logged on as that login,
    // as run-map.sh starts it: the log-on through a pipe, never a command line.
    void startMapProgram(const std::string& login, const std::string& password) {
        const std::string& log = kMapLog;
        qztest::writeFile(log, "", 0644);
        const qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", "-c",
             "printf '%s\\n%s\\n' \"$1\" \"$2\" | { exec 3<&0 </dev/null; cd /; ZRAUTH_FD=3 setsid -f \"$3\" >>\"$4\" "
             "2>&1; }",
             "sh", login, password, kRoot + "/bin/qzw", log},
            "", {"DISPLAY=" + display_});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(log).find("Initialization complete") != std::string::npos; }, 120000))
            << qztest::readFile(log);
    }
    // The registration dialog's rows, each an element's Display button.
    std::vector<FoundWidget> rowsOf(const std::string& title) {
        return hands_->findAll(title, {"domainText"}, "Display");
    }
    // The centre of the rule set graph's node of that name.
    qzwstation::Point nodeAt(const std::string& name) {
        for (const qzwstation::RemoteShell& s : hands_->shells())
            if (s.title == kRuleSet)
                for (const qzwstation::RemoteWidget& w : s.widgets)
                    if (w.name == name && w.widgetClass == "XmPushButton" && w.width > 0)
                        return qzwstation::centreOf(w);
        ADD_FAILURE() << "no node " << name;
        return {};
    }
    // The menu bar's entry of the window of that title, then its item.
    bool chooseIn(const std::string& title, const std::string& entry, const std::string& item) {
        FoundWidget w;
        if (!hands_->find(title, {"menu"}, entry, &w)) return false;
        hands_->click(qzwstation::centreOf(w.widget));
        if (!hands_->find(title, {}, item, &w)) return false;
        hands_->click(qzwstation::centreOf(w.widget));
        return true;
    }
    // File, Exit in the map program, its warning answered: it ends.
    void leaveMapProgram() {
        ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("File"), menuItemName("Exit")}));
        // It asks first, Cancel its default: the pointer on the box, OK
        // beside it to the left.
        Window box = 0;
        ASSERT_TRUE(qztest::eventually([&] { return (box = hands_->messageBox("WARNING")) != 0; }, 30000));
        XWindowAttributes attrs{};
        ASSERT_NE(0, XGetWindowAttributes(hands_->display(), box, &attrs));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(hands_->display(), box, DefaultRootWindow(hands_->display()), attrs.width / 2,
                              attrs.height / 2, &x, &y, &child);
        XRaiseWindow(hands_->display(), box);
        hands_->moveTo({x, y});
        hands_->key(XK_Left);
        hands_->key(XK_Return);
        ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000))
            << qztest::readFile(kRoot + "/log/qzw_run.log");
    }

    std::string display_;
    int shots_ = 0;
    std::unique_ptr<OperatorInput> hands_;
};

TEST_F(FaultLoopOperator, TheAdministratorMakesAnOperatorWhoLogsOnAndTheRestartKeepsIt) {
    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    const qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    display_ = installed::operatorDisplay(start.out);
    ASSERT_FALSE(display_.empty()) << start.out;
    hands_.reset(new OperatorInput(display_));
    ASSERT_TRUE(hands_->ok()) << display_;
    shot("started");

    {
        SCOPED_TRACE("the administrator makes the operator's account and group");
        ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Administer"), menuItemName("Security...")}));
        ASSERT_TRUE(shown(*hands_, kAdmin)) << qztest::readFile(kRoot + "/log/qzw_run.log");
        shot("security-administration");

        ASSERT_TRUE(hands_->clickWidget(kAdmin, {}, "addUserButton"));
        ASSERT_TRUE(shown(*hands_, "Add User"));
        ASSERT_TRUE(hands_->typeInto("Add User", {}, "user", kOperator));
        ASSERT_TRUE(hands_->typeInto("Add User", {}, "group", kGroup));
        ASSERT_TRUE(hands_->typeInto("Add User", {}, "client", "*"));
        ASSERT_TRUE(hands_->typeInto("Add User", {}, "manager", "*"));
        ASSERT_TRUE(hands_->clickWidget("Add User", {}, "passwordButton"));
        ASSERT_TRUE(shown(*hands_, "Set Password..."));
        ASSERT_TRUE(hands_->typeInto("Set Password...", {}, "hiddenText1", kPassword));
        ASSERT_TRUE(hands_->typeInto("Set Password...", {}, "hiddenText2", kPassword));
        hands_->key(XK_Return);
        ASSERT_TRUE(gone(*hands_, "Set Password..."));
        shot("add-user");
        ASSERT_TRUE(hands_->clickWidget("Add User", {}, "Ok"));
        ASSERT_TRUE(gone(*hands_, "Add User"));
        EXPECT_NE(std::string::npos,
                  qztest::readFile(kUsers + kOperator).find(std::string("GROUP_LIST = ") + kGroup + "\n"));

        // The group's copy of the station programs' registration: each row
        // an element, its window titled with the element's name.
        ASSERT_TRUE(hands_->clickWidget(kAdmin, {}, "addChangeButton"));
        ASSERT_TRUE(shown(*hands_, kRegistration));
        ASSERT_TRUE(hands_->typeInto(kRegistration, {"groups"}, "text", kGroup));
        ASSERT_TRUE(hands_->typeInto(kRegistration, {"applics"}, "text", "zrsec_admin"));
        ASSERT_TRUE(hands_->clickWidget(kRegistration, {}, "Ok"));
        // Tall enough that its scrolled list shows every row.
        ASSERT_TRUE(qztest::eventually([&] { return rowsOf(kRegistration).size() == kRegistered.size(); }, 20000));
        for (Window w : zrsadmin_test::windowsTitled(hands_->display(), kRegistration)) XResizeWindow(hands_->display(), w, 1000, 960);
        XSync(hands_->display(), False);
        std::vector<FoundWidget> rows;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                rows = rowsOf(kRegistration);
                return rows.size() == kRegistered.size() && rows.back().widget.y + rows.back().widget.height < 960;
            },
            20000));
        shot("registration");
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string element = kRegistered[i];
            if (!kGranted.count(element)) continue;
            hands_->clickWidget(rows[i]);
            ASSERT_TRUE(shown(*hands_, element));
            ASSERT_TRUE(hands_->clickWidget(element, {}, "perm_x")) << element;
            ASSERT_TRUE(hands_->clickWidget(element, {}, "Ok")) << element;
            ASSERT_TRUE(gone(*hands_, element));
        }
        ASSERT_TRUE(hands_->clickWidget(kRegistration, {}, "Ok"));
        ASSERT_TRUE(gone(*hands_, kRegistration));
        const std::string domain = qztest::readFile(kDomains + kGroup + "/zrsec_admin");
        for (const std::string& e : kGranted)
            EXPECT_NE(std::string::npos, domain.find("\"" + e + "\" x FALSE")) << domain;
        shot("operator-made");
    }

    {
        SCOPED_TRACE("the administrator leaves; the operator logs on");
        ASSERT_TRUE(zrsadmin_test::choose(*hands_, kAdmin, "filemenu", "File", "Exit"));
        ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Information", XK_Return));
        ASSERT_TRUE(gone(*hands_, kAdmin));
        ASSERT_NO_FATAL_FAILURE(leaveMapProgram());
        // The map program and the security administration it started read
        // widget trees for the hands all along; at their exits the leak
        // checker of the sanitizer build finds nothing they left behind.
        const std::string runLog = qztest::readFile(kRoot + "/log/qzw_run.log");
        EXPECT_EQ(std::string::npos, runLog.find("LeakSanitizer")) << runLog;
        ASSERT_NO_FATAL_FAILURE(startMapProgram(std::string(kOperator) + "," + kGroup, kPassword));
        ASSERT_TRUE(shown(*hands_, kHome));
        // The operator's group grants no security administration.
        const qztest::RunResult refused = tool("zrsec_admin");
        EXPECT_EQ(1, refused.exitCode()) << refused.err;
        EXPECT_EQ(1u, mapPrograms().size());
        shot("operator-logged-on");
    }

    {
        SCOPED_TRACE("the operator builds a rule set in the ruleset editor");
        ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("Ruleset Editor...")}));
        FoundWidget graph;
        ASSERT_TRUE(hands_->find(kRuleSet, {}, "graph", &graph, 60000)) << qztest::readFile(kMapLog);
        // No rule set of that name yet: the editor says it could not load
        // it and starts an empty one.
        shot("ruleset-editor");
        ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Warning:", XK_Return));
        // Under the rule set's root, a Forward from the New menu.
        hands_->click(nodeAt("Node 0"));
        ASSERT_TRUE(chooseIn(kRuleSet, "New", "Forward"));
        FoundWidget ok;
        ASSERT_TRUE(hands_->find("Forward", {"button_form"}, "ActionAreaRecPB", &ok));
        hands_->click(qzwstation::centreOf(ok.widget));
        ASSERT_TRUE(gone(*hands_, "Forward"));
        shot("rule-set-built");
        ASSERT_TRUE(chooseIn(kRuleSet, "File", "Save"));
        // zrcorrd runs what was saved: a trap is forwarded by it.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set Default.rs running") !=
                        std::string::npos; },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
        ASSERT_TRUE(qztest::eventually(
            [] {
                qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:162", "1.3.6.1.4.1.99.71",
                                    "127.0.0.1", "6", "7", "", "1.3.6.1.4.1.99.71.1", "s", "operator's rule set"});
                return qztest::readFile(kRoot + "/log/zrcorrd.results").find(" Default.rs forward ") !=
                       std::string::npos;
            },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results") << qztest::readFile(kRoot + "/log/zrcorrd.log");
        shot("rule-set-forwards");
        ASSERT_TRUE(chooseIn(kRuleSet, "File", "Exit"));
        ASSERT_TRUE(gone(*hands_, kRuleSet));
    }

    {
        SCOPED_TRACE("the operator adds a filter in the filter editor");
        const std::string editor = "Filter Editor", simple = "Simple Filter Editor";
        ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Events"), menuItemName("Event Filters...")}));
        ASSERT_TRUE(shown(*hands_, editor)) << qztest::readFile(kMapLog);
        FoundWidget file;
        ASSERT_TRUE(hands_->find(editor, {}, "filetext", &file));
        std::string current;
        ASSERT_TRUE(hands_->readText(file, &current));
        EXPECT_EQ(kFilters, current);
        ASSERT_TRUE(hands_->clickWidget(editor, {}, "AddSimpleButton"));
        ASSERT_TRUE(shown(*hands_, simple));
        ASSERT_TRUE(hands_->typeInto(simple, {}, "filternametext", "router1_only"));
        ASSERT_TRUE(hands_->typeInto(simple, {}, "descriptiontext", "the operator's"));
        ASSERT_TRUE(hands_->clickWidget(simple, {}, "includeobjectsButton"));
        ASSERT_TRUE(hands_->typeInto(simple, {}, "enterobjecttext", "router1"));
        ASSERT_TRUE(hands_->clickWidget(simple, {}, "addobjectButton"));
        shot("filter-rule");
        ASSERT_TRUE(hands_->clickWidget(simple, {}, "okButton"));
        ASSERT_TRUE(gone(*hands_, simple));
        const std::string filters = qztest::readFile(current);
        EXPECT_NE(std::string::npos, filters.find("router1_only")) << filters;
        EXPECT_NE(std::string::npos, filters.find("router1")) << filters;
        ASSERT_TRUE(hands_->clickWidget(editor, {}, "closeButton"));
        ASSERT_TRUE(gone(*hands_, editor));
    }

    {
        SCOPED_TRACE("the operator adds a collection in the collection editor");
        const std::string editor = "Kohort Editor", add = "Add Kohort", definition = "Modify Definition 1:";
        ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("Kohort Editor...")}));
        ASSERT_TRUE(shown(*hands_, editor)) << qztest::readFile(kMapLog);
        ASSERT_TRUE(hands_->clickWidget(editor, {}, "Add..."));
        ASSERT_TRUE(shown(*hands_, add));
        std::vector<FoundWidget> texts = hands_->findAll(add, {}, "editable");
        ASSERT_GE(texts.size(), 2u);
        ASSERT_TRUE(hands_->typeInto(texts[0], "station_lan"));
        ASSERT_TRUE(hands_->typeInto(texts[1], "the operator's"));
        const std::vector<FoundWidget> modify = hands_->findAll(add, {}, "modify_button");
        ASSERT_FALSE(modify.empty());
        hands_->clickWidget(modify[0]);
        ASSERT_TRUE(shown(*hands_, definition));
        // The kind's option menu: its button (a gadget) fills the row's right.
        FoundWidget row, subnet;
        ASSERT_TRUE(hands_->find(definition, {}, "opt_menu", &row));
        hands_->click({row.widget.x + row.widget.width * 3 / 4, row.widget.y + row.widget.height / 2});
        ASSERT_TRUE(hands_->find(definition, {}, "subnet_opt", &subnet));
        ASSERT_TRUE(qztest::eventually(
            [&] {
                hands_->click(qzwstation::centreOf(subnet.widget));
                return !hands_->find(definition, {}, "subnet_opt", &subnet, 1000);
            },
            20000));
        ASSERT_TRUE(hands_->typeInto(definition, {"subnet_form"}, "editable", "10.77.0.0\n"));
        ASSERT_TRUE(gone(*hands_, definition));
        shot("collection-rule");
        ASSERT_TRUE(hands_->clickWidget(add, {"action_form"}, "OK"));
        ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Question", XK_Return));
        ASSERT_TRUE(gone(*hands_, add));
        // zrcold holds it and answers for its members.
        const qztest::RunResult rule = tool("zrUtil", {"g", "station_lan"});
        EXPECT_NE(std::string::npos, rule.out.find("IN_SUBNET 10.77.0.0")) << rule.out << rule.err;
        EXPECT_EQ(0, tool("zrUtil", {"l", "station_lan"}).exitCode());
        ASSERT_TRUE(hands_->clickWidget(editor, {"button_form"}, "Close"));
        ASSERT_TRUE(gone(*hands_, editor));
    }

    {
        SCOPED_TRACE("the station stopped and started again");
        const std::string user = qztest::readFile(kUsers + kOperator);
        const std::string group = qztest::readFile(kGroups + kGroup);
        const std::string domain = qztest::readFile(kDomains + kGroup + "/zrsec_admin");
        const std::string audit = qztest::readFile(kAudit);
        const std::string ruleSet = qztest::readFile(kRuleSet);
        const std::string filters = qztest::readFile(kFilters);
        const std::string collection = tool("zrUtil", {"g", "station_lan"}).out;
        EXPECT_FALSE(ruleSet.empty());
        // The administrator's changes, each in the trail under his name.
        const std::vector<std::string> changes = changeRecords();
        for (const char* made : {"write of user oper1", "write of group ops", "write of domain ops/zrsec_admin"})
            EXPECT_EQ(1, std::count_if(changes.begin(), changes.end(),
                                       [&](const std::string& c) {
                                           return c.find(made) != std::string::npos &&
                                                  c.find("secadmin") != std::string::npos;
                                       }))
                << made << "\n" << audit;
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually([] { return installed::runningPid("zrsecd") == 0; }, 30000));
        const qztest::RunResult again = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        EXPECT_EQ(0, again.exitCode()) << again.out;
        EXPECT_EQ(user, qztest::readFile(kUsers + kOperator));
        EXPECT_EQ(group, qztest::readFile(kGroups + kGroup));
        EXPECT_EQ(domain, qztest::readFile(kDomains + kGroup + "/zrsec_admin"));
        EXPECT_EQ(0u, qztest::readFile(kAudit).find(audit));
        EXPECT_EQ(ruleSet, qztest::readFile(kRuleSet));
        EXPECT_EQ(filters, qztest::readFile(kFilters));
        ASSERT_TRUE(qztest::eventually([] { return installed::runningPid("zrcold") != 0; }, 30000));
        EXPECT_EQ(collection, tool("zrUtil", {"g", "station_lan"}).out);
        // The operator logs on again with what the restart kept.
        ASSERT_TRUE(qztest::eventually([] { return installed::runningPid("zrsecd") != 0; }, 30000));
        for (pid_t p : mapPrograms()) kill(p, SIGTERM);
        ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000));
        // Nor did the operator's, nor the editors it started.
        const std::string operatorLog = qztest::readFile(kMapLog);
        EXPECT_EQ(std::string::npos, operatorLog.find("LeakSanitizer")) << operatorLog;
        ASSERT_NO_FATAL_FAILURE(startMapProgram(std::string(kOperator) + "," + kGroup, kPassword));
        shot("restarted");
    }
}

}  // namespace
