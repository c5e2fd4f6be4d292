// How Global Settings and the audit configuration change sec.conf, against
// the real zrsecd as local root with security off: the program composes the
// text and the daemon writes it, refusing out-of-range values with the file
// left byte for byte; without the daemon nothing is written and the form
// says so. And the test-mode id completed from the host names, as a table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "SettingsSteps.h"
#include "TestModeId.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secpeer.h"

namespace {

using zrsadmin::Lines;

const char* kConf = "/usr/QZ/security/conf/sec.conf";
// Carries the lines from the client process back to the test; each run of inClient overwrites it.
const char* kLines = "/tmp/steps.lines";

// The steps run in a client process of their own (the daemon connection is
// the process's); their lines come back through a file.
Lines inClient(const std::function<bool(Lines&)>& steps, bool* result = nullptr) {
    const int rc = secpeer::inClient([&] {
        Lines lines;
        const bool ok = steps(lines);
        // Opening truncates the file, so no line of an earlier run survives. The stream is closed
        // when the lambda returns, which puts the text on disk before the parent reads it.
        std::ofstream out(kLines);
        for (const std::string& l : lines) out << l << "\n";
        return ok ? 0 : 1;
    });
    // Only exit status 0 counts as true, so a client that ends in some other way reads as a
    // refusal.
    if (result) *result = rc == 0;
    Lines out;
    const std::string text = qztest::readFile(kLines);
    // Relies on the newline the client writes after each line: without a last one, find gives npos
    // and end + 1 wraps to 0, starting over. A line with a newline inside would come back as two.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

class SettingsSteps : public ::testing::Test {
protected:
    void SetUp() override {
        zrsadmin_test::prepareSecurityOff();
        // The group has to exist before the daemon starts; its id, 4242, is the one the saved file
        // is checked for.
        ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\nAUDITLOG_MASK = ALL\nAUDITLOG_NUM_FILE = 3\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override { secpeer::stopZrsecd(daemon_); }
    pid_t daemon_ = -1;
};

// Two cases each put one value at 0, the number of files and then their size, and have to leave
// the file alone. The third is accepted and changes the number of files from 3 to 4, with mask 1
// written as LOGIN.
TEST_F(SettingsSteps, TheAuditConfigurationIsWrittenByTheDaemonAndOutOfRangeValuesAreRefused) {
    struct Case {
        const char* what;
        int files, size, mask;
        Lines lines;
        bool closes;
        const char* written;   // in the file afterwards, or null: unchanged
    } cases[] = {
        {"no audit files", 0, 30, -1, {"ERROR: File sec.conf cannot be saved.", "---"}, false, nullptr},
        {"an audit file of no size", 3, 0, -1, {"ERROR: File sec.conf cannot be saved.", "---"}, false, nullptr},
        {"login and logoff alone", 4, 30, 1,
         {"MESSAGE: File sec.conf was successfully saved.", "MESSAGE: Server Refreshed"}, true,
         "AUDITLOG_MASK = LOGIN\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = qztest::readFile(kConf);
        bool closes = false;
        const Lines lines = inClient([&](Lines& out) {
            zrsadmin::Settings s = zrsadmin::readSettings();
            // Returns without lines, so a failed read cannot pass for one of the expected
            // refusals, whose lines are compared below.
            if (!s.read) return false;
            s.files = c.files;
            s.size = c.size;
            s.auditMask = c.mask;
            return zrsadmin::applyAudit(s, zrsadmin::daemonLevel(), out);
        }, &closes);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(closes, c.closes);
        const std::string after = qztest::readFile(kConf);
        if (!c.written) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find(c.written), std::string::npos) << after;
            // The 4 is that of the single accepted case; another case with a text in "written"
            // needs the same number of files or a check of its own.
            EXPECT_NE(after.find("AUDITLOG_NUM_FILE = 4\n"), std::string::npos) << after;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(kConf, &st), 0);
    // SetUp wrote the file with mode 0644, so mode 0640 with group 4242 shows the daemon's save.
    // This depends on an accepted case having run in the loop above.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 4242u);
}

TEST_F(SettingsSteps, WithoutTheDaemonNothingIsWrittenAndTheFormSaysSo) {
    secpeer::stopZrsecd(daemon_);
    // Keeps TearDown from passing on the id of a process that has already ended.
    daemon_ = -1;
    const std::string before = qztest::readFile(kConf);
    // The opening lines are assigned, not appended, so they have to come before saveSettings,
    // which adds its own line behind them.
    const Lines opening = inClient([](Lines& out) {
        int status = 0;
        const zrsadmin::Settings s = zrsadmin::readSettings(&status);
        out = zrsadmin::openingLines(zrsadmin::daemonLevel(), s.read);
        return zrsadmin::saveSettings(s, out);
    });
    // Guards the first-line check and the step back of three from the end.
    ASSERT_GE(opening.size(), 3u);
    // The file is still on disk, as the comparison at the end shows. The settings are read through
    // the daemon, so without it the form reports the file as not found.
    EXPECT_EQ(opening[0], "ERROR: File sec.conf not found.");
    // The status lines end with what really happens, then the refused save.
    EXPECT_EQ(Lines(opening.end() - 3, opening.end()),
              (Lines{"No changes are made to sec.conf file", "---", "ERROR: File sec.conf cannot be saved."}));
    EXPECT_EQ(qztest::readFile(kConf), before);
}

TEST(TestModeIdCompletion, ShortIdsAreCompletedFromTheHostNames) {
    char local[256] = {};
    // One byte less than the buffer keeps the last one zero, since a truncated host name need not
    // be terminated.
    ASSERT_EQ(gethostname(local, sizeof local - 1), 0);
    const std::string here = local;
    std::string localOfficial = "station.lab.example";
    // Stands in for real name lookups; an empty answer means the host does not resolve. It holds
    // localOfficial by reference, so the change made after the loop reaches it.
    const zrsadmin::HostResolver resolve = [&](const std::string& host) -> std::string {
        if (host == here) return localOfficial;
        if (host == "peer") return "peer.other.example";
        if (host == "plain") return "plain";
        return "";
    };
    // The local name has three labels. "box.lab" has two and gets the missing last one, "example",
    // while "a.b.c" has as many and stays. The long id is 254 characters, and ".example" would
    // make it 262, past the limit of 255.
    struct Case {
        const char* what;
        std::string id;
        zrsadmin::TestModeId outcome;
        std::string completed;
    } cases[] = {
        {"an at sign alone", "@", zrsadmin::TestModeId::Completed, "@"},
        {"nothing", "", zrsadmin::TestModeId::Empty, ""},
        {"a user alone", "root", zrsadmin::TestModeId::Completed, "root@station.lab.example"},
        {"a user and an at sign", "root@", zrsadmin::TestModeId::Completed, "root@station.lab.example"},
        {"a short host that resolves", "root@peer", zrsadmin::TestModeId::Completed, "root@peer.other.example"},
        {"a short host whose name has no domain", "root@plain", zrsadmin::TestModeId::Completed, "root@plain"},
        {"a short host that does not resolve", "root@nowhere", zrsadmin::TestModeId::BadHost, ""},
        {"a host of fewer labels", "root@box.lab", zrsadmin::TestModeId::Completed, "root@box.lab.example"},
        {"a host of as many labels", "root@a.b.c", zrsadmin::TestModeId::Completed, "root@a.b.c"},
        {"a completion past 255", "u@" + std::string(250, 'h') + ".x", zrsadmin::TestModeId::BadHost, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = c.id;
        EXPECT_EQ(zrsadmin::completeTestModeId(id, resolve), c.outcome);
        // The id is completed in place, so every outcome but Completed has to leave it exactly as
        // typed; the "completed" column is not looked at for those.
        EXPECT_EQ(id, c.outcome == zrsadmin::TestModeId::Completed ? c.completed : c.id);
    }
    // The local host's own name does not resolve: nothing to complete with.
    localOfficial = "";
    // The same id was completed in the loop; now it has to be refused and kept, not turned into
    // "root@" with nothing behind it.
    std::string id = "root";
    EXPECT_EQ(zrsadmin::completeTestModeId(id, resolve), zrsadmin::TestModeId::BadHost);
    EXPECT_EQ(id, "root");
}

}  // namespace
