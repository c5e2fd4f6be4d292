// The decoder's notes of deep nesting, which root's pmd writes for what any
// member of group qz sends: the decoder turns their file over at the size
// pmd gives it however many deep messages come, and a message holding more
// deep elements than one chain to the decoder's deepest level is refused
// before it is decoded.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Octets;
using pmdwire::deepName;
using pmdwire::openNamed;

const std::string kNotes = "/tmp/testFilter.out";
constexpr long kNotesBytes = 16384;

Octets repeated(std::initializer_list<uint8_t> b, int n) {
    Octets out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), b);
    return out;
}

long sizeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

class DecoderNotes : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        unlink(kNotes.c_str());
        unlink((kNotes + ".1").c_str());
        unlink((kNotes + ".2").c_str());
        start({}, {"PMD_DECODER_NOTES_BYTES=" + std::to_string(kNotesBytes), "PMD_DECODER_NOTES_KEPT=1"});
    }
};

TEST_F(DecoderNotes, AnOperatorsDeepMessagesLeaveTheNotesWithinTheirSizeTurnedOver) {
    OpenedAs op = openAsOperator("deep-operator", false);
    ASSERT_GT(op.id, 0) << log();
    const Octets deep = openNamed(deepName(470));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(op.link.send(deep)) << i;
        // Its answer (a second open refused) tells it has been decoded.
        pmdwire::OpenRsp rsp;
        ASSERT_TRUE(pmdwire::decode(op.link.receive(), &rsp)) << i << "\n" << log();
        EXPECT_EQ(-1, rsp.status);
        ASSERT_LE(sizeOf(kNotes), kNotesBytes) << "after " << i + 1 << " messages";
    }
    // The operator's registration goes on.
    int m = -1;
    Link manager = reg("manager", &m);
    EXPECT_TRUE(roundTrip(manager, m, op.link, op.id, 7)) << log();
    // The notes are still written as the decoder writes them, in a file
    // turned over with one older kept (the newest may be empty yet).
    std::ifstream notes(kNotes + ".1");
    std::string first;
    ASSERT_TRUE(std::getline(notes, first)) << "no notes at all";
    EXPECT_EQ("You have exceeded the current max nesting level.", first);
    EXPECT_GT(sizeOf(kNotes + ".1"), kNotesBytes / 2) << "never turned over";
    EXPECT_LE(sizeOf(kNotes + ".1"), kNotesBytes);
    EXPECT_EQ(-1, sizeOf(kNotes + ".2"));
    struct stat st {};
    ASSERT_EQ(0, lstat(kNotes.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0u, st.st_uid);
}

TEST_F(DecoderNotes, AMessageWithMoreDeepElementsThanAnyChainIsRefusedBeforeItIsDecoded) {
    // Down to 449 levels, then a thousand empty strings side by side at the
    // noted depth: each a note of 80 octets for 2 of input.
    Octets name = repeated({0x24, 0x80}, 447);
    const Octets wide = repeated({0x04, 0x00}, 1000);
    name.insert(name.end(), wide.begin(), wide.end());
    const Octets ends = repeated({0x00, 0x00}, 447);
    name.insert(name.end(), ends.begin(), ends.end());
    Link bad = Link::unix(kSocket);
    ASSERT_TRUE(bad.send(openNamed(name)));
    EXPECT_TRUE(bad.closedWithin(20000)) << log();
    EXPECT_LT(sizeOf(kNotes), 1024) << "the message was decoded";
    EXPECT_NE(std::string::npos, log().find("nested past any message")) << log();
    // One chain to the deepest level is still taken, and noted.
    Link deep = Link::unix(kSocket);
    ASSERT_TRUE(deep.send(openNamed(deepName(505))));
    pmdwire::OpenRsp rsp;
    ASSERT_TRUE(pmdwire::decode(deep.receive(), &rsp)) << log();
    EXPECT_GT(sizeOf(kNotes), 0);
}

}  // namespace
