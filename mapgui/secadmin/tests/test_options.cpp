// The Options menu of the real zrsec_admin beside the real zrsecd, as local
// root with security off (whom the daemon serves), driven by XTest alone:
// Global Settings refuses no audit files with sec.conf byte for byte and
// saves Login/Logoff alone through the daemon, and the distribution flag
// opens the Distribution dialog, which sends nothing without a file set; an unchanged level dialog
// writes nothing; TESTMODE completes the id from the station's own hosts
// file. An audit viewer shows the log's
// records, New Updates only what was appended, the criteria pick records,
// Save As writes a private copy, Print runs its command without a shell,
// and a sixth viewer does not open.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "AdminScreen.h"
#include "qzguitest.h"
#include "qztest.h"
#include "secdaemon.h"
#include "station/operator_input.h"

// Declared outside the unnamed namespace so that it names the function linked in from elsewhere;
// inside, it would have internal linkage and no definition. The distribution report is compared
// with what it returns, so the expected wording is not typed in here.
char* zrs_SecErrMsg(int status);

namespace {

using qzwstation::FoundWidget;

const char* kMain = "QZ Security Administration";
const char* kSettings = "Global Settings";
const char* kLevel = "Security Level: Change";
const char* kConf = "/usr/QZ/security/conf/sec.conf";
// SetUp writes this path into sec.conf as AUDITLOG_NAME and the viewer test fills the file, so the
// two must stay the same for the viewer to find the records.
const char* kLog = "/tmp/viewer/security_audit_log";

// Builds one audit record as the log holds it: total length, count, two-letter type, then time,
// who and root@st1 behind 3-digit lengths and the fields behind 4-digit ones. For LI, nina,
// "logged in" the count is 002, one more than the fields, and the body is 3+2+27+7+11+13+1 = 64
// bytes. Time and origin are fixed, so expected texts can be written out in full.
std::string record(const std::string& type, const std::string& who, const std::vector<std::string>& fields) {
    auto field3 = [](const std::string& s) {
        char b[8];
        // The width pads but does not cut: a text over 999 bytes would get four digits and shift
        // whatever follows it.
        std::snprintf(b, sizeof b, "%03zu", s.size());
        return b + s;
    };
    char count[8];
    std::snprintf(count, sizeof count, "%03zu", fields.size() + 1);
    std::string body = count + type + field3("Tue Dec 29 10:00:00 2026") + field3(who) + field3("root@st1");
    for (const std::string& f : fields) {
        char b[8];
        std::snprintf(b, sizeof b, "%04zu", f.size());
        body += b + f;
    }
    body += "\n";
    char head[8];
    // The length covers the whole record, its newline and these five columns included: a body of
    // 64 bytes gets "   69". It is padded with blanks, unlike the zero-padded lengths inside.
    std::snprintf(head, sizeof head, "%5zu", body.size() + 5);
    return head + body;
}

// SetUp prepares the station's files and starts the daemon, but not the program: each test calls
// start() itself, so that it can lay down files first, as the viewer test does with its log.
class Options : public qzgui::ProgramTest {
protected:
    void SetUp() override {
        // With no catalogue at this path, catopen fails and catgets gives its default texts. It is
        // set for the test process here and for the program in start(), so a text from
        // zrs_SecErrMsg here can be compared with one the program shows.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecurityOff();
        // The number comes back in the first test, which expects the saved sec.conf to belong to
        // group 4242.
        ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
        char host[256] = {};
        // One byte less than the zeroed buffer is offered, so the name stays terminated even if it
        // is cut.
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        host_ = host;
        // The station's official name comes from its own hosts file.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.1.1 " + host_ +
                                                          ".lab.example " + host_ + "\n"));
        ASSERT_EQ(0, system("mkdir -p /tmp/viewer"));
        // The starting values differ from those the first test saves: ALL becomes LOGIN, 3 files
        // become 4, mode 0644 becomes 0640, and there is no distribution flag yet. A check that
        // passes there therefore shows a real write.
        qztest::writeFile(kConf,
                          std::string("SECURITY_LEVEL_FLAG = OFF\nAUDITLOG_MASK = ALL\nAUDITLOG_NUM_FILE = 3\n"
                                      "AUDITLOG_NAME = ") + kLog + "\n",
                          0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override {
        // Taken before anything is stopped, while the windows of the failed step are still on the
        // screen.
        if (HasFailure()) screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-seen");
        op_.reset();
        // pid_ stays -1 if start() was never reached, and to kill -1 means every process that may
        // be signalled, hence the test for a positive number.
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    void start() {
        std::vector<std::string> env = displayEnv();
        env.push_back("NLSPATH=/nonexistent/%N");
        pid_ = qztest::startProgram({qztest::binPath("zrsec_admin")}, env);
        ASSERT_GT(pid_, 0);
        op_.reset(new qzwstation::OperatorInput(server().display()));
        ASSERT_TRUE(op_->ok());
        // Finding the user list means the main window is up, so a test can go straight to its
        // menus.
        FoundWidget list;
        ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &list));
    }
    // These short forms use op_ and so are valid only after start() has made it.
    bool shown(const std::string& title) { return zrsadmin_test::shown(*op_, title); }
    bool gone(const std::string& title) { return zrsadmin_test::gone(*op_, title); }
    size_t count(const std::string& title) { return zrsadmin_test::countShown(*op_, title); }
    std::string textOf(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return zrsadmin_test::textOf(*op_, shell, under, name);
    }
    bool running() { return kill(pid_, 0) == 0; }
    bool choose(const std::string& shell, const std::string& pane, const std::string& entry, const std::string& item) {
        return zrsadmin_test::choose(*op_, shell, pane, entry, item);
    }

    std::string host_;
    // -1 stands for not started.
    pid_t daemon_ = -1, pid_ = -1;
    std::unique_ptr<qzwstation::OperatorInput> op_;
};

TEST_F(Options, GlobalSettingsSaveThroughTheDaemonAndRefuseNoAuditFiles) {
    start();
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "GlobalSettings"));
    ASSERT_TRUE(shown(kSettings));
    // The widget tree is compared while the form is still untouched; the dialogs below are
    // likewise compared before anything is typed or clicked in them.
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kSettings, "global_settings.txt"));
    screenshot("zrsec_admin-global-settings");
    const std::string opening = textOf(kSettings, {"messagesSW"}, "messages");
    EXPECT_NE(opening.find("Security Server Level is NOT ON"), std::string::npos) << opening;

    // No audit files: refused by the daemon, the file as it was.
    const std::string before = qztest::readFile(kConf);
    ASSERT_TRUE(op_->typeInto(kSettings, {"numberFiles"}, "text", "0"));
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "Apply"));
    ASSERT_TRUE(qztest::eventually([&] {
        return textOf(kSettings, {"messagesSW"}, "messages").find("ERROR: File sec.conf cannot be saved.") !=
               std::string::npos;
    }, 20000));
    EXPECT_EQ(qztest::readFile(kConf), before);
    // The refused form stays open, and the next step corrects the number in it.
    EXPECT_EQ(count(kSettings), 1u);

    // Login/Logoff alone and four files: saved, and the form closes.
    ASSERT_TRUE(op_->typeInto(kSettings, {"numberFiles"}, "text", "4"));
    // From the ALL of SetUp, these two clicks together must lead to the mask LOGIN checked below.
    ASSERT_TRUE(op_->clickWidget(kSettings, {"toggleButtonsRowColumn"}, "tb0"));
    ASSERT_TRUE(op_->clickWidget(kSettings, {"toggleButtonsRowColumn"}, "tb1"));
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "isDistribToggle"));
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "Apply"));
    ASSERT_TRUE(gone(kSettings));
    const std::string saved = qztest::readFile(kConf);
    EXPECT_NE(saved.find("ZRCC_DISTRIBUTION_FLAG = YES\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AUDITLOG_MASK = LOGIN\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AUDITLOG_NUM_FILE = 4\n"), std::string::npos) << saved;
    // lstat does not follow links, so a symbolic link put in place of the file would show up with
    // its own mode.
    struct stat st;
    ASSERT_EQ(lstat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 4242u);

    // The distribution entry follows the saved flag; with no file set the
    // report gives the daemon's text for it and nothing is sent.
    const char* kDistrib = "Security Distribution";
    const char* kReport = "Security Distribution: Report";
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "Distribution"));
    ASSERT_TRUE(shown(kDistrib));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kDistrib, "distribution_dialog.txt"));
    screenshot("zrsec_admin-distribution");
    // A click flips a button, and no file set is to remain chosen, so this relies on the dialog
    // opening with all three on.
    for (const char* set : {"tb0", "tb1", "tb2"}) ASSERT_TRUE(op_->clickWidget(kDistrib, {"fileSets"}, set));
    ASSERT_TRUE(op_->typeInto(kDistrib, {"targetList"}, "Text", "peerst"));
    ASSERT_TRUE(op_->clickWidget(kDistrib, {}, "Send"));
    ASSERT_TRUE(shown(kReport));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kReport, "distribution_report.txt"));
    screenshot("zrsec_admin-distribution-report");
    EXPECT_EQ(textOf(kReport, {"messageBoxSW"}, "messageBox"), zrs_SecErrMsg(63));
    ASSERT_TRUE(op_->clickWidget(kReport, {}, "OK"));
    ASSERT_TRUE(gone(kReport));
    ASSERT_TRUE(op_->clickWidget(kDistrib, {}, "Cancel"));
    ASSERT_TRUE(gone(kDistrib));

    // The level dialog applied unchanged writes nothing.
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "GlobalSettings"));
    ASSERT_TRUE(shown(kSettings));
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(shown(kLevel));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kLevel, "level_dialog.txt"));
    screenshot("zrsec_admin-level-dialog");
    const std::string unchanged = qztest::readFile(kConf);
    ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(gone(kLevel));
    // The form reports the outcome as well, so an Apply that did nothing at all would not pass.
    EXPECT_NE(textOf(kSettings, {"messagesSW"}, "messages").find("Values not changed,"), std::string::npos);
    EXPECT_EQ(qztest::readFile(kConf), unchanged);

    // TESTMODE for root, the id completed from the hosts file.
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(shown(kLevel));
    ASSERT_TRUE(op_->clickWidget(kLevel, {"selLevelRowColumn"}, "tb2"));
    ASSERT_TRUE(op_->typeInto(kLevel, {"testmachineIdAux"}, "text", "root"));
    ASSERT_TRUE(op_->clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(gone(kLevel));
    const std::string testMode = qztest::readFile(kConf);
    EXPECT_NE(testMode.find("SECURITY_LEVEL_FLAG = TESTMODE\n"), std::string::npos) << testMode;
    EXPECT_NE(testMode.find("TEST_MODE_ID = root\n"), std::string::npos) << testMode;
    EXPECT_NE(testMode.find("TEST_MODE_HOSTNAME = " + host_ + ".lab.example\n"), std::string::npos) << testMode;
    EXPECT_EQ(textOf(kSettings, {"LT_testMachineId"}, "text"), "root@" + host_ + ".lab.example");
    // The level dialog's own Apply has already written the file, as the reads above show, so
    // Global Settings can be left with Cancel.
    ASSERT_TRUE(op_->clickWidget(kSettings, {}, "Cancel"));
    ASSERT_TRUE(gone(kSettings));
    EXPECT_TRUE(running());
}

TEST_F(Options, AnAuditViewerReadsFollowsFiltersSavesAndPrints) {
    const std::string first = record("CH", "admin", {"Setting AUDITLOG_MASK = ALL.", "second field"}) +
                              record("LI", "nina", {"logged in"}) + record("FA", "nina", {"zrsec_admin"});
    qztest::writeFile(kLog, first, 0640);
    start();
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    const char* kViewer = "QZ Security Audit #1";
    ASSERT_TRUE(shown(kViewer));
    // Global Settings waits while a viewer is open.
    ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "GlobalSettings"));
    // Refresh also serves as a marker: once its text appears, the program has handled a later menu
    // choice than Global Settings, so a form about to open has had its time before the count
    // below.
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Refresh"));
    ASSERT_TRUE(qztest::eventually([&] {
        // FA is the last record of the log, so waiting for it avoids comparing a half-filled text.
        return textOf(kViewer, {}, "auditScrolledTxt").find("FA  ") != std::string::npos;
    }, 20000));
    EXPECT_EQ(count(kSettings), 0u);
    // Two blanks part the columns. A second field goes on a line of its own, indented by four, the
    // width of "CH" and its blanks; only the last field is followed by two blanks. The comparison
    // is exact, so a record added by the daemon would fail it.
    EXPECT_EQ(textOf(kViewer, {}, "auditScrolledTxt"),
              "CH  Tue Dec 29 10:00:00 2026  admin  root@st1  Setting AUDITLOG_MASK = ALL.\n"
              "    second field  \n"
              "LI  Tue Dec 29 10:00:00 2026  nina  root@st1  logged in  \n"
              "FA  Tue Dec 29 10:00:00 2026  nina  root@st1  zrsec_admin  \n");
    screenshot("zrsec_admin-audit-viewer");

    // New Updates: exactly what was appended, then nothing new.
    qztest::writeFile(kLog, first + record("LO", "nina", {"logged off"}), 0640);
    // The log was rewritten with the old records as an unchanged start, so only the LO record is
    // new and CH, LI and FA must not be shown again.
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "New Updates"));
    ASSERT_TRUE(qztest::eventually([&] {
        return textOf(kViewer, {}, "auditScrolledTxt") == "LO  Tue Dec 29 10:00:00 2026  nina  root@st1  logged off  \n";
    }, 20000)) << textOf(kViewer, {}, "auditScrolledTxt");
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "New Updates"));
    ASSERT_TRUE(shown("Audit Log"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*op_, "Audit Log", XK_Return));

    // By Criteria: nina's records that mention "log".
    ASSERT_TRUE(choose(kViewer, "auditViewMenu", "View", "By Criteria"));
    ASSERT_TRUE(choose(kViewer, "auditViewMenu", "View", "Set Criteria..."));
    const char* kCriteria = "Security Audit: Set View Criteria";
    ASSERT_TRUE(shown(kCriteria));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kCriteria, "criteria_dialog.txt"));
    screenshot("zrsec_admin-audit-criteria");
    ASSERT_TRUE(op_->typeInto(kCriteria, {"searchString"}, "text", "log"));
    ASSERT_TRUE(op_->typeInto(kCriteria, {"zraxId"}, "text", "nina"));
    ASSERT_TRUE(op_->clickWidget(kCriteria, {"toggleButtonsRowColumn"}, "tb2"));
    ASSERT_TRUE(op_->clickWidget(kCriteria, {}, "Apply"));
    ASSERT_TRUE(gone(kCriteria));
    // LI is back although the viewer last showed LO alone, so the criteria work on the whole log
    // and not on the text on screen. CH is admin's, and FA is nina's but does not contain "log".
    ASSERT_TRUE(qztest::eventually([&] {
        return textOf(kViewer, {}, "auditScrolledTxt") ==
               "LI  Tue Dec 29 10:00:00 2026  nina  root@st1  logged in  \n"
               "LO  Tue Dec 29 10:00:00 2026  nina  root@st1  logged off  \n";
    }, 20000)) << textOf(kViewer, {}, "auditScrolledTxt");

    // Save As: a private copy of the records shown, which reads the same.
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Save As..."));
    const char* kSave = "Security Audit: Save As File";
    ASSERT_TRUE(shown(kSave));
    // A copy left by an earlier run could otherwise satisfy the checks on content and mode.
    unlink("/tmp/viewer/copy.audit");
    ASSERT_TRUE(op_->typeInto(kSave, {}, "Text", "/tmp/viewer/copy.audit"));
    op_->key(XK_Return);
    ASSERT_TRUE(gone(kSave));
    // The dialog may go before the file is complete, so the wait is for the last record shown.
    ASSERT_TRUE(qztest::eventually([&] {
        return qztest::readFile("/tmp/viewer/copy.audit").find("logged off") != std::string::npos;
    }, 20000));
    struct stat st;
    ASSERT_EQ(lstat("/tmp/viewer/copy.audit", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string copy = qztest::readFile("/tmp/viewer/copy.audit");
    // The log itself begins with blanks, "  105" for its CH record, so a leading 00 tells that the
    // copy is not simply the log's bytes.
    EXPECT_EQ(copy.substr(0, 2), "00");
    EXPECT_EQ(copy.find("zrsec_admin"), std::string::npos);

    // Print through a recording command; a ";" runs nothing more.
    unlink("/tmp/pr");
    // Both files must be absent beforehand: an old /tmp/pr could pass for this print, and an old
    // p2 would look like a command that ran.
    unlink("/tmp/viewer/p2");
    const char* kPrint = "Security Audit: Print";
    ASSERT_TRUE(choose(kViewer, "auditFileMenu", "File", "Print..."));
    ASSERT_TRUE(shown(kPrint));
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kPrint, "print_dialog.txt"));
    screenshot("zrsec_admin-audit-print");
    ASSERT_TRUE(op_->typeInto(kPrint, {"pCommand"}, "text", "cat;touch /tmp/viewer/p2"));
    ASSERT_TRUE(op_->clickWidget(kPrint, {}, "Print"));
    // The command with the semicolon is refused and the dialog stays, ready for the next one.
    EXPECT_EQ(count(kPrint), 1u);
    // tee copies its input to the file, which then holds exactly what the program sent to the
    // print command.
    ASSERT_TRUE(op_->typeInto(kPrint, {"pCommand"}, "text", "/usr/bin/tee /tmp/pr"));
    ASSERT_TRUE(op_->typeInto(kPrint, {"pText"}, "text", "Report"));
    ASSERT_TRUE(op_->clickWidget(kPrint, {}, "Print"));
    ASSERT_TRUE(gone(kPrint));
    // Read without a wait, so the command must have finished by the time the dialog goes. The
    // title stands between blank lines, and the criteria still hold: only LI and LO are printed.
    EXPECT_EQ(qztest::readFile("/tmp/pr"),
              "\nReport\n\nLI  Tue Dec 29 10:00:00 2026  nina  root@st1  logged in  \n"
              "LO  Tue Dec 29 10:00:00 2026  nina  root@st1  logged off  \n");
    EXPECT_NE(lstat("/tmp/viewer/p2", &st), 0);

    // Five viewers at most.
    for (int i = 2; i <= 6; ++i) ASSERT_TRUE(choose(kMain, "optionsmenu", "Options", "AuditReport"));
    // Viewer #1 is still open, so the five choices above ask for #2 to #6 and the last of them
    // must be turned down.
    ASSERT_TRUE(shown("QZ Security Audit #5"));
    EXPECT_EQ(count("QZ Security Audit #6"), 0u);
    ASSERT_TRUE(choose("QZ Security Audit #5", "auditFileMenu", "File", "Exit Audit"));
    ASSERT_TRUE(gone("QZ Security Audit #5"));
    EXPECT_TRUE(running());
}

}  // namespace
