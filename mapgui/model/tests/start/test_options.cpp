// The program's own options and environment, the map-name check, the
// process-wide handlers and the map daemon's process-id file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/Globals.h"
#include "model/Startup.h"
#include "qztest.h"
#include "qzguitest_fakes.h"
#include "start_support.h"
#include "widgets/Qzmap.h"

using starttest::Args;
using starttest::stderrOf;

namespace {

// The buffer starts zeroed and gethostname gets one byte less than its size, so the result ends in
// a null even when a long name is cut. The expected display strings are built from it at run time
// and so hold on whatever host runs the tests.
std::string hostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// The functions under test report through globals and the environment, which outlive a test. SetUp
// therefore puts both back to a known start, so that the tests can run in any order.
class Options : public testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        starttest::forgetMapNames();
        _traceMessages = 0;
        pmdSocket = 0;
        unsetenv("ZRUNATTENDED");
        unsetenv("ZRRESTARTINTERVAL");
        unsetenv("ZRPAUSECHECKINTERVAL");
        // These two values are the baseline the interval test expects to find unchanged whenever a
        // variable is unset or refused.
        restartInterval = 150;
        pauseCheckInterval = 4000;
    }
};

// Each option sets its own bit, 1 for -te and 2 for -to, so repeating one changes nothing: "-to
// -te -to" gives 2|1|2 = 3, where adding would give 5. The last row shows that a word must match
// whole: neither "-tex" nor "te" counts.
TEST_F(Options, TraceOptionsSetTheirBitsWhereverTheyStand) {
    struct Case {
        std::initializer_list<std::string> words;
        int bits;
    } cases[] = {
        {{"qzw"}, 0},
        {{"qzw", "-te"}, 1},
        {{"qzw", "-map", "x", "-to"}, 2},
        {{"qzw", "-to", "-te", "-to"}, 3},
        {{"qzw", "-tex", "te"}, 0},
    };
    for (auto& c : cases) {
        // Cleared for each row, or the 3 of the fourth row could still be there in the last one,
        // which expects 0.
        _traceMessages = 0;
        Args a(c.words);
        parseTraceOptions(a.argc(), a.argv());
        EXPECT_EQ(c.bits, _traceMessages) << testing::PrintToString(a.now());
    }
}

// Without a process manager the daemon option still rewrites the display and
// asks for unattended dialogs, and no link is taken for made.
TEST_F(Options, DaemonOptionRewritesTheDisplayAndFallsBackWithoutAManager) {
    // The option and its number are replaced in place, so "-spmd 3" becomes "-display host:3" and
    // the argument count stays the same. With the number missing or not numeric the words stay as
    // they were, yet daemonWord is still true: the messages and the unattended setting depend on
    // the option alone.
    struct Case {
        std::initializer_list<std::string> words;
        std::vector<std::string> after;
        bool daemonWord;
    } cases[] = {
        {{"qzw", "-spmd", "3"}, {"qzw", "-display", hostName() + ":3"}, true},
        {{"qzw", "-ro", "-spmd", "12", "-te"}, {"qzw", "-ro", "-display", hostName() + ":12", "-te"}, true},
        {{"qzw", "-spmd"}, {"qzw", "-spmd"}, true},
        {{"qzw", "-spmd", "x"}, {"qzw", "-spmd", "x"}, true},
        {{"qzw", "-map", "m"}, {"qzw", "-map", "m"}, false},
    };
    for (auto& c : cases) {
        // Earlier rows leave this variable set to 1, and the last row checks that it stays unset
        // without the option.
        unsetenv("ZRUNATTENDED");
        pmdSocket = 0;
        Args a(c.words);
        // Starting at -1 makes sure that the 0 checked below came from the call.
        int result = -1;
        std::string err = stderrOf([&] { result = parseDaemonOption(a.argc(), a.argv()); });
        SCOPED_TRACE(testing::PrintToString(a.now()));
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.after, a.now());
        EXPECT_EQ(0, pmdSocket) << "a failed connection leaves no link behind";
        if (c.daemonWord) {
            EXPECT_STREQ("1", getenv("ZRUNATTENDED"));
            EXPECT_NE(std::string::npos, err.find("qzw daemon:  not started by qzspmd\n")) << err;
            EXPECT_NE(std::string::npos, err.find("qzw daemon: Unable to connect to QZspmd\n")) << err;
        } else {
            EXPECT_EQ(nullptr, getenv("ZRUNATTENDED"));
            EXPECT_EQ("", err);
        }
        // Picks the rows whose words were really rewritten. The size is tested before the second
        // word is read, and comparing with the input would leave out a row that already came with
        // -display.
        if (c.after.size() > 2 && c.after[1] == "-display" && c.after != std::vector<std::string>(c.words)) {
            EXPECT_NE(std::string::npos, err.find("qzw daemon:  Display = " + hostName() + ":")) << err;
        }
    }
}

// The manager's pid file naming the parent is not enough: without the link
// the program runs interactively.
TEST_F(Options, DaemonModeNeedsTheLinkAsWellAsTheParent) {
    mkdir("/usr/QZ/pids", 0755);
    // Writing the test's own parent pid makes the parent pass for the manager. That silences the
    // "not started by qzspmd" message, while the connection still fails, so the result stays 0 and
    // pmdSocket stays 0.
    qztest::writeFile("/usr/QZ/pids/qzspmd.pid", std::to_string(getppid()) + "\n");
    Args a({"qzw", "-spmd", "1"});
    int result = -1;
    std::string err = stderrOf([&] { result = parseDaemonOption(a.argc(), a.argv()); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, pmdSocket);
    EXPECT_EQ(std::string::npos, err.find("not started by qzspmd")) << err;
    EXPECT_NE(std::string::npos, err.find("Unable to connect to QZspmd")) << err;
}

// A refused value leaves the interval alone, and the message prints the value kept, not the text
// refused: "0" for the restart interval reports 150. Zero, negative numbers and words are all
// refused. When both are bad, the restart message comes before the pause message.
TEST_F(Options, IntervalVariablesTakePositiveNumbersOnly) {
    struct Case {
        const char* restart;
        const char* pause;
        int restartAfter;
        int pauseAfter;
        std::string err;
    } cases[] = {
        {nullptr, nullptr, 150, 4000, ""},
        {"20", nullptr, 20, 4000, "qzw: restart interval reset to 20\n"},
        {nullptr, "1000", 150, 1000, "qzw: pause interval reset to 1000\n"},
        {nullptr, "word", 150, 4000, "qzw: bad value for pause interval: 4000\nresetting to default value\n"},
        {"0", nullptr, 150, 4000, "qzw: bad value for restart interval: 150\nresetting to default value\n"},
        {nullptr, "-5", 150, 4000, "qzw: bad value for pause interval: 4000\nresetting to default value\n"},
        {"", "0", 150, 4000,
         "qzw: bad value for restart interval: 150\nresetting to default value\n"
         "qzw: bad value for pause interval: 4000\nresetting to default value\n"},
    };
    for (auto& c : cases) {
        // An unset variable leaves its global untouched, so without this the 20 set by the second
        // row would show up in the third, which expects 150.
        restartInterval = 150;
        pauseCheckInterval = 4000;
        // setenv needs a real string, so a null in the table stands for an unset variable.
        if (c.restart) setenv("ZRRESTARTINTERVAL", c.restart, 1); else unsetenv("ZRRESTARTINTERVAL");
        if (c.pause) setenv("ZRPAUSECHECKINTERVAL", c.pause, 1); else unsetenv("ZRPAUSECHECKINTERVAL");
        std::string err = stderrOf([] { readIntervalSettings(); });
        SCOPED_TRACE(std::string(c.restart ? c.restart : "-") + " / " + (c.pause ? c.pause : "-"));
        EXPECT_EQ(c.restartAfter, restartInterval);
        EXPECT_EQ(c.pauseAfter, pauseCheckInterval);
        EXPECT_EQ(c.err, err);
    }
}

// Both orders of the conflicting options must print exactly this text, including the blank before
// the second line break.
const char* const conflictLines =
    "Must not specify both copy maps (-copymap) and\n"
    "remove maps (-rmmap) options at the same time. None will \n"
    "be processed. If you really want to do either operation\n"
    "then restart command with appropriate option.\n";

// One argument can carry several names, split at blanks, tabs and line breaks. A second -copymap
// replaces the first list, so "a b" followed by "c" leaves only "c". Invalid names are dropped one
// by one and the valid ones around them are kept, while giving both operations clears both flags
// and the whole list.
TEST_F(Options, MapOptionsCollectNamesAndRefuseBothOperations) {
    struct Case {
        std::initializer_list<std::string> words;
        int copy;
        int remove;
        std::vector<std::string> names;
        std::string err;
    } cases[] = {
        {{"qzw", "-copymap", "  a\tb  c "}, 1, 0, {"a", "b", "c"}, ""},
        {{"qzw", "-rmmap", "old\nolder"}, 0, 1, {"old", "older"}, ""},
        {{"qzw", "-copymap", "a b", "-rmmap", "c"}, 0, 0, {}, conflictLines},
        {{"qzw", "-rmmap", "c", "-copymap", "a"}, 0, 0, {}, conflictLines},
        {{"qzw", "-copymap"}, 0, 0, {},
         "This option requires valid map names.\nNo maps will be copied; other processing continues.\n"},
        {{"qzw", "-rmmap"}, 0, 0, {},
         "This option requires valid map names.\nNo maps will be removed; other processing continues.\n"},
        {{"qzw", "-copymap", "a b", "-copymap", "c"}, 1, 0, {"c"}, ""},
        {{"qzw", "-copymap", "   "}, 1, 0, {}, ""},
        {{"qzw", "-copymap", "good ../etc x/y . bad-name ok.2"}, 1, 0, {"good", "ok.2"},
         "qzw: invalid map name ../etc; skipped.\nqzw: invalid map name x/y; skipped.\n"
         "qzw: invalid map name .; skipped.\nqzw: invalid map name bad-name; skipped.\n"},
    };
    for (auto& c : cases) {
        starttest::forgetMapNames();
        Args a(c.words);
        std::string err = stderrOf([&] { parseMapOptions(a.argc(), a.argv()); });
        SCOPED_TRACE(testing::PrintToString(a.now()));
        EXPECT_EQ(c.copy, _copyMaps);
        EXPECT_EQ(c.remove, _rmMaps);
        EXPECT_EQ(c.names, starttest::mapNames());
        EXPECT_EQ(c.err, err);
    }
}

// The names fill a table of 256 and are collected in 255 bytes: what does not
// fit is said and skipped, never written past the table or cut.
TEST_F(Options, MapNamesBeyondTheLimitsAreSkippedWithAMessage) {
    // The words run from m0 to m299. Entries 0 to 255 fill the table, and the single message names
    // m256, the first that finds no room.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "m" + std::to_string(i) + " ";
    std::string err = stderrOf([&] { parseMapNames(text.c_str()); });
    ASSERT_EQ(256, numofmaps);
    EXPECT_STREQ("m0", mapnames[0]);
    EXPECT_STREQ("m255", mapnames[255]);
    EXPECT_EQ("qzw: more than 256 map names; m256 and the names after it are skipped.\n", err);

    std::string longName(256, 'n');
    std::string exact(255, 'e');
    // The table is still full from the first call and is not cleared here. Finding just two names
    // afterwards shows that parseMapNames starts a new list each time. The 256-character name is
    // one too long and is reported by its first 40 characters, while the one of exactly 255 is
    // kept.
    err = stderrOf([&] { parseMapNames(("a " + longName + " " + exact).c_str()); });
    EXPECT_EQ((std::vector<std::string>{"a", exact}), starttest::mapNames());
    EXPECT_EQ("qzw: map name " + std::string(40, 'n') + "... is longer than 255 characters; skipped.\n", err);
}

// The result is nonzero for a bad name, and a null pointer counts as not invalid. Dots are allowed
// within a name, so "...x" passes, but "." and ".." alone are refused, as are the non-ASCII bytes
// of an accented letter.
TEST(MapName, OnlyLettersDigitsUnderscoresAndDotsMakeAName) {
    struct Case {
        const char* name;
        int invalid;
    } cases[] = {
        {nullptr, 0}, {"", 0},        {"default", 0}, {"Map_2.old", 0}, {"...x", 0}, {".hidden", 0},
        {".", 1},     {"..", 1},      {"a/b", 1},     {"/", 1},         {"a b", 1},  {"tab\t", 1},
        {"a-b", 1},   {"caf\xc3\xa9", 1}, {"x;rm", 1}, {"*", 1},
    };
    for (auto& c : cases) EXPECT_EQ(c.invalid, invalidMapName(c.name)) << (c.name ? c.name : "null");
}

// The error code alone does not decide: BadAlloc on request 53 sets the mark to 111 and prints no
// "qzw: " message, while on request 84 it prints one and leaves the mark at 0. The handler returns
// 0 in every row.
TEST(Handlers, XErrorsNeverStopTheProgramAndOnlyAllocationFailuresAreMarked) {
    struct Case {
        unsigned char error;
        unsigned char request;
        int treat;
        bool said;
    } cases[] = {
        {BadWindow, 12, 0, false},   // a window that went away: silent
        {BadAlloc, 53, 111, false},  // a pixmap the server could not make
        {BadAlloc, 84, 0, true},     // a colour request: reported only
        {BadValue, 1, 0, true},
    };
    for (auto& c : cases) {
        // The mark is a global, so the 111 of the second row must not carry into the third, which
        // expects 0.
        qzwErrorTreat = 0;
        XErrorEvent event{};
        event.error_code = c.error;
        event.request_code = c.request;
        int result = -1;
        std::string err = stderrOf([&] { result = xErrorHandler(nullptr, &event); });
        SCOPED_TRACE(std::to_string(c.error) + "/" + std::to_string(c.request));
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.treat, qzwErrorTreat);
        // rfind with position 0 can match only at the start, which makes this a test for the "qzw:
        // " prefix; the rest of the message is left open.
        EXPECT_EQ(c.said, err.rfind("qzw: ", 0) == 0) << err;
    }
}

// Both spellings, "non-existant" and "nonexistent", have to be recognised. Any other warning, like
// the last one here, is passed on with a prefix and a line break. The casts are there because the
// handler takes a non-const string.
TEST(Handlers, XtWarningsAboutPassiveGrabsAreSilent) {
    EXPECT_EQ("", stderrOf([] { xtWarningHandler(const_cast<char*>("")); }));
    EXPECT_EQ("", stderrOf([] { xtWarningHandler(const_cast<char*>("Attempt to remove non-existant passive grab")); }));
    EXPECT_EQ("", stderrOf([] { xtWarningHandler(const_cast<char*>("removing a nonexistent passive grab")); }));
    EXPECT_EQ("qzw: Xt Warning: shell has zero width\n",
              stderrOf([] { xtWarningHandler(const_cast<char*>("shell has zero width")); }));
}

class ExploreFile : public testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/tmp", 0755);
        // Also removes a link left by the link test, since unlink acts on the link and not on its
        // target. Without this a later symlink call would fail because the name exists.
        unlink(path);
    }
    // The functions under test take no path, so this has to name the same file that they use.
    const char* path = "/usr/QZ/tmp/zrd_explore";
};

TEST_F(ExploreFile, HoldsThePidReadableByAllAndIsRemoved) {
    EXPECT_EQ("", stderrOf([] { writeExploreFile(); }));
    EXPECT_EQ(std::to_string(getpid()) + "\n", qztest::readFile(path));
    struct stat st {};
    // lstat does not follow links, so a link at this path would fail the regular-file check. The
    // 07777 mask covers the set-id and sticky bits too.
    ASSERT_EQ(0, lstat(path, &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0644u, st.st_mode & 07777);

    // A longer stale file is cut, not overwritten in part.
    qztest::writeFile(path, "123456789012345\n", 0600);
    // With pid 4321, writing without cutting would leave "4321" on the first line and "6789012345"
    // from the old content on a second.
    writeExploreFile();
    EXPECT_EQ(std::to_string(getpid()) + "\n", qztest::readFile(path));

    EXPECT_EQ("", stderrOf([] { removeExploreFile(); }));
    EXPECT_NE(0, access(path, F_OK));
    // The file is already gone by now, so the second removal fails and says so.
    EXPECT_EQ("Failed to remove the zrd_explore file", stderrOf([] { removeExploreFile(); }));
}

// The refusal has to come before anything is written or cut: the message shows that the call gave
// up, and the unchanged "keep" shows that the link was not followed.
TEST_F(ExploreFile, APlantedLinkIsRefused) {
    std::string target = qztest::makeTempDir("explore") + "/victim";
    qztest::writeFile(target, "keep\n");
    ASSERT_EQ(0, symlink(target.c_str(), path));
    EXPECT_EQ("Could not create the zrd_explore file", stderrOf([] { writeExploreFile(); }));
    EXPECT_EQ("keep\n", qztest::readFile(target));
}

}  // namespace
