// The atlas against the real object database: the per-object map counters
// and their events when a map's objects go or are copied, and objects
// described for the graph-topology library from a fixture protocol file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/DefaultMap.h"
#include "model/Atlas.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qzlookup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmaprecords.h"
#include "registration/App.h"

namespace {

// A missing value reads as 0, so an object that was never counted looks the same as one whose
// counter is 0. object() relies on this when it leaves zero counts unstored.
int intValue(QZwObjectId id, QZwFieldId f) {
    QZwFieldValue* v = QZwDbGetFieldValue(id, f);
    int r = v ? v->un.int_val : 0;
    QZwDbFreeFieldValue(v);
    return r;
}

// Keeps the order of the list, which the tests compare, and turns null into an empty vector. The
// list still belongs to the caller, who frees it.
std::vector<QZwObjectId> idsOf(const QZwObjectIdList* l) {
    std::vector<QZwObjectId> out;
    if (l)
        for (int i = 0; i < l->count; ++i) out.push_back(l->object_ids[i]);
    return out;
}

// What one event carried to one application.
struct Sent {
    std::string app;
    // The two vectors run in step: statuses[i] is the status sent for ids[i].
    std::vector<QZwObjectId> ids;
    std::vector<int> statuses;
};

// Each object carries two counters in the object database: the number of maps it is on and the
// number on which it is managed. A test sets the starting counts, hands the atlas a chain of
// records as if a map had been copied or deleted, and then compares the counters and the events
// caught by the fakes.
struct AtlasCounters : ::testing::Test {
    Atlas* atlas = nullptr;
    AppList apps;
    std::vector<App*> owned;
    std::map<const void*, std::string> names;
    std::vector<Sent> deleted, unmanaged;

    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        qzfake::clear();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        ASSERT_NE(atlas->mapsExistsField(), 0u);
        ASSERT_NE(atlas->mapsManagedField(), 0u);
        ASSERT_NE(atlas->isMetaConnField(), 0u);
        EXPECT_EQ(atlas->selectionNameField(), static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID));
    }
    void TearDown() override {
        // The atlas goes first, while the application list and the fakes are still in place. The
        // two manager pointers are cleared next, since they refer to a member of this fixture, and
        // the applications are deleted once nothing leads to them.
        delete atlas;
        AppManager::appmgr = nullptr;
        appmgr = nullptr;
        for (App* a : owned) delete a;
        qzfake::clear();
    }

    // Two applications: "viewer" wants both events, "quiet" neither.
    void registerApps() {
        // The fake finds a name by the address of the application. The returned text lives in the
        // names map, so it stays valid while the entry is unchanged.
        qzfake::onCall<const char*>("App::name", [this](const void* self) { return names[self].c_str(); });
        for (const char* n : {"viewer", "quiet"}) {
            App* a = new App;
            owned.push_back(a);
            names[a] = n;
            // The event numbers are the indexes: 15 for objects that are on no map any more, 22
            // for objects still on a map but managed on none.
            if (std::string(n) == "viewer") a->eventInterest_[15] = a->eventInterest_[22] = 1;
            apps.add(a);
        }
        // No AppManager is ever built; the pointer just has to be non-null, and the fakes below
        // answer the calls made on it.
        static AppManager* manager = reinterpret_cast<AppManager*>(&apps);   // any non-null handle
        AppManager::appmgr = manager;
        appmgr = manager;
        qzfake::onCall<AppList*>("AppManager::appList", [this](const void*) { return &apps; });
        // Says that one application is interested whatever the event, so the choice between
        // "viewer" and "quiet" is left to each application's own eventInterest_.
        qzfake::onCall<int, int>("AppManager::countInterestedApps", [](const void*, int) { return 1; });
        // Builds the handler for either event, differing only in the vector it fills. The ids and
        // statuses are copied during the call, so the test does not depend on how long the sent
        // list lives.
        auto capture = [this](std::vector<Sent>* into) {
            return [this, into](const void* self, QZwObjectList* list) {
                Sent s{names[self], {}, {}};
                for (int i = 0; i < list->count; ++i) {
                    s.ids.push_back(list->objects[i].object_id);
                    s.statuses.push_back(list->objects[i].object_status);
                    EXPECT_EQ(list->objects[i].op_scope, 2);
                }
                into->push_back(s);
            };
        };
        qzfake::onCall<void, QZwObjectList*>("App::sendConfirmDeleteObjects", capture(&deleted));
        qzfake::onCall<void, QZwObjectList*>("App::sendConfirmUnmanageObjects", capture(&unmanaged));
    }

    // A count of 0 is not stored, so such an object starts without the field and the atlas has to
    // cope with a missing counter as well as with a number.
    QZwObjectId object(const char* name, int exists, int managed) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_NE(id, 0u);
        if (exists) QZwDbSetFieldIntegerValue(id, atlas->mapsExistsField(), exists);
        if (managed) QZwDbSetFieldIntegerValue(id, atlas->mapsManagedField(), managed);
        return id;
    }
};

// A map's object records, in order.
struct Records {
    std::vector<objinfo> items;
    Records(std::initializer_list<std::pair<QZwObjectId, unsigned>> list) {
        for (auto& p : list) {
            objinfo o;
            o.objectId = p.first;
            o.status = p.second;
            items.push_back(o);
        }
        // The records are chained after the last one is in, because push_back may move the
        // vector's storage and leave earlier pointers dangling. Writing i + 1 < size() also keeps
        // an empty list from wrapping below zero. A copy of this struct would still point into the
        // original's records.
        for (size_t i = 0; i + 1 < items.size(); ++i) items[i].next = &items[i + 1];
    }
    objinfo* head() { return items.empty() ? nullptr : &items[0]; }
};

TEST_F(AtlasCounters, CopiedMapCountsItsObjectsOnceMore) {
    QZwObjectId a = object("a", 1, 1);
    QZwObjectId b = object("b", 0, 0);
    Records recs{{a, 1}, {b, 5}};   // b is unmanaged on the copied map
    QZwObjectIdList* all = atlas->processDuplicatedObjects(recs.head());
    EXPECT_EQ(idsOf(all), (std::vector<QZwObjectId>{a, b}));
    QZwDbFreeObjectIdList(all);
    // Object a goes from 1 to 2 in both counters. Object b has status 5 on the copied map, so its
    // existence count goes from 0 to 1 while its managed count stays 0.
    EXPECT_EQ(intValue(a, atlas->mapsExistsField()), 2);
    EXPECT_EQ(intValue(a, atlas->mapsManagedField()), 2);
    EXPECT_EQ(intValue(b, atlas->mapsExistsField()), 1);
    EXPECT_EQ(intValue(b, atlas->mapsManagedField()), 0);
    EXPECT_EQ(atlas->processDuplicatedObjects(nullptr), nullptr);
}

TEST_F(AtlasCounters, DeletedMapAnnouncesObjectsGoneAndUnmanagedEverywhere) {
    registerApps();
    QZwObjectId only = object("only-here", 1, 1);       // exists nowhere else: event 15
    QZwObjectId lastManaged = object("elsewhere", 2, 1);   // still on a map, managed on none: 22
    QZwObjectId shared = object("shared", 2, 2);       // no event
    QZwObjectId unmanagedHere = object("unmanaged", 1, 0);   // status 5 here: 15, never 22
    // The statuses are those on the deleted map. Only 5 means unmanaged there; 1, 2 and 3 are
    // managed objects in different states.
    Records recs{{only, 2}, {lastManaged, 3}, {shared, 1}, {unmanagedHere, 5}};

    QZwObjectIdList* all = atlas->processDeletedObjects(recs.head());
    EXPECT_EQ(idsOf(all), (std::vector<QZwObjectId>{only, lastManaged, shared, unmanagedHere}));
    QZwDbFreeObjectIdList(all);

    // The counters expected afterwards. For example, lastManaged goes from 2 and 1 to 1 and 0, and
    // shared from 2 and 2 to 1 and 1. The object called only ends on no map but keeps its managed
    // count of 1, so that count alone does not tell whether an object is still on a map.
    struct Want {
        QZwObjectId id;
        int exists, managed;
    } want[] = {{only, 0, 1}, {lastManaged, 1, 0}, {shared, 1, 1}, {unmanagedHere, 0, 0}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.id);
        EXPECT_EQ(intValue(w.id, atlas->mapsExistsField()), w.exists);
        EXPECT_EQ(intValue(w.id, atlas->mapsManagedField()), w.managed);
    }
    // Only the interested application hears, once per event.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].app, "viewer");
    EXPECT_EQ(deleted[0].ids, (std::vector<QZwObjectId>{only, unmanagedHere}));
    // The event does not pass on the status of the record: the two objects had 2 and 5, and both
    // go out as 1. In the other event lastManaged had 3 and goes out as 5.
    EXPECT_EQ(deleted[0].statuses, (std::vector<int>{1, 1}));
    ASSERT_EQ(unmanaged.size(), 1u);
    EXPECT_EQ(unmanaged[0].app, "viewer");
    EXPECT_EQ(unmanaged[0].ids, std::vector<QZwObjectId>{lastManaged});
    EXPECT_EQ(unmanaged[0].statuses, std::vector<int>{5});

    EXPECT_EQ(atlas->processDeletedObjects(nullptr), nullptr);
}

TEST_F(AtlasCounters, SettingsAndSpacing) {
    // The spacing is the second constructor argument plus 10: 15 gives 25, and 16 gives 26 below.
    EXPECT_EQ(atlas->defaultSpacing(), 25);
    // The arguments all differ, so two settings swapped in the constructor would show up in the
    // checks that follow.
    Atlas other(1, 16, 1, 2, 3, 4);
    EXPECT_EQ(other.defaultSpacing(), 26);
    EXPECT_EQ(other.readOnly(), 1);
    EXPECT_EQ(other.mapWidth(), 1);
    EXPECT_EQ(other.mapHeight(), 2);
    EXPECT_EQ(other.closeTimeout(), 3);
    EXPECT_EQ(other.minimumSubmapBorder(), 4);
}

// ---- graph descriptions ---------------------------------------------------------

QZwFieldId field(const char* name, int type, unsigned flags = 0) {
    // An existing field is used as it is, and type and flags matter only when it has to be
    // created. This lets several objects in a test share a field without creating it twice.
    QZwFieldId id = QZwDbFieldNameToFieldId(name);
    return id ? id : QZwDbCreateField(name, type, flags);
}

// An ASSERT in a helper leaves the helper and not the test, so after a failed store the test goes
// on and its later checks fail as well.
void setText(QZwObjectId id, const char* name, const std::string& text) {
    QZwFieldValue v = {};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(text.c_str());
    ASSERT_EQ(QZwDbSetFieldValue(id, field(name, qzwStringField), &v), 0);
}

void setList(QZwObjectId id, const char* name, const std::string& first) {
    QZwListFieldEntry e = {};
    e.un.string_val = const_cast<char*>(first.c_str());
    // A list value with a single entry. It lives on the stack together with the value that points
    // to it, so both have to stay in scope until the store is done.
    QZwListFieldValue l = {1, &e};
    QZwFieldValue v = {};
    v.is_list = 1;
    v.field_type = qzwStringField;
    v.un.list_val = &l;
    ASSERT_EQ(QZwDbSetFieldValue(id, field(name, qzwStringField, QZW_LIST_FIELD), &v), 0);
}

void setFlag(QZwObjectId id, const char* name) {
    QZwFieldValue v = {};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    ASSERT_EQ(QZwDbSetFieldValue(id, field(name, qzwBooleanField), &v), 0);
}

TEST(AtlasGraph, DescriptionsFromTheProtocolFile) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    unsetenv("ZRSERVER");
    ASSERT_GE(QZMakeDir("/usr/QZ/conf", 0755, 1), 0);
    // Each line pairs an identifier with a protocol name, and a line starting with # is a comment.
    // The file is in place before the atlas is built, so the test does not depend on when it is
    // first read.
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol",
                      "# protocols\n1.3.6.1.4.1.99.13.1:IP\n1.3.6.1.4.1.99.13.2:Segment\n");
    Atlas atlas(0, 15, 800, 600, 30, 10);

    QZwObjectId net = QZwDbCreateObjectBySelectionName("net10");
    setFlag(net, "isGraph");
    // A graph names its protocol in a plain text field and is itself named by the field
    // "<protocol> Name". The vertex and the boxes below use the list field instead.
    setText(net, "XXMAP Protocol", "IP");
    setText(net, "IP Name", "10.0.0.0");

    QZwObjectId node = QZwDbCreateObjectBySelectionName("router");
    setFlag(node, "isVertex");
    setList(node, "XXMAP Protocol List", "IP");
    QZwFieldValue members = {};
    members.field_type = qzwIntField;
    members.un.int_val = 7;
    ASSERT_EQ(QZwDbSetFieldValue(node, field("XXMAP Protocol Members", qzwIntField), &members), 0);
    setText(node, "IP Address", "10.0.0.1");

    QZwObjectId odd = QZwDbCreateObjectBySelectionName("odd");
    setFlag(odd, "isBox");
    // This protocol is not in the file, so no identifier can be found for the box.
    setList(odd, "XXMAP Protocol List", "Unknown");

    QZwObjectId nameless = QZwDbCreateObjectBySelectionName("nameless");
    setFlag(nameless, "isBox");
    // The protocol is known here, but the object has no "Segment Name", so the description gets
    // past the identifier and fails at the name.
    setList(nameless, "XXMAP Protocol List", "Segment");

    QZwObjectId huge = QZwDbCreateObjectBySelectionName("huge");
    setFlag(huge, "isBox");
    setList(huge, "XXMAP Protocol List", "Segment");
    setText(huge, "Segment Name", std::string(1024, 's'));

    // One record serves all the calls, so anything left over from an earlier description would
    // show: the vertex must end with an empty oid although the graph before it had one.
    GraphInfo g;
    EXPECT_EQ(atlas.getGraphInfo(net, &g), 0) << g.errorText;
    EXPECT_STREQ(g.protocol, "IP");
    EXPECT_STREQ(g.oid, "1.3.6.1.4.1.99.13.1");
    EXPECT_STREQ(g.selectionName, "10.0.0.0");
    // The default server may be null, in which case the description holds an empty text. The name
    // returned here is the test's to free.
    char* server = QZDefaultServerName();
    EXPECT_STREQ(g.serverName, server ? server : "");
    free(server);
    EXPECT_EQ(g.isGraph, 1);
    EXPECT_EQ(g.isVertex, 0);

    // A vertex: no identifier, but its members; named by "<protocol> Address".
    EXPECT_EQ(atlas.getGraphInfo(node, &g), 0) << g.errorText;
    EXPECT_STREQ(g.oid, "");
    EXPECT_EQ(g.members, 7);
    EXPECT_STREQ(g.selectionName, "10.0.0.1");
    EXPECT_EQ(g.isVertex, 1);

    EXPECT_EQ(atlas.getGraphInfo(odd, &g), 1);
    EXPECT_STREQ(g.errorText, "Could not find the oid for the object's protocol.\n");
    EXPECT_EQ(atlas.getGraphInfo(nameless, &g), 1);
    EXPECT_STREQ(g.errorText, "Could not find the selection name.\n");
    // A value longer than its field fails the description, never a cut copy.
    EXPECT_EQ(atlas.getGraphInfo(huge, &g), 1);
    EXPECT_STREQ(g.errorText, "Could not find the selection name.\n");
    EXPECT_STREQ(g.selectionName, "");
}

TEST(AtlasGraph, UnreadableProtocolFile) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    unsetenv("ZRSERVER");
    unlink("/usr/QZ/conf/oid_to_protocol");
    Atlas atlas(0, 15, 800, 600, 30, 10);
    GraphInfo g;
    // No object was set up for this id, and the error is still the one about the file, so the file
    // problem is reported first.
    EXPECT_EQ(atlas.getGraphInfo(1, &g), 1);
    EXPECT_STREQ(g.errorText, "Could not parse the oid_to_protocol file.\n");
}


// Without the topology service the label change reports the failed start of
// the graph library (status 1) and changes nothing.
TEST(AtlasGraph, LabelChangeWithoutTheGraphService) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    Atlas atlas(0, 15, 800, 600, 30, 10);
    GraphInfo parent, object;
    parent.isGraph = 1;
    object.isVertex = 1;
    strcpy(object.serverName, "127.0.0.1");
    // Starts at a value the call is not expected to give, so the 1 checked below must have been
    // written by the call.
    int status = -1;
    EXPECT_NE(atlas.changeGraphLabel(&parent, &object, "new", &status), 0);
    EXPECT_EQ(status, 1);
}

// ---- opening and deleting maps ------------------------------------------------------

// Maps of the real map database; the maps the atlas holds are fake ActiveMaps
// whose name, record and state the test gives them.
struct AtlasMaps : ::testing::Test {
    Atlas* atlas = nullptr;
    std::vector<mapinfo*> records;
    std::map<const void*, std::string> mapNames;
    // The number of constructor calls already made when current() finished. Calls from this index
    // on are maps the atlas opened itself.
    size_t ctorBase = 0;

    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        unsetenv("ZRSERVER");
        qzfake::clear();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        // An opened map makes itself current, as the real one does.
        qzfake::onCall<void, Atlas*, const char*, int>(
            "ActiveMap::ActiveMap", [this](const void* self, Atlas* a, const char* name, int) {
                // The fakes receive the object as a const void pointer, so the constness has to be
                // cast away before the map can be made current.
                auto* m = static_cast<ActiveMap*>(const_cast<void*>(self));
                mapNames[self] = name ? name : "default";
                a->currentMap = m;
            });
        // The name goes with the map, since a later map may be given the same address.
        qzfake::onCall<void>("ActiveMap::~ActiveMap", [this](const void* self) { mapNames.erase(self); });
        qzfake::onCall<const char*>("ActiveMap::name", [this](const void* self) { return mapNames[self].c_str(); });
        qzfake::onCall<bool>("Map::isLoaded", [](const void*) { return true; });
        qzfake::onCall<bool>("Map::isOpen", [](const void*) { return true; });
    }
    void TearDown() override {
        delete atlas;   // closes and deletes whatever map is current
        // The records outlast the atlas, because closing the current map may still ask the fake
        // Map::record for one of them.
        for (mapinfo* r : records) {
            closeMapInfo(r);
            freeMapInfo(r);
        }
        qzfake::clear();
    }

    // A map in the map database, with the given object records.
    mapinfo* makeMap(const char* name, std::initializer_list<std::pair<QZwObjectId, unsigned>> objects = {}) {
        mapinfo* m = createMap(name, nullptr);
        EXPECT_NE(m, nullptr) << mapDbErrorText();
        if (!m) return nullptr;
        for (auto& o : objects) {
            objinfo r;
            r.objectId = o.first;
            r.status = o.second;
            EXPECT_EQ(storeObjInfo(m, &r), 0);
        }
        // The record stays open and belongs to the fixture, which closes and frees it in TearDown.
        // A test that needs the map not to be open closes the record itself.
        records.push_back(m);
        return m;
    }

    // Makes the map current with the record, as its opening would.
    ActiveMap* current(const char* name, mapinfo* record, bool readOnly = false) {
        // The test does not delete this map: the constructor fake makes it the atlas's current
        // map, and the atlas disposes of it.
        auto* m = new ActiveMap(atlas, name, 0);
        // These answers hold for every map, not just for m, so a map the atlas opens later also
        // reports this record and this read-only state until the fake is replaced.
        qzfake::onCall<mapinfo*>("Map::record", [record](const void*) { return record; });
        qzfake::onCall<bool>("Map::isReadOnly", [readOnly](const void*) { return readOnly; });
        ctorBase = count("ActiveMap::ActiveMap");
        return m;
    }

    size_t count(const char* name) { return qzfake::callsTo(name).size(); }
    // The maps the atlas opened itself, by the name it asked for.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        auto calls = qzfake::callsTo("ActiveMap::ActiveMap");
        // The second recorded argument is the name. Texts are logged with their quotes, which is
        // why the tests expect "\"campus\"" and not the bare word.
        for (size_t i = ctorBase; i < calls.size(); ++i) out.push_back(calls[i].args[1]);
        return out;
    }
};

TEST_F(AtlasMaps, OpenByOwnNameKeepsTheMapAndAnUnreadableMapIsRefused) {
    mapinfo* rec = makeMap("campus");
    ActiveMap* cur = current("campus", rec);
    // The same pointer must come back: asking for the map that is already open for writing neither
    // closes nor opens anything.
    EXPECT_EQ(atlas->openMap("campus", 0), cur);
    EXPECT_EQ(count("ActiveMap::close"), 0u);
    EXPECT_TRUE(opened().empty());

    // No such map and no create: null, and the current map stays.
    EXPECT_EQ(atlas->openMap("nowhere", 0), nullptr);
    EXPECT_EQ(atlas->currentMap, cur);
    EXPECT_EQ(count("ActiveMap::close"), 0u);
    EXPECT_TRUE(opened().empty());

    // The current map open read-only is closed and opened again.
    qzfake::onCall<bool>("Map::isReadOnly", [](const void*) { return true; });
    Map* again = atlas->openMap("campus", 0);
    EXPECT_NE(again, nullptr);
    // The new map is checked against currentMap and not against cur, which may have been destroyed
    // and its address used again.
    EXPECT_EQ(atlas->currentMap, again);
    EXPECT_EQ(count("ActiveMap::close"), 1u);
    EXPECT_EQ(opened(), std::vector<std::string>{"\"campus\""});
}

TEST_F(AtlasMaps, DeletingAnotherMapLeavesTheCurrentOne) {
    QZwObjectId gone = QZwDbCreateObjectBySelectionName("gone");
    // Both counters start at 1, for the one map that holds the object, so deleting that map has to
    // bring them to 0.
    QZwDbSetFieldIntegerValue(gone, atlas->mapsExistsField(), 1);
    QZwDbSetFieldIntegerValue(gone, atlas->mapsManagedField(), 1);
    mapinfo* rec = makeMap("campus");
    mapinfo* other = makeMap("other", {{gone, 1}});
    closeMapInfo(other);   // not open in this process
    ActiveMap* cur = current("campus", rec);

    EXPECT_EQ(atlas->deleteMap("other", 1), 0);
    EXPECT_EQ(atlas->mapExists("other"), 0);
    EXPECT_EQ(atlas->mapExists("campus"), 1);
    EXPECT_EQ(atlas->currentMap, cur);
    EXPECT_EQ(count("ActiveMap::close"), 0u);
    EXPECT_EQ(count("ActiveMap::~ActiveMap"), 0u);
    EXPECT_TRUE(opened().empty());
    // intValue() also gives 0 when the object has no such value, so this check does not tell a
    // lowered counter from one that is gone.
    EXPECT_EQ(intValue(gone, atlas->mapsExistsField()), 0);
    EXPECT_EQ(intValue(gone, atlas->mapsManagedField()), 0);
    // The current map tells its applications of the deleted one.
    auto sent = qzfake::callsTo("ActiveMap::sendMapDeletedEvent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].self, cur);

    // A map the database does not have: -1, nothing touched.
    EXPECT_EQ(atlas->deleteMap("never", 0), -1);
    EXPECT_EQ(atlas->currentMap, cur);
}

TEST_F(AtlasMaps, DeletingTheCurrentMapReopensTheUsersDefault) {
    // The default has to name a map other than the one deleted, because the atlas turns to it once
    // the current map is gone.
    ASSERT_EQ(setDefaultMap("campus"), 0);
    mapinfo* rec = makeMap("lab");
    // The map is created and its record closed at once, so it exists in the database but is not
    // open when the atlas comes to open it.
    closeMapInfo(makeMap("campus"));
    current("lab", rec);

    EXPECT_EQ(atlas->deleteMap("lab", 1), 0);
    EXPECT_EQ(atlas->mapExists("lab"), 0);
    // The current map is closed, marked as deleted and destroyed, once each. These checks count
    // the calls and say nothing about their order. The map opened in its place is still alive, so
    // the one destructor call belongs to "lab".
    EXPECT_EQ(count("ActiveMap::close"), 1u);
    EXPECT_EQ(count("Map::setDeleted"), 1u);
    EXPECT_EQ(count("ActiveMap::~ActiveMap"), 1u);
    EXPECT_EQ(opened(), std::vector<std::string>{"\"campus\""});
    // The deleted map is gone, so its address may well be the new one's:
    // the map now current is told by its name.
    ASSERT_NE(atlas->currentMap, nullptr);
    EXPECT_EQ(mapNames[atlas->currentMap], "campus");
    // The user's default named another map: it stays.
    char* def = getDefaultMap();
    EXPECT_STREQ(def, "campus");
    free(def);
}
}  // namespace
