// The picture's mail encoding agrees with sharutils' uuencode and uudecode
// both ways, and is cut into 50-line pieces named as split names them.
#include <gtest/gtest.h>

#include <random>

#include "UuCode.h"
#include "qztest.h"

namespace {

// Seeded mt19937 output is fixed by the C++ standard, so a given size and seed yield the same
// bytes on every run and a failure can be repeated. Each byte is the low eight bits of one draw.
std::vector<uint8_t> bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    return b;
}

TEST(UuCode, AgreesWithSharutilsBothWays) {
    ASSERT_EQ(qztest::runProgram({"/bin/sh", "-c", "command -v uuencode && command -v uudecode"}).status, 0)
        << qztest::needMessage("sharutils' uuencode and uudecode", "tools/setup-deps.sh installs sharutils");
    std::string dir = qztest::makeTempDir("opmailuu");
    // The sizes sit on the format's edges: nothing at all, groups of one, two and three bytes, and
    // one byte either side of a full 45-byte line. 9000 bytes make 200 full lines.
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(44), size_t(45), size_t(46), size_t(9000)}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> data = bytes(n, static_cast<unsigned>(n));
        std::string file = dir + "/data";
        // uuencode writes the file's mode into the begin line, so the 0600 here must match the
        // 0600 given to our encoder or the texts differ.
        qztest::writeFile(file, std::string(data.begin(), data.end()), 0600);
        std::string theirs = qztest::runProgram({"/usr/bin/uuencode", file, dir + "/name"}).out;
        EXPECT_EQ(uuencode(data, dir + "/name", 0600), theirs);
        std::vector<uint8_t> back;
        std::string name;
        ASSERT_TRUE(uudecode(theirs, &back, &name));
        EXPECT_EQ(back, data);
        EXPECT_EQ(name, dir + "/name");
        // The -o option overrides the name in the begin line, so "ignored" is never created.
        qztest::RunResult r = qztest::runProgram({"/usr/bin/uudecode", "-o", dir + "/out"}, uuencode(data, "ignored"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(qztest::readFile(dir + "/out"), std::string(data.begin(), data.end()));
    }
}

TEST(UuCode, MalformedTextIsRefused) {
    // A line's first character gives its byte count as code minus 32: M is 45, which needs 60
    // characters where four follow, and ~ is 94.
    struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"no begin line", "M86)C\nend\n"},
        {"no end", "begin 644 a\n#86)C\n`\n"},
        {"length beyond its characters", "begin 644 a\nM86)C\n`\nend\n"},
        {"length above a line's 45", "begin 644 a\n~86)C\n`\nend\n"},
        {"empty line inside", "begin 644 a\n\nend\n"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(uudecode(c.text, &out)) << c.name;
    }
}

TEST(UuCode, PiecesAreFiftyLinesInSplitsOrder) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i) + "\n";
    // 120 lines give pieces of 50, 50 and 20.
    std::vector<std::string> pieces = splitLines(text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].substr(0, 7), "line 0\n");
    EXPECT_EQ(std::count(pieces[1].begin(), pieces[1].end(), '\n'), 50);
    EXPECT_EQ(std::count(pieces[2].begin(), pieces[2].end(), '\n'), 20);
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], text);
    EXPECT_EQ(splitLines(text.substr(0, text.find("line 50\n"))).size(), 1u);
    EXPECT_TRUE(splitLines("").empty());

    std::string dir = qztest::makeTempDir("opmailsplit");
    qztest::writeFile(dir + "/U", text);
    ASSERT_EQ(qztest::runProgram({"/usr/bin/split", "-l", "50", dir + "/U", dir + "/U"}).status, 0);
    for (size_t k = 0; k < pieces.size(); ++k) EXPECT_EQ(qztest::readFile(dir + "/U" + pieceSuffix(k)), pieces[k]);
    // Suffixes count in base 26 from "aa": 27 is 1 * 26 + 1, hence "bb".
    EXPECT_EQ(pieceSuffix(27), "bb");
}

}  // namespace
