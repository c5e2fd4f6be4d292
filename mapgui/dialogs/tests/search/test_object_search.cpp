// The locate searches on a real map over the real object and map databases:
// which objects and symbols each search finds, what it reports when it finds
// none, how string matches are asked in batches, and what a snapshot's own
// database answers. The requests for string matches pass through a recorder
// (the link wraps the library call) so that their batches can be seen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/ObjectSearch.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"

// ---- the recorder of string-match requests ------------------------------------------

namespace {
// Both variables outlive a single test, so SetUp resets them. A test that wants to count afresh
// within its own run clears the list itself.
std::vector<std::vector<QZwObjectId>> g_batches;  // the ids of each request, in order
// Compared with the size of g_batches, so emptying that list also restarts the numbering of
// requests.
size_t g_failRequest = 0;                          // 1-based: this request fails; 0 none
}  // namespace

extern "C" {
// With the linker's wrap option, calls to the library function arrive at the __wrap_ name, while
// the __real_ name leads to the library's own function. Both need C linkage, because the linker
// matches plain, unmangled names.
QZwObjectIdList* __real__QZwDbGetStringFieldMatches(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                                    QZwFieldId fid, const char* pattern);
QZwObjectIdList* __wrap__QZwDbGetStringFieldMatches(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                                    QZwFieldId fid, const char* pattern) {
    // The ids are copied, since the caller's list may be gone by the time a test compares the
    // batches. A null list is recorded as an empty batch, so the number of requests stays right.
    std::vector<QZwObjectId> batch;
    if (ids != nullptr)
        for (int i = 0; i < ids->count; ++i) batch.push_back(ids->object_ids[i]);
    // Recorded before the failure check, so a request that is made to fail is counted too.
    g_batches.push_back(batch);
    // The size is now this request's 1-based number. It is at least 1 here, which is why 0 in
    // g_failRequest means that no request fails.
    if (g_batches.size() == g_failRequest) {
        // A failure looks to the caller like one from the library: the error variable is set and
        // no list comes back.
        _QZwError = QZW_ERR_STORAGE;
        return nullptr;
    }
    return __real__QZwDbGetStringFieldMatches(v, ids, fid, pattern);
}
}

namespace {

// A map of the map database whose object-database version the test sets:
// 0 for the live database, a snapshot's time to read as that snapshot does.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    // The searches learn through this override which database version to ask, so a test moves the
    // whole map to another version by assigning one field.
    long snapshotTime() override { return version; }
    long version = 0;
};

// The names come from a lookup that takes no version, so they are today's names even when the list
// was found in a snapshot. A null list and an empty one both give an empty vector; a test that
// must tell them apart checks the pointer as well.
std::vector<std::string> namesOf(MapObjectList* list) {
    std::vector<std::string> out;
    if (list == nullptr) return out;
    MapObjectListIter it(list);
    for (MapObject* o = it++; o != nullptr; o = it++) {
        // The name is the caller's to free. An id without a name still adds an entry, "?", so that
        // the result keeps the length of the list.
        char* n = QZwDbObjectIdToSelectionName(o->objectId());
        out.push_back(n != nullptr ? n : "?");
        free(n);
    }
    return out;
}

// Keeps the order of the list and treats null as empty, as namesOf does. Symbols are compared by
// pointer, which tells apart two symbols of the same object.
std::vector<MapSymbol*> symbolsOf(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (list == nullptr) return out;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

// Reads the list without taking it over; the caller still has to free it.
std::vector<QZwObjectId> idsOf(const QZwObjectIdList* list) {
    std::vector<QZwObjectId> out;
    if (list != nullptr)
        for (int i = 0; i < list->count; ++i) out.push_back(list->object_ids[i]);
    return out;
}

// The list is allocated with room for all ids and then filled through its own count, which
// therefore has to start at zero. The caller frees it with QZwDbFreeObjectIdList.
QZwObjectIdList* idList(const std::vector<QZwObjectId>& ids) {
    QZwObjectIdList* l = allocObjectIdList(static_cast<int>(ids.size()));
    for (QZwObjectId id : ids) l->object_ids[l->count++] = id;
    return l;
}

// For comparisons where the order of the answer does not matter. The expected names must then be
// written in sorted order themselves.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// One binding of the field with an integer-like or string value, as the
// attribute dialog builds it.
struct Binding {
    // The list points to the binding and the binding to the value, all within the same object. A
    // plain copy would keep pointing into the object it was copied from, so code that copies one
    // must set both pointers again.
    QZwFieldValue value{};
    QZwFieldBinding binding{};
    QZwFieldBindList list{};
    // For a string field the number is ignored, for other types the text is. Booleans and
    // enumerations go through the integer member as well. The text is not copied and must outlive
    // the binding.
    Binding(QZwFieldId field, int type, int number, const char* text = nullptr) {
        value.field_type = type;
        if (type == qzwStringField)
            value.un.string_val = const_cast<char*>(text);
        else
            value.un.int_val = number;
        binding.field_id = field;
        binding.field_val = &value;
        list.count = 1;
        list.fields = &binding;
    }
};

// Each test gets a freshly opened object database, an atlas and an empty map with a root submap.
// The tests add objects and symbols through the helpers below, run a search, and compare both its
// list and locateError, since a null list alone does not say whether nothing was found or the
// search failed.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        // A failed assertion ends SetUp here, and the test framework still runs TearDown. The
        // fixture's pointers start as null, so the deletes there do no harm.
        ASSERT_TRUE(qztest::openObjectDatabase());
        qzfake::clear();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new TestMap(atlas);
        map->record_ = createMap("search", nullptr);
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
        root = map->createRootSubmap(layoutNone);
        ASSERT_NE(root, nullptr);
        // The class name becomes part of the type's full name: the search by type expects
        // "Network:Router", not "Router".
        routers = new SymbolClass("Network", nullptr);
        router = new SymbolType("Router", routers, 0, 0);
        hub = new SymbolType("Hub", routers, 0, 0);
        g_batches.clear();
        g_failRequest = 0;
        // Set to -1 before a search so that the outcome of an earlier one cannot pass for this
        // one's. Many tests repeat this before each call.
        locateError = -1;
    }

    void TearDown() override {
        // The order matters: the map was built on the atlas and its symbols use the types, so the
        // map goes first. The types in turn were built with the class, which goes last of the
        // three.
        delete map;
        delete atlas;
        delete router;
        delete hub;
        delete routers;
        qzfake::clear();
    }

    // Creations go in a creation batch, as an application's request does.
    template <class F>
    auto created(F make) {
        // Begin and end must carry the same mode. The result is held until the batch is closed, so
        // the caller gets the pointer only after the creation is complete; a failed creation comes
        // back as null and is reported by the helper that asked for it.
        map->beginBatchMode(2);
        auto made = make();
        map->endBatchMode(2);
        return made;
    }
    // Creating the map object also makes its name known to the object database: the attribute
    // tests look the same objects up there by selection name. EXPECT is used because ASSERT cannot
    // be used in a function that returns a value, so after a failure the caller goes on with null.
    MapObject* object(const char* name, const char* comments = nullptr) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, comments); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Without a type the icon is a Router, and without a status it gets 2. The counts expected for
    // type Router and status 2 rest on these defaults.
    MapSymbol* icon(Submap* on, MapObject* o, const char* label, SymbolType* type = nullptr, int status = 2) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, type != nullptr ? type : router, label, 0u, status, sourceSymbol,
                                        nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << (label ? label : "(no label)") << " error " << _QZwError;
        return s;
    }
    // Gives the object a submap of its own, so that a test can place symbols below the root and
    // show that a search is not confined to one submap.
    Submap* childOf(MapObject* parent, const char* name) {
        Submap* s = created([&] { return map->createSubmap(nullptr, parent, policyShared, 0, name, layoutNone, 0); });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    // A failed ASSERT in these helpers leaves the helper only; the test is marked as failed but
    // continues with its next line.
    static void setInt(QZwObjectId id, QZwFieldId f, int v) { ASSERT_EQ(0, QZwDbSetFieldIntegerValue(id, f, v)); }
    static void setString(QZwObjectId id, QZwFieldId f, const char* v) {
        ASSERT_EQ(0, QZwDbSetFieldStringValue(id, f, v)) << v << " error " << _QZwError;
    }

    // A small network over two submaps, and an object of the database that
    // the map does not hold.
    void network() {
        // The expected results below are counted from here: three map objects and four symbols.
        // switch1 has two symbols, "Access" (Router, status 2) on the root and "access" (Hub,
        // status 4) on the submap, and "Gateway" labels two different objects. router2 has no
        // comment.
        MapObject* r1 = object("router1", "the core router of site A");
        MapObject* sw = object("switch1", "core uplink");
        MapObject* r2 = object("router2");
        icon(root, r1, "Gateway");
        icon(root, sw, "Access");
        Submap* site = childOf(r1, "site A");
        ASSERT_NE(site, nullptr);
        icon(site, r2, "Gateway");
        icon(site, sw, "access", hub, 4);
        ASSERT_NE(QZwDbCreateObjectBySelectionName("router9"), 0u);
    }

    Atlas* atlas = nullptr;
    TestMap* map = nullptr;
    Submap* root = nullptr;
    SymbolClass* routers = nullptr;
    SymbolType* router = nullptr;
    SymbolType* hub = nullptr;
};

// ---- selection names ------------------------------------------------------------------

TEST_F(Search, NamePatternsFindTheObjectsOfEverySubmapThatTheMapHolds) {
    // A fatal failure inside network() would only leave that function; this wrapper stops the test
    // as well, before it searches a half-built map.
    ASSERT_NO_FATAL_FAILURE(network());
    struct Case {
        const char* pattern;
        std::vector<std::string> found;  // empty: no list, nothing found
    };
    // A pattern matches anywhere in the name unless it is anchored: "1$" finds router1 and
    // switch1, while "^sw" finds switch1 alone.
    const Case cases[] = {
        {"router", {"router1", "router2"}},  // router9 is not on the map
        {"^sw", {"switch1"}},
        {"1$", {"router1", "switch1"}},
        {"r[o]uter2", {"router2"}},
        {"Router", {}},  // case counts
        {"gateway", {}},
    };
    for (const Case& c : cases) {
        locateError = -1;
        // The last argument chooses the kind of search: false takes the text as a pattern, true as
        // a whole name.
        MapObjectList* found = locateByName(map, c.pattern, false);
        EXPECT_EQ(locateError, locateNoError) << c.pattern;
        if (c.found.empty()) {
            EXPECT_EQ(found, nullptr) << c.pattern;
        } else {
            EXPECT_EQ(sorted(namesOf(found)), c.found) << c.pattern;
        }
        // The caller owns the list. Deleting null is harmless, so the cases without a list need no
        // branch.
        delete found;
    }
}

TEST_F(Search, ExactNamesAreNotFoundOrFoundButNotOnTheMap) {
    ASSERT_NO_FATAL_FAILURE(network());
    struct Case {
        const char* name;
        bool list;  // a list comes back
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"router2", true, {"router2"}},
        {"router9", true, {}},  // in the database, not on this map: an empty list
        {"nosuch", false, {}},  // not in the database: nothing found
        {"router", false, {}},  // exact means whole
        {"ROUTER1", false, {}},
    };
    for (const Case& c : cases) {
        locateError = -1;
        MapObjectList* found = locateByName(map, c.name, true);
        EXPECT_EQ(locateError, locateNoError) << c.name;
        // namesOf gives the same empty vector for a null list and an empty one, so the pointer is
        // checked on its own: "router9" must give a list without entries, "nosuch" no list.
        EXPECT_EQ(found != nullptr, c.list) << c.name;
        EXPECT_EQ(namesOf(found), c.found) << c.name;
        delete found;
    }
    EXPECT_TRUE(g_batches.empty()) << "an exact name is one lookup, not a scan";
}

TEST_F(Search, InvalidPatternsAreRefusedBeforeAnyObjectIsFound) {
    ASSERT_NO_FATAL_FAILURE(network());
    // An ordinary string field, so that each pattern is also tried outside the selection name.
    QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD);
    ASSERT_NE(host, 0u);
    const char* const patterns[] = {
        "[abc",     // unclosed bracket
        "a\\{1",    // unclosed interval
        "\\(core",  // unclosed group
        "\\(a*\\)*",  // would exhaust the compiler
        "a++++++++++++++++++++",  // would exhaust it as the database reads it
        // Valid as a basic expression but refused by the database's
        // matcher: still the operator's pattern, not a database failure.
        "eth(0",
    };
    for (const char* p : patterns) {
        locateError = -1;
        EXPECT_EQ(locateByName(map, p, false), nullptr) << p;
        EXPECT_EQ(locateError, locateBadPattern) << p;
        // The same pattern is asked through an attribute binding, once for the selection name and
        // once for the host field. Together with the search by name, each pattern is tried in
        // three ways.
        Binding name(selectionNameFieldId, qzwStringField, 0, p), other(host, qzwStringField, 0, p);
        for (Binding* b : {&name, &other}) {
            locateError = -1;
            EXPECT_EQ(locateByAttribute(map, &b->list, false), nullptr) << p;
            EXPECT_EQ(locateError, locateBadPattern) << p << " field " << b->binding.field_id;
        }
    }
    // The comment search matches here, with the same rules; only the
    // database's matcher accepts fewer.
    for (const char* p : {"[abc", "a\\{1", "\\(core", "\\(a*\\)*"}) {
        locateError = -1;
        EXPECT_EQ(locateByComment(map, p), nullptr) << p;
        EXPECT_EQ(locateError, locateBadPattern) << p;
    }
    // Nothing reached the database but the one pattern only it refused.
    for (const auto& batch : g_batches) EXPECT_EQ(batch.size(), 3u);
    // All three requests come from "eth(0", one for each way of asking, and each carried the three
    // objects of the map. The other patterns were refused earlier and caused none.
    EXPECT_EQ(g_batches.size(), 3u);
}

// ---- batches ------------------------------------------------------------------------------

class Batches : public Search, public ::testing::WithParamInterface<int> {};

// Builds a map of 6000 or 6001 objects and checks the search from both ends: the requests that the
// recorder saw, and the joined answer. The order is the point here, so the results are compared
// unsorted.
TEST_P(Batches, StringMatchesAreAskedInBatchesOfAtMost6000AndJoinedInOrder) {
    const int objects = GetParam();
    map->beginBatchMode(2);
    for (int n = 0; n < objects; ++n) {
        char name[32];
        // Five digits give all names the same length, node00000 up to node06000, so no name is
        // contained in another.
        snprintf(name, sizeof name, "node%05d", n);
        ASSERT_NE(map->createMapObject(name, nullptr, nullptr), nullptr) << name;
    }
    map->endBatchMode(2);
    // What the requests must carry: every object once, in table order.
    std::vector<QZwObjectId> tableOrder;
    MapObjectTableIter it(map->objects());
    for (MapObject* o = it(); o != nullptr; o = ++it) tableOrder.push_back(o->objectId());
    // Also guards front() and back() further down, which need a table that is not empty.
    ASSERT_EQ(tableOrder.size(), static_cast<size_t>(objects));

    // Every name matches: the answer is the table order itself.
    QZwObjectIdList* all = selectionNameMatches("node", map);
    ASSERT_NE(all, nullptr) << _QZwError;
    EXPECT_EQ(locateError, locateNoError);
    EXPECT_EQ(idsOf(all), tableOrder);
    QZwDbFreeObjectIdList(all);
    std::vector<std::vector<QZwObjectId>> expected;
    // With 6001 objects the slices are 0 to 5999 and then 6000 alone, where min() stops the second
    // at the end of the table. With 6000 the loop ends after one slice, so an empty second request
    // would be an error.
    for (size_t at = 0; at < tableOrder.size(); at += 6000)
        expected.emplace_back(tableOrder.begin() + static_cast<long>(at),
                              tableOrder.begin() + static_cast<long>(std::min(tableOrder.size(), at + 6000)));
    EXPECT_EQ(g_batches, expected);
    // States the number of requests independently of the loop above, so a mistake in computing the
    // slices cannot hide one in the search.
    ASSERT_EQ(g_batches.size(), objects > 6000 ? 2u : 1u);

    // The first and the last object of the table, which a second batch
    // holds alone: the joined answer keeps their order.
    char first[32], last[32];
    // The names are looked up from the ids because the table's order need not be the order of
    // creation.
    char* n = QZwDbObjectIdToSelectionName(tableOrder.front());
    snprintf(first, sizeof first, "%s", n);
    free(n);
    n = QZwDbObjectIdToSelectionName(tableOrder.back());
    snprintf(last, sizeof last, "%s", n);
    free(n);
    // The database matches extended expressions: alternatives with "|".
    std::string pattern = std::string("^(") + first + "|" + last + ")$";
    // If the ends of the table were node00000 and node06000, the pattern would be
    // "^(node00000|node06000)$". With 6001 objects the two matches come from different requests.
    MapObjectList* found = locateByName(map, pattern.c_str(), false);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{first, last}));
    delete found;

    // The last request fails: no half answer, and what the earlier ones
    // answered is released (the leak check sees it otherwise).
    g_batches.clear();
    // Picks the last request in both runs. With 6001 objects the first request has already been
    // answered with 6000 matches when the second one fails.
    g_failRequest = objects > 6000 ? 2 : 1;
    locateError = -1;
    EXPECT_EQ(locateByName(map, "node", false), nullptr);
    EXPECT_EQ(locateError, locateDatabaseError);
    // The failed request is recorded too, so an equal count shows that nothing was asked after it
    // and nothing was retried.
    EXPECT_EQ(g_batches.size(), g_failRequest);
}

// 6000 objects exactly fill one request; 6001 is the smallest number that needs a second.
INSTANTIATE_TEST_SUITE_P(OneOrTwo, Batches, ::testing::Values(6000, 6001));

// network() is not called, so the map has no objects. router9 would match the pattern in the
// database, so finding it would show that the search had gone beyond the map.
TEST_F(Search, AMapWithoutObjectsFindsNothingWithoutAskingTheDatabase) {
    QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD);
    ASSERT_NE(host, 0u);
    ASSERT_NE(QZwDbCreateObjectBySelectionName("router9"), 0u);  // not on the map
    locateError = -1;
    EXPECT_EQ(stringFieldMatches("router", host, map), nullptr);
    EXPECT_EQ(locateError, locateNoError);
    locateError = -1;
    EXPECT_EQ(locateByName(map, "router", false), nullptr);
    EXPECT_EQ(locateError, locateNoError) << "an empty map is nothing found, not a database failure";
    Binding pattern(host, qzwStringField, 0, "router");
    locateError = -1;
    EXPECT_EQ(locateByAttribute(map, &pattern.list, false), nullptr);
    EXPECT_EQ(locateError, locateNoError);
    EXPECT_TRUE(g_batches.empty());
    MapObjectList* comments = locateByComment(map, "core");
    ASSERT_NE(comments, nullptr);
    // The comment search answers with an empty list where the searches by name and attribute
    // answer with null. Callers have to handle both forms of "nothing found".
    EXPECT_EQ(comments->size(), 0);
    delete comments;
}

TEST_F(Search, AppendingJoinsTheListsInOrderAndLeavesTheSecondToTheCaller) {
    struct Case {
        bool haveFirst;
        std::vector<QZwObjectId> first, second, joined;
    };
    // The ids are joined as they stand, neither sorted nor merged: {7, 1} stays {7, 1}. The first
    // and last cases start without a destination list.
    const Case cases[] = {
        {false, {}, {4, 5}, {4, 5}},
        {true, {1}, {2, 3}, {1, 2, 3}},
        {true, {7, 1}, {}, {7, 1}},
        {false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        QZwObjectIdList* dst = c.haveFirst ? idList(c.first) : nullptr;
        QZwObjectIdList* src = idList(c.second);
        // Takes the address of the pointer because a null destination is replaced by a new list,
        // even when there is nothing to append.
        appendObjectIdList(&dst, src);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(idsOf(dst), c.joined);
        EXPECT_EQ(idsOf(src), c.second);
        // Both lists are freed separately, so the joined list must hold its own copy of the ids
        // and not share the array of the second.
        QZwDbFreeObjectIdList(dst);
        QZwDbFreeObjectIdList(src);
    }
}

// ---- comments, labels, types and statuses ---------------------------------------------

TEST_F(Search, CommentPatternsMatchAnywhereUnlessAnchored) {
    ASSERT_NO_FATAL_FAILURE(network());
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // "core" occurs in the comments of router1 and switch1, but only "core uplink" begins with it;
    // router1's comment begins with "the".
    const Case cases[] = {
        {"core", {"router1", "switch1"}},
        {"^core", {"switch1"}},  // a caret: only comments that begin with it
        {"site A$", {"router1"}},
        {"Core", {}},
        {"router2", {}},  // names are not comments; router2 has none
    };
    for (const Case& c : cases) {
        locateError = -1;
        MapObjectList* found = locateByComment(map, c.pattern);
        // A valid pattern without a match still gives a list, unlike the search by name, so null
        // would be a failure here.
        ASSERT_NE(found, nullptr) << c.pattern;
        EXPECT_EQ(locateError, locateNoError);
        EXPECT_EQ(sorted(namesOf(found)), c.found) << c.pattern;
        delete found;
    }
}

TEST_F(Search, LabelsTypesAndStatusesCompareWholeAndFindEverySymbol) {
    ASSERT_NO_FATAL_FAILURE(network());
    MapObject* bare = object("bare");
    // Adds a symbol without a label. It joins "access" in the result for type Hub, and its status
    // 5 keeps it out of the results for 2 and 4.
    icon(root, bare, nullptr, hub, 5);
    struct Case {
        const char* what;
        MapSymbolList* found;
        std::vector<std::string> labels;  // of the symbols found, sorted
    };
    // A null label and an empty one are both shown as "(none)". The sort goes by character code,
    // so "(none)" comes before letters and capitals before small letters; the expected lists
    // follow that.
    auto labels = [](MapSymbolList* l) {
        std::vector<std::string> out;
        for (MapSymbol* s : symbolsOf(l))
            out.push_back(s->label() != nullptr && s->label()[0] != '\0' ? s->label() : "(none)");
        std::sort(out.begin(), out.end());
        return out;
    };
    // The searches run while this array is being filled, before the first check. Each entry holds
    // a list that the loop below has to delete.
    const Case cases[] = {
        // One entry per symbol: router1 and router2 both show "Gateway".
        {"label Gateway", locateByLabel(map, "Gateway"), {"Gateway", "Gateway"}},
        {"label gateway", locateByLabel(map, "gateway"), {}},  // case counts
        {"label Gate", locateByLabel(map, "Gate"), {}},        // whole labels only
        {"label access", locateByLabel(map, "access"), {"access"}},
        {"no label", locateByLabel(map, ""), {"(none)"}},  // absent is the empty text
        {"type Router", locateByType(map, "Network:Router"), {"Access", "Gateway", "Gateway"}},
        {"type Hub", locateByType(map, "Network:Hub"), {"(none)", "access"}},
        {"type short name", locateByType(map, "Hub"), {}},
        {"status 4", locateByStatus(map, 4), {"access"}},
        {"status 2", locateByStatus(map, 2), {"Access", "Gateway", "Gateway"}},
        {"status 9", locateByStatus(map, 9), {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.found, nullptr) << c.what;
        EXPECT_EQ(labels(c.found), c.labels) << c.what;
        delete c.found;
    }
    // The two symbols of switch1 are found one by one, in the symbol
    // table's order.
    MapSymbolList* all = locateByStatus(map, 2);
    std::vector<MapSymbol*> inTable;
    MapSymbolTableIter it(map->symbols());
    for (MapSymbol* s = it(); s != nullptr; s = ++it)
        if (s->status() == 2) inTable.push_back(s);
    // Compares pointers in table order, so a symbol that was missed, doubled or moved would show,
    // which the sorted labels above would not fully reveal.
    EXPECT_EQ(symbolsOf(all), inTable);
    delete all;
}

// ---- attributes -------------------------------------------------------------------------

TEST_F(Search, AttributesOfEveryTypeFindTheirObjectsOnTheMap) {
    ASSERT_NO_FATAL_FAILURE(network());
    // The fields cover the integer, boolean, enumeration and string types. The two string fields
    // differ in the name flag that the host carries, so exact and pattern searches are tried on
    // both kinds.
    QZwFieldId ports = QZwDbCreateField("ports", qzwIntField, QZW_LOCATE_FIELD);
    QZwFieldId isRouter = QZwDbCreateField("isRouter", qzwBooleanField, QZW_LOCATE_FIELD);
    QZwFieldId vendor = QZwDbCreateField("vendor", qzwEnumField, QZW_LOCATE_FIELD);
    QZwFieldId location = QZwDbCreateField("location", qzwStringField, QZW_LOCATE_FIELD);
    QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD | QZW_NAME_FIELD);
    ASSERT_TRUE(ports && isRouter && vendor && location && host);
    ASSERT_TRUE(qztest::nameEnumValues(vendor, {"acme", "initech", "globex"}));
    struct Seed {
        const char* name;
        int ports, router, vendor;
        const char* location;
        const char* host;
    };
    // router9 shares its ports, router flag, vendor and location with router1. The database alone
    // would answer 24 ports with router1, switch1 and router9; the expected result leaves out the
    // last because the map does not hold it.
    const Seed seeds[] = {
        {"router1", 24, 1, 1, "hall 1", "r1.example.net"},
        {"router2", 48, 1, 2, "hall 2", "r2.example.net"},
        {"switch1", 24, 0, 1, "hall 1", "s1.example.net"},
        {"router9", 24, 1, 1, "hall 1", "r9.example.net"},  // not on the map
    };
    for (const Seed& s : seeds) {
        QZwObjectId id = QZwDbSelectionNameToObjectId(s.name);
        ASSERT_NE(id, 0u) << s.name;
        setInt(id, ports, s.ports);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, isRouter, s.router));
        ASSERT_EQ(0, QZwDbSetFieldEnumByValue(id, vendor, s.vendor));
        setString(id, location, s.location);
        setString(id, host, s.host);
    }
    struct Case {
        const char* what;
        Binding binding;
        bool exact;
        std::vector<std::string> found;
    };
    Case cases[] = {
        {"integer", {ports, qzwIntField, 24}, false, {"router1", "switch1"}},
        {"integer none", {ports, qzwIntField, 12}, false, {}},
        {"boolean", {isRouter, qzwBooleanField, 1}, false, {"router1", "router2"}},
        {"enumeration", {vendor, qzwEnumField, 2}, false, {"router2"}},
        {"string exact", {location, qzwStringField, 0, "hall 1"}, true, {"router1", "switch1"}},
        {"string exact is whole", {location, qzwStringField, 0, "hall"}, true, {}},
        {"name field exact", {host, qzwStringField, 0, "r2.example.net"}, true, {"router2"}},
        {"name field exact, not on the map", {host, qzwStringField, 0, "r9.example.net"}, true, {}},
        {"string pattern", {location, qzwStringField, 0, "2$"}, false, {"router2"}},
        {"name field pattern", {host, qzwStringField, 0, "^r"}, false, {"router1", "router2"}},
        {"selection name pattern", {selectionNameFieldId, qzwStringField, 0, "switch"}, false, {"switch1"}},
        {"selection name exact", {selectionNameFieldId, qzwStringField, 0, "router1"}, true, {"router1"}},
    };
    for (Case& c : cases) {
        // A Binding points into itself. Setting both pointers to this element's own members keeps
        // them right however the array was filled, and is why the cases are not const.
        c.binding.binding.field_val = &c.binding.value;
        c.binding.list.fields = &c.binding.binding;
        locateError = -1;
        MapObjectList* found = locateByAttribute(map, &c.binding.list, c.exact);
        EXPECT_EQ(locateError, locateNoError) << c.what;
        // This accepts a null list as well as an empty one when nothing is expected; the test
        // above on exact names tells the two apart.
        EXPECT_EQ(sorted(namesOf(found)), c.found) << c.what;
        delete found;
    }
    // A binding list without a binding finds nothing and breaks nothing.
    QZwFieldBindList none{0, nullptr};
    EXPECT_EQ(locateByAttribute(map, &none, false), nullptr);
    EXPECT_EQ(locateError, locateNoError);
}

// ---- snapshots and failures -------------------------------------------------------------

TEST_F(Search, ASnapshotIsSearchedByTheValuesItHolds) {
    ASSERT_NO_FATAL_FAILURE(network());
    QZwFieldId ports = QZwDbCreateField("ports", qzwIntField, QZW_LOCATE_FIELD);
    QZwFieldId location = QZwDbCreateField("location", qzwStringField, QZW_LOCATE_FIELD);
    ASSERT_TRUE(ports && location);
    // The ids are fetched before the renaming below, after which the name "router2" no longer
    // leads to this object in today's database.
    QZwObjectId r1 = QZwDbSelectionNameToObjectId("router1"), r2 = QZwDbSelectionNameToObjectId("router2");
    setInt(r1, ports, 24);
    setInt(r2, ports, 48);
    setString(r1, location, "hall 1");
    const QZwDatabaseVersion taken = 1700000000;
    // The snapshot must come after the first values and before the changes. The port numbers are
    // then swapped between the routers, so each query for 24 or 48 has a different answer in the
    // two databases.
    ASSERT_EQ(0, QZwDbTakeSnapshot(taken)) << _QZwError;
    // Today's database has moved on.
    setInt(r1, ports, 48);
    setInt(r2, ports, 24);
    setString(r1, location, "hall 7");
    ASSERT_EQ(0, QZwDbSetSelectionName(r2, "router2-new"));
    // From here the map's searches ask the snapshot; up to now the version was 0, the live
    // database.
    map->version = taken;

    struct Case {
        const char* what;
        Binding binding;
        bool exact;
        std::vector<std::string> found;  // by today's names
    };
    // Values and names are matched as the snapshot holds them, but results are printed with
    // today's names. So the old name "router2" finds the object shown as "router2-new", and
    // searching for "router2-new" finds nothing.
    Case cases[] = {
        {"integer as taken", {ports, qzwIntField, 24}, false, {"router1"}},
        {"integer as today", {ports, qzwIntField, 48}, false, {"router2-new"}},
        {"string exact as taken", {location, qzwStringField, 0, "hall 1"}, true, {"router1"}},
        {"string pattern as today", {location, qzwStringField, 0, "7"}, false, {}},
        {"old name", {selectionNameFieldId, qzwStringField, 0, "router2"}, true, {"router2-new"}},
        {"new name", {selectionNameFieldId, qzwStringField, 0, "router2-new"}, true, {}},
    };
    for (Case& c : cases) {
        c.binding.binding.field_val = &c.binding.value;
        c.binding.list.fields = &c.binding.binding;
        locateError = -1;
        MapObjectList* found = locateByAttribute(map, &c.binding.list, c.exact);
        EXPECT_EQ(locateError, locateNoError) << c.what;
        EXPECT_EQ(namesOf(found), c.found) << c.what;
        delete found;
    }
    // Today's name "router2-new" does not end in 2, so this match can come only from the name in
    // the snapshot.
    MapObjectList* byName = locateByName(map, "2$", false);
    EXPECT_EQ(namesOf(byName), (std::vector<std::string>{"router2-new"})) << "the snapshot's name router2 matches";
    delete byName;
}

// The same through the program's own snapshot of a read-write map: its
// objects come from the map database's copy, its handle is its time.
TEST_F(Search, AnOpenedSnapshotAnswersFromItsOwnDatabase) {
    QZwFieldId ports = QZwDbCreateField("ports", qzwIntField, QZW_LOCATE_FIELD);
    ASSERT_NE(ports, 0u);
    // This local variable hides the fixture's created() helper, which in any case works on the
    // fixture's own map. The creation batch is therefore written out for the live map below.
    Map* created = atlas->createMap("live", nullptr, layoutNone, nullptr, 1);
    ASSERT_NE(created, nullptr) << mapDbErrorText();
    // The cast is not checked at run time; it relies on the atlas giving an ActiveMap here. The
    // creation of the snapshot and its opening go through that type.
    auto* live = static_cast<ActiveMap*>(created);
    live->beginBatchMode(2);
    MapObject* a = live->createMapObject("edge1", nullptr, "uplink to the core");
    MapObject* b = live->createMapObject("edge2", nullptr, nullptr);
    live->endBatchMode(2);
    ASSERT_TRUE(a && b);
    QZwObjectId idA = a->objectId(), idB = b->objectId();
    setInt(idA, ports, 8);
    setInt(idB, ports, 16);
    mapinfo* record = live->createSnapshot("Before_upgrade", nullptr);
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = live->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    // A time of 0 would mean the live database, and the searches below would then answer from
    // today's values.
    ASSERT_NE(snap->snapshotTime(), 0);
    // Today's database has moved on.
    setInt(idA, ports, 16);
    setInt(idB, ports, 8);
    ASSERT_EQ(0, QZwDbSetSelectionName(idB, "edge2-new"));

    // The same binding is used for both maps. Eight ports belonged to edge1 when the snapshot was
    // taken and belong to edge2 after the swap, so the two answers must differ.
    Binding eight(ports, qzwIntField, 8);
    MapObjectList* found = locateByAttribute(snap, &eight.list, false);
    EXPECT_EQ(locateError, locateNoError);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"edge1"}));
    delete found;
    found = locateByName(snap, "edge2", true);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"edge2-new"}));
    delete found;
    found = locateByName(snap, "edge2-new", true);
    // The new name is unknown to the snapshot: no list, and no error either.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(locateError, locateNoError);
    found = locateByName(snap, "^edge", false);
    EXPECT_EQ(sorted(namesOf(found)), (std::vector<std::string>{"edge1", "edge2-new"}));
    delete found;
    found = locateByComment(snap, "^uplink");
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"edge1"}));
    delete found;
    // The live map answers from today's database.
    found = locateByAttribute(live, &eight.list, false);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"edge2-new"}));
    delete found;
    // The test deletes neither the live map nor the snapshot itself; both are left to the atlas.
    // The fixture's own map is separate and is deleted in TearDown.
    atlas->closeMap();
}

// "Nothing found" and a failed question can both give a null list. locateError is what tells them
// apart, so each case checks that it reports the database failure.
TEST_F(Search, AMissingDatabaseAnswerIsReportedAsAFailure) {
    ASSERT_NO_FATAL_FAILURE(network());
    QZwFieldId ports = QZwDbCreateField("ports", qzwIntField, QZW_LOCATE_FIELD);
    QZwFieldId location = QZwDbCreateField("location", qzwStringField, QZW_LOCATE_FIELD);
    ASSERT_TRUE(ports && location);
    // A snapshot that is not there: every question to its database fails.
    map->version = 1600000000;
    struct Case {
        const char* what;
        Binding binding;
        bool exact;
    };
    // The same kinds of question succeed in the tests above, so the version set on the map is what
    // makes them fail here.
    Case cases[] = {
        {"integer", {ports, qzwIntField, 24}, false},
        {"string exact", {location, qzwStringField, 0, "hall 1"}, true},
        {"string pattern", {location, qzwStringField, 0, "hall"}, false},
        {"selection name pattern", {selectionNameFieldId, qzwStringField, 0, "router"}, false},
        {"selection name exact", {selectionNameFieldId, qzwStringField, 0, "router1"}, true},
    };
    for (Case& c : cases) {
        c.binding.binding.field_val = &c.binding.value;
        c.binding.list.fields = &c.binding.binding;
        locateError = -1;
        EXPECT_EQ(locateByAttribute(map, &c.binding.list, c.exact), nullptr) << c.what;
        EXPECT_EQ(locateError, locateDatabaseError) << c.what << ": not \"nothing found\"";
    }
    for (bool exact : {false, true}) {
        locateError = -1;
        EXPECT_EQ(locateByName(map, "router1", exact), nullptr);
        EXPECT_EQ(locateError, locateDatabaseError) << (exact ? "exact" : "pattern");
    }
    // The searches over what the map holds need no database.
    MapSymbolList* labels = locateByLabel(map, "Gateway");
    EXPECT_EQ(symbolsOf(labels).size(), 2u);
    // locateError was not reset after the failures above, so this also shows that a search by
    // label sets it again itself. The two symbols are the "Gateway" icons on the root and on the
    // submap.
    EXPECT_EQ(locateError, locateNoError);
    delete labels;
}

}  // namespace
