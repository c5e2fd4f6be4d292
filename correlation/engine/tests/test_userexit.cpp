// The user exit node: the event in the command's environment, never in a
// shell's input; the binding filter against what a shell makes of the
// filtered line; the wait, the time-out and the exit-code comparisons; the
// command not waited for, left to the owner's reaping.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "corrstore.h"
#include "engine_fixture.h"
#include "qzsystem.h"
#include "qztest.h"
#include "traptextfilter.h"
#include "userexitdnode.h"
#include "zrtoken.h"

namespace {

using zrtest::Probe;

// The node under test with a probe as its only child, so probe->hits tells whether the event went
// on. Nothing here deletes the probe handed to Append_dnode. With the defaults, compare 0 and
// value 0, the node passes when the command exits with 0.
struct ExitNode {
    zrtest::Held<UserExitDnode> node;
    Probe* probe = new Probe;
    ExitNode(const std::string& command, int wait, int compare = 0, int value = 0) {
        node->setCommand(command.c_str());
        node->setWaitInterval(wait);
        node->setCompareType(compare);
        node->setExitValue(value);
        node->Append_dnode(probe);
    }
};

// NAME=value lines of a NUL-separated environment dump.
std::map<std::string, std::string> readEnvironment(const std::string& path) {
    std::map<std::string, std::string> vars;
    std::string all = qztest::readFile(path);
    std::istringstream in(all);
    // Entries end at a NUL and not at a newline, because a value may hold newlines itself, as the
    // hostile text below does.
    for (std::string entry; std::getline(in, entry, '\0');) {
        size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

// One text with quotes, command substitutions, a newline and a final backslash goes in as the
// community and as a binding. The community must arrive unchanged in ZRC, the binding filtered in
// ZRATTR_1, and neither may be run on the way.
TEST(UserExit, HostileTrapTextsReachTheCommandAsDataOnly) {
    zrtest::LogCapture log;
    // The event has three bindings, so ZRATTR_9 could reach the command only by inheritance.
    setenv("ZRATTR_9", "stale", 1);
    const std::string dir = qztest::makeTempDir("userexit");
    const std::string hostile = "it's \"$(touch /tmp/ran1)\" `touch /tmp/ran2` ~x\nnext\\";
    zrtest::TrapFields f;
    f.community = hostile;
    f.agent = "127.0.0.1";
    QZsnmpPdu* pdu = zrtest::makePdu(f);
    zrtest::addBinding(pdu, 0x04, hostile);
    zrtest::addBinding(pdu, 0x04, "a~b");
    zrtest::addBinding(pdu, 0x02, "", -5);
    zrtest::Event ev(pdu);

    // The wait makes resolve return after the command has ended, so the file is complete when it
    // is read.
    ExitNode n("env -0 > " + dir + "/env", 20, 0, 0);
    EXPECT_TRUE(n.node->resolve(ev.data()));
    EXPECT_EQ(n.probe->hits, 1);
    struct stat st {};
    EXPECT_NE(0, stat("/tmp/ran1", &st)) << "a trap text was run";
    EXPECT_NE(0, stat("/tmp/ran2", &st)) << "a trap text was run";

    auto vars = readEnvironment(dir + "/env");
    EXPECT_EQ(vars["ZRC"], hostile);
    EXPECT_EQ(vars["ZRE"], "1.3.6.1.4.1.99");
    EXPECT_EQ(vars["ZRG"], "6");
    EXPECT_EQ(vars["ZRS"], "1");
    EXPECT_FALSE(vars["ZRA"].empty());
    EXPECT_NE(vars["ZRT"].find(':'), std::string::npos);
    // Filtered, one variable per binding: the "~" moves nothing on.
    EXPECT_EQ(vars["ZRATTR_1"], "it_s ___touch _tmp_ran1__ _touch _tmp_ran2_ _x\nnext_");
    EXPECT_EQ(vars["ZRATTR_2"], "a_b");
    // "-" is among the allowed characters, which keep their backslash.
    EXPECT_EQ(vars["ZRATTR_3"], "\\-5");
    // count is needed because vars[...] would insert the missing name, and unset would look the
    // same as empty.
    EXPECT_EQ(vars.count("ZRATTR_4"), 0u);
    EXPECT_EQ(vars.count("ZRATTR_9"), 0u) << "a variable of the daemon's own environment reached the command";
    EXPECT_TRUE(log.has("Varbind contained an illegal character."));
    unsetenv("ZRATTR_9");
}

TEST(UserExit, TheAllowedListIsReadOnceFromTheEnvironment) {
    // Each case runs in a process of its own: this is the first use here.
    zrtest::LogCapture log;
    setenv("AdditionalLegalTrapCharacters", "$", 1);
    const std::string dir = qztest::makeTempDir("userexit");
    QZsnmpPdu* pdu = zrtest::makePdu(zrtest::TrapFields{});
    zrtest::addBinding(pdu, 0x04, "a$b;c");
    zrtest::Event ev(pdu);
    ExitNode n("env -0 > " + dir + "/env", 20);
    EXPECT_TRUE(n.node->resolve(ev.data()));
    EXPECT_EQ(readEnvironment(dir + "/env")["ZRATTR_1"], "a$b_c");
    EXPECT_TRUE(log.has("with the exception of:  -.$"));
    // The first resolve has already fixed the list. Were it read again, disable would let the
    // semicolon through and the second result would be a$b;c.
    setenv("AdditionalLegalTrapCharacters", "disable", 1);
    EXPECT_TRUE(n.node->resolve(ev.data()));
    EXPECT_EQ(readEnvironment(dir + "/env")["ZRATTR_1"], "a$b_c");
    unsetenv("AdditionalLegalTrapCharacters");
}

TEST(UserExit, ATrapWithoutBindingsGivesNoBindingVariables) {
    const std::string dir = qztest::makeTempDir("userexit");
    zrtest::Event ev(zrtest::TrapFields{});
    ExitNode n("env -0 > " + dir + "/env", 20);
    EXPECT_TRUE(n.node->resolve(ev.data()));
    auto vars = readEnvironment(dir + "/env");
    EXPECT_EQ(vars["ZRC"], "public");
    for (const auto& [name, value] : vars) EXPECT_NE(name.rfind("ZRATTR_", 0), 0u) << name;
}

// What /bin/sh assigns from the filtered line must be the value handed over.
std::string shellValue(const TrapTextFilter::Result& r, int n) {
    // n must be the number given to filter, as the script prints the variable the line has just
    // set. printf %s adds no newline to the value.
    const std::string script = r.line + "\nprintf %s \"$ZRATTR_" + std::to_string(n) + "\"";
    qztest::RunResult out = qztest::runProgram({"/bin/sh", "-c", script});
    return out.out;
}

// Inside double quotes the shell drops a backslash only before $, a backquote, a double quote, a
// backslash or a newline. So an allowed $ comes back bare, but a dot, hyphen or single quote keeps
// its backslash. illegal does not mean changed: a$b with $ allowed comes out as it went in and
// still sets it.
TEST(TrapTextFilter, ValuesAreWhatTheShellMakesOfTheLine) {
    const struct {
        const char* additional;
        std::string in;
        std::string value;
        bool illegal;
    } cases[] = {
        {nullptr, "a.b-c$d", "a\\.b\\-c_d", true},
        {"", "plain words\tand 42", "plain words\tand 42", false},
        {"$", "a$b", "a$b", true},
        {"\"\\`", "q\"b\\c`d", "q\"b\\c`d", true},
        {"'", "it's", "it\\'s", true},
        {nullptr, "$(id) `id` 'x' ~", "__id_ _id_ _x_ _", true},
        {"DISABLE", "a$b`c\"d\\e'f $(id)", "a$b`c\"d\\e'f $(id)", false},
        {"DiSaBlE", "~;|&", "~;|&", false},
        {"disabled", "a;b", "a_b", true},  // not the word: ";" still refused
    };
    for (const auto& c : cases) {
        TrapTextFilter f(c.additional);
        TrapTextFilter::Result r = f.filter(1, c.in);
        EXPECT_EQ(r.value, c.value) << c.in;
        EXPECT_EQ(r.illegal, c.illegal) << c.in;
        EXPECT_FALSE(r.truncated);
        EXPECT_EQ(shellValue(r, 1), r.value) << r.line;
    }
}

TEST(TrapTextFilter, LongBindingsAreCutAtWholeCharacters) {
    TrapTextFilter f(nullptr);
    // A longer number makes a longer variable name, which leaves fewer bytes of the line for the
    // value.
    for (int n : {1, 10, 100}) {
        for (const std::string& in : {std::string(600, 'x'), std::string(600, '.'), std::string(599, 'x') + "."}) {
            TrapTextFilter::Result r = f.filter(n, in);
            EXPECT_TRUE(r.truncated);
            EXPECT_LE(r.line.size(), TrapTextFilter::kLineMax);
            // One byte may stay unused: when a single byte is left and the next character needs
            // two with its backslash, the cut comes before it.
            EXPECT_GE(r.line.size(), TrapTextFilter::kLineMax - 1);
            EXPECT_EQ(r.line.back(), '"');
            // An escape is never split from its character.
            EXPECT_NE(r.line[r.line.size() - 2], '\\') << r.line;
            EXPECT_EQ(shellValue(r, n), r.value);
        }
    }
    // The longest value that fits under number 1: the name, '=' and opening quote take 10 bytes,
    // the value 500 and the closing quote 1, together 511.
    TrapTextFilter::Result fits = f.filter(1, std::string(500, 'y'));
    EXPECT_FALSE(fits.truncated);
    EXPECT_EQ(fits.line.size(), 511u);
}

TEST(TrapTextFilter, MultibyteCharactersStayWhole) {
    const std::string e = "\xc3\xa9";  // é in UTF-8
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "C.UTF-8 locale";
    TrapTextFilter f(nullptr);
    EXPECT_EQ(f.filter(1, "caf" + e).value, "caf" + e);
    TrapTextFilter::Result r = f.filter(1, std::string(499, 'x') + e);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.value, std::string(499, 'x'));
    // The same filter object now answers differently, so the locale in force at the call decides.
    // In the C locale neither byte of the character is allowed, and each becomes its own
    // underscore.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(f.filter(1, "caf" + e).value, "caf__");
}

// The codes are 0 equal, 1 not equal, 2 greater, 3 less, 4 greater or equal and 5 less or equal,
// with the exit code on the left: exit 2 under code 2 against 1 asks 2 > 1 and passes. The codes 9
// and -1 fail even for equal values.
TEST(UserExit, ExitCodeComparisons) {
    const struct {
        int code;
        int compare;
        int value;
        bool passes;
    } cases[] = {
        {2, 2, 1, true},   {0, 2, 1, false},  {3, 0, 3, true},  {3, 1, 3, false}, {0, 3, 1, true},
        {1, 3, 1, false},  {1, 4, 1, true},   {0, 4, 1, false}, {1, 5, 1, true},  {2, 5, 1, false},
        {0, 9, 0, false},  {0, -1, 0, false},
    };
    zrtest::Event ev(zrtest::TrapFields{});
    for (const auto& c : cases) {
        ExitNode n("exit " + std::to_string(c.code), 20, c.compare, c.value);
        EXPECT_EQ(n.node->resolve(ev.data()), c.passes) << c.code << " op " << c.compare << " " << c.value;
        EXPECT_EQ(n.probe->hits, c.passes ? 1 : 0);
        EXPECT_EQ(n.node->compareExitCode(c.code), c.passes);
    }
}

// A command that runs out of time counts as exit code -1. Against 0, code 1 (not equal) therefore
// passes and code 0 (equal) fails.
TEST(UserExit, TimeOutKillsTheGroupAndComparesAsMinusOne) {
    zrtest::Event ev(zrtest::TrapFields{});
    for (int compare : {1, 0}) {
        zrtest::LogCapture log;
        // The background sleep is a process beside the shell, so killing the shell alone would
        // leave it running.
        ExitNode n("sleep 60 & echo $$ > /tmp/ue_pid; sleep 60", 1, compare, 0);
        EXPECT_EQ(n.node->resolve(ev.data()), compare == 1);
        EXPECT_TRUE(log.has("Inline command 'sleep 60 & echo $$ > /tmp/ue_pid; sleep 60' did not complete in 1 seconds"));
        // The child's pid also names its process group. Signal 0 delivers nothing and only asks
        // whether a process of the group is left.
        pid_t group = _QZSystemChildPid();
        EXPECT_TRUE(qztest::eventually([&] { return kill(-group, 0) < 0; }, 10000)) << "the group survived";
    }
}

TEST(UserExit, OutputAndErrorAreLogged) {
    zrtest::LogCapture log;
    zrtest::MaskScope mask(AOT_RESOLVE);
    zrtest::Event ev(zrtest::TrapFields{});
    ExitNode n("echo to-out; echo to-err >&2; exit 3", 20, 0, 3);
    EXPECT_TRUE(n.node->resolve(ev.data()));
    EXPECT_TRUE(log.has("exited with value 3."));
    EXPECT_TRUE(log.has("to-out"));
    EXPECT_TRUE(log.has("failed. error data:"));
    EXPECT_TRUE(log.has("to-err"));
}

TEST(UserExit, WithoutWaitTheEventPassesAndTheOwnerReaps) {
    zrtest::Event ev(zrtest::TrapFields{});
    // Exit code 1 would fail the comparison with 0 if it were looked at. With a wait of 0 it is
    // not, and the event passes.
    ExitNode quick("sleep 0.5; exit 1", 0, 0, 0);
    EXPECT_TRUE(quick.node->resolve(ev.data()));
    EXPECT_EQ(quick.probe->hits, 1);
    EXPECT_EQ(_QZSystemDetachedCount(), 1);
    // A waiting node after it still gets its own child.
    ExitNode waited("exit 4", 20, 0, 4);
    // Must see its own status 4 and not the 1 of the quick command, which is a child of the same
    // process.
    EXPECT_TRUE(waited.node->resolve(ev.data()));
    // The comma reaps first and counts second, so each round sees the effect of its own reaping.
    EXPECT_TRUE(qztest::eventually([] { return _QZSystemReap(), _QZSystemDetachedCount() == 0; }, 10000));

    // Its output goes where the daemon's goes: the command is not ended by
    // writing to a pipe nobody reads.
    unlink("/tmp/ue_nowait");
    // The file is touched only if echo succeeded, so its presence proves that the write neither
    // failed nor killed the shell.
    ExitNode talker("sleep 0.2; echo from the user exit && touch /tmp/ue_nowait", 0);
    EXPECT_TRUE(talker.node->resolve(ev.data()));
    EXPECT_TRUE(qztest::eventually([] { return access("/tmp/ue_nowait", F_OK) == 0; }, 10000));
    EXPECT_TRUE(qztest::eventually([] { return _QZSystemReap(), _QZSystemDetachedCount() == 0; }, 10000));
}

TEST(UserExit, DataStringAndIdentity) {
    zrtest::Held<UserExitDnode> n;
    EXPECT_EQ(n->command(), zrString(" "));
    zrTokenString data;
    // Numbers follow their base prefix: 0x2 gives compare type 2, and 010, being octal, gives exit
    // value 8.
    for (const char* t : {"logger -t \"x\" 100%", "0x2", "010", "5", "check it"}) data.addToken(t);
    ASSERT_EQ(0, n->load(data));
    EXPECT_EQ(n->command(), zrString("logger -t \"x\" 100%"));
    EXPECT_EQ(n->compareType(), 2);
    EXPECT_EQ(n->exitValue(), 8);
    EXPECT_EQ(n->waitInterval(), 5);
    EXPECT_STREQ(n->getLabel(), "check it");
    zrTokenString out;
    n->store(out);
    zrtest::Held<UserExitDnode> back;
    back->load(out);
    zrTokenString again;
    back->store(again);
    EXPECT_EQ(zrString(out), zrString(again));
    EXPECT_EQ(n->typeName(), zrString("UserExit"));
    EXPECT_STREQ(n->typeLabel(), "TestAction");
    EXPECT_EQ(n->asUserExitDnode(), n.node);
    Dnode* made = createDnodeOfKind(zrString("UserExit"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->asUserExitDnode(), nullptr);
    delete made;
}

}  // namespace
