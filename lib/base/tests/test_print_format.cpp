// The printf family that prints a null text as an empty one: the arguments
// must be consumed exactly as printf consumes them, or every value after a
// null text would come out wrong.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "qzutil.h"

// Null texts for %s are what these calls exist for; the compiler's complaint
// about them is the very case under test.
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

// Typed as a char pointer, so it reaches the variadic calls as what %s reads.
const char* const kNull = nullptr;
// Made at run time, out of reach of the compiler's format check.
const std::string kTrailingPercent = std::string("50") + '%';

// One formatted call and its exact output. A variadic argument list can't be kept in a table, so
// each case wraps its whole call in a lambda; the output must fit the loop's 256-byte buffer with
// its terminator.
struct Case {
    const char* what;
    std::function<int(char*)> print;  // prints into the buffer, returns the count
    std::string expected;
};

TEST(PrintFormat, NullTextsPrintAsEmptyAndOtherArgumentsStayInStep) {
    // The %n cases capture these by reference and write to them while the loop runs. Starting at
    // -1, a value no count can have, shows up a store that never happened.
    int count = -1;
    short shortCount = -1;
    // Most cases put a null text next to other arguments, so that a wrongly consumed one shifts
    // what follows. Star widths consume an argument too: in "%2$*1$d|%3$s" with 3, 8 and null,
    // argument 1 is the width and argument 2 the value, giving "  8|". With %hhd, 300 is reduced
    // to a signed char: 300 - 256 = 44.
    Case cases[] = {
        {"null then int", [](char* b) { return sprintf_new(b, "%s and %d", kNull, 5); }, " and 5"},
        {"star width then null",
         [](char* b) { return sprintf_new(b, "%*d %s", 4, 7, kNull); }, "   7 "},
        {"width applies to the empty text",
         [](char* b) { return sprintf_new(b, "[%5s|%-3s]", kNull, kNull); }, "[     |   ]"},
        {"star precision and width",
         [](char* b) { return sprintf_new(b, "%*.*f|%s|%d", 8, 2, 3.14159, kNull, 9); },
         "    3.14||9"},
        {"wide values around a null",
         [](char* b) { return sprintf_new(b, "%lld %s %Lf %s %hhd", 1LL << 40, kNull, 1.5L, "x", 300); },
         "1099511627776  1.500000 x 44"},
        {"size, pointer-difference and max types",
         [](char* b) {
             // The casts give each argument the type its length modifier reads: z, t and j. A
             // plain int here could be narrower than what is fetched.
             return sprintf_new(b, "%zu %td %jd %s", static_cast<size_t>(12), static_cast<ptrdiff_t>(-3),
                                static_cast<intmax_t>(77), kNull);
         },
         "12 -3 77 "},
        {"percent sign and char", [](char* b) { return sprintf_new(b, "%c%%%s%c", 'a', kNull, 'b'); },
         "a%b"},
        {"positional arguments",
         [](char* b) { return sprintf_new(b, "%2$s-%1$d-%3$s", 5, kNull, "z"); }, "-5-z"},
        {"positional star width",
         [](char* b) { return sprintf_new(b, "%2$*1$d|%3$s", 3, 8, kNull); }, "  8|"},
        {"null wide text", [](char* b) { return sprintf_new(b, "<%ls>", static_cast<const wchar_t*>(nullptr)); },
         "<>"},
        {"count stored after a null text",
         [&count](char* b) { return sprintf_new(b, "ab%s%ncd", kNull, &count); }, "abcd"},
        {"short count", [&shortCount](char* b) { return sprintf_new(b, "%s%hn!", "xyz", &shortCount); }, "xyz!"},
        {"no conversions", [](char* b) { return sprintf_new(b, "plain text"); }, "plain text"},
        {"format ending in a lone percent", [](char* b) { return sprintf_new(b, kTrailingPercent.c_str()); }, "50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[256];
        // No zero byte is left in the buffer, so the text compared below ends properly only if the
        // call wrote its own terminator.
        std::memset(buf, 'Q', sizeof buf);
        EXPECT_EQ(static_cast<int>(c.expected.size()), c.print(buf));
        EXPECT_EQ(c.expected, std::string(buf));
    }
    // For "ab%s%ncd" the null text adds nothing, so two characters precede %n; for "%s%hn!" the
    // three of "xyz" do.
    EXPECT_EQ(2, count);
    EXPECT_EQ(3, shortCount);
}

// The expected text comes from snprintf with the same format and arguments, because %p has no
// portable spelling to write down. Both calls must be given the same address.
TEST(PrintFormat, NonNullArgumentsPrintAsTheCLibraryPrintsThem) {
    const char* format = "%-6s|%+05d|%#x|%o|%10.3e|%g|%p|%5.1s|%lu|%c";
    int local = 0;
    char expected[256];
    char got[256];
    int n = std::snprintf(expected, sizeof expected, format, "ab", 42, 255, 8, 12345.678, 0.0001,
                          static_cast<void*>(&local), "xyz", 123456789ul, 'q');
    EXPECT_EQ(n, sprintf_new(got, format, "ab", 42, 255, 8, 12345.678, 0.0001,
                             static_cast<void*>(&local), "xyz", 123456789ul, 'q'));
    EXPECT_STREQ(expected, got);
}

TEST(PrintFormat, LongOutputIsNotCut) {
    std::string big(5000, 'x');
    std::string buf(6000, '\0');
    // 5000 characters plus "[", "]" and "!" make 5003; the null text adds none. The 6000-byte
    // target leaves room for the terminator.
    EXPECT_EQ(5003, sprintf_new(&buf[0], "[%s]%s!", big.c_str(), kNull));
    EXPECT_EQ("[" + big + "]!", std::string(buf.c_str()));
}

TEST(PrintFormat, PercentMPrintsTheCallersErrno) {
    char buf[128];
    // %m takes no argument and reads errno, so the value must survive whatever the call does
    // before formatting.
    errno = ENOENT;
    sprintf_new(buf, "%s%m", kNull);
    EXPECT_STREQ(std::strerror(ENOENT), buf);
}

TEST(PrintFormat, FileAndStandardOutputForms) {
    char* text = nullptr;
    size_t size = 0;
    FILE* mem = open_memstream(&text, &size);
    ASSERT_NE(nullptr, mem);
    EXPECT_EQ(8, fprintf_new(mem, "%s=%d;%s", "a", 10, kNull) + fprintf_new(mem, "%s!", "xy"));
    EXPECT_EQ(-1, fprintf_new(nullptr, "%d", 1));
    EXPECT_EQ(0, fprintf_new(mem, nullptr));
    // Closing the memory stream flushes it and settles text; the buffer then belongs to the test,
    // which frees it.
    std::fclose(mem);
    EXPECT_STREQ("a=10;xy!", text);
    std::free(text);

    testing::internal::CaptureStdout();
    // The count is checked only once the capture has ended, since a failure message printed to
    // stdout earlier would join the captured text.
    int n = printf_new("%s and %d", kNull, 5);
    std::fflush(stdout);
    EXPECT_EQ(" and 5", testing::internal::GetCapturedStdout());
    EXPECT_EQ(6, n);
}

// Turns a variable argument list into the va_list that vfprintf_new takes, and ends it here after
// the call.
int viaVfprintf(FILE* f, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vfprintf_new(f, format, ap);
    va_end(ap);
    return n;
}

TEST(PrintFormat, VfprintfPrintsAsTheCLibraryDoes) {
    char* text = nullptr;
    size_t size = 0;
    FILE* mem = open_memstream(&text, &size);
    ASSERT_NE(nullptr, mem);
    EXPECT_EQ(9, viaVfprintf(mem, "no values"));
    EXPECT_EQ(4, viaVfprintf(mem, "<%d>", 12));
    EXPECT_EQ(0, viaVfprintf(mem, nullptr));
    std::fclose(mem);
    EXPECT_STREQ("no values<12>", text);
    std::free(text);
}

// A null buffer gives -1, but a null format gives 0 and still empties the target: "abc" becomes
// "".
TEST(PrintFormat, NullTargetsAreRefused) {
    EXPECT_EQ(-1, sprintf_new(nullptr, "%d", 1));
    char buf[4] = "abc";
    EXPECT_EQ(0, sprintf_new(buf, nullptr));
    EXPECT_STREQ("", buf);
}

}  // namespace
