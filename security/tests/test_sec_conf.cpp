// The settings file: what each line sets, the file as saved, and a saved
// file read back.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "qztest.h"
#include "zrsec.h"

namespace {

// Checks how ZRSContext reads and writes its settings, through the real path of the settings file.
// A context made with SERVER_t reads the file once, in its constructor, so a test writes the file
// first and then makes a new context. A context made with PROCESS_t does not read it. The last
// test goes the other way: it saves a context, compares the file byte for byte and reads it back.
const std::string kConf = "/usr/QZ/security/conf/sec.conf";

// Replaces the whole file, so nothing of an earlier case remains. The stream is a temporary that
// closes at the end of its statement, which means the text is on file before the caller makes a
// context.
void putConf(const std::string& text) {
    ASSERT_TRUE(zrs_makeProfileDir("/usr/QZ/security/conf"));
    std::ofstream(kConf, std::ios::binary) << text;
}

// With no file the level is ON, not OFF, and the audit mask is -1, the value that the word ALL
// gives. A lost file therefore does not switch protection or auditing off.
TEST(SecConf, MissingFileKeepsDefaultsAndFailsClosed) {
    ZRSContext c(SERVER_t);
    EXPECT_EQ(c.GetFileStatus(), 0);
    EXPECT_EQ(c.get_sec_level(), ZRS_SEC_ON);
    EXPECT_EQ(c.retrieve_audit_mask(), -1);
    EXPECT_STREQ(c.retrieve_audit_logname(), "/usr/QZ/security/audit/security_audit_log");
    EXPECT_EQ(c.retrieve_audit_spsize(), 30);
    EXPECT_EQ(c.retrieve_audit_spfile(), 3);
    EXPECT_EQ(c.get_login_retry_limit(), 3);
    EXPECT_EQ(c.getPromptForLogin(), 1);
    EXPECT_EQ(c.getDistributionServerFlag(), 0);
    EXPECT_STREQ(c.get_auditlog_altdir(), "/usr/QZ/security/audit/old");
    EXPECT_STREQ(c.getZRSecServerName(), "<not defined>");

    // The file says ON, so the OFF found below can only be the default of a PROCESS_t context.
    putConf("SECURITY_LEVEL_FLAG = ON\n");
    ZRSContext p(PROCESS_t);  // never reads the file
    EXPECT_EQ(p.get_sec_level(), ZRS_SEC_OFF);
    EXPECT_STREQ(p.getTestID(), " ");
    EXPECT_STREQ(p.getTestHost(), " ");
}

// Feeds one line at a time to a new context and reads back the one field it concerns. Expected
// values are text, so that numbers and names fit the same table.
TEST(SecConf, EachLineSetsItsField) {
    enum What { LEVEL, MASK, NAME, SIZE, FILES, RETRY, TESTID, TESTHOST, SERVER, PROMPT, DISTRIB };
    // Where several words follow the sign, the last known one counts for the level and the prompt:
    // "ON OFF" gives 23, OFF. Mask words add up, as LOGIN and CONFIG give 5, but ALL gives -1 and
    // OFF gives 0 whatever stands around them. A server name is cut at its first dot, a test host
    // is not. A log name gets a leading slash if it lacks one, and 49 characters are too many.
    const struct { std::string line; What what; std::string want; } cases[] = {
        {"SECURITY_LEVEL_FLAG = ON OFF", LEVEL, "23"},
        {"SECURITY_LEVEL_FLAG=TESTMODE", LEVEL, "24"},
        {"SECURITY_LEVEL_FLAG = off maybe", LEVEL, "22"},  // unknown words: the default stays
        {"AUDITLOG_MASK = LOGIN, CONFIG", MASK, "5"},
        {"AUDITLOG_MASK = LOGIN ALL CONFIG", MASK, "-1"},
        {"AUDITLOG_MASK = AGENTSET OFF LOGIN", MASK, "0"},
        {"AUDITLOG_MASK = FACCESS,AGENTSET", MASK, "10"},
        {"AUDITLOG_MASK = bogus", MASK, "0"},
        {"AUDITLOG_NAME = audit/log", NAME, "/audit/log"},
        {"AUDITLOG_NAME = /var/a.b,c", NAME, "/var/a.b,c"},
        {"AUDITLOG_NAME = /" + std::string(48, 'x'), NAME, "/usr/QZ/security/audit/security_audit_log"},
        {"AUDITLOG_SIZE = 0", SIZE, "30"},
        {"AUDITLOG_SIZE = many", SIZE, "30"},
        {"AUDITLOG_SIZE = 12", SIZE, "12"},
        {"AUDITLOG_NUM_FILE = 7", FILES, "7"},
        {"LOGIN_RETRY_LIMIT = 5", RETRY, "5"},
        {"LOGIN_RETRY_LIMIT =", RETRY, "3"},
        {"LOGIN_RETRY_LIMIT 5", RETRY, "3"},
        {"see TEST_MODE_ID in the manual = op1", TESTID, "op1"},
        {"TEST_MODE_ID = operator1", TESTID, ""},  // longer than a login name: refused
        {"TEST_MODE_HOSTNAME = host.example.com", TESTHOST, "host.example.com"},
        {"ZRSEC_SERVER_NAME = sec1.example.com", SERVER, "sec1"},
        {"ZRSEC_SERVER_NAME = <not defined>", SERVER, "<not defined>"},   // the marker of none
        {"ZRSEC_SERVER_NAME = <not known>", SERVER, "<not"},
        {"PROMPT_FOR_LOGIN = YES NO", PROMPT, "0"},
        {"PROMPT_FOR_LOGIN = YES", PROMPT, "1"},
        {"ZRCC_DISTRIBUTION_FLAG = YES", DISTRIB, "1"},
        {"ZRCC_DISTRIBUTION_FLAG = yes", DISTRIB, "0"},
        {"# SECURITY_LEVEL_FLAG = OFF", LEVEL, "22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        putConf("\n" + c.line + "\n");
        ZRSContext ctx(SERVER_t);
        // The status is 1 even where the value was refused: it tells that the file was read, not
        // that its lines were accepted.
        EXPECT_EQ(ctx.GetFileStatus(), 1);
        std::string got;
        switch (c.what) {
            case LEVEL: got = std::to_string(ctx.get_sec_level()); break;
            case MASK: got = std::to_string(ctx.retrieve_audit_mask()); break;
            case NAME: got = ctx.retrieve_audit_logname(); break;
            case SIZE: got = std::to_string(ctx.retrieve_audit_spsize()); break;
            case FILES: got = std::to_string(ctx.retrieve_audit_spfile()); break;
            case RETRY: got = std::to_string(ctx.get_login_retry_limit()); break;
            case TESTID: got = ctx.getTestID(); break;
            case TESTHOST: got = ctx.getTestHost(); break;
            case SERVER: got = ctx.getZRSecServerName(); break;
            case PROMPT: got = std::to_string(ctx.getPromptForLogin()); break;
            case DISTRIB: got = std::to_string(ctx.getDistributionServerFlag()); break;
        }
        EXPECT_EQ(got, c.want);
    }
}

// A directory given without a leading slash is taken from the root, and its missing levels are
// made, the last with mode 0700.
TEST(SecConf, AuditDirectory) {
    putConf("AUDITLOG_TMPDIR = tmp/new/deep\n");
    {
        ZRSContext c(SERVER_t);
        EXPECT_STREQ(c.get_auditlog_altdir(), "/tmp/new/deep");
        struct stat st;
        ASSERT_EQ(stat("/tmp/new/deep", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Both names exist already and neither will do, one being a directory without permission bits
    // and the other a plain file. The default directory is used instead.
    mkdir("/tmp/closed", 0);
    std::ofstream("/tmp/plain") << "x";
    for (const char* dir : {"/tmp/closed", "/tmp/plain"}) {
        putConf(std::string("AUDITLOG_TMPDIR = ") + dir + "\n");
        ZRSContext c(SERVER_t);
        EXPECT_STREQ(c.get_auditlog_altdir(), "/usr/QZ/security/audit/old") << dir;
    }
}

// Result 59 means that user and host both match, upper and lower case included, and 60 that one of
// them differs.
TEST(SecConf, TestModeNamesExactlyOneUserAtOneHost) {
    putConf("SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = op1\nTEST_MODE_HOSTNAME = hostA\n");
    ZRSContext c(SERVER_t);
    const struct { const char* user; const char* host; int want; } cases[] = {
        {"op1", "hostA", 59}, {"op1", "hostB", 60}, {"op2", "hostA", 60}, {"OP1", "hostA", 60},
    };
    for (const auto& t : cases) EXPECT_EQ(c.verifyTestMode(t.user, t.host), t.want) << t.user;
    // Outside test mode the answer is 58 even for the matching pair, so the level decides before
    // the names.
    c.set_sec_level(ZRS_SEC_ON);
    EXPECT_EQ(c.verifyTestMode("op1", "hostA"), 58);
}

// The '@' holds the place of the update time, which is not known beforehand. It must remain the
// first '@' in this text, because the test replaces the first one it finds.
const std::string kSaved =
    "###########################################################\n"
    "#                                                         #\n"
    "#        File for Zorvane/Axel Security System            #\n"
    "#                                                         #\n"
    "#        sec.conf : security configuration file           #\n"
    "#                                                         #\n"
    "#        Written by the security administration;          #\n"
    "#        edit with care, the daemon reads it on reload.   #\n"
    "#                                                         #\n"
    "###########################################################\n"
    "\n"
    "ZRSEC_SERVER_NAME = <not defined>\n"
    "LAST_TIME_UPDATED = @\n"
    "SECURITY_LEVEL_FLAG = TESTMODE\n"
    "PROMPT_FOR_LOGIN = NO\n"
    "ZRCC_DISTRIBUTION_FLAG = YES\n"
    "AUDITLOG_MASK = CONFIG,LOGIN,AGENTSET\n"
    "AUDITLOG_NAME = /var/audit/log\n"
    "AUDITLOG_SIZE = 12\n"
    "AUDITLOG_NUM_FILE = 5\n"
    "AUDITLOG_TMPDIR = /usr/QZ/security/audit/old\n"
    "LOGIN_RETRY_LIMIT = 4\n"
    "TEST_MODE_ID = op1\n"
    "TEST_MODE_HOSTNAME = hostA.example.com\n";

TEST(SecConf, SavedFileIsExactAndReadsBack) {
    // With this umask a file made in the ordinary way would get 0644, so the 0640 expected below
    // has to come from Save itself.
    umask(022);
    {
        ZRSContext c(SERVER_t);
        c.set_sec_level(ZRS_SEC_TESTMODE);
        c.setPromptForLogin(0);
        c.setDistributionServerFlag(1);
        c.init_audit_mask(AUDIT_LOGIN | AUDIT_CONFIG | AUDIT_AGENTSET);
        ASSERT_EQ(c.set_audit_logname("/var/audit/log"), 1);
        // These two refusals come after the accepted name on purpose: the saved file must still
        // hold /var/audit/log.
        EXPECT_EQ(c.set_audit_logname(nullptr), 0);
        EXPECT_EQ(c.set_audit_logname(std::string(51, 'x').c_str()), 0);
        c.set_audit_spsize(12);
        c.set_audit_spfile(5);
        c.set_login_retry_limit(4);
        c.setTestID("op1");
        c.setTestHost("hostA.example.com");
        ASSERT_EQ(c.Save(), 1);
        std::string want = kSaved;
        // The time is read after Save, so that it is the one written to the file.
        want.replace(want.find('@'), 1, std::to_string((long long)c.getLastTimeUpdated()));
        EXPECT_EQ(qztest::readFile(kConf), want);
        struct stat st;
        ASSERT_EQ(stat(kConf.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    // The saving context is gone by now, so these values can only come from the file.
    ZRSContext back(SERVER_t);
    EXPECT_EQ(back.get_sec_level(), ZRS_SEC_TESTMODE);
    EXPECT_EQ(back.getPromptForLogin(), 0);
    EXPECT_EQ(back.getDistributionServerFlag(), 1);
    EXPECT_EQ(back.retrieve_audit_mask(), AUDIT_LOGIN | AUDIT_CONFIG | AUDIT_AGENTSET);
    EXPECT_STREQ(back.retrieve_audit_logname(), "/var/audit/log");
    EXPECT_EQ(back.retrieve_audit_spsize(), 12);
    EXPECT_EQ(back.retrieve_audit_spfile(), 5);
    EXPECT_STREQ(back.get_auditlog_altdir(), "/usr/QZ/security/audit/old");
    EXPECT_EQ(back.get_login_retry_limit(), 4);
    EXPECT_STREQ(back.getTestID(), "op1");
    EXPECT_STREQ(back.getTestHost(), "hostA.example.com");
    EXPECT_STREQ(back.getZRSecServerName(), "<not defined>");  // the marker, not a name
    EXPECT_NE(back.getLastTimeUpdated(), 0);

    // Every mask form survives the trip.
    for (int mask : {-1, 0, int(AUDIT_FACCESS), 15}) {
        // 15 is the sum of the four named bits and must come back as 15, not as the -1 of ALL.
        back.init_audit_mask(mask);
        ASSERT_EQ(back.Save(), 1);
        EXPECT_EQ(ZRSContext(SERVER_t).retrieve_audit_mask(), mask) << mask;
    }
    for (int level : {int(ZRS_SEC_ON), int(ZRS_SEC_OFF)}) {
        back.set_sec_level(level);
        ASSERT_EQ(back.Save(), 1);
        EXPECT_EQ(ZRSContext(SERVER_t).get_sec_level(), level);
    }
}

}  // namespace
