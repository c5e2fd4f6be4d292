// Event 40 through the application server's real senders: the applications
// connected to the server that asked for it read it (after the current map's
// info, as every event about the map carries it); the others read nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "appmgr/Events.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "registration/SubMenus.h"
#include "ServerStage.h"

namespace {

// A map whose snapshot time is the constant 0, so nothing that reads it varies between runs.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

// Stage with a real application server on a fresh map holding a home submap and the row submap R,
// whose layout change is announced.
class SubmapEvents : public ::testing::Test, public maptest::ServerStage {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        atlas_ = new Atlas(0, 15, 800, 600, 30, 10);
        map_ = new TestMap(atlas_);
        // The record has to be in place before the server starts and submaps are created.
        map_->record_ = createMap("events", nullptr);
        ASSERT_NE(map_->record_, nullptr) << mapDbErrorText();
        ASSERT_NO_FATAL_FAILURE(startServer(atlas_, map_));
        root_ = map_->createRootSubmap(layoutNone);
        ASSERT_NE(root_, nullptr);
        map_->beginBatchMode(2);
        MapObject* parent = map_->createMapObject("R", nullptr, nullptr);
        // A missing parent gives a null submap instead of an early return, so the batch mode is
        // still ended before the assertion reports it.
        rows_ = parent != nullptr ? map_->createSubmap(nullptr, parent, policyShared, 0, "R", layoutRow, 0) : nullptr;
        map_->endBatchMode(2);
        ASSERT_NE(rows_, nullptr);
    }
    void TearDown() override {
        // The server works on the map and the map on the atlas, so they go in the reverse order of
        // their creation.
        stopServer();
        delete map_;
        delete atlas_;
    }

    Atlas* atlas_ = nullptr;
    TestMap* map_ = nullptr;
    Submap* root_ = nullptr;
    Submap* rows_ = nullptr;
};

TEST_F(SubmapEvents, OnlyTheApplicationsThatAskedForItReadIt) {
    app("alpha", {qzwSubmapAutoLayoutChange});
    app("beta", {qzwConfirmCreateSubmaps});
    app("gamma", {qzwMapOpen, qzwSubmapAutoLayoutChange});
    // Drops what connecting the applications sent, so the counts start here.
    forgetEvents();
    NotifySubmapChanged(rows_);
    // One for alpha and one for gamma; gamma's second subscription adds no further copy.
    EXPECT_EQ(sentOf(qzwSubmapAutoLayoutChange).size(), 2u);
    // Nothing else was sent on its way.
    EXPECT_EQ(sent.size(), 2u);
    forgetEvents();
    NotifySubmapChanged(nullptr);
    EXPECT_TRUE(sentOf(qzwSubmapAutoLayoutChange).empty());
}

// An application is connected, but only for another event, so being connected alone is not enough.
TEST_F(SubmapEvents, WithoutInterestedApplicationsNothingGoesOut) {
    app("beta", {qzwConfirmCreateSubmaps});
    forgetEvents();
    NotifySubmapChanged(rows_);
    EXPECT_TRUE(sentOf(qzwSubmapAutoLayoutChange).empty());
}

}  // namespace
