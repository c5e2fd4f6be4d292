// The parts of zrUtil that need neither daemon nor database: the outstring
// scanner, value splitting, text escaping, the getinfo format test and the
// field-format tags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "fieldfile.h"
#include "fieldtables.h"
#include "output.h"
#include "outstring.h"

namespace {

TEST(OutstringScanner, TokensFollowTheLongestMatch) {
    struct Case {
        const char* in;
        const char* tokens;
        const char* echoed;
    } cases[] = {
        {"%Selection Name%", "REFERENCE:%Selection Name%", ""},
        {"a %OBJECT ID%b", "WORD:a|SPACE: |REFERENCE:%OBJECT ID%|WORD:b", ""},
        {"%#1%%_x.2 %", "REFERENCE:%#1%|REFERENCE:%_x.2 %", ""},
        // DELIM only as a word of its own, before a blank, "%" or the end
        {"DELIM", "DELIM:DELIM", ""},
        {"dElIm x", "DELIM:dElIm|SPACE: |WORD:x", ""},
        {"delim%a%", "DELIM:delim|REFERENCE:%a%", ""},
        {"DELIMS", "WORD:DELIMS", ""},
        {"xdelim", "WORD:xdelim", ""},
        {"DELI", "WORD:DELI", ""},
        // "|" alone is a word; with a blank beside it, space
        {"||", "WORD:||", ""},
        {"a|b", "WORD:a|b", ""},
        {"a | b", "WORD:a|SPACE: | |WORD:b", ""},
        {"|| |x", "SPACE:|| ||WORD:x", ""},
        {"\t\n x", "SPACE:\t\n |WORD:x", ""},
        // quoted parts run to the partner quote, blanks and "%" included
        {"\"a %b% c\"d", "WORD:\"a %b% c\"|WORD:d", ""},
        {"'it''s'", "WORD:'it'|WORD:'s'", ""},
        {"x\"y z\"", "WORD:x\"y|SPACE: |WORD:z\"", ""},
        {"\"open end", "WORD:\"open|SPACE: |WORD:end", ""},
        // a "%" that begins no reference is written out and dropped
        {"100%", "WORD:100", "%"},
        {"%%", "", "%%"},
        {"%1a%", "WORD:1a", "%%"},
        {"%a-b%", "WORD:a-b", "%%"},
        {"%#x", "WORD:#x", "%"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        OutstringScan s = scanOutstringForTest(c.in);
        EXPECT_EQ(c.tokens, s.tokens);
        EXPECT_EQ(c.echoed, s.echoed);
    }
}

TEST(OutstringScanner, ATokenBeyondTheBufferEndsTheProgram) {
    std::string fits(32766, 'w');
    EXPECT_EQ("WORD:" + fits, scanOutstringForTest(fits.c_str()).tokens);
    std::string big(40000, 'w');
    EXPECT_EXIT(scanOutstringForTest(big.c_str()), ::testing::ExitedWithCode(1),
                "^fatal error - scanner input buffer overflow\n$");
}

std::vector<std::string> split(const char* text, char sep) {
    int n = -1;
    char** v = splitValues(text, sep, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(v[i] ? v[i] : "<null>");
        free(v[i]);
    }
    free(v);
    return out;
}

TEST(SplitValues, SeparatorsBackslashesAndAbsentValues) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        char sep;
        V values;
    } cases[] = {
        {"a,,c", ',', V{"a", "<null>", "c"}},
        {"a,b,", ',', V{"a", "b", "<null>"}},
        {"", ',', V{"<null>"}},
        {",", ',', V{"<null>", "<null>"}},
        {"a\\,b,c", ',', V{"a,b", "c"}},
        {"a\\b\\\\c", ',', V{"a\\b\\\\c"}},
        {"x\\", ',', V{"x\\"}},
        {"one two", ' ', V{"one", "two"}},
        // no separator: the whole line is value 0
        {"a,b", '\0', V{"a,b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.values, split(c.text, c.sep));
    }
}

TEST(EscapeText, ModesChangeNewlinesAndQuotes) {
    const char* text = "it's\nhere";
    EXPECT_EQ(text, escapeText(text, kEscapeNone));
    EXPECT_STREQ("it's<br>\nhere", escapeText(text, kEscapeHtml));
    EXPECT_STREQ("it\\'s\\\nhere", escapeText(text, kEscapeQuoted));
    EXPECT_STREQ("", escapeText(nullptr, kEscapeHtml));
    // long texts of nothing but escaped characters grow the buffer
    std::string quotes(100000, '\'');
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += "\\'";
    EXPECT_EQ(expected, std::string(escapeText(quotes.c_str(), kEscapeQuoted)));
    std::string lines(50000, '\n');
    EXPECT_EQ(50000u * 5, std::string(escapeText(lines.c_str(), kEscapeHtml)).size());
}

TEST(GetinfoFormat, ConversionsMustLeadSDSS) {
    struct Case {
        const char* format;
        bool fits;
    } cases[] = {
        {"", true},
        {"plain\n", true},
        {"%s", true},
        {"%s %d", true},
        {"%-10s|%5d|%.20s|%s\n", true},
        {"100%% %s %+05d", true},
        {"%s %d %s %s %%", true},
        {"%d", false},
        {"%s %s", false},
        {"%s %d %s %s %s", false},
        {"%*s", false},
        {"%.*s", false},
        {"%ls", false},
        {"%n", false},
        {"%s %x", false},
        {"%", false},
        {"%s %", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fits, getinfoFormatFits(c.format)) << c.format;
}

TEST(FieldFormat, SixTagsSplitAtCommasAndAtTheFirstPercentS) {
    std::vector<std::string> parts = splitFormat("<t>%s</t>,<r>%s</r>,,x%sy%sz");
    ASSERT_EQ(6u, parts.size());
    EXPECT_EQ((std::vector<std::string>{"<t>%s</t>", "<r>%s</r>", "", "x%sy%sz", "", ""}), parts);
    parts = splitFormat("a,b,c,d,e,f,g,h");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "f"}), parts);

    FormatTag t = splitTag("x%sy%sz");
    EXPECT_EQ("x", t.begin);
    EXPECT_EQ("y%sz", t.end);
    EXPECT_TRUE(tagPresent(t));
    t = splitTag("no conversion");
    EXPECT_EQ("", t.begin);
    EXPECT_EQ("", t.end);
    EXPECT_FALSE(tagPresent(t));
    EXPECT_TRUE(tagPresent(splitTag("%s)")));
    EXPECT_FALSE(tagPresent(splitTag("%s")));
    // tag parts have no length limit
    std::string longBegin(10000, 'b');
    EXPECT_EQ(longBegin, splitTag(longBegin + "%s").begin);
}

// Arrays of values as SetValues and SetDefaults take them over.
char** values(const std::vector<const char*>& v) {
    char** out = static_cast<char**>(calloc(v.size() + 1, sizeof(char*)));
    for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] ? strdup(v[i]) : nullptr;
    return out;
}

TEST(CompositeOutput, ElementsInOrderArgumentsAndFakeFields) {
    // without a database no name is a field: references print their bare name
    unsetenv("ZRUTIL_NO_SUCH_VARIABLE");
    TCompositeOutput c;
    c.SetValues(values({"v0", nullptr, "v2"}), 3);
    c.SetDefaults(values({"d0", "d1"}), 2);
    c.AddText("a");
    c.AddText(" ");
    c.AddArgument("%#1%");                       // absent value: the default
    c.AddArgument("%# 2%");                      // leading spaces before the number
    c.AddArgument("%#7%");                       // neither: literal text
    c.AddArgument("%#x%");                       // no number: literal text
    c.AddField("%ZRUTIL_NO_SUCH_VARIABLE%");     // fake field zrField0
    c.AddField("%zrField0%");                    // found by its fake name: a shadow
    c.AddField("%OBJECT ID%");
    c.Finalize();
    // "a ", d1, v2, "%#7%%#x%", fake, shadow, id
    EXPECT_EQ(7u, c.NumberOfElements());
    ::testing::internal::CaptureStdout();
    Printed = 0;
    c.Print(42, kEscapeNone);
    EXPECT_EQ("a d1v2%#7%%#x%ZRUTIL_NO_SUCH_VARIABLEZRUTIL_NO_SUCH_VARIABLE42",
              ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, Printed);
}

TEST(CompositeOutput, LiteralTextHasNoLengthLimit) {
    TCompositeOutput c;
    std::string piece(1000, 'p');
    std::string all;
    for (int i = 0; i < 100; ++i) {
        c.AddText(piece.c_str());
        all += piece;
    }
    c.Finalize();
    EXPECT_EQ(1u, c.NumberOfElements());
    ::testing::internal::CaptureStdout();
    c.Print(0, kEscapeNone);
    EXPECT_EQ(all, ::testing::internal::GetCapturedStdout());
}

TEST(PrintObjects, OnePrintingWithoutObjectsAndNoneForNull) {
    ::testing::internal::CaptureStdout();
    printObjects(nullptr, "id=%OBJECT ID%", nullptr, true);
    printObjects(nullptr, "never", nullptr, false);
    QZwObjectId ids[] = {5, 6};
    QZwObjectIdList list{2, ids};
    printObjects(&list, "<%OBJECT ID%>", nullptr, false);
    QZwObjectIdList empty{0, nullptr};
    printObjects(&empty, "%OBJECT ID%", nullptr, false);
    EXPECT_EQ("id=0<5>\n<6>\n", ::testing::internal::GetCapturedStdout());
}

}  // namespace
