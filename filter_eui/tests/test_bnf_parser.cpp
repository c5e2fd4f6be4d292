// The parser library on small grammars of its own: rule texts and their
// rendering, markers, the left-recursion guard, the newline switch, undefined
// definitions and the order in which passes run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bnf_parser.h"

namespace {

int identifier(const char* t) {
    int n = 0;
    while ((t[n] >= 'a' && t[n] <= 'z')) ++n;
    return n ? n : -1;
}

// Every case builds rules under names of its own: definitions live for the process.
struct RenderCase {
    const char* name;
    const char* rule;
    const char* rendered;
};

TEST(ParserRules, RuleTextsSplitAndRenderAsTheyWereRead) {
    par_add_predef("Ident", identifier);
    const RenderCase cases[] = {
        {"two_alts", "a |", "a | "},
        {"escaped_bar", "a \\| b", "a \\| b"},
        {"markers", "<E#>x <E#3,2>y <E#7>z", "<E#>x<E#3,2>y<E#7>z"},
        {"token_and_def", "<Ident><two_alts>", "<Ident><two_alts>"},
        {"bars", "<E#4>\\|\\| <two_alts> | && <two_alts> | <Ident>", "<E#4>\\|\\|<two_alts> | &&<two_alts> | <Ident>"},
        {"lt", "<E#15>\\<= | >=", "<E#15>\\<= | >="},
        {"lowercase_token_name", "<ident>", "<ident>"},
    };
    for (const RenderCase& c : cases) {
        par_define_rule(c.name, c.rule);
        std::string out;
        EXPECT_GE(par_rule_text(c.name, out), 0) << c.name;
        EXPECT_EQ(out, c.rendered) << c.name;
    }
    std::string out = "x";
    EXPECT_EQ(par_rule_text("no_such_rule", out), -1);
    EXPECT_EQ(out, "");
    // "<ident>" names no token class (lower case), so it made a definition.
    EXPECT_GE(par_define_index("ident"), 0);
    EXPECT_EQ(par_define_name(100000), nullptr);
}

TEST(ParserRules, EscapedBarIsOneAlternativeOfThreeLiterals) {
    par_define_rule("one_alt", "a \\| b");
    par_set_root("one_alt");
    EXPECT_EQ(par_check_text("a|b"), 1);
    EXPECT_EQ(par_check_text("a | b"), 1);
    EXPECT_EQ(par_check_text("a"), 0);
    par_define_rule("empty_second", "a |");
    par_set_root("empty_second");
    EXPECT_EQ(par_check_text("a"), 1);
    // The empty alternative takes nothing, and no element follows to skip the blank.
    EXPECT_EQ(par_check_text(" "), 0);
}

struct CheckCase {
    const char* text;
    int ok;
    int code;
    int offset;
};

TEST(ParserChecks, MarkersChooseTheReport) {
    par_add_predef("Ident", identifier);
    // Severity 2 wins over severity-0 markers that point further right.
    par_define_rule("sev_root", "<E#3,2>x <sev_tail> | <E#5>x y z");
    par_define_rule("sev_tail", "<E#6>q");
    par_set_root("sev_root");
    par_set_backtracking(0);
    const CheckCase cases[] = {
        {"x q", 1, 0, -1},
        // The first alternative fails after its "x" with severity 2; the
        // severity-0 markers further right lose.
        {"x y w", 0, 3, 1},
        {"x", 0, 3, 1},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(par_check_text(c.text), c.ok) << c.text;
        EXPECT_EQ(par_error_code(), c.code) << c.text;
        int line, col, off;
        par_error_position(&line, &col, &off);
        EXPECT_EQ(off, c.offset) << c.text;
    }
    // <E#> takes the marker in force away: the failure reports nothing.
    par_define_rule("cleared", "<E#9><E#>a b");
    par_set_root("cleared");
    EXPECT_EQ(par_check_text("a c"), 0);
    EXPECT_EQ(par_error_code(), 0);
    int line, col, off;
    par_error_position(&line, &col, &off);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(off, -1);
}

// The check passes over an alternative whose first element cannot start at
// the text, with the blanks in front of the text skipped first, and keeps
// the marker an earlier alternative set in force through it, as the traced
// check (which starts every alternative) does: the same result and the same
// report either way.
TEST(ParserChecks, PassingOverAnAlternativeSkipsBlanksAndKeepsTheMarker) {
    // "c" is passed over at " c"'s blank unless the blank is skipped first;
    // the marker of the first alternative is still in force when the third
    // fails further right than the first did.
    par_define_rule("pass_root", "<E#5,1>a b | c | <pass_def> | a q r y");
    par_define_rule("pass_def", "d | e");
    par_set_root("pass_root");
    par_set_backtracking(0);
    struct PassCase {
        const char* text;
        int ok, code, offset;
    };
    const PassCase cases[] = {
        {" c", 1, 0, -1},
        {" \t e", 1, 0, -1},
        {"   d", 1, 0, -1},
        {" a b", 1, 0, -1},
        {"a q r z", 0, 5, 5},
        {" a q r z", 0, 5, 6},
        {" f", 0, 5, 1},
    };
    FILE* trace = std::fopen("/dev/null", "w");
    ASSERT_NE(trace, nullptr);
    for (const PassCase& c : cases)
        for (FILE* stream : {static_cast<FILE*>(nullptr), trace}) {
            SCOPED_TRACE(std::string(c.text) + (stream ? " (traced)" : ""));
            par_set_debug_stream(stream);
            EXPECT_EQ(par_check_text(c.text), c.ok);
            par_set_debug_stream(nullptr);
            EXPECT_EQ(par_error_code(), c.code);
            int line, col, off;
            par_error_position(&line, &col, &off);
            EXPECT_EQ(off, c.offset);
        }
    std::fclose(trace);
    par_set_backtracking(1);
}

TEST(ParserChecks, LeftRecursionGoesOneLevelDeep) {
    par_add_predef("Ident", identifier);
    par_define_rule("L", "<L>,<I> | <I>");
    par_define_rule("I", "<Ident>");
    par_set_root("L");
    par_set_backtracking(0);
    EXPECT_EQ(par_check_text("a, b"), 1);
    EXPECT_EQ(par_check_text("a, b, c"), 0);
    EXPECT_EQ(par_get_buffer_pos(), 4);
}

TEST(ParserChecks, NewlineCountsAsWhitespaceOnlyWhileSwitchedOn) {
    par_define_rule("nl", "a b");
    par_set_root("nl");
    EXPECT_EQ(par_get_newline_is_white(), 1);
    EXPECT_EQ(par_check_text("a\nb"), 1);
    par_set_newline_is_white(0);
    EXPECT_EQ(par_check_text("a\nb"), 0);
    EXPECT_EQ(par_check_text("a \tb"), 1);
    par_set_newline_is_white(1);
}

TEST(ParserChecks, UndefinedDefinitionFailsTheWholeCheck) {
    par_define_rule("uses_undefined", "<never_given> | a");
    par_set_root("uses_undefined");
    testing::internal::CaptureStderr();
    EXPECT_EQ(par_check_text("a"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("par_syntax_check: Undefined definition: <never_given>\n"), std::string::npos) << err;
}

TEST(ParserChecks, EmptyOrMissingTextKeepsThePreviousReport) {
    par_define_rule("kw", "<E#7>k");
    par_set_root("kw");
    EXPECT_EQ(par_check_text("z"), 0);
    EXPECT_EQ(par_error_code(), 7);
    EXPECT_EQ(par_check_text(""), 0);
    EXPECT_EQ(par_check_text(nullptr), 0);
    EXPECT_EQ(par_error_code(), 7);
    EXPECT_EQ(par_set_root("nothing_of_that_name"), -1);
}

TEST(ParserChecks, BackCheckingFindsAnotherSplitOfAnEarlierElement) {
    par_add_predef("Ident", identifier);
    // Ordered choice takes "ab" for <pre>; only back-checking tries "a".
    par_define_rule("bk_root", "<pre> b c");
    par_define_rule("pre", "a b | a");
    par_set_root("bk_root");
    par_set_backtracking(0);
    EXPECT_EQ(par_check_text("a b c"), 0);
    par_set_backtracking(1);
    EXPECT_EQ(par_check_text("a b c"), 1);
    par_set_backtracking(0);
}

// Passes: children first, results in element order.
std::vector<std::string> order;

int leafPass(par_pass* p) {
    order.push_back(std::string("tok:") + p->token);
    p->count = 1;
    p->result.num = static_cast<long>(order.size());
    return 0;
}

int nodePass(par_pass* p) {
    std::string line = std::string(p->name) + ":" + std::to_string(p->alternative);
    for (int i = 0; i < p->count; ++i) line += " " + std::to_string(p->results[i].num);
    order.push_back(line);
    p->count = 1;
    p->result.num = 100 + static_cast<long>(order.size());
    return 0;
}

int depthPass(par_pass* p) {
    order.push_back("depth " + std::to_string(par_nesting_depth("ex_root")));
    char* m = par_matched_text();
    order.push_back(std::string("matched ") + (m ? m : "(none)"));
    delete[] m;
    p->count = 0;
    return 0;
}

TEST(ParserPasses, ChildrenRunFirstAndResultsComeInElementOrder) {
    par_add_predef("Word", identifier);
    par_set_pass("Word", leafPass);
    par_define_rule("ex_root", "<ex_pair> ; <Word>");
    par_define_rule("ex_pair", "x <Word> | <Word> <ex_inner>");
    par_define_rule("ex_inner", "<Word>");
    par_set_pass("ex_root", nodePass);
    par_set_pass("ex_pair", nodePass);
    par_set_pass("ex_inner", depthPass);
    par_set_root("ex_root");
    par_set_backtracking(0);
    ASSERT_EQ(par_check_text("ab  cd ; ef"), 1);
    order.clear();
    par_pass result{};
    EXPECT_EQ(par_execute(&result), -1);
    const std::vector<std::string> want = {
        "tok:ab", "tok:cd", "depth 2", "matched cd", "ex_pair:1 1", "tok:ef", "ex_root:0 105 6",
    };
    EXPECT_EQ(order, want);
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(result.result.num, 107);
}

TEST(ParserPasses, MissingPassStopsWithItsMessage) {
    par_add_predef("Bare", identifier);
    par_define_rule("no_pass_root", "<Bare>");
    par_set_root("no_pass_root");
    ASSERT_EQ(par_check_text("ab"), 1);
    testing::internal::CaptureStderr();
    par_pass result{};
    EXPECT_EQ(par_execute(&result), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "par_execute_parse_tree: No function for <Bare>\n");
}

// A chain as deep as 100,000 levels checks and executes without the native stack.
int countPass(par_pass* p) {
    long n = 0;
    for (int i = 0; i < p->count; ++i) n += p->results[i].num;
    p->count = 1;
    p->result.num = n + (p->alternative == 0 ? 1 : 0);
    return 0;
}

TEST(ParserPasses, DeepRightRecursionChecksAndExecutes) {
    par_define_rule("chain", "x <chain> | <E#8>.");
    par_set_pass("chain", countPass);
    par_set_root("chain");
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "x ";
    std::string bad = text + "?";
    text += ".";
    ASSERT_EQ(par_check_text(text.c_str()), 1);
    par_pass result{};
    EXPECT_EQ(par_execute(&result), -1);
    EXPECT_EQ(result.result.num, 100000);
    EXPECT_EQ(par_check_text(bad.c_str()), 0);
    EXPECT_EQ(par_error_code(), 8);
    int line, col, off;
    par_error_position(&line, &col, &off);
    EXPECT_EQ(off, 200000);
}

struct Recogniser {
    const char* name;
    int (*fn)(const char*);
    const char* text;
    int want;
};

TEST(ParserRecognisers, SpareClassesTakeWhatTheySay) {
    const Recogniser cases[] = {
        {"SBYTE", par_predef_SBYTE, "-128", 4},     {"SBYTE", par_predef_SBYTE, "128", -1},
        {"SBYTE", par_predef_SBYTE, "127x", 3},     {"SHORT", par_predef_SHORT, "-32768", 6},
        {"SHORT", par_predef_SHORT, "32768", -1},   {"SHORT", par_predef_SHORT, "-", -1},
        {"DIGITS", par_predef_DIGITS, "0012a", 4},  {"DIGITS", par_predef_DIGITS, "a", -1},
        {"SQSTRING", par_predef_SQSTRING, "'a b'c", 5}, {"SQSTRING", par_predef_SQSTRING, "'a\n'", -1},
        {"BQSTRING", par_predef_BQSTRING, "`x`", 3}, {"NONIDSTART", par_predef_NONIDSTART, "1", 1},
        {"NONIDSTART", par_predef_NONIDSTART, "_", -1}, {"NONIDSTART", par_predef_NONIDSTART, "", -1},
    };
    for (const Recogniser& c : cases) EXPECT_EQ(c.fn(c.text), c.want) << c.name << " on " << c.text;
}

}  // namespace
