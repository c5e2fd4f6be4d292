// perm_check: which programs are asked about with which permission, where it
// stops, and the exit status for each answer of the security service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "permcheck.h"
#include "qztest.h"

namespace {

std::vector<char*> argvOf(std::vector<std::string>& words) {
    std::vector<char*> v;
    for (std::string& w : words) v.push_back(&w[0]);
    v.push_back(nullptr);
    return v;
}

struct Asked {
    std::string target, perms;
};

}  // namespace

TEST(PermCheckArgs, ProgramsAndPermission) {
    struct Case {
        std::vector<std::string> args;   // after the command name
        bool ok;
        std::vector<std::string> programs;
        std::string perms;
    } cases[] = {
        {{"/usr/QZ/bin/somecmd"}, true, {"somecmd"}, "x"},
        {{"a", "b", "-perm", "rw"}, true, {"a", "b"}, "rw"},
        {{"a", "-perm", "rw"}, true, {"a"}, "rw"},
        {{"-perm", "a", "b"}, true, {"-perm", "a", "b"}, "x"},
        {{"a", "-perm", "b", "c"}, true, {"a", "-perm", "b", "c"}, "x"},
        {{}, false, {}, ""},
        {{"-v"}, false, {}, ""},
        {{"-V", "a"}, false, {}, ""},
        {{"?"}, false, {}, ""},
        {{"-perm"}, false, {}, ""},
        {{"a", "-perm"}, false, {}, ""},
        {{"-perm", "a"}, false, {}, ""},
        {{"a", "b", "-perm"}, false, {}, ""},
        {{"-x"}, true, {"-x"}, "x"},
        {{"a", "--help", "b"}, true, {"a", "--help", "b"}, "x"},
        {{"a", "b", "-perm", "-x"}, true, {"a", "b"}, "-x"},
    };
    for (Case& c : cases) {
        std::vector<std::string> words{"perm_check"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(words));
        std::vector<char*> argv = argvOf(words);
        PermCheckRequest r;
        ASSERT_EQ(parsePermCheckArgs(static_cast<int>(words.size()), argv.data(), r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.programs, c.programs);
        EXPECT_EQ(r.perms, c.perms);
    }
}

TEST(PermCheckRun, ExitStatusPerAnswer) {
    struct Case {
        const char* what;
        int authorizedSecond;   // the answer for the second program
        int statusSecond;
        int exit;
        size_t asked;           // programs asked before stopping
    } cases[] = {
        {"all authorized", 1, 0, 0, 3},
        {"second refused", 0, 0, 4, 2},
        {"not logged in", 0, 36, 2, 2},
        {"daemon unreachable", 0, 6, 3, 2},
        {"another status", 0, 19, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PermCheckRequest r;
        r.programs = {"a", "b", "c"};
        r.perms = "rw";
        std::vector<Asked> asked;
        const int rc = runPermCheck(r, [&](const char* t, const char* p, int* authorized, int* status) {
            asked.push_back({t, p});
            const bool second = asked.size() == 2;
            *authorized = second ? c.authorizedSecond : 1;
            *status = second ? c.statusSecond : 0;
        });
        EXPECT_EQ(rc, c.exit);
        ASSERT_EQ(asked.size(), c.asked);
        for (const Asked& a : asked) EXPECT_EQ(a.perms, "rw");
        EXPECT_EQ(asked[0].target, "a");
        EXPECT_EQ(asked[1].target, "b");
    }
}

// The program itself: the usage, and no security daemon to ask.
TEST(PermCheckProgram, UsageAndNoDaemon) {
    auto usage = qztest::runProgram({qztest::binPath("perm_check"), "a", "-perm"});
    EXPECT_EQ(usage.exitCode(), 1);
    EXPECT_NE(usage.err.find("Usage: perm_check prog_name... [-perm string]"), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("3 - cannot connect to zrsecd"), std::string::npos);

    // A word that begins with '-' is a program too: it is asked about.
    for (const char* program : {"/usr/QZ/bin/somecmd", "-x"}) {
        SCOPED_TRACE(program);
        auto none = qztest::runProgram({qztest::binPath("perm_check"), program});
        EXPECT_EQ(none.exitCode(), 3) << none.err;
        EXPECT_NE(none.err.find("status=6."), std::string::npos) << none.err;
        EXPECT_EQ(none.err.find("Usage:"), std::string::npos) << none.err;
    }
}
