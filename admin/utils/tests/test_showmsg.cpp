// showmsg against catalogues built with gencat: texts, defaults, arguments,
// escapes and the errors, with the output printed before an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

// A catalogue with set 1 and set 3; its texts hold a literal backslash-t
// (gencat resolves escapes, so the source doubles the backslash).
std::string makeCatalogue() {
    // Four backslashes in this source are two in t.msg and one in the catalogue, so message 2 of
    // set 1 is a, backslash, t, b. Failures are reported with EXPECT, because ASSERT returns
    // without a value and cannot be used in a function that returns a string.
    std::string dir = qztest::makeTempDir("cat");
    qztest::writeFile(dir + "/t.msg",
                      "$set 1\n"
                      "1 catalogue %s text\n"
                      "2 a\\\\tb\n"
                      "$set 3\n"
                      "1 set three %1$s\n");
    qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/t.cat", dir + "/t.msg"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    return dir + "/t.cat";
}

// One run of showmsg with everything it must produce. Both output streams are compared whole, so a
// case also fixes how much text appears before an error.
struct MsgCase {
    const char* label;
    std::vector<std::string> args;  // "@" stands for the catalogue's path
    std::string out;
    std::string err;
    int status;
};

// googletest finds this by argument-dependent lookup and prints the label in its messages in place
// of the raw bytes of the struct.
void PrintTo(const MsgCase& c, std::ostream* os) { *os << c.label; }

const std::string Usage = "Usage: showmsg [-s setno] <catname> <msgno> ['default' arg ... ]\n";
// The format errors begin with a newline, since they can follow text already printed without one;
// the usage text has none.
const std::string Mixed = "\nshowmsg: Either none or all arguments in message must use %n$ format\n";
const std::string Index = "\nshowmsg: Invalid argument index in message.  May need more\narguments on the command line.\n";
const std::string Conversion = "\nshowmsg: Invalid conversion specifier, must use %s or %ld.\n";
const std::string Dollar = "\nshowmsg: $ missing from %n$ format in message\n";

class ShowMsg : public ::testing::TestWithParam<MsgCase> {};

TEST_P(ShowMsg, PrintsAsTheScriptExpects) {
    // Made by the first case that runs and shared by the later ones in the same process; the cases
    // only read it.
    static const std::string cat = makeCatalogue();
    std::vector<std::string> argv{qztest::binPath("showmsg")};
    for (const std::string& a : GetParam().args) argv.push_back(a == "@" ? cat : a);
    qztest::RunResult r = qztest::runProgram(argv);
    EXPECT_EQ(GetParam().status, r.exitCode());
    EXPECT_EQ(GetParam().out, r.out);
    EXPECT_EQ(GetParam().err, r.err);
}

// The escape case, piece by piece: \101 is A; \400 exceeds a byte, so only its backslash goes;
// \x41 is A; \x4142 keeps its low byte 42, which is B; \x4 has one digit too few and becomes x4;
// \q becomes q, and the lone backslash at the end vanishes. In the mixed cases the output is "x ",
// because the error comes only when the second specifier is reached. Cases with set 3 expect "set
// three", so a lost -s option would show as the text of set 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowMsg,
    ::testing::Values(
        MsgCase{"missing catalogue, default", {"/nonexistent.cat", "5", "Hello %s", "world"}, "Hello world", "", 0},
        MsgCase{"catalogue text wins", {"@", "1", "default %s", "X"}, "catalogue X text", "", 0},
        MsgCase{"message missing from catalogue", {"@", "9", "fallback"}, "fallback", "", 0},
        MsgCase{"no message, no default", {"@", "9"}, "", "showmsg: missing default message\n", 1},
        MsgCase{"default escapes", {"/none", "1", "a\\tb\\n"}, "a\tb\n", "", 0},
        MsgCase{"catalogue backslashes stand", {"@", "2"}, "a\\tb", "", 0},
        MsgCase{"octal, too large octal, hex", {"/none", "1", "\\101\\400\\x41\\x4142\\x4|\\q\\"}, "A400AB" "x4|q", "", 0},
        MsgCase{"positional", {"/none", "1", "%2$s %1$s", "x", "y"}, "y x", "", 0},
        MsgCase{"mixed after output", {"/none", "1", "%1$s %s", "x", "y"}, "x ", Mixed, 1},
        MsgCase{"sequential then positional", {"/none", "1", "%s %1$s", "x"}, "x ", Mixed, 1},
        MsgCase{"two-digit position",
                {"/none", "1", "<%12$s>", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"},
                "<twelve>", "", 0},
        MsgCase{"missing argument", {"/none", "1", "value %s"}, "value ", Index, 1},
        MsgCase{"position zero", {"/none", "1", "%0$s", "a"}, "", Index, 1},
        MsgCase{"ld and percent", {"/none", "1", "%ld%%", "7"}, "7%", "", 0},
        MsgCase{"bad conversion", {"/none", "1", "n=%d", "7"}, "n=", Conversion, 1},
        MsgCase{"conversion at the end", {"/none", "1", "n=%", "7"}, "n=", Conversion, 1},
        MsgCase{"width is no position", {"/none", "1", "[%3s]", "7"}, "[", Dollar, 1},
        MsgCase{"set before the name", {"-s", "3", "@", "1", "d", "A"}, "set three A", "", 0},
        MsgCase{"set after the name", {"@", "-s", "3", "1", "d", "A"}, "set three A", "", 0},
        MsgCase{"bad set", {"-s", "x", "@", "1"}, "", Usage, 1},
        MsgCase{"set without enough operands", {"@", "-s", "3"}, "", Usage, 1},
        MsgCase{"bad number", {"@", "1x"}, "", Usage, 1},
        MsgCase{"empty number", {"@", ""}, "", Usage, 1},
        MsgCase{"one operand", {"@"}, "", Usage, 1},
        MsgCase{"no operands", {}, "", Usage, 1}));

}  // namespace
