// The failing-resources application's command line: defaults, repeated
// options, number bases, the selection name's place, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_options.h"

namespace {

struct Parsed {
    bool ok;
    FaultOptions o;
};

Parsed parse(std::vector<std::string> words) {
    // argv[0] has to be a program name because the options start at index 1. The insertion comes
    // before any pointer is taken, since it can move the strings.
    words.insert(words.begin(), "xrdfault");
    std::vector<char*> argv;
    // The pointers lead into the strings in words, which are writable and stay in place until this
    // function returns. The null added after them ends argv as it does for main, and is not
    // counted in argc.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    Parsed p;
    p.ok = readOptions(static_cast<int>(words.size()), argv.data(), &p.o);
    return p;
}

// The defaults 3 and 4 hold only until a first -s: "-s 5" leaves {5}, not {3, 4, 5}, and further
// -s options add to the list. The base follows the prefix, so 010 is 8, and 0x1FFFFFFFF is held at
// INT32_MAX. An -u value that is no number counts as 0. Of several names the last one wins, and it
// also forms the default title.
TEST(FaultOptions, ReadsTheCriteriaAndTheirDefaults) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::string title;
        std::vector<int32_t> statuses;
        std::vector<std::string> fields;
        int32_t update;
        std::string selection;
    } cases[] = {
        {"defaults", {"gw1"}, "gw1 Failing Resources", {3, 4}, {}, 0, "gw1"},
        {"one_status_replaces_the_defaults", {"-s", "5", "gw1"}, "gw1 Failing Resources", {5}, {}, 0, "gw1"},
        {"hexadecimal_and_octal", {"-s", "0x3", "-s", "010", "gw1"}, "gw1 Failing Resources", {3, 8}, {}, 0, "gw1"},
        {"beyond_32_bits_held", {"-s", "0x1FFFFFFFF", "n"}, "n Failing Resources", {INT32_MAX}, {}, 0, "n"},
        {"two_fields_and_a_title", {"-r", "isRouter", "-r", "isHub", "-t", "Mine", "n"}, "Mine", {3, 4},
         {"isRouter", "isHub"}, 0, "n"},
        {"update", {"-u", "1", "n"}, "n Failing Resources", {3, 4}, {}, 1, "n"},
        {"update_not_a_number", {"-u", "yes", "n"}, "n Failing Resources", {3, 4}, {}, 0, "n"},
        {"attached_value", {"-s2", "n"}, "n Failing Resources", {2}, {}, 0, "n"},
        {"options_after_the_name", {"first", "-u", "1", "second"}, "second Failing Resources", {3, 4}, {}, 1,
         "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p = parse(c.words);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(c.title, p.o.title);
        EXPECT_EQ(c.statuses, p.o.statusValues);
        EXPECT_EQ(c.fields, p.o.resourceFields);
        EXPECT_EQ(c.update, p.o.updateDynamically);
        EXPECT_TRUE(p.o.haveSelection);
        EXPECT_EQ(c.selection, p.o.selectionName);
    }
}

// A value option at the end of the line is refused even when a selection name came before it, as
// in "n -s".
TEST(FaultOptions, RefusesUnknownOptionsAndMissingValues) {
    const std::vector<std::vector<std::string>> cases = {
        {"-x", "n"}, {"n", "-s"}, {"-t"}, {"-u"}, {"-r"}, {"-?"},
    };
    for (const auto& words : cases) {
        EXPECT_FALSE(parse(words).ok) << words[0] << " " << words.back();
    }
    EXPECT_EQ("Usage: xrdfault [ -t submap title] [ -s status search criteria list] "
              "[ -r resource search criteria list] [ -u update submap dynamically]\n",
              faultUsage("xrdfault"));
}

// A missing name does not make the parse fail; it is reported through haveSelection, and main
// deals with it.
TEST(FaultOptions, NoSelectionNameIsSaid) {
    Parsed p = parse({"-u", "1"});
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.o.haveSelection);
}

}  // namespace
