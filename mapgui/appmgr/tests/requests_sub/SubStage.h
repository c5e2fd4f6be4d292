// The requests' stage: a real read-write map on the real object and map
// databases made current in a real atlas, fake application records (the
// model's AppStage) that capture what the map sends them, and a connection
// of the first application.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/tests/AppStage.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

namespace substage {

class StageMap : public Map {
public:
    explicit StageMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

class SubStage : public ::testing::Test, public maptest::AppStage {
protected:
    Atlas* stageAtlas = nullptr;
    StageMap* map = nullptr;
    Submap* root = nullptr;
    QZwMapInfo* info = nullptr;  // the request's map info
    App* mine = nullptr;         // the requesting application
    AppInfo* conn = nullptr;     // its connection

    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        installApps();
        qzfake::onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) -> App* {
            for (App* a : appRecords)
                if (name != nullptr && strcmp(a->name(), name) == 0) return a;
            return nullptr;
        });
        stageAtlas = new Atlas(0, 15, 800, 600, 30, 10);
        atlas = stageAtlas;
        map = new StageMap(stageAtlas);
        // One map per test, so the tests also run one after another in one
        // process.
        static int made = 0;
        std::string name = "subreq" + std::to_string(++made);
        map->record_ = createMap(name.c_str(), nullptr);
        ASSERT_NE(map->record_, nullptr);
        root = map->createRootSubmap(layoutNone);
        ASSERT_NE(root, nullptr);
        stageAtlas->currentMap = map;
        info = map->createMapInfo();
        ASSERT_NE(info, nullptr);
        mine = app("Mine", {16, 18, 19, 26, 33, 34});
        conn = new AppInfo;
        conn->application = mine;
    }

    void TearDown() override {
        delete conn;
        QZwFreeMapInfo(info);
        stageAtlas->currentMap = nullptr;
        delete map;
        atlas = nullptr;
        delete stageAtlas;
        clearApps();
        qzfake::clear();
    }

    // A connection of another application.
    AppInfo* connectionOf(App* a) {
        auto* c = new AppInfo;
        c->application = a;
        return c;
    }
    // Objects made on the map the way a creation request makes them.
    MapObject* object(const char* name) {
        map->beginBatchMode(2);
        MapObject* o = map->createMapObject(name, nullptr, nullptr);
        map->endBatchMode(2);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    MapSymbol* icon(Submap* on, MapObject* o, const char* label) {
        map->beginBatchMode(2);
        MapSymbol* s = on->createIconSymbol(mine, o, static_cast<SymbolType*>(nullptr), label, 0u, statusNormal,
                                            sourceObject, nullptr, nullptr);
        map->endBatchMode(2);
        EXPECT_NE(s, nullptr) << label << " error " << _QZwError;
        return s;
    }
    std::vector<unsigned> submapIds() {
        std::vector<unsigned> ids;
        SubmapList* all = map->listSubmaps(nullptr, 0, nullptr);
        SubmapListIter it(all);
        for (Submap* s = it++; s != nullptr; s = it++) ids.push_back(s->submapId());
        delete all;
        return ids;
    }
    void makeReadOnly() { map->record_->state |= mapReadOnly; }
    // The map info of another map (or of this map before it was remade).
    QZwMapInfo* staleInfo() {
        QZwMapInfo* other = map->createMapInfo();
        other->creation_time += 1;
        return other;
    }
};

}  // namespace substage
