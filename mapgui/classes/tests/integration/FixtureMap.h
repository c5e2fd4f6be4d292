// The fixture map built through the real model on the real object and map
// databases: root -> A -> A1, A2; B. Only the map: whoever shows it brings
// the display shell and the windows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/SymbolType.h"

namespace fixturemap {

class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

struct FixtureMap {
    Atlas* atlas = nullptr;
    TestMap* map = nullptr;
    Submap* root = nullptr;
    MapObject* objA = nullptr;
    MapObject* objB = nullptr;
    MapObject* objA1 = nullptr;
    MapObject* objA2 = nullptr;
    MapSymbol* symA = nullptr;
    MapSymbol* symB = nullptr;
    MapSymbol* symA1 = nullptr;
    MapSymbol* symA2 = nullptr;
    Submap* subA = nullptr;
    Submap* subB = nullptr;
    Submap* subA1 = nullptr;
    Submap* subA2 = nullptr;

    // Call under ASSERT_NO_FATAL_FAILURE.
    void build(const char* name) {
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new TestMap(atlas);
        map->record_ = createMap(name, nullptr);
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
        root = map->createRootSubmap(layoutNone);
        ASSERT_NE(root, nullptr);
        objA = object("A");
        objB = object("B");
        symA = icon(root, objA, "A-label");
        symB = icon(root, objB, "B-label");
        subA = childOf(objA, "A");
        subB = childOf(objB, "B");
        objA1 = object("A1");
        objA2 = object("A2");
        symA1 = icon(subA, objA1, "A1-label");
        symA2 = icon(subA, objA2, "A2-label");
        subA1 = childOf(objA1, "A1");
        subA2 = childOf(objA2, "A2");
        ASSERT_TRUE(symA && symB && symA1 && symA2 && subA && subB && subA1 && subA2);
    }
    void destroy() {
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
    }

    template <class F>
    auto created(F make) {
        map->beginBatchMode(2);
        auto made = make();
        map->endBatchMode(2);
        return made;
    }
    MapObject* object(const char* name) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // The icons' type: none on the test stages, which register no types; a
    // shipped one in a map the real program opens (an unknown type makes it
    // warn about every icon it draws).
    SymbolType* iconType = nullptr;
    MapSymbol* icon(Submap* on, MapObject* o, const char* label, int source = sourceObject,
                    int status = statusNormal) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, iconType, label, 0u, status, source,
                                        nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << label;
        return s;
    }
    Submap* childOf(MapObject* parent, const char* name) {
        Submap* s = created([&] { return map->createSubmap(nullptr, parent, policyShared, 0, name, layoutNone, 0); });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
};

}  // namespace fixturemap
