// The trap-log line reader of sqltrapload: which words become which fields,
// where texts are cut, which lines are discarded, and how long lines and
// blank lines are read.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "traplinereader.h"

namespace {

using sqltrap::parseTrapLine;
using sqltrap::TrapLine;

// A line as trapd writes it: the host at column 39.
std::string logLine(long epoch, int category, const std::string& host, const std::string& source,
                    const std::string& description) {
    char head[64];
    // The fixed widths put the host at index 39: 10 for the epoch, a space, 2 for the category, a
    // space, 24 for the date, a space. An epoch over ten digits or a category over two would shift
    // everything after it, since printf widths pad but don't cut.
    snprintf(head, sizeof head, "%10ld %2d %-24.24s ", epoch, category, "Thu Dec 31 03:00:00 2026");
    return head + host + " " + source + " " + description;
}

struct ParseCase {
    const char* name;
    std::string line;
    // When false, the test stops after checking this flag, so the fields below are only
    // placeholders in those cases.
    bool usable;
    long epoch, category;
    std::string host, source, description;
    // Tells of a cut description only: a 300-letter host is cut to 250 and still expects false
    // here.
    bool cut;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTrapLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTrapLine, FindsTheFieldsByPosition) {
    const ParseCase& c = GetParam();
    // Ties the helper to the parser's column. "h " first occurs at the host, because the h of
    // "Thu" is followed by u.
    ASSERT_EQ(logLine(1, 1, "h", "N", "d").find("h "), sqltrap::kHostColumn);
    TrapLine t = parseTrapLine(c.line);
    ASSERT_EQ(t.usable, c.usable);
    if (!c.usable) return;
    EXPECT_EQ(t.epochtime, c.epoch);
    EXPECT_EQ(t.trapCategory, c.category);
    EXPECT_EQ(t.hostName, c.host);
    EXPECT_EQ(t.trapSource, c.source);
    EXPECT_EQ(t.description, c.description);
    EXPECT_EQ(t.descriptionCut, c.cut);
}

// The description limit from both sides, 250 kept whole and 251 losing one letter, and a host well
// past its own limit.
const std::string k250(250, 'd'), k251(251, 'd'), k300(300, 'h');

// Some inputs are built by hand to hit a position. In NoDescription, 39 + 3 keeps "h A" and drops
// the space after it. In WordAcrossTheColumnIsNotTheHost, the long word covers indexes 33 to 43,
// so the host is the next word, at 45.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseTrapLine,
    ::testing::Values(
        ParseCase{"Plain", logLine(1798686000, 1, "router1", "N", "Node up"), true, 1798686000, 1, "router1", "N",
                  "Node up", false},
        ParseCase{"DescriptionKeepsInnerAndTrailingSpaces", logLine(5, 3, "h", "A", "a  b  "), true, 5, 3, "h", "A",
                  "a  b  ", false},
        ParseCase{"Description250Whole", logLine(5, 3, "h", "A", k250), true, 5, 3, "h", "A", k250, false},
        ParseCase{"Description251Cut", logLine(5, 3, "h", "A", k251), true, 5, 3, "h", "A", k250, true},
        ParseCase{"Host300CutSilently", logLine(5, 3, k300, "A", "x"), true, 5, 3, std::string(250, 'h'), "A", "x",
                  false},
        ParseCase{"ThreeLetterSourceKeptWholeForTheInsertToRefuse", logLine(5, 3, "h", "Tra", "x"), true, 5, 3, "h",
                  "Tra", "x", false},
        ParseCase{"NoDescription", logLine(5, 3, "h", "A", "").substr(0, 39 + 3), true, 5, 3, "h", "A", "", false},
        ParseCase{"NotANumberGivesZero", "abc def" + std::string(40, ' ') + "h S d", true, 0, 0, "h", "S", "d",
                  false},
        ParseCase{"WordAcrossTheColumnIsNotTheHost", "1 2" + std::string(30, ' ') + "abcdefghijk host S desc",
                  true, 1, 2, "host", "S", "desc", false},
        ParseCase{"ShorterThan40Discarded", "1798686000  1 Thu Dec 31 03:00:00 2026 ", false, 0, 0, "", "", "",
                  false},
        ParseCase{"SpacesOnlyDiscarded", std::string(60, ' '), false, 0, 0, "", "", "", false},
        ParseCase{"OneWordDiscarded", "1798686000" + std::string(50, ' '), false, 0, 0, "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads every line of the text as the loader reads its copy.
std::vector<std::pair<std::string, bool>> readAll(const std::string& text) {
    // The stream reads the string's own buffer, so the text must outlive it; mode "r" never writes
    // there, which makes the const_cast harmless.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<std::pair<std::string, bool>> lines;
    std::string line;
    // Set once and passed to every call, so the reader itself must clear it after a blank line.
    bool blank = false;
    while (sqltrap::readTrapLogLine(in, &line, &blank)) lines.push_back({line, blank});
    fclose(in);
    return lines;
}

TEST(ReadTrapLogLine, ALineOver599CharactersGoesOnAsTheNextLine) {
    // Different letters on each side of the limit show a character lost or repeated at the split.
    auto lines = readAll(std::string(599, 'a') + std::string(10, 'b') + "\nnext\n");
    // An ASSERT, because the indexing below needs all three entries.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, std::string(599, 'a'));
    EXPECT_EQ(lines[1].first, std::string(10, 'b'));
    EXPECT_EQ(lines[2].first, "next");
}

TEST(ReadTrapLogLine, ANewlineAloneIsBlankAndTheLastLineNeedsNoNewline) {
    auto lines = readAll("\n \nlast");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].second);
    EXPECT_FALSE(lines[1].second);  // a space is not a blank line: it is read and discarded
    EXPECT_EQ(lines[2].first, "last");
    EXPECT_FALSE(lines[2].second);
}

}  // namespace
