// The symbols' tests: a real Map over the real map and object databases, with
// the map objects and submaps faked and driven by maptest::Model's stand-in
// plus the calls a symbol makes of them. The symbols are made by the real
// constructors through two small kinds of the tests' own: an icon, and a
// connection that leaves its ends when it is detached.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "../map/MapModel.h"
#include "model/Clipboard.h"
#include "model/SymbolType.h"
#include "objdialogs/SubmapDesc.h"
#include "qzwmapinfo.h"
#include "registration/Action.h"

namespace symtest {

using maptest::self;

class TestIcon : public MapSymbol {
public:
    using MapSymbol::MapSymbol;
    int getSymbolVarietyInfo(QZwSymbolInfo* info) override {
        info->var_un.position.placement = record_->placementType;
        info->var_un.position.un.coords.x = record_->x;
        info->var_un.position.un.coords.y = record_->y;
        return 0;
    }
    void positionSymbolOnWindow() override {}
    void updateSubmapWithSymbol() override {}
};

class TestConn : public MapSymbol {
public:
    TestConn(Submap* on, MapObject* o, syminfo* r, MapSymbol* e1, MapSymbol* e2)
        : MapSymbol(on, o, r, nullptr, nullptr, 0, false), end1(e1), end2(e2) {
        if (!isValid()) return;
        record_->end1Id = e1->symbolId();
        record_->end2Id = e2->symbolId();
        e1->addConnection(this);
        e2->addConnection(this);
        flush();
    }
    void detach() override {
        if (end1 != nullptr) end1->removeConnection(this);
        if (end2 != nullptr) end2->removeConnection(this);
        MapSymbol::detach();
    }
    int getSymbolVarietyInfo(QZwSymbolInfo* info) override {
        info->var_un.conninfo.endpoint1_id = record_->end1Id;
        info->var_un.conninfo.endpoint2_id = record_->end2Id;
        return 0;
    }
    void positionSymbolOnWindow() override {}
    void updateSubmapWithSymbol() override {}
    MapSymbol* end1;
    MapSymbol* end2;
};

// What one creation asks for.
struct Make {
    const char* label = "s";
    unsigned status = 0;
    int source = 0;
    SimpleAppList* apps = nullptr;
    unsigned flags = 0;
    SymbolType* type = nullptr;
};

class World {
public:
    maptest::Model m;
    std::map<MapSymbol*, std::vector<MapSymbol*>> shadows;  // symbol -> its shadows
    std::map<Submap*, int> compound;                        // a child submap's compound status
    std::vector<std::pair<QZwObjectId, int>> objectStatusChanges;  // changeStatus calls
    std::vector<std::pair<QZwObjectId, int>> objectStatusRequests;  // setStatus calls
    int compoundRecomputed = 0;
    std::vector<MapSymbolList*> targetLists;  // made for the objects, which leave them behind

    // Each world its own map: a test program may run several in one
    // installation.
    void open(const char* name) {
        static int opened = 0;
        m.open((std::string(name) + std::to_string(++opened)).c_str());
        if (::testing::Test::HasFatalFailure()) return;
        install();
    }
    void close() {
        shadows.clear();
        m.close();
        for (MapSymbolList* l : targetLists) delete l;
        targetLists.clear();
    }

    // A new object of the object database; names are made unique, as one
    // database serves every world of a test program.
    MapObject* object(const char* name, unsigned status = statusNormal) {
        static int made = 0;
        std::string unique = std::string(name) + "-" + std::to_string(++made);
        QZwObjectId id = QZwDbCreateObjectBySelectionName(unique.c_str());
        EXPECT_NE(id, 0u) << name;
        return m.object(id, status);
    }
    // A submap under `parent` (null for a top submap), shown by `owner`.
    Submap* submap(unsigned id, Submap* parent = nullptr, const char* creatingApp = nullptr) {
        Submap* s = m.submap(id);
        s->parentSubmap_ = parent;
        if (creatingApp != nullptr) replaceString(&s->record_->creatingApp, creatingApp);
        return s;
    }

    template <class Maker>
    auto inCreationBatch(Maker make) {
        bool own = !m.map->isBatchMode();
        if (own) m.map->beginBatchMode(2);
        auto* made = make();
        if (own) m.map->endBatchMode(2);
        return made;
    }

    // Made as the map's creations make them: in a batch of operation 2,
    // whose end announces the new symbol.
    TestIcon* icon(Submap* on, MapObject* o, const Make& k = Make()) {
        syminfo* r = newIconSymInfo(0, k.label, 0, 0, 0, k.status, k.source, k.type ? k.type->fullName() : ":Generic",
                                    behaviorExplode, nullptr, 0, 0, placementNone);
        return inCreationBatch([&] { return new TestIcon(on, o, r, k.apps, k.type, k.flags, true); });
    }
    TestConn* conn(Submap* on, MapObject* o, MapSymbol* e1, MapSymbol* e2) {
        syminfo* r = newConnSymInfo(0, "c", 0, 0, 0, 0, sourceObject, ":Line", behaviorExplode, nullptr, 0, 0);
        return inCreationBatch([&] { return new TestConn(on, o, r, e1, e2); });
    }

    // What the map database holds for a symbol id now.
    struct Stored {
        bool found = false;
        std::string label;
        std::string type;
        unsigned status = 0;
        unsigned plane = 0;
        int source = 0;
        int behavior = 0;
        std::vector<std::string> apps;
        std::vector<QZwObjectId> targets;
    };
    Stored stored(unsigned symbolId) {
        Stored out;
        syminfo* all = listSymInfo(m.map->record_);
        for (syminfo* r = all; r != nullptr; r = r->next) {
            if (r->symbolId != symbolId) continue;
            out.found = true;
            out.label = r->label ? r->label : "";
            out.type = r->symbolType ? r->symbolType : "";
            out.status = r->status;
            out.plane = r->plane;
            out.source = r->statusSource;
            out.behavior = r->behavior;
            for (unsigned i = 0; i < r->numAppNames; ++i) out.apps.push_back(r->appNames[i]);
            for (unsigned i = 0; i < r->exec.numTargets; ++i) out.targets.push_back(r->exec.targets[i]);
        }
        freeSymInfoList(all);
        return out;
    }

    static std::vector<std::string> appNames(MapSymbol* s) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < s->record_->numAppNames; ++i) out.push_back(s->record_->appNames[i]);
        return out;
    }

private:
    static int attached(MapObject* o) {
        int n = 0;
        MapSymbolListIter it(o->symbols_);
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (!s->isDetached()) ++n;
        return n;
    }

    void install() {
        using qzfake::onCall;
        // Map objects: their symbol list, status and child submap.
        onCall<void, MapSymbol*>("MapObject::addSymbol",
                                 [](const void* p, MapSymbol* s) { self<MapObject>(p)->symbols_->insert(s); });
        onCall<void, MapSymbol*>("MapObject::removeSymbol", [](const void* p, MapSymbol* s) {
            maptest::dropFrom(self<MapObject>(p)->symbols_, s);
        });
        onCall<int>("MapObject::numSymbols", [](const void* p) { return self<MapObject>(p)->symbols_->size(); });
        onCall<int>("MapObject::numAttachedSymbols", [](const void* p) { return attached(self<MapObject>(p)); });
        onCall<unsigned int>("MapObject::childSubmapId", [](const void* p) {
            Submap* c = self<MapObject>(p)->childSubmap_;
            return c != nullptr ? c->record_->submapId : 0u;
        });
        onCall<void, int>("MapObject::changeStatus", [this](const void* p, int status) {
            MapObject* o = self<MapObject>(p);
            o->record_->status = static_cast<unsigned>(status);
            objectStatusChanges.emplace_back(o->record_->objectId, status);
        });
        onCall<int, int>("MapObject::setStatus", [this](const void* p, int status) {
            MapObject* o = self<MapObject>(p);
            o->record_->status = static_cast<unsigned>(status);
            objectStatusRequests.emplace_back(o->record_->objectId, status);
            return 0;
        });
        onCall<void>("MapObject::propagateCompoundStatus", [this](const void*) { ++compoundRecomputed; });
        onCall<void, MapSymbol*>("MapObject::addTargetingSymbol", [this](const void* p, MapSymbol* s) {
            MapObject* o = self<MapObject>(p);
            if (o->targetingSymbols == nullptr) targetLists.push_back(o->targetingSymbols = new MapSymbolList);
            o->targetingSymbols->insert(s);
        });
        onCall<void, MapSymbol*>("MapObject::removeTargetingSymbol", [](const void* p, MapSymbol* s) {
            maptest::dropFrom(self<MapObject>(p)->targetingSymbols, s);
        });
        // Submaps: their symbol list, the map's table, shadows and parents.
        onCall<void, MapSymbol*>("Submap::insertSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            sub->symbols_->insert(s);
            sub->map_->addMapSymbol(s);
        });
        onCall<void, MapSymbol*>("Submap::deleteSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            maptest::dropFrom(sub->symbols_, s);
            sub->map_->removeMapSymbol(s);
        });
        onCall<int, MapSymbol*>("Submap::addSymbol", [](const void*, MapSymbol*) { return 0; });
        onCall<MapSymbolList*, MapSymbol*>("Submap::shadowSymbols", [this](const void*, MapSymbol* s) {
            auto* list = new MapSymbolList;
            for (MapSymbol* x : shadows[s]) list->insert(x);
            return list;
        });
        onCall<int, Submap*, bool>("Submap::parentSubmap", [](const void* p, Submap* parent, bool) {
            self<Submap>(p)->parentSubmap_ = parent;
            return 0;
        });
        onCall<int>("Submap::compoundStatus", [this](const void* p) {
            auto it = compound.find(self<Submap>(p));
            return it != compound.end() ? it->second : static_cast<int>(statusNormal);
        });
        onCall<void, MapSymbol*>("Clipboard::removeClipboardSymbol", [](const void*, MapSymbol* s) { delete s; });
        onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) -> App* {
            for (App* a : m.appRecords)
                if (name != nullptr && strcmp(a->name_, name) == 0) return a;
            return nullptr;
        });
    }
};

// The debug lines and calls of the fakes since the log was cleared.
using maptest::debugged;

inline int callCount(const std::string& name) { return static_cast<int>(qzfake::callsTo(name).size()); }

}  // namespace symtest
