// The record of informs taken: what a restarted trapd reads back of it, its
// window and its bound (shared among the senders), what it says of a file
// that is damaged, and what it does with a thing at its name not of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "informs.h"
#include "qztest.h"

namespace {

constexpr int64_t kWindow = 60000;
constexpr int64_t t0 = 1800000000000;

InformKey key(int requestId, uint16_t port = 4000, const std::string& community = "public",
              const std::string& bindings = "bindings", uint32_t address = 0x0100007f) {
    InformKey k;
    k.address = address;
    k.port = port;
    k.requestId = requestId;
    k.community = community;
    k.digest = informDigest(reinterpret_cast<const uint8_t*>(bindings.data()), bindings.size());
    return k;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(InformMemory, AKeyIsKnownWithinTheWindowAndToTheNextTrapd) {
    const std::string dir = qztest::makeTempDir("informs");
    std::string why;
    std::vector<std::string> notes;
    {
        InformMemory m(100, kWindow);
        ASSERT_TRUE(m.open(dir, t0, &why, &notes)) << why;
        m.remember(key(1), t0, &why);
        m.remember(key(2), t0 + 30000, &why);
        EXPECT_TRUE(why.empty()) << why;
        EXPECT_TRUE(m.seen(key(1), t0 + 1000));
        // Each part of the key tells informs apart: the port, the community,
        // the content, the request id, the address.
        EXPECT_FALSE(m.seen(key(1, 4001), t0 + 1000));
        EXPECT_FALSE(m.seen(key(1, 4000, "private"), t0 + 1000));
        EXPECT_FALSE(m.seen(key(1, 4000, "public", "other bindings"), t0 + 1000));
        EXPECT_FALSE(m.seen(key(3), t0 + 1000));
        EXPECT_FALSE(m.seen(key(1, 4000, "public", "bindings", 0x0200007f), t0 + 1000));
        struct stat st {};
        ASSERT_EQ(0, stat((dir + "/trapd.informs").c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
    }
    EXPECT_TRUE(notes.empty()) << joined(notes);
    // A crash cut the last frame short: what comes before it is read, and
    // what was passed over is said.
    {
        const std::string file = dir + "/trapd.informs";
        std::string bytes = qztest::readFile(file);
        ASSERT_GT(bytes.size(), 10u);
        ASSERT_EQ(0, truncate(file.c_str(), off_t(bytes.size() - 3)));
    }
    InformMemory next(100, kWindow);
    ASSERT_TRUE(next.open(dir, t0 + 40000, &why, &notes)) << why;
    EXPECT_TRUE(next.seen(key(1), t0 + 40000));
    EXPECT_FALSE(next.seen(key(2), t0 + 40000)) << "the torn frame";
    EXPECT_NE(std::string::npos, joined(notes).find("hold no key: passed over")) << joined(notes);
    // Past the window the sender has given up: the key is forgotten.
    EXPECT_FALSE(next.seen(key(1), t0 + kWindow + 1));
    EXPECT_EQ(0u, next.size());
}

TEST(InformMemory, TheBoundKeepsTheNewestInMemoryAndInTheFile) {
    const std::string dir = qztest::makeTempDir("informs");
    std::string why;
    std::vector<std::string> notes;
    const size_t frame = informFrame(key(0), t0).size();
    {
        InformMemory m(10, kWindow);
        ASSERT_TRUE(m.open(dir, t0, &why, &notes)) << why;
        for (int i = 0; i < 1000; ++i) m.remember(key(i), t0 + i, &why);
        EXPECT_TRUE(why.empty()) << why;
        EXPECT_EQ(10u, m.size());
        EXPECT_FALSE(m.seen(key(989), t0 + 1000));
        EXPECT_TRUE(m.seen(key(990), t0 + 1000));
        // The file is written again from memory: it holds at most twice the bound.
        EXPECT_LE(qztest::readFile(dir + "/trapd.informs").size(), 20u * frame);
    }
    InformMemory next(10, kWindow);
    ASSERT_TRUE(next.open(dir, t0 + 1000, &why, &notes)) << why;
    EXPECT_TRUE(next.seen(key(999), t0 + 1000));
    EXPECT_FALSE(next.seen(key(980), t0 + 1000));
    EXPECT_TRUE(notes.empty()) << joined(notes);
}

// A host that sends informs by the thousand (or forges them from an address
// of its own) pushes out its own keys at the bound, never an agent's: the
// agent's copy sent again is still known, also to the next trapd.
TEST(InformMemory, ASenderOfManyInformsPushesOutItsOwnKeysNotAnothersSenders) {
    const std::string dir = qztest::makeTempDir("informs");
    std::string why;
    std::vector<std::string> notes;
    const uint32_t agent = 0x0100007f, flood = 0x0300000a;
    {
        InformMemory m(100, kWindow);
        ASSERT_TRUE(m.open(dir, t0, &why, &notes)) << why;
        m.remember(key(7, 162, "public", "the agent's", agent), t0, &why);
        for (int i = 0; i < 8300; ++i) m.remember(key(i, 4000, "public", "flood", flood), t0 + 1 + i / 1000, &why);
        EXPECT_TRUE(why.empty()) << why;
        EXPECT_EQ(100u, m.size());
        EXPECT_TRUE(m.seen(key(7, 162, "public", "the agent's", agent), t0 + 10));
        EXPECT_TRUE(m.seen(key(8299, 4000, "public", "flood", flood), t0 + 10));
        EXPECT_FALSE(m.seen(key(8000, 4000, "public", "flood", flood), t0 + 10));
    }
    InformMemory next(100, kWindow);
    ASSERT_TRUE(next.open(dir, t0 + 20, &why, &notes)) << why;
    EXPECT_TRUE(next.seen(key(7, 162, "public", "the agent's", agent), t0 + 20));
}

// A damaged file: what holds no key is passed over and said, and every key
// after it is read on.
TEST(InformMemory, WhatADamagedFileLosesIsSaidAndTheKeysAfterItAreRead) {
    const std::string good1 = informFrame(key(1), t0), good2 = informFrame(key(2), t0), last = informFrame(key(3), t0);
    std::mt19937 rng(7);
    std::string random(500, '\0');
    for (char& c : random) c = char(rng());
    std::string flipped = good2;
    flipped[10] ^= 0x40;
    const struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> read;   // the request ids still known
        const char* said;        // in the notes; nullptr: nothing said
    } cases[] = {
        {"garbage between frames", good1 + "not a key at all" + good2 + last, {1, 2, 3}, "16 bytes from byte"},
        {"a block of zeros in the middle", good1 + std::string(4096, '\0') + last, {1, 3}, "4096 bytes from byte"},
        {"random bytes before the keys", random + good2 + last, {2, 3}, "500 bytes from byte 0"},
        {"nothing but random bytes", random, {}, "500 bytes from byte 0 hold no key"},
        {"a frame with a bit turned", good1 + flipped + last, {1, 3}, "bytes from byte"},
        {"emptied", "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = qztest::makeTempDir("informs");
        qztest::writeFile(dir + "/trapd.informs", c.bytes, 0600);
        InformMemory m(100, kWindow);
        std::string why;
        std::vector<std::string> notes;
        ASSERT_TRUE(m.open(dir, t0 + 1, &why, &notes)) << why;
        for (int id : {1, 2, 3}) {
            const bool want = std::find(c.read.begin(), c.read.end(), id) != c.read.end();
            EXPECT_EQ(want, m.seen(key(id), t0 + 1)) << "request id " << id;
        }
        if (c.said) {
            EXPECT_NE(std::string::npos, joined(notes).find(c.said)) << joined(notes);
            EXPECT_NE(std::string::npos, joined(notes).find("trapd.informs")) << joined(notes);
        } else {
            EXPECT_TRUE(notes.empty()) << joined(notes);
        }
        // The file is written again whole: the next start reads it clean.
        InformMemory again(100, kWindow);
        notes.clear();
        ASSERT_TRUE(again.open(dir, t0 + 2, &why, &notes)) << why;
        EXPECT_TRUE(notes.empty()) << joined(notes);
        EXPECT_EQ(c.read.size(), again.size());
    }
}

// A thing at the file's name that is not trapd's own is never read nor
// followed; it is said, and trapd's own file takes its place, so that the
// next start keeps its informs on disk again.
TEST(InformMemory, AThingAtItsNameNotOfItsOwnIsReplacedByItsOwnFile) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& dir);
        const char* said;
    } cases[] = {
        {"a link to another file",
         [](const std::string& dir) {
             qztest::writeFile(dir + "/target", "keep");
             ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/trapd.informs").c_str()));
         },
         "a link of uid 0"},
        {"a file others may read",
         [](const std::string& dir) { qztest::writeFile(dir + "/trapd.informs", informFrame(key(5), t0), 0644); },
         "a file of mode 0644"},
        {"a second link",
         [](const std::string& dir) {
             qztest::writeFile(dir + "/target", "keep", 0600);
             ASSERT_EQ(0, link((dir + "/target").c_str(), (dir + "/trapd.informs").c_str()));
         },
         "a file with 2 names"},
        {"a directory", [](const std::string& dir) { ASSERT_EQ(0, mkdir((dir + "/trapd.informs").c_str(), 0700)); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = qztest::makeTempDir("informs");
        c.plant(dir);
        std::string why;
        std::vector<std::string> notes;
        {
            InformMemory m(10, kWindow);
            const bool kept = m.open(dir, t0, &why, &notes);
            // The planted file's keys are not believed.
            EXPECT_FALSE(m.seen(key(5), t0 + 1));
            m.remember(key(6), t0, &why);
            EXPECT_TRUE(m.seen(key(6), t0 + 1));
            if (!c.said) {
                // What a file cannot replace is refused, said in why.
                EXPECT_FALSE(kept);
                EXPECT_NE(std::string::npos, why.find("trapd.informs")) << why;
                continue;
            }
            ASSERT_TRUE(kept) << why;
            EXPECT_NE(std::string::npos, joined(notes).find(std::string("trapd.informs: ") + c.said)) << joined(notes);
            EXPECT_NE(std::string::npos, joined(notes).find("trapd's own file takes its place")) << joined(notes);
        }
        if (access((dir + "/target").c_str(), F_OK) == 0) {
            EXPECT_EQ("keep", qztest::readFile(dir + "/target"));
        }
        struct stat st {};
        ASSERT_EQ(0, lstat((dir + "/trapd.informs").c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(1u, st.st_nlink);
        EXPECT_EQ(0600u, st.st_mode & 07777);
        // The next start reads it without a word, and knows what was taken.
        InformMemory next(10, kWindow);
        notes.clear();
        ASSERT_TRUE(next.open(dir, t0 + 1, &why, &notes)) << why;
        EXPECT_TRUE(notes.empty()) << joined(notes);
        EXPECT_TRUE(next.seen(key(6), t0 + 2));
    }
}

}  // namespace
