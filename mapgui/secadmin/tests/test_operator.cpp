// The administrator's day with security on, driven by XTest alone: the
// installation's bootstrap administrator is logged on from an account of
// its own, runs the real zrsec_admin beside the real zrsecd, adds a user
// in a new group with a password typed twice and login hours, and grants
// the group one element of an application whose registration file
// c_reg2sec made. The new user then logs on from another account and is
// authorized for that element alone; a message reaches her display through
// the real notice program, run as her; Logoff ends her session and the
// deletion of the group's last user takes the group's permissions with it.
// The refusals: an account not logged on, a user whose group does not grant
// the program, a mistyped or blank password, a copy over an existing group;
// the view of a user never shows her passkey. Afterwards the
// profiles are root's alone as before, and the audit trail holds one
// change record per change, each naming the administrator.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "SecureStation.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"
#include "station/operator_input.h"

namespace {

// A login window from the hour before the present one to two hours after,
// kept within the day ("HH:MM").
struct LoginHours {
    std::string start, end;
};
LoginHours hoursAroundNow() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char start[16], end[16];
    snprintf(start, sizeof start, "%02d:00", local.tm_hour > 0 ? local.tm_hour - 1 : 0);
    snprintf(end, sizeof end, "%02d:00", local.tm_hour < 22 ? local.tm_hour + 2 : 24);
    return {start, end};
}

using qzwstation::FoundWidget;

const char* kMain = "QZ Security Administration";
const char* kRegistrationTitle = "Add/Change Group Security Registration";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const char* kRefusal = "zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n";
using zrsadmin_test::as;
using zrsadmin_test::kAdminAccount;
using zrsadmin_test::kAdminPassword;
using zrsadmin_test::kStranger;
using zrsadmin_test::kUserAccount;
using zrsadmin_test::login;
const char* kUserHome = "/tmp/nina";
const char* kNoticeTitle = "\"Message from Zavarov_Oriroro_v Security Administrator\"";

// The arguments of each running notice program whose owner is uid.
std::vector<std::vector<std::string>> noticesOf(uid_t uid) {
    std::vector<std::vector<std::string>> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (struct dirent* e = readdir(proc)) {
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st;
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || stat(dir.c_str(), &st) != 0 || st.st_uid != uid) continue;
        const std::string line = qztest::readFile(dir + "/cmdline");
        std::vector<std::string> argv;
        for (size_t at = 0; at < line.size();) {
            const size_t end = line.find('\0', at);
            argv.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        if (!argv.empty() && argv[0] == "/usr/QZ/bin/qzxnote") out.push_back(argv);
    }
    closedir(proc);
    return out;
}

// Mode and owner of everything under the security directory.
std::map<std::string, std::pair<mode_t, uid_t>>* walked = nullptr;
int note(const char* path, const struct stat* st, int, struct FTW*) {
    (*walked)[path] = {st->st_mode & 07777, st->st_uid};
    return 0;
}
std::map<std::string, std::pair<mode_t, uid_t>> securityModes() {
    std::map<std::string, std::pair<mode_t, uid_t>> out;
    walked = &out;
    nftw("/usr/QZ/security/C", note, 8, FTW_PHYS);
    walked = nullptr;
    return out;
}

std::vector<std::string> changeRecords() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAuditLog);
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        at = end + 1;
        if (line.size() > 10 && line.compare(8, 2, "CH") == 0 && line.find("Profile ") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

class Operator : public qzgui::ProgramTest {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecureStation();
        if (HasFatalFailure()) return;
        // An application's registration, and its security registration
        // file made from it by root while security is still off.
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/registration/C/crew"));
        qztest::writeFile("/usr/QZ/registration/C/crew/CrewTool",
                          "Application \"Crew\"\nMenuBar \"File\" {\n  \"Open\" f.action o;\n}\n"
                          "MenuBar \"Edit\" {\n  \"Cut\" f.action c;\n}\n",
                          0644);
        const qztest::RunResult reg = qztest::runProgram({qztest::binPath("c_reg2sec"), "crew/CrewTool"}, "y\n");
        ASSERT_EQ(reg.exitCode(), 0) << reg.out << reg.err;
        secpeer::stopZrsecd(daemon_);
        daemon_ = -1;
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", 0644);
        // The program's account reaches the display with its own copy of
        // the authority.
        authority_ = "/tmp/xauth." + std::to_string(kAdminAccount);
        zrsadmin_test::copyAuthority(qzgui::Xvfb::authorityFile(), authority_, kAdminAccount);
        // The user's home holds her authority for the display her session
        // names, which the notice program reads as her.
        ASSERT_EQ(0, mkdir(kUserHome, 0700));
        ASSERT_EQ(0, chown(kUserHome, kUserAccount, kUserAccount));
        zrsadmin_test::copyAuthority(qzgui::Xvfb::authorityFile(), std::string(kUserHome) + "/.Xauthority",
                                     kUserAccount);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
        before_ = securityModes();
    }
    void TearDown() override {
        if (HasFailure()) screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-seen");
        op_.reset();
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    std::vector<std::string> env() const {
        return {"DISPLAY=" + server().display(), "XAUTHORITY=" + authority_, "NLSPATH=/nonexistent/%N",
                "HOME=/tmp"};
    }
    int permCheck(int account, const std::string& element) {
        std::vector<std::string> argv = as(account, "perm_check");
        argv.insert(argv.end(), {element, "-perm", "x"});
        return qztest::runProgram(argv).exitCode();
    }
    bool click(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return op_->clickWidget(shell, under, name);
    }
    bool shown(const std::string& title) { return zrsadmin_test::shown(*op_, title); }
    bool gone(const std::string& title) { return zrsadmin_test::gone(*op_, title); }
    ::testing::AssertionResult treeMatches(const std::string& title, const std::string& golden) {
        return zrsadmin_test::treeMatches(*op_, title, golden);
    }
    // The program as that account, refused before any window: its two
    // lines on standard error and exit status 1, and no window more.
    void expectRefused(int account, const char* who) {
        const std::vector<std::string> titles = qzwstation::viewableTitles(server().display());
        const qztest::RunResult r = qztest::runProgram(as(account, "zrsec_admin"), "", env());
        EXPECT_EQ(r.exitCode(), 1) << who << ": " << r.err;
        EXPECT_EQ(r.err.find(kRefusal), 0u) << who << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << who << ": " << r.err;
        EXPECT_EQ(qzwstation::viewableTitles(server().display()), titles) << who;
    }

    std::string authority_;
    pid_t daemon_ = -1, pid_ = -1;
    std::map<std::string, std::pair<mode_t, uid_t>> before_;
    std::unique_ptr<qzwstation::OperatorInput> op_;
};

TEST_F(Operator, TheAdministratorAddsAUserAndGrantsHerOneElement) {
    // Not logged on: refused.
    expectRefused(kStranger, "not logged on");

    const qztest::RunResult in = login(kAdminAccount, "secadmin,secadmin", kAdminPassword);
    ASSERT_EQ(in.exitCode(), 0) << in.out << in.err << qztest::readFile(secpeer::kDaemonErr);
    pid_ = qztest::startProgram(as(kAdminAccount, "zrsec_admin"), env());
    ASSERT_GT(pid_, 0);
    op_.reset(new qzwstation::OperatorInput(server().display()));
    ASSERT_TRUE(op_->ok());
    FoundWidget list;
    ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &list));
    screenshot("zrsec_admin-operator-main");

    // The user nina in the new group crew, with login hours and a password.
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "user", "nina"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "group", "crew"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "client", "*"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "manager", "*"));
    // Login hours round the present hour, so that her log-on below falls
    // inside them whenever the test runs.
    const LoginHours hours = hoursAroundNow();
    ASSERT_TRUE(op_->typeInto("Add User", {}, "start", hours.start));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "end", hours.end));
    ASSERT_TRUE(click("Add User", {}, "passwordButton"));
    ASSERT_TRUE(shown("Set Password..."));
    // A mistyped confirmation, and a password with a blank (never cut at
    // it): each refused in its box, the dialog left open, nothing saved.
    const struct {
        const char* first;
        const char* second;
    } refusedPasswords[] = {{"n1napass", "n1napasX"}, {"n1na pass", "n1na pass"}};
    for (const auto& c : refusedPasswords) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText1", c.first));
        ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText2", c.second));
        op_->key(XK_Return);
        ASSERT_TRUE(shown("Error"));
        screenshot("zrsec_admin-operator-password-refused");
        ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Error", XK_Return));
        EXPECT_TRUE(shown("Set Password..."));
    }
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Users/nina"), "");
    ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText1", "n1napass"));
    ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText2", "n1napass"));
    screenshot("zrsec_admin-operator-password");
    op_->key(XK_Return);
    ASSERT_TRUE(gone("Set Password..."));
    screenshot("zrsec_admin-operator-add-user");
    ASSERT_TRUE(click("Add User", {}, "Ok"));
    ASSERT_TRUE(gone("Add User"));
    const std::string nina = qztest::readFile("/usr/QZ/security/C/Users/nina");
    EXPECT_NE(nina.find("GROUP_LIST = crew\n"), std::string::npos) << nina;
    EXPECT_NE(nina.find(hours.start), std::string::npos) << nina;
    EXPECT_NE(nina.find("PASSKEY =" + secpeer::passkeyOf("n1napass") + "\n"), std::string::npos) << nina;

    // crew may use the File menu of the Crew tool, nothing else.
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistrationTitle));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"groups"}, "text", "crew"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"applics"}, "text", "CrewTool"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    const std::vector<FoundWidget> rows = op_->findAll(kRegistrationTitle, {"elementMainForm"}, "Display");
    ASSERT_EQ(rows.size(), 4u);
    screenshot("zrsec_admin-operator-registration");
    op_->clickWidget(rows[0]);   // Crew->File
    ASSERT_TRUE(click("Element Permissions", {}, "tog1"));   // x, after r
    ASSERT_TRUE(click("Element Permissions", {}, "Ok"));
    ASSERT_TRUE(gone("Element Permissions"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    ASSERT_TRUE(gone(kRegistrationTitle));
    const std::string granted = qztest::readFile("/usr/QZ/security/C/Domains/crew/CrewTool");
    EXPECT_NE(granted.find("\"Crew->File\" x FALSE"), std::string::npos) << granted;

    // A copy over an existing group is refused and changes neither.
    const std::string secadminGroup = qztest::readFile("/usr/QZ/security/C/Groups/secadmin");
    FoundWidget groups;
    ASSERT_TRUE(op_->find(kMain, {}, "GroupSelList", &groups));
    op_->click({groups.widget.x + 20, groups.widget.y + 10});
    ASSERT_TRUE(click(kMain, {}, "copyGroupButton"));
    const char* kCopy = "Copy Group Profile and Permissions";
    ASSERT_TRUE(shown(kCopy));
    ASSERT_TRUE(op_->typeInto(kCopy, {}, "groups", "crew"));
    ASSERT_TRUE(op_->typeInto(kCopy, {}, "target_group", "secadmin"));
    ASSERT_TRUE(click(kCopy, {}, "Ok"));
    ASSERT_TRUE(shown("Group profile already exists"));
    screenshot("zrsec_admin-operator-copy-refused");
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Group profile already exists", XK_Return));
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Groups/secadmin"), secadminGroup);
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Domains/secadmin/CrewTool"), "");
    ASSERT_TRUE(gone(kCopy));

    // The view of nina shows her profile but no passkey.
    FoundWidget userList;
    ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &userList));
    op_->click({userList.widget.x + 20, userList.widget.y + 10});   // nina, the first
    ASSERT_TRUE(click(kMain, {}, "viewUserButton"));
    ASSERT_TRUE(shown("nina"));
    FoundWidget viewed;
    ASSERT_TRUE(op_->find("nina", {}, "viewText", &viewed));
    std::string profile;
    ASSERT_TRUE(qztest::eventually([&] { return op_->readText(viewed, &profile) && !profile.empty(); }, 10000));
    EXPECT_NE(profile.find("nina"), std::string::npos) << profile;
    // Its line is masked as the daemon masks it for anybody.
    EXPECT_NE(profile.find("\nPASSKEY =xxxxxxxx\n"), std::string::npos) << profile;
    EXPECT_EQ(profile.find(secpeer::passkeyOf("n1napass")), std::string::npos) << profile;
    screenshot("zrsec_admin-operator-view-user");
    // The keyboard is the text's now: its one button, at the foot's middle,
    // takes the click.
    const std::vector<Window> view = zrsadmin_test::windowsTitled(op_->display(), "nina");
    ASSERT_EQ(view.size(), 1u);
    XWindowAttributes attrs{};
    XGetWindowAttributes(op_->display(), view[0], &attrs);
    int okX = 0, okY = 0;
    Window child = 0;
    XTranslateCoordinates(op_->display(), view[0], DefaultRootWindow(op_->display()), attrs.width / 2,
                          attrs.height - 22, &okX, &okY, &child);
    op_->click({okX, okY});
    ASSERT_TRUE(gone("nina"));

    // nina logs on from her own account, on the test's display, and is
    // authorized for that element.
    const std::string herDisplay = "unix/localhost" + server().display();
    const qztest::RunResult her = login(kUserAccount, "nina,crew", "n1napass",
                                        {"DISPLAY=" + herDisplay, "HOME=" + std::string(kUserHome),
                                         "NLSPATH=/nonexistent/%N"});
    ASSERT_EQ(her.exitCode(), 0) << her.out << her.err;
    EXPECT_EQ(permCheck(kUserAccount, "Crew->File"), 0);
    EXPECT_EQ(permCheck(kUserAccount, "Crew->Edit"), 4);
    // Her group does not grant the administration program.
    expectRefused(kUserAccount, "a group without the program");

    // The logged-in users window lists her session; Logoff ends it.
    FoundWidget users;
    ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &users));
    op_->click({users.widget.x + 20, users.widget.y + 10});   // nina, the first
    ASSERT_TRUE(click(kMain, {}, "queryUserButton"));
    ASSERT_TRUE(shown("Logged In Users"));
    EXPECT_TRUE(treeMatches("Logged In Users", "query_dialog.txt"));
    screenshot("zrsec_admin-operator-query");
    FoundWidget sessions;
    ASSERT_TRUE(op_->find("Logged In Users", {}, "SLBusers", &sessions));
    op_->click({sessions.widget.x + 20, sessions.widget.y + 10});
    // A message reaches her display: the real notice program, run as her,
    // shows it under the administrator's title.
    ASSERT_TRUE(click("Logged In Users", {}, "messageButton"));
    ASSERT_TRUE(shown("Send Message to nina"));
    ASSERT_TRUE(op_->typeInto("Send Message to nina", {}, "message", "Backup at noon"));
    ASSERT_TRUE(click("Send Message to nina", {}, "Send"));
    ASSERT_TRUE(shown("Information"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Information", XK_Return));
    ASSERT_TRUE(shown(kNoticeTitle)) << qztest::readFile(secpeer::kDaemonErr);
    const std::vector<std::vector<std::string>> notices = noticesOf(kUserAccount);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::vector<std::string>{"/usr/QZ/bin/qzxnote", "-display", herDisplay, "-Title",
                                                    kNoticeTitle, "Backup at noon"}));
    screenshot("zrsec_admin-operator-notice");
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, kNoticeTitle, XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return noticesOf(kUserAccount).empty(); }, 20000));
    // The message ends nothing.
    EXPECT_EQ(permCheck(kUserAccount, "Crew->File"), 0);

    // Her session is still the one selected.
    ASSERT_TRUE(click("Logged In Users", {}, "logoffButton"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "LogOff Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return permCheck(kUserAccount, "Crew->File") == 2; }, 20000));
    ASSERT_TRUE(click("Logged In Users", {}, "closeButton"));
    ASSERT_TRUE(gone("Logged In Users"));

    // nina is crew's last user (the add dialog entered the group): her
    // deletion takes the group and asks, over the delete box, whether
    // the group's profiles go, and Yes takes its permissions, and both boxes.
    ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &userList));
    op_->click({userList.widget.x + 20, userList.widget.y + 10});
    ASSERT_TRUE(click(kMain, {}, "deleteUserButton"));
    const Window box = zrsadmin_test::pressOnTop(*op_, "Delete Confirmation", XK_Return);
    ASSERT_NE(0u, box);
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile("/usr/QZ/security/C/Users/nina").empty(); }, 20000));
    ASSERT_NE(0u, zrsadmin_test::nextOf(*op_, "Delete Confirmation", box));
    EXPECT_TRUE(zrsadmin_test::showsWindow(*op_, "Delete Confirmation", box)) << "the delete box left the screen";
    EXPECT_FALSE(qztest::readFile("/usr/QZ/security/C/Domains/crew/CrewTool").empty());
    screenshot("zrsec_admin-operator-last-user");
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Delete Confirmation", XK_Return));
    struct stat st;
    ASSERT_TRUE(qztest::eventually([&] { return lstat("/usr/QZ/security/C/Domains/crew", &st) != 0; }, 20000));
    EXPECT_NE(lstat("/usr/QZ/security/C/Groups/crew", &st), 0);
    EXPECT_TRUE(gone("Delete Confirmation"));

    // The profiles are root's alone, as they were; the new ones too.
    for (const auto& entry : securityModes()) {
        const auto was = before_.find(entry.first);
        if (was != before_.end()) {
            EXPECT_EQ(entry.second, was->second) << entry.first;
        } else {
            EXPECT_EQ(entry.second.second, 0u) << entry.first;
            EXPECT_EQ(entry.second.first & 077, 0u) << entry.first;
        }
    }
    // One record per change, each naming the administrator: the user, the
    // group and the group's copy of the registration file written, then the
    // user, the group and its permissions (its domain directory) deleted.
    // The refusals the program made itself changed nothing and wrote none.
    const std::vector<std::string> changes = changeRecords();
    const char* const expected[] = {"write of group crew", "write of user nina", "write of domain crew/CrewTool",
                                    "delete of user nina", "delete of group crew", "delete of domain crew:"};
    ASSERT_EQ(changes.size(), 6u) << qztest::readFile(kAuditLog);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_NE(changes[i].find(expected[i]), std::string::npos) << changes[i];
        EXPECT_NE(changes[i].find("secadmin"), std::string::npos) << changes[i];
        EXPECT_NE(changes[i].find("status 0."), std::string::npos) << changes[i];
    }
}

// With security off the authorization says yes to everybody; the daemon's
// administration check still refuses an account that is not root.
TEST_F(Operator, WithSecurityOffANonRootAccountIsRefused) {
    secpeer::stopZrsecd(daemon_);
    daemon_ = -1;
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
    expectRefused(kAdminAccount, "not root, security off");
}

// On the operator's 1024x768 screen under the window manager the station
// runs, with the map program's window at the screen's corner: the main
// window opens wholly on the screen and off the map's corners.
class OperatorOnScreen : public Operator {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::sized(1024, 768); }
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wm_.start(server().display(), QZ_SOURCE_DIR "/tools/openbox/rc.xml")) << wm_.error();
    }
    void TearDown() override {
        Operator::TearDown();
        wm_.stop();
    }
    qzgui::WindowManager wm_;
};

TEST_F(OperatorOnScreen, TheMainWindowOpensOnTheScreenAndOffTheMapsCorners) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    qzgui::openStandIn(dpy, "Network Map", 0, 0, 800, 600);
    const qztest::RunResult in = login(kAdminAccount, "secadmin,secadmin", kAdminPassword);
    ASSERT_EQ(in.exitCode(), 0) << in.out << in.err;
    pid_ = qztest::startProgram(as(kAdminAccount, "zrsec_admin"), env());
    ASSERT_GT(pid_, 0);
    EXPECT_EQ(qzgui::placementFaultsOnceShown(dpy, {"Network Map", kMain}), std::vector<std::string>{});
    screenshot("zrsec_admin-placed-main");
    XCloseDisplay(dpy);
}

// Started from the map program (which hands on its connection window), the
// main window opens over the map's window; each dialog the operator meets
// adding a user, and the box a refused password gives, opens centred over
// the window it belongs to, a transient of it, wholly on the screen.
TEST_F(OperatorOnScreen, StartedFromTheMapItOpensOverTheMapAndEachDialogOverItsWindow) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 260, 150, 740, 560);
    const qztest::RunResult in = login(kAdminAccount, "secadmin,secadmin", kAdminPassword);
    ASSERT_EQ(in.exitCode(), 0) << in.out << in.err;
    std::vector<std::string> e = env();
    e.push_back(map.env());
    pid_ = qztest::startProgram(as(kAdminAccount, "zrsec_admin"), e);
    ASSERT_GT(pid_, 0);
    EXPECT_EQ(qzgui::placedOverFaults(dpy, kMain, "Network Map", false), std::vector<std::string>{});
    screenshot("zrsec_admin-over-map");
    op_ = std::make_unique<qzwstation::OperatorInput>(server().display());
    ASSERT_TRUE(op_->ok());
    const std::vector<qzgui::DialogStep> steps = {
        {"add user", [&] { return click(kMain, {}, "addUserButton"); }, "Add User", kMain},
        {"password", [&] { return click("Add User", {}, "passwordButton"); }, "Set Password...", "Add User"},
        {"password refused",
         [&] {
             if (!op_->typeInto("Set Password...", {}, "hiddenText1", "n1napass") ||
                 !op_->typeInto("Set Password...", {}, "hiddenText2", "n1napasX"))
                 return false;
             op_->key(XK_Return);
             return true;
         },
         "Error", "Set Password..."},
    };
    const auto shot = [&](const std::string& what) { screenshot("zrsec_admin-placed-" + what); };
    EXPECT_EQ(qzgui::dialogStepFaults(dpy, steps, shot), std::vector<std::string>{});
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(dpy)), std::vector<std::string>{});
    map.close(dpy);
    XCloseDisplay(dpy);
}

// The main window low on the screen, as it stands over the failing
// resources' window it was started from: Add User and the registration's
// rows window, taller than the room under the main window's menu bar, are
// made shorter and stand below that bar, wholly on the screen, their
// buttons in view; each is its whole height where the room is there.
TEST_F(OperatorOnScreen, ItsWindowsStandBelowTheMainWindowsMenuBarWhereverThatIs) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    const qztest::RunResult in = login(kAdminAccount, "secadmin,secadmin", kAdminPassword);
    ASSERT_EQ(in.exitCode(), 0) << in.out << in.err;
    pid_ = qztest::startProgram(as(kAdminAccount, "zrsec_admin"), env());
    ASSERT_GT(pid_, 0);
    op_ = std::make_unique<qzwstation::OperatorInput>(server().display());
    ASSERT_TRUE(op_->ok());
    FoundWidget bar;
    ASSERT_TRUE(op_->find(kMain, {}, "MainMenuBar", &bar));
    const struct {
        const char* what;
        std::function<bool()> open;
        std::string title;
        int height;   // its own
    } windows[] = {
        {"add user", [&] { return click(kMain, {}, "addUserButton"); }, "Add User", 615},
        {"rows",
         [&] {
             return click(kMain, {}, "addChangeButton") && shown(kRegistrationTitle) &&
                    op_->typeInto(kRegistrationTitle, {"groups"}, "text", "secadmin") &&
                    op_->typeInto(kRegistrationTitle, {"applics"}, "text", "CrewTool") &&
                    click(kRegistrationTitle, {}, "Ok") &&
                    qztest::eventually(
                        [&] { return !op_->findAll(kRegistrationTitle, {}, "elementMainForm", 1000).empty(); }, 20000);
         },
         kRegistrationTitle, 600},
    };
    const struct {
        int top;          // where the operator moves the main window's frame
        bool shortened;   // no room under its menu bar for the whole window
    } places[] = {{141, true}, {20, false}};
    for (const auto& at : places) {
        // Moved as a program moves its window: the window manager puts the
        // frame's corner there.
        XMoveWindow(dpy, bar.shell.window, 150, at.top);
        XSync(dpy, False);
        ASSERT_TRUE(qztest::eventually([&] {
            FoundWidget now;
            if (!op_->find(kMain, {}, "MainMenuBar", &now) || now.widget.y <= at.top) return false;
            const bool still = now.widget.y == bar.widget.y;
            bar = now;
            return still && op_->managerCaughtUp();
        }, 20000));
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(w.what) + " under the main window at y " + std::to_string(at.top));
            ASSERT_TRUE(w.open());
            EXPECT_EQ(qzgui::belowHeadFaults(dpy, w.title, kMain, 1024, 768, bar.widget.y + bar.widget.height),
                      std::vector<std::string>{});
            FoundWidget cancel;
            ASSERT_TRUE(op_->find(w.title, {}, "Cancel", &cancel));
            EXPECT_LE(cancel.widget.y + cancel.widget.height, 768);
            screenshot("zrsec_admin-under-bar-" + std::string(w.what) + "-" + std::to_string(at.top));
            XWindowAttributes a{};
            ASSERT_NE(0, XGetWindowAttributes(dpy, cancel.shell.window, &a));
            EXPECT_EQ(at.shortened, a.height < w.height) << a.height;
            ASSERT_TRUE(click(w.title, {}, "Cancel"));
            ASSERT_TRUE(gone(w.title));
        }
    }
    XCloseDisplay(dpy);
}

}  // namespace
