// The stanza tools on a private repository: what xrladd appends, which
// stanzas xrldelete removes, and that a refused run leaves the class file as
// it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

// Puts the tool's path before its arguments and points XRLDIR at the test's own directory, so the
// real repository is never touched. args is a copy, so the insertion does not reach the caller.
qztest::RunResult run(const std::string& tool, std::vector<std::string> args, const std::string& input,
                      const std::string& dir) {
    args.insert(args.begin(), qztest::binPath(tool));
    return qztest::runProgram(args, input, {"XRLDIR=" + dir});
}

const std::string Usage = "Usage: xrldelete -o ObjectClass [ -q Criteria ]\n\nDeletes stanzas from XRL.\n";

// The empty line in the input is skipped and does not end the stanza: quoted still lands beside
// ipaddr. Only a class line or the end of the input closes one, so the second "CuAt:" starts a
// second stanza in the same file.
TEST(XrlAdd, AppendsOneStanzaPerClassLine) {
    std::string dir = qztest::makeTempDir("xrl");
    qztest::RunResult r = run("xrladd",
                              {},
                              "# a comment\n"
                              "name = x\n"
                              "CuAt:\n"
                              "\tname = ipaddr\n"
                              "value =   1.2.3.4\n"
                              "\n"
                              "quoted = \"a b\"\n"
                              "novalue =\n"
                              " = nameless\n"
                              "no equals here\n"
                              "PdAt:\n"
                              "uniquetype = x/y\n"
                              "CuAt:\n"
                              "name = second\n",
                              dir);  // no final slash: the tool adds it
    EXPECT_EQ(0, r.exitCode());
    // Refused lines are reported but do not fail the run. Each is echoed with its own newline,
    // which is why "...skipped" stands at the start of a line.
    EXPECT_EQ("xrladd: missing class name before input line:\nname = x\n...skipped\n"
              "xrladd: descriptorvalue missing from:\nnovalue =\n...skipped\n"
              "xrladd: descriptorname missing from:\n = nameless\n...skipped\n"
              "xrladd: invalid input line:\nno equals here\n...skipped\n",
              r.err);
    EXPECT_EQ("\tname\t=\tipaddr\n\tvalue\t=\t1.2.3.4\n\tquoted\t=\t\"a b\"\n\n"
              "\tname\t=\tsecond\n\n",
              qztest::readFile(dir + "/CuAt"));
    EXPECT_EQ("\tuniquetype\t=\tx/y\n\n", qztest::readFile(dir + "/PdAt"));
}

TEST(XrlAdd, InputFileAndUnwritableClass) {
    std::string dir = qztest::makeTempDir("xrl");
    qztest::writeFile(dir + "/in", "C:\na = b\n");
    // Here the directory already ends in a slash, the counterpart of the test above, and the tool
    // adds no second one.
    qztest::RunResult r = run("xrladd", {dir + "/in"}, "", dir + "/");
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("\ta\t=\tb\n\n", qztest::readFile(dir + "/C"));

    r = run("xrladd", {dir + "/missing"}, "", dir);
    EXPECT_EQ(2, r.exitCode());  // ENOENT
    EXPECT_EQ("xrladd: freopen(stdin): No such file or directory\n", r.err);

    // Opening the class creates a missing file but not a missing directory, so this ends with
    // ENOENT as well.
    r = run("xrladd", {}, "C:\na = b\n", dir + "/nodir");
    EXPECT_EQ(2, r.exitCode());
    EXPECT_EQ("xrladd: open classname: No such file or directory\n", r.err);
}

// Each stanza serves a rule: a bare value, a value in double quotes, a longer descriptor name, a
// value in single quotes, and a stanza ended by the end of the file.
const std::string Class =
    "\tname\t=\tipaddr\n\tvalue\t=\t1.2.3.4\n\n"
    "\tname\t=\t\"ipmask\"\n\tvalue\t=\t255.0.0.0\n\n"
    "\tname2\t=\tipaddrx\n\n"
    "\tname\t=\tother\n\tvalue\t=\t'q'\n\n"
    "\tname\t=\tlast\n";  // no empty line after the last stanza

// left is the complete file expected after the run, so a stanza lost or altered by mistake fails
// the case too.
struct DeleteCase {
    const char* criterion;
    std::string left;
};

class XrlDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(XrlDelete, RemovesTheMatchingStanzas) {
    std::string dir = qztest::makeTempDir("xrl");
    // 0640 differs from the 0644 that xrldelete falls back to, so a mode that was not carried over
    // would be noticed.
    qztest::writeFile(dir + "/CuAt", Class, 0640);
    qztest::RunResult r = run("xrldelete", {"-o", "CuAt", "-q", GetParam().criterion}, "", dir);
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(GetParam().left, qztest::readFile(dir + "/CuAt"));
    struct stat st;
    ASSERT_EQ(0, stat((dir + "/CuAt").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777) << "the rewritten file keeps the old mode";
}

// "name = ipaddr" removes two stanzas: the first, and the one with name2 and ipaddrx, since both
// attribute and value are compared as beginnings. LIKE uses only what stands before the star:
// 'ip*' becomes ip, while '*x' becomes an empty pattern that every name line meets, which empties
// the file. "name = last" shows that a final stanza without an empty line can be removed as well.
INSTANTIATE_TEST_SUITE_P(
    Criteria, XrlDelete,
    ::testing::Values(
        // the attribute also matches longer descriptor names; a value only needs to begin alike
        DeleteCase{"name = ipaddr",
                   "\tname\t=\t\"ipmask\"\n\tvalue\t=\t255.0.0.0\n\n\tname\t=\tother\n\tvalue\t=\t'q'\n\n"
                   "\tname\t=\tlast\n"},
        DeleteCase{"name=ipaddr",
                   "\tname\t=\t\"ipmask\"\n\tvalue\t=\t255.0.0.0\n\n\tname\t=\tother\n\tvalue\t=\t'q'\n\n"
                   "\tname\t=\tlast\n"},
        // a stored double quote before the value is stepped over
        DeleteCase{"name LIKE 'ip*'", "\tname\t=\tother\n\tvalue\t=\t'q'\n\n\tname\t=\tlast\n"},
        DeleteCase{"name LIKE '*x'", ""},
        DeleteCase{"value = \"1.2\"",
                   "\tname\t=\t\"ipmask\"\n\tvalue\t=\t255.0.0.0\n\n\tname2\t=\tipaddrx\n\n"
                   "\tname\t=\tother\n\tvalue\t=\t'q'\n\n\tname\t=\tlast\n"},
        DeleteCase{"name = last",
                   "\tname\t=\tipaddr\n\tvalue\t=\t1.2.3.4\n\n\tname\t=\t\"ipmask\"\n\tvalue\t=\t255.0.0.0\n\n"
                   "\tname2\t=\tipaddrx\n\n\tname\t=\tother\n\tvalue\t=\t'q'\n\n"},
        DeleteCase{"nosuch = x", Class}));

TEST(XrlDeleteRuns, UnknownOperatorLeavesTheFileByteIdentical) {
    std::string dir = qztest::makeTempDir("xrl");
    qztest::writeFile(dir + "/CuAt", Class);
    // The criterion is joined to -q here, the other spelling the tool accepts. "!=" matches no
    // line, so every stanza is copied back and the run still counts as a success.
    qztest::RunResult r = run("xrldelete", {"-o", "CuAt", "-qname != ipaddr"}, "", dir);
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("xrldelete: Unknown query operator.\n", r.err);
    EXPECT_EQ(Class, qztest::readFile(dir + "/CuAt"));
}

// Without a criterion the class file itself is removed. A second removal finds nothing and gives
// 255, and so does a criterion on the missing class, which fails when the file is opened.
TEST(XrlDeleteRuns, WholeClassAndMissingClass) {
    std::string dir = qztest::makeTempDir("xrl");
    qztest::writeFile(dir + "/CuAt", Class);
    EXPECT_EQ(0, run("xrldelete", {"-o", "CuAt"}, "", dir).exitCode());
    EXPECT_NE(0, access((dir + "/CuAt").c_str(), F_OK));
    EXPECT_EQ(255, run("xrldelete", {"-o", "CuAt"}, "", dir).exitCode());
    qztest::RunResult r = run("xrldelete", {"-o", "CuAt", "-q", "a = b"}, "", dir);
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ(dir + "/CuAt: No such file or directory\n", r.err);
}

TEST(XrlDeleteRuns, TemporaryFileThatCannotBeMadeLeavesTheClassUntouched) {
    // A read-only mount of the repository: the class file reads, nothing can be made beside it.
    std::string dir = qztest::makeTempDir("xrl");
    qztest::writeFile(dir + "/CuAt", Class);
    // Two calls are needed: Linux ignores the read-only flag while making a bind mount and applies
    // it only on the remount. Permission bits would not do, as a process that may mount normally
    // passes over them.
    ASSERT_EQ(0, mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr));
    ASSERT_EQ(0, mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
    qztest::RunResult r = run("xrldelete", {"-o", "CuAt", "-q", "name = ipaddr"}, "", dir);
    // Undone before the checks, so that the mount does not outlive the test whatever they find.
    umount(dir.c_str());
    EXPECT_EQ(255, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("cannot create a temporary file")) << r.err;
    EXPECT_EQ(Class, qztest::readFile(dir + "/CuAt"));
}

struct ArgCase {
    std::vector<std::string> args;
    std::string err;
};

// Every refusal gives status 1 and ends with the usage text. "-d" acts as soon as it is read, so
// "Debug ON" comes first although the run then fails for want of a class.
TEST(XrlDeleteRuns, BadArgumentsGiveTheUsage) {
    const ArgCase cases[] = {
        {{}, Usage},
        {{"-o"}, "xrldelete: classname missing\n" + Usage},
        {{"-o", "C", "-q"}, "xrldelete: criteria missing\n" + Usage},
        {{"-x"}, "xrldelete: unrecognized flag: \"-x\"\n" + Usage},
        {{"C"}, Usage},
        {{"-d"}, "Debug ON\n" + Usage},
    };
    std::string dir = qztest::makeTempDir("xrl");
    for (const ArgCase& c : cases) {
        qztest::RunResult r = run("xrldelete", c.args, "", dir);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.err, r.err);
    }
}

TEST(XrlDeleteRuns, DebugLinesTellTheSteps) {
    std::string dir = qztest::makeTempDir("xrl");
    qztest::writeFile(dir + "/C", "\ta\t=\tb\n\n\ta\t=\tc\n\n");
    qztest::RunResult r = run("xrldelete", {"-d", "-o", "C", "-q", "a LIKE 'b*'"}, "", dir);
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("\ta\t=\tc\n\n", qztest::readFile(dir + "/C"));
    std::string e = r.err;
    // The end of the temporary name cannot be known beforehand. That line is checked by its
    // beginning and then cut out with its newline, so the rest can be compared exactly.
    size_t t = e.find("Temp file: " + dir + "/.C.new-");
    ASSERT_NE(std::string::npos, t) << e;
    size_t te = e.find('\n', t);
    e.erase(t, te + 1 - t);
    // One Pattern line for each descriptor line tested: b in the first stanza matches, c in the
    // second does not, and empty lines are not tested.
    EXPECT_EQ("Debug ON\nClass: C\nCriteria: a LIKE 'b*'\nxrldelete: opened classname \"" + dir +
                  "/C\"\nxrldelete: criteria \"a LIKE 'b*'\"\nargument:[a] operator:[LIKE] value:[b*]\n"
                  "Pattern: b\n***End of stanza***\nPattern: b\n***End of stanza***\n",
              e);
}

}  // namespace
