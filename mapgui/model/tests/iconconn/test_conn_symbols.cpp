// Connection symbols: the checks of their ends, drawing a line that waits for
// its submap's next update, and meta-connections made by the real map from
// real connection symbols: made, filled, refused and dissolved again.
#include <gtest/gtest.h>

#include <string>

#include "SymbolStage.h"
#include "layout/RowSubmap.h"
#include "qzwmapinfo.h"
#include "widgets/SubmapWin.h"

using namespace iconconn;

namespace {

// Every test starts from this state: icons A and B on submap 1, with no line between them, and one
// object, link, that the lines stand for. Tests that need a window, an extra submap or an
// application add it themselves.
struct Conns : ::testing::Test {
    Stage st;
    Submap* s = nullptr;
    IconSymbol* a = nullptr;
    IconSymbol* b = nullptr;
    MapObject* link = nullptr;

    void SetUp() override {
        st.open("links");
        s = st.m.submap(1);
        link = st.object("link");
        a = st.icon(s, st.object("a"), "A");
        b = st.icon(s, st.object("b"), "B");
    }
    void TearDown() override { st.close(); }

    // Goes through the map and not through the ConnSymbol constructor, because it is the map that
    // gathers parallel lines into a meta-connection. No submap is named, so the line ends up on
    // the one its ends share. The result is null when the map refuses, and every line made here
    // has the label "l".
    MapSymbol* connect(MapSymbol* e1, MapSymbol* e2) {
        return st.m.map->createConnSymbol(nullptr, link, e1, e2, static_cast<SymbolType*>(nullptr), "l", 0u, 2, 1,
                                          nullptr);
    }
    // The cast is unchecked, so pass only symbols known to be connections. A null pointer stays
    // null.
    static ConnSymbol* asConn(MapSymbol* x) { return static_cast<ConnSymbol*>(x); }
    // Returns the labels in the order of the submap's list, which the callers compare exactly. A
    // null label becomes an empty string, since a std::string must not be built from a null
    // pointer.
    std::vector<std::string> labelsOn(Submap* sub) {
        std::vector<std::string> out;
        MapSymbolListIter it(sub->symbols_);
        for (MapSymbol* x = it++; x; x = it++) out.push_back(x->record_->label ? x->record_->label : "");
        return out;
    }
};

TEST_F(Conns, EndsAreCheckedInTheOrderOfTheRules) {
    Submap* other = st.m.submap(2);
    IconSymbol* far = st.icon(other, st.object("far"), "F");
    // The line lies on the same submap as its ends, so as an end in the table it can only be
    // refused for being a connection, not for lying elsewhere.
    ConnSymbol* line = st.conn(s, link, a, b);
    // A single end is accepted only where there is a backbone to join, so one submap of the bus
    // kind is needed beside the plain one.
    Submap* bus = new BusSubmap(st.m.map, static_cast<submapinfo*>(nullptr));
    maptest::Model::fill(bus, st.m.map, 3, layoutBus, policyShared);
    IconSymbol* onBus = st.icon(bus, st.object("tap"), "T");
    // Both have a null submap, so comparing the two submaps would find them equal. The check has
    // to notice the missing submap itself and answer 108.
    IconSymbol* loose = st.icon(nullptr, st.object("loose"), "L");
    IconSymbol* loose2 = st.icon(nullptr, st.object("loose2"), "L2");
    // Result 1 goes with error 0, result 0 with the code of the first rule broken. The order shows
    // in the case of the line as the only end: it lies on a submap without a backbone, which alone
    // would give 186, yet 185 is expected, so the kind of the end is checked first.
    struct Case {
        const char* what;
        MapSymbol* end1;
        MapSymbol* end2;
        int result;
        int error;
    } cases[] = {
        {"two icons of one submap", a, b, 1, 0},
        {"the other way round", b, a, 1, 0},
        {"no ends", nullptr, nullptr, 0, 182},
        {"an icon to itself", a, a, 0, 183},
        {"icons of two submaps", a, far, 0, 184},
        {"a connection as an end", a, line, 0, 185},
        {"a connection as the only end", nullptr, line, 0, 185},
        {"ends without a submap", loose, loose2, 0, 108},
        {"one end on a bus", onBus, nullptr, 1, 0},
        {"one end as the second end on a bus", nullptr, onBus, 1, 0},
        {"one end without a backbone", a, nullptr, 0, 186},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a check that returns without setting the error is caught, also
        // when the ends are accepted and 0 must be written.
        _QZwError = -7;
        EXPECT_EQ(ConnSymbol::checkEndpoints(c.end1, c.end2), c.result) << c.what;
        EXPECT_EQ(_QZwError, c.error) << c.what;
    }
}

TEST_F(Conns, ALineToAHiddenIconIsCreatedHiddenAndNotDrawn) {
    // Set before the line is made, because the line takes its hidden state from its ends at
    // creation.
    b->record_->state |= symbolHidden;
    // The window and both handles are present, so the hidden state is the one thing left that can
    // keep the line from being drawn.
    s->window_ = new SubmapWin(s, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    a->windowHandle_ = 11;
    b->windowHandle_ = 12;
    MapSymbol* c = connect(a, b);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isHidden());
    c->updateSubmapWithSymbol();
    EXPECT_TRUE(qzfake::callsTo("SubmapWin::addConnection").empty());
    delete s->window_;
    // Cleared after the delete so that closing the stage in TearDown can't meet a dangling window.
    s->window_ = nullptr;
}

TEST_F(Conns, APendingLineIsDrawnAtTheNextUpdateOnceEvenWithLayoutOn) {
    s->window_ = new SubmapWin(s, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    // Layout is on from the start. The first update must draw the pending line even so, and only
    // the second may leave it to the layout.
    s->record_->state |= submapLayoutOn;
    a->windowHandle_ = 11;
    b->windowHandle_ = 12;
    // Built directly and not with connect(), so that the test itself decides when the first
    // drawing happens.
    auto* c = new ConnSymbol(s, link, a, b, nullptr, "p", nullptr, 0, 1);
    ASSERT_TRUE(c->isValid());
    EXPECT_TRUE(c->isPositionPending());
    EXPECT_FALSE(s->hasNewConns());  // only a line drawn by the layout marks the submap
    // The value the window returns becomes the line's handle, hence the 21 expected after the
    // update.
    qzfake::returns("SubmapWin::addConnection", 21);
    c->updateSubmapWithSymbol();
    EXPECT_EQ(c->windowHandle_, 21);
    EXPECT_FALSE(c->isPositionPending());
    ASSERT_EQ(qzfake::callsTo("SubmapWin::addConnection").size(), 1u);
    // Arguments are recorded as text. These two are the window handles of the ends, 11 from a and
    // 12 from b, so both icons must have their handles before a line can join them.
    EXPECT_EQ(qzfake::callsTo("SubmapWin::addConnection")[0].args[5], "11");
    EXPECT_EQ(qzfake::callsTo("SubmapWin::addConnection")[0].args[6], "12");
    EXPECT_TRUE(qzfake::callsTo("Submap::layout").empty());
    // After that the layout draws it.
    c->updateSubmapWithSymbol();
    // Recorded calls add up over the test. After two updates there is still one addConnection,
    // from the first, and one layout, from the second.
    EXPECT_EQ(qzfake::callsTo("SubmapWin::addConnection").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("Submap::layout").size(), 1u);
    // Its ends know it; leaving them takes it out of their lists.
    EXPECT_TRUE(a->connections_->isIn(c));
    // The ends hold plain pointers to the line, so it must leave their lists before it is deleted.
    c->detach();
    EXPECT_FALSE(a->connections_->isIn(c));
    EXPECT_FALSE(b->connections_->isIn(c));
    delete c;
    delete s->window_;
    s->window_ = nullptr;
}

TEST_F(Conns, ALineFromTheDatabaseFindsItsEndsByIdOrFails) {
    // The record names its ends by symbol id only. The constructor has to look both up on the map
    // to get a and b.
    syminfo* r = newConnSymInfo(st.m.map->nextSymbolId(), "db", link->record_->objectId, 1, 4, 2, 1, nullptr, 1,
                                nullptr, a->record_->symbolId, b->record_->symbolId);
    // Fills in what the base constructor would set, so that the ConnSymbol part, which runs after
    // it, finds its record, submap and object. The hook also serves the second construction below.
    qzfake::onCall<void, Submap*, syminfo*>("MapSymbol::MapSymbol", [&](const void* p, Submap* on, syminfo* rec) {
        MapSymbol* x = self<MapSymbol>(p);
        x->record_ = rec;
        x->submap_ = on;
        x->mapObject_ = link;
        st.live.insert(x);
    });
    auto* c = new ConnSymbol(s, r);
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->endpoint1_, a);
    EXPECT_EQ(c->endpoint2_, b);
    EXPECT_TRUE(b->connections_->isIn(c));
    c->detach();
    delete c;

    // The first end can be found, but no symbol here has the id 4242, so the lookup fails halfway.
    syminfo* lost = newConnSymInfo(st.m.map->nextSymbolId(), "db", link->record_->objectId, 1, 4, 2, 1, nullptr, 1,
                                   nullptr, a->record_->symbolId, 4242);
    auto* d = new ConnSymbol(s, lost);
    EXPECT_FALSE(d->isValid());
    EXPECT_TRUE(maptest::debugged("ConnSymbol::baseInit: Second endpoint not found."));
    // Although a was found, it must not have been told of the failed line, which is deleted next
    // without a detach.
    EXPECT_FALSE(a->connections_->isIn(d));
    delete d;
}

TEST_F(Conns, TheSecondLineMakesOneMetaConnectionAndTheThirdGoesInsideIt) {
    // The application is sent 32 once for the pair: nothing after the first line, one after the
    // second, and still one after the third, which finds the meta-connection in place.
    st.m.app("viewer", {32});
    MapSymbol* first = connect(a, b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->submap_, s);
    EXPECT_TRUE(st.m.sentOf(32).empty());

    // The ends are swapped on purpose: a line from B to A counts as parallel to one from A to B.
    // The meta-connection's label follows this second call, hence "B to A".
    MapSymbol* second = connect(b, a);
    ASSERT_NE(second, nullptr);
    MapSymbol* meta = st.m.map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->isMetaConn());
    EXPECT_STREQ(meta->record_->label, "B to A");
    // Both lines have left the parent submap; the meta-connection is the only symbol there beside
    // the two icons.
    EXPECT_EQ(labelsOn(s), (std::vector<std::string>{"A", "B", "B to A"}));
    Submap* inner = meta->mapObject_->childSubmap_;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->connSymbol_, meta);
    EXPECT_EQ(inner->parentSubmap_, s);
    // Inside, each line joins two shadow icons of its own instead of a and b. Submap pointer,
    // record and the lists of the ends must all change together, because a line read from the
    // database is rebuilt from the ids in its record.
    for (MapSymbol* c : {first, second}) {
        ConnSymbol* conn = asConn(c);
        EXPECT_EQ(c->submap_, inner);
        EXPECT_EQ(c->record_->submapId, inner->record_->submapId);
        ASSERT_NE(conn->endpoint1_, nullptr);
        ASSERT_NE(conn->endpoint2_, nullptr);
        EXPECT_TRUE(conn->endpoint1_->isEnd1Shadow());
        EXPECT_TRUE(conn->endpoint2_->isEnd2Shadow());
        EXPECT_EQ(c->record_->end1Id, conn->endpoint1_->record_->symbolId);
        EXPECT_TRUE(conn->endpoint1_->connections_->isIn(c));
        EXPECT_FALSE(a->connections_->isIn(c));
    }
    // The moved line was stored on its new submap.
    ASSERT_FALSE(st.writesOf(first).empty());
    // The last write must carry the new submap id; an earlier one may still have the parent's.
    EXPECT_EQ(st.writesOf(first).back().submap, inner->record_->submapId);
    EXPECT_FALSE(first->isModified());
    ASSERT_EQ(st.m.sentOf(32).size(), 1u);

    MapSymbol* third = connect(a, b);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->submap_, inner);
    EXPECT_EQ(st.m.sentOf(32).size(), 1u);
    // Each line brings its own pair of shadows, so three lines give 3 + 3 * 2 = 9 symbols.
    EXPECT_EQ(labelsOn(inner).size(), 9u);  // three lines, six shadows
}

TEST_F(Conns, DeletingOneOfTwoLinesHandsTheOtherBackToTheParentSubmap) {
    MapSymbol* first = connect(a, b);
    MapSymbol* second = connect(a, b);
    ASSERT_NE(second, nullptr);
    ConnSymbol* meta = asConn(st.m.map->findConnection(a, b));
    ASSERT_NE(meta, nullptr);
    Submap* inner = meta->mapObject_->childSubmap_;
    // Taken before the removal, so that the checks below don't depend on what the removed line
    // still points to.
    MapSymbol* shadow1 = asConn(first)->endpoint1_;
    MapSymbol* shadow2 = asConn(first)->endpoint2_;

    // Two lines less one leaves a single line, which needs no meta-connection, so this one call
    // also dissolves it.
    EXPECT_EQ(first->removeSymbol(1), 0);
    EXPECT_TRUE(first->isDeleted());
    // Its own shadow ends go with it.
    EXPECT_TRUE(shadow1->isDeleted());
    EXPECT_TRUE(shadow2->isDeleted());
    // The other line now joins the meta-connection's ends on the parent.
    ConnSymbol* other = asConn(second);
    EXPECT_EQ(second->submap_, s);
    EXPECT_EQ(second->record_->submapId, s->record_->submapId);
    // The ends are compared with the meta-connection's and not with the shadows: the line is back
    // between the real icons, and its record and a's list have to agree.
    EXPECT_EQ(other->endpoint1_, meta->endpoint1_);
    EXPECT_EQ(other->endpoint2_, meta->endpoint2_);
    EXPECT_EQ(second->record_->end1Id, a->record_->symbolId);
    EXPECT_TRUE(a->connections_->isIn(second));
    EXPECT_FALSE(inner->symbols_->isIn(second));
    EXPECT_FALSE(second->isModified());
    // With its label hidden, and the meta-connection's object goes away.
    bool labelHidden = false;
    // Calls for other symbols are recorded too, so only one made on the remaining line with
    // exactly these arguments counts.
    for (const qzfake::Call& c : qzfake::callsTo("MapSymbol::setDisplayLabelState"))
        if (c.self == second && c.args == std::vector<std::string>{"false", "true"}) labelHidden = true;
    EXPECT_TRUE(labelHidden);
    ASSERT_EQ(qzfake::callsTo("MapObject::remove").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("MapObject::remove")[0].self, meta->mapObject_);
    // Removing it again does nothing more.
    EXPECT_EQ(first->removeSymbol(1), 0);
    EXPECT_EQ(qzfake::callsTo("MapObject::remove").size(), 1u);
}

TEST_F(Conns, RemovingTheMetaConnectionLeavesTheLinesInsideWhereTheyAre) {
    MapSymbol* first = connect(a, b);
    MapSymbol* second = connect(a, b);
    ConnSymbol* meta = asConn(st.m.map->findConnection(a, b));
    Submap* inner = meta->mapObject_->childSubmap_;
    // The meta-connection leaves first (its object's removal), then the
    // submap's lines: the last of them must not come back out.
    meta->removeSymbol(1);
    // Marks the submap as going away. Without this state and the earlier removal of the
    // meta-connection, deleting the first line would hand the second back to the parent, as in the
    // test above.
    inner->record_->state |= submapBeingDeleted;
    first->removeSymbol(1);
    EXPECT_EQ(second->submap_, inner);
    EXPECT_TRUE(qzfake::callsTo("MapObject::remove").empty());
}

TEST_F(Conns, ATreeSubmapRefusesAMetaConnectionAndKeepsTheFirstLine) {
    Submap* tree = st.m.submap(5, layoutTree);
    IconSymbol* c = st.icon(tree, st.object("c"), "C");
    IconSymbol* d = st.icon(tree, st.object("d"), "D");
    MapSymbol* first = connect(c, d);
    ASSERT_NE(first, nullptr);
    // Counted after the first line, so that anything the refused attempt makes and leaves behind
    // shows as a difference.
    int objectsBefore = st.m.map->objects_.size();
    int submapsBefore = st.m.map->submaps_.size();
    // The refusal must undo everything: the first line keeps its submap, its ends, the ids in its
    // record and its place in both icons' lists.
    EXPECT_EQ(connect(c, d), nullptr);
    EXPECT_TRUE(maptest::debugged("Map::createMetaConnSubmap: Invalid layout type."));
    ConnSymbol* conn = asConn(first);
    EXPECT_EQ(first->submap_, tree);
    EXPECT_EQ(first->record_->submapId, tree->record_->submapId);
    EXPECT_EQ(conn->endpoint1_, c);
    EXPECT_EQ(conn->endpoint2_, d);
    EXPECT_EQ(first->record_->end1Id, c->record_->symbolId);
    EXPECT_EQ(first->record_->end2Id, d->record_->symbolId);
    EXPECT_TRUE(c->connections_->isIn(first));
    EXPECT_TRUE(d->connections_->isIn(first));
    EXPECT_EQ(st.m.map->findConnection(c, d), first);
    EXPECT_EQ(st.m.map->findMapSymbol(first->record_->symbolId), first);
    EXPECT_EQ(st.m.map->objects_.size(), objectsBefore);
    EXPECT_EQ(st.m.map->submaps_.size(), submapsBefore);
    // A single "l" shows that the second line is gone from the submap's list as well.
    EXPECT_EQ(labelsOn(tree), (std::vector<std::string>{"C", "D", "l"}));
}

}  // namespace
