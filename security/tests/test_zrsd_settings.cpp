// The settings requests, driven through the daemon's handler table by a
// forked daemon whose sessions are logged on directly in its data, with the
// library's administrator's calls on the other end: who is served, which
// texts are refused, what a write leaves in sec.conf and in the audit trail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsdaemon.h"
#include "zrsprofiles.h"
#include "zrstransport.h"

// The daemon's audit writer, recorded: one line per call, the type, login,
// client id and texts separated by '|'.
int zrs_iAudit(const ZRSLogInfo* info, int type, const char* text, ...) {
    std::string line = std::to_string(type) + "|" + (info ? info->zrlogin : "") + "|" + (info ? info->client_id : "");
    va_list ap;
    va_start(ap, text);
    for (const char* t = text; t; t = va_arg(ap, const char*)) line += std::string("|") + t;
    va_end(ap);
    secpeer::appendLine("/tmp/audit.rec", line);
    return 0;
}

namespace {

const char* kAuditRec = "/tmp/audit.rec";
const char* kConf = "/usr/QZ/security/conf/sec.conf";

struct Session {
    const char *login, *group;
};
const std::string kHere = zrsd_stationName();
const Session kAdmin = {"alice", "secadmin"};
const Session kOrdinary = {"alice", "ops"};

ZRSLogInfo record(const Session& s) { return secpeer::sessionRecord(s.login, s.group, "root", kHere.c_str()); }

std::vector<std::string> auditLines() {
    std::vector<std::string> out;
    for (const std::string& l : secpeer::fileLines(kAuditRec))
        if (l.find("|Setting") != std::string::npos) out.push_back(l);
    return out;
}

// A whole settings text of the layout the administration sends.
std::string settings(const std::string& level, const std::string& size = "30", const std::string& files = "3",
                     const std::string& extra = "") {
    return "SECURITY_LEVEL_FLAG = " + level + "\nAUDITLOG_MASK = LOGIN\nAUDITLOG_SIZE = " + size +
           "\nAUDITLOG_NUM_FILE = " + files + "\nLOGIN_RETRY_LIMIT = 3\n" + extra;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons"), 0);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        unlink(kAuditRec);
    }
    pid_t start(const std::vector<Session>& sessions, int connections, uint16_t port = 0) {
        secpeer::HandlerDaemon d;
        for (const Session& s : sessions) d.sessions.push_back(record(s));
        d.connections = connections;
        d.socketMode = 0666;
        d.port = port;
        return secpeer::startHandlerDaemon(d);
    }
};

// A read and a write from each kind of requester; only the administrator's
// session and local root while security is off are served.
TEST_F(Settings, OnlyTheAdministratorOrLocalRootWhileOff) {
    struct Case {
        const char* what;
        const char* level;      // of the file the daemon starts with
        const Session* session; // null: no context, a plain request
        bool asRoot;
        int expected;
    } cases[] = {
        {"administrator", "ON", &kAdmin, true, 0},
        {"ordinary user", "ON", &kOrdinary, true, 36},
        {"local root, security off", "OFF", nullptr, true, 0},
        {"local root, security on", "ON", nullptr, true, 36},
        {"nobody, security off", "OFF", nullptr, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = std::string("SECURITY_LEVEL_FLAG = ") + c.level + "\n";
        qztest::writeFile(kConf, before, 0644);
        secpeer::writeSeeds();
        unlink(kAuditRec);
        // A session's calls share its connection; plain ones make their own.
        const pid_t daemon = start(c.session ? std::vector<Session>{*c.session} : std::vector<Session>{},
                                   c.session ? 1 : 2);
        ASSERT_GT(daemon, 0);
        // As the administration program sends it back: with the marker of
        // no server name that it read.
        const std::string wanted =
            settings("TESTMODE", "20", "4", "TEST_MODE_ID = root\nZRSEC_SERVER_NAME = <not defined>\n");
        auto body = [&] {
            std::string text;
            const int read = zrs_adminReadSettings(text);
            if (read != c.expected) return 1;
            if (read == 0 && text != before) return 2;
            if (read != 0 && !text.empty()) return 3;
            return zrs_adminWriteSettings(wanted) == c.expected ? 0 : 4;
        };
        const int rc = c.session ? secpeer::withRecord(record(*c.session),
                                                       [&] { return zrs_initSecContext() != 0 ? 100 : body(); })
                                 : secpeer::inClient([&] {
                                       if (!c.asRoot &&
                                           (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                                           return 100;
                                       return body();
                                   });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(secpeer::reap(daemon), 0);
        const std::string after = qztest::readFile(kConf);
        const std::vector<std::string> audit = auditLines();
        if (c.expected == 0) {
            EXPECT_NE(after.find("SECURITY_LEVEL_FLAG = TESTMODE\n"), std::string::npos) << after;
            EXPECT_NE(after.find("AUDITLOG_NUM_FILE = 4\n"), std::string::npos) << after;
            // One record of each setting that changed, under the requester.
            const std::string who = c.session ? "41|alice|root|" : "41||root|";
            EXPECT_NE(std::find(audit.begin(), audit.end(), who + "Setting SECURITY_LEVEL_FLAG = TESTMODE."),
                      audit.end())
                << qztest::readFile(kAuditRec);
            EXPECT_NE(std::find(audit.begin(), audit.end(), who + "Setting AUDITLOG_SIZE = 20."), audit.end());
            EXPECT_EQ(std::find(audit.begin(), audit.end(), who + "Setting LOGIN_RETRY_LIMIT = 3."), audit.end())
                << "an unchanged setting is no change";
            for (const std::string& line : audit)
                EXPECT_EQ(line.find("ZRSEC_SERVER_NAME"), std::string::npos) << "nobody named a server: " << line;
        } else if (c.session) {
            EXPECT_EQ(before, after);
            ASSERT_EQ(audit.size(), 2u) << qztest::readFile(kAuditRec);
            EXPECT_EQ(audit[1], "41|alice|root|Settings write: status 36.");
        } else {
            // A peer without a context: its first refusal is written, the
            // next one only counted.
            EXPECT_EQ(before, after);
            ASSERT_EQ(audit.size(), 1u) << qztest::readFile(kAuditRec);
            EXPECT_EQ(audit[0], std::string("41|") + (c.asRoot ? "|root" : "|-") + "|Settings read: status 36.");
        }
    }
}

// Over TCP nobody is local root: a plain request is refused with its status
// alone, and the file stays.
TEST_F(Settings, ATcpStranger) {
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    const uint16_t port = qztest::freeLoopbackPort();
    const pid_t daemon = start({}, 1, port);
    ASSERT_GT(daemon, 0);
    secInfo conn;
    ASSERT_TRUE(conn.ch.call("127.0.0.1", htons(port)));
    std::string reply;
    ASSERT_EQ(zrs_plainProfileExchange(conn, ZRS_MSG_SEC_WRITE_SETTINGS, settings("ON"), reply), 0);
    EXPECT_EQ(reply, std::string("36\0", 3));
    conn.ch.shutdown();
    EXPECT_EQ(secpeer::reap(daemon), 0);
    EXPECT_EQ("SECURITY_LEVEL_FLAG = OFF\n", qztest::readFile(kConf));
}

// Texts out of range are refused whole, the keys named; the file stays byte
// for byte. One that passes is written root's, group qz, 0640.
TEST_F(Settings, ValuesOutOfRangeAreRefusedWhole) {
    // The station's group of the daemons' files, with a gid of its own.
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    const std::string kept = "SECURITY_LEVEL_FLAG = ON\n# the administrator's note\n";
    qztest::writeFile(kConf, kept, 0644);
    secpeer::writeSeeds();
    const pid_t daemon = start({kAdmin}, 1);
    ASSERT_GT(daemon, 0);
    struct Case {
        const char* what;
        std::string text;
        int expected;
        const char* refused;
    } cases[] = {
        {"no level", "AUDITLOG_SIZE = 30\n", ZRS_STATUS_SETTING_RANGE, "SECURITY_LEVEL_FLAG"},
        {"a level of no name", settings("HALF"), ZRS_STATUS_SETTING_RANGE, "SECURITY_LEVEL_FLAG"},
        {"size 0", settings("ON", "0"), ZRS_STATUS_SETTING_RANGE, "AUDITLOG_SIZE"},
        {"no files", settings("ON", "30", "0"), ZRS_STATUS_SETTING_RANGE, "AUDITLOG_NUM_FILE"},
        {"a negative size and no files", settings("ON", "-5", "0"), ZRS_STATUS_SETTING_RANGE,
         "AUDITLOG_SIZE, AUDITLOG_NUM_FILE"},
        {"retry limit 0", settings("ON") + "LOGIN_RETRY_LIMIT = 0\n", ZRS_STATUS_SETTING_RANGE, "LOGIN_RETRY_LIMIT"},
        {"test user of 9", settings("TESTMODE", "30", "3", "TEST_MODE_ID = ninechars\n"), ZRS_STATUS_SETTING_RANGE,
         "TEST_MODE_ID"},
        {"test host of 265", settings("TESTMODE", "30", "3", "TEST_MODE_HOSTNAME = " + std::string(265, 'h') + "\n"),
         ZRS_STATUS_SETTING_RANGE, "TEST_MODE_HOSTNAME"},
        {"server name of 9", settings("ON", "30", "3", "ZRSEC_SERVER_NAME = server123\n"), ZRS_STATUS_SETTING_RANGE,
         "ZRSEC_SERVER_NAME"},
        {"audit log path of 49", settings("ON", "30", "3", "AUDITLOG_NAME = /" + std::string(48, 'a') + "\n"),
         ZRS_STATUS_SETTING_RANGE, "AUDITLOG_NAME"},
        {"temporary directory of 256", settings("ON", "30", "3", "AUDITLOG_TMPDIR = /" + std::string(255, 't') + "\n"),
         ZRS_STATUS_SETTING_RANGE, "AUDITLOG_TMPDIR"},
        // A line is the first setting it names, as the daemon reads its file.
        {"a test user named after a size", settings("TESTMODE", "30", "3", "TEST_MODE_ID = AUDITLOG_SIZE\n"),
         ZRS_STATUS_SETTING_RANGE, "AUDITLOG_SIZE"},
        {"oversize", settings("ON") + std::string(33000, '#'), 8, ""},
    };
    const int rc = secpeer::withRecord(record(kAdmin), [&] {
        if (zrs_initSecContext() != 0) return 100;
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            std::string refused;
            if (zrs_adminWriteSettings(c.text, &refused) != c.expected || refused != c.refused) return i;
        }
        // At the edges of the ranges: accepted.
        const std::string edges = settings("TESTMODE", "1", "1",
                                           "TEST_MODE_ID = eightchr\nTEST_MODE_HOSTNAME = " + std::string(264, 'h') +
                                               "\nZRSEC_SERVER_NAME = server12\nAUDITLOG_NAME = /" +
                                               std::string(47, 'a') + "\n");
        return zrs_adminWriteSettings(edges) == 0 ? 0 : 50;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(secpeer::reap(daemon), 0);
    const std::string after = qztest::readFile(kConf);
    EXPECT_NE(after.find("TEST_MODE_ID = eightchr\n"), std::string::npos) << after;
    EXPECT_NE(after.find("AUDITLOG_SIZE = 1\n"), std::string::npos) << after;
    struct stat st;
    ASSERT_EQ(lstat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 4242u);
    const std::vector<std::string> audit = auditLines();
    ASSERT_GE(audit.size(), 13u) << qztest::readFile(kAuditRec);
    EXPECT_EQ(audit[0], "41|alice|root|Settings write SECURITY_LEVEL_FLAG: status 84.");
    EXPECT_EQ(audit[4], "41|alice|root|Settings write AUDITLOG_SIZE, AUDITLOG_NUM_FILE: status 84.");
    EXPECT_EQ(audit[12], "41|alice|root|Settings write: status 8.");
    EXPECT_NE(std::find(audit.begin(), audit.end(), "41|alice|root|Setting SECURITY_LEVEL_FLAG = TESTMODE."),
              audit.end());
}

TEST_F(Settings, TheStatusText) { EXPECT_STREQ("A security setting is out of its range.", zrs_SecErrMsg(84)); }

// The text the daemon writes reads back into the same settings.
TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
    ZRSContext first(settings("TESTMODE", "12", "5", "TEST_MODE_ID = carol\nTEST_MODE_HOSTNAME = st1.example\n"
                                                     "PROMPT_FOR_LOGIN = NO\nZRCC_DISTRIBUTION_FLAG = YES\n"));
    ASSERT_TRUE(first.RefusedKeys().empty());
    ZRSContext second(first.SaveText());
    EXPECT_TRUE(second.RefusedKeys().empty());
    EXPECT_EQ(second.get_sec_level(), ZRS_SEC_TESTMODE);
    EXPECT_EQ(second.retrieve_audit_mask(), AUDIT_LOGIN);
    EXPECT_EQ(second.retrieve_audit_spsize(), 12);
    EXPECT_EQ(second.retrieve_audit_spfile(), 5);
    EXPECT_STREQ(second.getTestID(), "carol");
    EXPECT_STREQ(second.getTestHost(), "st1.example");
    EXPECT_EQ(second.getPromptForLogin(), 0);
    EXPECT_EQ(second.getDistributionServerFlag(), 1);
}

}  // namespace
