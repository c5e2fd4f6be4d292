// Number conversions: ltoa and the library's 32-bit text-to-unsigned conversion.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "qzutil.h"

namespace {

// Feeds tables of numbers and texts through the library's two conversions and compares value, end
// position and errno. ltoa hands back a string that the caller must free. _QZstrtoul is held to
// 32-bit results even where unsigned long is wider, and the last test pins that the standard
// strtoul keeps its own behaviour beside it.
TEST(NumberText, LtoaGivesPlainDecimalOnTheHeap) {
    struct Case {
        long n;
        std::string text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-45, "-45"}, {1000, "1000"},
        {LONG_MAX, std::to_string(LONG_MAX)}, {LONG_MIN, std::to_string(LONG_MIN)},
    };
    for (const auto& c : cases) {
        char* text = ltoa(c.n);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.text, text);
        std::free(text);
    }
}

TEST(NumberText, StrtoulConvertsAs32Bit) {
    struct Case {
        const char* text;
        int base;
        unsigned long value;
        size_t used;  // characters taken; 0 when nothing converted
        int error;    // errno after the call (0: left alone)
    } cases[] = {
        {"  -1", 10, 4294967295ul, 4, 0},
        {"0x1F", 0, 31, 4, 0},
        {"0X1fz", 16, 31, 4, 0},
        {"1f", 16, 31, 2, 0},
        {"017", 0, 15, 3, 0},
        {"019", 0, 1, 2, 0},
        {"42abc", 10, 42, 2, 0},
        {" +42", 0, 42, 4, 0},
        {"-5", 10, 4294967291ul, 2, 0},
        {"4294967295", 10, 4294967295ul, 10, 0},
        {"4294967296", 10, 4294967295ul, 10, ERANGE},
        {"5000000000", 10, 4294967295ul, 10, ERANGE},
        {"-99999999999", 10, 4294967295ul, 12, ERANGE},
        {"zz", 36, 1295, 2, 0},
        {"101", 2, 5, 3, 0},
        {"z", 10, 0, 0, 0},
        {"", 10, 0, 0, 0},
        {"  ", 10, 0, 0, 0},
        {"0x", 0, 0, 1, 0},
        {"0xg", 16, 0, 1, 0},
        {"12", 1, 0, 0, EINVAL},
        {"12", 37, 0, 0, EINVAL},
    };
    // Negative texts wrap modulo 2^32, so "-5" gives 4294967296 - 5 = 4294967291. Too large a
    // magnitude gives 4294967295 with ERANGE, yet all its digits are still consumed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base));
        char* end = nullptr;
        // A successful conversion leaves errno alone, so it has to be cleared before each row.
        errno = 0;
        EXPECT_EQ(c.value, _QZstrtoul(c.text, &end, c.base));
        EXPECT_EQ(c.error, errno);
        // When nothing converts, end is the very start of the text, even if blanks were skipped.
        // "0x" without a hex digit takes just the 0.
        EXPECT_EQ(c.text + c.used, end);
    }
}

TEST(NumberText, StrtoulAcceptsMissingEndPointerAndNullText) {
    EXPECT_EQ(255ul, _QZstrtoul("ff", nullptr, 16));
    // Starting from a non-null value proves that the call itself stored the null.
    char* end = reinterpret_cast<char*>(1);
    EXPECT_EQ(0ul, _QZstrtoul(nullptr, &end, 10));
    EXPECT_EQ(nullptr, end);
}

TEST(NumberText, TheCLibraryStrtoulIsNotReplaced) {
    // Linking libqz must leave every other user of strtoul with the full width.
    errno = 0;
    EXPECT_EQ(5000000000ul, std::strtoul("5000000000", nullptr, 10));
    EXPECT_EQ(0, errno);
}

}  // namespace
