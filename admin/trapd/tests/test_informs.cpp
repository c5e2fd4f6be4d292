// The record of informs taken: what a restarted trapd reads back of it, its
// window and its bound, and what it does with a file not of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "informs.h"
#include "qztest.h"

namespace {

constexpr int64_t kWindow = 60000;
constexpr int64_t t0 = 1800000000000;

InformKey key(int requestId, uint16_t port = 4000, const std::string& community = "public") {
    InformKey k;
    k.address = 0x0100007f;
    k.port = port;
    k.requestId = requestId;
    k.community = community;
    return k;
}

TEST(InformMemory, AKeyIsKnownWithinTheWindowAndToTheNextTrapd) {
    const std::string dir = qztest::makeTempDir("informs");
    std::string why;
    {
        InformMemory m(100, kWindow);
        ASSERT_TRUE(m.open(dir, t0, &why)) << why;
        m.remember(key(1), t0, &why);
        m.remember(key(2), t0 + 30000, &why);
        EXPECT_TRUE(why.empty()) << why;
        EXPECT_TRUE(m.seen(key(1), t0 + 1000));
        // Each part of the key tells informs apart.
        EXPECT_FALSE(m.seen(key(1, 4001), t0 + 1000));
        EXPECT_FALSE(m.seen(key(1, 4000, "private"), t0 + 1000));
        EXPECT_FALSE(m.seen(key(3), t0 + 1000));
        struct stat st {};
        ASSERT_EQ(0, stat((dir + "/trapd.informs").c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
    }
    // A crash cut the last frame short: what comes before it is read.
    {
        const std::string file = dir + "/trapd.informs";
        std::string bytes = qztest::readFile(file);
        ASSERT_GT(bytes.size(), 10u);
        ASSERT_EQ(0, truncate(file.c_str(), off_t(bytes.size() - 3)));
    }
    InformMemory next(100, kWindow);
    ASSERT_TRUE(next.open(dir, t0 + 40000, &why)) << why;
    EXPECT_TRUE(next.seen(key(1), t0 + 40000));
    EXPECT_FALSE(next.seen(key(2), t0 + 40000)) << "the torn frame";
    // Past the window the sender has given up: the key is forgotten.
    EXPECT_FALSE(next.seen(key(1), t0 + kWindow + 1));
    EXPECT_EQ(0u, next.size());
}

TEST(InformMemory, TheBoundKeepsTheNewestInMemoryAndInTheFile) {
    const std::string dir = qztest::makeTempDir("informs");
    std::string why;
    {
        InformMemory m(10, kWindow);
        ASSERT_TRUE(m.open(dir, t0, &why)) << why;
        for (int i = 0; i < 1000; ++i) m.remember(key(i), t0 + i, &why);
        EXPECT_TRUE(why.empty()) << why;
        EXPECT_EQ(10u, m.size());
        EXPECT_FALSE(m.seen(key(989), t0 + 1000));
        EXPECT_TRUE(m.seen(key(990), t0 + 1000));
        // The file is written again from memory: it holds at most twice the bound.
        EXPECT_LE(qztest::readFile(dir + "/trapd.informs").size(), 20u * (20 + 6));
    }
    InformMemory next(10, kWindow);
    ASSERT_TRUE(next.open(dir, t0 + 1000, &why)) << why;
    EXPECT_TRUE(next.seen(key(999), t0 + 1000));
    EXPECT_FALSE(next.seen(key(980), t0 + 1000));
}

TEST(InformMemory, AFileNotOfItsOwnIsNeitherReadNorFollowed) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& dir);
    } cases[] = {
        {"a link to another file",
         [](const std::string& dir) {
             qztest::writeFile(dir + "/target", "keep");
             ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/trapd.informs").c_str()));
         }},
        {"a file others may read", [](const std::string& dir) { qztest::writeFile(dir + "/trapd.informs", "", 0644); }},
        {"a second link",
         [](const std::string& dir) {
             qztest::writeFile(dir + "/target", "keep", 0600);
             ASSERT_EQ(0, link((dir + "/target").c_str(), (dir + "/trapd.informs").c_str()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = qztest::makeTempDir("informs");
        c.plant(dir);
        InformMemory m(10, kWindow);
        std::string why;
        EXPECT_FALSE(m.open(dir, t0, &why));
        EXPECT_NE(std::string::npos, why.find("trapd.informs")) << why;
        // It still knows what it takes, in memory.
        m.remember(key(5), t0, &why);
        EXPECT_TRUE(m.seen(key(5), t0 + 1));
        if (c.plant != cases[1].plant) {
            EXPECT_EQ("keep", qztest::readFile(dir + "/target"));
        }
    }
}

}  // namespace
