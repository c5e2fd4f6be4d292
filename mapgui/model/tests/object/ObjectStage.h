// What the map-object tests share: the map's stand-in (a real map over the
// real object and map databases, fake submaps and symbols that keep their
// state in their records) with real map objects made through the map, and
// the applications' events that the stand-in does not capture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "../map/MapModel.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "qzwmaprecords.h"

namespace objtest {

using maptest::Model;
using maptest::self;

class ObjectStage : public ::testing::Test {
protected:
    Model m;

    void open(const char* mapName) {
        m.open(mapName);
        using qzfake::onCall;
        onCall<void>("App::sendSelectListChange", [this](const void*) { m.sent.push_back({2, {}, {}, {}}); });
        onCall<void, QZwObjectInfo*>("App::sendConfirmExplodeObject", [this](const void*, QZwObjectInfo* i) {
            m.sent.push_back({35, {i->object_id}, {}, {}});
        });
        onCall<int, bool, bool>("Submap::setHidden", [](const void* p, bool hidden, bool) {
            Submap* s = self<Submap>(p);
            if (hidden)
                s->record_->state |= submapHidden;
            else
                s->record_->state &= ~static_cast<unsigned>(submapHidden);
            return 0;
        });
        onCall<int>("Submap::compoundStatus", [this](const void* p) {
            auto i = compound.find(p);
            return i != compound.end() ? i->second : static_cast<int>(statusUnknown);
        });
    }
    void SetUp() override { open("objects"); }
    void TearDown() override { m.close(); }

    // An object of the object database, and the map's object for it.
    QZwObjectId dbObject(const char* name) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    MapObject* object(const char* name) {
        MapObject* o = m.map->createMapObject(dbObject(name));
        EXPECT_NE(o, nullptr) << name;
        return o;
    }

    // A field of the object database the atlas knows.
    QZwFieldId field(const char* name, int type, unsigned flags) {
        Field* f = m.atlas->createField(name, type, flags);
        EXPECT_NE(f, nullptr) << name;
        return f != nullptr ? f->fieldId() : 0;
    }

    // The object's record as the map database holds it; null when it holds
    // none. The caller frees it.
    objinfo* stored(QZwObjectId id) {
        objinfo* all = listObjInfo(m.map->record_);
        objinfo* found = nullptr;
        for (objinfo* r = all; r != nullptr;) {
            objinfo* next = r->next;
            r->next = nullptr;
            if (r->objectId == id && found == nullptr)
                found = r;
            else
                freeObjInfo(r);
            r = next;
        }
        return found;
    }
    bool isStored(QZwObjectId id) {
        objinfo* r = stored(id);
        freeObjInfo(r);
        return r != nullptr;
    }

    // The compound status each fake submap answers (Unknown when not set).
    std::map<const void*, int> compound;
};

}  // namespace objtest
