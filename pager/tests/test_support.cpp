// The pager's small routines: texts, escapes and addresses, the name list,
// and the time texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "mystrings.h"
#include "pager_date.h"
#include "pager_list.h"

namespace {

// The text is decoded in place. An unknown escape, or a backslash at the very end, gives 1 and an
// unchanged buffer. In the fifth case two backslashes and n become one backslash and n: a decoded
// backslash does not start another escape.
TEST(PagerStrings, EscapesDecodeOrLeaveTheTextAlone) {
    struct Case {
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"\\n\\r", 0, "\n\r"}, {"a\\q", 1, "a\\q"}, {"end\\", 1, "end\\"},
        {"plain", 0, "plain"}, {"\\\\n", 0, "\\n"},  {"AT\\r", 0, "AT\r"},
    };
    for (const Case& c : cases) {
        char buf[32];
        strcpy(buf, c.in);
        EXPECT_EQ(c.result, parse_esc(buf)) << c.in;
        EXPECT_STREQ(c.out, buf) << c.in;
    }
}

TEST(PagerStrings, CaseBlindComparisonsAndBlanks) {
    EXPECT_EQ(0, str_casecmp("Metro", "METRO"));
    EXPECT_EQ(-1, str_casecmp("abc", "abd"));
    EXPECT_EQ(2, str_casecmp("abcd", "ab"));
    EXPECT_EQ(-1, str_casecmp("ab", "ABC"));
    EXPECT_EQ(0, str_ncasecmp("abcdef", "ABCxyz", 3));
    // With a limit longer than both strings, d against x decides, and the result is -1, not the
    // distance between the letters.
    EXPECT_EQ(-1, str_ncasecmp("abcdef", "ABCxyz", 10));
    EXPECT_EQ(-1, str_ncasecmp("ab", "abc", 5));
    EXPECT_EQ(1, is_blank(nullptr));
    EXPECT_EQ(1, is_blank(" \t"));
    EXPECT_EQ(0, is_blank(" x"));
}

TEST(PagerStrings, AddressesSplitAtTheFirstAt) {
    char left[64] = "", right[64] = "kept";
    // Without an @ the right buffer is not written, so what it held before must survive.
    split_at(left, right, "1234");
    EXPECT_STREQ("1234", left);
    EXPECT_STREQ("kept", right);
    split_at(left, right, "1234@Metro@x");
    EXPECT_STREQ("1234", left);
    EXPECT_STREQ("Metro@x", right);
    char joined[64];
    join_at("1234", "Metro", joined);
    EXPECT_STREQ("1234@Metro", joined);
    testing::internal::CaptureStdout();
    show_ctrl("\033[p\r");
    EXPECT_EQ("<ESC>[p<CR>", testing::internal::GetCapturedStdout());
}

// Walk callback whose answer asks for the visited entry to be taken out.
int removeAll(void*) { return NAMELIST_REMOVE; }

TEST(PagerNameList, OneKeyPerCaseRemovalsAndOrder) {
    NameList* l = nameListCreate();
    char a[] = "a", b[] = "b";
    ASSERT_EQ(0, nameListAdd(l, "Metro", a));
    // Adding under a known key, whatever its case, succeeds and replaces the data, so one removal
    // empties the list.
    ASSERT_EQ(0, nameListAdd(l, "METRO", b));
    EXPECT_EQ(b, nameListFind(l, "metro"));
    EXPECT_EQ(b, nameListRemove(l, "Metro"));
    EXPECT_EQ(nullptr, nameListFirst(l));
    // In a plain search tree this order puts b and f under d, and e, the next key after d, below
    // f.
    std::vector<std::string> keys = {"m", "d", "t", "b", "f", "r", "x", "e"};
    std::vector<char*> data;
    for (const std::string& k : keys) {
        // The copies stay the test's own: neither the removal nor the walk frees them, so the loop
        // at the end does, once each.
        data.push_back(strdup(k.c_str()));
        nameListAdd(l, k.c_str(), data.back());
    }
    EXPECT_NE(nullptr, nameListRemove(l, "d"));  // two children
    std::string order;
    for (void* d = nameListFirst(l); d != nullptr; d = nameListNext(l)) order += static_cast<char*>(d);
    EXPECT_EQ("befmrtx", order);
    nameListFirst(l);
    nameListFind(l, "m");
    EXPECT_EQ(nullptr, nameListNext(l)) << "a find ends the iteration";
    EXPECT_EQ(0, nameListWalk(l, removeAll));
    EXPECT_EQ(nullptr, nameListFirst(l));
    for (char* d : data) free(d);
    nameListDestroy(l);
}

TEST(PagerTimes, DurationAndParsingInTheZonesOwnRule) {
    // 90061 is 86400 + 3600 + 60 + 1.
    EXPECT_STREQ("1 Days 01:01:01", pagerDuration(90061));
    EXPECT_EQ(-1, parsePagerTime("13/01/99 10:00:00"));
    EXPECT_EQ(-1, parsePagerTime("01/15/00 10:00"));
    // The zone must be set before parsing, as the texts are read as local time.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 2010-03-20 lies in daylight time by today's rule (second Sunday of
    // March) though before April: 14:00 local is 18:00 UTC.
    EXPECT_EQ(1269108000, parsePagerTime("03/20/2010 14:00:00"));
    // January is standard time, five hours behind UTC: 10:00 local is 15:00 UTC.
    EXPECT_EQ(1263567600, parsePagerTime("01/15/2010 10:00:00"));
    const time_t y2k = parsePagerTime("01/15/00 10:00:00");
    struct tm t;
    localtime_r(&y2k, &t);
    EXPECT_EQ(2000, t.tm_year + 1900);
    unsetenv("TZ");
}

}  // namespace
