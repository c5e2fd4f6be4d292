// Which of the manager's notifications reach the open map's objects, by
// table, kind and the map's permissions: every table and kind, so that a
// table added to the dispatch or a kind let through shows here. What they
// do on the map is the end-to-end tests' (an unmanaged object, a read-only
// map).
#include <gtest/gtest.h>

#include "GTMNotify.h"

namespace {

const gtmNotification kKinds[] = {gtmCreate, gtmDelete, gtmAVC, gtmStatus};

// The kinds a read-write map takes from each table, in kKinds' order.
struct TableCase {
    tableIds table;
    bool takes[4];
};

const TableCase kTables[] = {
    {unknownId, {false, false, false, false}},
    {allTableId, {false, false, false, false}},
    // A vertex, a connection and an arc are drawn by the graphs that hold
    // them, never at their creation.
    {vertexTableId, {false, true, true, true}},
    {simpleConnTableId, {false, true, true, true}},
    {ulConnectionTableId, {true, true, true, true}},
    {arcTableId, {false, true, true, true}},
    {ulArcTableId, {true, true, true, true}},
    {graphTableId, {true, true, true, true}},
    {membersTableId, {true, true, true, true}},
    {maGraphTableId, {true, true, true, true}},
    // Attached arcs are not shown at all.
    {aaGraphTableId, {false, false, false, false}},
    {addGraphTableId, {true, true, true, true}},
    // A stored position deleted leaves its member where it is.
    {addMembersTableId, {true, false, true, true}},
    {sapTableId, {true, true, true, true}},
    {trapGenerationId, {false, false, false, false}},
};

TEST(NotifyRules, EachTableTakesItsKindsAndAReadOnlyMapOnlyStatuses) {
    for (const TableCase& c : kTables) {
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << "table " << c.table << " kind " << kKinds[k]);
            EXPECT_EQ(c.takes[k], GTMNotifyReachesMap(c.table, kKinds[k], 2)) << "read-write";
            // Before a map is open the read-write rules hold: its start
            // brings it in step anyway.
            EXPECT_EQ(c.takes[k], GTMNotifyReachesMap(c.table, kKinds[k], 0)) << "no map";
            EXPECT_EQ(c.takes[k] && kKinds[k] == gtmStatus, GTMNotifyReachesMap(c.table, kKinds[k], 1))
                << "read-only";
        }
    }
}

// A table id from a peer beyond the known ones is left alone.
TEST(NotifyRules, AnUnknownTableIsLeftAlone) {
    for (int id : {15, 99, -1})
        for (gtmNotification kind : kKinds)
            EXPECT_FALSE(GTMNotifyReachesMap(static_cast<tableIds>(id), kind, 2)) << id << " " << kind;
}

// A null entry is logged and dropped, not dereferenced.
TEST(NotifyRules, ANullEntryIsDropped) { GTMNotifyToMap(nullptr); }

}  // namespace
