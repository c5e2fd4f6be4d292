// Requests on the map as a whole on the real map: its description, the
// synchronisation brackets, close acknowledgements, backgrounds and the
// symbol type catalogue.
#include "MapStage.h"

namespace reqtest {
namespace {

using WholeMap = MapStage;

// The reply belongs to the caller, so each non-null answer here is released with QZwFreeMapInfo.
// The id and creation time are compared with the fixture's own map, so a description of another
// map would not pass.
TEST_F(WholeMap, MapInfoDescribesTheOpenMapOnly) {
    QZwMapInfo* i = qzwGetMapInfo(nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->map_name, "requests");
    EXPECT_EQ(i->creation_time, mapInfo->creation_time);
    EXPECT_EQ(i->root_submap_id, root->submapId());
    QZwFreeMapInfo(i);
    // With no current map the request has nothing to describe: it returns null and sets error 91,
    // rather than handing out an empty description.
    atlas->currentMap = nullptr;
    EXPECT_EQ(qzwGetMapInfo(nullptr), nullptr);
    EXPECT_EQ(_QZwError, 91);
    // The map is put back so that nothing after this test body runs with the atlas pointing at no
    // map.
    atlas->currentMap = map;
}

// Without a submap window the first bracket cannot retitle anything: the
// model refuses it, and the connection must not count a bracket it never
// got.
TEST_F(WholeMap, ARefusedBeginLeavesNoBracketToEnd) {
    App* app = addApp("syncer");
    AppInfo* info = connect(app, 100);
    EXPECT_EQ(qzwBeginMapSync(info, mapInfo), -1);
    EXPECT_EQ(_QZwError, 208);
    // The count kept with the connection must stay 0 after a refused begin, because a later end
    // goes by this count.
    EXPECT_EQ(info->mapSyncs, 0);
    EXPECT_FALSE(map->isSynchronizing());
    // An end with nothing to end is a success and resets the error to 0, so a client may send it
    // after a begin that failed.
    EXPECT_EQ(qzwEndMapSync(info, mapInfo), 0) << "an end without begin changes nothing";
    EXPECT_EQ(_QZwError, 0);
    // A description that does not fit the open map is an error for begin and end alike. The end
    // fails with 91 here although an unmatched end on the right map returns 0, so the map is
    // checked as well as the count.
    QZwMapInfo other = otherMap();
    EXPECT_EQ(qzwBeginMapSync(info, &other), -1);
    EXPECT_EQ(_QZwError, 91);
    EXPECT_EQ(qzwEndMapSync(info, &other), -1);
    EXPECT_EQ(_QZwError, 91);
}

// Both connections belong to the same application, which shows that brackets are counted by
// connection and not by application.
TEST_F(WholeMap, AnEndOnlyEndsWhatTheConnectionBegan) {
    App* app = addApp("syncer");
    AppInfo* mine = connect(app, 100);
    AppInfo* theirs = connect(app, 101);
    // As after an accepted begin of the other connection.
    map->syncCount = 1;
    // The state is set by hand because a begin is refused on this map. The map's total and the
    // connection's own count must agree: both are 1 here, the end from the other connection leaves
    // them alone, and the end from this one takes both to 0.
    theirs->mapSyncs = 1;
    EXPECT_EQ(qzwEndMapSync(mine, mapInfo), 0);
    EXPECT_EQ(map->syncCount, 1);
    EXPECT_EQ(qzwEndMapSync(theirs, mapInfo), 0);
    EXPECT_EQ(map->syncCount, 0);
    EXPECT_EQ(theirs->mapSyncs, 0);
}

// Two interested connections propose 200 and 100; a third proposes nothing;
// one that is not interested counts for nothing.
TEST_F(WholeMap, TheCloseCompletesWithTheSmallestProposedTime) {
    App* a = addApp("a", {4});
    App* b = addApp("b", {4});
    App* c = addApp("c", {4});
    App* deaf = addApp("deaf");
    AppInfo* first = connect(a, 100, {4});
    AppInfo* second = connect(b, 101, {4});
    AppInfo* silent = connect(c, 102, {4});
    AppInfo* notInterested = connect(deaf, 103);
    // The starting values 50 and 999 differ from all the proposals, so the final 100 can come
    // neither from the last closed time nor from a stale close time.
    map->setLastClosedTime(50);
    map->setCloseTime(999);
    map->closeAcknowledged = 0;

    // The proposal of 10 is smaller than the others on purpose: if this connection counted, the
    // close time would end up as 10 instead of 100.
    EXPECT_EQ(qzwAckMapClose(notInterested, mapInfo, 10), 0);
    EXPECT_EQ(notInterested->closeAcks, 0);
    EXPECT_EQ(qzwAckMapClose(first, mapInfo, 200), 0);
    EXPECT_EQ(qzwAckMapClose(second, mapInfo, 100), 0);
    EXPECT_EQ(map->closeAcknowledged, 0) << "one interested connection is still out";
    // This is the last outstanding acknowledgement, so it completes the close. Its 0 must be left
    // out of the minimum: from 200, 100 and 0 the result is 100, not 0.
    EXPECT_EQ(qzwAckMapClose(silent, mapInfo, 0), 0);
    EXPECT_EQ(silent->closeTime, 0) << "time 0 proposes nothing";
    EXPECT_EQ(map->closeAcknowledged, 1);
    EXPECT_EQ(map->closeTime(), 100);

    QZwMapInfo other = otherMap();
    EXPECT_EQ(qzwAckMapClose(first, &other, 5), -1);
    EXPECT_EQ(_QZwError, 91);
}

// With no time proposed there is no minimum to take, so the close time falls back to the last
// closed time. 999 is replaced by 50.
TEST_F(WholeMap, AnAckWithoutProposalsClosesAtTheLastClosedTime) {
    App* a = addApp("a", {4});
    AppInfo* only = connect(a, 100, {4});
    map->setLastClosedTime(50);
    map->setCloseTime(999);
    EXPECT_EQ(qzwAckMapClose(only, mapInfo, 0), 0);
    EXPECT_EQ(map->closeAcknowledged, 1);
    EXPECT_EQ(map->closeTime(), 50);
}

TEST_F(WholeMap, BackgroundsAreSetClearedAndRefusedForUnknownSubmaps) {
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, root->submapId(), "/usr/QZ/backgrounds/world.gif"), 0)
        << _QZwError;
    EXPECT_STREQ(root->backgroundGraphics(), "/usr/QZ/backgrounds/world.gif");
    // Setting the graphic that is already set is accepted as a success, not refused as a change
    // without effect.
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, root->submapId(), "/usr/QZ/backgrounds/world.gif"), 0);
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, root->submapId(), ""), 0) << "empty clears";
    EXPECT_FALSE(root->hasBackgroundGraphics());
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, root->submapId(), "/usr/QZ/backgrounds/b.gif"), 0);
    EXPECT_EQ(qzwClearBackgroundGraphic(nullptr, mapInfo, root->submapId()), 0);
    EXPECT_FALSE(root->hasBackgroundGraphics());
    EXPECT_EQ(qzwClearBackgroundGraphic(nullptr, mapInfo, 4711), -1);
    EXPECT_EQ(_QZwError, 102);
    // The low 32 bits of this id equal the root submap's id. If the id were cut to 32 bits before
    // the lookup, the request would change the root submap instead of failing.
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, (1ul << 32) + root->submapId(), "x.gif"), -1);
    EXPECT_EQ(_QZwError, 102) << "an id beyond 32 bits names no submap";
    // The submap id is valid here, so the refusal with 92 comes from the read-only map and not
    // from the lookup.
    setReadOnly(true);
    EXPECT_EQ(qzwSetBackgroundGraphic(nullptr, mapInfo, root->submapId(), "x.gif"), -1);
    EXPECT_EQ(_QZwError, 92);
    setReadOnly(false);
}

TEST_F(WholeMap, TheTypeCatalogueListsEveryTypeAndItsCapabilities) {
    QZwSymbolTypeList* types = qzwListSymbolTypes(nullptr);
    ASSERT_NE(types, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < types->count; ++i) names.push_back(types->symbol_types[i]);
    // The whole vector is compared, so a missing type, an extra one or a changed order fails the
    // test.
    EXPECT_EQ(names, (std::vector<std::string>{"Computer:Generic", "Computer:Router", "Connection:Generic"}));
    QZwFreeSymbolTypeList(types);

    auto* caps = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    caps->count = 1;
    caps->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    caps->fields[0].field_id = 4242;
    caps->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    caps->fields[0].field_val->field_type = qzwBooleanField;
    caps->fields[0].field_val->un.bool_val = 1;
    // The test does not free the list after handing it over, and still compares its fields pointer
    // further down, so the list has to stay alive inside the symbol type.
    router->addCapabilities(caps);

    QZwFieldBindList* got = qzwListSymbolTypeCaps(nullptr, "Computer:Router");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->count, 1);
    EXPECT_EQ(got->fields[0].field_id, 4242u);
    EXPECT_EQ(got->fields[0].field_val->un.bool_val, 1);
    EXPECT_NE(got->fields, caps->fields) << "a copy for the reply";
    QZwDbFreeFieldBindList(got);
    // A known type without capabilities gives an empty list that must still be freed. Null is kept
    // for names that are not in the catalogue, so callers can tell the two apart.
    QZwFieldBindList* none = qzwListSymbolTypeCaps(nullptr, "Computer:Generic");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    QZwDbFreeFieldBindList(none);
    // The names include a class without its type and a shortened class, so the lookup must match
    // the full name and not a part of it.
    for (const char* unknown : {"Computer:Toaster", "Computer", "Comp:Router", ""}) {
        EXPECT_EQ(qzwListSymbolTypeCaps(nullptr, unknown), nullptr) << unknown;
        EXPECT_EQ(_QZwError, 121) << unknown;
    }
    EXPECT_EQ(qzwListSymbolTypeCaps(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace reqtest
