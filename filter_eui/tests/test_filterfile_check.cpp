// What a filter file says against what the access layer reads from it: each
// kind of flaw named by its line, the rules that do not parse marked, and
// the shipped samples clean.
#include <gtest/gtest.h>

#include <string>

#include "filterfile_check.h"
#include "qztest.h"

namespace {

std::string rule(const std::string& name, const std::string& content) {
    return "RuleName=" + name + "\nRuleDescription=d\nRuleContent=" + content + "\n";
}

struct Case {
    const char* what;
    std::string text;
    int line;              // of the one problem; 0 for none
    const char* phrase;    // in its text
    std::string bad;       // the rule left out of the list, or ""
    size_t count = 1;      // problems found, the first one checked
};

TEST(FilterFileCheck, EachFlawIsNamedByItsLine) {
    const std::string good = rule("good", "PRESENT=SNMP_TRAP");  // lines 1-3
    const Case cases[] = {
        {"clean", good + rule("other", "(IP_ADDR=10.1.2.3) || (IP_ADDR=gw1)"), 0, "", ""},
        {"content over lines", good + "RuleName=multi\nRuleContent=(IP_ADDR=a) ||\n(IP_ADDR=b)\n", 0, "", ""},
        {"syntax error", good + rule("broken", "(IP_ADDR=10.1.2.3"), 6, "broken", "broken"},
        {"error on the content's third line",
         good + "RuleName=deep\nRuleContent=(IP_ADDR=a) ||\n(IP_ADDR=b) ||\n(IP_ADDR c)\n", 7, "deep", "deep"},
        {"no content", good + "RuleName=empty\nRuleDescription=x\n", 4, "no RuleContent", "empty"},
        {"blank after the name", good + "RuleName=spaced \nRuleContent=PRESENT=SNMP_TRAP\n", 4, "more than the name",
         "spaced"},
        // Its content then ends in the carriage return too.
        {"carriage return", good + "RuleName=dos\r\nRuleContent=PRESENT=SNMP_TRAP\r\n", 4, "more than the name",
         "dos", 2},
        {"text in front", "# my filters\n" + good, 1, "outside any rule", ""},
        {"stray line in a rule", "RuleName=good\nnonsense\nRuleContent=PRESENT=SNMP_TRAP\n", 2, "no field", ""},
        {"name given twice", good + rule("good", "PRESENT=SNMP_TRAP"), 4, "line 1 is used", ""},
        {"name too long", rule(std::string(128, 'n'), "PRESENT=SNMP_TRAP"), 1, "too long", std::string(128, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilterFileCheck check = checkFilterText(c.text);
        if (c.line == 0) {
            EXPECT_TRUE(check.problems.empty()) << describeProblems(check);
        } else {
            ASSERT_EQ(check.problems.size(), c.count) << describeProblems(check);
            EXPECT_EQ(check.problems[0].line, c.line);
            EXPECT_NE(check.problems[0].what.find(c.phrase), std::string::npos) << check.problems[0].what;
            EXPECT_NE(describeProblems(check).find("line " + std::to_string(c.line) + ": "), std::string::npos);
        }
        if (c.bad.empty())
            EXPECT_TRUE(check.badRules.empty());
        else
            EXPECT_EQ(check.badRules, std::set<std::string>{c.bad});
        // The good rule in front stays listed whatever follows it.
        EXPECT_EQ(check.badRules.count("good"), 0u);
    }
}

TEST(FilterFileCheck, ALongListIsCutWithACount) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "RuleName=r" + std::to_string(i) + "\nRuleContent=(\n";
    const FilterFileCheck check = checkFilterText(text);
    EXPECT_EQ(check.problems.size(), 30u);
    EXPECT_EQ(check.badRules.size(), 30u);
    const std::string shown = describeProblems(check, 5);
    EXPECT_NE(shown.find("line 10: "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("line 12: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("and 25 more"), std::string::npos) << shown;
}

TEST(FilterFileCheck, TheShippedSamplesAreClean) {
    const FilterFileCheck check = checkFilterFile(FILTER_TESTS_DIR "/../conf/filter.samples");
    EXPECT_TRUE(check.problems.empty()) << describeProblems(check);
    EXPECT_TRUE(checkFilterFile("/nonexistent/filters").problems.empty());
}

}  // namespace
