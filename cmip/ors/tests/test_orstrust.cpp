// The trusted hosts as the master asks them at every request: a line names a
// host when the name ends at a blank or the line end, edits and a file put
// in place by rename count at once, and a file another user owns or may
// write trusts nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orstrust.h"
#include "qztest.h"

namespace {

class Trust : public testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("orstrust");
        path_ = dir_ + "/orstrhost";
    }
    void put(const std::string& text, unsigned mode = 0644) {
        std::string aside = path_ + ".new";
        qztest::writeFile(aside, text, mode);
        ASSERT_EQ(0, chmod(aside.c_str(), mode));
        ASSERT_EQ(0, rename(aside.c_str(), path_.c_str()));
    }
    std::string dir_, path_;
};

TEST_F(Trust, LinesMatchWholeNames) {
    put("alpha\nbeta.example.com trusted since May\ngamma\tx\ndelta.sub.example\n# epsilon\n");
    std::vector<std::string> warned;
    ORStrust t(path_.c_str(), [&](const char* f) { warned.push_back(f); });
    struct Case {
        const char* host;
        int rc;
    } cases[] = {
        {"alpha", 0},  {"beta.example.com", 0}, {"gamma", 0},         {"delta", -1}, {"delta.sub.example", 0},
        {"alph", -1},  {"epsilon", -1},         {"# epsilon", 0},     {"", -2},      {nullptr, -2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, t.isTrusted(c.host)) << (c.host ? c.host : "null");
    EXPECT_EQ(-2, t.isTrusted(std::string(257, 'a').c_str()));
    EXPECT_EQ(-1, t.isTrusted(std::string(256, 'a').c_str()));
    EXPECT_TRUE(warned.empty());
}

TEST_F(Trust, EditsRemovalAndReplacementCountAtTheNextLookup) {
    ORStrust t(path_.c_str());
    EXPECT_EQ(-3, t.isTrusted("alpha")) << "no file yet";
    put("alpha\n");
    EXPECT_EQ(0, t.isTrusted("alpha"));
    put("beta\n");
    EXPECT_EQ(-1, t.isTrusted("alpha"));
    EXPECT_EQ(0, t.isTrusted("beta"));
    // Edited in place.
    FILE* f = std::fopen(path_.c_str(), "a");
    ASSERT_NE(nullptr, f);
    std::fputs("alpha\n", f);
    std::fclose(f);
    EXPECT_EQ(0, t.isTrusted("alpha"));
    ASSERT_EQ(0, unlink(path_.c_str()));
    EXPECT_EQ(-3, t.isTrusted("beta"));
    put("beta\n");
    EXPECT_EQ(0, t.isTrusted("beta"));
}

TEST_F(Trust, FileOthersMayChangeTrustsNobody) {
    struct Case {
        const char* what;
        unsigned mode;
        uid_t owner;
        int rc;
    } cases[] = {
        {"root's, 0644", 0644, 0, 0},
        {"root's, 0600", 0600, 0, 0},
        {"group may write", 0664, 0, -3},
        {"others may write", 0646, 0, -3},
        {"another user's", 0644, 65534, -3},
    };
    for (const Case& c : cases) {
        put("alpha\n", c.mode);
        ASSERT_EQ(0, chown(path_.c_str(), c.owner, 0)) << "the test runs as root in its namespace";
        int warnings = 0;
        ORStrust t(path_.c_str(), [&](const char*) { warnings++; });
        EXPECT_EQ(c.rc, t.isTrusted("alpha")) << c.what;
        EXPECT_EQ(c.rc, t.isTrusted("alpha")) << c.what;
        EXPECT_EQ(c.rc ? 1 : 0, warnings) << c.what << ": told once per open";
    }
    // Made safe again in place: trusted from the next lookup.
    put("alpha\n", 0664);
    ORStrust t(path_.c_str());
    EXPECT_EQ(-3, t.isTrusted("alpha"));
    ASSERT_EQ(0, chmod(path_.c_str(), 0644));
    EXPECT_EQ(0, t.isTrusted("alpha"));
}

}  // namespace
