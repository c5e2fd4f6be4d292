// The readable texts of map values, and the map library's string catalogue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <string>

#include "qzwcat.h"
#include "qzwformat.h"

namespace {

// Checks the texts made for map values and the default that a catalogue lookup falls back to. The
// formatters take plain ints or ids and return C strings, so the tables can call them through one
// pointer type. Values outside an enumeration keep their number in the text, down to INT_MIN, so
// none of them may be used as an unchecked index.
TEST(Format, EnumerationsNameEveryValueAndMarkTheRest) {
    struct Case {
        const char* (*format)(int);
        int value;
        const char* text;
    } cases[] = {
        {QZwFormatStatusType, 0, "None"},
        {QZwFormatStatusType, 1, "Unknown"},
        {QZwFormatStatusType, 5, "Unmanaged"},
        {QZwFormatStatusType, 9, "Unreachable"},
        {QZwFormatStatusType, 10, "Unknown (10)"},
        {QZwFormatStatusType, -1, "Unknown (-1)"},
        {QZwFormatStatusType, INT_MIN, "Unknown (-2147483648)"},
        {QZwFormatLayoutStyle, 0, "None"},
        {QZwFormatLayoutStyle, 2, "Row/Column"},
        {QZwFormatLayoutStyle, 6, "Multiple Connection"},
        {QZwFormatLayoutStyle, 7, "Tree"},
        {QZwFormatLayoutStyle, 8, "Unknown (8)"},
        {QZwFormatSubmapPolicy, 1, "Shared"},
        {QZwFormatSubmapPolicy, 3, "Meta-Connection"},
        {QZwFormatSubmapPolicy, 0, "Unknown (0)"},
        {QZwFormatSymbolVariety, 1, "Icon"},
        {QZwFormatSymbolVariety, 2, "Connection"},
        {QZwFormatSymbolVariety, 3, "Unknown (3)"},
        {QZwFormatStatusSource, 2, "Compound"},
        {QZwFormatPlacementType, 3, "Star Center"},
        {QZwFormatPlacementType, 4, "Unknown (4)"},
        {QZwFormatBehavior, 1, "Explode"},
        {QZwFormatBehavior, 2, "Execute"},
        {QZwFormatBehavior, INT_MAX, "Unknown (2147483647)"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, c.format(c.value)) << c.value;
}

// Named bits come first and the rest follows as one hex number: 5 is 4 + 1, so "User+0x1", and all
// 32 bits less 2 and 4 leave 0xfffffff9.
TEST(Format, PlanesJoinTheirBits) {
    EXPECT_STREQ("None", QZwFormatPlaneType(0));
    EXPECT_STREQ("Application", QZwFormatPlaneType(2));
    EXPECT_STREQ("Application+User", QZwFormatPlaneType(6));
    EXPECT_STREQ("User+0x1", QZwFormatPlaneType(5));
    EXPECT_STREQ("Application+User+0xfffffff9", QZwFormatPlaneType(0xffffffffu));
}

TEST(Format, OnePrintfTakesManyResults) {
    char line[512];
    // The time is formatted in local time, so the zone is fixed before the expected text can hold.
    setenv("TZ", "UTC", 1);
    tzset();
    // All five results must be readable together; one buffer shared by the formatters would repeat
    // the last text written. The time is one day plus 3661 seconds, thus 01:01:01 on 2 January.
    snprintf(line, sizeof line, "%s %s %s %s %s", QZwFormatObjectId(1), QZwFormatSubmapId(22),
             QZwFormatSymbolId(4294967295u), QZwFormatStatusType(42), QZwFormatTime(86400 + 3661));
    EXPECT_STREQ("1 22 4294967295 Unknown (42) 1970-01-02 01:01:01", line);
    EXPECT_STREQ("", QZwFormatSymbolType(nullptr));
    EXPECT_STREQ("Computer:Workstation", QZwFormatSymbolType("Computer:Workstation"));
}

TEST(StringCatalogue, MissingCatalogueGivesTheDefault) {
    setenv("NLSPATH", "/nonexistent/%N", 1);
    const char* def = "IP Address";
    EXPECT_STREQ("IP Address", _qzwstringMsg(1, 145, def));
    EXPECT_STREQ("vendor", _qzwstringMsg(1, 105, "vendor"));
}

}  // namespace
