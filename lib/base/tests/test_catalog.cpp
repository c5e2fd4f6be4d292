// Message catalogues built with gencat in the test's private /tmp, the
// built-in defaults when a catalogue or message is missing, the per-set cache,
// the national-language helpers and the catalogue record byte order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qzcat.h"
#include "qztest.h"

namespace {

const nl_catd kClosed = reinterpret_cast<nl_catd>(-1);

// Builds catalogue `file` in a fresh directory from a message source and
// points NLSPATH at the directory, so that catopen finds it by name.
class CatalogueTest : public ::testing::Test {
protected:
    std::string dir_;

    void SetUp() override { dir_ = qztest::makeTempDir("qzcat"); }

    std::string build(const std::string& file, const std::string& source)
    {
        std::string src = dir_ + "/" + file + ".msg";
        std::string out = dir_ + "/" + file;
        qztest::writeFile(src, source);
        auto r = qztest::runProgram({"/usr/bin/gencat", out, src});
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        struct stat st;
        EXPECT_EQ(::stat(out.c_str(), &st), 0) << "gencat wrote no " << out;
        ::setenv("NLSPATH", (dir_ + "/%N").c_str(), 1);
        return out;
    }
};

const char* kToolsSource =
    "$set 1\n"
    "1 Cannot open %s\n"
    "2 Second text\n"
    "$set 2\n"
    "1 Set two, first\n";

TEST_F(CatalogueTest, ToolsLibTextsComeFromTheCatalogueAndAreKept)
{
    build("toolsLib", kToolsSource);
    EXPECT_EQ(___toolsLibMsg_fd__(), kClosed) << "opened before the first lookup";

    errno = EINTR;
    const char* t = _toolsLibMsg(1, 1, "default 1.1");
    EXPECT_EQ(errno, EINTR);
    EXPECT_STREQ(t, "Cannot open %s");
    EXPECT_NE(___toolsLibMsg_fd__(), kClosed);
    EXPECT_EQ(_toolsLibMsg(1, 1, "default 1.1"), t) << "second lookup must hit the cache";

    EXPECT_STREQ(_toolsLibMsg(1, 2, "x"), "Second text");
    EXPECT_STREQ(_toolsLibMsg(2, 1, "x"), "Set two, first");

    // A message the catalogue lacks: the default text is kept like a found one.
    const char* dflt = "not in the catalogue";
    const char* m = _toolsLibMsg(1, 99, dflt);
    EXPECT_STREQ(m, dflt);
    EXPECT_EQ(_toolsLibMsg(1, 99, "another default"), m);

    // Number 0 and sets or numbers out of range answer the caller's pointer.
    const char* own = "own";
    EXPECT_EQ(_toolsLibMsg(1, 0, own), own);
    EXPECT_EQ(_toolsLibMsg(51, 1, own), own);
    EXPECT_EQ(_toolsLibMsg(-1, 1, own), own);
    EXPECT_EQ(_toolsLibMsg(1, -3, own), own);
}

TEST_F(CatalogueTest, QzwAndWidgetCataloguesAreFoundByTheirNames)
{
    build("qzw.cat", "$set 3\n7 Submap window text\n");
    build("QzWidget.cat", "$set 1\n6 Widget error text\n");

    EXPECT_EQ(___qzwMsg_fd__(), kClosed);
    const char* q = _qzwMsg(3, 7, "default");
    EXPECT_STREQ(q, "Submap window text");
    EXPECT_EQ(_qzwMsg(3, 7, "default"), q);
    EXPECT_NE(___qzwMsg_fd__(), kClosed);

    const char* w = widgetCatalogMessage(1, 6, "default");
    EXPECT_STREQ(w, "Widget error text");
    EXPECT_EQ(widgetCatalogMessage(1, 6, "default"), w);
    EXPECT_STREQ(widgetCatalogMessage(1, 5, "missing"), "missing");
}

// Both styles with the catalogue file absent: the library style hands back the
// caller's own pointer and keeps nothing, the program style keeps a copy.
TEST(CatalogueMissing, EachStyleGivesItsDefault)
{
    ::setenv("NLSPATH", "/tmp/qz-nowhere/%N", 1);
    const char* dflt = "built-in text";

    // Static like every accessor's catalogue: the kept texts stay reachable.
    static QzMsgCatalog tools("qz-absent-tools", QzMsgCatalog::Tools);
    errno = EINTR;
    EXPECT_EQ(tools.message(1, 4, dflt), dflt);
    EXPECT_EQ(errno, EINTR) << "a failed open must not leak its errno";
    EXPECT_EQ(tools.descriptor(), kClosed);
    EXPECT_EQ(tools.slotCount(1), 0) << "nothing is kept while the catalogue is closed";

    static QzMsgCatalog program("qz-absent-program", QzMsgCatalog::Program);
    errno = EINTR;
    const char* kept = program.message(1, 4, dflt);
    EXPECT_EQ(errno, EINTR);
    EXPECT_NE(kept, dflt);
    EXPECT_STREQ(kept, dflt);
    EXPECT_EQ(program.message(1, 4, "other"), kept);
    EXPECT_EQ(program.message(1, 0, dflt), dflt);
    EXPECT_EQ(program.descriptor(), kClosed);

    // Numbers no table can be sized for answer the default itself, with no
    // overflow and no table grown for them.
    for (int n : {QzMsgCatalog::kMaxMessage + 1, 2147483647 - 10, 2147483647}) {
        EXPECT_EQ(program.message(2, n, dflt), dflt) << n;
    }
    EXPECT_EQ(program.slotCount(2), 0);
}

// The catalogue given by path; the per-set tables grow in steps of ten and a
// growth keeps the texts already handed out.
TEST_F(CatalogueTest, TablesGrowInStepsOfTenAndKeepEarlierTexts)
{
    std::string path = build("grow.cat", "$set 2\n9 nine\n25 twenty-five\n30 thirty\n");
    static std::string keptPath;  // the catalogue keeps the name pointer
    keptPath = path;
    static QzMsgCatalog cat(keptPath.c_str(), QzMsgCatalog::Tools);  // catopen takes a path too

    const char* nine = cat.message(2, 9, "d9");
    EXPECT_STREQ(nine, "nine");
    EXPECT_EQ(cat.slotCount(2), 10);

    EXPECT_STREQ(cat.message(2, 25, "d25"), "twenty-five");
    EXPECT_EQ(cat.slotCount(2), 30);
    EXPECT_EQ(cat.message(2, 9, "d9"), nine) << "growth lost a kept text";
    EXPECT_EQ(cat.slotCount(2), 30);

    EXPECT_STREQ(cat.message(2, 30, "d30"), "thirty");
    EXPECT_EQ(cat.slotCount(2), 40);
    EXPECT_EQ(cat.slotCount(1), 0) << "sets are independent";

    EXPECT_STREQ(cat.message(50, 1, "last set"), "last set");
    EXPECT_EQ(cat.slotCount(50), 10);
}

// ---- national-language helpers ------------------------------------------------

TEST(NlCxtime, FormatsLocalTimeIntoOneBuffer)
{
    time_t t = 86400 * 365 * 30;  // some day in 1999/2000
    struct tm local;
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char want[16];
    std::strftime(want, sizeof want, "%Y", &local);

    char* first = nl_cxtime(&t, "%Y");
    EXPECT_STREQ(first, want);
    EXPECT_EQ(std::strlen(first), 4u);
    EXPECT_EQ(nl_cxtime(&t, "%m"), first) << "one process-wide buffer";

    // 80 bytes of result do not fit the 50-byte buffer: empty, not garbage.
    std::string longFormat;
    for (int i = 0; i < 20; ++i)
        longFormat += "%Y";
    EXPECT_STREQ(nl_cxtime(&t, longFormat.c_str()), "");
    EXPECT_STREQ(nl_cxtime(&t, nullptr), "");
    EXPECT_EQ(std::strlen(nl_cxtime(nullptr, "%Y")), 4u) << "null timer: now";

    EXPECT_EQ(nl_init("C"), nullptr);
}

// ---- catalogue record byte order ---------------------------------------------

// Every listed word must read as big-endian bytes after hton_ and be back
// after ntoh_; everything else (the magic) stays.
template <class Record, class Fill>
void checkRecord(void (*hton)(Record*), void (*ntoh)(Record*), Fill fill)
{
    Record r;
    std::memset(&r, 0, sizeof r);
    std::vector<int32_t*> words = fill(r);
    for (size_t i = 0; i < words.size(); ++i)
        *words[i] = static_cast<int32_t>(0x11223300u + i);
    Record before;
    std::memcpy(&before, &r, sizeof r);

    hton(&r);
    for (size_t i = 0; i < words.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(words[i]);
        EXPECT_EQ(b[0], 0x11) << "word " << i;
        EXPECT_EQ(b[1], 0x22) << "word " << i;
        EXPECT_EQ(b[2], 0x33) << "word " << i;
        EXPECT_EQ(b[3], i) << "word " << i;
    }
    ntoh(&r);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(CatalogueByteOrder, EveryWordOfEveryRecordIsTurned)
{
    checkRecord<MCHeaderT>(hton_MCHeaderT, ntoh_MCHeaderT, [](MCHeaderT& h) {
        return std::vector<int32_t*>{&h.majorVer, &h.minorVer, &h.flags, &h.numSets,
                                     &h.firstSet};
    });
    checkRecord<MCSetT>(hton_MCSetT, ntoh_MCSetT, [](MCSetT& s) {
        return std::vector<int32_t*>{&s.setId,   &s.nextSet, &s.u.firstMsg, &s.data.off,
                                     &s.dataLen, &s.numMsgs, &s.invalid};
    });
    checkRecord<MCMsgT>(hton_MCMsgT, ntoh_MCMsgT, [](MCMsgT& m) {
        return std::vector<int32_t*>{&m.msgId, &m.msg.off, &m.invalid};
    });
    checkRecord<MCCatT>(hton_MCCatT, ntoh_MCCatT, [](MCCatT& c) {
        return std::vector<int32_t*>{&c.loadType, &c.fd, &c.numSets, &c.sets.off, &c.firstSet};
    });

    MCHeaderT h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.magic, "*nazgul*", MCMagicLen);
    hton_MCHeaderT(&h);
    EXPECT_EQ(std::memcmp(h.magic, "*nazgul*", MCMagicLen), 0);
    hton_MCHeaderT(nullptr);  // tolerated
}

}  // namespace
