// The test framework before the X headers, whose macros would take its names.
#include <gtest/gtest.h>

#include "operator_desk.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

#include "AdminScreen.h"
#include "qzguitest.h"
#include "qztest.h"

namespace installed {

using qzwstation::FoundWidget;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

namespace {

// titled() compares whole titles, so this and the title below must match what the windows show
// letter for letter.
const char kAdmin[] = "QZ Security Administration";
const char kRegistration[] = "Add/Change Group Security Registration";
// The elements of the station programs' registration, in its rows' order.
const std::vector<std::string> kRegistered = {
    "zrsec_admin", "setmaint", "appexec",    "agentget",   "agentset",   "agentnext", "agenttrap", "agentwalk",
    "qzw_binary",  "zrrsEdit", "qzobjprint", "zrdbformat", "zrdbimport", "zrwakeup",  "seteditor", "filtered",
    "opmail",      "xrdfault", "extmonconf", "topodelete"};

// Asks afresh at each call, by the display name of the hands' own connection, so the hands must
// already be on the display. A longer title that merely contains this one does not count.
bool titled(qzwstation::OperatorInput& hands, const std::string& title) {
    const std::vector<std::string> t = qzwstation::viewableTitles(DisplayString(hands.display()));
    return std::find(t.begin(), t.end(), title) != t.end();
}

}  // namespace

// Reads the whole trail at each call and keeps the file's order. A missing or empty file gives no
// records, if readFile gives empty text for it.
std::vector<std::string> changeRecords() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAudit);
    for (size_t at = 0, end; at < file.size(); at = end + 1) {
        end = file.find('\n', at);
        // A last line without its newline still counts: end becomes the file's size, and at = end
        // + 1 then ends the loop.
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        // The record's kind stands in columns 8 and 9, after eight characters of other text. The
        // size test comes first because compare() throws when its start lies past the line's end.
        if (line.size() > 10 && line.compare(8, 2, "CH") == 0 && line.find("Profile ") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// A change is reported when its count is 0 and also when it is 2 or more, so a change recorded
// twice shows up as well. The names are spelled out here and must follow kOperator, kGroup and the
// application chosen in makeOperator().
std::vector<std::string> unrecordedChanges() {
    const std::vector<std::string> changes = changeRecords();
    std::vector<std::string> missing;
    for (const char* made : {"write of user oper1", "write of group ops", "write of domain ops/zrsec_admin"})
        if (std::count_if(changes.begin(), changes.end(), [&](const std::string& c) {
                return c.find(made) != std::string::npos && c.find("secadmin") != std::string::npos;
            }) != 1)
            missing.push_back(made);
    return missing;
}

std::vector<pid_t> mapPrograms() {
    std::vector<pid_t> live;
    for (pid_t p : qztest::programsRunning([](const std::string& p) { return p == kRoot + "/bin/qzw_binary"; })) {
        const std::string stat = qztest::readFile("/proc/" + std::to_string(p) + "/stat");
        // The state letter follows the program's name, which stands in parentheses and may itself
        // hold spaces or a parenthesis, hence the search from the end. In "412 (qzw_binary) S 1"
        // the S is two places after the last parenthesis; Z there is a process ended but not
        // reaped. One that vanished since the listing leaves no text to parse and is left out.
        const size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z') live.push_back(p);
    }
    return live;
}

void OperatorDesk::install() {
    const qztest::RunResult r = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, r.exitCode()) << r.out;
}

// The display's name comes out of the script's output, and the hands are made from it, so shown(),
// gone() and the steps built on them need this to have succeeded first.
void OperatorDesk::start() {
    const qztest::RunResult r = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, r.exitCode()) << r.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    display_ = operatorDisplay(r.out);
    ASSERT_FALSE(display_.empty()) << r.out;
    hands_.reset(new qzwstation::OperatorInput(display_));
    ASSERT_TRUE(hands_->ok()) << display_;
}

// Before start() has found a display this does nothing and uses up no number; the first picture is
// number 1. A failed picture marks the test failed but lets the step go on.
void OperatorDesk::shot(const std::string& step) {
    if (display_.empty()) return;
    const std::string file = qzgui::artifactDir() + "/" + prefix_ + "-" + std::to_string(++shots_) + "-" + step + ".png";
    EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
}

bool OperatorDesk::shown(const std::string& title) {
    return qztest::eventually([&] { return titled(*hands_, title); }, 30000);
}

// Also true at once for a window that never appeared, so callers wait for shown() before they act
// on a window and wait for it to go.
bool OperatorDesk::gone(const std::string& title) {
    return qztest::eventually([&] { return !titled(*hands_, title); }, 30000);
}

void OperatorDesk::startMapProgram(const std::string& login, const std::string& password) {
    mapWindow_ = kHome;
    // Emptied first, since the program appends to this log: the wait below would otherwise be met
    // by the "Initialization complete" of an earlier run.
    qztest::writeFile(kMapLog, "", 0644);
    // The shell keeps the pipe's reading end as descriptor 3, gives the program /dev/null as its
    // input and names the descriptor in ZRAUTH_FD. The login is the first line read there, the
    // password the second. setsid -f forks the program into a session of its own and returns, so
    // it outlives this shell.
    const qztest::RunResult r = qztest::runProgram(
        {"/bin/sh", "-c",
         "printf '%s\\n%s\\n' \"$1\" \"$2\" | { exec 3<&0 </dev/null; cd /; ZRAUTH_FD=3 setsid -f \"$3\" >>\"$4\" "
         "2>&1; }",
         "sh", login, password, kRoot + "/bin/qzw", kMapLog},
        "", {"DISPLAY=" + display_});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // The exit code above tells that the launch was made, not that the program came up; its log
    // tells that.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kMapLog).find("Initialization complete") != std::string::npos; }, 120000))
        << qztest::readFile(kMapLog);
}

void OperatorDesk::leaveMapProgram() {
    ASSERT_TRUE(hands_->chooseMenu(mapWindow_, {menuEntryName("File"), menuItemName("Exit")}));
    // It asks first, Cancel its default: the pointer on the box, OK beside
    // it to the left.
    Window box = 0;
    // The box's id is kept by the assignment inside the condition; 0 means not there yet.
    ASSERT_TRUE(qztest::eventually([&] { return (box = hands_->messageBox("WARNING")) != 0; }, 30000));
    XWindowAttributes attrs{};
    ASSERT_NE(0, XGetWindowAttributes(hands_->display(), box, &attrs));
    int x = 0, y = 0;
    Window child = 0;
    // The centre of the box is turned into the root window's coordinates, which moveTo() takes: a
    // box 300 by 120 whose corner is at 400, 200 on the screen gives 550, 260.
    XTranslateCoordinates(hands_->display(), box, DefaultRootWindow(hands_->display()), attrs.width / 2,
                          attrs.height / 2, &x, &y, &child);
    XRaiseWindow(hands_->display(), box);
    hands_->moveTo({x, y});
    hands_->key(XK_Left);
    hands_->key(XK_Return);
    ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000))
        << qztest::readFile(kRoot + "/log/qzw_run.log");
}

// Needs the map program running with the root submap in its main window, logged on as the
// administrator; it ends with no map program left, ready for operatorLogsOn(). The user is made
// first, then the group's registration, and each result is read back from the security files once
// its window has closed.
void OperatorDesk::makeOperator() {
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Administer"), menuItemName("Security...")}));
    ASSERT_TRUE(shown(kAdmin)) << qztest::readFile(kRoot + "/log/qzw_run.log");
    shot("security-administration");

    ASSERT_TRUE(hands_->clickWidget(kAdmin, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    ASSERT_TRUE(hands_->typeInto("Add User", {}, "user", kOperator));
    ASSERT_TRUE(hands_->typeInto("Add User", {}, "group", kGroup));
    ASSERT_TRUE(hands_->typeInto("Add User", {}, "client", "*"));
    ASSERT_TRUE(hands_->typeInto("Add User", {}, "manager", "*"));
    ASSERT_TRUE(hands_->clickWidget("Add User", {}, "passwordButton"));
    ASSERT_TRUE(shown("Set Password..."));
    ASSERT_TRUE(hands_->typeInto("Set Password...", {}, "hiddenText1", kPassword));
    ASSERT_TRUE(hands_->typeInto("Set Password...", {}, "hiddenText2", kPassword));
    hands_->key(XK_Return);
    ASSERT_TRUE(gone("Set Password..."));
    shot("add-user");
    ASSERT_TRUE(hands_->clickWidget("Add User", {}, "Ok"));
    ASSERT_TRUE(gone("Add User"));
    EXPECT_NE(std::string::npos,
              qztest::readFile(kUsers + kOperator).find(std::string("GROUP_LIST = ") + kGroup + "\n"));

    // The group's copy of the station programs' registration: each row an
    // element, its window titled with the element's name.
    ASSERT_TRUE(hands_->clickWidget(kAdmin, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistration));
    ASSERT_TRUE(hands_->typeInto(kRegistration, {"groups"}, "text", kGroup));
    ASSERT_TRUE(hands_->typeInto(kRegistration, {"applics"}, "text", "zrsec_admin"));
    ASSERT_TRUE(hands_->clickWidget(kRegistration, {}, "Ok"));
    const auto rowsOf = [&] { return hands_->findAll(kRegistration, {"elementMainForm"}, "Display"); };
    // Its rows scroll: each granted row is paged into sight, as an operator
    // pages to it, and its button clicked.
    ASSERT_TRUE(qztest::eventually([&] { return rowsOf().size() == kRegistered.size(); }, 20000));
    shot("registration");
    // The place in kRegistered is the row's number: zrrsEdit is 9 and filtered is 15, counting
    // from 0. An element added to the registration or moved in it must change that list too.
    for (size_t i = 0; i < kRegistered.size(); ++i) {
        const std::string element = kRegistered[i];
        if (!kGranted.count(element)) continue;
        FoundWidget row;
        ASSERT_TRUE(hands_->revealNth(kRegistration, "Display", int(i), &row)) << element;
        hands_->clickWidget(row);
        const std::string box = "Element Permissions";
        ASSERT_TRUE(shown(box));
        // x: the second of the letters r and x.
        ASSERT_TRUE(hands_->clickWidget(box, {}, "tog1")) << element;
        ASSERT_TRUE(hands_->clickWidget(box, {}, "Ok")) << element;
        ASSERT_TRUE(gone(box));
    }
    ASSERT_TRUE(hands_->clickWidget(kRegistration, {}, "Ok"));
    ASSERT_TRUE(gone(kRegistration));
    const std::string domain = qztest::readFile(kDomains + kGroup + "/zrsec_admin");
    // For filtered, the line looked for holds "filtered" x FALSE, with the quotes round the name.
    // An x given to the wrong row leaves a granted element without its line and fails here.
    for (const std::string& e : kGranted) EXPECT_NE(std::string::npos, domain.find("\"" + e + "\" x FALSE")) << domain;
    shot("operator-made");

    ASSERT_TRUE(zrsadmin_test::choose(*hands_, kAdmin, "filemenu", "File", "Exit"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Information", XK_Return));
    ASSERT_TRUE(gone(kAdmin));
    // A failed ASSERT in a called function returns from that function alone; the wrapper makes
    // this one stop too.
    ASSERT_NO_FATAL_FAILURE(leaveMapProgram());
}

// The login has the form user,group, here oper1,ops.
void OperatorDesk::operatorLogsOn() {
    ASSERT_NO_FATAL_FAILURE(startMapProgram(std::string(kOperator) + "," + kGroup, kPassword));
    ASSERT_TRUE(shown(kHome));
    // The operator's group grants no security administration.
    const qztest::RunResult refused = tool("zrsec_admin");
    EXPECT_EQ(1, refused.exitCode()) << refused.err;
    // Exactly one: the administrator's map program has gone, and the operator's is still up after
    // the refusal.
    EXPECT_EQ(1u, mapPrograms().size());
    shot("operator-logged-on");
}

// The item is looked for after the click on the entry, which opens the menu. When the item is not
// found, false is returned with the entry already clicked.
bool OperatorDesk::chooseIn(const std::string& title, const std::string& entry, const std::string& item) {
    FoundWidget w;
    if (!hands_->find(title, {"menu"}, entry, &w)) return false;
    hands_->click(qzwstation::centreOf(w.widget));
    if (!hands_->find(title, {}, item, &w)) return false;
    hands_->click(qzwstation::centreOf(w.widget));
    return true;
}

// It returns a value, so it cannot use ASSERT: a missing node marks the test failed and gives an
// empty point, and the caller goes on unless it checks. Widgets of no width are passed over.
qzwstation::Point OperatorDesk::nodeAt(const std::string& ruleSet, const std::string& name) {
    for (const qzwstation::RemoteShell& s : hands_->shells())
        if (s.title == ruleSet)
            for (const qzwstation::RemoteWidget& w : s.widgets)
                if (w.name == name && w.widgetClass == "XmPushButton" && w.width > 0) return qzwstation::centreOf(w);
    ADD_FAILURE() << "no node " << name;
    return {};
}

void OperatorDesk::addFilter(const std::string& rule, const std::string& object) {
    const std::string editor = "Filter Editor", simple = "Simple Filter Editor";
    ASSERT_TRUE(hands_->chooseMenu(mapWindow_, {menuEntryName("Events"), menuItemName("Event Filters...")}));
    ASSERT_TRUE(shown(editor)) << qztest::readFile(kMapLog);
    FoundWidget file;
    ASSERT_TRUE(hands_->find(editor, {}, "filetext", &file));
    std::string current;
    ASSERT_TRUE(hands_->readText(file, &current));
    EXPECT_EQ(kFilters, current);
    ASSERT_TRUE(hands_->clickWidget(editor, {}, "AddSimpleButton"));
    ASSERT_TRUE(shown(simple));
    ASSERT_TRUE(hands_->typeInto(simple, {}, "filternametext", rule));
    ASSERT_TRUE(hands_->typeInto(simple, {}, "descriptiontext", "the operator's"));
    ASSERT_TRUE(hands_->clickWidget(simple, {}, "includeobjectsButton"));
    ASSERT_TRUE(hands_->typeInto(simple, {}, "enterobjecttext", object));
    ASSERT_TRUE(hands_->clickWidget(simple, {}, "addobjectButton"));
    shot("filter-rule");
    ASSERT_TRUE(hands_->clickWidget(simple, {}, "okButton"));
    ASSERT_TRUE(gone(simple));
    // Read from the path the editor itself shows, while the editor is still open: the rule must be
    // in the file once the simple editor's Ok has closed that window.
    const std::string filters = qztest::readFile(current);
    EXPECT_NE(std::string::npos, filters.find("RuleName=" + rule + "\n")) << filters;
    EXPECT_NE(std::string::npos, filters.find(object)) << filters;
    ASSERT_TRUE(hands_->clickWidget(editor, {}, "closeButton"));
    ASSERT_TRUE(gone(editor));
}

// Three windows open one from another, the editor, the new collection and its definition, and are
// closed from the innermost out.
void OperatorDesk::addCollection(const std::string& name, const std::string& subnet) {
    const std::string editor = "Kohort Editor", add = "Add Kohort", definition = "Modify Definition 1:";
    ASSERT_TRUE(hands_->chooseMenu(mapWindow_, {menuEntryName("Tools"), menuItemName("Kohort Editor...")}));
    ASSERT_TRUE(shown(editor)) << qztest::readFile(kMapLog);
    ASSERT_TRUE(hands_->clickWidget(editor, {}, "Add..."));
    ASSERT_TRUE(shown(add));
    std::vector<FoundWidget> texts = hands_->findAll(add, {}, "editable");
    // The fields are taken by their order, name first and description second; the size is checked
    // before either is indexed.
    ASSERT_GE(texts.size(), 2u);
    ASSERT_TRUE(hands_->typeInto(texts[0], name));
    ASSERT_TRUE(hands_->typeInto(texts[1], "the operator's"));
    const std::vector<FoundWidget> modify = hands_->findAll(add, {}, "modify_button");
    ASSERT_FALSE(modify.empty());
    hands_->clickWidget(modify[0]);
    ASSERT_TRUE(shown(definition));
    // The kind's option menu: its button (a gadget) fills the row's right.
    FoundWidget row, subnetItem;
    ASSERT_TRUE(hands_->find(definition, {}, "opt_menu", &row));
    // Three quarters along the row and half way down: a row at x 100, 200 wide, is clicked at x
    // 250.
    hands_->click({row.widget.x + row.widget.width * 3 / 4, row.widget.y + row.widget.height / 2});
    ASSERT_TRUE(hands_->find(definition, {}, "subnet_opt", &subnetItem));
    // The click is repeated until the item can no longer be found, that is, until the menu has
    // closed on the choice. Each find that still sees it refreshes its place for the next click.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            hands_->click(qzwstation::centreOf(subnetItem.widget));
            return !hands_->find(definition, {}, "subnet_opt", &subnetItem, 1000);
        },
        20000));
    // The newline at the end enters the subnet and closes the definition window; no button is
    // clicked for it.
    ASSERT_TRUE(hands_->typeInto(definition, {"subnet_form"}, "editable", subnet + "\n"));
    ASSERT_TRUE(gone(definition));
    shot("collection-rule");
    ASSERT_TRUE(hands_->clickWidget(add, {"action_form"}, "OK"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Question", XK_Return));
    ASSERT_TRUE(gone(add));
    // zrcold holds it.
    const qztest::RunResult rule = tool("zrUtil", {"g", name});
    EXPECT_NE(std::string::npos, rule.out.find("IN_SUBNET " + subnet)) << rule.out << rule.err;
    ASSERT_TRUE(hands_->clickWidget(editor, {"button_form"}, "Close"));
    ASSERT_TRUE(gone(editor));
}

}  // namespace installed
