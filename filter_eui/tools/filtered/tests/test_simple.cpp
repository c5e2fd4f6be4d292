// The simple editor and its trap selection, driven by XTest alone: a rule
// built from the form and stored as the grammar reads it, the trap lines'
// order, typed trap numbers and objects, Modify loading the same fields, the
// reopened trap selection preselecting its enterprise, the overwrite
// question after Save as, the ALL/ALL conflicts and the one-rule mode.
#include <sys/wait.h>
#include <X11/keysym.h>

#include <ctime>
#include <string>
#include <vector>

#include "filtered_fixture.h"

namespace {

using namespace filteredtest;

const char kSimple[] = "Simple Filter Editor";
const char kTraps[] = "Enterprise Specific Trap Selection";

// The enterprise acme's traps in an order that is not theirs sorted.
const char kTrapConf[] =
    "VERSION 1\n"
    "CATEGORY 1 \"Status Events\"\n"
    "ENTERPRISE \"acme\" {1.3.6.1.4.1.32473}\n"
    "ENTERPRISE \"averyveryverylongenterprisename\" {1.3.6.1.4.1.99}\n"
    "acmeTwelve {1.3.6.1.4.1.32473} 6 12 1 a 1 0\n"
    "FORMAT twelve\n"
    "acmeLinkDown {1.3.6.1.4.1.32473} 2 0 1 a 1 0\n"
    "FORMAT down\n"
    "acmeThree {1.3.6.1.4.1.32473} 6 3 1 a 1 0\n"
    "FORMAT three\n";

struct SimpleEditor : Filtered {
    void SetUp() override {
        Filtered::SetUp();
        for (const char* d : {"/usr/QZ/conf", "/usr/QZ/conf/C"}) mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", kTrapConf);
        file_ = dir_ + "/simple.filters";
    }
    // Selects the line of a list (from 0) as the operator does: a click on
    // the first line, then the arrow key; a single-selection list takes
    // the line with the space bar.
    void pick(const std::string& title, const std::string& listName, int index, bool single = false) {
        FoundWidget list;
        ASSERT_TRUE(hands_->find(title, {}, listName, &list)) << listName;
        hands_->click({list.widget.x + 30, list.widget.y + 8});
        for (int i = 0; i < index; ++i) hands_->key(XK_Down);
        if (single && index > 0) hands_->key(XK_space);
    }
    // The n-th widget of that name (the trap selection's three "removeButton").
    void clickNth(const std::string& title, const std::string& name, size_t n) {
        std::vector<FoundWidget> all = hands_->findAll(title, {}, name);
        ASSERT_GT(all.size(), n) << name;
        hands_->clickWidget(all[n]);
    }
    void click(const std::string& title, const std::string& name) {
        ASSERT_TRUE(hands_->clickWidget(title, {}, name)) << name;
    }
    void type(const std::string& title, const std::string& name, const std::string& text) {
        ASSERT_TRUE(hands_->typeInto(title, {}, name, text)) << name;
    }
    // The rule's text as stored, its line feeds as blanks.
    std::string stored(const std::string& name, const std::string& path = "") {
        const std::string all = qztest::readFile(path.empty() ? file_ : path);
        size_t at = all.find("RuleName=" + name + "\n");
        if (at == std::string::npos) return "(none)";
        size_t next = all.find("RuleName=", at + 1);
        std::string block = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
        size_t content = block.find("RuleContent=");
        if (content == std::string::npos) return "(no content)";
        std::string text = block.substr(content + 12);
        for (char& ch : text)
            if (ch == '\n') ch = ' ';
        return text;
    }
    // The shell's tree over editres against its golden file, and a
    // screenshot beside it.
    void golden(const std::string& title, const std::string& name) {
        std::vector<qzwstation::RemoteShell> mine;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                mine.clear();
                for (const qzwstation::RemoteShell& s : hands_->shells())
                    if (s.title == title) mine.push_back(s);
                return !mine.empty();
            },
            20000));
        EXPECT_TRUE(qzgui::matchesGolden(std::string(FILTERED_GOLDEN_DIR) + "/" + name + ".txt",
                                         qzwstation::describeShells(mine, {})));
        screenshot("filtered-" + name);
    }
    std::string file_;
};

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    return text;
}

// The whole form: two enterprises picked in the trap selection (the traps in
// their order whatever the order of picking, a typed number, a typed number
// refused), objects typed (one rewritten, one refused), a start time and a
// threshold normalised, stored as the grammar reads it and listed.
TEST_F(SimpleEditor, ARuleBuiltInTheFormIsStoredAndListed) {
    qztest::writeFile(file_, rule("old", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    golden(kSimple, "simple_new");
    type(kSimple, "filternametext", "my_rule_1");
    type(kSimple, "descriptiontext", "from the form");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    golden(kTraps, "trap_selection");
    // acme is the first configured enterprise, after ALL; its traps come in
    // the configuration's order 6 12, 2 0, 6 3.
    pick(kTraps, "entlist", 1, true);
    pick(kTraps, "availlist", 0);
    click(kTraps, "selectButton");
    pick(kTraps, "availlist", 0);
    click(kTraps, "selectButton");
    pick(kTraps, "availlist", 0);
    click(kTraps, "selectButton");
    type(kTraps, "trapdefaddtext", "17");
    click(kTraps, "trapdefaddbutton");
    type(kTraps, "trapdefaddtext", "1 2");
    click(kTraps, "trapdefaddbutton");
    ASSERT_TRUE(shown("Invalid Trap Number"));
    ok("Invalid Trap Number");
    EXPECT_EQ(read(kTraps, "trapdefaddtext"), "1 2");
    click(kTraps, "ApplyButton");
    // ALL with its generic trap 3 only.
    pick(kTraps, "entlist", 0, true);
    pick(kTraps, "availlist", 3);
    click(kTraps, "selectButton");
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));

    click(kSimple, "includeobjectsButton");
    type(kSimple, "enterobjecttext", "010.001.002.003");
    click(kSimple, "addobjectButton");
    type(kSimple, "enterobjecttext", "12-34");
    click(kSimple, "addobjectButton");
    ASSERT_TRUE(shown("Invalid object"));
    ok("Invalid object");
    EXPECT_EQ(read(kSimple, "enterobjecttext"), "12-34");
    type(kSimple, "enterobjecttext", "router_a-1");
    click(kSimple, "addobjectButton");
    type(kSimple, "starttimetext", "8:5");
    type(kSimple, "frequencytext", "0007");
    type(kSimple, "timeperiodtext", "60");
    click(kSimple, "greaterequalButton");
    click(kSimple, "okButton");
    ASSERT_TRUE(gone(kSimple));

    EXPECT_EQ(stored("my_rule_1"),
              "((CLASS=1.3.6.1.4.1.32473 && ((SNMP_TRAP=2) || (SNMP_SPECIFIC=3) || (SNMP_SPECIFIC=12) || "
              "(SNMP_SPECIFIC=17))) || ((SNMP_TRAP=3))) && ((IP_ADDR=10.1.2.3) || (IP_ADDR=router_a-1)) && "
              "(LOGGED_TIME>=" + today() + ":08:05:00) && (TIME_PERIOD=60 && THRESHOLD>=7)  ")
        << qztest::readFile(file_);
    EXPECT_NE(qztest::readFile(file_).find("RuleDescription=from the form\n"), std::string::npos);
    // The new line is the list's second: Display shows the rule.
    down(1);
    std::string shownRule = displayed();
    EXPECT_EQ(shownRule.substr(0, shownRule.find('|')), "my_rule_1");
}

// Modify loads the stored fields; the trap selection reopened on a selected
// enterprise line preselects that enterprise, so Remove All and OK record it
// with all its traps.
TEST_F(SimpleEditor, ModifyLoadsTheFieldsAndTheTrapSelectionPreselects) {
    qztest::writeFile(file_, rule("kept", "its text",
                                  "((CLASS=1.3.6.1.4.1.32473 && ((SNMP_SPECIFIC=3)))) && !((IP_ADDR=gw1)) && "
                                  "(LOGGED_TIME>=01:02:03:08:00:00) && (TIME_PERIOD=60 && THRESHOLD<=5) "));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "ModifyButton");
    ASSERT_TRUE(shown(kSimple));
    EXPECT_EQ(read(kSimple, "filternametext"), "kept");
    EXPECT_EQ(read(kSimple, "descriptiontext"), "its text");
    EXPECT_EQ(read(kSimple, "startdatetext"), "01:02:03");
    EXPECT_EQ(read(kSimple, "starttimetext"), "08:00:00");
    EXPECT_EQ(read(kSimple, "stoptimetext"), "");
    EXPECT_EQ(read(kSimple, "frequencytext"), "5");
    EXPECT_EQ(read(kSimple, "timeperiodtext"), "60");
    pick(kSimple, "enterpriseList", 0, true);
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    // The saved 6 3 is selected, the rest of acme's traps available: Select
    // All puts back every configured trap.
    clickNth(kTraps, "removeButton", 2);
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));
    click(kSimple, "okButton");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("kept"),
              "((CLASS=1.3.6.1.4.1.32473)) && !((IP_ADDR=gw1)) && (LOGGED_TIME>=01:02:03:08:00:00) && "
              "(TIME_PERIOD=60 && THRESHOLD<=5)  ");
}

// A Save as that stored nothing is forgotten: the next OK writes the current
// file, and asks before replacing a rule there of that name; Save as onto a
// file that holds the name asks too.
TEST_F(SimpleEditor, TheOverwriteQuestionAndSaveAs) {
    const std::string other = dir_ + "/other.filters";
    qztest::writeFile(file_, rule("b", "", "(SNMP_TRAP=1)"));
    qztest::writeFile(other, rule("b", "", "(SNMP_TRAP=2)"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "b");
    click(kSimple, "saveasButton");
    choose(other);
    ASSERT_TRUE(shown("Overwrite Previous Filter"));
    ok("Overwrite Previous Filter", "Escape");
    click(kSimple, "okButton");
    ASSERT_TRUE(shown("Overwrite Previous Filter"));
    ok("Overwrite Previous Filter");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("b"), "PRESENT=SNMP_TRAP  ");
    EXPECT_EQ(stored("b", other), "(SNMP_TRAP=2) ");
    // Replaced in place: still one line.
    EXPECT_EQ(qztest::readFile(file_), "RuleName=b\nRuleContent=PRESENT=SNMP_TRAP \n");
}

// ALL/ALL beside another line: OK of the conflict removes it; ALL/ALL alone
// and excluded: OK of the conflict closes the editor without saving.
TEST_F(SimpleEditor, TheAllAllConflicts) {
    qztest::writeFile(file_, rule("old", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "allall");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    pick(kTraps, "entlist", 0, true);
    click(kTraps, "ApplyButton");
    pick(kTraps, "entlist", 1, true);
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));
    click(kSimple, "okButton");
    ASSERT_TRUE(shown("Event List Conflict"));
    ok("Event List Conflict");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("allall"), "((CLASS=1.3.6.1.4.1.32473))  ");

    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "nothing");
    click(kSimple, "excludeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    pick(kTraps, "entlist", 0, true);
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));
    click(kSimple, "okButton");
    ASSERT_TRUE(shown("Event List Conflict"));
    ok("Event List Conflict");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("nothing"), "(none)");
}

// ALL's seven lines; a specific trap beside any enterprise-specific one
// asks to drop the latter; typed numbers and patterns come back as typed
// after Remove All and Select All.
TEST_F(SimpleEditor, TheTrapSelectionsLinesAndTypedNumbers) {
    qztest::writeFile(file_, rule("old", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "traps");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    pick(kTraps, "entlist", 0, true);
    clickNth(kTraps, "removeButton", 1);
    click(kTraps, "ApplyButton");
    click(kSimple, "okButton");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("traps"),
              "(((SNMP_TRAP=0) || (SNMP_TRAP=1) || (SNMP_TRAP=2) || (SNMP_TRAP=3) || (SNMP_TRAP=4) || (SNMP_TRAP=5) "
              "|| (SNMP_TRAP=6)))  ");

    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "typed");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    pick(kTraps, "entlist", 0, true);
    clickNth(kTraps, "removeButton", 1);
    type(kTraps, "trapdefaddtext", "12");
    click(kTraps, "trapdefaddbutton");
    ASSERT_TRUE(shown("Redundant Selection"));
    ok("Redundant Selection");
    type(kTraps, "trapdefaddtext", "2[0-9]");
    click(kTraps, "trapdefaddbutton");
    // Remove All and Select All rebuild the lists from the configuration
    // and put the typed lines back, in order; beside "*" they ask again,
    // and Cancel keeps them all.
    clickNth(kTraps, "removeButton", 2);
    clickNth(kTraps, "removeButton", 1);
    ASSERT_TRUE(shown("Redundant Selection"));
    ok("Redundant Selection", "Escape");
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));
    click(kSimple, "okButton");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("typed"),
              "(((SNMP_TRAP=0) || (SNMP_TRAP=1) || (SNMP_TRAP=2) || (SNMP_TRAP=3) || (SNMP_TRAP=4) || (SNMP_TRAP=5) "
              "|| (SNMP_TRAP=6) || (SNMP_SPECIFIC=2[0-9]) || (SNMP_SPECIFIC=12)))  ");
}

// Delete in the event area drops the selected traps while others stay;
// an Equal choice with an empty object list asks, and OK of the question
// takes every object and stores.
TEST_F(SimpleEditor, EventAreaDeleteAndTheNothingSelectedQuestion) {
    qztest::writeFile(file_, rule("old", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "deleting");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(shown(kTraps));
    pick(kTraps, "entlist", 1, true);
    // Select All with nothing selected yet moves the lines as they stand:
    // 6 12, 2 0, 6 3.
    clickNth(kTraps, "removeButton", 1);
    click(kTraps, "okButton");
    ASSERT_TRUE(gone(kTraps));
    // OK selected acme's line: its traps show; the first goes.
    pick(kSimple, "trapList", 0);
    click(kSimple, "deleteeventButton");
    click(kSimple, "includeobjectsButton");
    click(kSimple, "okButton");
    ASSERT_TRUE(shown("Nothing Selected"));
    ok("Nothing Selected");
    ASSERT_TRUE(gone(kSimple));
    EXPECT_EQ(stored("deleting"), "((CLASS=1.3.6.1.4.1.32473 && ((SNMP_TRAP=2) || (SNMP_SPECIFIC=3))))  ");
}

// The compound editor's Save as writes the chosen file and leaves the
// current one as it was.
TEST_F(SimpleEditor, TheCompoundEditorsSaveAs) {
    const std::string other = dir_ + "/other.filters";
    qztest::writeFile(file_, rule("old", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_});
    ASSERT_TRUE(shown(kMain));
    click(kMain, "AddCompoundButton");
    ASSERT_TRUE(shown("Compound Filter Editor"));
    type("Compound Filter Editor", "compoundname", "elsewhere");
    type("Compound Filter Editor", "scrolledtext", "(SNMP_TRAP=1) || (SNMP_TRAP=2)");
    click("Compound Filter Editor", "saveasButton");
    choose(other);
    ASSERT_TRUE(gone("Compound Filter Editor"));
    EXPECT_EQ(qztest::readFile(other), "RuleName=elsewhere\nRuleContent=(SNMP_TRAP=1) || (SNMP_TRAP=2)\n");
    EXPECT_EQ(qztest::readFile(file_), rule("old", "", "PRESENT=SNMP_TRAP"));
}

// -r and -e on a simple rule: the editor is the program's window; a
// refused check keeps it, OK stores and ends the program with status 0.
TEST_F(SimpleEditor, TheOneRuleMode) {
    qztest::writeFile(file_, rule("one", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file_, "-r", "one", "-e"});
    ASSERT_TRUE(shown(kMain));
    EXPECT_EQ(read(kMain, "filternametext"), "one");
    type(kMain, "frequencytext", "x");
    type(kMain, "timeperiodtext", "5");
    click(kMain, "okButton");
    ASSERT_TRUE(shown("Invalid Number"));
    ok("Invalid Number");
    type(kMain, "frequencytext", "3");
    click(kMain, "okButton");
    EXPECT_EQ(ended(), 0);
    EXPECT_EQ(stored("one"), "PRESENT=SNMP_TRAP && (TIME_PERIOD=5 && THRESHOLD<=3)  ");
}

}  // namespace
