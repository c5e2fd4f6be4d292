// Splitting callback argument texts into words.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "registration/CallbackArgs.h"

namespace {

std::vector<std::string> split(const char* text, int* countOut = nullptr) {
    char** words = nullptr;
    int count = -1;
    splitCallbackArgs(text, &words, &count);
    std::vector<std::string> out;
    if (countOut) *countOut = count;
    if (!words) return out;
    for (int i = 0; i < count; ++i) {
        out.push_back(words[i]);
        free(words[i]);
    }
    EXPECT_EQ(nullptr, words[count]);
    free(words);
    return out;
}

using Words = std::vector<std::string>;

TEST(SplitCallbackArgs, WordsQuotesEscapesAndVariables) {
    setenv("QZTEST_TWO", "one two", 1);
    setenv("QZTEST_ODD", "it's \"$x\\", 1);
    unsetenv("QZTEST_UNSET");
    struct Case {
        const char* text;
        Words want;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"   \t ", {}},
        {"", {}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"a\\ b", {"a b"}},
        {"\\\"a b", {"\"a", "b"}},                  // an escaped quote leaves the switches alone
        {"x${QZTEST_TWO}y", {"xone", "twoy"}},
        {"${QZTEST_UNSET}", {}},
        {"a ${QZTEST_UNSET} b", {"a", "b"}},
        {"$name", {"name"}},
        {"a$", {"a"}},
        {"'${QZTEST_TWO}'", {"one", "two"}},       // quotes do not stop the expansion
        {"${QZTEST_ODD}", {"it's", "\"$x\\"}},     // the value's specials are plain
        {"${QZTEST_TWO", {"one", "two"}},          // an unclosed brace ends at the text's end
        {"'a b c", {"a b c"}},                      // an unclosed quote takes the rest
        {"\"a 'b' c\"", {"a 'b' c"}},
        {"a\\", {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, split(c.text)) << c.text;
}

TEST(SplitCallbackArgs, NullGivesNoArrayAndBlanksAnEmptyOne) {
    char** words = reinterpret_cast<char**>(1);
    int count = -1;
    splitCallbackArgs(nullptr, &words, &count);
    EXPECT_EQ(nullptr, words);
    EXPECT_EQ(0, count);
    splitCallbackArgs("   ", &words, &count);
    ASSERT_NE(nullptr, words);
    EXPECT_EQ(nullptr, words[0]);
    EXPECT_EQ(0, count);
    free(words);
}

TEST(SplitCallbackArgs, AtMost511WordsAreKept) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "w" + std::to_string(i) + " ";
    int count = 0;
    Words w = split(text.c_str(), &count);
    EXPECT_EQ(511, count);
    EXPECT_EQ("w510", w.back());
    // Words produced by one variable count against the same limit.
    std::string many;
    for (int i = 0; i < 600; ++i) many += "v ";
    setenv("QZTEST_MANY", many.c_str(), 1);
    EXPECT_EQ(511u, split("${QZTEST_MANY}").size());
}

TEST(SplitCallbackArgs, AWordLongerThanTheBufferContinuesInTheNext) {
    std::string longWord(20000, 'x');
    Words w = split(longWord.c_str());
    ASSERT_GE(w.size(), 3u);
    size_t total = 0;
    for (const std::string& s : w) {
        EXPECT_LT(s.size(), 8192u);
        total += s.size();
    }
    EXPECT_EQ(longWord.size(), total);
    setenv("QZTEST_LONG", longWord.c_str(), 1);
    Words v = split("${QZTEST_LONG}");   // the expansion stops at a full buffer
    ASSERT_FALSE(v.empty());
    EXPECT_LT(v[0].size(), 8192u);
}

TEST(SplitCallbackArgs, MultibyteCharactersStayWholeAndInvalidBytesCountAsOne) {
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    EXPECT_EQ((Words{"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac"}), split("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
    // A lone lead byte at the end, and a broken sequence: taken byte by byte,
    // nothing read past the text.
    EXPECT_EQ((Words{"a\xc3"}), split("a\xc3"));
    EXPECT_EQ((Words{"\xe2\x82", "b"}), split("\xe2\x82 b"));
    EXPECT_EQ((Words{"\xff\xfe"}), split("\xff\xfe"));
    // A word of multibyte characters filling the buffer breaks between characters.
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += "\xc3\xa9";
    Words w = split(wide.c_str());
    size_t total = 0;
    for (const std::string& s : w) {
        EXPECT_EQ(0u, s.size() % 2);
        total += s.size();
    }
    EXPECT_EQ(wide.size(), total);
    setlocale(LC_ALL, "C");
}

}  // namespace
