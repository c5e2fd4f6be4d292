// The engine's strings: the asymmetric comparisons, substrings and their
// trace lines, words, conversions at the engine's 32-bit width, and the word
// reader's bound.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "zrstring.h"

namespace {

// Each row is checked against the raw pointer and against a zrcString of the same text, because
// the two forms can disagree. For "ab" against "abc", == and != with the pointer are both false,
// while != between strings is true. So with a pointer, != can't be rewritten as the negation of
// ==.
TEST(Strings, ComparisonsAreThoseOfTheLeftString) {
    struct Case {
        const char* left;
        const char* right;
        bool eqText, neText, eqString, neString, gt, ge, lt, le;
    } cases[] = {
        // != with a character pointer compares only the left's length.
        {"ab", "abc", false, false, false, true, false, true, false, true},
        {"abc", "abcd", false, false, false, true, false, true, false, true},
        {"abcd", "abc", false, true, false, true, true, true, false, false},
        {"abc", "abc", true, false, true, false, false, true, false, true},
        {"abc", "abd", false, true, false, true, false, false, true, true},
        {"Abc", "abc", false, true, false, true, false, false, true, true},
        // An empty left string equals any text under != with a pointer.
        {"", "xyz", false, false, false, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        zrcString l(c.left);
        zrcString r(c.right);
        EXPECT_EQ(c.eqText, l == c.right);
        EXPECT_EQ(c.neText, l != c.right);
        EXPECT_EQ(c.eqString, l == r);
        EXPECT_EQ(c.neString, l != r);
        // The ordering also stops at the left's length: "ab" against "abc" is neither greater nor
        // less, yet both >= and <= hold. Turned round, "abcd" is greater than "abc".
        EXPECT_EQ(c.gt, l > r);
        EXPECT_EQ(c.ge, l >= r);
        EXPECT_EQ(c.lt, l < r);
        EXPECT_EQ(c.le, l <= r);
        EXPECT_EQ(c.gt, l > c.right);
        EXPECT_EQ(c.le, l <= c.right);
    }
    EXPECT_TRUE(zrcString("abc").equalsIgnoringCase("ABC"));
    // Unlike the operators above, this one does not accept a left string that is only a prefix.
    EXPECT_FALSE(zrcString("abc").equalsIgnoringCase("ABCD"));
    // The cast picks the character pointer constructor; a null pointer gives an empty string of
    // length 0.
    zrcString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(0, none.length());
    EXPECT_TRUE(none == "");
    EXPECT_TRUE(none == zrcString(""));
}

// A negative start counts from the end and a length of -1 takes the rest, so (-3, -1) on "abcdef"
// starts at 3 and gives "def". A request out of range returns the whole text instead of an empty
// one: start 6 equals the length, -7 falls before the first character, and 4 + 3 passes 6.
TEST(Strings, SubstringsAndTheirTraceLines) {
    zrtest::LogCapture log;
    zrtest::MaskScope quiet(0);  // written whatever the mask
    struct Case {
        int start, length;
        const char* result;
        const char* line;  // the first trace line, or null
    } cases[] = {
        {-3, -1, "def", nullptr},
        {2, 2, "cd", nullptr},
        {0, 6, "abcdef", nullptr},
        {6, 1, "abcdef", "start is too big"},
        {-7, 1, "abcdef", "start is too big"},
        {4, 3, "abcdef", "pos + length is too big."},
    };
    zrcString s("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
        // The capture keeps the lines of earlier rows, so each row looks only at what was added
        // after this count.
        size_t before = log.lines().size();
        zrcString sub = s.substring(c.start, c.length);
        EXPECT_STREQ(c.result, sub.text());
        std::vector<std::string> lines = log.lines();
        if (c.line == nullptr) {
            EXPECT_EQ(before, lines.size());
            continue;
        }
        // This has to be an ASSERT: the checks below index three new lines and would read past the
        // vector if fewer were written. They give the reason, the call with its arguments as
        // passed, and the source text with its length.
        ASSERT_EQ(before + 3, lines.size());
        EXPECT_NE(std::string::npos, lines[before].find(c.line));
        EXPECT_NE(std::string::npos, lines[before].find("      aotnewstring["));
        EXPECT_NE(std::string::npos,
                  lines[before + 1].find("substr(" + std::to_string(c.start) + "," + std::to_string(c.length) + ")"));
        EXPECT_NE(std::string::npos, lines[before + 2].find("('abcdef',6)"));
    }
    // Every substring of the empty string is an error and an empty copy.
    EXPECT_EQ(0, zrcString("").substring(0, 0).length());
    // Start 0 is not below length 0, so even (0,0) is refused here.
    EXPECT_TRUE(log.has("zrstring('',0)"));

    // The 9200 characters asked for lie within the 9500, so this is not a range error: the result
    // is cut to 8999 and the cut is logged.
    std::string big(9500, 'x');
    zrcString longer(big.c_str());
    EXPECT_EQ(8999, longer.substring(0, 9200).length());
    EXPECT_TRUE(log.has("substring is too long"));
}

// Words count from 1, and a run of blanks or tabs separates only once, leading ones included.
// Zero, negative and too large numbers give the empty word.
TEST(Strings, WordsPrefixesAndTheWordReader) {
    zrcString s("  alpha\tbeta  gamma");
    struct Case {
        int n;
        const char* word;
    } cases[] = {{1, "alpha"}, {2, "beta"}, {3, "gamma"}, {4, ""}, {0, ""}, {-1, ""}};
    for (const Case& c : cases) EXPECT_STREQ(c.word, nthWord(s, c.n).text()) << c.n;
    EXPECT_EQ(3, wordCount(s));
    EXPECT_EQ(0, wordCount(zrcString()));

    // A prefix must end where a dotted component ends: "1.3.61" starts with the text "1.3.6", but
    // a digit follows instead of a dot, so it is not covered.
    struct Prefix {
        const char* pattern;
        const char* s;
        bool covers;
    } prefixes[] = {{"1.3.6", "1.3.6", true},   {"1.3.6", "1.3.6.1.4", true}, {"1.3.6", "1.3.61", false},
                    {"1.3.6.1", "1.3.6", false}, {"", "", true},               {"1.3", "1.4.3", false}};
    for (const Prefix& p : prefixes)
        EXPECT_EQ(p.covers, isDottedPrefix(zrcString(p.pattern), zrcString(p.s))) << p.pattern << " " << p.s;
    // An empty pattern without text (a node's default, a copy of an empty
    // view) is the empty text: only a text that begins with the dot.
    const zrcString none, copied(zrString("x", 0));
    for (const zrString* empty : {&none, &copied}) {
        EXPECT_FALSE(isDottedPrefix(*empty, zrcString("1.3.6")));
        EXPECT_TRUE(isDottedPrefix(*empty, zrcString(".1")));
        EXPECT_TRUE(isDottedPrefix(*empty, zrString()));
    }
    EXPECT_TRUE(hasPrefix("abcdef", "abc"));
    EXPECT_FALSE(hasPrefix("ab", "abc"));

    // A word longer than the reader's buffer is cut; the rest of it is
    // skipped and the next word read whole.
    std::istringstream in("  first " + std::string(500, 'w') + " next");
    zrcString w;
    in >> w;
    EXPECT_STREQ("first", w.text());
    in >> w;
    // The 500 letters above must not be fewer than kWordMax, or the word would come back shorter
    // than this.
    EXPECT_EQ(kWordMax, w.length());
    in >> w;
    EXPECT_STREQ("next", w.text());
    in >> w;
    EXPECT_EQ(0, w.length());  // end of input: empty
}

// Signed results are clamped to the 32-bit range and still report success, so true means only that
// a number was read. Unsigned results clamp large positive values, but negative ones wrap:
// -2147483649 + 4294967296 is 2147483647.
TEST(Strings, ConversionsAtThirtyTwoBits) {
    struct Case {
        const char* text;
        int32_t asLong;
        bool longOk;
        uint32_t asUnsigned;
    } cases[] = {
        {"0x10", 16, true, 16},
        {"017", 15, true, 15},
        {"12abc", 12, true, 12},
        {"abc", 0, false, 0},
        {"", 0, false, 0},
        {"2147483647", 2147483647, true, 2147483647u},
        {"2147483648", 2147483647, true, 2147483648u},
        {"-2147483649", INT32_MIN, true, 2147483647u},
        {"4294967295", 2147483647, true, 4294967295u},
        {"99999999999", 2147483647, true, 4294967295u},
        {"-1", -1, true, 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zrcString s(c.text);
        // No row expects 77, so a conversion that left its target untouched would show; failing
        // text such as "abc" must store 0.
        int32_t l = 77;
        EXPECT_EQ(c.longOk, s.convert(l));
        EXPECT_EQ(c.asLong, l);
        uint32_t u = 77;
        s.convert(u);
        EXPECT_EQ(c.asUnsigned, u);
    }
    double d = 0;
    EXPECT_TRUE(zrcString("2.5").convert(d));
    EXPECT_DOUBLE_EQ(2.5, d);

    EXPECT_EQ(0u, zrcString("").hash());
    EXPECT_EQ(65u, zrcString("A").hash());
    EXPECT_TRUE(zrcString("0123").isAllDigits());
    EXPECT_FALSE(zrcString("01a").isAllDigits());
    EXPECT_FALSE(zrString().isAllDigits());
}

TEST(Strings, ViewsCopiesAndInPlaceSubstrings) {
    const char text[] = "hello world";
    // The view covers five characters of a longer text and a space follows them, so its pointer
    // can't be used as a C string.
    zrString view(text, 5);
    EXPECT_FALSE(view.isNullTerminated());
    NullTerminatedzrString t(view);
    EXPECT_TRUE(t.allocated());
    EXPECT_STREQ("hello", t.c_str());
    zrcString owned("abc");
    // An owned string is already terminated, so its buffer is borrowed, and the pointer is good
    // only while the owner keeps that buffer.
    NullTerminatedzrString shared(owned);
    EXPECT_FALSE(shared.allocated());
    EXPECT_EQ(owned.c_str(), shared.c_str());

    zrString v(text);
    v.setToSubstring(6, -1);
    EXPECT_EQ(text + 6, v.c_str());  // no copy
    EXPECT_EQ(5, v.length());
    v.setToSubstring(9, 5);  // beyond the end: unchanged
    EXPECT_EQ(5, v.length());
    // From -1 the last match is found: "abcabc" has 'a' at 0 and 3, and the answer is 3.
    EXPECT_EQ(3, zrcString("abcabc").search(-1, 'a'));
    EXPECT_EQ(-1, zrcString("abc").search(3, 'a'));
    EXPECT_EQ(2, zrcString("abc").index('c'));

    zrcString a("ab");
    // append returns the string itself, so the second call extends the same object.
    a.append(zrcString("cd")).append("ef");
    EXPECT_STREQ("abcdef", a.text());
    zrcString joined;
    joined.concat(zrcString("x"), zrcString("yz"));
    EXPECT_STREQ("xyz", joined.text());
    zrcString r;
    r.assignReplacing("one\ntwo\n", '\n', ' ');
    EXPECT_STREQ("one two ", r.text());
    EXPECT_STREQ("-5", zrcString(-5).text());
    // The unsigned constructor keeps the full value; read as a signed 32-bit number it would print
    // as -1.
    EXPECT_STREQ("4294967295", zrcString(4294967295ul).text());
}

}  // namespace
