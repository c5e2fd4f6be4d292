// The filter language: which texts are simple and compound filters, the
// error codes with their offsets, lines and columns, the fields the passes
// take out, the error texts with and without a catalogue, and texts far
// larger than any editor writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter_lang.h"
#include "qztest.h"
#include "require.h"

namespace {

// One text with what both checks must say of it. Code and place belong to the compound check; a
// valid row has code 0 and -1 for all three position numbers. The row of three blanks shows where
// the two forms part: the simple form takes it, the compound form refuses it with code 3 behind
// the last blank.
struct SyntaxCase {
    const char* text;
    int simple;    // filter_from_text
    int compound;  // filter_check_text
    int code;      // of the compound check
    int offset, line, column;
};

TEST(FilterGrammar, SimpleAndCompoundChecksReportCodeAndPlace) {
    const SyntaxCase cases[] = {
        {"PRESENT=SNMP_TRAP", 1, 1, 0, -1, -1, -1},
        {"  PRESENT = SNMP_TRAP \n", 1, 1, 0, -1, -1, -1},
        {"(CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1))", 1, 1, 0, -1, -1, -1},
        {"CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1)", 0, 1, 0, -1, -1, -1},
        {"CLASS = 1.3.6.1.4.1.2", 0, 1, 0, -1, -1, -1},
        {"   ", 1, 0, 3, 3, 1, 3},
        {"CLASS = 1.3.6 && FOO", 0, 0, 3, 17, 1, 17},
        {"CLASS = 1.3.6 FOO", 0, 0, 7, 14, 1, 14},
        {"LOGGED_TIME >= 1:2:99:10:5", 0, 0, 19, 26, 1, 26},
        {"LOGGED_TIME >= 300:1:1:1:1:1", 0, 0, 10, 15, 1, 15},
        {"CLASS = 1.3\n&& IP_ADDR = 1.2.3.4\n&& FOO", 0, 0, 3, 36, 3, 3},
        {"(PRESENT = SNMP_TRAP", 0, 0, 4, 20, 1, 20},
        {"SNMP_TRAP = x", 0, 0, 1, 11, 1, 11},
        {"IP_ADDR = 10.1.2.300", 0, 0, 11, 17, 1, 17},
        {"IP_ADDR = 1.2.3.*|| IP_ADDR = 1.2.3.4", 0, 0, 11, 16, 1, 16},
        {"(IP_ADDR = 10.67.[1-5].*)", 1, 1, 0, -1, -1, -1},
        {"PRESENT = FOO", 0, 0, 8, 10, 1, 10},
        {"FDN = /1.2 = INT 5;3 = STRING \"a b\" FDN = /4 = OID 1.2", 0, 1, 0, -1, -1, -1},
        {"FDN = 1", 0, 0, 16, 6, 1, 6},
        {"FDN = /1 = FOO", 0, 0, 17, 11, 1, 11},
        {"FDN = /1 = STRING \"ab", 0, 0, 18, 18, 1, 18},
        {"FilterName = 9x", 0, 0, 14, 13, 1, 13},
        {"FilterFile = \x01", 0, 0, 13, 13, 1, 13},
        {"FilterName = other && FilterFile=/usr/QZ/conf/f", 0, 1, 0, -1, -1, -1},
        {"EVENT_TIME >= 1:2:3:4:5:6 || !EVENT_TYPE = 1.2", 0, 1, 0, -1, -1, -1},
        {"THRESHOLD > 3", 0, 0, 15, 10, 1, 10},
        {"TIME_PERIOD = x", 0, 0, 6, 14, 1, 14},
        {"(THRESHOLD >= 3", 0, 0, 4, 15, 1, 15},
        {"CLASS = 1.", 0, 0, 5, 10, 1, 10},
    };
    for (const SyntaxCase& c : cases) {
        // Both checks write the same report, so the simple one has to run first: the code and
        // place read below must be those of the compound check.
        EXPECT_EQ(filter_from_text("n", "d", c.text, nullptr), c.simple) << c.text;
        EXPECT_EQ(filter_check_text("n", "d", c.text, nullptr), c.compound) << c.text;
        EXPECT_EQ(par_error_code(), c.code) << c.text;
        int line = 0, column = 0, offset = 0;
        par_error_position(&line, &column, &offset);
        EXPECT_EQ(offset, c.offset) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
    }
}

// The check passes over a definition or an alternative that cannot start
// with the characters at hand, counting it as tried; with a trace stream set
// it takes every one the long way. Both must agree on each text, valid or
// not: the result, the length matched, the whole report, and where the bound
// on the definitions entered stops a text that nests without end.
TEST(FilterGrammar, PassingOverAgreesWithTheTracedCheck) {
    std::vector<std::string> texts = {
        "PRESENT=SNMP_TRAP",
        "CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1)",
        "(CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1))",
        "!(IP_ADDR = 10.0.0.1 || IP_ADDR = host1 || IP_ADDR = 1.2.3.*)",
        "SNMP_TRAP = 3 || LOGGED_TIME >= 1:2:97:10:5:0 && EVENT_TYPE = 1.2",
        "CLASS = 1.3.6 && FOO",
        "CLASS = 1.3.6 FOO",
        "LOGGED_TIME >= 1:2:99:10:5",
        "(PRESENT = SNMP_TRAP",
        "PRESENT = FOO",
        "FDN = /1 = FOO",
        "THRESHOLD > 3",
        "(THRESHOLD >= 3",
        "(TIME_PERIOD = 5 && THRESHOLD >= 2)",
        "CLASS = 1.",
        "!!(IP_ADDR = 1.2.3.4",
        "   ",
    };
    // Nested negations: a valid term inside, and a text the bound stops.
    std::string nested;
    // A round adds 40 negations, a closed group and one open parenthesis, 75 characters together.
    // Six rounds leave six parentheses open, which the callers close after the inner term; with
    // the valid term the whole text is 450 + 19 + 6 = 475 characters.
    for (int i = 0; i < 6; ++i) nested += std::string(40, '!') + "(CLASS = 1.2 && (SNMP_TRAP=4)) || (";
    texts.push_back(nested + "PRESENT = SNMP_TRAP" + std::string(6, ')'));
    texts.push_back(nested + "!!!IFI" + std::string(6, ')'));
    // Only the path that a set trace stream switches on matters here, so its output is thrown
    // away.
    FILE* trace = std::fopen("/dev/null", "w");
    ASSERT_NE(trace, nullptr);
    // Runs one check of one text and gathers everything the two paths must agree on. The traced
    // and the untraced run differ in nothing but the stream.
    auto outcome = [](const std::string& text, bool simple, FILE* stream) {
        par_set_debug_stream(stream);
        // Value-initialised, so that the free below has defined members to work on whichever check
        // ran and however it ended.
        ParsedFilter f{};
        int ok = simple ? filter_from_text("n", "d", text.c_str(), &f) : filter_check_text("n", "d", text.c_str(), &f);
        // The stream is a setting of the parser, not of this call. Left in place it would trace
        // later checks too, and would dangle once the file is closed at the end of the test.
        par_set_debug_stream(nullptr);
        filter_free_fields(&f);
        const par_error_rec& r = par_error_report();
        int offset = 0;
        par_error_position(nullptr, nullptr, &offset);
        // One vector of long lets a single comparison cover result, matched length, report and
        // offset, and print them all side by side when they differ. The report is a reference, so
        // its values are copied here before the next check can change them.
        return std::vector<long>{ok, par_get_buffer_pos(), r.code, r.severity, r.definition, r.alternative, offset};
    };
    // 19 texts in two forms, each with and without the trace: 38 comparisons from 76 checks.
    for (const std::string& text : texts)
        for (bool simple : {false, true})
            EXPECT_EQ(outcome(text, simple, nullptr), outcome(text, simple, trace)) << text << (simple ? " (simple)" : "");
    std::fclose(trace);
}

// A text can be a valid compound filter and still not have the simple form. The result is then 0
// while the code stays 0 and the offset -1, so a caller has to go by the result and can't take
// code 0 for success.
TEST(FilterGrammar, SimpleFailureWithoutMarkerReportsNothing) {
    EXPECT_EQ(filter_from_text("n", "d", "CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1)", nullptr), 0);
    EXPECT_EQ(par_error_code(), 0);
    int line, column, offset;
    par_error_position(&line, &column, &offset);
    EXPECT_EQ(offset, -1);
}

// The parsed filter borrows the name and text it is given: the comparisons below are between
// pointers, not contents. The caller's strings must therefore outlive the filter.
TEST(FilterGrammar, ValidCheckKeepsCallerPointersAndFailureClearsThem) {
    ParsedFilter f;
    const char* name = "n";
    const char* text = "PRESENT=SNMP_TRAP";
    ASSERT_EQ(filter_check_text(name, "desc", text, &f), 1);
    EXPECT_EQ(f.name, name);
    EXPECT_EQ(f.text, text);
    // The same structure is used again on purpose: a refused text has to wipe the pointers left by
    // the accepted one.
    EXPECT_EQ(filter_check_text(name, "desc", "(", &f), 0);
    EXPECT_EQ(f.text, nullptr);
    EXPECT_EQ(f.name, nullptr);
    // An empty text is not examined: the report of the check before stays.
    int code = par_error_code();
    EXPECT_EQ(filter_check_text(name, "desc", "", &f), 0);
    EXPECT_EQ(par_error_code(), code);
}

// ---- the fields of simple filters ----

std::string describe(const ParsedFilter& f) {
    // Everything goes into one line so that a mismatch shows the whole filter. An exclamation mark
    // behind a count is the exclude flag, and each class stands in brackets with its traps: class
    // 1.2 with generic trap 3 and an excluded list reads classes=1! [1.2 3].
    std::string s = "valid=" + std::to_string(f.valid);
    s += " classes=" + std::to_string(f.class_count) + (f.class_exclude ? "!" : "");
    for (int i = 0; i < f.class_count; ++i) {
        s += " [" + std::string(f.classes[i].enterprise);
        for (int t = 0; t < f.classes[i].trap_count; ++t) {
            s += " " + std::to_string(f.classes[i].traps[t].generic);
            // A trap given by SNMP_TRAP has a null specific and prints its generic number alone,
            // while SNMP_SPECIFIC=5 prints as 6/5.
            if (f.classes[i].traps[t].specific) s += "/" + std::string(f.classes[i].traps[t].specific);
        }
        s += "]";
    }
    s += " addresses=" + std::to_string(f.address_count) + (f.address_exclude ? "!" : "");
    for (int i = 0; i < f.address_count; ++i) s += " " + std::string(f.addresses[i]);
    // The two time bounds are null when the filter has none, and are then left out instead of
    // printed empty.
    if (f.logged_from) s += " from=" + std::string(f.logged_from);
    if (f.logged_to) s += " to=" + std::string(f.logged_to);
    s += " threshold=" + std::to_string(f.threshold_compare) + "," + std::to_string(f.threshold_count);
    s += " period=" + std::to_string(f.period);
    return s;
}

// The expected fields are given for refused texts too, since a refusal can come after some fields
// were already taken: THRESHOLD <= 2 && THRESHOLD >= 3 returns 0 and still shows threshold=1,3.
struct FieldCase {
    const char* text;
    int result;
    const char* fields;
};

TEST(FilterPasses, SimpleFiltersComeApartIntoTheirFields) {
    // Supplies the enterprise name for trap lists that stand without a CLASS, so (SNMP_TRAP=1 ||
    // SNMP_TRAP=2) comes back as [ALL 1 2]. It is set here because the expected strings depend on
    // it. The rows also pin the conversions: 01.003.6 becomes 1.3.6, SNMP_TRAP=6 becomes -5555, >=
    // is stored as 1, and a trap number too large for an int stops at 2147483647.
    all_of_them = "ALL";
    const FieldCase cases[] = {
        {"PRESENT=SNMP_TRAP", 1, "valid=1 classes=0 addresses=0 threshold=0,0 period=0"},
        {"!(CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_SPECIFIC=5))", 1,
         "valid=1 classes=1! [1.3.6.1.4.1.2 -5555 6/5] addresses=0 threshold=0,0 period=0"},
        {"(SNMP_TRAP=1 || SNMP_TRAP=2)", 1, "valid=1 classes=1 [ALL 1 2] addresses=0 threshold=0,0 period=0"},
        {"(CLASS = 01.003.6)", 1, "valid=1 classes=1 [1.3.6] addresses=0 threshold=0,0 period=0"},
        {"(IP_ADDR = 10.0.0.1 || IP_ADDR = hostA)", 1,
         "valid=1 classes=0 addresses=2 10.0.0.1 hostA threshold=0,0 period=0"},
        {"!(IP_ADDR = 010.0.0.1 || (IP_ADDR = 10.67.[1-5].*) || IP_ADDR = b)", 1,
         "valid=1 classes=0 addresses=3! 10.0.0.1 10.67.[1-5].* b threshold=0,0 period=0"},
        {"(IP_ADDR = a) && (IP_ADDR = b || IP_ADDR = c)", 0, "valid=0 classes=0 addresses=0 threshold=0,0 period=0"},
        {"(TIME_PERIOD=10 && THRESHOLD >=5)", 1, "valid=1 classes=0 addresses=0 threshold=1,5 period=10"},
        {"LOGGED_TIME >= 1:2:3:4:5:6 && LOGGED_TIME <= 7:8:9:10:11:12", 1,
         "valid=1 classes=0 addresses=0 from=1:2:3:4:5:6 to=7:8:9:10:11:12 threshold=0,0 period=0"},
        {"LOGGED_TIME >= 1:2:3:4:5:6 && LOGGED_TIME >= 7:8:9:10:11:12", 0,
         "valid=0 classes=0 addresses=0 threshold=0,0 period=0"},
        {"THRESHOLD >= 0 && THRESHOLD >= 3", 1, "valid=1 classes=0 addresses=0 threshold=1,3 period=0"},
        {"THRESHOLD <= 2 && THRESHOLD >= 3", 0, "valid=0 classes=0 addresses=0 threshold=1,3 period=0"},
        {"TIME_PERIOD=1 && TIME_PERIOD=2", 0, "valid=0 classes=0 addresses=0 threshold=0,0 period=2"},
        {"((CLASS = 1.2 && (SNMP_TRAP=3)) || (SNMP_SPECIFIC=7.*)) && (CLASS = 4)", 1,
         "valid=1 classes=3 [1.2 3] [ALL 6/7.*] [4] addresses=0 threshold=0,0 period=0"},
        {"(SNMP_TRAP=-2 || (SNMP_TRAP=99999999999999999999))", 1,
         "valid=1 classes=1 [ALL -2 2147483647] addresses=0 threshold=0,0 period=0"},
    };
    for (const FieldCase& c : cases) {
        // Left uninitialised: the call has to fill every member read by describe, on refusal as
        // well.
        ParsedFilter f;
        EXPECT_EQ(filter_from_text("n", "d", c.text, &f), c.result) << c.text;
        EXPECT_EQ(describe(f), c.fields) << c.text;
        // Refused filters are freed in the same way as accepted ones.
        filter_free_fields(&f);
    }
}

// ---- texts of the error codes ----

struct TextCase {
    const char* text;
    const char* message;
};

// Rows are found by the error they provoke, not by number. The first one is valid and shows that
// code 0 has a text as well.
const TextCase kTexts[] = {
    {"PRESENT=SNMP_TRAP", "No error"},
    {"SNMP_TRAP = x", "= expected"},
    {"(PRESENT = SNMP_TRAP ]", "&& or || expected"},
    {"FOO", "valid keyword expected"},
    {"CLASS = x", "expecting a number (dot notation)"},
    {"LOGGED_TIME >= 300:1:1:1:1:1", "Invalid time constant, expecting dd:mm:yy:hh:mm:ss"},
    {"IP_ADDR = 10.1.2.300", "Value between 0 and 255 expected"},
    {"LOGGED_TIME >= 1:2", ": expected"},
};

TEST(FilterErrorTexts, DefaultsWithoutACatalogue) {
    for (const TextCase& c : kTexts) {
        // The result is ignored because valid and refused texts are mixed; the message is taken
        // from the report this call leaves behind.
        filter_check_text("n", "d", c.text, nullptr);
        EXPECT_STREQ(app_par_error_text(), c.message) << c.text;
    }
    // A code without a text of its own.
    par_set_root("valid_content");
    // Drives the parser directly from the root chosen above, without the filter functions, so that
    // the stop that follows leaves code -1 in the report.
    par_check_text("x");
    par_stop_execution();
    EXPECT_STREQ(app_par_error_text(), "Undefined parser error (-1)");
    // The same catalogue text, the same pointer, every time.
    EXPECT_EQ(_filteredMsg(1, 121, "valid keyword expected"), _filteredMsg(1, 121, "other"));
    // Message number 0 gives back the default passed by the caller.
    EXPECT_STREQ(_filteredMsg(1, 0, "zero"), "zero");
}

TEST(FilterErrorTexts, FromAGencatCatalogue) {
    std::string dir = qztest::makeTempDir("filtercat");
    qztest::writeFile(dir + "/filtered.msg",
                      "$set 1\n119 = fehlt\n121 gueltiges Schluesselwort erwartet\n136 : fehlt\n");
    qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/filtered.cat", dir + "/filtered.msg"});
    QZTEST_REQUIRE(r.exitCode() == 0, "gencat", r.err);
    // catopen puts the catalogue's name in place of %N, which leads it to the file just built. The
    // variable must be set before the first message is asked for in this test.
    setenv("NLSPATH", (dir + "/%N").c_str(), 1);
    filter_check_text("n", "d", "FOO", nullptr);
    EXPECT_STREQ(app_par_error_text(), "gueltiges Schluesselwort erwartet");
    filter_check_text("n", "d", "SNMP_TRAP = x", nullptr);
    EXPECT_STREQ(app_par_error_text(), "= fehlt");
    filter_check_text("n", "d", "CLASS = x", nullptr);
    EXPECT_STREQ(app_par_error_text(), "expecting a number (dot notation)");  // not in the catalogue
}

TEST(FilterErrorTexts, ReportNamesTheRuleAsRendered) {
    filter_check_text("n", "d", "(PRESENT = SNMP_TRAP", nullptr);
    // Capture starts after the check, so that it holds only what the report itself prints. In the
    // rendered rule the literal bars appear as \|\|, because a bare bar separates the
    // alternatives.
    testing::internal::CaptureStderr();
    EXPECT_EQ(par_report_error(), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "app_par_error:Error 4 occurred.  Severity: 0.\n"
              "app_par_error:BNF rule that failed: more_vcontent ::= <E#4>\\|\\|<valid_content> | "
              "&&<valid_content> | <EMPTY>\n");
}

// ---- size ----

TEST(FilterSize, HundredThousandTermsCheckWithTheSameReports) {
    std::string compound = "PRESENT=SNMP_TRAP";
    // Odd steps add 22 characters, even ones 17. With the 17 of the first term that makes 50000 *
    // 22 + 49999 * 17 + 17 = 1950000 characters for 100000 terms.
    for (int i = 1; i < 100000; ++i) compound += i % 2 ? " || IP_ADDR = 10.0.0.1" : " && CLASS = 1.3.6";
    EXPECT_EQ(filter_check_text("n", "d", compound.c_str(), nullptr), 1);
    std::string broken = compound + " || FOO";
    EXPECT_EQ(filter_check_text("n", "d", broken.c_str(), nullptr), 0);
    EXPECT_EQ(par_error_code(), 3);
    int line, column, offset;
    par_error_position(&line, &column, &offset);
    // The appended text has four characters before FOO, a blank, two bars and a blank, so the
    // expected offset is 1950004.
    EXPECT_EQ(offset, static_cast<int>(compound.size()) + 4);

    std::string simple = "(IP_ADDR = h0";
    for (int i = 1; i < 100000; ++i) simple += " || IP_ADDR = h" + std::to_string(i);
    simple += ")";
    ParsedFilter f;
    ASSERT_EQ(filter_from_text("n", "d", simple.c_str(), &f), 1);
    ASSERT_EQ(f.address_count, 100000);
    // Hosts are numbered from 0 in writing order, so the last index and the last name match only
    // if none was lost or moved.
    EXPECT_STREQ(f.addresses[99999], "h99999");
    filter_free_fields(&f);
}

TEST(FilterSize, TenThousandTrapsInOneClass) {
    std::string text = "(CLASS = 1.3.6.1.4.1.9 && (SNMP_TRAP=0";
    // The list opens with generic trap 0, so the specific numbers 1 to 9999 land at the index
    // equal to their value.
    for (int i = 1; i < 10000; ++i) text += " || SNMP_SPECIFIC=" + std::to_string(i);
    text += "))";
    ParsedFilter f;
    ASSERT_EQ(filter_from_text("n", "d", text.c_str(), &f), 1);
    ASSERT_EQ(f.class_count, 1);
    ASSERT_EQ(f.classes[0].trap_count, 10000);
    EXPECT_STREQ(f.classes[0].traps[9999].specific, "9999");
    filter_free_fields(&f);
}

// Each run of negations before a group makes the check try what follows the
// group once per negation, and every group nested in that text does the same:
// a few hundred bytes kept the check busy without end. It now gives up
// within its bound and refuses the text; the same nesting around a term
// that holds still checks.
TEST(FilterSize, NestedNegationsEndWithinTheBound) {
    auto nested = [](const std::string& inner) {
        std::string text;
        for (int i = 0; i < 6; ++i) text += std::string(40, '!') + "(CLASS = 1.2 && (SNMP_TRAP=4)) || (";
        return text + inner + std::string(6, ')');
    };
    EXPECT_EQ(filter_check_text("n", "d", nested("PRESENT = SNMP_TRAP").c_str(), nullptr), 1);
    EXPECT_EQ(filter_check_text("n", "d", nested("!!!IFI").c_str(), nullptr), 0);
    // The valid text is checked once more to show that giving up at the bound leaves nothing
    // behind that would refuse the next text.
    EXPECT_EQ(filter_check_text("n", "d", nested("PRESENT = SNMP_TRAP").c_str(), nullptr), 1);
}

TEST(FilterSize, MegabyteWildcardAndManyBlanks) {
    // Not a dotted quad of bytes (the first alternative), so the whole run
    // goes to the address check.
    std::string run = "1.2.3.[0-" + std::string(1 << 20, '0') + "7]";
    std::string text = "(IP_ADDR = " + run + ")";
    ParsedFilter f;
    ASSERT_EQ(filter_from_text("n", "d", text.c_str(), &f), 1);
    ASSERT_EQ(f.address_count, 1);
    // Compared as a bool, because an equality check would print both megabyte strings on a
    // mismatch.
    EXPECT_TRUE(std::string(f.addresses[0]) == run) << "the run came back changed";
    filter_free_fields(&f);

    std::string blanks = "(" + std::string(300, ' ') + "IP_ADDR" + std::string(300, ' ') + "=" +
                         std::string(300, ' ') + "hostA" + std::string(300, ' ') + ")";
    // Blanks between tokens are not part of any value: of more than 1200 characters only hostA
    // reaches the address.
    ASSERT_EQ(filter_from_text("n", "d", blanks.c_str(), &f), 1);
    ASSERT_EQ(f.address_count, 1);
    EXPECT_STREQ(f.addresses[0], "hostA");
    filter_free_fields(&f);
    std::string bad = std::string(300, ' ') + "FOO";
    EXPECT_EQ(filter_check_text("n", "d", bad.c_str(), nullptr), 0);
    int line, column, offset;
    par_error_position(&line, &column, &offset);
    // The blanks are skipped but still counted, so the place points at the F of FOO.
    EXPECT_EQ(offset, 300);
}

}  // namespace
