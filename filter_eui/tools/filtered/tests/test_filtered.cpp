// filtered as a program on the test's own X server, driven by XTest alone
// and read back over editres and the primary selection: the default file, a
// missing file, a directory, Display, Delete down to the last and the only
// line, Copy to File, names longer than the list shows, the one-rule modes
// and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filtered_fixture.h"
#include "station/help_pages.h"

namespace {

using namespace filteredtest;

// Two names that agree in their first 35 characters: the list shows both
// cut alike.
const std::string kLongA = std::string(35, 'n') + "_alpha";
const std::string kLongB = std::string(35, 'n') + "_beta";

TEST_F(Filtered, TheDefaultFileIsListedAndDisplayShowsTheSelectedRule) {
    qztest::writeFile("/usr/QZ/filters/filter.samples",
                      rule("first", "one", "PRESENT=SNMP_TRAP") + rule("second", "two", "(IP_ADDR=10.1.2.3)"));
    start({});
    ASSERT_TRUE(shown(kMain));
    EXPECT_FALSE(screenshot("filtered-main").empty());
    // The first line is selected on start.
    EXPECT_EQ(displayed(), "first|PRESENT=SNMP_TRAP");
    down(1);
    EXPECT_EQ(displayed(), "second|(IP_ADDR=10.1.2.3)");
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "closeButton"));
    EXPECT_EQ(ended(), 0);
}

// The display breaks a long expression at the first blank 80 or more
// characters on, and leaves one without such a blank whole.
TEST_F(Filtered, TheDisplayBreaksLongExpressionsAtBlanks) {
    const std::string file = dir_ + "/display.filters";
    const std::string longTerm = "(IP_ADDR=h" + std::string(80, 'x') + ")";
    qztest::writeFile(file, rule("broken", "", longTerm + " || (IP_ADDR=b)") +
                                rule("whole", "", "(IP_ADDR=h" + std::string(100, 'y') + ")"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    EXPECT_EQ(displayed(), "broken|" + longTerm + "\n|| (IP_ADDR=b)");
    down(1);
    EXPECT_EQ(displayed(), "whole|(IP_ADDR=h" + std::string(100, 'y') + ")");
}

// The list cuts both names alike; what the operator picks is the rule of
// that line, by its whole name.
TEST_F(Filtered, LongNamesAreActedOnWhole) {
    const std::string file = dir_ + "/long.filters";
    const std::string other = dir_ + "/other.filters";
    qztest::writeFile(file, rule(kLongA, "a", "PRESENT=SNMP_TRAP") + rule(kLongB, "b", "(IP_ADDR=gw1)") +
                                rule("last", "", "(IP_ADDR=gw2)"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    down(1);
    EXPECT_EQ(displayed(), kLongB + "|(IP_ADDR=gw1)");
    // Copy to File of that line into another file.
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "copyButton"));
    choose(other);
    EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(other) == rule(kLongB, "b", "(IP_ADDR=gw1)"); },
                                   10000))
        << qztest::readFile(other);
    // Delete of that line removes that rule and selects the next line.
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "DeleteButton"));
    ok("Delete Filter Warning");
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile(file) ==
                   rule(kLongA, "a", "PRESENT=SNMP_TRAP") + rule("last", "", "(IP_ADDR=gw2)");
        },
        10000))
        << qztest::readFile(file);
    EXPECT_EQ(displayed(), "last|(IP_ADDR=gw2)");
}

TEST_F(Filtered, DeletingTheLastLineSelectsTheOneBeforeAndTheOnlyLineEmptiesTheList) {
    const std::string file = dir_ + "/three.filters";
    qztest::writeFile(file, rule("a", "", "PRESENT=SNMP_TRAP") + rule("b", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    down(1);
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "DeleteButton"));
    ok("Delete Filter Warning");
    EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(file) == rule("a", "", "PRESENT=SNMP_TRAP"); },
                                   10000));
    EXPECT_EQ(displayed(), "a|PRESENT=SNMP_TRAP");
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "DeleteButton"));
    ok("Delete Filter Warning");
    EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(file).empty(); }, 10000)) << qztest::readFile(file);
    // Nothing is selected now: Display and Delete do nothing.
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "displayButton"));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "DeleteButton"));
    EXPECT_FALSE(shown("Filter Display", 1500));
    EXPECT_FALSE(shown("Delete Filter Warning", 500));
}

TEST_F(Filtered, CopyingIntoTheSameFileReportsTheExistingName) {
    const std::string file = dir_ + "/same.filters";
    const std::string text = rule("a", "d", "PRESENT=SNMP_TRAP");
    qztest::writeFile(file, text);
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "copyButton"));
    choose(file);
    ASSERT_TRUE(shown("API Error"));
    ok("API Error");
    EXPECT_EQ(qztest::readFile(file), text);
}

TEST_F(Filtered, AMissingFileAndADirectory) {
    const std::string missing = dir_ + "/new.filters";
    start({"-f", missing});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(shown("Error Reading Rule"));
    ok("Error Reading Rule");
    EXPECT_EQ(read(kMain, "filetext"), missing);
    // A directory typed into the field is refused and the field shows the
    // current file again.
    ASSERT_TRUE(hands_->typeInto(kMain, {}, "filetext", dir_ + "\n"));
    ASSERT_TRUE(shown("API Error"));
    ok("API Error");
    EXPECT_EQ(read(kMain, "filetext"), missing);
}

TEST_F(Filtered, OneRuleModes) {
    const std::string file = dir_ + "/one.filters";
    qztest::writeFile(file, rule("only", "", "PRESENT=SNMP_TRAP"));
    // -r of a rule that is not there: the main window and the read error.
    start({"-f", file, "-r", "ghost"});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(shown("Error Reading Rule"));
    ok("Error Reading Rule");
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "closeButton"));
    EXPECT_EQ(ended(), 0);
    // -r alone: the rule in the program's own window; its OK ends it.
    start({"-f", file, "-r", "only"});
    ASSERT_TRUE(shown(kMain));
    EXPECT_EQ(read(kMain, "filtertext"), "only");
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "okButton"));
    EXPECT_EQ(ended(), 0);
    // -e without -r: the main window.
    start({"-f", file, "-e"});
    ASSERT_TRUE(shown(kMain));
    FoundWidget list;
    EXPECT_TRUE(hands_->find(kMain, {}, "Filter List", &list));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "closeButton"));
    EXPECT_EQ(ended(), 0);
}

const char kCompound[] = "Compound Filter Editor";

// Add Compound: an error on the third line puts the cursor there (the
// operator's next key lands at it), the mended text is saved and listed;
// AND goes in at the cursor; a blank text takes the default after the
// question; a name of another rule asks before it overwrites.
TEST_F(Filtered, CompoundEditorChecksPlacesTheCursorAndSaves) {
    const std::string file = dir_ + "/compound.filters";
    qztest::writeFile(file, rule("a", "first", "PRESENT=SNMP_TRAP"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));

    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "compoundname", "joined"));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "PRESENT=SNMP_TRAP\n&& (IP_ADDR=gw1)\n&& FOO"));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(shown("Invalid filter contents"));
    EXPECT_FALSE(screenshot("filtered-compound-error").empty());
    ok("Invalid filter contents");
    ASSERT_TRUE(hands_->type("X"));
    EXPECT_EQ(read(kCompound, "scrolledtext"), "PRESENT=SNMP_TRAP\n&& (IP_ADDR=gw1)\n&& XFOO");
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "(IP_ADDR=gw1) (IP_ADDR=gw2)"));
    for (int i = 0; i < 13; ++i) hands_->key(XK_Left);
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "ANDButton"));
    EXPECT_EQ(read(kCompound, "scrolledtext"), "(IP_ADDR=gw1) && (IP_ADDR=gw2)");
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(gone(kCompound));
    EXPECT_EQ(qztest::readFile(file),
              rule("a", "first", "PRESENT=SNMP_TRAP") +
                  "RuleName=joined\nRuleContent=(IP_ADDR=gw1) && (IP_ADDR=gw2)\n");
    // The new line is listed: the second line now displays it.
    down(1);
    EXPECT_EQ(displayed(), "joined|(IP_ADDR=gw1) && (IP_ADDR=gw2)");

    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "compoundname", "blank"));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "  \n "));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(shown("Filter empty"));
    ok("Filter empty");
    ASSERT_TRUE(gone(kCompound));
    EXPECT_NE(qztest::readFile(file).find("RuleName=blank\nRuleContent=PRESENT=SNMP_TRAP\n"), std::string::npos);

    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "compoundname", "a"));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "(SNMP_TRAP=3)"));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(shown("Overwrite Previous Filter"));
    ok("Overwrite Previous Filter");
    ASSERT_TRUE(gone(kCompound));
    const std::string text = qztest::readFile(file);
    EXPECT_EQ(text.find("RuleName=a\nRuleContent=(SNMP_TRAP=3)\n"), 0u) << text;
    EXPECT_EQ(text.find("RuleName=a\n", 1), std::string::npos) << text;
}

// Modify under its own name replaces the rule without a question; under
// the name of another rule it asks first.
TEST_F(Filtered, ModifyAsksBeforeTakingAnotherRulesName) {
    const std::string file = dir_ + "/modify.filters";
    // Texts the simple editor cannot hold: Modify opens the compound editor.
    qztest::writeFile(file, rule("a", "", "(SNMP_TRAP=1) || (SNMP_TRAP=4)") + rule("b", "", "(SNMP_TRAP=1)"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "ModifyButton"));
    ASSERT_TRUE(shown(kCompound));
    EXPECT_EQ(read(kCompound, "compoundname"), "a");
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "(SNMP_TRAP=2) || (SNMP_TRAP=3)"));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(gone(kCompound));
    // An empty description is stored as none.
    const std::string after =
        "RuleName=a\nRuleContent=(SNMP_TRAP=2) || (SNMP_TRAP=3)\n" + rule("b", "", "(SNMP_TRAP=1)");
    EXPECT_EQ(qztest::readFile(file), after);
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "ModifyButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "compoundname", "b"));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(shown("Overwrite Previous Filter"));
    EXPECT_EQ(qztest::readFile(file), after);
    ok("Overwrite Previous Filter", "Escape");
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "cancelButton"));
    ASSERT_TRUE(gone(kCompound));
    EXPECT_EQ(qztest::readFile(file), after);
}

// Get Filter...: the selected rule by reference at the cursor, then by its
// contents; a file that cannot be listed keeps the dialog's previous one.
TEST_F(Filtered, GetFilterInsertsAReferenceOrTheContents) {
    const std::string file = dir_ + "/get.filters";
    qztest::writeFile(file, rule("a", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "compoundname", "ref"));
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "(SNMP_TRAP=1) || "));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "getButton"));
    const std::string get = "Get Filter Dialog";
    ASSERT_TRUE(shown(get));
    ASSERT_TRUE(hands_->clickWidget(get, {"getForm"}, "okButton"));
    ASSERT_TRUE(gone(get));
    const std::string reference = "(SNMP_TRAP=1) || (FilterName=a && FilterFile=" + file + ")";
    EXPECT_EQ(read(kCompound, "scrolledtext"), reference);
    ASSERT_TRUE(hands_->typeInto(kCompound, {}, "scrolledtext", "(SNMP_TRAP=1) || "));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "getButton"));
    ASSERT_TRUE(shown(get));
    ASSERT_TRUE(hands_->typeInto(get, {"getForm"}, "getfiletext", dir_ + "/missing.filters\n"));
    ASSERT_TRUE(shown("API Error"));
    ok("API Error");
    EXPECT_EQ(read(get, "getfiletext"), file);
    ASSERT_TRUE(hands_->clickWidget(get, {"rowcolumn"}, "byvalueButton"));
    ASSERT_TRUE(hands_->clickWidget(get, {"getForm"}, "okButton"));
    ASSERT_TRUE(gone(get));
    EXPECT_EQ(read(kCompound, "scrolledtext"), "(SNMP_TRAP=1) || PRESENT=SNMP_TRAP");
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "okButton"));
    ASSERT_TRUE(gone(kCompound));
    EXPECT_NE(qztest::readFile(file).find("RuleName=ref\nRuleContent=(SNMP_TRAP=1) || PRESENT=SNMP_TRAP\n"),
              std::string::npos);
}

// FILTER_TRACE: the trace file of the process, made anew, the group's to
// read and no one else's.
TEST_F(Filtered, TheTraceFileIsThisProcesssOwn) {
    const std::string file = dir_ + "/trace.filters";
    qztest::writeFile(file, rule("only", "", "PRESENT=SNMP_TRAP"));
    std::vector<std::string> e = env();
    e.push_back("FILTER_TRACE=1");
    pid_ = qztest::startProgram({qztest::binPath("filtered"), "-f", file}, e);
    ASSERT_GT(pid_, 0);
    const pid_t pid = pid_;
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "closeButton"));
    EXPECT_EQ(ended(), 0);
    const std::string trace = "/usr/QZ/log/filtered.trace." + std::to_string(pid);
    struct stat st {};
    ASSERT_EQ(lstat(trace.c_str(), &st), 0) << trace;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const std::string text = qztest::readFile(trace);
    EXPECT_EQ(text.find("Filter editor, filtered, starting PID = " + std::to_string(pid) + ".\n"), 0u) << text;
    EXPECT_NE(text.find("Filter directory = " + file + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Close button pushed; Filter Editor ending.\n"), std::string::npos) << text;
}

TEST(FilteredCommandLine, UsageErrorsEndWithTwo) {
    SecurityService security;
    security.start(false);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-x"}, {"-?"}, {"operand"}, {"-f"}}) {
        std::vector<std::string> argv = {qztest::binPath("filtered")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(r.exitCode(), 2) << args[0];
        EXPECT_EQ(r.err, "usage: filtered  [-f filename]  [-r rulename]]  [-e]\n") << args[0];
    }
}

// Security on and nobody logged on: the real zrsecd refuses, before any
// window and even for a bad command line.
TEST(FilteredCommandLine, RefusedByTheSecurityServiceEndsWithOne) {
    SecurityService security;
    security.start(true);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-x"}}) {
        std::vector<std::string> argv = {qztest::binPath("filtered")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", {"DISPLAY=:99"});
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.err.find("zrs_isClientAuthorized(): permission denied for \"filtered\".\n "), 0u) << r.err;
        EXPECT_NE(r.err.find(" authorized=0, status="), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

// Help as the station installs it: the main window's Help and the compound
// editor's each open the viewer's window titled by their page.
TEST_F(Filtered, HelpButtonsOpenTheirPagesInTheViewer) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    const std::string file = dir_ + "/help.filters";
    qztest::writeFile(file, rule("a", "first", "PRESENT=SNMP_TRAP"));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "helpButton"));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Filter Editor"))
        << qzwstation::describeShells(hands_->shells(), {});
    EXPECT_FALSE(screenshot("filtered-help-main").empty());

    // The viewer stays over the window it belongs to: the operator closes
    // it to go on.
    ASSERT_TRUE(hands_->clickWidget("Help: Filter Editor", {}, "close"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return !qzwstation::windowShows(server().display(), "Help: Filter Editor", 0); }, 20000));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown(kCompound));
    ASSERT_TRUE(hands_->clickWidget(kCompound, {}, "helpButton"));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Compound Filter Editor"))
        << qzwstation::describeShells(hands_->shells(), {});
    EXPECT_FALSE(screenshot("filtered-help-compound").empty());
    EXPECT_FALSE(shown("Error", 0)) << "no missing help file box";
}

}  // namespace
