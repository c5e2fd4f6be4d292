// The map's record against the real map database: the settings and their
// refusals, writing back (a failed store keeps the change pending), status
// rules, automatic layout and user plane, the description for applications,
// release, and the accessors of the state word.
#include <gtest/gtest.h>

#include <string>

#include "MapModel.h"

using namespace maptest;

namespace {

// Runs each test on the map "campus", opened through Model. Changes are made through the map in
// memory and then compared with stored(), which opens a separate copy, so a test can tell a
// pending change from one that was written.
struct MapRecord : ::testing::Test {
    Model m;
    void SetUp() override { m.open("campus"); }
    void TearDown() override { m.close(); }

    // The record as the map database holds it now.
    mapinfo* stored() {
        mapinfo* r = openMap("campus", 1);
        // The copy is handed to m.extra, so tests can use the result inside an expression without
        // keeping or freeing it.
        if (r != nullptr) m.extra.push_back(r);
        return r;
    }
};

TEST_F(MapRecord, SettersRefuseAMapThatIsNotOpenOrReadOnly) {
    Submap* s = m.submap(1);
    MapStatusRules rules{2, 10, 20};
    // Runs the six setters on a given map, each asked to write at once, and collects their
    // results. One comparison with six times -1 then covers them all.
    auto calls = [&](Map* map) {
        return std::vector<int>{map->comments("x", true), map->rootSubmap(s, true), map->homeSubmap(s, true),
                                map->statusProp(reinterpret_cast<char*>(&rules), true), map->enableLayout(true),
                                map->showUserPlane(true)};
    };
    m.map->record_->state |= mapReadOnly;
    EXPECT_TRUE(m.map->isReadOnly());
    EXPECT_EQ(calls(m.map), std::vector<int>(6, -1));
    EXPECT_EQ(m.map->createRootSubmap(0), nullptr);
    EXPECT_TRUE(debugged("Map::comments: Map not read-write."));
    EXPECT_TRUE(debugged("Map::statusProp: Map not read-write."));

    // Closed: the read-only bit no longer counts, "not open" comes first.
    mapinfo* saved = m.map->record_;
    // This map's record is made in memory and was not opened through the map database, so the map
    // counts as not open although it has a record.
    TestMap closed(nullptr);
    closed.record_ = newMapInfo("other", nullptr, nullptr, nullptr, 0);
    closed.record_->state |= mapReadOnly;
    EXPECT_FALSE(closed.isReadOnly());
    // Drops the messages of the first half. They contain "not read-write" and would make the check
    // for its absence fail. The model's handlers are then installed again.
    qzfake::clear();
    m.install();
    EXPECT_EQ(calls(&closed), std::vector<int>(6, -1));
    EXPECT_TRUE(debugged("Map::homeSubmap: Map not open."));
    EXPECT_FALSE(debugged("not read-write"));
    closed.write();
    EXPECT_TRUE(debugged("Map::write: Map not open."));
    EXPECT_EQ(m.map->record_, saved);
}

TEST_F(MapRecord, CommentsChangeOnlyWhenTheTextDiffers) {
    EXPECT_EQ(m.map->comments("main campus", true), 0);
    EXPECT_FALSE(m.map->isModified());
    EXPECT_STREQ(stored()->comments, "main campus");
    // The flag false asks for no immediate write, so a change would leave the record marked. It
    // stays unmarked because the text is compared first.
    EXPECT_EQ(m.map->comments("main campus", false), 0);
    EXPECT_FALSE(m.map->isModified());
    // No text clears them and marks the record.
    EXPECT_EQ(m.map->comments(nullptr, false), 0);
    EXPECT_TRUE(m.map->isModified());
    // The accessor returns an empty text after clearing, not null.
    EXPECT_STREQ(m.map->comments(), "");
    m.map->writeIfModified();
    EXPECT_STREQ(stored()->comments, "");
}

TEST_F(MapRecord, HomeSubmapUnchangedIsNotAChangeRootAlwaysIs) {
    Submap* root = m.submap(7);
    EXPECT_EQ(m.map->homeSubmap(nullptr, false), -1);
    EXPECT_TRUE(debugged("Map::homeSubmap: No home submap."));
    EXPECT_EQ(m.map->rootSubmap(nullptr, false), -1);
    EXPECT_TRUE(debugged("Map::rootSubmap: No root submap."));

    EXPECT_EQ(m.map->homeSubmap(root, false), 0);
    EXPECT_TRUE(m.map->isModified());
    m.map->write();
    // Setting the home submap for the first time marked the record. After the write the same
    // submap is no change, so the mark stays off even though no write was asked for.
    EXPECT_EQ(m.map->homeSubmap(root, false), 0);
    EXPECT_FALSE(m.map->isModified());
    EXPECT_EQ(m.map->homeSubmap(), root);

    EXPECT_EQ(m.map->rootSubmap(root, false), 0);
    EXPECT_TRUE(m.map->isModified());
    m.map->write();
    // The flag true makes the setter write at once, so the mark is gone when it returns.
    EXPECT_EQ(m.map->rootSubmap(root, true), 0);
    EXPECT_FALSE(m.map->isModified());   // written at once
    EXPECT_EQ(stored()->rootSubmapId, 7u);
    EXPECT_EQ(stored()->homeSubmapId, 7u);
}

TEST_F(MapRecord, WriteStoresNothingForAReadOnlyOrDeletedMap) {
    for (unsigned bit : {unsigned(mapReadOnly), unsigned(mapDeleted)}) {
        // The text goes into the record directly, because the setter refuses a read-only map. It
        // is a strdup copy since the record's text is released with free below.
        m.map->record_->comments = strdup("not to be stored");
        m.map->setModified();
        m.map->record_->state |= bit;
        m.map->write();
        // The mark is cleared although nothing reached the database. For such a map the change is
        // dropped, not kept for a later attempt.
        EXPECT_FALSE(m.map->isModified()) << bit;
        EXPECT_STRNE(stored()->comments ? stored()->comments : "", "not to be stored") << bit;
        // Both the bit and the text are undone, so the second round starts from the same state as
        // the first.
        m.map->record_->state &= ~bit;
        free(m.map->record_->comments);
        m.map->record_->comments = nullptr;
    }
}

TEST_F(MapRecord, AFailedStoreKeepsTheChangePendingAndTheNextWriteRetries) {
    // The map database opened read-only refuses the store while the record
    // claims read-write.
    mapinfo* rw = m.map->record_;
    m.map->record_ = openMap("campus", 1);
    ASSERT_NE(m.map->record_, nullptr);
    // Clearing the bit in memory lets the map pass its own read-only check, so the refusal comes
    // from the database when it is asked to store.
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    ASSERT_TRUE(m.map->isOpen());
    ASSERT_FALSE(m.map->isReadOnly());
    // The setter returns 0 although the store failed. Its result speaks for the change in memory;
    // the mark that remains is the sign that it is not stored yet.
    EXPECT_EQ(m.map->comments("lost?", true), 0);
    EXPECT_TRUE(m.map->isModified());
    m.map->writeIfModified();   // tried again, still refused, still pending
    EXPECT_TRUE(m.map->isModified());

    // The same change, once the database takes it, is stored by the next
    // writeIfModified.
    replaceString(&rw->comments, m.map->record_->comments);
    // The text was put into this record by hand, so the mark has to be set by hand too.
    // writeIfModified would otherwise pass over it.
    rw->state |= mapModified;
    // The read-only copy is handed over before record_ is pointed back, as nothing else refers to
    // it.
    m.extra.push_back(m.map->record_);
    m.map->record_ = rw;
    m.map->writeIfModified();
    EXPECT_FALSE(m.map->isModified());
    EXPECT_STREQ(stored()->comments, "lost?");
}

TEST_F(MapRecord, StatusRulesAreClampedAndRecomputeEverySubmap) {
    m.submap(1);
    m.submap(2);
    MapStatusRules rules{compoundThresholds, -5, 250};
    EXPECT_EQ(m.map->statusProp(reinterpret_cast<char*>(&rules), true), 0);
    // The thresholds are limited to 0 through 100 in the caller's own structure: -5 becomes 0 and
    // 250 becomes 100.
    EXPECT_EQ(rules.marginal, 0);
    EXPECT_EQ(rules.critical, 100);
    EXPECT_EQ(m.map->statusScheme(), compoundThresholds);
    EXPECT_EQ(m.map->criticalThreshold(), 100);
    // Maps each submap's id to the number of times its status was recomputed, here once for both.
    EXPECT_EQ((std::map<unsigned, int>{{1, 1}, {2, 1}}), m.propagated);
    EXPECT_EQ(stored()->compoundScheme, compoundThresholds);

    // The same rules again: no batch, no recomputation.
    EXPECT_EQ(m.map->statusProp(reinterpret_cast<char*>(&rules), true), 0);
    // The structure now holds the limited values 0 and 100, the same as the record, so nothing
    // differs and the counts stay at one.
    EXPECT_EQ((std::map<unsigned, int>{{1, 1}, {2, 1}}), m.propagated);

    // Illegal schemes change nothing, though the thresholds are clamped.
    for (int scheme : {0, 4}) {
        // The thresholds are limited before the scheme is judged: 500 becomes 100 and -1 becomes 0
        // even though the call then fails.
        MapStatusRules bad{scheme, 500, -1};
        EXPECT_EQ(m.map->statusProp(reinterpret_cast<char*>(&bad), true), -1);
        EXPECT_EQ(bad.marginal, 100);
        EXPECT_EQ(bad.critical, 0);
        EXPECT_EQ(m.map->statusScheme(), compoundThresholds);
    }
    EXPECT_TRUE(debugged("Map::statusProp: Illegal status rules."));

    // No rules: back to Default with 0 and 0, every submap again.
    EXPECT_EQ(m.map->statusProp(nullptr, true), 0);
    EXPECT_EQ(m.map->statusScheme(), compoundDefault);
    EXPECT_EQ(m.map->marginalThreshold(), 0);
    EXPECT_EQ(m.map->criticalThreshold(), 0);
    EXPECT_EQ((std::map<unsigned, int>{{1, 2}, {2, 2}}), m.propagated);
    EXPECT_EQ(m.map->statusProp(nullptr, true), 0);
    // The defaults are already in place, so the second call without rules leaves the counts at
    // two.
    EXPECT_EQ((std::map<unsigned, int>{{1, 2}, {2, 2}}), m.propagated);
}

TEST_F(MapRecord, LayoutAndUserPlaneWriteOnChangeAndAlwaysReachEverySubmap) {
    m.submap(1);
    m.submap(2);
    EXPECT_EQ(m.map->enableLayout(true), 0);
    EXPECT_TRUE(m.map->isLayoutOn());
    EXPECT_TRUE(stored()->state & mapLayoutOn);
    EXPECT_EQ(qzfake::callsTo("Submap::enableLayout").size(), 2u);

    // Already on: nothing written, the submaps are still told.
    m.map->record_->comments = strdup("unsaved");
    m.map->setModified();
    EXPECT_EQ(m.map->enableLayout(true), 0);
    // The mark of the unsaved comment serves as a probe. A write would have cleared it, so its
    // survival shows that switching on what is already on stores nothing.
    EXPECT_TRUE(m.map->isModified());
    EXPECT_EQ(qzfake::callsTo("Submap::enableLayout").size(), 4u);

    EXPECT_EQ(m.map->showUserPlane(true), 0);
    // The user plane was off, so this is a change and the record is written. The write covers the
    // whole record and takes the pending comment along.
    EXPECT_FALSE(m.map->isModified());
    EXPECT_TRUE(stored()->state & mapShowUserPlane);
    auto planes = qzfake::callsTo("Submap::showUserPlane");
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(planes[0].args, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(m.map->showUserPlane(false), 0);
    EXPECT_FALSE(stored()->state & mapShowUserPlane);
}

TEST_F(MapRecord, DescriptionSameMapAndRootSubmap) {
    // Setting the record that the map already holds must leave it usable for everything below.
    m.map->setRecord(m.map->record_);
    EXPECT_FALSE(m.map->isSameMap(nullptr));
    QZwMapInfo* info = m.map->createMapInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->map_name, "campus");
    // 2 stands for a read-write map; the read-only one below gives 1.
    EXPECT_EQ(info->permissions, 2);
    EXPECT_EQ(info->creation_time, static_cast<long>(m.map->creationTime()));
    EXPECT_TRUE(m.map->isSameMap(info));
    // The name still matches, but a creation time one off is enough to make it another map.
    info->creation_time += 1;
    EXPECT_FALSE(m.map->isSameMap(info));
    QZwFreeMapInfo(info);
    m.map->record_->state |= mapReadOnly;
    info = m.map->createMapInfo();
    EXPECT_EQ(info->permissions, 1);
    QZwFreeMapInfo(info);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);

    // The root submap: the application form with "Root", policy 1, no flags.
    qzfake::onCall<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
        "Submap::Submap", [](const void* p, Map* map, App*, MapObject*, int policy, int, const char*, int style, int) {
            Model::fill(self<Submap>(p), map, map->nextSubmapId(), style, policy);
        });
    Submap* root = m.map->createRootSubmap(layoutRow);
    ASSERT_NE(root, nullptr);
    auto made = qzfake::callsTo("Submap::Submap");
    ASSERT_FALSE(made.empty());
    // The arguments count from 0 in the constructor's order: 3 is the policy, 5 the name, recorded
    // with its quotes, and 7 the flags.
    EXPECT_EQ(made.back().args[3], "1");
    EXPECT_EQ(made.back().args[5], "\"Root\"");
    EXPECT_EQ(made.back().args[7], "0");
    // createRootSubmap also enters the new submap as the map's root; the caller does not have to.
    EXPECT_EQ(m.map->rootSubmap(), root);
    EXPECT_EQ(m.map->rootSubmapId(), root->record_->submapId);
    EXPECT_EQ(m.kinds(), std::vector<int>{});   // nobody listens
}

TEST_F(MapRecord, ReleaseStoresTheCloseTimeOnceAndForgetsTheRecord) {
    m.map->setCloseTime(123456);
    m.map->writeAllAndClose();
    EXPECT_EQ(m.map->record_, nullptr);
    // Without the program's windows the close time is not the map's to store.
    EXPECT_NE(stored()->lastClosedTime, 123456);
    m.map->closeDatabase();   // a second release does nothing
    EXPECT_EQ(m.map->record_, nullptr);
}

TEST_F(MapRecord, PlaceholderIsNeitherLoadedNorOpen) {
    m.map->setEmptyRecord();
    EXPECT_FALSE(m.map->isLoaded());
    EXPECT_FALSE(m.map->isOpen());
    // A placeholder has a record with a creation time, so that time cannot be used to tell it from
    // a real map.
    EXPECT_NE(m.map->creationTime(), 0);
    m.map->construct();
    EXPECT_TRUE(debugged("Map::construct: Map not open."));
    m.map->display();
    EXPECT_TRUE(debugged("Map::display: Map not open."));
    EXPECT_EQ(m.map->updateMapTitles(), -1);
}

TEST(MapState, AccessorsReadAndChangeTheirBitsOnly) {
    TestMap map(nullptr);
    EXPECT_FALSE(map.isLoaded());   // no record
    map.record_ = newMapInfo("m", nullptr, nullptr, nullptr, 0);
    struct Bit {
        unsigned bit;
        void (Map::*set)();
        void (Map::*clear)();
        // The tests return the masked bit itself, not 0 or 1, which is why the results are
        // compared with the bit's value.
        unsigned (Map::*test)() const;
    };
    const Bit bits[] = {{mapModified, &Map::setModified, &Map::clearModified, &Map::isModified},
                        {mapBatch, &Map::setBatchMode, &Map::clearBatchMode, &Map::isBatchMode},
                        {mapLayoutOn, &Map::setLayoutOn, &Map::clearLayoutOn, &Map::isLayoutOn},
                        {mapShowUserPlane, &Map::setUserPlaneShown, &Map::clearUserPlaneShown, &Map::isUserPlaneShown},
                        {mapDeleted, &Map::setDeleted, nullptr, &Map::isDeleted},
                        {mapClosing, &Map::setClosing, nullptr, &Map::isClosing}};
    for (const Bit& b : bits) {
        // A bit outside the table is set beforehand. A setter that assigned the state, or a
        // clearer that zeroed it, would lose this bit and fail the comparison.
        map.record_->state = 0x80000000u;
        (map.*b.set)();
        EXPECT_EQ(map.state(), 0x80000000u | b.bit);
        EXPECT_EQ((map.*b.test)(), b.bit);
        // The deleted and closing states have no clearing method in the table, so that half is
        // skipped for them.
        if (b.clear != nullptr) {
            (map.*b.clear)();
            EXPECT_EQ(map.state(), 0x80000000u);
        }
    }
    map.record_->state = mapSnapshot;
    EXPECT_EQ(map.isSnapshot(), unsigned(mapSnapshot));
    EXPECT_TRUE(map.isLoaded());
    map.setPlaceholder();
    // The record is still there, yet a placeholder does not count as loaded.
    EXPECT_FALSE(map.isLoaded());
    EXPECT_EQ(map.batchOperation(), 0);
    map.setCloseTime(5);
    EXPECT_EQ(map.closeTime(), 5);
    map.setLastClosedTime(9);
    EXPECT_EQ(map.lastClosedTime(), 9);
    EXPECT_EQ(map.appEntries(), nullptr);
    addMapAppInfo(map.record_, "app", 3);
    EXPECT_STREQ(map.appEntries()->appName, "app");
    freeMapInfo(map.record_);
    // The record was freed above, so the pointer is cleared before the map goes out of scope.
    map.record_ = nullptr;
}

}  // namespace
