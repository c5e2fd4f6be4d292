// The map synchronisation's memory of what it has placed: nesting, the
// answers of the checks, boxes per protocol, and the arrays themselves.
#include <gtest/gtest.h>

#include "Sympac.h"
#include "Synch.h"

namespace {

// No map session here: the map API's bracket calls fail and are logged,
// and the counting and the arrays are what is looked at.
class SynchTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (Synch::usage > 0) Synch::endMapSync(nullptr);
        EXPECT_EQ(0, Synch::graphs->count());
    }
};

// Records, as a walk does, what a check that answered 1 asked for.
int placeAndFill(QZwObjectId obj, QZwSubmapId submap) {
    int index = -1, flags = 3;
    int r = Synch::checkGraph(&index, Synch::graphs, obj, submap, &flags);
    if (r == 1) {
        if (!(flags & 0x80)) Synch::addSubmap(index, Synch::graphs, submap);
        if (!(flags & 0x40)) Synch::markFilled(index, Synch::graphs);
    }
    return r;
}

TEST_F(SynchTest, NestedSynchronisationsKeepTheArraysUntilTheOuterEnd) {
    Synch::beginMapSync(nullptr);
    Synch::beginMapSync(nullptr);
    EXPECT_EQ(1, placeAndFill(7, 100));
    Synch::endMapSync(nullptr);
    EXPECT_EQ(1, Synch::usage);
    EXPECT_EQ(1, Synch::graphs->count()) << "the inner end keeps what was met";
    Synch::endMapSync(nullptr);
    EXPECT_EQ(0, Synch::usage);
    EXPECT_EQ(0, Synch::graphs->count());
    // An end without a begin stays at zero.
    Synch::endMapSync(nullptr);
    EXPECT_EQ(0, Synch::usage);
}

TEST_F(SynchTest, AGraphPlacedAndFilledNeedsNothingMoreInItsSubmapOnly) {
    Synch::beginMapSync(nullptr);
    EXPECT_EQ(1, placeAndFill(7, 100)) << "first sighting";
    int index = -1, flags = 3;
    EXPECT_EQ(0, Synch::checkGraph(&index, Synch::graphs, 7, 100, &flags));
    EXPECT_EQ(0, index);
    EXPECT_EQ(3 | 0x40 | 0x80, flags);
    flags = 3;
    EXPECT_EQ(1, Synch::checkGraph(&index, Synch::graphs, 7, 200, &flags)) << "another submap";
    EXPECT_EQ(3 | 0x40, flags);
    // Outside a synchronisation nothing is looked up: the answer is the
    // flags' own, the index untouched.
    Synch::endMapSync(nullptr);
    index = 42;
    flags = 0xC0;
    EXPECT_EQ(0, Synch::checkGraph(&index, Synch::graphs, 7, 100, &flags));
    flags = 0;
    EXPECT_EQ(1, Synch::checkGraph(&index, Synch::graphs, 7, 100, &flags));
    EXPECT_EQ(42, index);
    EXPECT_EQ(0, Synch::graphs->count());
}

TEST_F(SynchTest, OneBoxUnderTwoProtocolsIsTwoItems) {
    Synch::beginMapSync(nullptr);
    int i1 = -1, i2 = -1, i3 = -1, flags = 1;
    EXPECT_EQ(1, Synch::checkBox(&i1, Synch::boxes, "IP", 9, 100, &flags));
    EXPECT_EQ(1, Synch::checkBox(&i2, Synch::boxes, "IPX", 9, 100, &flags));
    EXPECT_EQ(1, Synch::checkBox(&i3, Synch::boxes, "IP", 9, 100, &flags));
    EXPECT_EQ(0, i1);
    EXPECT_EQ(1, i2);
    EXPECT_EQ(0, i3) << "the same box and protocol is found again";
    EXPECT_EQ(2, Synch::boxes->count());
    EXPECT_STREQ("IPX", static_cast<char*>(Synch::boxes->item(1).protocol));
    // Placed and filled under one protocol: that one needs nothing more.
    Synch::addSubmap(i1, Synch::boxes, 100);
    Synch::markFilled(i1, Synch::boxes);
    flags = 1;
    EXPECT_EQ(0, Synch::checkBox(&i3, Synch::boxes, "IP", 9, 100, &flags));
    flags = 1;
    EXPECT_EQ(1, Synch::checkBox(&i3, Synch::boxes, "IPX", 9, 100, &flags));
}

TEST(Sympac, ResizeRemoveAndGrowthByIndex) {
    SubmapArray a(2);
    a.item(0) = 10;
    a.item(1) = 11;
    a.resize(2).resize(-1);
    EXPECT_EQ(2, a.count()) << "the current or a negative size changes nothing";
    EXPECT_EQ(0, a.removeAt(5));
    EXPECT_EQ(2, a.count());
    a.item(4) = 14;
    EXPECT_EQ(5, a.count()) << "an index two beyond the end grows by three";
    EXPECT_EQ(0u, a.item(3));
    EXPECT_EQ(4, a.find(14));
    a.removeAt(0);
    EXPECT_EQ(4, a.count());
    EXPECT_EQ(11u, a.item(0));
    EXPECT_EQ(3, a.find(14));
    EXPECT_EQ(-1, a.find(10));
    EXPECT_EQ(-1, SubmapArray().find(0));

    OidSubmap o;
    o.addSubmap(5);
    o.addSubmap(5);
    o.addSubmap(6);
    EXPECT_EQ(2, o.submaps.count());
}

}  // namespace
