// The map of the map-API benchmarks: a home submap with a gateway (the
// symbol asked about, with a few fields like a discovered router's) and a
// network whose child submap takes the icons, and 1,000 objects for them,
// built through the model in a process of its own; then the map program's
// part that serves it: the toolkit's loop without a display, the map open
// and current, and the application manager that starts the applications.
#pragma once

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdb_setup.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"

namespace mapfixture {

using Clock = std::chrono::steady_clock;
inline double usSince(Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

inline std::string selfPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    return self;
}

const char* const kMapName = "mapapi";
const char* const kIconType = "Computer:Router";
const char* const kIdsFile = "/tmp/bench_mapapi.ids";
const int kIcons = 1000;

// What the application needs of the map: the submap the icons go on, the
// symbol it asks about, and the objects of the icons (in the object
// database, not yet on the map).
struct MapIds {
    unsigned submap = 0;
    unsigned symbol = 0;
    std::vector<QZwObjectId> objects;
};

inline bool writeIds(const MapIds& ids) {
    std::ofstream out(kIdsFile);
    out << ids.submap << ' ' << ids.symbol;
    for (QZwObjectId o : ids.objects) out << ' ' << o;
    out << '\n';
    return static_cast<bool>(out.flush());
}

inline bool readIds(MapIds* ids) {
    std::ifstream in(kIdsFile);
    if (!(in >> ids->submap >> ids->symbol)) return false;
    QZwObjectId o = 0;
    while (in >> o) ids->objects.push_back(o);
    return ids->submap != 0 && ids->symbol != 0 && ids->objects.size() == static_cast<size_t>(kIcons);
}

// "Computer:Router" icons, as a symbol registration file would declare them.
inline void registerSymbolClasses() {
    symbolClasses = new SymbolClassList;
    auto* computers = new SymbolClass("Computer", nullptr);
    computers->setVariety(0);
    addSymbolClass(symbolClasses, computers);
    computers->addType(new SymbolType("Router", computers, 0, 1));
}

// ---- the map ----------------------------------------------------------------------------

inline bool setText(QZwObjectId id, QZwFieldId f, const char* text) {
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(text);
    return f != 0 && QZwDbSetFieldValue(id, f, &v) == 0;
}

// The home submap with a gateway (the symbol asked about, with a few fields
// like a discovered router's) and a network whose child submap takes the
// icons; the icons' objects. Built through the model in a process of its
// own, like a program that made the map and ended.
inline bool buildMap() {
    if (!qztest::openObjectDatabase()) {
        fprintf(stderr, "map fixture: cannot make the object database (error %d)\n", _QZwError);
        return false;
    }
    registerSymbolClasses();
    SymbolType* router = findSymbolType(kIconType);
    if (router == nullptr) {
        fprintf(stderr, "map fixture: no symbol type %s\n", kIconType);
        return false;
    }
    QZwFieldId hostname = QZwDbCreateField("IP Hostname", qzwStringField, QZW_GENERAL_FIELD);
    QZwFieldId vendor = QZwDbCreateField("vendor", qzwStringField, QZW_GENERAL_FIELD);
    QZwFieldId isRouter = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
    auto* builder = new Atlas(0, 15, 800, 600, 30, 10);
    Map* map = builder->createMap(kMapName, nullptr, layoutRow, nullptr, 1);
    if (map == nullptr || map->rootSubmap_ == nullptr) {
        fprintf(stderr, "map fixture: cannot create the map: %s\n", mapDbErrorText());
        return false;
    }
    Submap* root = map->rootSubmap_;
    MapIds ids;
    MapObject* gateway = map->createMapObject("gateway", nullptr, nullptr);
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    MapSymbol* asked = gateway ? root->createIconSymbol(nullptr, gateway, router, "gateway", 0u, statusNormal,
                                                        sourceObject, nullptr, nullptr)
                               : nullptr;
    if (asked == nullptr || !setText(gateway->objectId(), hostname, "gateway.example.net") ||
        !setText(gateway->objectId(), vendor, "acme") || QZwDbSetFieldValue(gateway->objectId(), isRouter, &yes) != 0) {
        fprintf(stderr, "map fixture: cannot create the gateway (error %d)\n", _QZwError);
        return false;
    }
    ids.symbol = asked->symbolId();
    MapObject* lan = map->createMapObject("lan", nullptr, nullptr);
    MapSymbol* lanIcon = lan ? root->createIconSymbol(nullptr, lan, router, "lan", 0u, statusNormal, sourceObject,
                                                      nullptr, nullptr)
                             : nullptr;
    Submap* icons = lanIcon ? map->createSubmap(nullptr, lan, policyShared, 0, "lan", layoutRow, 0) : nullptr;
    if (icons == nullptr) {
        fprintf(stderr, "map fixture: cannot create the submap of the icons (error %d)\n", _QZwError);
        return false;
    }
    ids.submap = icons->submapId();
    for (int i = 0; i < kIcons; ++i) {
        std::string name = "node" + std::to_string(i);
        QZwObjectId o = QZwDbCreateObjectBySelectionName(name.c_str());
        if (o == 0) {
            fprintf(stderr, "map fixture: cannot create the object %s (error %d)\n", name.c_str(), _QZwError);
            return false;
        }
        ids.objects.push_back(o);
    }
    builder->closeMap();
    delete builder;
    QZwDone();
    if (!writeIds(ids)) {
        fprintf(stderr, "map fixture: cannot write %s\n", kIdsFile);
        return false;
    }
    return true;
}

// `warm` rounds of each side, then `rounds` timed rounds taking turns, the
// order swapped each round, so that a load that comes and goes weighs on
// both alike; false at the first failure.
inline bool takeTurns(int warm, int rounds, const std::function<bool(double*)>& ours,
                      const std::function<bool(double*)>& anchor, std::vector<double>* oursOut,
                      std::vector<double>* anchorOut) {
    double ignored = 0;
    for (int i = 0; i < warm; ++i)
        if (!ours(&ignored) || !anchor(&ignored)) return false;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, o = 0;
        const bool ok = r % 2 ? anchor(&a) && ours(&o) : ours(&o) && anchor(&a);
        if (!ok) return false;
        oursOut->push_back(o);
        anchorOut->push_back(a);
    }
    return true;
}

// The map built in a process of its own, like a program that made the map
// and ended.
inline bool buildMapApart() {
    fflush(nullptr);
    const pid_t builder = fork();
    if (builder == 0) _exit(buildMap() ? 0 : 1);
    int built = 0;
    return builder > 0 && waitpid(builder, &built, 0) == builder && WIFEXITED(built) && WEXITSTATUS(built) == 0;
}

// The 1,000 icons' descriptions, as an application makes them: by submap
// and object id, labelled "nodeI" (the labels' texts kept in labels), status
// normal from the object, no position.
inline std::vector<QZwSymbolCreateInfo> iconDescriptions(const MapIds& ids, std::vector<std::string>* labels) {
    std::vector<QZwSymbolCreateInfo> descriptions(kIcons);
    labels->clear();
    for (int i = 0; i < kIcons; ++i) labels->push_back("node" + std::to_string(i));
    for (int i = 0; i < kIcons; ++i) {
        QZwSymbolCreateInfo& d = descriptions[i];
        d.submap_name_style = QZwSubmapById;
        d.submap_un.submap_id = ids.submap;
        d.object_name_style = QZwObjectById;
        d.obj_un.object_id = ids.objects[i];
        d.label = const_cast<char*>((*labels)[i].c_str());
        d.status = statusNormal;
        d.status_source = sourceObject;
        d.symbol_type = const_cast<char*>(kIconType);
        d.symbol_variety = 1;
    }
    return descriptions;
}

// The map program's part up to its applications: false with a message when
// a step fails, else the application manager.
inline AppManager* openServedMap() {
    XtToolkitInitialize();
    app_c = XtCreateApplicationContext();
    new XTimer(app_c);
    initChildTable();
    registerSymbolClasses();
    if (QZwDbInit() != 0) {
        fprintf(stderr, "map fixture: cannot open the object database (error %d)\n", _QZwError);
        return nullptr;
    }
    atlas = new Atlas(0, 15, 800, 600, 30, 10);
    Map* map = atlas->openMap(kMapName, 0);
    if (map == nullptr || atlas->map() != map || map->isReadOnly()) {
        fprintf(stderr, "map fixture: cannot open the map read-write: %s\n", mapDbErrorText());
        return nullptr;
    }
    auto* manager = new AppManager;
    if (AppManager::appmgr != manager) {
        fprintf(stderr, "map fixture: the application manager did not start\n");
        return nullptr;
    }
    return manager;
}

}  // namespace mapfixture
