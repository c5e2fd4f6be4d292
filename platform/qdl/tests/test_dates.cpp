// Date-time texts between the interface's form and the stored ISO form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qdldate.h"

namespace {

// Both tests run a table that pairs an input with the exact text wanted, or null for a refusal, so
// one loop checks both outcomes. Caller text may use dots or dashes, but not a mix. The calendar
// is checked too: 2000 is a leap year, while 1900, divisible by 100 but not by 400, has no
// February 29.
TEST(QdlDates, CallerTextToIso) {
    struct Case {
        const char* in;
        const char* iso;  // null: refused
    } cases[] = {
        {"2001.03.05 07:08:09", "2001-03-05 07:08:09"},
        {"2001-03-05 07:08:09", "2001-03-05 07:08:09"},
        {"2000.02.29 00:00:00", "2000-02-29 00:00:00"},
        {"9999.12.31 23:59:59", "9999-12-31 23:59:59"},
        {"1900.02.29 00:00:00", nullptr},
        {"2001.04.31 00:00:00", nullptr},
        {"2001.00.10 00:00:00", nullptr},
        {"0000.01.01 00:00:00", nullptr},
        {"2001.03.05 07:08:60", nullptr},
        {"2001.03.05 7:08:09", nullptr},
        {"2001.03-05 07:08:09", nullptr},
        {"2001.03.05T07:08:09", nullptr},
        {"2001.03.05 07:08:09x", nullptr},
        {"2001.03.05 07:08", nullptr},
        {"", nullptr},
        {"+001.03.05 07:08:09", nullptr},
    };
    for (const Case& c : cases) {
        std::string iso;
        bool ok = qdl::dateToIso(c.in, iso);
        EXPECT_EQ(ok, c.iso != nullptr) << c.in;
        if (ok && c.iso) {
            EXPECT_EQ(iso, c.iso);
        }
    }
    std::string iso;
    // A null pointer is refused like a malformed text, not read.
    EXPECT_FALSE(qdl::dateToIso(nullptr, iso));
}

TEST(QdlDates, StoredValueToCallerText) {
    struct Case {
        std::string stored;
        const char* out;
    } cases[] = {
        {"2001-03-05 07:08:09", "2001.03.05 07:08:09"},
        {"2001-03-05T07:08:09", "2001.03.05 07:08:09"},
        {"2001-03-05 07:08:09.250", "2001.03.05 07:08:09"},
        {"2001.03.05 07:08:09", "2001.03.05 07:08:09"},
        {"2001-03-05 07:08:09.", nullptr},
        {"2001-03-05 07:08:09+01", nullptr},
        {"2001-03-05 07:08:09 BC", nullptr},
        {"2001-02-29 07:08:09", nullptr},
        {"2001-03-05", nullptr},
        {std::string("2001-03-05 07:08:09\0", 20), nullptr},
        {std::string("2001-03-05\0007:08:09", 19), nullptr},
    };
    for (const Case& c : cases) {
        char out[20];
        // Room for 19 characters and the terminator. The filling of # keeps a terminator the call
        // forgot from being hidden by a zero already there.
        std::memset(out, '#', sizeof out);
        bool ok = qdl::dateFromStored(c.stored.data(), c.stored.size(), out);
        EXPECT_EQ(ok, c.out != nullptr) << c.stored;
        if (ok && c.out) {
            EXPECT_STREQ(out, c.out);
        }
    }
}

}  // namespace
