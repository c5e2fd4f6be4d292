// Connections between two symbols: the first is drawn on their submap, the
// second turns the pair into a meta-connection whose submap holds every
// connection between copies of the ends, and what cannot be made leaves the
// map as it was.
#include <gtest/gtest.h>

#include <string>

#include "MapModel.h"

using namespace maptest;

namespace {

// Every connection made through connect stands for the same object, link, so connections differ
// only by their symbols and ends.
struct MetaConn : ::testing::Test {
    Model m;
    Submap* s = nullptr;
    IconSymbol* a = nullptr;
    IconSymbol* b = nullptr;
    MapObject* link = nullptr;

    void SetUp() override {
        m.open("links");
        // The handlers have to be in place before the first connection is requested, because the
        // map builds its symbols, objects and submaps through these constructors.
        install();
        s = m.submap(1);
        MapObject* oa = m.object(QZwDbCreateObjectBySelectionName("a"));
        MapObject* ob = m.object(QZwDbCreateObjectBySelectionName("b"));
        link = m.object(QZwDbCreateObjectBySelectionName("link"));
        // Ids come from the map's own counter, which the constructor handlers use as well, so
        // symbols made later do not collide with these.
        a = m.icon(s, m.map->nextSymbolId(), oa, "A");
        b = m.icon(s, m.map->nextSymbolId(), ob, "B");
    }
    void TearDown() override { m.close(); }

    // The constructors the map calls, as the real classes build themselves.
    void install() {
        // Handlers are registered under the constructor's name, and p is the object under
        // construction. This one captures the fixture to draw symbol ids from the map; the other
        // two get their map as an argument.
        qzfake::onCall<void, Submap*, MapObject*, MapSymbol*, MapSymbol*, SymbolType*, const char*, SimpleAppList*,
                       unsigned int, int, int, int, int>(
            "ConnSymbol::ConnSymbol", [this](const void* p, Submap* on, MapObject* o, MapSymbol* e1, MapSymbol* e2,
                                             SymbolType*, const char* label, SimpleAppList*, unsigned, int status,
                                             int source, int meta, int) {
                ConnSymbol* c = self<ConnSymbol>(p);
                // A missing end is recorded as symbol id 0.
                c->record_ = newConnSymInfo(m.map->nextSymbolId(), label, o->record_->objectId, on->record_->submapId, 2,
                                            static_cast<unsigned>(status), source, nullptr, 1, nullptr,
                                            e1 ? e1->record_->symbolId : 0, e2 ? e2->record_->symbolId : 0);
                if (meta) c->record_->state |= symbolMetaConn;
                c->mapObject_ = o;
                c->connections_ = new MapSymbolList;
                c->endpoint1_ = e1;
                c->endpoint2_ = e2;
                // The connection is entered with both ends and with its object. Its submap_
                // pointer is not set here, so the tests that check it see the map's own work.
                if (e1) e1->connections_->insert(c);
                if (e2) e2->connections_->insert(c);
                o->symbols_->insert(c);
            });
        qzfake::onCall<void, Map*, const char*, QZwFieldBindList*, const char*>(
            "MapObject::MapObject", [](const void* p, Map* map, const char* name, QZwFieldBindList* values, const char*) {
                MapObject* o = self<MapObject>(p);
                QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
                // On failure the handler returns before it sets a record or enters the object in
                // the map, so a failed object is never registered.
                if (id == 0 || QZwDbSetFieldValues(id, values) < 0) return;
                o->map_ = map;
                o->record_ = newObjInfo(id, nullptr);
                o->record_->status = statusNormal;
                o->symbols_ = new MapSymbolList;
                // The object enters the map and the pending event list by itself, so whoever
                // constructs it does not have to add it.
                map->addMapObject(o);
                map->addEventObject(o);
            });
        qzfake::onCall<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
            "Submap::Submap",
            [](const void* p, Map* map, App*, MapObject* parent, int policy, int, const char* name, int style, int) {
                Submap* sub = self<Submap>(p);
                Model::fill(sub, map, map->nextSubmapId(), style, policy);
                replaceString(&sub->record_->name, name);
                // Parent and submap are linked in both directions. The tests reach the inner
                // submap of a meta-connection through childSubmap_ of its object.
                if (parent != nullptr) {
                    parent->childSubmap_ = sub;
                    sub->parentObject_ = parent;
                    sub->record_->parentObjectId = parent->record_->objectId;
                }
            });
    }

    // Asks for a connection with fixed values for everything but the ends. The cast gives the null
    // symbol type a definite type for the choice among the overloads.
    MapSymbol* connect(MapSymbol* e1, MapSymbol* e2) {
        return m.map->createConnSymbol(nullptr, link, e1, e2, static_cast<SymbolType*>(nullptr), "l", 0u, 2, 1,
                                       nullptr);
    }
    // Labels come in the order of the submap's list. A missing label becomes an empty string,
    // since a std::string must not be built from a null pointer.
    std::vector<std::string> labelsOn(Submap* sub) {
        std::vector<std::string> out;
        MapSymbolListIter it(sub->symbols_);
        for (MapSymbol* x = it++; x; x = it++) out.push_back(x->record_->label ? x->record_->label : "");
        return out;
    }
};

TEST_F(MetaConn, TheFirstConnectionIsDrawnBetweenTheEnds) {
    MapSymbol* c = connect(a, b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->submap_, s);
    auto* conn = static_cast<ConnSymbol*>(c);
    EXPECT_EQ(conn->endpoint1_, a);
    EXPECT_EQ(conn->endpoint2_, b);
    EXPECT_EQ(m.map->findConnection(b, a), c);   // either direction
    EXPECT_EQ(_QZwError, 0);
}

TEST_F(MetaConn, TheSecondConnectionMakesOneMetaConnectionAndTheThirdGoesIntoIt) {
    m.app("viewer", {32});
    MapSymbol* first = connect(a, b);
    // The ends are swapped on purpose. The pair still counts as already connected, and the label
    // shows whose order is used.
    MapSymbol* second = connect(b, a);
    ASSERT_NE(second, nullptr);
    // One meta-connection symbol between the ends on their submap.
    MapSymbol* meta = m.map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->record_->state & symbolMetaConn);
    EXPECT_STREQ(meta->record_->label, "B to A");   // ends in the order of the request
    // The label "l" of the first connection is gone from this submap: the meta-connection has
    // taken its place.
    EXPECT_EQ(labelsOn(s), (std::vector<std::string>{"A", "B", "B to A"}));
    // Its submap holds both connections, each between its own shadow ends.
    Submap* inner = meta->mapObject_->childSubmap_;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->record_->policy, policyMetaConn);
    EXPECT_EQ(inner->connSymbol_, meta);
    EXPECT_STREQ(inner->record_->name, "B to A");
    // The first connection is moved, not rebuilt: the pointer returned by the earlier call is
    // still the same symbol, now on the inner submap.
    EXPECT_EQ(first->submap_, inner);
    EXPECT_EQ(second->submap_, inner);
    auto* c1 = static_cast<ConnSymbol*>(first);
    auto* c2 = static_cast<ConnSymbol*>(second);
    for (ConnSymbol* c : {c1, c2}) {
        EXPECT_TRUE(c->endpoint1_->record_->state & symbolEnd1Shadow);
        EXPECT_TRUE(c->endpoint2_->record_->state & symbolEnd2Shadow);
        EXPECT_EQ(c->endpoint1_->submap_, inner);
    }
    // Shadow ends are not shared, even though both connections join the same two symbols. Two
    // connections therefore have four shadows.
    EXPECT_NE(c1->endpoint1_, c2->endpoint1_);
    // The meta-connection object is marked as such in the object database.
    EXPECT_EQ(QZwDbGetFieldBooleanValue(meta->mapObject_->record_->objectId, m.atlas->isMetaConnField()), 1);
    // Kind 32 once: the submap, the meta symbol, the moved connection's ends.
    ASSERT_EQ(m.kinds(), std::vector<int>{32});
    // The order is part of the check. The second connection and its shadows are not in this event.
    EXPECT_EQ(m.sent[0].ids, (std::vector<unsigned>{inner->record_->submapId, meta->record_->symbolId,
                                                    c1->endpoint1_->record_->symbolId,
                                                    c1->endpoint2_->record_->symbolId}));

    // The pair already has its meta-connection, so the third connection goes straight inside. No
    // second event 32 is sent, and the outer submap keeps its three symbols.
    MapSymbol* third = connect(a, b);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->submap_, inner);
    EXPECT_EQ(m.kinds(), std::vector<int>{32});
    EXPECT_EQ(labelsOn(s).size(), 3u);
    // Each connection brings itself and two shadows, so three of them make 3 + 6 = 9 symbols.
    EXPECT_EQ(labelsOn(inner).size(), 9u);   // three connections, six shadows

    // Two symbols inside the meta-connection submap take no connection.
    EXPECT_EQ(connect(c1->endpoint1_, c1->endpoint2_), nullptr);
    EXPECT_EQ(_QZwError, mapErrConnInMetaConnSubmap);
}

TEST_F(MetaConn, EndsAreChecked) {
    Submap* other = m.submap(2);
    IconSymbol* far = m.icon(other, m.map->nextSymbolId(), nullptr, "F");
    // Each bad pair has its own error code: 183 for one symbol used as both ends, 184 for ends on
    // different submaps and 182 for missing ends.
    EXPECT_EQ(connect(a, a), nullptr);
    EXPECT_EQ(_QZwError, 183);
    EXPECT_EQ(connect(a, far), nullptr);
    EXPECT_EQ(_QZwError, 184);
    EXPECT_EQ(connect(nullptr, nullptr), nullptr);
    EXPECT_EQ(_QZwError, 182);
    // Here the ends are valid and only the object is missing, so the error is about the object and
    // not about the ends.
    EXPECT_EQ(m.map->createConnSymbol(nullptr, nullptr, a, b, static_cast<SymbolType*>(nullptr), "l", 0u, 2, 1,
                                      nullptr),
              nullptr);
    EXPECT_EQ(_QZwError, mapErrNoObject);
    // The shorter overload takes no status or source. The test checks its refusal through the
    // debug message instead of the error code.
    EXPECT_EQ(m.map->createConnSymbol(nullptr, a, b, static_cast<SymbolType*>(nullptr), "l", nullptr, 0u), nullptr);
    EXPECT_TRUE(debugged("Map::createConnSymbol(UI): No object."));
}

TEST_F(MetaConn, ATreeSubmapKeepsItsFirstConnectionAndMakesNoMetaConnection) {
    Submap* tree = m.submap(5, layoutTree);
    IconSymbol* c = m.icon(tree, m.map->nextSymbolId(), nullptr, "C");
    IconSymbol* d = m.icon(tree, m.map->nextSymbolId(), nullptr, "D");
    MapSymbol* first = connect(c, d);
    ASSERT_NE(first, nullptr);
    // The counts are taken after the first connection, so an object or submap left behind by the
    // failed second request would show as a difference.
    int objectsBefore = m.map->objects_.size();
    int submapsBefore = m.map->submaps_.size();
    EXPECT_EQ(connect(c, d), nullptr);
    // Two messages are expected: the submap step rejects the tree layout, and the connection
    // request then reports its own failure.
    EXPECT_TRUE(debugged("Map::createMetaConnSubmap: Invalid layout type."));
    EXPECT_TRUE(debugged("Map::createConn: Cannot create connection."));
    // As it was: the first connection between its ends on the tree submap,
    // no meta-connection object, symbol or submap left.
    auto* conn = static_cast<ConnSymbol*>(first);
    EXPECT_EQ(first->submap_, tree);
    // A successful second request moves the first connection to shadow ends. After this failure it
    // has to be joined to the two icons themselves.
    EXPECT_EQ(conn->endpoint1_, c);
    EXPECT_EQ(conn->endpoint2_, d);
    EXPECT_EQ(m.map->findConnection(c, d), first);
    EXPECT_EQ(m.map->objects_.size(), objectsBefore);
    EXPECT_EQ(m.map->submaps_.size(), submapsBefore);
    // A single "l" shows that the refused connection left no symbol on the tree submap either.
    EXPECT_EQ(labelsOn(tree), (std::vector<std::string>{"C", "D", "l"}));
}

}  // namespace
