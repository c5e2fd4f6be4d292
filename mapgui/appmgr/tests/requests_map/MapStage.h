// The request handlers of the open map on the real map model over the real
// object and map databases: a read-write map made current in the atlas, a
// few registered symbol classes, and applications with their connections.
// The applications, their connections and the application manager are
// recording fakes whose answers the stage scripts from its own records;
// what the map sends the applications is captured by event kind.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/IconSymbol.h"
#include "model/Globals.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "model/tests/AppStage.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

// These two stand outside reqtest because gtest finds them by argument-dependent lookup, in the
// namespace of QZwErrorInfo itself.
inline bool operator==(const QZwErrorInfo& a, const QZwErrorInfo& b) {
    return a.error == b.error && a.symbolId == b.symbolId;
}
inline void PrintTo(const QZwErrorInfo& e, std::ostream* os) { *os << "{" << e.error << ", " << e.symbolId << "}"; }

namespace reqtest {

// The fakes get the object as a const void*. The cast checks nothing, so T must be the very type
// whose method was scripted.
template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

// One connected process of an application.
struct Connection {
    // The instance and info belong to the stage, which deletes them in TearDown(). The app is only
    // referred to, as several connections may share it.
    App* app = nullptr;
    CmdInstance* instance = nullptr;
    AppInfo* info = nullptr;
};

// An alert as it went to one application.
struct Alert {
    App* to;
    unsigned long number;
    std::string sender;
    std::string text;
};

// A symbol description for a create request; strings are the caller's.
inline QZwSymbolCreateInfo iconOn(unsigned submapId, QZwObjectId objectId, const char* type = "Computer:Router",
                                  const char* label = "icon") {
    // The braces zero the whole record, so what isn't set below reads as 0 or null. Label and type
    // are borrowed: they must live until the request has been made.
    QZwSymbolCreateInfo d{};
    d.submap_name_style = QZwSubmapById;
    d.submap_un.submap_id = submapId;
    d.object_name_style = QZwObjectById;
    d.obj_un.object_id = objectId;
    d.label = const_cast<char*>(label);
    d.status = 2;
    d.status_source = 1;
    d.symbol_type = const_cast<char*>(type);
    // Requests count varieties from 1, with 1 for an icon and 2 for a connection, while the symbol
    // classes below use 0 and 1.
    d.symbol_variety = 1;
    return d;
}

// Each end is a symbol id or an index, as its style says; the value goes into the matching union
// member. An index counts the descriptions of the same list from 0. The submap id stays 0 and the
// symbol type null.
inline QZwSymbolCreateInfo connection(QZwObjectId objectId, int style1, unsigned end1, int style2, unsigned end2) {
    QZwSymbolCreateInfo d{};
    d.submap_name_style = QZwSubmapById;
    d.object_name_style = QZwObjectById;
    d.obj_un.object_id = objectId;
    d.label = const_cast<char*>("link");
    d.status = 2;
    d.status_source = 1;
    d.symbol_variety = 2;
    d.sc_var_un.endpoints.endpoint1_name_style = style1;
    if (style1 == QZwEndpointByIndex)
        d.sc_var_un.endpoints.un_endpoint1.symbol_index = static_cast<int>(end1);
    else
        d.sc_var_un.endpoints.un_endpoint1.symbol_id = end1;
    d.sc_var_un.endpoints.endpoint2_name_style = style2;
    if (style2 == QZwEndpointByIndex)
        d.sc_var_un.endpoints.un_endpoint2.symbol_index = static_cast<int>(end2);
    else
        d.sc_var_un.endpoints.un_endpoint2.symbol_id = end2;
    return d;
}

// A binding of the selection name field to a text (the caller frees it).
inline QZwFieldBinding* nameBinding(const char* name) {
    // Binding, value and name copy are three separate allocations; newObject() hands the binding
    // to QZwDbFreeFieldBinding() once it has the id.
    auto* b = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    b->field_id = QZW_SELECTION_NAME_FIELD_ID;
    b->field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    b->field_val->field_type = qzwStringField;
    b->field_val->un.string_val = strdup(name);
    return b;
}

// Tests derive from this stage, add applications and connections, build symbols with icon() and
// link(), and then look at sent, alerts and normalized. The scripted answers read the stage's
// records at the time of the call, so a test may change interests or acknowledgements at any point
// after SetUp().
class MapStage : public ::testing::Test, public maptest::AppStage {
protected:
    AppManager* manager = nullptr;
    ActiveMap* map = nullptr;
    Submap* root = nullptr;
    QZwMapInfo* mapInfo = nullptr;
    SymbolClass* computers = nullptr;
    SymbolClass* connections = nullptr;
    SymbolType* router = nullptr;
    // Owns the infos and instances. connect() hands out the info pointer rather than the element's
    // address, so it stays valid when the vector grows.
    std::vector<Connection> links;
    std::vector<Alert> alerts;
    std::vector<std::pair<App*, unsigned>> normalized;  // application, translated flag

    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        // Old scripts go first and the new ones are in place before the manager, atlas and map are
        // built, so calls made while building already find their answers.
        qzfake::clear();
        installApps();
        installManager();
        manager = new AppManager;
        manager->instances = new CmdInstanceList;
        AppManager::appmgr = manager;
        // Makes sure that the name appmgr, as other code uses it, leads to this stage's manager.
        ASSERT_EQ(appmgr, manager);
        registerSymbolClasses();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new ActiveMap(atlas, "requests", nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(map->isOpen()) << mapDbErrorText();
        // The new map leaves its creation batch before it becomes the atlas's current map.
        map->endBatchMode(batchCreate);
        atlas->currentMap = map;
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
        mapInfo = map->createMapInfo();
        ASSERT_NE(mapInfo, nullptr);
        // Comes last, so that a test sees only the events of its own requests and not those of
        // opening the map.
        sent.clear();
    }

    void TearDown() override {
        QZwFreeMapInfo(mapInfo);
        // The atlas must let go of the map before the map is deleted, and the map goes before the
        // atlas it was built on.
        if (atlas != nullptr) atlas->currentMap = nullptr;
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        for (Connection& c : links) {
            delete c.info;
            delete c.instance;
        }
        links.clear();
        // The classes go one by one and then their list, after the map and atlas that were set up
        // with them.
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) delete c;
        delete symbolClasses;
        symbolClasses = nullptr;
        clearApps();
        delete manager->instances;
        delete manager;
        manager = nullptr;
        qzfake::clear();
    }

    // ---- applications and their connections --------------------------------------------

    App* addApp(const char* name, std::initializer_list<int> kinds = {}) {
        App* a = new App;
        a->name_ = strdup(name);
        // This is the application's own interest; connect() sets a connection's interest
        // separately, and neither sets the other. A test that needs both passes the kinds to both.
        for (int k : kinds) a->eventInterest_[k] = 1;
        // The findApp script searches appRecords, so an application missing there could not be
        // found by name.
        appRecords.push_back(a);
        apps.add(a);
        return a;
    }

    // A connected process of the application, interested in the kinds.
    AppInfo* connect(App* app, unsigned pid, std::initializer_list<int> kinds = {}) {
        Connection c;
        c.app = app;
        c.instance = new CmdInstance(pid, nullptr);
        // Written directly because the findPid script compares this very field.
        c.instance->pid = pid;
        for (int k : kinds) c.instance->interest_[k] = 1;
        c.info = new AppInfo;
        c.info->application = app;
        c.info->instance = c.instance;
        // Info and instance point to each other, so either one leads to the other.
        c.instance->appInfo = c.info;
        links.push_back(c);
        return c.info;
    }

    // The manager and the connections answer from the stage's records, as
    // their own code answers from theirs.
    void installManager() {
        using qzfake::onCall;
        onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) -> App* {
            // A null or empty name finds nothing; with equal names the application added first
            // wins.
            if (name == nullptr || *name == '\0') return nullptr;
            for (App* a : appRecords)
                if (strcmp(a->name_, name) == 0) return a;
            return nullptr;
        });
        // The range check keeps the kind inside the interest table: 0 or 41 answers 0 without an
        // access.
        onCall<int, int>("CmdInstance::interest", [](const void* p, int kind) {
            return kind >= 1 && kind <= 40 ? self<CmdInstance>(p)->interest_[kind] : 0;
        });
        onCall<CmdInstance*, unsigned int>("CmdInstanceList::findPid", [this](const void*, unsigned pid) -> CmdInstance* {
            for (Connection& c : links)
                if (c.instance->pid == pid) return c.instance;
            return nullptr;
        });
        // Only connections interested in the map's closing count. With closeAcks of 1 and 0 among
        // them the answer is 0; with none interested it is 1.
        onCall<int>("AppManager::allMapCloseAcked", [this](const void*) {
            for (Connection& c : links)
                if (c.instance->interest_[qzwMapClose] != 0 && c.info->closeAcks == 0) return 0;
            return 1;
        });
        // The earliest close time of the interested connections, where 0 means not set: times 0,
        // 50 and 30 give 30, and no time at all gives 0.
        onCall<time_t>("AppManager::mapCloseTime", [this](const void*) {
            time_t least = 0;
            for (Connection& c : links)
                if (c.instance->interest_[qzwMapClose] != 0 && c.info->closeTime != 0 &&
                    (least == 0 || c.info->closeTime < least))
                    least = c.info->closeTime;
            return least;
        });
        onCall<void, unsigned long, long, const char*, const char*>(
            "App::sendAlertMessage", [this](const void* p, unsigned long n, long, const char* from, const char* text) {
                alerts.push_back(Alert{self<App>(p), n, from ? from : "", text ? text : ""});
            });
        // Keeps the application and the flag only; the symbol info is ignored.
        onCall<void, QZwSymbolInfo*, int>("App::sendSymbolNormalizeChange",
                                          [this](const void* p, QZwSymbolInfo*, int translated) {
                                              normalized.emplace_back(self<App>(p), static_cast<unsigned>(translated));
                                          });
    }

    // "Computer" icons with the type "Router", and the connection class.
    void registerSymbolClasses() {
        // Class and type names together form "Computer:Router", the default symbol type of
        // iconOn(), so renaming one means changing the other.
        symbolClasses = new SymbolClassList;
        computers = new SymbolClass("Computer", nullptr);
        computers->setVariety(0);
        addSymbolClass(symbolClasses, computers);
        router = new SymbolType("Router", computers, 0, 1);
        computers->addType(router);
        connections = new SymbolClass("Connection", nullptr);
        connections->setVariety(1);
        addSymbolClass(symbolClasses, connections);
    }

    // ---- building the map through the requests themselves ----------------------------

    QZwErrorList* create(std::vector<QZwSymbolCreateInfo> descriptions, AppInfo* info = nullptr) {
        // The list points into the by-value vector, which lives until the request returns. The
        // error list returned is the caller's to free with QZwFreeErrorList().
        QZwSymbolCreateList list{static_cast<int>(descriptions.size()), descriptions.data()};
        return qzwCreateSymbols(info, mapInfo, &list);
    }

    // A new object of the object database named `name`.
    QZwObjectId newObject(const char* name) {
        QZwFieldBinding* b = nameBinding(name);
        // An id of 0 means failure. It is reported but still returned, so the test runs on with
        // it.
        QZwObjectId id = fieldBindingToObjectId(b);
        QZwDbFreeFieldBinding(b);
        EXPECT_NE(id, 0u) << name << " error " << _QZwError;
        return id;
    }

    // An icon of a new object on the submap; its symbol id.
    unsigned icon(Submap* on, const char* name, AppInfo* info = nullptr) {
        // The name serves both as the object's selection name and as the symbol's label. A failed
        // creation is reported here, and the id from the error list is returned all the same.
        QZwErrorList* l = create({iconOn(on->submapId(), newObject(name), "Computer:Router", name)}, info);
        EXPECT_EQ(l->errors[0].error, 0) << name;
        unsigned id = l->errors[0].symbolId;
        QZwFreeErrorList(l);
        return id;
    }

    unsigned link(unsigned end1, unsigned end2, AppInfo* info = nullptr) {
        // The object is named after its ends, so ends 2 and 3 give "link2-3". A second link
        // between the same ends in the same order would use the same name.
        QZwErrorList* l = create({connection(newObject(("link" + std::to_string(end1) + "-" + std::to_string(end2)).c_str()),
                                             QZwEndpointById, end1, QZwEndpointById, end2)},
                                 info);
        EXPECT_EQ(l->errors[0].error, 0);
        unsigned id = l->errors[0].symbolId;
        QZwFreeErrorList(l);
        return id;
    }

    MapSymbol* symbol(unsigned id) { return map->findMapSymbol(id); }

    // A submap owned by the application that only it may fill.
    Submap* exclusiveSubmap(App* owner, const char* parentName) {
        // Gives the object a place in the map first, since the submap needs a parent; parentName
        // also names the submap.
        MapObject* parent = map->createMapObject(newObject(parentName));
        EXPECT_NE(parent, nullptr);
        Submap* s = map->createSubmap(owner, parent, policyExclusive, 0, parentName, layoutRow, 0);
        EXPECT_NE(s, nullptr) << _QZwError;
        return s;
    }

    // Flips only the read-only bit in the open map's record and leaves the other state bits alone;
    // the map isn't opened again.
    void setReadOnly(bool on) {
        if (on)
            map->record_->state |= mapReadOnly;
        else
            map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    }

    // A map info that names another map.
    QZwMapInfo otherMap() {
        // A creation time one higher is enough to name a different map. The name is cleared, so
        // the copy holds no second pointer to the text that mapInfo keeps.
        QZwMapInfo other = *mapInfo;
        other.creation_time += 1;
        other.map_name = nullptr;
        return other;
    }
};

}  // namespace reqtest
