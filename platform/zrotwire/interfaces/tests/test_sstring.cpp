// Reference-counted strings: sharing, copy on write, comparisons, numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "zrotsstring.h"

namespace {

// An empty string may yield a null pointer, from which std::string must not be built.
std::string text(const SString& s) { return static_cast<char*>(s) != nullptr ? static_cast<char*>(s) : ""; }

TEST(SString, CopiesShareUntilOneChanges) {
    SString a("ab");
    SString b(a);
    // Equal pointers prove that the copy shares the buffer; the append below must give b its own,
    // or a would change too.
    EXPECT_EQ(static_cast<char*>(a), static_cast<char*>(b));
    b += "c";
    EXPECT_EQ("ab", text(a));
    EXPECT_EQ("abc", text(b));
    SString empty, copy(empty);
    copy += "x";
    EXPECT_EQ(0, empty.Length());
    EXPECT_EQ("x", text(copy));
    a = a;
    EXPECT_EQ("ab", text(a));
    // The source is the very buffer being extended, so its text must survive until it has been
    // copied.
    a += a;
    EXPECT_EQ("abab", text(a));
    a = "";
    EXPECT_EQ(0, a.Length());
    EXPECT_TRUE(a == "");
    EXPECT_TRUE(a == static_cast<const char*>(nullptr));
}

TEST(SString, ComparisonsAndContainment) {
    EXPECT_FALSE(SString("ab") == SString("abc"));
    EXPECT_TRUE(SString("ab") != SString("abc"));
    EXPECT_TRUE(SString() == SString(""));
    // An empty part is found in a non-empty whole, but not in an empty one.
    struct Case {
        const char* part;
        const char* whole;
        bool in;
    } cases[] = {{"", "abc", true}, {"abc", "", false}, {"", "", false}, {"bc", "abc", true}, {"cb", "abc", false}};
    for (const Case& c : cases) EXPECT_EQ(c.in, SString(c.part).IsIn(SString(c.whole)) != 0) << c.part;
}

TEST(SString, ConcatenationAndNumbers) {
    SString s;
    // The null pointer ends the argument list; the cast gives it the pointer type that the call
    // needs.
    s.Equals("a", "b", "c", static_cast<const char*>(nullptr));
    EXPECT_EQ("abc", text(s));
    EXPECT_EQ(3, s.Length());
    s.Equals("", static_cast<const char*>(nullptr));
    EXPECT_EQ("abc", text(s));
    s = -5L;
    EXPECT_EQ("-5", text(s));
    // Numbers are appended as decimal text, not added: "-5" followed by "4294967295".
    s += 4294967295UL;
    EXPECT_EQ("-54294967295", text(s));
    // Every long fits the number buffer.
    s = LONG_MIN;
    // With a 64-bit long this is a sign and 19 digits, as long as the 20 digits of ULONG_MAX
    // below.
    EXPECT_EQ(std::to_string(LONG_MIN), text(s));
    s = "";
    s += ULONG_MAX;
    EXPECT_EQ(std::to_string(ULONG_MAX), text(s));
    s = "IP Address";
    s.Strip(" Address");
    EXPECT_EQ("IP", text(s));
    // The length must follow the removal: 10 characters less 8 leaves 2.
    EXPECT_EQ(2, s.Length());
}

}  // namespace
