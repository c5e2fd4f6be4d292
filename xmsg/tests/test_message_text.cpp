// The message made from command-line words: the two joining forms and the cut
// at the buffer's end, which must fall between characters.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "MessageText.h"
#include "require.h"

namespace {

std::string join(std::vector<std::string> words, bool trailing, std::size_t buffer = xmsg::kMessageBufferSize) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    return xmsg::joinWords(argv.data(), static_cast<int>(argv.size()), trailing, buffer);
}

struct Utf8 : ::testing::Test {
    void SetUp() override {
        QZTEST_REQUIRE(std::setlocale(LC_ALL, "C.UTF-8"), "the C.UTF-8 locale", "setlocale refused it");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST(MessageText, JoinsWordsInBothForms) {
    struct Case {
        std::vector<std::string> words;
        bool trailing;
        std::string expected;
    } cases[] = {
        {{"disk", "full"}, true, "disk full "},
        {{"disk", "full"}, false, "disk full"},
        {{}, false, ""},
        {{}, true, ""},
        {{"one"}, false, "one"},
        {{"", ""}, false, " "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, join(c.words, c.trailing)) << c.expected;
}

TEST(MessageText, ALongMessageFillsTheBufferAndNoMore) {
    std::string big(70000, 'x');
    std::string text = join({big, "tail"}, false);
    EXPECT_EQ(xmsg::kMessageBufferSize - 1, text.size());
    EXPECT_EQ(std::string(xmsg::kMessageBufferSize - 1, 'x'), text);
    // Exactly full: nothing is cut.
    std::string exact(xmsg::kMessageBufferSize - 2, 'y');
    EXPECT_EQ(exact + " ", join({exact}, true));
}

TEST_F(Utf8, TheCutNeverSplitsACharacter) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        std::size_t buffer;        // NUL included
        std::size_t expectedBytes;
    } cases[] = {
        {7, 6},    // two whole euros fit in six bytes
        {8, 6},    // a seventh byte would split the third
        {9, 6},
        {10, 9},
        {1, 0},
    };
    std::string text = euro + euro + euro + euro;
    for (const auto& c : cases) {
        std::string cut = join({text}, false, c.buffer);
        EXPECT_EQ(c.expectedBytes, cut.size()) << "buffer " << c.buffer;
        EXPECT_EQ(text.substr(0, c.expectedBytes), cut);
    }
    // Over the real buffer with a character across its end.
    std::string big(xmsg::kMessageBufferSize - 3, 'a');
    std::string cut = join({big + euro + "b"}, false);
    EXPECT_EQ(big, cut);
    EXPECT_LT(cut.size(), xmsg::kMessageBufferSize);
}

TEST_F(Utf8, InvalidBytesCountAsOneCharacterEach) {
    EXPECT_EQ(3u, xmsg::characterCount("\xE2\x82\xAC" "ab"));
    EXPECT_EQ(3u, xmsg::characterCount("\xFF\xFE" "a"));
    EXPECT_EQ(2u, xmsg::characterBoundary("\xFF\xFE" "a", 2));
    // A character across the limit is left out whole.
    EXPECT_EQ(2u, xmsg::characterBoundary("ab\xE2\x82\xAC", 4));
}

}  // namespace
