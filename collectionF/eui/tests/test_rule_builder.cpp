// The rule builder on its own: rule texts composed from the dialog's four
// definitions, the fit test of stored rules, and the dialog settings made
// from a stored rule, over a real object database that knows the fields.
#include <gtest/gtest.h>

#include <string>

#include "RuleBuilder.h"
#include "objdb_setup.h"
#include "qzwdb.h"
#include "zrrule.h"

namespace {

// The four lines use different numbers and letters, so the expected texts show which definition
// landed where. D2 alone has the capital "Attr" and blanks round its sign, and those blanks come
// through into the rule as ('b' = 2).
const char* const D1 = "Int attr:  'a'=1";
const char* const D2 = "Int Attr:  'b' = 2";
const char* const D3 = "Int attr:  'c'=3";
const char* const D4 = "Int attr:  'd'=4";

// A null argument becomes an empty string, which stands for a definition that is not filled in.
// Nots, group Nots and And boxes keep the values RuleDialogState starts with. The expected texts
// rely on these being no negation and And everywhere, so a test sets just what differs.
RuleDialogState state(const char* d1, const char* d2, const char* d3, const char* d4) {
    RuleDialogState s;
    const char* d[4] = {d1, d2, d3, d4};
    for (int i = 0; i < 4; ++i) s.defs[i] = d[i] ? d[i] : "";
    return s;
}

// The header picks the form and is dropped, while the text after it is kept as written: 'a' = 1
// keeps its blanks and "routers" its quotes. Attribute lines become a bare comparison, whereas the
// other kinds get IN, IN_SUBNET or IN_COLLECTION in front. The Not puts (! ) round the finished
// parentheses, giving (!('a' = 1)).
TEST(RuleComposer, OneDefinitionOfEachKindAndBothHeaderSpellings) {
    struct Case {
        const char* line;
        bool notFlag;
        const char* rule;
    } cases[] = {
        {"Int attr:  'a'=1", false, "('a'=1)"},
        {"Int Attr:  'a' = 1", true, "(!('a' = 1))"},
        {"String Attr:  'IP Hostname' ~ '10.1.*'", false, "('IP Hostname' ~ '10.1.*')"},
        {"Node List: '\"a\" \"b\"'", false, "(IN  '\"a\" \"b\"')"},
        {"Subnet: 172.16.0.0", false, "(IN_SUBNET 172.16.0.0)"},
        {"Kohort: \"routers\"", true, "(!(IN_COLLECTION \"routers\"))"},
        {"Kohort: routers", false, "(IN_COLLECTION routers)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rule, make_one_rule(c.notFlag, c.line)) << c.line;
}

// Index 0 to 3 of nots belongs to one definition each. groupNot[0] covers definitions 1 and 2,
// groupNot[1] covers 3 and 4. isAnd[0] joins the first pair, isAnd[2] the second, and isAnd[1]
// joins the two halves. False means Or.
TEST(RuleComposer, DialogSettingsGiveTheRuleText) {
    struct Case {
        const char* what;
        RuleDialogState s;
        const char* rule;
    };
    // A group Not acts on a lone definition just as the definition's own Not does: this gives
    // (!('a'=1)), and nots[3] in the next state gives (!('d'=4)).
    RuleDialogState one = state(D1, nullptr, nullptr, nullptr);
    one.groupNot[0] = true;
    RuleDialogState oneBottom = state(nullptr, nullptr, nullptr, D4);
    oneBottom.nots[3] = true;
    RuleDialogState pair = state(D1, D2, nullptr, nullptr);
    pair.isAnd[0] = false;
    pair.groupNot[0] = true;
    pair.nots[1] = true;
    // With one definition in each half, isAnd[1] is the box that counts. Definition 1 carries both
    // its own Not and the group Not, and neither cancels the other: the text keeps (!(!('a'=1))).
    RuleDialogState apart = state(D1, nullptr, D3, nullptr);
    apart.nots[0] = apart.nots[2] = true;
    apart.groupNot[0] = true;
    apart.isAnd[1] = false;
    RuleDialogState three = state(D1, D2, D3, nullptr);
    three.groupNot[1] = true;
    // isAnd[0] is set to Or here although definition 1 is empty. The expected text has no || in
    // it, which shows that a box without two definitions to join has no influence.
    RuleDialogState exchanged = state(nullptr, D2, D3, D4);
    exchanged.nots[1] = true;
    exchanged.groupNot[0] = true;
    exchanged.isAnd[0] = false;
    RuleDialogState four = state(D1, D2, D3, D4);
    four.isAnd[1] = false;
    RuleDialogState fourNot = state(D1, D2, D3, D4);
    fourNot.groupNot[1] = true;
    fourNot.nots[2] = true;
    // Each row holds its own copy of a state, so the settings above have to be complete before
    // this table is built. A change made to a state after this point would not reach the row.
    const Case cases[] = {
        {"none", state(nullptr, nullptr, nullptr, nullptr), ""},
        {"one under its group Not", one, "(!('a'=1))"},
        {"one in the bottom pair", oneBottom, "(!('d'=4))"},
        {"a pair with Or and its group Not", pair, "(!(('a'=1) || (!('b' = 2))))"},
        {"two in different pairs", apart, "((!(!('a'=1))) || (!('c'=3)))"},
        {"three, the pair on top", three, "((('a'=1) && ('b' = 2)) && (!('c'=3)))"},
        // Definitions 3 and 4 become the pair with the bottom settings;
        // definition 2 keeps its own Not under the top group Not.
        {"three, the pairs exchanged", exchanged, "((('c'=3) && ('d'=4)) && (!(!('b' = 2))))"},
        {"four", four, "((('a'=1) && ('b' = 2)) || (('c'=3) && ('d'=4)))"},
        {"four with a group Not", fourNot, "((('a'=1) && ('b' = 2)) && (!((!('c'=3)) && ('d'=4))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rule, composeDialogRule(c.s)) << c.what;
}

TEST(RuleComposer, LongDefinitionsAreComposedWhole) {
    // Near the daemon's limit the text is built without a fixed buffer.
    std::string value(490, 'x');
    // Without its header the definition is 506 characters: 13 for the quoted field name, 1 for the
    // sign, 2 quotes and the 490 of the value. Four of them make 2024 before any parentheses,
    // which is why the size check below can ask for more than 2000.
    std::string line = "String attr:  'IP Hostname'='" + value + "'";
    RuleDialogState s = state(line.c_str(), line.c_str(), line.c_str(), line.c_str());
    std::string rule = composeDialogRule(s);
    EXPECT_GT(rule.size(), 2000u);
    size_t copies = 0;
    // The search goes on one character after each find, so a run of exactly 490 counts once, a run
    // cut short counts as none and a run one longer would count twice. The total of 4 therefore
    // checks the length of the copies as well as their number.
    for (size_t at = rule.find(value); at != std::string::npos; at = rule.find(value, at + 1)) ++copies;
    EXPECT_EQ(4u, copies);
}

// The parse resolves field names against the object database, so these tests need one with the
// fields their rules mention. Googletest builds a new fixture for each test, which means the
// database is opened and closed again every time and no test sees fields left by another.
class StoredRules : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, though TearDown still runs. A new
    // rule in the tables below that uses another field needs that field created here, since an
    // unknown name such as nosuchfield gives -1 in FitTest.
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        for (const char* f : {"a", "b", "c", "d", "e"}) ASSERT_NE(0u, QZwDbCreateField(f, qzwIntField, 0));
        ASSERT_NE(0u, QZwDbCreateField("IP Hostname", qzwStringField, 0));
        ASSERT_NE(0u, QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD));
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
        ASSERT_NE(0u, status);
        char* names[] = {const_cast<char*>("Unknown"), const_cast<char*>("Normal"),
                         const_cast<char*>("Acknowledged"), const_cast<char*>("Critical")};
        // The count has to agree with the number of entries in names, so a status added above
        // needs a higher number here.
        QZwEnumConstants c{4, names};
        ASSERT_EQ(0, QZwDbSetEnumConstants(status, &c));
    }
    void TearDown() override { QZwDone(); }
};

// The result is 1 for a rule the dialog can show, 0 for an empty one and -1 for everything else. A
// syntax error and a valid rule of the wrong shape both give -1, so a row expecting -1 does not
// tell which of the two was met. The shape has room for four conditions in two pairs: five
// conditions joined by && are refused, and so is one Not spanning three.
TEST_F(StoredRules, FitTest) {
    struct Case {
        const char* rule;
        int fits;
    } cases[] = {
        {"", 0},
        {"a = 1", 1},
        {"!(!(a = 1)) && b = 2", 1},
        {"!(!(a = 1 && b = 2))", 1},
        {"!(a = 1 && b = 2) || (c = 3 && d = 4)", 1},
        // The NOT is preceded in postorder by two AND nodes.
        {"(a = 1 && b = 2) || !(c = 3 && d = 4)", -1},
        {"a = 1 && b = 2 && c = 3 && d = 4 && e = 5", -1},
        // A leaf under three AND nodes.
        {"a = 1 && (b = 2 && (c = 3 && d = 4))", -1},
        {"'IP Hostname' ~ '10.67.*.*'", 1},
        {"'IP Hostname' ~ '*.1.2.3'", -1},
        {"'IP Hostname' = ''", -1},
        {"IN_COLLECTION routers || IN  '\"x\"'", 1},
        {"!(a = 1 && b = 2 && c = 3)", -1},
        {"a = = 1", -1},
        {"nosuchfield = 1 ((", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fits, check_rule(c.rule)) << c.rule;
}

// The parse the editor and the daemon share: a pattern that would exhaust
// the compiler is refused as one that does not compile (19), and the fault
// is named; a copy of a node with a good pattern compiles it again.
TEST_F(StoredRules, PatternsThatWouldExhaustTheCompilerAreRefusedByTheParse) {
    struct Case {
        const char* rule;
        int code;
        const char* fault;
    } cases[] = {
        {"'IP Hostname' ~ 'a++++++++++++++++++++'", 19,
         "pattern \"a++++++++++++++++++++\": a repetition operator applies to another one"},
        {"a = 1 && 'IP Hostname' !~ '(x*)*y'", 19,
         "pattern \"(x*)*y\": a repetition operator applies to a group that holds one"},
        {"'IP Hostname' ~ 'ab[c'", 19, "pattern \"ab[c\": not a valid regular expression"},
        {"'IP Hostname' ~ '^core-(ab|cd)+[0-9]*'", 0, ""},
    };
    // The tree is declared inside the loop so that each rule is parsed into an empty one.
    for (const Case& c : cases) {
        RuleTree t;
        EXPECT_EQ(c.code, zrRuleParse(c.rule, t)) << c.rule;
        // The fault text is read straight after the parse it belongs to. The row that compiles
        // comes last and expects an empty text, which also checks that the fault of the row before
        // it does not linger.
        EXPECT_STREQ(c.fault, zrRulePatternFault()) << c.rule;
    }
    RuleTree t;
    ASSERT_EQ(0, zrRuleParse("'IP Hostname' ~ '^core-(ab|cd)+'", t));
    // The original stays alive beside the copy while the copy's pattern is used, so the two trees
    // must not share a compiled pattern that both would release.
    RuleTree copy(t);
    RuleNode* n = nullptr;
    // The rule is a single condition, so the root is the leaf that holds the pattern and no
    // further cursor move is needed.
    ASSERT_TRUE(copy.SetCursorToRoot());
    ASSERT_TRUE(copy.PointToCurrent(n));
    ASSERT_NE(nullptr, n->regex);
    // regexec returns 0 for a match. The group takes "ab" and then "cd", and the 7 left over does
    // no harm because the pattern has no end anchor.
    EXPECT_EQ(0, regexec(n->regex, "core-abcd7", 0, nullptr, 0));
}

// Where a condition lands depends on its negations. In a = 1 || !(b = 2) each condition has at
// most one, so both fit in the top pair with isAnd[0] false. In !(!(a = 1)) && b = 2 the first
// condition needs its own Not and the group Not, so it takes the top half alone and b moves to
// definition 3, joined by isAnd[1]. Boxes that join nothing stay true.
TEST_F(StoredRules, FillingsOfOneToFourDefinitions) {
    struct Case {
        const char* rule;
        const char* defs[4];
        bool nots[4];
        bool groupNot[2];
        bool isAnd[3];
    } cases[] = {
        {"a = 1", {"Int attr:  'a'=1", "", "", ""}, {false, false, false, false}, {false, false}, {true, true, true}},
        {"!(!(a = 1))", {"Int attr:  'a'=1", "", "", ""}, {true, false, false, false}, {true, false}, {true, true, true}},
        {"a = 1 || !(b = 2)",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "", ""},
         {false, true, false, false},
         {false, false},
         {false, true, true}},
        {"!(!(a = 1)) && b = 2",
         {"Int attr:  'a'=1", "", "Int attr:  'b'=2", ""},
         {true, false, false, false},
         {true, false},
         {true, true, true}},
        // One negation shown where the rule has two.
        {"!(!(a = 1 && b = 2))",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "", ""},
         {false, false, false, false},
         {true, false},
         {true, true, true}},
        {"a = 1 || !(b = 2 || c = 3)",
         {"Int attr:  'a'=1", "", "Int attr:  'b'=2", "Int attr:  'c'=3"},
         {false, false, false, false},
         {false, true},
         {true, false, false}},
        {"!(a = 1 || b = 2) && !(c = 3)",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "Int attr:  'c'=3", ""},
         {false, false, true, false},
         {true, false},
         {false, true, true}},
        {"!(a = 1 && b = 2) || (c = 3 || !(d = 4))",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "Int attr:  'c'=3", "Int attr:  'd'=4"},
         {false, false, false, true},
         {true, false},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        // The fit test comes first because the filling is meant for rules that pass it. Being an
        // ASSERT, it ends the whole test at the first rule that does not fit, while the EXPECTs
        // below report every differing setting.
        ASSERT_EQ(1, check_rule(c.rule)) << c.rule;
        RuleDialogState s;
        ASSERT_TRUE(dialogStateOfRule(c.rule, s)) << c.rule;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.defs[i], s.defs[i]) << c.rule << " definition " << i + 1;
            EXPECT_EQ(c.nots[i], s.nots[i]) << c.rule << " Not " << i + 1;
        }
        for (int i = 0; i < 2; ++i) EXPECT_EQ(c.groupNot[i], s.groupNot[i]) << c.rule << " group Not " << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.isAnd[i], s.isAnd[i]) << c.rule << " box " << i;
    }
}

// Lines are rebuilt from the parsed leaf, not copied from the rule: a >= 7 comes back with a
// quoted name and no blanks, as 'a'>=7. A subnet given by two numbers keeps the three dots of a
// full address, so 172.16 becomes "172.16..". A rule of one leaf fills the first definition, the
// only one compared here.
TEST_F(StoredRules, DefinitionLinesOfLeaves) {
    struct Case {
        const char* rule;
        const char* line;
    } cases[] = {
        {"isRouter != true", "Bool attr:  'isRouter'=True"},
        {"'IP Status' = 'Critical'", "List attr:  'IP Status'='Critical'"},
        {"'IP Hostname' ~ '10.1.*'", "String attr:  'IP Hostname'~'10.1.*'"},
        {"'IP Hostname' !~ 'gw.*'", "String attr:  'IP Hostname'!~'gw.*'"},
        {"a >= 7", "Int attr:  'a'>=7"},
        {"IN_SUBNET 172.16", "Subnet: 172.16.."},
        {"IN_COLLECTION \"routers\"", "Kohort: routers"},
        {"IN  '\"a\" \"b\"'", "Node List: '\"a\" \"b\"'"},
        {"IN \"'a' 'b'\"", "Node List: 'a' 'b'"},
    };
    for (const Case& c : cases) {
        RuleDialogState s;
        ASSERT_TRUE(dialogStateOfRule(c.rule, s)) << c.rule;
        EXPECT_EQ(c.line, s.defs[0]) << c.rule;
    }
}

TEST_F(StoredRules, ComposedRulesReadBackIntoTheSameSettings) {
    // The lines are written exactly as the filling writes them, because they are compared as text
    // at the end. D2 would not do: its 'b' = 2 would come back as 'b'=2 under the header "Int
    // attr:".
    RuleDialogState s = state("Int attr:  'a'=1", "Bool attr:  'isRouter'=True", "Int attr:  'c'=3",
                              "String attr:  'IP Hostname'~'10.1.*'");
    s.isAnd[1] = false;
    s.nots[3] = true;
    // Moving this Not to the second pair would give the shape (a && b) || !(c && d), for which
    // FitTest expects -1, and the check below would stop the test.
    s.groupNot[0] = true;
    std::string rule = composeDialogRule(s);
    ASSERT_EQ(1, check_rule(rule.c_str())) << rule;
    RuleDialogState back;
    ASSERT_TRUE(dialogStateOfRule(rule.c_str(), back));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.defs[i], back.defs[i]);
        EXPECT_EQ(s.nots[i], back.nots[i]);
    }
    EXPECT_EQ(s.groupNot[0], back.groupNot[0]);
    EXPECT_EQ(s.groupNot[1], back.groupNot[1]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.isAnd[i], back.isAnd[i]);
}

}  // namespace
