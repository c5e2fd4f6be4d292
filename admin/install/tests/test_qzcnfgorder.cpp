// qzcnfgorder on fixture system trees under -R: the order, -r, cycles with
// and without -x, the name rules and the usage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

// Runs the qzcnfgorder program on small system trees and compares exit status, standard output and
// standard error with exact texts. A test first calls tree, which replaces the whole fixture root,
// and then order, which writes the list file and starts the program on both. The paths under /tmp
// are fixed and shared, so these tests must not run at the same time as each other.
const std::string Root = "/tmp/root/";
const std::string Usage = "Parameter error:  Usage:  qzcnfgorder [-rx] [-R path] -l file\n";

// The old root goes first, so no index of an earlier case survives. An empty map leaves no root
// directory at all, which the cases about names in the list rely on.
void tree(const std::map<std::string, std::string>& indexes) {
    system("rm -rf /tmp/root");
    for (const auto& i : indexes) {
        std::string dir = Root + "usr/QZ/install/system/" + i.first;
        system(("mkdir -p " + dir).c_str());
        qztest::writeFile(dir + "/qzindex", i.second);
    }
}

qztest::RunResult order(const std::string& list, std::vector<std::string> extra = {}) {
    qztest::writeFile("/tmp/list", list);
    std::vector<std::string> argv = {qztest::binPath("qzcnfgorder"), "-R", Root, "-l", "/tmp/list"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return qztest::runProgram(argv);
}

TEST(ConfigOrder, PreconfigsComeFirstOrLastWithReverse) {
    // a needs b first and b needs c, so the order is c, b, a, and -r turns it round. The req lines
    // name x and y too, but these stay out of the output.
    tree({{"a", "fn: a\ncid QZ1.0\npreconfig b\nreq b\nend\n"},
          {"b", "# comment\nfn b\npreconfig: c\neither\nreq x\nor\nreq y\nend\nend\n"},
          {"c", "fn c\nend\n"}});
    qztest::RunResult r = order("a\nb\nc\n");
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("c\nb\na\n", r.out);
    r = order("a\nb\nc", {"-r"});
    EXPECT_EQ("a\nb\nc\n", r.out) << "a last line without its line end counts";
    // a listed fileset without an index is still placed; an unknown preconfig is skipped
    tree({{"a", "fn a\npreconfig ghost\npreconfig d\nend\n"}});
    r = order("a\nd\n");
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("d\na\n", r.out);
}

TEST(ConfigOrder, CycleStopsUnlessForced) {
    tree({{"a", "fn a\npreconfig b\nend\n"}, {"b", "fn b\npreconfig a\nend\n"}});
    qztest::RunResult r = order("a\nb\n");
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("CYCLE DETECTED processing a\n", r.err);
    // The same message appears with -x, but the run now succeeds and prints an order, with b, the
    // preconfig of a, ahead of it.
    r = order("a\nb\n", {"-x"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("b\na\n", r.out);
    EXPECT_EQ("CYCLE DETECTED processing a\n", r.err);
}

TEST(ConfigOrder, IndexDefiningTwoIsCheckedByItsLast) {
    // The last definition in a's index is a, so the index is accepted, and z is printed although
    // the list holds only a: an index defines it, unlike ghost in the first test. In b's index the
    // last definition is other, which ends the run.
    tree({{"a", "fn z\nend\nfn a\npreconfig z\nend\n"}, {"b", "fn b\nend\nfn other\nend\n"}});
    qztest::RunResult r = order("a\n");
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("z\na\n", r.out);
    r = order("b\n");
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(Root + "usr/QZ/install/system/b/qzindex defines other, not b.\n", r.err);
}

struct ErrorCase {
    const char* label;
    std::string list;
    std::string index;  // of fileset "a"
    std::string err;
};

TEST(ConfigOrder, ErrorsEndWithStatusOne) {
    const std::string idx = Root + "usr/QZ/install/system/a/qzindex";
    // The first four cases fail on the name in the list itself and need no index; the others have
    // a valid list and fail while a's index is read.
    const ErrorCase cases[] = {
        {"trailing blank", "a \n", "", "Illegal character ' ' in name 'a ' found in /tmp/list.\n"},
        {"fifteen", "abcdefghijklmno\n", "", "Illegal name 'abcdefghijklmno' (exceeds length 14) found in /tmp/list.\n"},
        {"plus", "+a\n", "", "Illegal name '+a' (begins with '+') found in /tmp/list.\n"},
        {"point", "a.b\n", "", "Illegal character '.' in name 'a.b' found in /tmp/list.\n"},
        {"preconfig name", "a\n", "fn a\npreconfig b*\nend\n", "Illegal character '*' in name 'b*' found in " + idx + ".\n"},
        {"preconfig in either", "a\n", "fn a\neither\npreconfig b\nend\nend\n",
         "preconfig found inside either ... or ... end in " + idx + "\n"},
        {"no end", "a\n", "fn a\n", "qzcomplete:  unexpected end of file " + idx + ".\n"},
        {"fn twice", "a\n", "fn a\nfn b\nend\n", "end expected for a in " + idx + "\n"},
        {"fn without name", "a\n", "fn\n", "fn found without fileset name in " + idx + "\n"},
        {"preconfig outside", "a\n", "preconfig b\n", "fn: expected in " + idx + "\n"},
        {"preconfig without name", "a\n", "fn a\npreconfig\n", "preconfig found without fileset name in " + idx + "\n"},
    };
    for (const ErrorCase& c : cases) {
        // An empty index string means that no index file exists, not that there is an empty one.
        tree(c.index.empty() ? std::map<std::string, std::string>{} : std::map<std::string, std::string>{{"a", c.index}});
        qztest::RunResult r = order(c.list);
        EXPECT_EQ(1, r.exitCode()) << c.label;
        EXPECT_EQ(c.err, r.err) << c.label;
        EXPECT_EQ("", r.out) << c.label;
    }
    tree({});
    EXPECT_EQ(0, order("abcdefghijklmn\n").exitCode()) << "fourteen characters pass";
}

TEST(ConfigOrder, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-r"}, {"-l", "/tmp/list", "extra"}, {"-p", "x", "-l", "/tmp/list"}, {"-q", "-l", "/tmp/list"}};
    // The list is there and readable, so a failure below can come only from the arguments.
    qztest::writeFile("/tmp/list", "a\n");
    for (const auto& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("qzcnfgorder")};
        argv.insert(argv.end(), c.begin(), c.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(Usage, r.err);
    }
    // A root without its last '/' gets its own message ahead of the usage text, while the
    // unreadable list below gets a message alone.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzcnfgorder"), "-R", "/tmp/root", "-l", "/tmp/list"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Illegal root '/tmp/root' -- must begin and end with '/'.\n" + Usage, r.err);
    r = qztest::runProgram({qztest::binPath("qzcnfgorder"), "-l", "/tmp/nolist"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Could not read /tmp/nolist file.\n", r.err);
}

}  // namespace
