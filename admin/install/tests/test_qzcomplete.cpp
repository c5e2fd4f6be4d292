// qzcomplete on fixture trees under -R: one tree per exit code with its
// solution files and report, the develop-mode log, index-file errors, the
// name and version rules, a cycle, pruning, arbitration and the options.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

// Runs the qzcomplete program on trees built under /tmp/root and compares its exit code, messages,
// report and solution files with exact texts. A test calls tree to replace the product index, the
// installed indexes and the output directory, then complete to run the program with its output
// files in that directory, and then out to read one of them back; line builds a report row in the
// expected layout. A second run on the same tree writes to the same output files, so they are read
// before it. The fixed paths are shared, so the tests must run one at a time.
const std::string Root = "/tmp/root/";
const std::string Out = "/tmp/out/";

// A fixture tree: the product index and the installed filesets' indexes.
void tree(const std::string& product, const std::map<std::string, std::string>& installed) {
    // The output directory is emptied with the tree, so a file left by an earlier case can't pass
    // for the result of this one. The directory of the product is made even when it gets no index.
    system("rm -rf /tmp/root /tmp/out && mkdir -p /tmp/out /tmp/root/usr/QZ/install/products/prod "
           "/tmp/root/usr/QZ/install/system");
    // An empty product string leaves fsindex absent, which is how the "missing or unreadable"
    // message is reached; it doesn't write an empty file.
    if (!product.empty()) qztest::writeFile(Root + "usr/QZ/install/products/prod/fsindex", product);
    for (const auto& i : installed) {
        system(("mkdir -p " + Root + "usr/QZ/install/system/" + i.first).c_str());
        qztest::writeFile(Root + "usr/QZ/install/system/" + i.first + "/qzindex", i.second);
    }
}

// Sends the four results to files of their own: installed (-a), uninstalled (-c), undefined (-u)
// and the report (-m). The arguments of the case come last, and they must bring the -f, -l or -s
// that the program insists on.
qztest::RunResult complete(std::vector<std::string> args) {
    std::vector<std::string> argv = {qztest::binPath("qzcomplete"), "-R", Root, "-a", Out + "installed", "-c",
                                     Out + "uninstalled", "-u", Out + "undefined", "-m", Out + "report"};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

std::string out(const std::string& name) { return qztest::readFile(Out + name); }

// As wide as "** Conflict ** ", 15 characters, so that labels start in the same column in both
// kinds of row.
const std::string Blank(15, ' ');
// The label is padded to 30 characters and followed by one blank, so the text after it starts
// behind 15 + 30 + 1 = 46 characters. "Already Installed:" has 18 characters and gets 12 blanks of
// padding.
std::string line(const std::string& label, const std::string& rest, bool conflict = false) {
    char buf[256];
    snprintf(buf, sizeof buf, "%s%-30s %s\n", conflict ? "** Conflict ** " : Blank.c_str(), label.c_str(), rest.c_str());
    return buf;
}

// One run and all that it must leave behind. A case with an empty product passes no -p, and an
// empty string for a solution file means that nothing may be listed there.
struct CodeCase {
    const char* label;
    std::string product;
    std::map<std::string, std::string> installed;
    std::vector<std::string> args;
    int code;
    std::string report;
    std::string installedFile, uninstalledFile, undefinedFile;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CodeCase. Without it a failing case would be shown as the raw bytes of the struct and not by its
// label.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.label; }

class ExitCodes : public ::testing::TestWithParam<CodeCase> {};

// All three solution files are compared in each case, also those expected empty, so a fileset
// written to the wrong file fails the test twice: where it is missing and where it turns up.
TEST_P(ExitCodes, SolutionFilesAndReport) {
    const CodeCase& c = GetParam();
    tree(c.product, c.installed);
    qztest::RunResult r = complete(c.args);
    EXPECT_EQ(c.code, r.exitCode()) << r.err;
    EXPECT_EQ("", r.out) << "the log shows only in develop mode";
    EXPECT_EQ(c.report, out("report"));
    EXPECT_EQ(c.installedFile, out("installed"));
    EXPECT_EQ(c.uninstalledFile, out("uninstalled"));
    EXPECT_EQ(c.undefinedFile, out("undefined"));
}

// app needs lib and a base of version QZ1, and lib takes extra as an option. The option is what
// gives two solutions, one with extra and one without it. The verbose case and the develop-mode
// log both use this product.
const std::string AppProduct = "fn app\ncid QZ2.1\nreq base QZ1\nreq lib\nend\nfn lib\ncid QZ1.0\nopt extra\nend\n"
                               "fn extra\ncid QZ1.0\nend\n";

// The cases go up through exit codes 0 to 6, with two for 5. In the verbose one only app is
// listed, and lib, which it needs, is in the product alone, so the code is 3; extra is optional
// and installed, so solution 1 keeps it and solution 2 removes it, while the solution files hold
// solution 1. In "unsatisfied version" the installed QZ1.0 meets neither QZ2 nor QZ3.1, so base is
// written to the undefined file and not to the installed one.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExitCodes,
    ::testing::Values(
        CodeCase{"complete", "", {{"base", "fn base\ncid QZ1.0\nend\n"}}, {"-f", "base"}, 0,
                 "The list of filesets is COMPLETE.  The alternatives for completing\ninstallation are as follows:\n\n"
                 "SOLUTION 1 contains only installed filesets:\n" + line("Already Installed:", "base version QZ1.0") + "\n",
                 "base\n", "", ""},
        CodeCase{"system complete", "", {{"a", "fn a\ncid QZ1.0\nreq b\nend\n"}, {"b", "fn b\ncid QZ1.3\nend\n"}},
                 {"-f", "a"}, 1,
                 "The list of filesets is SYSTEM COMPLETE -- one or more filesets\nalready installed were unspecified.\n\n"
                 "SOLUTION 1 contains unlisted, but installed, filesets:\n" +
                     line("Already Installed:", "a version QZ1.0") + line("Already Installed:", "b version QZ1.3") + "\n",
                 "a\nb\n", "", ""},
        CodeCase{"install complete", "fn app\ncid QZ2.1\nreq base\nend\n", {{"base", "fn base\ncid QZ1.0\nend\n"}},
                 {"-p", "prod", "-f", "app"}, 2,
                 "The list of filesets is INSTALL COMPLETE -- one or more specified\nfilesets are not installed.\n\n"
                 "SOLUTION 1 contains uninstalled filesets:\n" + line("Install from prod", "app version QZ2.1") +
                     line("Already Installed:", "base version QZ1.0") + "\n",
                 "base\n", "app\n", ""},
        CodeCase{"incomplete, verbose", AppProduct,
                 {{"base", "fn base\ncid QZ1.0\nend\n"}, {"extra", "fn extra\ncid QZ1.0\nend\n"}},
                 {"-p", "prod", "-f", "app", "-v"}, 3,
                 "The list of filesets is INCOMPLETE -- one or more required filesets\nfrom the product were unspecified.\n\n"
                 "SOLUTION 1 contains unlisted, uninstalled filesets:\n" + line("Install from prod", "app version QZ2.1") +
                     line("Already Installed:", "base version QZ1.0") + line("Install from prod", "lib version QZ1.0") +
                     line("Already Installed:", "extra version QZ1.0") + "\n" +
                     "SOLUTION 2 contains installed filesets which must be removed:\n" +
                     line("Install from prod", "app version QZ2.1") + line("Already Installed:", "base version QZ1.0") +
                     line("Install from prod", "lib version QZ1.0") + line("Remove from system:", "extra version QZ1.0") +
                     "\n",
                 "base\nextra\n", "app\nlib\n", ""},
        CodeCase{"remove complete", "", {{"a", "fn a\ncid QZ1.0\nnot b\nend\n"}, {"b", "fn b\ncid QZ1.0\nend\n"}},
                 {"-f", "a"}, 4,
                 "The list of filesets is REMOVE COMPLETE -- one or more installed\nfilesets must be removed.\n\n"
                 "SOLUTION 1 contains installed filesets which must be removed:\n" +
                     line("Already Installed:", "a version QZ1.0") + line("Remove from system:", "b version QZ1.0") + "\n",
                 "a\n", "", ""},
        CodeCase{"undefined", "", {}, {"-f", "ghost"}, 5,
                 "The list of filesets is UNDEFINED -- one or more required filesets\nare not installed, and not "
                 "available in the specified product.\n\nSOLUTION 1 contains unknown filesets:\n" +
                     line("Install from unknown source:", "ghost") + "\n",
                 "", "", "ghost\n"},
        CodeCase{"unsatisfied version", "fn app\ncid QZ1.0\nreq base QZ2 QZ3.1\nend\n",
                 {{"base", "fn base\ncid QZ1.0\nend\n"}}, {"-p", "prod", "-f", "app"}, 5,
                 "The list of filesets is UNDEFINED -- one or more required filesets\nare not installed, and not "
                 "available in the specified product.\n\nSOLUTION 1 contains unknown filesets:\n" +
                     line("Install from prod", "app version QZ1.0") +
                     line("Install from unknown source:", "base version QZ2, or QZ3.1.") + "\n",
                 "", "app\n", "base\n"},
        CodeCase{"invalid", "", {{"a", "fn a\ncid QZ1.0\nreq b\nnot b\nend\n"}, {"b", "fn b\ncid QZ1.0\nend\n"}},
                 {"-f", "a"}, 6,
                 "The list of filesets is INVALID -- the specified filesets have\nrequirements that conflict with each "
                 "other.  In the list of solutions\nbelow, note which filesets are listed to be both installed and "
                 "removed.\n\nSOLUTION 1 has contradictory requirements:\n" +
                     line("Already Installed:", "a version QZ1.0") + line("Already Installed:", "b version QZ1.0") +
                     line("Remove from system:", "b version QZ1.0", true) + "\n",
                 "a\nb\n", "", ""}));

// The develop-mode log of one run, against its golden copy (version string
// and paths of the build masked).
TEST(Complete, DevelopModeLog) {
    tree(AppProduct, {{"base", "fn base\ncid QZ1.0\nend\n"}, {"extra", "fn extra\ncid QZ1.0\nend\n"}});
    // The arguments are written out here because the run needs -D, which sends the log to standard
    // output, and uses only two of the output files that complete would name.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzcomplete"), "-D", "-R", Root, "-p", "prod", "-f", "app",
                                              "-c", Out + "uninstalled", "-m", Out + "report"});
    EXPECT_EQ(3, r.exitCode());
    // The match runs from the "@(#)" mark to the end of its line and stops before the newline, so
    // the lines after it are still compared.
    std::string log = std::regex_replace(r.out, std::regex("@\\(#\\)[^\n]*"), "VERSION");
    std::string golden = qztest::readFile(std::string(QZ_SOURCE_DIR) + "/admin/install/tests/golden/develop.log");
    EXPECT_EQ(golden, log);
    // On a difference the log of this run is kept, in its masked form, so that it can be compared
    // with the golden file or take its place.
    if (golden != log) {
        std::ofstream("/tmp/develop.log.actual") << log;
    }
}

// The order tests have a struct of the same name with other fields; the unnamed namespace keeps
// the two apart if both are linked into one program.
struct ErrorCase {
    const char* label;
    std::string product;
    std::string err;
};

TEST(Complete, IndexFileErrors) {
    const std::string idx = Root + "usr/QZ/install/products/prod/fsindex";
    // Some rules show only here. A '#' after a name isn't a comment but is read as a version. QZ3
    // alone is refused as a cid, though a req may ask for it. A bad suffix gives two messages, one
    // for the character and one for the line. A file of comments alone counts as one that ended
    // too early.
    const ErrorCase cases[] = {
        {"fn twice", "fn a\nfn b\nend\n", "qzcomplete:  end expected for a in " + idx + "\n"},
        {"fn without name", "fn:\n", "qzcomplete: Missing fileset name after fn: in " + idx + ".\n"},
        {"cid outside", "cid QZ1.0\n", "qzcomplete:  fn: expected in " + idx + "\n"},
        {"cid without version", "fn a\ncid\n", "qzcomplete: Missing version after cid: in " + idx + ".\n"},
        {"cid major only", "fn a\ncid QZ3\nend\n", "qzcomplete: Invalid cid: version 'QZ3' in " + idx + ".\n"},
        {"cid suffix", "fn a\ncid QZ3.1x\nend\n",
         "qzcomplete: Unexpected suffix 'x' in cid 'QZ3.1x'.\nqzcomplete: Invalid cid: version 'QZ3.1x' in " + idx + ".\n"},
        {"cid QZ alone", "fn a\ncid QZ\nend\n",
         "qzcomplete: Illegal value in cid 'QZ'.\nqzcomplete: Invalid cid: version 'QZ' in " + idx + ".\n"},
        {"req without name", "fn a\nreq\n", "qzcomplete: Missing req fileset name in " + idx + ".\n"},
        {"hash is no version", "fn a\nreq b # c\nend\n", "qzcomplete: Invalid req version '#' in " + idx + ".\n"},
        {"not without name", "fn a\nnot\n", "qzcomplete: Missing not fileset name in " + idx + ".\n"},
        {"nested opt", "fn a\neither\nopt b\n", "qzcomplete: Nested opt in " + idx + ".\n"},
        {"nested either", "fn a\neither\neither\n", "qzcomplete:  Nested either found in " + idx + "\n"},
        {"open at the end", "fn a\ncid QZ1.0\n", "qzcomplete:  unexpected end of file " + idx + ".\n"},
        {"nothing defined", "# only a comment\n", "qzcomplete:  unexpected end of file " + idx + ".\n"},
    };
    for (const ErrorCase& c : cases) {
        tree(c.product, {});
        qztest::RunResult r = complete({"-p", "prod", "-f", "a"});
        // 255 stands for a run that ended without a result, apart from the codes 0 to 6, which say
        // what kind of result was found.
        EXPECT_EQ(255, r.exitCode()) << c.label;
        EXPECT_EQ(c.err, r.err) << c.label;
    }
    // a negative number is reported, and the cid still counts as written
    tree("fn a\ncid QZ-1.0\nend\n", {});
    qztest::RunResult neg = complete({"-p", "prod", "-f", "a"});
    // Code 2, since a is defined by the product and not installed: the run went on after the
    // message. For "QZ" alone, above, a second message follows and the run ends.
    EXPECT_EQ(2, neg.exitCode());
    EXPECT_EQ("qzcomplete: Illegal value in cid 'QZ-1.0'.\n", neg.err);
    tree("", {});
    // The tree now has no fsindex, so the run stops at the missing file and doesn't report a as
    // undefined.
    qztest::RunResult r = complete({"-p", "prod", "-f", "a"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete: " + idx + " missing or unreadable.\n", r.err);
}

TEST(Complete, SystemIndexMustDefineItsFileset) {
    const std::string sys = Root + "usr/QZ/install/system/a/qzindex";
    // The message names the extra filesets, b and c, and leaves out a, the one that belongs there.
    // qzcnfgorder is less strict and looks only at the last definition.
    tree("", {{"a", "fn a\ncid QZ1.0\nend\nfn b\ncid QZ1.0\nend\nfn c\ncid QZ1.0\nend\n"}});
    qztest::RunResult r = complete({"-f", "a"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete:  " + sys + " defines multiple filesets:  b c\n", r.err);
    // With a single definition under the wrong name the message is another one, which gives the
    // name found and the name expected.
    tree("", {{"a", "fn other\ncid QZ1.0\nend\n"}});
    r = complete({"-f", "a"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete:  " + sys + " defines other, not a.\n", r.err);
    // a missing cid is only a warning
    tree("", {{"a", "fn a\nend\n"}});
    // The run succeeds although standard error isn't empty, and the assumed QZ0.0 is carried into
    // the report as if it had been written.
    r = complete({"-f", "a"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("WARNING:  qzcomplete:  cid: expected in " + sys + ".  QZ0.0 assumed.\n", r.err);
    EXPECT_NE(std::string::npos, out("report").find("a version QZ0.0\n"));
}

TEST(Complete, NameRules) {
    const std::string idx = Root + "usr/QZ/install/products/prod/fsindex";
    struct NameCase {
        std::string line;
        std::string err;  // empty: accepted
    };
    // The limit lies between the first two names: 17 characters pass and 18 fail, where
    // qzcnfgorder stops at 14. Each message names the keyword of the line, so the req, not and opt
    // cases show that the rules hold there as well as for fn. '~' is accepted at the end of a
    // name.
    const NameCase cases[] = {
        {"fn abcdefghijklmnopq", ""},
        {"fn abcdefghijklmnopqr", "Invalid fn fileset name 'abcdefghijklmnopqr' (exceeds length 17) found in " + idx + ".\n"},
        {"fn +a", "Invalid fn fileset name '+a' (begins with '+') found in " + idx + ".\n"},
        {"fn a.b", "Invalid fn fileset name 'a.b' (contains character '.') found in " + idx + ".\n"},
        {"fn a*", "Invalid fn fileset name 'a*' (contains character '*') found in " + idx + ".\n"},
        {"fn a/b", "Invalid fn fileset name 'a/b' (contains character '/') found in " + idx + ".\n"},
        {"fn a?", "Invalid fn fileset name 'a?' (contains character '?') found in " + idx + ".\n"},
        {"fn a[", "Invalid fn fileset name 'a[' (contains character '[') found in " + idx + ".\n"},
        {"fn Ab-9_x~", ""},
        {"fn x\nreq b.c", "Invalid req fileset name 'b.c' (contains character '.') found in " + idx + ".\n"},
        {"fn x\nnot +c", "Invalid not fileset name '+c' (begins with '+') found in " + idx + ".\n"},
        {"fn x\nopt c?", "Invalid opt fileset name 'c?' (contains character '?') found in " + idx + ".\n"},
    };
    for (const NameCase& c : cases) {
        // The cid and end lines complete the definition, so a case with a good name has nothing
        // else wrong with it.
        tree(c.line + "\ncid QZ1.0\nend\n", {});
        // zz is in no index, so a run that accepts the names goes on to find it undefined and ends
        // with 5. That tells acceptance apart from the 255 of a refused name.
        qztest::RunResult r = complete({"-p", "prod", "-f", "zz"});
        if (c.err.empty()) {
            EXPECT_EQ(5, r.exitCode()) << c.line << r.err;
        } else {
            EXPECT_EQ(255, r.exitCode()) << c.line;
            EXPECT_EQ(c.err, r.err) << c.line;
        }
    }
}

// "fn: a" and "fn a" name the same fileset; blanks before "#" make a comment;
// an installed version QZ2.7 satisfies QZ2 and QZ2.5, not QZ3.
TEST(Complete, VersionsAndLines) {
    // The code is the one for a run with both filesets listed. QZ2.8 fails against the installed
    // QZ2.7 because 7 is below 8 within the same major number, and QZ3 fails on the major number.
    // An empty requirement takes any version.
    struct VersionCase {
        const char* required;
        int code;
    };
    // b listed too: a place-holder beside b itself is a conflict
    const VersionCase cases[] = {{"QZ2", 0}, {"QZ2.5", 0}, {"QZ2.7", 0}, {"QZ2.8", 6}, {"QZ3", 6}, {"", 0}};
    for (const VersionCase& c : cases) {
        tree("", {{"a", "   # a comment\nfn: a\ncid QZ1.0\nreq: b " + std::string(c.required) + "\nend\n"},
                  {"b", "fn b\ncid QZ2.7\nend\n"}});
        qztest::writeFile("/tmp/list", "a\nb\n");
        qztest::RunResult r = complete({"-l", "/tmp/list"});
        EXPECT_EQ(c.code, r.exitCode()) << c.required << r.err;
        // With only a listed the same tree gives other codes. A satisfied requirement brings in b,
        // installed but not listed, for 1; an unsatisfied one leaves b unknown, for 5, with no
        // listed b for it to conflict with.
        r = complete({"-f", "a"});
        EXPECT_EQ(c.code == 0 ? 1 : 5, r.exitCode()) << c.required << r.err;
    }
}

TEST(Complete, CycleGivesOneSolution) {
    // a and b require each other, so following the requirements leads back to the start. The run
    // must still end and give both filesets once; the code is 1 because b is installed but wasn't
    // listed.
    tree("", {{"a", "fn a\ncid QZ1.0\nreq b\nend\n"}, {"b", "fn b\ncid QZ1.0\nreq a\nend\n"}});
    qztest::RunResult r = complete({"-f", "a"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("a\nb\n", out("installed"));
    // The blank after the number belongs to the search text: without it "SOLUTION 1" would also
    // match a solution 10.
    EXPECT_NE(std::string::npos, out("report").find("SOLUTION 1 "));
    EXPECT_EQ(std::string::npos, out("report").find("SOLUTION 2 ")) << out("report");
}

TEST(Complete, AlternativesShareOneList) {
    // two either blocks of two branches and one opt: six alternatives, each after the common group
    tree("fn a\ncid QZ1.0\nreq c\neither\nreq x1\nor\nreq x2\nend\neither\nreq y1\nor\nreq y2\nend\nopt z\nend\n"
         "fn c\ncid QZ1.0\nend\nfn x1\ncid QZ1.0\nend\nfn x2\ncid QZ1.0\nend\nfn y1\ncid QZ1.0\nend\n"
         "fn y2\ncid QZ1.0\nend\nfn z\ncid QZ1.0\nend\n",
         {});
    // The groups are added up and not multiplied: 2 + 2 + 2 = 6 rows, where crossing them would
    // give 8. An opt counts as a choice between z and ~z. The rows show :@@@ because the members
    // have no dictionary entry yet at this point of the log.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzcomplete"), "-D", "-R", Root, "-p", "prod", "-f", "a"});
    EXPECT_EQ(3, r.exitCode());
    size_t p = r.out.find("Product Dictionary is:\n\na (QZ1.0):  \n");
    // Stops the test here when the heading is absent, because p is the starting point of the
    // searches below.
    ASSERT_NE(std::string::npos, p) << r.out;
    EXPECT_EQ(0u, r.out.find("  Requirements:\n"
                             "  { c:@@@(*) x1:@@@(*) }\n  { c:@@@(*) x2:@@@(*) }\n"
                             "  { c:@@@(*) y1:@@@(*) }\n  { c:@@@(*) y2:@@@(*) }\n"
                             "  { c:@@@(*) z:@@@(*) }\n  { c:@@@(*) ~z:@@@ }\n",
                             r.out.find("  Requirements:", p)) - r.out.find("  Requirements:", p));
}

TEST(Complete, PruningWithAndWithoutP) {
    const std::string product = "fn app\ncid QZ1.0\nreq base\nend\nfn base\ncid QZ2.0\nend\n";
    tree(product, {{"base", "fn base\ncid QZ1.0\nend\n"}});
    // base is installed as QZ1.0 and not listed, so -p drops the product's QZ2.0 from its
    // dictionary. The requirement of app is then met by the installed version, only app is left to
    // install, and the code is 2.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzcomplete"), "-D", "-R", Root, "-p", "prod", "-f", "app",
                                              "-m", Out + "report"});
    EXPECT_EQ(2, r.exitCode());
    EXPECT_NE(std::string::npos, r.out.find("Pruning product Dictionary of unlisted installed filesets ...\n"
                                            "  Removing base entry.\nUnlisted installed product filesets pruned.\n\n"));
    EXPECT_NE(std::string::npos, out("report").find(line("Already Installed:", "base version QZ1.0")));

    // with -P the product's version stays, not installed, beside the installed one
    r = complete({"-P", "prod", "-f", "app"});
    // One more than with -p: base QZ2.0 now has to come from the product and wasn't listed, so it
    // joins app in the uninstalled file.
    EXPECT_EQ(3, r.exitCode());
    EXPECT_NE(std::string::npos, out("report").find(line("Install from prod", "base version QZ2.0"))) << out("report");
    EXPECT_EQ("app\nbase\n", out("uninstalled"));
}

TEST(Complete, Arbitration) {
    // The report field holds the label and the text of the expected row with a '|' between them,
    // which the loop splits before it calls line.
    struct ArbitrationCase {
        const char* product;
        const char* installed;
        const char* option;  // "" for none
        const char* report;
    };
    // Without an option the product's version is taken, even QZ1.2 over an installed QZ1.5. With
    // -h the higher one wins as long as the major numbers agree: QZ1.5 beats QZ1.2, but an
    // installed QZ2.0 doesn't replace QZ1.0. With -H the higher one wins across major numbers too,
    // so there QZ2.0 does replace QZ1.0.
    const ArbitrationCase cases[] = {
        {"QZ1.2", "QZ1.5", "", "Install from prod|base version QZ1.2"},
        {"QZ1.2", "QZ1.5", "-h", "Already Installed:|base version QZ1.5"},
        {"QZ1.7", "QZ1.5", "-h", "Install from prod|base version QZ1.7"},
        {"QZ1.0", "QZ2.0", "-h", "Install from prod|base version QZ1.0"},
        {"QZ1.0", "QZ2.0", "-H", "Already Installed:|base version QZ2.0"},
        {"QZ3.0", "QZ2.0", "-H", "Install from prod|base version QZ3.0"},
    };
    for (const ArbitrationCase& c : cases) {
        tree(std::string("fn app\ncid QZ1.0\nreq base\nend\nfn base\ncid ") + c.product + "\nend\n",
             {{"base", std::string("fn base\ncid ") + c.installed + "\nend\n"}});
        std::vector<std::string> args = {"-P", "prod", "-f", "app"};
        // For an empty option nothing is added, since an empty string would reach the program as
        // an argument of its own.
        if (*c.option) args.push_back(c.option);
        complete(args);
        std::string want = c.report;
        size_t bar = want.find('|');
        EXPECT_NE(std::string::npos, out("report").find(line(want.substr(0, bar), want.substr(bar + 1))))
            << c.product << " " << c.installed << " " << c.option << "\n" << out("report");
    }
    // equal versions: the product entry is the installed one, in the Both file
    tree("fn app\ncid QZ1.0\nreq base\nend\nfn base\ncid QZ1.0\nend\n", {{"base", "fn base\ncid QZ1.0\nend\n"}});
    // Only app is left to install, hence 2. base is written to the file given with -b and not to
    // the installed file as well, so a reader of the results needs both files to see all that is
    // installed.
    qztest::RunResult r = complete({"-P", "prod", "-f", "app", "-b", Out + "both"});
    EXPECT_EQ(2, r.exitCode());
    EXPECT_EQ("base\n", out("both"));
    EXPECT_EQ("", out("installed"));
}

TEST(Complete, SystemWideAndList) {
    tree("", {{"a", "fn a\ncid QZ1.0\nend\n"}, {"b", "fn b\ncid QZ1.0\nend\n"}});
    // nothing is listed: every installed fileset counts as unlisted
    qztest::RunResult r = complete({"-s"});
    EXPECT_EQ(1, r.exitCode()) << r.err;
    std::string inst = out("installed");
    // Either order passes, so the test doesn't tie a system-wide run to an order of the filesets.
    EXPECT_TRUE(inst == "a\nb\n" || inst == "b\na\n") << inst;
    // Comment and empty lines are skipped, and of the last line only the name before the colon
    // counts, so the list holds just b.
    qztest::writeFile("/tmp/list", "# a comment\n\nb: trailing words\n");
    r = complete({"-l", "/tmp/list"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("b\n", out("installed"));
    r = complete({"-l", "/tmp/nolist"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete:  Could not read '/tmp/nolist'\n", r.err);
    // A list that names nothing is an error and not a trivially complete set.
    qztest::writeFile("/tmp/list", "# nothing\n");
    r = complete({"-l", "/tmp/list"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete:  Empty list of filesets.\n", r.err);
    // Takes the fixture away from under the program, so this step has to stay the last one of the
    // test.
    system("rm -rf /tmp/root/usr/QZ/install/system");
    r = complete({"-s"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("qzcomplete:  Could not examine " + Root + "usr/QZ/install/system directory.\n", r.err);
}

TEST(Complete, CommandErrors) {
    struct ArgCase {
        std::vector<std::string> args;
        std::string err;
    };
    // The first case fails for want of -f, -l or -s. The last has a valid -f, so its failure comes
    // from the root, which lacks the '/' at its end.
    const ArgCase cases[] = {
        {{}, "qzcomplete:  -f, -l or -s must be specified.\n"},
        {{"-f", "a", "-l", "x"}, "qzcomplete:  -f may not be used with -l\n"},
        {{"-z", "-f", "a"}, "qzcomplete:  unknown argument\n"},
        {{"-f", "a", "extra"}, "qzcomplete:  extra arguments\n"},
        {{"-f", "a", "-R", "/tmp/root"}, "qzcomplete:  -R path must begin and end with '/'\n"},
    };
    for (const ArgCase& c : cases) {
        // complete isn't used, because it would add -R and the output files to arguments that are
        // to be tested by themselves.
        std::vector<std::string> argv = {qztest::binPath("qzcomplete")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(255, r.exitCode());
        // Position 0 means that the output begins with the message of the case. Of the usage text
        // only the first part is looked for, so its option list can grow without a change here.
        EXPECT_EQ(0u, r.err.find(c.err)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("usage: qzcomplete -f fileset|-l list|-s")) << r.err;
    }
}

}  // namespace
