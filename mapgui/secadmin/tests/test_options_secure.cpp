// The Options menu of the real zrsec_admin with security on, driven by XTest
// alone beside the real zrsecd: the administrator's account (in group qz)
// logged on as the bootstrap administrator. Global Settings waits for the
// other users to log off before it locks the daemon, saves a test mode whose
// user is completed from the station's official name, has the daemon re-read
// it and unlocks it again; ON asks for a restart and OFF takes the query
// controls away. The audit configuration chooses what the daemon audits, and
// refuses what would break its files with sec.conf as it was. A viewer on
// the daemon's live log shows the records of these changes, follows the
// log, filters, saves a private copy and prints without a shell. The
// Distribution dialog sends users and groups to a second station that takes
// them from this server, and shows the refusal of one that does not.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "SecureStation.h"
#include "qzguitest.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"
#include "require.h"
#include "station.h"
#include "station/operator_input.h"

char* zrs_SecErrMsg(int status);

namespace {

using qzwstation::FoundWidget;
using zrsadmin_test::as;
using zrsadmin_test::kAdminAccount;
using zrsadmin_test::kUserAccount;
using zrsadmin_test::login;

const char* kMain = "QZ Security Administration";
const char* kSettings = "Global Settings";
const char* kLevel = "Security Level: Change";
const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const char* kQuery = "Logged In Users";
const unsigned kQzGid = 4242;

// The types of the audit log's records, in order.
std::vector<std::string> recordTypes() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAuditLog);
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        if (end - at > 10) out.push_back(file.substr(at + 8, 2));
        at = end + 1;
    }
    return out;
}

size_t countOf(const std::vector<std::string>& types, const std::string& type) {
    return static_cast<size_t>(std::count(types.begin(), types.end(), type));
}

std::string undated(const std::string& text) {
    static const std::regex kStamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(text, kStamp, "@");
}

// The administrator's program beside the station's real zrsecd, driven
// through the operator's hands; each fixture lays out its stations first.
class SecureAdmin : public qzgui::ProgramTest {
protected:
    // secadmin logs on from the administrator's account, which then starts
    // the program on the test's display.
    void startAdministration() {
        authority_ = "/tmp/xauth." + std::to_string(kAdminAccount);
        zrsadmin_test::copyAuthority(qzgui::Xvfb::authorityFile(), authority_, kAdminAccount);
        const qztest::RunResult in = login(kAdminAccount, "secadmin,secadmin", zrsadmin_test::kAdminPassword);
        ASSERT_EQ(in.exitCode(), 0) << in.out << in.err << qztest::readFile(secpeer::kDaemonErr);
        launchAdministration();
    }
    // The program again in the session that is logged on.
    void launchAdministration() {
        pid_ = qztest::startProgram(as(kAdminAccount, "zrsec_admin"),
                                    {"DISPLAY=" + server().display(), "XAUTHORITY=" + authority_,
                                     "NLSPATH=/nonexistent/%N", "HOME=/tmp"});
        ASSERT_GT(pid_, 0);
        op_.reset(new qzwstation::OperatorInput(server().display()));
        ASSERT_TRUE(op_->ok());
        FoundWidget list;
        ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &list));
    }
    void TearDown() override {
        if (HasFailure()) screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-seen");
        op_.reset();
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    // nina of crew, who may use the tool's viewer.
    void writeNina() {
        secpeer::UserProfile nina;
        nina.name = "nina";
        nina.password = "n1napass";
        nina.groups = {"crew"};
        ASSERT_TRUE(secpeer::writeUser(nina));
        ASSERT_TRUE(secpeer::writeGroup("crew"));
    }
    bool shown(const std::string& title) { return zrsadmin_test::shown(*op_, title); }
    bool gone(const std::string& title) { return zrsadmin_test::gone(*op_, title); }
    size_t count(const std::string& title) { return zrsadmin_test::countShown(*op_, title); }
    std::string textOf(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return zrsadmin_test::textOf(*op_, shell, under, name);
    }
    bool choose(const std::string& shell, const std::string& pane, const std::string& entry, const std::string& item) {
        return zrsadmin_test::choose(*op_, shell, pane, entry, item);
    }
    void openSettings() {
        ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "GlobalSettings"));
        ASSERT_TRUE(shown(kSettings));
    }
    void closeSettings() {
        ASSERT_TRUE(op_->clickWidget(kSettings, {}, "Cancel"));
        ASSERT_TRUE(gone(kSettings));
    }
    // The viewer's text, each record's time as "@".
    std::string viewed(const std::string& viewer) { return undated(textOf(viewer, {}, "auditScrolledTxt")); }
    std::string messages() { return textOf(kSettings, {"messagesSW"}, "messages"); }
    // The settings form's messages come to hold the line.
    bool told(const std::string& line) {
        return qztest::eventually([&] { return messages().find(line) != std::string::npos; }, 20000);
    }
    int ninaLogsOn() { return login(kUserAccount, "nina,crew", "n1napass").exitCode(); }
    int logsOff(int account) {
        std::vector<std::string> argv = as(account, "zrauth");
        argv.push_back("-logout");
        return qztest::runProgram(argv).exitCode();
    }
    int permCheck(int account, const std::string& element) {
        std::vector<std::string> argv = as(account, "perm_check");
        argv.insert(argv.end(), {element, "-perm", "x"});
        return qztest::runProgram(argv).exitCode();
    }
    // The level dialog opened from the form, its level chosen, its id typed
    // and applied.
    void applyLevel(const char* toggle, const std::string& id) {
        ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
        ASSERT_TRUE(shown(kLevel)) << messages();
        ASSERT_TRUE(op_->clickWidget(kLevel, {"selLevelRowColumn"}, toggle));
        ASSERT_TRUE(op_->typeInto(kLevel, {"testmachineIdAux"}, "text", id));
        ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Apply"));
    }
    void expectConfPrivate() {
        struct stat st;
        ASSERT_EQ(lstat(kConf, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, kQzGid);
    }

    std::string host_, authority_;
    pid_t daemon_ = -1, pid_ = -1;
    std::unique_ptr<qzwstation::OperatorInput> op_;
};

class SecureOptions : public SecureAdmin {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecureStation();
        if (HasFatalFailure()) return;
        // The administrator's account is in group qz, whose audit log it reads.
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        char host[256] = {};
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        host_ = host;
        // The station's official name comes from its own hosts file.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.1.1 " + host_ +
                                                          ".lab.example " + host_ + "\n"));
        writeNina();
        ASSERT_TRUE(secpeer::writeDomain("crew", "tool", {{"viewer", "x"}}));
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", 0640);
        ASSERT_EQ(0, chown(kConf, 0, kQzGid));
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
        startAdministration();
    }
};


// The form's message area shows its first lines only: each part of the
// story has a form of its own.
TEST_F(SecureOptions, TheLevelChangesUnderTheDaemonsLockOnceNobodyElseIsLoggedOn) {
    // The query controls work while security is on.
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "QueryAll"));
    ASSERT_TRUE(shown(kQuery));
    ASSERT_TRUE(op_->clickWidget(kQuery, {}, "closeButton"));
    ASSERT_TRUE(gone(kQuery));

    ASSERT_EQ(ninaLogsOn(), 0) << qztest::readFile(secpeer::kDaemonErr);
    openSettings();
    EXPECT_TRUE(told("Security Server Level is ON")) << messages();
    screenshot("zrsec_admin-secure-global-settings");

    // Another user is logged on: no lock, no level dialog.
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(told("WARNING: There are Users Logged In.")) << messages();
    EXPECT_EQ(count(kLevel), 0u);
    screenshot("zrsec_admin-secure-users-logged-in");

    // Once she has gone the daemon is locked while the dialog is open: a
    // log-on is refused meanwhile.
    ASSERT_EQ(logsOff(kUserAccount), 0);
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(shown(kLevel)) << messages();
    EXPECT_EQ(ninaLogsOn(), 64);
    ASSERT_TRUE(op_->clickWidget(kLevel, {"selLevelRowColumn"}, "tb2"));
    ASSERT_TRUE(op_->typeInto(kLevel, {"testmachineIdAux"}, "text", "root"));
    screenshot("zrsec_admin-secure-level-dialog");
    ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(gone(kLevel));
    EXPECT_TRUE(told("MESSAGE: Server Locked\n---\nMESSAGE: File sec.conf was successfully saved.\n"
                     "MESSAGE: Server Refreshed\n"))
        << messages();
    const std::string official = host_ + ".lab.example";
    const std::string testMode = qztest::readFile(kConf);
    EXPECT_NE(testMode.find("SECURITY_LEVEL_FLAG = TESTMODE\n"), std::string::npos) << testMode;
    EXPECT_NE(testMode.find("TEST_MODE_ID = root\n"), std::string::npos) << testMode;
    EXPECT_NE(testMode.find("TEST_MODE_HOSTNAME = " + official + "\n"), std::string::npos) << testMode;
    EXPECT_EQ(textOf(kSettings, {"LT_testMachineId"}, "text"), "root@" + official);
    expectConfPrivate();
    // The daemon took it: security is on for root at this station alone.
    EXPECT_EQ(zrsadmin_test::newClientLevel(0), 22);
    EXPECT_EQ(zrsadmin_test::newClientLevel(kUserAccount), 23);
    // And it is unlocked: the test user logs on.
    ASSERT_EQ(login(0, "nina,crew", "n1napass").exitCode(), 0) << qztest::readFile(secpeer::kDaemonErr);
    ASSERT_EQ(logsOff(0), 0);
    closeSettings();

    // The dialog applied unchanged writes nothing.
    openSettings();
    const std::string unchanged = qztest::readFile(kConf);
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(shown(kLevel)) << messages();
    ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(gone(kLevel));
    EXPECT_TRUE(told("MESSAGE:\nValues not changed,\nNo changes are made to sec.conf file\n"
                     "MESSAGE: Server Unlocked\n"))
        << messages();
    EXPECT_EQ(qztest::readFile(kConf), unchanged);
    closeSettings();

    // Cancel unlocks too: the test user's log-on, refused while the dialog
    // is open, goes through after it.
    openSettings();
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(shown(kLevel)) << messages();
    EXPECT_EQ(login(0, "nina,crew", "n1napass").exitCode(), 64);
    ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Cancel"));
    ASSERT_TRUE(gone(kLevel));
    ASSERT_EQ(login(0, "nina,crew", "n1napass").exitCode(), 0) << qztest::readFile(secpeer::kDaemonErr);
    ASSERT_EQ(logsOff(0), 0);

    // ON: the dialog stays until the restart warning is acknowledged.
    applyLevel("tb0", "");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shown("Warning!"));
    EXPECT_EQ(count(kLevel), 1u);
    screenshot("zrsec_admin-secure-restart-warning");
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Warning!", XK_Return));
    ASSERT_TRUE(gone(kLevel));
    EXPECT_NE(qztest::readFile(kConf).find("SECURITY_LEVEL_FLAG = ON\n"), std::string::npos);
    EXPECT_EQ(zrsadmin_test::newClientLevel(kUserAccount), 22);

    // ON to OFF: neither query control answers any more.
    applyLevel("tb1", "");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(gone(kLevel));
    EXPECT_NE(qztest::readFile(kConf).find("SECURITY_LEVEL_FLAG = OFF\n"), std::string::npos);
    closeSettings();
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "QueryAll"));
    op_->key(XK_Escape);
    FoundWidget users;
    ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &users));
    op_->click({users.widget.x + 20, users.widget.y + 10});
    ASSERT_TRUE(op_->clickWidget(kMain, {}, "queryUserButton"));
    // What the main window does next shows that those clicks were taken.
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    ASSERT_TRUE(shown("QZ Security Audit #1"));
    EXPECT_EQ(count(kQuery), 0u);
    EXPECT_EQ(kill(pid_, 0), 0);
}

// The level dialog holds the daemon's update lock, which refuses every
// log-on. However the program ends with it open, the next log-on passes
// well within the daemon's deadline (ten minutes): killed outright, the
// daemon lets the lock go as the program's connection closes; told to end,
// or closed from its window and its exit confirmed, the program unlocks
// first, and the daemon has nothing to let go.
TEST_F(SecureOptions, EndedWithTheLevelDialogOpenTheProgramLeavesNoLockBehind) {
    const struct Case {
        const char* how;
        int signal;   // 0: the main window closed by the window manager
        bool daemonReleases;
    } cases[] = {
        {"closed", 0, false},
        {"terminated", SIGTERM, false},
        {"interrupted", SIGINT, false},
        {"killed", SIGKILL, true},
    };
    // The daemon's log lines of a lock it let go as its holder went.
    const auto releases = [] {
        const std::string log = qztest::readFile(secpeer::kDaemonErr);
        size_t n = 0;
        for (size_t at = log.find("released: its connection closed"); at != std::string::npos;
             at = log.find("released: its connection closed", at + 1))
            ++n;
        return n;
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(launchAdministration());
        }
        first = false;
        const size_t releasedBefore = releases();
        openSettings();
        ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
        ASSERT_TRUE(shown(kLevel)) << messages();
        ASSERT_EQ(ninaLogsOn(), 64) << "the dialog holds no lock";
        screenshot(std::string("zrsec_admin-level-dialog-before-") + c.how);
        if (c.signal) {
            ASSERT_EQ(kill(pid_, c.signal), 0);
        } else {
            ASSERT_TRUE(zrsadmin_test::closeFromTheWindowManager(op_->display(), kMain));
            ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Information", XK_Return));
        }
        EXPECT_NE(qztest::waitExit(pid_, 30000), -1) << "zrsec_admin did not end";
        pid_ = -1;
        // A log-on refused while the lock is held is told by its status;
        // the first that passes ends the wait.
        int status = -1;
        EXPECT_TRUE(qztest::eventually([&] { return (status = ninaLogsOn()) == 0; }, 20000))
            << status << "\n" << qztest::readFile(secpeer::kDaemonErr);
        EXPECT_EQ(releases() - releasedBefore, c.daemonReleases ? 1u : 0u) << qztest::readFile(secpeer::kDaemonErr);
        ASSERT_EQ(logsOff(kUserAccount), 0);
    }
}

TEST_F(SecureOptions, TheAuditConfigurationChoosesWhatTheDaemonAudits) {
    const char* kViewer = "QZ Security Audit #1";
    const char* kConfig = "Security Audit: Audit Configuration";
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    ASSERT_TRUE(shown(kViewer));
    ASSERT_TRUE(choose(kViewer, "viewMenu", "Options", "Audit Configuration"));
    ASSERT_TRUE(shown(kConfig));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kConfig, "audit_config.txt"));
    screenshot("zrsec_admin-secure-audit-config");

    // Everything is audited so far: a function access too.
    std::vector<std::string> before = recordTypes();
    ASSERT_EQ(ninaLogsOn(), 0);
    EXPECT_EQ(permCheck(kUserAccount, "viewer"), 0);
    ASSERT_EQ(logsOff(kUserAccount), 0);
    std::vector<std::string> after = recordTypes();
    EXPECT_EQ(countOf(after, "FA"), countOf(before, "FA") + 1) << qztest::readFile(kAuditLog);

    // No audit files: refused, sec.conf as it was.
    const std::string conf = qztest::readFile(kConf);
    ASSERT_TRUE(op_->typeInto(kConfig, {"numberFiles"}, "text", "0"));
    ASSERT_TRUE(op_->clickWidget(kConfig, {}, "Apply"));
    ASSERT_TRUE(qztest::eventually([&] {
        return textOf(kConfig, {"messagesSW"}, "messages").find("ERROR: File sec.conf cannot be saved.") !=
               std::string::npos;
    }, 20000));
    EXPECT_EQ(qztest::readFile(kConf), conf);
    EXPECT_EQ(count(kConfig), 1u);

    // Login/Logoff alone, four files: saved, taken, and the dialog closes.
    ASSERT_TRUE(op_->typeInto(kConfig, {"numberFiles"}, "text", "4"));
    ASSERT_TRUE(op_->clickWidget(kConfig, {"toggleButtonsRowColumn"}, "tb0"));
    ASSERT_TRUE(op_->clickWidget(kConfig, {"toggleButtonsRowColumn"}, "tb1"));
    ASSERT_TRUE(op_->clickWidget(kConfig, {}, "Apply"));
    ASSERT_TRUE(gone(kConfig));
    const std::string saved = qztest::readFile(kConf);
    EXPECT_NE(saved.find("AUDITLOG_MASK = LOGIN\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AUDITLOG_NUM_FILE = 4\n"), std::string::npos) << saved;
    expectConfPrivate();

    // A log-on is audited, a function access is not; the log-off after it
    // shows that the daemon had answered the access before.
    before = recordTypes();
    ASSERT_EQ(ninaLogsOn(), 0);
    EXPECT_EQ(permCheck(kUserAccount, "viewer"), 0);
    ASSERT_EQ(logsOff(kUserAccount), 0);
    after = recordTypes();
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(std::vector<std::string>(after.begin() + before.size(), after.end()),
              (std::vector<std::string>{"LI", "LO"}))
        << qztest::readFile(kAuditLog);
    EXPECT_EQ(kill(pid_, 0), 0);
}

// The viewer reads the daemon's log (0640, group qz) with the
// administrator's own rights.
TEST_F(SecureOptions, AViewerReadsTheLiveLogFollowsItFiltersSavesAndPrints) {
    const char* kViewer = "QZ Security Audit #1";
    const char* kConfig = "Security Audit: Audit Configuration";
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    ASSERT_TRUE(shown(kViewer));
    ASSERT_TRUE(choose(kViewer, "viewMenu", "Options", "Audit Configuration"));
    ASSERT_TRUE(shown(kConfig));
    ASSERT_TRUE(op_->typeInto(kConfig, {"numberFiles"}, "text", "4"));
    ASSERT_TRUE(op_->typeInto(kConfig, {"maxFileSize"}, "text", "20"));
    ASSERT_TRUE(op_->clickWidget(kConfig, {}, "Apply"));
    ASSERT_TRUE(gone(kConfig));

    // The change's records, each under the administrator's session.
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Refresh"));
    const std::string at = "  opadmin@" + host_ + ".lab.example  ";
    const std::string admin = "  secadmin" + at;
    const std::string all = "LI  @" + admin + "Login Succeeded.  \n" +
                            "FA  @" + admin + "Is_client_authorized SUCCEEDED.\n"
                            "    Target function: zrsec_admin.\n    Target permissions: x.  \n" +
                            "CH  @" + admin + "Setting AUDITLOG_SIZE = 20.  \n" +
                            "CH  @" + admin + "Setting AUDITLOG_NUM_FILE = 4.  \n" +
                            "CH  @" + admin + "Refresh_context 33: status 0.  \n" +
                            "CH  @" + admin + "Refresh_context 35: status 0.  \n" +
                            "CH  @" + admin + "Refresh_context 34: status 0.  \n";
    ASSERT_TRUE(qztest::eventually([&] { return viewed(kViewer) == all; }, 20000))
        << viewed(kViewer) << "\n----\n" << all;
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kViewer, "audit_viewer.txt"));
    screenshot("zrsec_admin-secure-audit-viewer");

    // One more log-on: New Updates shows its record alone, then nothing new.
    ASSERT_EQ(ninaLogsOn(), 0);
    const std::string ninaAt = "  ninaacct@" + host_ + ".lab.example  ";
    const std::string ninaIn = "LI  @  nina" + ninaAt + "Login Succeeded.  \n";
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "New Updates"));
    ASSERT_TRUE(qztest::eventually([&] { return viewed(kViewer) == ninaIn; }, 20000)) << viewed(kViewer);
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "New Updates"));
    ASSERT_TRUE(shown("Audit Log"));
    screenshot("zrsec_admin-secure-no-new-updates");
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Audit Log", XK_Return));
    ASSERT_EQ(logsOff(kUserAccount), 0);

    // By Criteria: the log-ons of the system user nina.
    ASSERT_TRUE(choose(kViewer, "auditViewMenu", "View", "By Criteria"));
    ASSERT_TRUE(choose(kViewer, "auditViewMenu", "View", "Set Criteria..."));
    const char* kCriteria = "Security Audit: Set View Criteria";
    ASSERT_TRUE(shown(kCriteria));
    screenshot("zrsec_admin-secure-audit-criteria");
    ASSERT_TRUE(op_->typeInto(kCriteria, {"searchString"}, "text", "Login"));
    ASSERT_TRUE(op_->typeInto(kCriteria, {"zraxId"}, "text", "nina"));
    ASSERT_TRUE(op_->clickWidget(kCriteria, {"toggleButtonsRowColumn"}, "tb2"));
    ASSERT_TRUE(op_->clickWidget(kCriteria, {}, "Apply"));
    ASSERT_TRUE(gone(kCriteria));
    ASSERT_TRUE(qztest::eventually([&] { return viewed(kViewer) == ninaIn; }, 20000)) << viewed(kViewer);

    // Save As: the administrator's private copy, which opens with the same
    // records.
    const char* kCopy = "/tmp/copy.audit";
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Save As..."));
    ASSERT_TRUE(shown("Security Audit: Save As File"));
    ASSERT_TRUE(op_->typeInto("Security Audit: Save As File", {}, "Text", kCopy));
    screenshot("zrsec_admin-secure-audit-save-as");
    op_->key(XK_Return);
    ASSERT_TRUE(gone("Security Audit: Save As File"));
    ASSERT_TRUE(qztest::eventually([&] {
        return qztest::readFile(kCopy).find("Login Succeeded.") != std::string::npos;
    }, 20000));
    struct stat st;
    ASSERT_EQ(lstat(kCopy, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(kAdminAccount));
    // Every record of the copy shows.
    ASSERT_TRUE(choose(kViewer, "auditViewMenu", "View", "All"));
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Open..."));
    ASSERT_TRUE(shown("Security Audit: Open Audit File"));
    ASSERT_TRUE(op_->typeInto("Security Audit: Open Audit File", {}, "Text", kCopy));
    op_->key(XK_Return);
    ASSERT_TRUE(gone("Security Audit: Open Audit File"));
    ASSERT_TRUE(qztest::eventually([&] { return viewed(kViewer) == ninaIn; }, 20000)) << viewed(kViewer);

    // Print through a recording command with its arguments; a ";" is no
    // shell's: that command does not start, and the one after it never runs.
    qztest::writeFile("/tmp/r.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > /tmp/r.args\ncat > /tmp/r.in\n", 0755);
    qztest::writeFile("/tmp/k", "kept\n", 0644);
    ASSERT_EQ(0, chown("/tmp/k", kAdminAccount, kAdminAccount));
    const char* kPrint = "Security Audit: Print";
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Print..."));
    ASSERT_TRUE(shown(kPrint));
    ASSERT_TRUE(op_->typeInto(kPrint, {"pCommand"}, "text", "/tmp/r.sh;rm /tmp/k"));
    ASSERT_TRUE(op_->clickWidget(kPrint, {}, "Print"));
    EXPECT_EQ(count(kPrint), 1u);
    ASSERT_TRUE(op_->typeInto(kPrint, {"pCommand"}, "text", "/tmp/r.sh -P lp1"));
    ASSERT_TRUE(op_->typeInto(kPrint, {"pText"}, "text", "Report"));
    screenshot("zrsec_admin-secure-audit-print");
    ASSERT_TRUE(op_->clickWidget(kPrint, {}, "Print"));
    ASSERT_TRUE(gone(kPrint));
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile("/tmp/r.in").find("Login") != std::string::npos; },
                                   20000));
    EXPECT_EQ(qztest::readFile("/tmp/r.args"), "-P\nlp1\n");
    EXPECT_EQ(undated(qztest::readFile("/tmp/r.in")), "\nReport\n\n" + ninaIn);
    EXPECT_EQ(qztest::readFile("/tmp/k"), "kept\n");

    // Five viewers at most: a sixth Audit Report... opens none.
    for (int i = 2; i <= 6; ++i) ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    ASSERT_TRUE(shown("QZ Security Audit #5"));
    EXPECT_EQ(count("QZ Security Audit #6"), 0u);
    EXPECT_EQ(kill(pid_, 0), 0);
}

// This station distributes its files to "clientst", which takes them from
// this server alone.
class SecureDistribution : public SecureAdmin {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        station_ = zrsadmin_test::prepareDistribution(&why);
        QZTEST_REQUIRE(station_ != nullptr, "a second station", why);
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        writeNina();
        station_->writeFile(kPeers, "# the distribution server\n10.99.1.1 zrsecd\n", 0644);
        station_->writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
        target_ = station_->start(
            {"/bin/sh", "-c", "exec " + qztest::binPath("zrsecd") + " -V 2>" + std::string(secpeer::kDaemonErr)});
        ASSERT_GT(target_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(station_->address(), 1663, 20000))
            << station_->readFile(secpeer::kDaemonErr);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\nZRCC_DISTRIBUTION_FLAG = YES\n",
                          0640);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_, {}));
        ASSERT_TRUE(zrsadmin_test::listManager(station_->hostName(), kQzGid));
        startAdministration();
    }
    void TearDown() override {
        SecureAdmin::TearDown();
        if (target_ > 0) qztest::stopProgram(target_);
        if (station_ && station_->ok()) {
            EXPECT_TRUE(secpeer::noSanitizerReport(station_->readFile(secpeer::kDaemonErr)));
        }
    }
    // Send with the report's message, kept in a screenshot of that name; the
    // report is acknowledged.
    std::string send(const std::string& shot) {
        if (!op_->clickWidget(kDistrib, {}, "Send") || !shown(kReport)) return "<no report>";
        const std::string message = textOf(kReport, {"messageBoxSW"}, "messageBox");
        screenshot("zrsec_admin-secure-distribution-" + shot);
        if (!op_->clickWidget(kReport, {}, "OK") || !gone(kReport)) return "<report stays>";
        return message;
    }

    const char* kDistrib = "Security Distribution";
    const char* kReport = "Security Distribution: Report";
    const std::string kPeers = "/usr/QZ/security/conf/distrib.peers";
    const std::string kUsers = "/usr/QZ/security/C/Users";
    std::unique_ptr<qztest::Station> station_;
    pid_t target_ = -1;
};

TEST_F(SecureDistribution, UsersAndGroupsGoToTheStationThatTakesThemFromThisServer) {
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "Distribution"));
    ASSERT_TRUE(shown(kDistrib));
    // The object database's manager is listed; choosing it makes it the target.
    FoundWidget list;
    ASSERT_TRUE(op_->find(kDistrib, {"targetList", "ItemsListSW"}, "ItemsList", &list));
    op_->click({list.widget.x + 20, list.widget.y + 10});
    ASSERT_TRUE(qztest::eventually([&] { return textOf(kDistrib, {"targetList"}, "Text") == " clientst"; }, 20000))
        << textOf(kDistrib, {"targetList"}, "Text");
    screenshot("zrsec_admin-secure-distribution");
    ASSERT_TRUE(op_->clickWidget(kDistrib, {"fileSets"}, "tb2"));

    // Users and groups: the station's own nina is replaced, root's alone.
    station_->writeFile(kUsers + "/nina", "the station's old nina\n", 0644);
    EXPECT_EQ(send("sent"), "All requested filesets were successfully distributed.\n")
        << qztest::readFile(secpeer::kDaemonErr) << station_->readFile(secpeer::kDaemonErr);
    EXPECT_EQ(station_->readFile(kUsers + "/nina"), qztest::readFile(kUsers + "/nina"));
    EXPECT_EQ(station_->readFile("/usr/QZ/security/C/Groups/crew"),
              qztest::readFile("/usr/QZ/security/C/Groups/crew"));
    struct stat st;
    ASSERT_EQ(lstat(station_->path(kUsers + "/nina").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);

    // A station that does not take them from this server: its refusal, and
    // nothing written there.
    station_->writeFile(kPeers, "10.99.7.1 zrsecd\n", 0644);
    station_->writeFile(kUsers + "/nina", "the station's old nina\n", 0644);
    // (The station's refusal of a peer it does not know is status 19.)
    EXPECT_EQ(send("refused"), zrs_SecErrMsg(19)) << station_->readFile(secpeer::kDaemonErr);
    EXPECT_EQ(station_->readFile(kUsers + "/nina"), "the station's old nina\n");

    // No file set: nothing is asked of the daemon.
    for (const char* set : {"tb0", "tb1"}) ASSERT_TRUE(op_->clickWidget(kDistrib, {"fileSets"}, set));
    EXPECT_EQ(send("no-file-set"), zrs_SecErrMsg(63));
    ASSERT_TRUE(op_->clickWidget(kDistrib, {}, "Cancel"));
    ASSERT_TRUE(gone(kDistrib));
    EXPECT_EQ(kill(pid_, 0), 0);
}

}  // namespace
