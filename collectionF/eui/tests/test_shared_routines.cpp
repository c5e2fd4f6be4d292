// The editor's small shared routines: address and mask checks, the subnet
// calculation, the list search with its wrap, the list lines and the
// catalogue formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTexts.h"
#include "ListSearch.h"
#include "zrcollection.h"
#include "SubnetMath.h"

namespace {

// Four numbers from 0 to 255 are required, but the check is lenient about what surrounds them: a
// leading blank, a final dot and text after a blank all pass. A fifth number does not, so
// "1.2.3.4." is valid and "1.2.3.4.5" is not.
TEST(SharedRoutines, AddressChecks) {
    struct Case {
        const char* text;
        int valid;
    } cases[] = {
        {"172.16.5.9", 1},   {"255.255.240.0", 1}, {"0.0.0.0", 1},  {" 10.1.2.3", 1}, {"1.2.3.4.", 1},
        {"1.2.3.4 junk", 1}, {"1.2.3", -1},        {"1.2.3.4.5", -1}, {"1.2.3.256", -1}, {"-1.2.3.4", -1},
        {"", -1},            {"a.b.c.d", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.valid, check_ip_address(c.text)) << c.text;
    EXPECT_EQ(-1, check_ip_address(nullptr));
}

TEST(SharedRoutines, SubnetCalculation) {
    struct Case {
        const char* address;
        const char* mask;
        bool ok;
        const char* subnet;
    } cases[] = {
        {"172.16.5.9", "255.255.240.0", true, "172.16.0.0"},
        {"10.67.11.54", "255.255.255.0", true, "10.67.11.0"},
        {"10.67.11.54", "0.0.0.0", true, "0.0.0.0"},
        // What the check lets through is combined as the check read it.
        {"10.1.2.3.", "255.0.0.0", true, "10.0.0.0"},
        {" 192.168.7.200", "255.255.255.192", true, "192.168.7.192"},
        {"1.2.3.4 junk", "255.255.0.0", true, "1.2.0.0"},
        {"010.001.002.003", "255.255.255.0", true, "10.1.2.0"},
        {"255.255.255.255", "255.255.255.255", true, "255.255.255.255"},
        {"10.67.11", "255.255.255.0", false, ""},
        {"10.67.11.54", "255.255.256.0", false, ""},
    };
    for (const Case& c : cases) {
        std::string subnet;
        EXPECT_EQ(c.ok, subnetOf(c.address, c.mask, subnet)) << c.address;
        // The result is compared just for calls that succeed, so the empty subnet in the refused
        // rows says nothing about what the string holds then.
        if (c.ok) {
            EXPECT_EQ(c.subnet, subnet) << c.address;
        }
    }
}

// selected counts from 1, with 0 for no selection, whereas lastFound and the result count from 0.
// With selected 1 and lastFound 0 both name "alpha", so the search starts behind it and finds
// "alps" at 2. With selected 2 and lastFound 0 they differ, so it starts at the selected "beta"
// itself. The value -5 is no position in the list and thus never equals the selection.
TEST(SharedRoutines, ListSearchGoesOnAfterTheLastFindAndWraps) {
    std::vector<std::string> items = {"alpha", "beta", "alps", "gamma", "alto"};
    struct Case {
        int selected;
        int lastFound;
        const char* text;
        int found;
    } cases[] = {
        {0, -5, "al", 0},      // nothing selected: from the first
        {1, 0, "al", 2},       // the last find is still selected: after it
        {3, 2, "al", 4},
        {5, 4, "al", 0},       // wraps from the last item
        {2, 0, "al", 2},       // another item selected: from that item
        {2, 0, "gam", 3},
        {4, 3, "gam", 3},      // the only match is found again
        {0, -5, "delta", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, nextMatch(items, c.selected, c.lastFound, c.text)) << c.text << " from " << c.selected;
    // An empty list has nowhere to start or wrap to and must give -1.
    EXPECT_EQ(-1, nextMatch({}, 0, -5, "a"));
}

// The name is padded to the given width, then come five blanks, the description and five more.
// "ab" at width 6 gets four blanks of padding. An empty description leaves the two gaps side by
// side, hence ten blanks, and a name as long as the width gets no padding and is not cut.
TEST(SharedRoutines, CollectionListLines) {
    EXPECT_EQ("ab" + std::string(4, ' ') + "     x     ", collectionLine("ab", "x", 6));
    EXPECT_EQ("abcdef" + std::string(10, ' '), collectionLine("abcdef", "", 6));
    std::string longName(255, 'n'), longDesc(255, 'd');
    EXPECT_EQ(longName + "     " + longDesc + "     ", collectionLine(longName.c_str(), longDesc.c_str(), 255));
}

// Kind and number of the conversions have to agree, since a translated format receives the same
// arguments as the built-in one. Width and flags may differ, so %-10s matches %s, and %% takes no
// argument and is not counted.
TEST(SharedRoutines, CatalogueFormatsKeepTheirConversions) {
    EXPECT_TRUE(sameConversions("Delete \"%s\" ?", "L\xc3\xb6schen %s?"));
    EXPECT_TRUE(sameConversions("%s Kohort (100%%)", "%-10s Kohort"));
    EXPECT_FALSE(sameConversions("%s Kohort", "%s %s Kohort"));
    EXPECT_FALSE(sameConversions("%s Kohort", "%d Kohort"));
    EXPECT_FALSE(sameConversions("%s Kohort", "Kohort"));
    EXPECT_EQ("Add Kohort", editorFormat(43, "Add"));
    EXPECT_EQ("Are you sure you want to delete Kohort \"x\" ?", editorFormat(19, "x"));
    EXPECT_EQ("Kohort Editor", std::string(editorText(87)));
    EXPECT_EQ("", std::string(editorText(92)));
}

TEST(SharedRoutines, ErrorTextsOfTheCollectionApi) {
    struct Case {
        int code;
        const char* begins;
    } cases[] = {
        {ZRCOL_NO_MEMORY, "An api function call returned an\nOut Of Memory error."},
        {ZRCOL_DEP_MISSING, "A Kohort referenced in this\nrule cannot be found\n"},
        {ZRCOL_NO_SUCH, "No Kohort by this name exists\n"},
        {ZRCOL_EXISTS, "A Kohort with this name already exists.\n"},
        {ZRCOL_DEP_EXISTS, "Another Kohort depends on this Kohort.\n"},
        {ZRCOL_CIRCULAR, "A circular dependency exists"},
        {ZRCOL_BAD_RULE, "The rule for this Kohort is not valid."},
        {ZRCOL_RULE_TOO_LONG, "The rule for this Kohort exceeds the\nmaximum length."},
        {ZRCOL_BAD_FIELD, "One of the fields in this rule is not valid."},
        {ZRCOL_BAD_NAME, "The specified Kohort name is invalid."},
        // A refusal of the daemon is not a reason to leave the editor.
        {ZRCOL_QZW_ERROR, "The Kohort daemon refused the change.\nThe Kohorts were not changed.\n"},
        {ZRCOL_CONNECTION_LOST, "An unknown error has occured\nPlease exit the Kohort editor\n"},
        {99, "An unknown error has occured\n"},
    };
    // A position of 0 means the text begins with the expected words; a missing text gives npos and
    // fails. Whatever follows the compared part is not checked, so the row for 99 would also
    // accept the longer text of ZRCOL_CONNECTION_LOST.
    for (const Case& c : cases) EXPECT_EQ(0u, std::string(apiErrorText(c.code)).find(c.begins)) << c.code;
}

}  // namespace
