// The administrator's day with security on, driven by XTest alone: the
// installation's bootstrap administrator is logged on from an account of
// its own, runs the real zrsec_admin beside the real zrsecd, adds a user
// in a new group with a password typed twice and login hours, and grants
// the group one element of an application whose registration file
// c_reg2sec made. The new user then logs on from another account and is
// authorized for that element alone. The refusals: an account not logged
// on, and a user whose group does not grant the program. Afterwards the
// profiles are root's alone as before, and the audit trail holds one
// change record per change, each naming the administrator.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "qzguitest.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"
#include "station/operator_input.h"

// From secpeer.h, whose security types clash with the X toolkit's.
namespace secpeer {
void installEngine();
}

namespace {

using qzwstation::FoundWidget;

const char* kMain = "Zoradod_Ivirivo_z Security Administration";
const char* kRegistrationTitle = "Add/Change Group Security Registration";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const char* kRefusal = "zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n";
const char* kAdminPassword = "Adm1nPassw0rd";
const int kAdminAccount = 4242, kUserAccount = 4343, kStranger = 4444;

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

std::vector<std::string> as(int account, const std::string& program) {
    const std::string id = std::to_string(account);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", qztest::binPath(program)};
}

class Operator : public qzgui::GuiTest {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        secpeer::installEngine();
        // The accounts of the station's people; the login asks for its name.
        ASSERT_TRUE(qztest::overlayFile("/etc/passwd", qztest::readFile("/etc/passwd") +
                                                           "opadmin:x:4242:4242::/tmp:/bin/sh\n"
                                                           "ninaacct:x:4343:4343::/tmp:/bin/sh\n"
                                                           "stranger:x:4444:4444::/tmp:/bin/sh\n"));
        const uint16_t port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port) + "/tcp\n"));
        ASSERT_EQ(system("install -d -m 0755 /usr/QZ/security /usr/QZ/security/conf && "
                         "install -d -m 0700 /usr/QZ/security/Daemons && "
                         "install -d -m 01733 /usr/QZ/security/cache && mkdir -p /usr/QZ/security/audit/old"),
                  0);
        secpeer::writeSeeds();
        chmod("/usr/QZ/sockets", 0755);
        chmod("/tmp", 01777);
        qztest::writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
        const qztest::RunResult init = qztest::runProgram({qztest::binPath("zrsecinit"), "-p", "/tmp/admin.pw"});
        ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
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
        qztest::writeFile(authority_, qztest::readFile(qzgui::Xvfb::authorityFile()), 0600);
        ASSERT_EQ(0, chown(authority_.c_str(), kAdminAccount, kAdminAccount));
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
        before_ = securityModes();
    }
    void TearDown() override {
        if (HasFailure()) screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-seen");
        op_.reset();
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        GuiTest::TearDown();
    }
    std::vector<std::string> env() const {
        return {"DISPLAY=" + server().display(), "XAUTHORITY=" + authority_, "NLSPATH=/nonexistent/%N",
                "HOME=/tmp"};
    }
    qztest::RunResult login(int account, const std::string& user, const std::string& password) {
        std::vector<std::string> argv = as(account, "zrauth");
        argv.insert(argv.end(), {"-login", "-u", user, "-f", "0"});
        return qztest::runProgram(argv, password + "\n");
    }
    int permCheck(int account, const std::string& element) {
        std::vector<std::string> argv = as(account, "perm_check");
        argv.insert(argv.end(), {element, "-perm", "x"});
        return qztest::runProgram(argv).exitCode();
    }
    bool click(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return op_->clickWidget(shell, under, name);
    }
    bool shown(const std::string& title) {
        return qztest::eventually([&] {
            const std::vector<std::string> t = qzwstation::viewableTitles(server().display());
            return std::find(t.begin(), t.end(), title) != t.end();
        }, 20000);
    }
    bool gone(const std::string& title) {
        return qztest::eventually([&] {
            const std::vector<std::string> t = qzwstation::viewableTitles(server().display());
            return std::find(t.begin(), t.end(), title) == t.end();
        }, 20000);
    }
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
    ASSERT_TRUE(op_->typeInto("Add User", {}, "start", "06:00"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "end", "23:00"));
    ASSERT_TRUE(click("Add User", {}, "passwordButton"));
    ASSERT_TRUE(shown("Set Password..."));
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
    EXPECT_NE(nina.find("06:00"), std::string::npos) << nina;
    EXPECT_NE(nina.find("PASSKEY =" + secpeer::passkeyOf("n1napass") + "\n"), std::string::npos) << nina;

    // crew may use the File menu of the Crew tool, nothing else.
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistrationTitle));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"groups"}, "text", "crew"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"applics"}, "text", "CrewTool"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    const std::vector<FoundWidget> rows = op_->findAll(kRegistrationTitle, {"domainText"}, "Display");
    ASSERT_EQ(rows.size(), 4u);
    screenshot("zrsec_admin-operator-registration");
    op_->clickWidget(rows[0]);   // Crew->File
    ASSERT_TRUE(click("Crew->File", {}, "perm_x"));
    ASSERT_TRUE(click("Crew->File", {}, "Ok"));
    ASSERT_TRUE(gone("Crew->File"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    ASSERT_TRUE(gone(kRegistrationTitle));
    const std::string granted = qztest::readFile("/usr/QZ/security/C/Domains/crew/CrewTool");
    EXPECT_NE(granted.find("\"Crew->File\" x FALSE"), std::string::npos) << granted;

    // nina logs on from her own account and is authorized for that element.
    const qztest::RunResult her = login(kUserAccount, "nina,crew", "n1napass");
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
    ASSERT_TRUE(click("Logged In Users", {}, "logoffButton"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "LogOff Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return permCheck(kUserAccount, "Crew->File") == 2; }, 20000));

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
    // group and the group's copy of the registration file.
    const std::vector<std::string> changes = changeRecords();
    EXPECT_EQ(changes.size(), 3u) << qztest::readFile(kAuditLog);
    for (const std::string& c : changes) EXPECT_NE(c.find("secadmin"), std::string::npos) << c;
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

}  // namespace
