// The count pmd refuses by, held against the decoder's own notes: for
// messages as pmd decodes them, the deep elements pmd counts are the levels
// the decoder notes, in either length form, down to the decoder's deepest
// level and no further, and for a message cut short as far as it reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "decoder_notes.h"
#include "pmd_wire.h"
#include "qzc_pserver.h"
#include "qztest.h"

namespace {

using pmdwire::deepName;
using pmdwire::Octets;
using pmdwire::openNamed;

const char kNotes[] = "/tmp/testFilter.out";

Octets repeated(std::initializer_list<uint8_t> b, int n) {
    Octets out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), b);
    return out;
}

// The levels the decoder notes while it reads the message as pmd does.
size_t notedLevels(const Octets& message) {
    unlink(kNotes);
    std::vector<unsigned char> room(message.begin(), message.end());
    setp(room.data(), int(room.size()));
    PSERVERMSG msg{};
    (void)aarecover([&] { aPSERVERMSG(&msg); });
    aafreeall(aagetlist());
    const std::string notes = qztest::readFile(kNotes);
    size_t levels = 0;
    for (size_t at = notes.find("Level is now at "); at != std::string::npos;
         at = notes.find("Level is now at ", at + 1))
        ++levels;
    return levels;
}

TEST(DecoderNotes, TheDeepElementsCountedAreTheLevelsTheDecoderNotes) {
    aanotesbound(0, 0);
    Octets cut = openNamed(deepName(480));
    cut.resize(cut.size() - 20);
    // Down past the noted depth, then strings side by side there.
    Octets wide = repeated({0x24, 0x80}, 446);
    const Octets strings = repeated({0x04, 0x00}, 30);
    wide.insert(wide.end(), strings.begin(), strings.end());
    const Octets ends = repeated({0x00, 0x00}, 446);
    wide.insert(wide.end(), ends.begin(), ends.end());
    struct Case {
        const char* what;
        Octets message;
    };
    const std::vector<Case> cases = {
        {"a shallow name", openNamed(deepName(20))},
        {"a name just short of the noted depth", openNamed(deepName(440))},
        {"a name past it, indefinite", openNamed(deepName(470))},
        {"a name past it, definite", openNamed(deepName(470, false))},
        {"a name to the decoder's deepest level", openNamed(deepName(pmd::kDeepestLevel - 8))},
        {"a name past the deepest level", openNamed(deepName(600))},
        {"strings side by side at the noted depth", openNamed(wide)},
        {"a message cut short", cut},
    };
    bool someNoted = false;
    for (const Case& c : cases) {
        const size_t noted = notedLevels(c.message);
        someNoted = someNoted || noted > 0;
        EXPECT_EQ(noted, pmd::deepElements(c.message.data(), c.message.size(), 100000)) << c.what;
    }
    EXPECT_TRUE(someNoted) << "the decoder noted nothing";
    // A chain past the deepest level is noted down to it: what one message
    // may hold, and no more.
    const Octets past = openNamed(deepName(600));
    EXPECT_EQ(size_t(pmd::kDeepestLevel - pmd::kNotedDepth + 1), notedLevels(past));
    EXPECT_LE(notedLevels(past), pmd::kMostNotedElements);
    // Past the bound the count stops.
    Octets many = repeated({0x24, 0x80}, 446);
    const Octets thousand = repeated({0x04, 0x00}, 1000);
    many.insert(many.end(), thousand.begin(), thousand.end());
    many.insert(many.end(), ends.begin(), ends.end());
    const Octets flood = openNamed(many);
    EXPECT_EQ(pmd::kMostNotedElements + 1, pmd::deepElements(flood.data(), flood.size()));
    aanotesbound(1L << 20, 1);
}

}  // namespace
