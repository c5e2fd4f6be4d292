// How the manager reads the start-up file: fields, deletion marks, later
// registrations replacing earlier ones, dependencies and time-outs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "qztest.h"
#include "startup_file.h"

namespace {

// One row of the table below. sockets comes last with a default so that rows without F6 can leave
// it out; for a row with live false only the return value is checked, and the columns after it are
// fillers.
struct LineCase {
    const char* label;
    const char* line;
    bool live;
    const char* name;
    const char* flag;
    std::vector<std::string> depends;
    int timeout;
    std::vector<std::string> sockets = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; failures then show the label instead of raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }


class StartupLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StartupLine, Parses) {
    const LineCase& c = GetParam();
    StartupEntry e;
    // A fatal check, because the fields of e mean nothing when the result differs from the one
    // expected.
    ASSERT_EQ(c.live, parseStartupLine(c.line, &e));
    if (!c.live) return;
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.flag, e.flag);
    EXPECT_EQ(c.depends, e.depends);
    EXPECT_EQ(c.timeout, e.startTimeout);
    EXPECT_EQ(c.sockets, e.sockets);
}

// The labels become test names, so each must be unique and made of letters, digits and
// underscores. In held_sockets six texts are given and three survive: port 0 is refused for both
// udp and tcp, and sctp is no known prefix.
INSTANTIATE_TEST_SUITE_P(
    QzspmdStartupFile, StartupLine,
    ::testing::Values(
        LineCase{"as_registered", "0:ipmap:/usr/QZ/bin/ipmap:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15::",
                 true, "ipmap", "QZs_NO_START", {"dadi"}, 15},
        LineCase{"only_flag", "0:trapd:/usr/QZ/bin/trapd:QZs_YES_START:::::::", true, "trapd",
                 "QZs_YES_START", {}, kDefaultStartTimeout},
        LineCase{"several_dependencies", "0:c:/bin/c:QZs_YES_START:a b,d::::30::", true, "c",
                 "QZs_YES_START", {"a", "b", "d"}, 30},
        LineCase{"bad_timeout_defaults", "0:c:/bin/c:QZs_NO_STOP::::15s:::", true, "c", "QZs_NO_STOP", {},
                 kDefaultStartTimeout},
        LineCase{"missing_flag_is_no_start", "0:c:/bin/c", true, "c", "QZs_NO_START", {},
                 kDefaultStartTimeout},
        LineCase{"held_sockets",
                 "0:trapd:/bin/trapd:QZs_YES_START:::::udp/162,udp/127.0.0.1/1162 udp/0 tcp/127.0.0.1/7000 tcp/0 sctp/1::",
                 true, "trapd", "QZs_YES_START", {}, kDefaultStartTimeout,
                 {"udp/162", "udp/127.0.0.1/1162", "tcp/127.0.0.1/7000"}},
        LineCase{"deleted", "1:trapd:/usr/QZ/bin/trapd:QZs_YES_START:::::::", false, "", "", {}, 0},
        LineCase{"no_path", "0:trapd::QZs_YES_START:::::::", false, "", "", {}, 0},
        LineCase{"blank", "", false, "", "", {}, 0}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.label); });

// The second live line of b erases the first and is appended after c, so the order is a, c, b. The
// place kept is that of the last live line, which matters to whoever relies on the order of
// entries.
TEST(QzspmdStartupFile, LaterLiveLineReplacesEarlierAndKeepsItsPlace) {
    std::string dir = qztest::makeTempDir("suf");
    qztest::writeFile(dir + "/qzsuf",
                      "0:a:/bin/a:QZs_YES_START:::::::\n"
                      "1:b:/bin/old:QZs_YES_START:::::::\n"
                      "0:b:/bin/b1:QZs_NO_START:::::::\n"
                      "0:c:/bin/c:QZs_YES_START:a::::::\n"
                      "0:b:/bin/b2:QZs_YES_START:::::::\n");
    bool readable = false;
    auto entries = readStartupFile(dir + "/qzsuf", &readable);
    EXPECT_TRUE(readable);
    // Fatal, since the lines below index the entries.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("a", entries[0].name);
    EXPECT_EQ("c", entries[1].name);
    EXPECT_EQ("b", entries[2].name);
    EXPECT_EQ("/bin/b2", entries[2].path);

    // readable is still true from the first call, so this also proves that a failed open writes
    // false rather than leaving the variable alone.
    auto none = readStartupFile(dir + "/missing", &readable);
    EXPECT_FALSE(readable);
    EXPECT_TRUE(none.empty());
}

// A line the manager skips or reads with a default is named with its line.
TEST(QzspmdStartupFile, LinesSkippedOrTakenWithADefaultAreReported) {
    std::string dir = qztest::makeTempDir("suf");
    const std::string file = dir + "/qzsuf";
    qztest::writeFile(file,
                      "0:a:/bin/a:QZs_YES_START:::::::\n"
                      "\n"
                      "garbage in the start-up file\n"
                      "# a remark\n"
                      "1:gone:/bin/gone:QZs_YES_START:::::::\n"
                      "0:b:/bin/b:QZs_YES_STRAT:::::::\n"
                      "0:c:/bin/c:QZs_YES_START::::ten:::\n"
                      "0::/bin/noname:QZs_YES_START:::::::\n"
                      "0:d:/bin/d:QZs_YES_START:::::udp/10.0.0.300/162::\n");
    bool readable = false;
    std::vector<std::string> notes;
    auto entries = readStartupFile(file, &readable, &notes);
    EXPECT_TRUE(readable);
    // a, b, c and d are all taken: an unknown flag, a time-out of "ten" and a bad socket address
    // each cost a note, not the entry. Only the garbage line and the one without a name are both
    // reported and skipped.
    EXPECT_EQ(4u, entries.size());
    ASSERT_EQ(5u, notes.size());
    // rfind with position 0 can match only at the start, so a result of 0 is a prefix test; the
    // rest of the wording is left free.
    EXPECT_EQ(0u, notes[0].rfind(file + ":3: not \"state:name:path:", 0)) << notes[0];
    EXPECT_EQ(file + ":6: unknown flag; taken as QZs_NO_START", notes[1]);
    EXPECT_EQ(0u, notes[2].rfind(file + ":7: the start-up time-out", 0)) << notes[2];
    EXPECT_EQ(0u, notes[3].rfind(file + ":8: not ", 0)) << notes[3];
    EXPECT_EQ(file + ":9: a socket in F6 is not udp/port, udp/address/port, tcp/port or tcp/address/port; "
                     "it is not held",
              notes[4]);
    auto none = readStartupFile(dir + "/missing", &readable);
    EXPECT_FALSE(readable);
    EXPECT_TRUE(none.empty());
}

}  // namespace
