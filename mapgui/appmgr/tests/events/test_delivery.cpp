// What the senders put on an application's connections: one message per
// connected instance of every command (so two instances get each event
// twice), the current map's info first where the kind carries it, the
// parameters in the event's order, and the end of the session that closes
// the connections of the application's own command only.
#include <signal.h>

#include "EventStage.h"
#include "appmgr/Events.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "qzwmaprecords.h"

namespace {

using eventstage::Connection;
using eventstage::EventStage;

// Sends events through an application's send methods and reads them back at the far ends of real
// connections. The stage supplies applications, commands and connected instances, along with a
// scripted current map whose info goes ahead of the parameters in many events. Most tests send
// first, then close the map's ends, and then read each message, its parameters in order and the
// end of the connection. Sent data waits in the socket, so reading after the close loses nothing.
class Delivery : public EventStage {};

// The steps share one application and build on each other, so their order matters. Kind 30 goes 1,
// 2, 1, 0 and stays at 0 on one more removal. Kinds 1 and 40 are counted, while 0, 41, 10002 and
// -1 leave their counters at 0.
TEST_F(Delivery, InterestCountersIgnoreOtherKindsAndNeverGoNegative) {
    App* a = app("a");
    struct Step {
        bool add;
        int kind;
        int counterKind;
        int expected;
    } steps[] = {
        {true, 30, 30, 1},     {true, 30, 30, 2},  {false, 30, 30, 1}, {false, 30, 30, 0},
        {false, 30, 30, 0},    {true, 0, 0, 0},    {true, 41, 41, 0},  {true, 10002, 10002, 0},
        {false, -1, -1, 0},    {true, 1, 1, 1},    {true, 40, 40, 1},  {false, 2, 2, 0},
    };
    for (const Step& s : steps) {
        if (s.add)
            a->addEventInterest(s.kind);
        else
            a->removeEventInterest(s.kind);
        EXPECT_EQ(a->eventInterest(s.counterKind), s.expected) << (s.add ? "add " : "remove ") << s.kind;
    }
    // The steps with other kinds have left this counter where its own steps ended.
    EXPECT_EQ(a->eventInterest(30), 0);
}

TEST_F(Delivery, EveryConnectedInstanceGetsTheEventOnce) {
    App* a = app("a");
    Command* own = command(a, true);
    Command* action = command(a, false);
    Connection* first = instance(own, 101);
    Connection* second = instance(own, 102);
    // Has no channel, so the event must pass over it and still reach the instances after it.
    instance(own, 103, false);  // started, not connected yet
    Connection* third = instance(action, 201);
    QZwSubmapInfo submap{};
    submap.submap_id = 9;
    submap.submap_name = const_cast<char*>("nine");
    a->sendSubmapOpen(&submap);
    // Has to come before the reads: while the map's end is open, atEnd would wait for another
    // message where it should find the end.
    closeMapEnds();
    for (Connection* c : {first, second, third}) {
        _APiMsg m;
        ASSERT_TRUE(c->read(m));
        EXPECT_EQ(m.id(), qzwSubmapOpen);
        EXPECT_EQ(m.kind(), QZW_KIND_EVENT);
        QZwMapInfo* map = nullptr;
        QZwSubmapInfo* got = nullptr;
        // The caller passed just the submap; the map info in front of it is added by the sender.
        ASSERT_EQ(m.getFirstParameter(map), 0);
        ASSERT_EQ(m.getNextParameter(got), 0);
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->map_name, "current");
        EXPECT_EQ(map->creation_time, 1234);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->submap_id, 9u);
        EXPECT_STREQ(got->submap_name, "nine");
        // Received structures belong to the reader, which frees each with the function for its
        // type.
        QZwFreeMapInfo(map);
        QZwFreeSubmapInfo(got);
        EXPECT_TRUE(c->atEnd()) << "exactly one message per connection";
    }
    // Sending must neither change nor release what it is handed; here the name is even a literal.
    EXPECT_STREQ(submap.submap_name, "nine") << "the caller's value stays the caller's";
    // Each entry into the critical section needs its leave, also on the path that skips an
    // unconnected instance.
    EXPECT_EQ(qzfake::callsTo("AppManager::enterCritical").size(), qzfake::callsTo("AppManager::leaveCritical").size());
}

// Two things stop an event early: an application without commands, for which not even the map info
// is made, and a missing current map for a kind that has to carry its info.
TEST_F(Delivery, NothingIsBuiltWithoutCommandsOrWithoutACurrentMap) {
    App* idle = app("idle");
    idle->sendSelectListChange();
    EXPECT_EQ(mapInfosMade, 0) << "no command, nothing built";

    App* a = app("a");
    Connection* c = instance(command(a, true), 7);
    // From here the scripted atlas answers null when asked for its map.
    mapCurrent = false;
    a->sendSelectListChange();
    // Kinds that carry their own map info do not need a current one.
    QZwMapInfo closing{const_cast<char*>("closing"), 2, 55, 0, 1};
    a->sendMapClose(&closing, 777);
    closeMapEnds();
    _APiMsg m;
    // The first message to arrive is the map close, which shows that the selection event sent
    // before it was dropped and not queued.
    ASSERT_TRUE(c->read(m));
    EXPECT_EQ(m.id(), qzwMapClose);
    QZwMapInfo* map = nullptr;
    long when = 0;
    ASSERT_EQ(m.getFirstParameter(map), 0);
    ASSERT_EQ(m.getNextParameter(when), 0);
    EXPECT_STREQ(map->map_name, "closing");
    EXPECT_EQ(when, 777);
    QZwFreeMapInfo(map);
    EXPECT_TRUE(c->atEnd());
}

TEST_F(Delivery, ParametersTravelInTheEventsOrderNullsIncluded) {
    App* a = app("a");
    Connection* c = instance(command(a, true), 7);
    QZwSubmapInfo submap{};
    submap.submap_id = 3;
    QZwObjectInfo end1{};
    end1.object_id = 41;
    // An empty list is something other than no list: it has to arrive as a structure with count 0,
    // while the null passed as the last argument arrives as null.
    QZwFieldBindList none{0, nullptr};
    a->sendQueryConnectSymbols(&submap, &end1, nullptr, &none, nullptr);
    a->sendSymbolNormalizeChange(nullptr, 1);
    a->sendAlertMessage(12, 99, "<UNKNOWN>", "disk full");
    closeMapEnds();

    _APiMsg m;
    ASSERT_TRUE(c->read(m));
    EXPECT_EQ(m.id(), qzwQueryConnectSymbols);
    QZwMapInfo* map = nullptr;
    QZwSubmapInfo* sub = nullptr;
    QZwObjectInfo* o1 = nullptr;
    // Starts as a value other than null, so finding null afterwards proves that the parameter was
    // read and stored. The values pointer below and the symbol pointer of the next message do the
    // same.
    QZwObjectInfo* o2 = reinterpret_cast<QZwObjectInfo*>(1);
    QZwFieldBindList* caps = nullptr;
    QZwFieldBindList* values = reinterpret_cast<QZwFieldBindList*>(1);
    ASSERT_EQ(m.getFirstParameter(map), 0);
    ASSERT_EQ(m.getNextParameter(sub), 0);
    ASSERT_EQ(m.getNextParameter(o1), 0);
    ASSERT_EQ(m.getNextParameter(o2), 0);
    ASSERT_EQ(m.getNextParameter(caps), 0);
    ASSERT_EQ(m.getNextParameter(values), 0);
    EXPECT_EQ(sub->submap_id, 3u);
    EXPECT_EQ(o1->object_id, 41u);
    EXPECT_EQ(o2, nullptr);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->count, 0);
    EXPECT_EQ(values, nullptr);
    // The two parameters that arrived as null have nothing to free.
    QZwFreeMapInfo(map);
    QZwFreeSubmapInfo(sub);
    QZwFreeObjectInfo(o1);
    QZwDbFreeFieldBindList(caps);

    _APiMsg n;
    ASSERT_TRUE(c->read(n));
    EXPECT_EQ(n.id(), qzwSymbolNormalizeChange);
    QZwSymbolInfo* symbol = reinterpret_cast<QZwSymbolInfo*>(1);
    int translated = 0;
    // The pointer is used again for this message's own map info, the earlier one having been freed
    // above.
    ASSERT_EQ(n.getFirstParameter(map), 0);
    ASSERT_EQ(n.getNextParameter(symbol), 0);
    ASSERT_EQ(n.getNextParameter(translated), 0);
    EXPECT_EQ(symbol, nullptr);
    EXPECT_EQ(translated, 1);
    QZwFreeMapInfo(map);

    _APiMsg alert;
    ASSERT_TRUE(c->read(alert));
    EXPECT_EQ(alert.id(), qzwAlertMessage);
    unsigned long number = 0;
    long sentAt = 0;
    const char* from = nullptr;
    const char* text = nullptr;
    // The first parameter is already the alert number, so the application can read an alert
    // without skipping a map.
    ASSERT_EQ(alert.getFirstParameter(number), 0) << "no map info on an alert";
    ASSERT_EQ(alert.getNextParameter(sentAt), 0);
    ASSERT_EQ(alert.getNextParameter(from), 0);
    ASSERT_EQ(alert.getNextParameter(text), 0);
    EXPECT_EQ(number, 12UL);
    EXPECT_EQ(sentAt, 99);
    EXPECT_STREQ(from, "<UNKNOWN>");
    EXPECT_STREQ(text, "disk full");
    EXPECT_TRUE(c->atEnd());
}

// Both instances belong to one command and the lost one was added first, so a sender that gave up
// at a failed write could leave the other without its events.
TEST_F(Delivery, AConnectionWhoseApplicationHasGoneDoesNotStopTheOthers) {
    // By default this signal ends the process, so a write to the lost peer that raised it
    // unhandled would stop the whole test run.
    signal(SIGPIPE, SIG_DFL);  // as the program runs
    App* a = app("a");
    Command* own = command(a, true);
    Connection* gone = instance(own, 1);
    Connection* stays = instance(own, 2);
    gone->application.shutdown();
    // The first write may still be taken by the socket; later ones find the
    // peer gone.
    for (int i = 0; i < 3; ++i) a->sendSelectListChange();
    closeMapEnds();
    // The remaining connection must hold all three events, including those sent after the writes
    // to the other began to fail.
    for (int i = 0; i < 3; ++i) {
        _APiMsg m;
        ASSERT_TRUE(stays->read(m)) << i;
        EXPECT_EQ(m.id(), qzwSelectListChange);
    }
    EXPECT_TRUE(stays->atEnd());
}

TEST_F(Delivery, EndOfSessionClosesOnlyTheOwnCommandsConnections) {
    struct Case {
        int normalEnd;
    } cases[] = {{1}, {0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.normalEnd);
        // The names differ because both applications stay in the registry until teardown.
        App* a = app(k.normalEnd ? "normal" : "abnormal");
        Command* own = command(a, true);
        Command* action = command(a, false);
        Connection* o1 = instance(own, 11);
        Connection* o2 = instance(own, 12);
        Connection* act = instance(action, 21);
        a->sendEndSession(k.normalEnd);
        // The event goes to every command's connections, with the kind of ending as its one
        // parameter; the closing that follows concerns the own command alone.
        for (Connection* c : {o1, o2, act}) {
            _APiMsg m;
            ASSERT_TRUE(c->read(m));
            EXPECT_EQ(m.id(), qzwEndSession);
            // Neither case uses -1, so a value that was not stored cannot pass for a received one.
            int value = -1;
            ASSERT_EQ(m.getFirstParameter(value), 0);
            EXPECT_EQ(value, k.normalEnd);
        }
        // A channel that has been shut down has a negative id.
        EXPECT_LT(o1->map->id(), 0);
        EXPECT_LT(o2->map->id(), 0);
        EXPECT_GE(act->map->id(), 0) << "an action command's connection stays until the program exits";
        // The test has not closed the map's ends here, so the end seen by the reader comes from
        // sendEndSession itself.
        EXPECT_TRUE(o1->atEnd());
        // The closed connections are skipped by later events.
        a->sendSelectListChange();
        _APiMsg later;
        // The later event arrives on the connection still open, although the same application's
        // closed channels are still in its tables.
        ASSERT_TRUE(act->read(later));
        EXPECT_EQ(later.id(), qzwSelectListChange);
    }
}

}  // namespace
