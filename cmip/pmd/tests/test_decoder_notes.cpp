// How pmd bounds the decoder's notes: the deep elements of a message are
// counted as the decoder meets them, whichever length forms it uses, and
// the notes file is turned over at its size, a file that is not root's own
// left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "decoder_notes.h"
#include "qztest.h"

namespace {

using Octets = std::vector<uint8_t>;

// levels constructed elements, one inside the other, around an INTEGER;
// definite or indefinite.
Octets chain(int levels, bool indefinite) {
    Octets in = {0x02, 0x01, 0x05};
    if (indefinite) {
        Octets out;
        for (int i = 0; i < levels; ++i) out.insert(out.end(), {0x30, 0x80});
        out.insert(out.end(), in.begin(), in.end());
        for (int i = 0; i < levels; ++i) out.insert(out.end(), {0x00, 0x00});
        return out;
    }
    for (int i = 0; i < levels; ++i) {
        Octets out = {0x30, 0x83, uint8_t(in.size() >> 16), uint8_t(in.size() >> 8), uint8_t(in.size())};
        out.insert(out.end(), in.begin(), in.end());
        in = out;
    }
    return in;
}

TEST(DecoderNotes, DeepElementsAreCountedAsTheDecoderMeetsThem) {
    Octets cut = chain(460, true);
    cut.resize(cut.size() - 10);
    Octets wide = chain(448, true);
    wide.insert(wide.begin() + 2 * 448, {0x30, 0x00, 0x30, 0x00, 0x30, 0x00});
    struct Case {
        const char* what;
        Octets bytes;
        size_t deep;
    };
    const std::vector<Case> cases = {
        {"a shallow message", chain(20, false), 0},
        {"down to depth 449", chain(448, false), 0},
        // 450 elements and the INTEGER inside: depths 450 and 451.
        {"down to depth 451, definite", chain(450, false), 2},
        {"down to depth 451, indefinite", chain(450, true), 2},
        {"to the decoder's deepest level", chain(520, true), 62},
        {"cut short: counted as far as it reads", cut, 12},
        {"three side by side at depth 449 hold nothing deeper", wide, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.deep, pmd::deepElements(c.bytes.data(), c.bytes.size())) << c.what;
    // Past the bound the count stops.
    Octets many = chain(449, true);
    for (int i = 0; i < 1000; ++i) many.insert(many.begin() + 2 * 449, {0x04, 0x00});
    EXPECT_EQ(pmd::kMostNotedElements + 1, pmd::deepElements(many.data(), many.size()));
}

class NotesFile : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* suffix : {"", ".1", ".2", ".3"}) unlink((path + suffix).c_str());
        unlink(victim.c_str());
    }
    void grow(const std::string& p, long bytes) { qztest::writeFile(p, std::string(size_t(bytes), 'n'), 0600); }
    long sizeOf(const std::string& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    const std::string path = "/tmp/notes-under-test";
    const std::string victim = "/tmp/notes-victim";
};

TEST_F(NotesFile, PastItsSizeItIsTurnedOverWithTheKeptGenerations) {
    pmd::DecoderNotes notes(path, 1000, 2);
    grow(path, 1000);
    notes.afterDecode();
    EXPECT_EQ(1000, sizeOf(path)) << "turned over within its size";
    for (long size : {1001L, 1500L, 2000L}) {
        grow(path, size);
        notes.afterDecode();
        EXPECT_EQ(0, sizeOf(path)) << size;
    }
    EXPECT_EQ(2000, sizeOf(path + ".1"));
    EXPECT_EQ(1500, sizeOf(path + ".2"));
    EXPECT_EQ(-1, sizeOf(path + ".3"));
    // Size 0: never turned over.
    pmd::DecoderNotes never(path, 0, 2);
    grow(path, 5000);
    never.afterDecode();
    EXPECT_EQ(5000, sizeOf(path));
}

TEST_F(NotesFile, ALinkOrAnotherUsersFileIsLeftAsItIs) {
    pmd::DecoderNotes notes(path, 1000, 1);
    grow(victim, 4000);
    ASSERT_EQ(0, symlink(victim.c_str(), path.c_str()));
    notes.afterDecode();
    struct stat st {};
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was moved";
    EXPECT_EQ(-1, sizeOf(path + ".1"));
    EXPECT_EQ(4000, sizeOf(victim));
    ASSERT_EQ(0, unlink(path.c_str()));

    grow(path, 4000);
    ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
    notes.afterDecode();
    EXPECT_EQ(4000, sizeOf(path)) << "another user's file was turned over";
    EXPECT_EQ(-1, sizeOf(path + ".1"));

    // A link planted as the older generation is replaced, never written
    // through.
    ASSERT_EQ(0, unlink(path.c_str()));
    grow(path, 4000);
    ASSERT_EQ(0, symlink(victim.c_str(), (path + ".1").c_str()));
    notes.afterDecode();
    EXPECT_EQ(4000, sizeOf(path + ".1"));
    ASSERT_EQ(0, lstat((path + ".1").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(4000, sizeOf(victim));
}

}  // namespace
