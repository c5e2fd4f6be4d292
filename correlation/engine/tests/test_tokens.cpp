// Token lines: what zrTokenString writes, zrTokenizer reads back unchanged,
// blanks, "%", quotes and empty tokens included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zrtoken.h"

namespace {

std::vector<std::string> readAll(const zrString& line, int count) {
    zrTokenizer t(line);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        zrcString s;
        t.nextToken(s);
        out.push_back(s.text());
        t.skipToken();
    }
    return out;
}

TEST(Tokens, WrittenTokensReadBackUnchanged) {
    struct Case {
        std::vector<std::string> tokens;
        std::string line;
    } cases[] = {
        {{"abc", "", "a b", "50%", "-7"}, "abc \"\" \"a b\" 50%% -7"},
        {{"\""}, "%\""},
        {{"\"abc"}, "%\"abc"},  // a leading quote is escaped, not taken for quoting
        {{"say \"hi\" now"}, "\"say %\"hi%\" now\""},
        {{"", ""}, "\"\" \"\""},
        {{"tab\there", "new\nline"}, "tab\there new\nline"},
        {{"%%", " "}, "%%%% \" \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        zrTokenString line;
        for (const std::string& t : c.tokens)
            if (t == "-7") line.addToken(-7);
            else line.addToken(zrcString(t.c_str()));
        EXPECT_EQ(c.line, line.text());
        std::vector<std::string> back = readAll(line, int(c.tokens.size()) + 1);
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(c.tokens[i], back[i]) << i;
        EXPECT_EQ("", back.back());  // past the last token: empty
    }
}

TEST(Tokens, ReadingSkipsBlanksAndNeverMovesOnARead) {
    zrcString line("   12   0x1A abc \"open ended");
    zrTokenizer t(line);
    int v = -1;
    EXPECT_TRUE(t.nextToken(v));
    EXPECT_EQ(12, v);
    EXPECT_TRUE(t.nextToken(v));  // a read does not move
    EXPECT_EQ(12, v);
    t.skipToken();
    EXPECT_TRUE(t.nextToken(v));
    EXPECT_EQ(26, v);
    t.skipToken();
    EXPECT_FALSE(t.nextToken(v));
    EXPECT_EQ(0, v);
    t.skipToken();
    zrcString s;
    t.nextToken(s);
    EXPECT_STREQ("open ended", s.text());  // no closing quote: runs to the end
    t.skipToken();
    int at = t.position();
    t.skipToken();  // nothing left: stays
    EXPECT_EQ(at, t.position());
    EXPECT_FALSE(t.nextToken(v));
    EXPECT_EQ(0, v);
    EXPECT_STREQ("0x1A", t.tokenAt(1).text());
}

TEST(Tokens, OtherSpecialCharacters) {
    zrcString dotted("9.67.12.1");
    zrTokenizer t(dotted);
    t.setSpecialChars('.', '%', '"');
    std::vector<int> parts;
    for (int i = 0; i < 4; ++i) {
        int v = -1;
        t.nextToken(v);
        t.skipToken();
        parts.push_back(v);
    }
    EXPECT_EQ((std::vector<int>{9, 67, 12, 1}), parts);

    // The editor's list of trap names: "~" between them, "'" quoting.
    zrTokenString names;
    names.setSpecialChars('~', '%', '\'');
    names.addToken("linkDown");
    names.addToken("it's~odd");
    EXPECT_STREQ("linkDown~'it%'s~odd'", names.text());
    zrTokenizer r(names);
    r.setSpecialChars('~', '%', '\'');
    r.skipToken();
    zrcString second;
    r.nextToken(second);
    EXPECT_STREQ("it's~odd", second.text());

    // Assigning replaces the whole line; a copy takes the text only.
    names = "fresh";
    EXPECT_STREQ("fresh", names.text());
    zrTokenString copy(names);
    copy.addToken("a~b");
    EXPECT_STREQ("fresh a~b", copy.text());
}

}  // namespace
