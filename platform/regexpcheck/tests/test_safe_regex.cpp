// The check in front of regcomp: what it refuses, what it lets through in
// both syntaxes, and that what it lets through compiles and matches as the
// compiler alone would have it.
#include <gtest/gtest.h>

#include <string>

#include "safe_regex.h"

namespace {

// Builds patterns too long to write out; an n of 0 gives an empty string.
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The pattern is a std::string because some cases are assembled at run time. The fault is compared
// by content, not by pointer.
struct Case {
    std::string pattern;
    int cflags;
    const char* fault;  // null: accepted
};

constexpr int kEre = REG_EXTENDED;
// Basic syntax has no flag of its own in regcomp, it is the absence of REG_EXTENDED; the traces
// below rely on this 0 to print "(basic)".
constexpr int kBre = 0;

// These must equal the texts of qzRegexFault character for character, so rewording one there fails
// the cases here.
const char* const kRepeat = "a repetition operator applies to another one";
const char* const kNested = "a repetition operator applies to a group that holds one";
const char* const kCount = "a repetition count above 255";
const char* const kBackRef = "a back-reference";
const char* const kLong = "longer than 1024 characters";
const char* const kExpand = "its repetitions add more than 512 elements";

TEST(SafeRegex, RefusesWhatWouldGrowTheCompilerOrTheMatcher) {
    // Where a pattern breaks two limits, the fault met first is expected: a{1,1000}{1,1000} fails
    // on its count before the second repetition is reached. For the expansion limit, each .{0,255}
    // adds 255 - 1 = 254 elements, so three add 762; the group of 300 characters counts 301, and
    // {3} adds two copies, 602.
    const Case cases[] = {
        {"a++", kEre, kRepeat},
        {"a++++++++++++++++++++", kEre, kRepeat},
        {"a*?", kEre, kRepeat},
        {"a{2}*", kEre, kRepeat},
        {"a{1,10}{1,10}", kEre, kRepeat},
        {"a{1,1000}{1,1000}", kEre, kCount},
        {"a{256}", kEre, kCount},
        {"a{,999999999999999999999999}", kEre, kCount},
        {"(a+)+", kEre, kNested},
        {"(a*)*", kEre, kNested},
        {"(a|b*)+", kEre, kNested},
        {"((a+)b)*", kEre, kNested},
        {"(a{2}){3}", kEre, kNested},
        {"(x)\\1", kEre, kBackRef},
        {times(".{0,255}", 3), kEre, kExpand},
        {"(" + std::string(300, 'a') + "){3}", kEre, kExpand},
        {std::string(1025, 'a'), kEre, kLong},
        {"a*\\{2\\}", kBre, kRepeat},
        {"a\\+\\+", kBre, kRepeat},
        {"\\(a*\\)*", kBre, kNested},
        {"\\(a\\)\\1", kBre, kBackRef},
        {"a\\{300\\}", kBre, kCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 60) + (c.cflags ? " (extended)" : " (basic)"));
        const char* why = qzRegexFault(c.pattern.c_str(), c.cflags);
        // ASSERT ends the test here, so a pattern wrongly accepted is not handed on to the
        // compiler, where it could exhaust memory.
        ASSERT_NE(nullptr, why);
        EXPECT_STREQ(c.fault, why);
        regex_t re;
        const char* fault = nullptr;
        // No regfree follows, since a refused pattern leaves nothing to release.
        EXPECT_EQ(REG_BADPAT, qzRegcomp(&re, c.pattern.c_str(), c.cflags | REG_NOSUB, &fault));
        EXPECT_STREQ(c.fault, fault);
    }
}

TEST(SafeRegex, AcceptsOrdinaryPatternsOfBothSyntaxes) {
    // Several cases sit right at a limit: two .{0,255} add 508 of the 512 elements, and 1024
    // characters is the longest text allowed. The a{2}b{3}c{,4}d{5,} case adds 1 + 2 + 3 + 5 = 11.
    const Case cases[] = {
        {"^10\\.77\\.1\\.", kEre, nullptr},
        {"[a-z]+[0-9]*", kEre, nullptr},
        {"(ab|cd)+", kEre, nullptr},
        {"((ab)(cd))+", kEre, nullptr},
        {"[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}", kEre, nullptr},
        {"[[:digit:]]{1,3}x", kEre, nullptr},
        {"[]+*]+", kEre, nullptr},     // the operators inside a bracket are characters
        {"[^]a]*b", kEre, nullptr},
        {"a\\+\\+", kEre, nullptr},    // escaped, they are characters
        {"a{2}b{3}c{,4}d{5,}", kEre, nullptr},
        {times(".{0,255}", 2), kEre, nullptr},
        {"(" + times("router|", 100) + "switch)", kEre, nullptr},
        {std::string(1024, 'a'), kEre, nullptr},
        {"a++", kBre, nullptr},        // + is a character in basic syntax
        {"(a+)+", kBre, nullptr},
        {"*a*", kBre, nullptr},        // a leading * is a character
        {"\\(^*ab\\)*", kBre, nullptr},
        {"[a-z]*\\.[0-9]\\{1,3\\}", kBre, nullptr},
        {"", kEre, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 60) + (c.cflags ? " (extended)" : " (basic)"));
        EXPECT_EQ(nullptr, qzRegexFault(c.pattern.c_str(), c.cflags));
        regex_t re;
        // Starts non-null so that the check below proves a success sets it to null.
        const char* fault = "unset";
        // ASSERT, because regfree may only be given a pattern that compiled.
        ASSERT_EQ(0, qzRegcomp(&re, c.pattern.c_str(), c.cflags | REG_NOSUB, &fault));
        EXPECT_EQ(nullptr, fault);
        regfree(&re);
    }
}

TEST(SafeRegex, NamesWhereThePatternBreaksTheLimits) {
    // Shared by all three calls; the expected offsets differ, so a value left from an earlier call
    // would show.
    size_t at = 0;
    EXPECT_NE(nullptr, qzRegexFault("ab+*c", REG_EXTENDED, &at));
    EXPECT_EQ(3u, at);
    EXPECT_NE(nullptr, qzRegexFault("x(a*)*", REG_EXTENDED, &at));
    // The outer star at 5 is at fault, not the inner one at 3, which is legal until the group
    // repeats.
    EXPECT_EQ(5u, at);
    EXPECT_NE(nullptr, qzRegexFault(std::string(2000, 'a').c_str(), REG_EXTENDED, &at));
    // Offsets count from 0, so 1024 is the first character past the limit.
    EXPECT_EQ(1024u, at);
}

TEST(SafeRegex, CompilesAndMatchesAsTheCompilerDoes) {
    struct Match {
        const char* pattern;
        int cflags;
        const char* text;
        bool hit;
    } cases[] = {
        {"^10\\.77\\.1\\.", REG_EXTENDED, "10.77.1.5", true},
        {"^10\\.77\\.1\\.", REG_EXTENDED, "10.77.15.5", false},
        {"(ab|cd)+$", REG_EXTENDED, "xabcdab", true},
        {"a++", 0, "xa++", true},
        {"a++", 0, "aa", false},
        {"ROUTER", REG_ICASE, "core-router-1", true},
    };
    for (const Match& m : cases) {
        regex_t re;
        ASSERT_EQ(0, qzRegcomp(&re, m.pattern, m.cflags | REG_NOSUB)) << m.pattern;
        EXPECT_EQ(m.hit, regexec(&re, m.text, 0, nullptr, 0) == 0) << m.pattern << " on " << m.text;
        regfree(&re);
    }
    // An unclosed bracket breaks none of the limits, so this refusal comes from the compiler. Its
    // code is its own, hence only non-zero is expected.
    regex_t re;
    const char* fault = nullptr;
    EXPECT_NE(0, qzRegcomp(&re, "ab[c", REG_EXTENDED | REG_NOSUB, &fault));
    EXPECT_STREQ("not a valid regular expression", fault);
}

}  // namespace
