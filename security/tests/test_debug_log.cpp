// The security library's debug log and the request for the daemon's dump.
#include <gtest/gtest.h>

#include <errno.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzlookup.h"
#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

std::string logText() { return qztest::readFile(ZRS_SEC_DEBUG_LOG); }

// Splits at newlines and leaves them out. Text after the last newline still counts as a line, and
// an empty line stays as an empty string: "a\n\nb" gives "a", "" and "b", while "a\n" gives only
// "a".
std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::string line;
    for (char c : logText()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The pattern is searched for anywhere in the text, so callers anchor it with ^ and $ where the
// position matters. A pattern that does not compile counts as no match, so a slip in one fails an
// EXPECT_TRUE instead of passing unseen.
bool matches(const std::string& text, const char* pattern) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
    const bool ok = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return ok;
}

// A header: the name right-aligned in 20 columns, the line in four digits,
// the local date and time, " | ".
const char kHeader[] = ".{20}\\[[0-9]{4,}\\] [0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \\| ";

// The text after a line's header.
std::string afterHeader(const std::string& line) {
    // The first bar ends the header, so later ones stay in the text. The 3 is the length of " | ":
    // "10:11:12 | work 1" gives "work 1". A line without a bar gives an empty string.
    const size_t bar = line.find(" | ");
    return bar == std::string::npos ? "" : line.substr(bar + 3);
}

class DebugLog : public ::testing::Test {
protected:
    // The log file, errVal and the two switches outlast a test, so each test starts with them
    // cleared. The directory is made again because a test below removes it.
    void SetUp() override {
        ASSERT_EQ(system("mkdir -p /usr/QZ/log"), 0);
        unlink(ZRS_SEC_DEBUG_LOG);
        secLog.errVal = 0;
        SecDebug = SecMemDebug = 0;
    }
};

// ---- the stream and the formatted writer ----------------------------------------------------------

TEST_F(DebugLog, StreamAppendsTextsNumbersAndPointers) {
    // The file holds text before the first write, so the comparison shows that writes append and
    // do not truncate.
    qztest::writeFile(ZRS_SEC_DEBUG_LOG, "earlier\n");
    secLog << "count " << 42 << " at " << reinterpret_cast<const void*>(0x1234) << "\n";
    // A null text is written as a fixed marker without a newline, so the next write continues on
    // the same line.
    secLog.puts(nullptr);
    secDebugLog("%s=%d\n", "retries", 3);
    EXPECT_EQ(logText(), "earlier\ncount 42 at 0x1234\nNULL POINTER IN LOG DATA" "retries=3\n");
    EXPECT_EQ(secLog.errVal, 0);
}

TEST_F(DebugLog, AnUnwritableLogIsSilentAndRecordedInErrVal) {
    struct Case {
        const char* what;
        const char* setup;
        // The errno expected in errVal. ELOOP is what open gives for a link it was told not to
        // follow, and ENXIO what a non-blocking open for writing gives on a pipe with no reader,
        // so the logger neither follows the link nor hangs on the pipe.
        int err;
    } cases[] = {
        {"no log directory", "rm -rf /usr/QZ/log", ENOENT},
        {"a link planted at the log", "mkdir -p /usr/QZ/log && ln -s /tmp/target " ZRS_SEC_DEBUG_LOG, ELOOP},
        {"a pipe in place of the log", "mkdir -p /usr/QZ/log && mkfifo " ZRS_SEC_DEBUG_LOG, ENXIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf /usr/QZ/log; " + std::string(c.setup)).c_str()), 0);
        qztest::writeFile("/tmp/target", "keep");
        secLog.errVal = 0;
        secLog << "lost\n";
        secDebugLog("also lost %d\n", 1);
        EXPECT_EQ(secLog.errVal, c.err);
        // Checked in all cases, though it matters most for the link: nothing may be written
        // through it.
        EXPECT_EQ(qztest::readFile("/tmp/target"), "keep");
    }
}

// ---- headers, prefixes, levels ------------------------------------------------------------------------

TEST_F(DebugLog, HeaderNamesTheSourcePlaceAndTime) {
    struct Case {
        const char* file;
        int line;
        // The header up to the time. "zrsdebug.cpp" has 12 characters and so gets 8 blanks, and a
        // directory is dropped. The widths are minimums: a 29-character name and a five-digit line
        // number stay whole. A null name gives 20 blanks.
        std::string start;
    } cases[] = {
        {"zrsdebug.cpp", 443, "        zrsdebug.cpp[0443] "},
        {"/work/src/zrsaudit.cpp", 7, "        zrsaudit.cpp[0007] "},
        {"a_source_file_name_longer.cpp", 12345, "a_source_file_name_longer.cpp[12345] "},
        {nullptr, 1, std::string(20, ' ') + "[0001] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::string header = getLogHeader(c.file, c.line);
        EXPECT_EQ(header.compare(0, c.start.size(), c.start), 0) << header;
        EXPECT_TRUE(matches(header.substr(c.start.size()),
                            "^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \\| $"))
            << header;
        // The call also leaves its result in the shared LogHeader, which the next call overwrites;
        // header is a copy taken before that.
        EXPECT_EQ(header, LogHeader);
    }
    // A name too long for the header buffer is cut, never written past it.
    const std::string huge(300, 'n');
    EXPECT_LT(strlen(getLogHeader(huge.c_str(), 1)), sizeof LogHeader);
}

TEST_F(DebugLog, PrefixesGrowByFiveBlanksUpTo39) {
    struct Case {
        size_t blanks;
        // The length after growing. The step is five blanks or nothing: 34 becomes 39, but 35
        // would become 40 and so stays 35.
        size_t grown;
    } cases[] = {{0, 5}, {4, 9}, {34, 39}, {35, 35}, {39, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blanks);
        char prefix[ZRS_PREFIX_MAX + 1];
        strcpy(prefix, std::string(c.blanks, ' ').c_str());
        growPrefix(prefix);
        EXPECT_EQ(std::string(prefix), std::string(c.grown, ' '));

        char fresh[ZRS_PREFIX_MAX + 1] = "untouched";
        // The two-argument form reads the prefix from the second argument and writes the grown one
        // to the first. With no room to grow it leaves the first as it was, hence "untouched" for
        // 35 and 39.
        growPrefix(fresh, std::string(c.blanks, ' ').c_str());
        EXPECT_EQ(std::string(fresh), c.grown == c.blanks ? "untouched" : std::string(c.grown, ' '));
    }
}

TEST_F(DebugLog, LinesFollowTheirSwitches) {
    struct Case {
        int debug;
        int memDebug;
        std::vector<std::string> texts;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {"    work 1"}},
        {0, 1, {"object 2"}},
        {1, 1, {"    work 1", "object 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.debug) + std::to_string(c.memDebug));
        unlink(ZRS_SEC_DEBUG_LOG);
        SecDebug = c.debug;
        SecMemDebug = c.memDebug;
        // The default prefix puts four blanks before the text; the null prefix in the next call
        // adds none.
        ZRS_DEBUG(ZRS_DEFAULT_PREFIX, "work %d\n", 1);
        ZRS_MEMDEBUG(nullptr, "object %d\n", 2);
        std::vector<std::string> texts;
        for (const std::string& line : logLines()) {
            EXPECT_TRUE(matches(line, (std::string("^") + kHeader).c_str())) << line;
            // "test_debug_log.cpp" has 18 characters, so right-aligned in 20 columns it begins at
            // column 2, counted from 0.
            EXPECT_EQ(line.find("test_debug_log.cpp["), 2u) << line;
            texts.push_back(afterHeader(line));
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// ---- the dump of the daemon's data ---------------------------------------------------------------------

void usersSection(const char* prefix) { secLog.puts((std::string(prefix) + "user alice\n").c_str()); }
// Like usersSection, this writes with puts, which adds no header, so the log shows just the prefix
// and the text right after the title's line.
void connectionsSection(const char* prefix) { secLog.puts((std::string(prefix) + "socket 7\n").c_str()); }

TEST_F(DebugLog, DumpWritesEachAreaUnderItsTitle) {
    const std::string stars(60, '*'), hyphens(60, '-');
    // With no sections set, the two tables show only their titles, each followed by a line of
    // hyphens.
    zrs_setDumpSections(nullptr, nullptr);
    sec_context = nullptr;
    sec_loginfo = nullptr;
    dumpSecurityDataAreas();
    std::vector<std::string> texts;
    for (const std::string& line : logLines()) {
        EXPECT_TRUE(matches(line, (std::string("^") + kHeader + "    ").c_str())) << line;
        texts.push_back(afterHeader(line).substr(4));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{stars, "dumping data", stars, "zruser_list:", hyphens,
                                               "connectxn_tab:", hyphens, "sec_context:",
                                               "sec_context is NULL ", hyphens, "sec_loginfo:",
                                               "sec_loginfo is NULL ", hyphens}));

    // With the daemon's sections, its settings and a login record.
    unlink(ZRS_SEC_DEBUG_LOG);
    zrs_setDumpSections(usersSection, connectionsSection);
    ZRSContext settings(PROCESS_t);
    settings.init_audit_cursize(77);
    settings.set_audit_logname("/usr/QZ/security/audit/now");
    Auditlog* archive = new Auditlog{strdup("/usr/QZ/security/audit/old"), 1234};
    settings.get_auditlogListX()->insert(archive);
    ZRSLogInfo record;
    memset(&record, 0, sizeof record);
    // The globals now point to objects on this test's stack, so they must be null again before
    // those objects go out of scope.
    sec_context = &settings;
    sec_loginfo = &record;
    dumpSecurityDataAreas();
    sec_context = nullptr;
    sec_loginfo = nullptr;
    zrs_setDumpSections(nullptr, nullptr);

    const std::string all = logText();
    EXPECT_NE(all.find("zruser_list:\n    user alice\n"), std::string::npos);
    EXPECT_NE(all.find("connectxn_tab:\n    socket 7\n"), std::string::npos);
    std::vector<std::string> rest;
    // True between the "sec_context:" title and the next line of hyphens. Neither of those two
    // lines is collected, so rest holds only what the settings print.
    bool inSettings = false;
    for (const std::string& line : logLines()) {
        const std::string text = afterHeader(line);
        if (text == "    sec_context:") inSettings = true;
        else if (text == "    " + hyphens) inSettings = false;
        else if (inSettings) rest.push_back(text);
    }
    ASSERT_GT(rest.size(), 3u);
    EXPECT_TRUE(matches(rest[0], "^    ZRSContext \\(0x[0-9a-f]+\\) $")) << rest[0];
    EXPECT_EQ(rest[1], "    ==================");
    const std::string grown(9, ' ');
    EXPECT_TRUE(matches(rest[2], ("^" + grown + " auditlogListX= 0x[0-9a-f]+$").c_str())) << rest[2];
    // The archived log, the 77 and audit_logname come from the calls above. The other values are
    // those of a context on which they were not set, so a changed default shows up here.
    const std::vector<std::string> expected = {
        grown + "AuditLog:",
        grown + "      logname= /usr/QZ/security/audit/old",
        grown + "      fsize= 1234",
        grown + " file_flag= 0",
        grown + " security_level_flag= 23",
        grown + " security_audit_mask= -1",
        grown + " security_audit_cursize= 77",
        grown + " security_audit_numlog= 0",
        grown + " security_audit_spfile= 3",
        grown + " security_audit_spsize= 30",
        grown + " testmode_machine=  ",
        grown + " testmode_userid=  ",
        grown + " audit_logname= /usr/QZ/security/audit/now",
        grown + " login_retry_limit= 3",
        grown + " zrsec_server_name= <not defined>",
        grown + " zrcc_distrib_flag= 0",
        grown + " prompt_for_login= 1",
    };
    // Three lines come before the expected ones and at least three must follow; without this stop
    // the ranges and indexes below could run past the end.
    ASSERT_GE(rest.size(), 3 + expected.size() + 3);
    EXPECT_EQ(std::vector<std::string>(rest.begin() + 3, rest.begin() + 3 + static_cast<long>(expected.size())),
              expected);
    // rfind with position 0 can match only at the start, which makes it a "begins with" test. The
    // times are not known in advance, so just their labels are compared.
    EXPECT_EQ(rest[3 + expected.size()].rfind(grown + " WakeUpTime= ", 0), 0u);
    EXPECT_EQ(rest[4 + expected.size()].rfind(grown + " last_time_updated= ", 0), 0u);
    EXPECT_EQ(rest[5 + expected.size()], grown + " auditlog_altdir= " ZRS_AUDIT_DEFAULT_ALTDIR);
    EXPECT_TRUE(matches(all, "\n[^\n]*    sec_loginfo=0x[0-9a-f]+\n"));
}

// ---- the dump request ------------------------------------------------------------------------------------

// Accepts one connection and logs each message as "<type> <texts joined by |>",
// the level request's included; answers none.
pid_t startRecorder() {
    secpeer::Script s;
    s.intercept = [](_APiMsg& m, secpeer::Connection&) {
        std::string line = std::to_string(m.id());
        const char* text = nullptr;
        // A negative result ends the parameters. The types logged here have four digits, so a line
        // of exactly 4 characters has no text yet and takes a blank, while later texts take a bar,
        // as in "2332 host|root".
        for (int rc = m.getFirstParameter(text); rc >= 0; rc = m.getNextParameter(text))
            line += std::string(line.size() > 4 ? "|" : " ") + (text ? text : "");
        secpeer::logLine(line);
        return secpeer::Handled::kYes;
    };
    return secpeer::startDaemon(s);
}

TEST(DumpRequest, KindOneAsksForAllAndIsNeverAnswered) {
    char* server = QZDefaultServerName();
    ASSERT_NE(server, nullptr);
    const std::string expectedTexts = std::string(server) + "|root";
    free(server);
    struct Case {
        int kind;
        int type;
    } cases[] = {{1, 2332}, {0, 2333}, {2, 2333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        unlink(secpeer::kPeerLog);
        const pid_t peer = startRecorder();
        ASSERT_GT(peer, 0);
        const int kind = c.kind;
        // Sent, and the connection closed at once: nothing waits for an answer.
        EXPECT_EQ(secpeer::inClient([kind] { return zrs_debugMessage(kind) == 0 && _sec == nullptr ? 0 : 1; }), 0);
        // The recorder must have ended before its log is read, or the message might not be in it
        // yet.
        EXPECT_EQ(secpeer::reap(peer), 0);
        EXPECT_EQ(secpeer::peerLog(), std::vector<std::string>{std::to_string(c.type) + " " + expectedTexts});
    }
}

TEST(DumpRequest, NoDaemonGives4AndKnownSettingsSendNothing) {
    EXPECT_EQ(secpeer::inClient([] { return zrs_debugMessage(1); }), 4);
    unlink(secpeer::kPeerLog);
    const pid_t peer = startRecorder();
    ASSERT_GT(peer, 0);
    EXPECT_EQ(secpeer::inClient([] {
                  ZRSContext settings(PROCESS_t);
                  settings.set_sec_level(ZRS_SEC_ON);
                  sec_context = &settings;
                  // With a known level in sec_context the call returns that level itself, without
                  // asking the daemon.
                  const int rc = zrs_debugMessage(1);
                  sec_context = nullptr;
                  return rc;
              }),
              ZRS_SEC_ON);
    // Let the recorder see a connection end so that it exits.
    _MsgChannel poke;
    // The recorder takes a single connection. Had the client already used it, this call would find
    // nobody listening and the test would stop here.
    ASSERT_NE(poke.call(ZRS_SEC_SOCKET), 0);
    poke.shutdown();
    EXPECT_EQ(secpeer::reap(peer), 0);
    EXPECT_TRUE(secpeer::peerLog().empty());
}

}  // namespace
