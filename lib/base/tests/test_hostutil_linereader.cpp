// Configuration line reader: comments, continuation lines, the buffer limit,
// end of file.
#include "qzlinereader.h"

#include <gtest/gtest.h>

#include "qztest.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>
#include "require.h"

namespace {

// Writes small configuration files, reads them back through getLine and compares both the logical
// lines and the counter with what is expected. Most tests go through readAll, which drains a file
// into a Read. Others call getLine directly, to pass a null buffer or counter or a stream that
// cannot be read. The reader's record of overlong lines outlives a single call, so the limit tests
// reset it before they look at it.
struct Read {
    std::vector<std::string> lines;
    int count = 0;
};

// The count starts at zero and getLine advances it through the pointer. Each returned line points
// into the one buffer, so it is copied into a string before the next call reuses that memory.
Read readAll(const std::string& content) {
    std::string path = qztest::makeTempDir("linereader") + "/file";
    qztest::writeFile(path, content);
    Read r;
    FILE* fp = std::fopen(path.c_str(), "r");
    if (!fp) return r;
    // getLine is told no size, so the buffer must hold the full QZ_LINE_BUFSIZE bytes.
    std::vector<char> buf(QZ_LINE_BUFSIZE);
    while (char* line = getLine(fp, buf.data(), &r.count)) r.lines.push_back(line);
    // Still the end, and it stays so.
    EXPECT_EQ(getLine(fp, buf.data(), &r.count), nullptr);
    std::fclose(fp);
    return r;
}

// The count is of physical lines consumed, not of lines returned: "a \", "b # c" and "d" give two
// lines but a count of 3.
struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    int count;
};

TEST(HostutilLineReader, CommentsBlanksAndContinuations) {
    const LineCase cases[] = {
        {"blank, comment, trailing note", "\n# comment\n  key value   # note\n", {"key value"}, 3},
        {"empty file", "", {}, 0},
        {"no newline at the end", "key", {"key"}, 1},
        {"white space and CR trimmed", "\t a\tb \t\r\n", {"a\tb"}, 1},
        {"continuation", "a \\\nb\n", {"a b"}, 2},
        {"continuation into a comment keeps the blank", "a \\\nb # c\nd\n", {"a b ", "d"}, 3},
        {"chain of continuations", "a\\\n\\\nb\\\nc\n", {"abc"}, 4},
        {"backslash on the last line", "x\ny \\", {"x", "y "}, 2},
        {"backslash, newline, then end of file", "x\\\n", {"x"}, 1},
        {"continued by an empty line", "a \\\n\nb\n", {"a", "b"}, 3},
        {"a comment line does not continue", "# note \\\nkey\n", {"key"}, 2},
        {"a cut line does not continue", "k # c \\\nnext\n", {"k", "next"}, 2},
        {"backslash inside a line", "a\\b c\n", {"a\\b c"}, 1},
        {"backslash before white space", "a \\ \nb\n", {"a \\", "b"}, 2},
        {"joined line of nothing is skipped", "\\\n# c\nz\n", {"z"}, 3},
    };
    for (const LineCase& c : cases) {
        Read r = readAll(c.content);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
    }
}

class HostutilLineReaderLimit : public ::testing::Test {
protected:
    void SetUp() override { getLineResetWarnings(); }
    static std::string chars(size_t n, char c = 'x') { return std::string(n, c); }
};

TEST_F(HostutilLineReaderLimit, LongestLineThatFitsIsWhole) {
    // One byte less than the buffer, because the terminating null needs the last one.
    Read r = readAll("a\n" + chars(QZ_LINE_BUFSIZE - 1) + "\nb\n");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1], chars(QZ_LINE_BUFSIZE - 1));
    EXPECT_EQ(getLineWarnings().longLines, 0u);
}

TEST_F(HostutilLineReaderLimit, OverlongLinesAreSkippedAndCountedNeverSplit) {
    // lastLongLine is the counter's value at the last physical line of the latest skipped line,
    // and 0 when none was skipped.
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
        int count;
        unsigned long skipped;
        int lastLongLine;
    };
    const Case cases[] = {
        {"one char too many", "first\n" + chars(QZ_LINE_BUFSIZE) + "\nsecond\n",
         {"first", "second"}, 3, 1, 2},
        {"far too long, at the end without newline", "first\n" + chars(3 * QZ_LINE_BUFSIZE),
         {"first"}, 2, 1, 2},
        {"joined line grows too long",
         "a \\\n" + chars(QZ_LINE_BUFSIZE - 2) + "\nnext\n", {"next"}, 3, 1, 2},
        {"joined line that just fits", "a \\\n" + chars(QZ_LINE_BUFSIZE - 3) + "\n",
         {"a " + chars(QZ_LINE_BUFSIZE - 3)}, 2, 0, 0},
        {"too long and continued: the continuation goes too",
         chars(QZ_LINE_BUFSIZE + 10) + "\\\n" + "rest \\\n" + "more\nnext\n", {"next"}, 4, 1, 3},
        {"two long lines", chars(9000) + "\nok\n" + chars(9000, 'y') + "\n",
         {"ok"}, 3, 2, 3},
        {"a long comment does not make the line too long",
         "key # " + chars(2 * QZ_LINE_BUFSIZE) + "\n", {"key"}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per case, so the record is cleared here as well.
        getLineResetWarnings();
        Read r = readAll(c.content);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(getLineWarnings().longLines, c.skipped) << c.name;
        EXPECT_EQ(getLineWarnings().lastLongLine, c.lastLongLine) << c.name;
    }
}

TEST_F(HostutilLineReaderLimit, SharedBufferAndNoCounter) {
    std::string path = qztest::makeTempDir("linereader") + "/f";
    qztest::writeFile(path, chars(QZ_LINE_BUFSIZE * 2) + "\n  one  \n");
    FILE* fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // With a null buffer the line comes back in storage the caller neither supplies nor frees.
    char* line = getLine(fp, nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(getLine(fp, nullptr, nullptr), nullptr);
    std::fclose(fp);
    EXPECT_EQ(getLineWarnings().longLines, 1u);
    // The skip is counted, but without a counter there is no line number to record.
    EXPECT_EQ(getLineWarnings().lastLongLine, 0);
}

TEST(HostutilLineReader, ReadErrorEndsTheFile) {
    std::string path = qztest::makeTempDir("linereader") + "/w";
    // Reading from a write-only stream fails at once, which getLine reports like an end of file,
    // leaving the count alone.
    FILE* fp = std::fopen(path.c_str(), "w");  // not readable
    ASSERT_NE(fp, nullptr);
    int count = 0;
    EXPECT_EQ(getLine(fp, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    std::fclose(fp);
    EXPECT_EQ(getLine(nullptr, nullptr, &count), nullptr);
}

// In Shift-JIS the second byte of a double-byte character can be 0x5C, the
// backslash; such a character at the end of a line must not join the next one.
TEST(HostutilLineReader, DoubleByteCharacterEndingInBackslashByteDoesNotContinue) {
    std::string dir = qztest::makeTempDir("locale");
    qztest::RunResult made = qztest::runProgram(
        {"/usr/bin/localedef", "-c", "-f", "SHIFT_JIS", "-i", "ja_JP", dir + "/ja_JP.SJIS"});
    // Makes setlocale look for the freshly built locale in this directory.
    setenv("LOCPATH", dir.c_str(), 1);
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // A copy, since a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_CTYPE, "ja_JP.SJIS")) {
        unsetenv("LOCPATH");
        QZTEST_REQUIRE(false, "a Shift-JIS locale",
                       "localedef could not build one (status " + std::to_string(made.status) + ")");
    }
    const std::string hyou = "\x95\x5c";  // one character, second byte 0x5C
    Read r = readAll("key " + hyou + "\nnext\n# " + hyou + "\n");
    // The locale belongs to the whole process, and the second read below depends on the earlier
    // one being back.
    std::setlocale(LC_CTYPE, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"key " + hyou, "next"}));

    // The same bytes read in the C locale are a continuation.
    Read c = readAll("key " + hyou + "\nnext\n");
    // Here 0x5C counts as a plain backslash and goes away with the newline, leaving 0x95 directly
    // before "next".
    EXPECT_EQ(c.lines, (std::vector<std::string>{"key \x95next"}));
}

}  // namespace
