// The subscription test of a session and the order in which the queue
// offers the model's change records, without a daemon: sessions without
// lines, records that tag their entries, a dispatcher that writes down
// what it is offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtmdispatcher.h"
#include "gtmnotifqueue.h"
#include "sessionentries.h"

namespace {

using gtmtest::subscription;

TEST(Subscription, EachFieldSelectsItsTablesAndKind) {
    struct Case {
        int field;
        std::vector<std::pair<gtmNotification, tableIds>> on;
    } cases[] = {
        {0, {{gtmCreate, vertexTableId}, {gtmCreate, sapTableId}}},
        {1, {{gtmDelete, vertexTableId}, {gtmDelete, sapTableId}}},
        {2, {{gtmStatus, vertexTableId}, {gtmStatus, sapTableId}}},
        {3, {{gtmAVC, vertexTableId}, {gtmAVC, sapTableId}}},
        {4, {{gtmCreate, simpleConnTableId}, {gtmCreate, ulConnectionTableId}}},
        {6, {{gtmStatus, simpleConnTableId}, {gtmStatus, ulConnectionTableId}}},
        {9, {{gtmDelete, arcTableId}, {gtmDelete, ulArcTableId}}},
        {11, {{gtmAVC, arcTableId}, {gtmAVC, ulArcTableId}}},
        {12, {{gtmCreate, graphTableId}, {gtmCreate, membersTableId}, {gtmCreate, addMembersTableId}}},
        {14, {{gtmAVC, graphTableId}, {gtmAVC, maGraphTableId}, {gtmAVC, aaGraphTableId}}},
    };
    const gtmNotification notifs[] = {gtmCreate, gtmDelete, gtmAVC, gtmStatus};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TopoMgrSessionGtm s(36, 0, 0);
        Entry e = subscription(1u << c.field, TRAP_ON_7603);
        ASSERT_EQ(0, s.setTrapVar(e));
        for (int t = vertexTableId; t <= sapTableId; t++)
            for (gtmNotification n : notifs) {
                bool want = false;
                for (auto& p : c.on) want = want || (p.first == n && p.second == t);
                if (want) EXPECT_TRUE(s.isSetTrapVar(n, static_cast<tableIds>(t))) << n << " " << t;
                else if (t != vertexTableId && t != sapTableId && t != arcTableId && t != graphTableId &&
                         t != simpleConnTableId)
                    continue;  // one table of each family is enough for the rest
                else EXPECT_FALSE(s.isSetTrapVar(n, static_cast<tableIds>(t))) << n << " " << t;
            }
    }
}

TEST(Subscription, LaterEntriesChangeOnlyTheFieldsTheySelect) {
    TopoMgrSessionGtm s(36, 0, 0);
    EXPECT_FALSE(s.isSetTrapVar(gtmCreate, vertexTableId)) << "a new session is offered nothing";
    Entry creations = subscription(0x1, TRAP_ON_7603);
    ASSERT_EQ(0, s.setTrapVar(creations));
    Entry deletions = subscription(0x2, TRAP_ON_7603);
    ASSERT_EQ(0, s.setTrapVar(deletions));
    EXPECT_TRUE(s.isSetTrapVar(gtmCreate, vertexTableId));
    EXPECT_TRUE(s.isSetTrapVar(gtmDelete, sapTableId));
    Entry off = subscription(0x1, TRAP_OFF_7603);
    ASSERT_EQ(0, s.setTrapVar(off));
    EXPECT_FALSE(s.isSetTrapVar(gtmCreate, vertexTableId));
    EXPECT_TRUE(s.isSetTrapVar(gtmDelete, vertexTableId));
}

TEST(Subscription, ChangesNoFieldCoversAreRefusedWithTheirCodes) {
    TopoMgrSessionGtm s(36, 0, 0);
    Entry all = subscription(0x7FFF, TRAP_ON_7603);
    ASSERT_EQ(0, s.setTrapVar(all));
    EXPECT_FALSE(s.isSetTrapVar(gtmStatus, graphTableId));
    EXPECT_EQ(gtmCode(GTM_TABLE_NOTIF_MISMATCH), GtmGetError());
    EXPECT_FALSE(s.isSetTrapVar(gtmCreate, trapGenerationId));
    EXPECT_EQ(gtmCode(GTM_INVALID_TABLE_ID), GtmGetError());
    EXPECT_FALSE(s.isSetTrapVar(gtmCreate, allTableId));
    TopoMgrSessionGtm pseudo;
    EXPECT_FALSE(pseudo.isSetTrapVar(gtmCreate, vertexTableId));
    EXPECT_NE(0, pseudo.setTrapVar(all));
}

// A record that gives one entry tagged with its number.
class Tagged : public NotifBuilder {
public:
    explicit Tagged(int n) : tag(n) { builderLink = reinterpret_cast<Dn*>(this); }
    void buildTrap(EntryLst& list) override {
        if (builderLink == nullptr) return;
        Entry* e = new Entry();
        e->setApplVarId(tag);
        list.append(e);
    }
    void restart() override { builderLink = nullptr; }
    int tag;
};

class Recorder : public TMSDispatcherFather {
public:
    int handlerRecvNotif(Entry* e, TopoMgrSessionGtm*) override {
        delete e;
        return 0;
    }
    int handlerRecvGet(Entry*, TopoMgrSessionGtm*) override { return 0; }
    void sendAllAppl(Entry& e) override { offered.push_back(static_cast<int>(e.getApplVarId())); }
    bool notifListened() const override { return true; }
    std::vector<int> offered;
};

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        notifListStaticInit();
        _dispatcher = &rec;
    }
    void TearDown() override {
        notifQueueClear();
        _dispatcher = nullptr;
    }
    void put(notifRowType row, notifKindType kind, int tag) {
        int slot = notifSlot(row, kind);
        delete _notifTable[slot];
        _notifTable[slot] = new Tagged(tag);
    }
    Recorder rec;
};

// Creations before attribute changes before state changes before
// deletions; within a kind vertices, graphs, connections, arcs; the SAPs'
// deletions last; within a slot the displaced records first, oldest first.
TEST_F(Queue, RecordsAreOfferedInTheFixedOrder) {
    put(NOTIF_VERTEX_ROW, NOTIF_OC, 1);
    pushNotifObject(notifSlot(NOTIF_VERTEX_ROW, NOTIF_OC));
    put(NOTIF_VERTEX_ROW, NOTIF_OC, 2);
    pushNotifObject(notifSlot(NOTIF_VERTEX_ROW, NOTIF_OC));
    put(NOTIF_VERTEX_ROW, NOTIF_OC, 3);
    EXPECT_EQ(2, notifPendingCount(notifSlot(NOTIF_VERTEX_ROW, NOTIF_OC)));
    put(NOTIF_SAP_ROW, NOTIF_OD, 90);
    put(NOTIF_VERTEX_ROW, NOTIF_OD, 80);
    put(NOTIF_ARC_ROW, NOTIF_SC, 70);
    put(NOTIF_SIMPLE_CONN_ROW, NOTIF_SC, 60);
    put(NOTIF_GRAPH_ROW, NOTIF_AVC, 50);
    put(NOTIF_ARC_ROW, NOTIF_OC, 40);
    SendNotif();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 40, 50, 60, 70, 80, 90}), rec.offered);
    EXPECT_EQ(0, notifPendingCount(notifSlot(NOTIF_VERTEX_ROW, NOTIF_OC)));

    // The current records were restarted, not deleted: nothing again.
    rec.offered.clear();
    SendNotif();
    EXPECT_TRUE(rec.offered.empty());
}

// A record of `count` entries tagged tag * 10 + 0, 1, ...
class Several : public Tagged {
public:
    Several(int n, int c) : Tagged(n), count(c) {}
    void buildTrap(EntryLst& list) override {
        if (builderLink == nullptr) return;
        for (int i = 0; i < count; ++i) {
            Entry* e = new Entry();
            e->setApplVarId(tag * 10 + i);
            list.append(e);
        }
    }
    int count;
};

// A dispatcher that, offered the first entry, records a change of its own
// and has it sent at once, inside the offer.
class Nesting : public Recorder {
public:
    void sendAllAppl(Entry& e) override {
        Recorder::sendAllAppl(e);
        if (nested) return;
        nested = true;
        int slot = notifSlot(NOTIF_ARC_ROW, NOTIF_OD);
        delete _notifTable[slot];
        _notifTable[slot] = new Several(2, 3);
        SendNotif();
    }
    bool nested = false;
};

// The send inside the offer builds in a list of its own: the entries of
// the record being offered all still go out after it. That record is still
// current then, so the inner send offers it too.
TEST_F(Queue, ASendInsideAnOfferLeavesTheOfferedEntriesWhole) {
    Nesting nesting;
    _dispatcher = &nesting;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        nesting.offered.clear();
        nesting.nested = false;
        int slot = notifSlot(NOTIF_VERTEX_ROW, NOTIF_OC);
        delete _notifTable[slot];
        _notifTable[slot] = new Several(1, 3);
        SendNotif();
        EXPECT_EQ((std::vector<int>{10, 10, 11, 12, 20, 21, 22, 11, 12}), nesting.offered);
    }
    _dispatcher = &rec;
}

TEST_F(Queue, NothingChangedOffersNothing) {
    InitNotifTable();
    SendNotif();
    EXPECT_TRUE(rec.offered.empty());
}

}  // namespace
