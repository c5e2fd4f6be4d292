// zrsec_admin's start against a real zrsecd: every refusal writes its two
// lines on standard error and ends the program with 1 before any window; an
// administrator's start passes the checks and goes on to the display (which
// these tests do not give it). Also the lines of the main window's lists, as
// built from the daemon.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ProfileLines.h"
#include "TimeText.h"
#include "UserEdit.h"
#include "Sessions.h"
#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsec.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kProgram = "/usr/QZ/bin/zrsec_admin";
using secpeer::kDaemonErr;

const char* kRefusal = "zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n";

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        chmod("/usr/QZ/sockets", 0755);
    }
    void startDaemon(const char* level) {
        qztest::writeFile(kConf, std::string("SECURITY_LEVEL_FLAG = ") + level + "\nAUDITLOG_MASK = ALL\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    // The program without a display, from the calling process.
    static qztest::RunResult run() { return qztest::runProgram({kProgram}, "", {"-DISPLAY"}); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// The program's run in the case's process: 0 when its exit code and output
// are as expected.
int expectRefused(const qztest::RunResult& r) {
    if (r.exitCode() != 1) return 10 + (r.exitCode() & 0x3f);
    if (r.err.rfind(kRefusal, 0) != 0) return 2;
    if (r.err.find("authorized=0, status=") == std::string::npos) return 3;
    // Refused before the display was asked for.
    return r.out.find("No display.") == std::string::npos ? 0 : 4;
}

TEST_F(Startup, RefusedWithTwoLinesAndNoWindow) {
    startDaemon("ON");
    // Nobody logged on.
    EXPECT_EQ(expectRefused(run()), 0) << run().err;

    // Logged on in a group without "zrsec_admin".
    ASSERT_EQ(secpeer::loginFromOwnProcess("alice", "ops", secpeer::kAlicePasskey), 0) << qztest::readFile(kDaemonErr);
    EXPECT_EQ(secpeer::inSession([] { return expectRefused(run()); }), 0) << qztest::readFile(kDaemonErr);
    EXPECT_EQ(secpeer::logoutFromOwnProcess("alice"), 0);

    // The administrators' group: the checks pass and the program goes on
    // to its display.
    ASSERT_EQ(secpeer::loginFromOwnProcess("alice", "secadmin", secpeer::kAlicePasskey), 0);
    EXPECT_EQ(secpeer::inSession([] {
                  const qztest::RunResult r = run();
                  return r.exitCode() == 1 && r.out == "No display.\n" && r.err.find(kRefusal) == std::string::npos
                             ? 0
                             : 1;
              }),
              0)
        << qztest::readFile(kDaemonErr);
    EXPECT_EQ(secpeer::logoutFromOwnProcess("alice"), 0);
}

// With security off the authorization says yes to everybody: the daemon
// still refuses the administration to anybody but local root.
TEST_F(Startup, SecurityOffOnlyLocalRoot) {
    startDaemon("OFF");
    const int nobody = secpeer::inClient([] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 100;
        return expectRefused(run());
    });
    EXPECT_EQ(nobody, 0);
    const qztest::RunResult root = run();
    EXPECT_EQ(root.exitCode(), 1) << root.err;
    EXPECT_EQ(root.out, "No display.\n") << root.err;
}

// The lists' lines, each keyed by its first word.
TEST_F(Startup, ListLinesFromTheDaemon) {
    startDaemon("OFF");
    ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", secpeer::kAlicePasskey, {"ops"}));
    ASSERT_EQ(system("install -d -m 0700 /usr/QZ/security/C/Domains/registration"), 0);
    qztest::writeFile("/usr/QZ/security/C/Domains/registration/app",
                      "DOMAIN_ID = app\nDESCRIPTION = \"The\tapplication\"\nSEPARATORS = .\n"
                      "VALID_PERMISSIONS = rx\nELEMENTS =\n    \"viewer\" rx FALSE 0\n",
                      0600);
    std::vector<std::string> users, groups, files;
    ASSERT_EQ(zrsadmin::buildUserLines(users), 0);
    ASSERT_EQ(zrsadmin::buildGroupLines(groups), 0);
    ASSERT_EQ(zrsadmin::buildRegistrationLines(files), 0);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].substr(0, 33), "alice         ops secadmin       ");
    EXPECT_EQ(zrsadmin::lineKey(users[1]), "bob");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].substr(0, 17), "ops           app");
    EXPECT_EQ(groups[1].substr(0, 25), "secadmin      zrsec_admin");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], "app                            The application");
}

TEST(ListTokens, CommasAndBlanks) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {" , ,", {}},
        {"a,b", {"a", "b"}},
        {", a b ,c", {"a b ", "c"}},
        {"ops,,tools", {"ops", "tools"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        size_t at = 0;
        std::string t;
        while (zrsadmin::nextListToken(c.text, at, t)) got.push_back(t);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    EXPECT_TRUE(zrsadmin::validTime("24:00"));
    EXPECT_FALSE(zrsadmin::validTime("24:01"));
    EXPECT_FALSE(zrsadmin::validTime("25:00"));
    EXPECT_FALSE(zrsadmin::isValidName("ab cd"));
    EXPECT_FALSE(zrsadmin::isValidName("host!"));
}

// The time fields' arrows step the hour alone, wrapping at the ends of the
// day; the check allows the end of the day and nothing past it.
TEST(TimeText, ArrowsAndCheck) {
    const struct {
        const char* text;
        bool withSeconds;
        const char* up;
        const char* down;
    } steps[] = {
        {"24:30", false, "00:30", "23:30"},
        {"00:30", false, "01:30", "24:30"},
        {"23:30", false, "24:30", "22:30"},
        // Missing parts count as 0.
        {"", false, "01:00", "24:00"},
        {"7", false, "08:00", "06:00"},
        {"ab:cd", false, "01:00", "24:00"},
        {"10:15:42", true, "11:15:42", "09:15:42"},
        {"10:15", true, "11:15:00", "09:15:00"},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(zrsadmin::stepHourUp(c.text, c.withSeconds), c.up) << c.text;
        EXPECT_EQ(zrsadmin::stepHourDown(c.text, c.withSeconds), c.down) << c.text;
    }
    const struct {
        const char* text;
        bool withSeconds;
        const char* normalised;   // nullptr: refused
    } checks[] = {
        {"24:00", false, "24:00"},  {"23:60", false, "23:60"},    {"00:00", false, "00:00"},
        {"24:01", false, nullptr},  {"25:00", false, nullptr},    {"12:61", false, nullptr},
        {"24:00:01", true, nullptr}, {"24:00:00", true, "24:00:00"}, {"23:59:60", true, "23:59:60"},
        {"23:59:61", true, nullptr}, {"9", false, "09:00"},       {"", false, "00:00"},
        // Without seconds what follows the minutes is not looked at.
        {"24:00:01", false, "24:00"},
    };
    for (const auto& c : checks) {
        std::string out = "unchanged";
        EXPECT_EQ(zrsadmin::checkClockTime(c.text, c.withSeconds, &out), c.normalised != nullptr) << c.text;
        EXPECT_EQ(out, c.normalised ? c.normalised : "unchanged") << c.text;
    }
}

// The user dialog's saves through the daemon (root while security is off),
// each refusal with its message and nothing written.
TEST_F(Startup, UserSaves) {
    startDaemon("OFF");
    zrsadmin::UserFields f;
    f.id = "carol";
    f.groups = "ops";
    f.clients = f.managers = "*";
    struct Case {
        const char* what;
        std::function<void(zrsadmin::UserFields&)> change;
        bool isAdd;
        const char* password;
        const char* message;
    } cases[] = {
        {"empty group", [](zrsadmin::UserFields& u) { u.groups = ""; }, true, "secret1", "These fields cannot"},
        {"bad start", [](zrsadmin::UserFields& u) { u.start = "25:00"; }, true, "secret1", "HH:MM"},
        {"existing user", [](zrsadmin::UserFields& u) { u.id = "alice"; }, true, "secret1", "already exists"},
        {"bad id", [](zrsadmin::UserFields& u) { u.id = "ca rol"; }, true, "secret1", "invalid characters"},
        {"no password", [](zrsadmin::UserFields&) {}, true, "", "A new user needs a password.\nType it in both"},
        {"bad group", [](zrsadmin::UserFields& u) { u.groups = "ops,a b"; }, true, "secret1", "This group has"},
        {"bad client", [](zrsadmin::UserFields& u) { u.clients = "host!"; }, true, "secret1", "This name has"},
    };
    for (const Case& c : cases) {
        zrsadmin::UserFields u = f;
        c.change(u);
        const zrsadmin::SaveError e = zrsadmin::saveUser(u, c.isAdd, "", "", c.password, nullptr, nullptr);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.what << ": " << e.message;
    }
    struct stat st;
    EXPECT_NE(stat("/usr/QZ/security/C/Users/carol", &st), 0);

    // Saved: a 10-character group is cut to 8 and gets a profile.
    zrsadmin::UserFields u = f;
    u.groups = "ops, toolsgroup";
    std::vector<std::string> joined, left;
    ASSERT_TRUE(zrsadmin::saveUser(u, true, "", "", "secret1", &joined, &left).empty());
    EXPECT_EQ(joined, (std::vector<std::string>{"ops", "toolsgro"}));
    EXPECT_EQ(stat("/usr/QZ/security/C/Groups/toolsgro", &st), 0);
    const std::string carol = qztest::readFile("/usr/QZ/security/C/Users/carol");
    EXPECT_NE(carol.find("GROUP_LIST = ops, toolsgro\n"), std::string::npos) << carol;

    // A change under a new id keeps the opened user's passkey; the groups
    // left are those of this dialog's own opening.
    zrsadmin::UserFields renamed = f;
    renamed.id = "dave";
    renamed.groups = "toolsgro";
    joined.clear();
    left.clear();
    ASSERT_TRUE(zrsadmin::saveUser(renamed, false, "carol", "ops,toolsgro", "", &joined, &left).empty());
    EXPECT_EQ(left, std::vector<std::string>{"ops"});
    EXPECT_TRUE(joined.empty());
    const std::string dave = qztest::readFile("/usr/QZ/security/C/Users/dave");
    EXPECT_NE(dave.find("PASSKEY =" + secpeer::passkeyOf("secret1") + "\n"), std::string::npos);
    EXPECT_EQ(stat("/usr/QZ/security/C/Users/carol", &st), 0);
}

// The logged-in users' lines, and a forced log-off that ends the session.
TEST_F(Startup, SessionsAndLogoff) {
    startDaemon("ON");
    ASSERT_EQ(secpeer::loginFromOwnProcess("alice", "secadmin", secpeer::kAlicePasskey), 0) << qztest::readFile(kDaemonErr);
    const int rc = secpeer::inSession([] {
        zrs_setReplyTimeout(20);
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
        std::vector<zrsadmin::SessionLine> lines;
        if (zrsadmin::querySessions("", lines) != 0 || lines.empty()) return 1;
        const zrsadmin::SessionLine user = lines[0];
        if (user.isProcess || user.login != "alice" || user.text.rfind("alice     secadmin  ", 0) != 0) return 2;
        for (size_t i = 1; i < lines.size(); ++i)
            if (!lines[i].isProcess || lines[i].text.rfind("          [", 0) != 0) return 3;
        if (zrsadmin::querySessions("nobody", lines) != 36) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    // The log-off ends the session's processes, the asking one among them.
    const int asked = secpeer::inSession([] {
        zrs_setReplyTimeout(20);
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
        std::vector<zrsadmin::SessionLine> lines;
        if (zrsadmin::querySessions("alice", lines) != 0 || lines.empty()) return 1;
        zrsadmin::logoffSession(lines[0]);
        return 2;
    });
    EXPECT_EQ(asked, -1) << qztest::readFile(kDaemonErr);
    const int later = secpeer::inSession([] {
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
        return authorized == 1 ? 1 : 0;
    });
    EXPECT_NE(later, 1);
}

// A copy takes the group's domains but no hidden name, refuses a target
// that exists, and names a source that does not.
TEST_F(Startup, GroupCopy) {
    startDaemon("OFF");
    qztest::writeFile("/usr/QZ/security/C/Domains/ops/.app.swp", "DOMAIN_ID = x\n", 0600);
    EXPECT_TRUE(zrsadmin::copyGroup("ops", "ops2").empty());
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Domains/ops2/app"),
              qztest::readFile("/usr/QZ/security/C/Domains/ops/app"));
    struct stat st;
    EXPECT_NE(lstat("/usr/QZ/security/C/Domains/ops2/.app.swp", &st), 0);
    EXPECT_EQ(zrsadmin::copyGroup("ops", "secadmin").title, "Group profile already exists");
    EXPECT_EQ(zrsadmin::copyGroup("nogroup", "ops3").title, "Group profile does not exist");
    EXPECT_NE(lstat("/usr/QZ/security/C/Groups/ops3", &st), 0);
    EXPECT_NE(zrsadmin::copyGroup("", "ops3").message.find("empty entries"), std::string::npos);
}

}  // namespace

namespace {

// The installed program carries its own dialogs and no recording fake of
// the test harness.
TEST(Program, LinksItsOwnCodeAndNoFake) {
    const qztest::RunResult r = qztest::runProgram({"/usr/bin/nm", "-C", "--defined-only", kProgram});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    for (const char* own : {"zrsadmin::RegistrationDialog::save(", "zrsadmin::PagerDialog::onOk(",
                            "zrsadmin::UserDialog::onOk(", "zrsadmin::saveElementRows("})
        EXPECT_NE(r.out.find(own), std::string::npos) << own;
    EXPECT_EQ(r.out.find("qzfake::"), std::string::npos);
}

}  // namespace

namespace {

// The install step puts a page in place for every help topic the program's
// Help buttons and menu ask for, beside its map registration.
TEST(Program, EveryHelpTopicIsInstalled) {
    const qztest::RunResult r = qztest::runProgram({"/bin/sh", ZRSADMIN_INSTALL_STEP}, "", {"PREFIX=/tmp/inst"});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
    for (const char* topic : {"security/secadmin.hlp", "security/Users/add", "security/Users/change",
                              "security/Users/query", "security/groups/add.change", "security/domains/add.change",
                              "security/groups/copy", "security/pager"}) {
        const std::string page = qztest::readFile(std::string("/tmp/inst/help/C/") + topic);
        EXPECT_EQ(page.compare(0, 6, "Help: "), 0) << topic;
    }
    EXPECT_NE(qztest::readFile("/tmp/inst/registration/C/zrsec_admin").find("f.action \"zrsec_admin\""),
              std::string::npos);
}

}  // namespace
