// The null-safe string and address wrappers: a null text behaves as an empty
// one, a null target makes the call a no-op, non-null inputs behave as the
// standard calls.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qzutil.h"

namespace {

// Checks each wrapper's return value, and for the copying calls also the bytes left in the buffer,
// with null arguments beside ordinary ones. The tests share no state, so they may run in any
// order. The sign helper reduces a comparison result to -1, 0 or 1, because the C library promises
// only the sign of such results and not their size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(NullSafe, LengthAndSpan) {
    EXPECT_EQ(0u, strlen_new(nullptr));
    EXPECT_EQ(0u, strlen_new(""));
    EXPECT_EQ(5u, strlen_new("hello"));

    EXPECT_EQ(0u, strspn_new(nullptr, "abc"));
    EXPECT_EQ(0u, strspn_new("abc", nullptr));
    // The span stops at the x after three accepted characters, and the order of characters in the
    // set does not matter.
    EXPECT_EQ(3u, strspn_new("abcxa", "cba"));
}

TEST(NullSafe, ComparisonsTakeNullAsEmpty) {
    struct Case {
        const char* s1;
        const char* s2;
        size_t n;
        int expectedSign;
    } cases[] = {
        {nullptr, nullptr, 5, 0}, {nullptr, "", 5, 0},   {"", nullptr, 5, 0},
        {nullptr, "a", 5, -1},    {"a", nullptr, 5, 1},  {"abc", "abd", 5, -1},
        {"abd", "abc", 5, 1},     {"abc", "abc", 5, 0},  {"abcX", "abcY", 3, 0},
        {"ab", "abc", 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s1 ? c.s1 : "(null)") + " vs " + (c.s2 ? c.s2 : "(null)"));
        // An n of 5 covers the whole of both texts in its rows, so all three comparisons must
        // agree. The row with n 3 differs only in its fourth character: strncmp_new gives 0 there,
        // while a full comparison would not.
        if (c.n == 5) {
            EXPECT_EQ(c.expectedSign, sign(strcmp_new(c.s1, c.s2)));
            EXPECT_EQ(c.expectedSign, sign(strcoll_new(c.s1, c.s2)));
        }
        EXPECT_EQ(c.expectedSign, sign(strncmp_new(c.s1, c.s2, c.n)));
    }
}

TEST(NullSafe, CopyAndConcatenate) {
    char buf[16];

    std::strcpy(buf, "old");
    EXPECT_EQ(buf, strcpy_new(buf, nullptr));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(buf, strcpy_new(buf, "new"));
    EXPECT_STREQ("new", buf);
    EXPECT_EQ(nullptr, strcpy_new(nullptr, "x"));

    // The z filling makes unwritten bytes visible: "ab" with n 6 writes two letters and four NULs,
    // so the seventh byte is still z.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(buf, strncpy_new(buf, "ab", 6));
    EXPECT_EQ(0, std::memcmp(buf, "ab\0\0\0\0z", 7)) << "the rest of n is NUL-filled";
    std::memset(buf, 'z', sizeof buf);
    strncpy_new(buf, "abcdef", 3);
    EXPECT_EQ(0, std::memcmp(buf, "abcz", 4)) << "no terminator when the source is n long or more";
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(buf, strncpy_new(buf, nullptr, 6));
    EXPECT_EQ('\0', buf[0]);
    EXPECT_EQ('z', buf[1]) << "only the first byte is set";
    EXPECT_EQ(nullptr, strncpy_new(nullptr, "ab", 2));

    std::strcpy(buf, "ab");
    EXPECT_EQ(buf, strcat_new(buf, "cd"));
    EXPECT_STREQ("abcd", buf);
    // A null source returns null here, not the target as strcpy_new does.
    EXPECT_EQ(nullptr, strcat_new(buf, nullptr));
    EXPECT_STREQ("abcd", buf) << "nothing appended";
    EXPECT_EQ(nullptr, strcat_new(nullptr, "x"));
}

TEST(NullSafe, SearchAndDuplicate) {
    const char* text = "a:b:c";
    EXPECT_EQ(nullptr, strchr_new(nullptr, ':'));
    EXPECT_EQ(text + 1, strchr_new(text, ':'));
    EXPECT_EQ(nullptr, strchr_new(text, '#'));

    EXPECT_EQ(nullptr, strdup_new(nullptr));
    char* copy = strdup_new(text);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(text, copy);
    EXPECT_STREQ(text, copy);
    // The copy belongs to the caller and is released with free.
    std::free(copy);
}

TEST(NullSafe, AddressConversions) {
    EXPECT_EQ(0u, inet_addr_new(nullptr));
    EXPECT_EQ(inet_addr("10.1.2.3"), inet_addr_new("10.1.2.3"));
    in_addr a{};
    a.s_addr = inet_addr("192.0.2.44");
    EXPECT_STREQ("192.0.2.44", inet_ntoa_new(a));
}

TEST(NullSafe, DescriptorLimitIsFixed) { EXPECT_EQ(1024, QZup_limit()); }

}  // namespace
