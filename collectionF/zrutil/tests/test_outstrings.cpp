// Outstrings printed by zrUtil for real objects: references to fields, the
// object id, environment variables and argument values; literal words,
// quoted parts, DELIM and stray percent signs.
#include <string>
#include <vector>

#include "zrutil_fixture.h"

namespace {

class Outstrings : public ZrUtilWorld {};

TEST_F(Outstrings, ReferencesWordsAndPercentSigns) {
    struct Case {
        std::string outstring;
        std::string out;
    } cases[] = {
        {"%Selection Name%", "alpha\n"},
        {"%OBJECT ID%=%Selection Name%", id(alpha_) + "=alpha\n"},
        {"[%ifcount%|%isRouter%|%isHub%|%vendor%|%state%]", "[4|True|False|zorvane|3]\n"},
        // lists in plain mode: numbers and booleans each with a space, strings run together
        {"%ports%/%modes%/%aliases%", "80 443 /True False /a1a'2\n"},
        {"%descr%", "core router\nit's big\n"},
        // two references to one field print the same value
        {"%ifcount% and %ifcount%", "4 and 4\n"},
        {"DELIM delim DeLiM", "% % %\n"},
        {"DELIMx xDELIM", "DELIMx xDELIM\n"},
        // stray percent signs are written first and are missing from the line
        {"50% of %ifcount%%", "%%50 of 4\n"},
        {"%%", "%%yyerror: syntax error\n"},
        {"\"%ifcount% stays\" '%OBJECT ID%'", "\"%ifcount% stays\" '%OBJECT ID%'\n"},
        {"%ZRUTIL_TEST_VAR%!", "from env!\n"},
        {"%no such field%", "no such field\n"},
        // no argument values without a value file: the reference stays as written
        {"%#0% %#12%", "%#0% %#12%\n"},
        {"a || b |c", "a || b |c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outstring);
        auto r = zr({"o", id(alpha_), c.outstring}, {"ZRUTIL_TEST_VAR=from env"});
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
    }
}

TEST_F(Outstrings, AnEmptyOutstringIsASyntaxError) {
    auto r = zr({"o", id(alpha_), ""});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("yyerror: syntax error\n", r.out);
}

TEST_F(Outstrings, ObjectsThatPrintNothingGetNoNewline) {
    // only alpha has a location; an empty string prints nothing either
    auto r = zr({"e", "ifcount >= 0", "%location%%descr%"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("rack 1core router\nit's big\n", r.out);
    // an integer 0 prints
    r = zr({"e", "ifcount < 2", "%ifcount%%descr%"});
    EXPECT_EQ("1\n0\n", r.out);
    r = zr({"e", "ifcount >= 0", "<%OBJECT ID%:%ports%>"});
    EXPECT_EQ("<" + id(alpha_) + ":80 443 >\n<" + id(beta_) + ":>\n<" + id(gamma_) + ":>\n", r.out);
}

TEST_F(Outstrings, AMissingSelectionNameIsReported) {
    QZwObjectId bare = QZwDbCreateObject(nullptr);
    ASSERT_NE(0u, bare);
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(bare, QZwDbFieldNameToFieldId("ifcount"), 7));
    auto r = zr({"e", "ifcount = 7", "%OBJECT ID% [%Selection Name%]"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(id(bare) + " []\n", r.out);
    EXPECT_EQ("INFO: Getting object field values, GetValues could not retrieve a selection name for object "
              "identifier " + id(bare) + ". The object may be in the process of being deleted.\n",
              r.err);
}

TEST_F(Outstrings, ALongOutstringIsPrintedWhole) {
    std::string words;
    for (int i = 0; i < 20000; ++i) words += "w" + std::to_string(i % 10) + " ";
    auto r = zr({"o", id(alpha_), words + "%ifcount%"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(words + "4\n", r.out);
    // one token beyond the scanner's buffer is a fatal error
    r = zr({"o", id(alpha_), std::string(40000, 'x')});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("fatal error - scanner input buffer overflow\n", r.err);
}

}  // namespace
