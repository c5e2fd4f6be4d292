// Update entries through TrapToMethod: the acceptance test of every table,
// and the methods of the vertex, graph, simple-connection and arc tables
// (the members table's have their own file),
// checked in the model afterwards. Every string a trap carries ends in the
// model or is freed once (the sanitizers see to the rest).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmnotif.h"
#include "gtmreports.h"
#include "gtmtesttext.h"
#include "gtmtrapmethod.h"
#include "nametreefixture.h"
#include "notifqueue.h"

using namespace gtmtest;

namespace {

// The length passed leaves out the terminating zero. The string is made on the heap for a row to
// hold: from there the model takes it or it is released with the entry, so a test must not delete
// it itself.
OctetString* str(const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); }

// Sets the header of an entry and leaves its row untouched. Mask and row are set apart, so a test
// can claim an attribute in the mask and give no value for it, as the null string test does. The
// default binding serves the tables whose rows do not choose their index by the entry's binding.
std::unique_ptr<Entry> trap(tableIds t, gtmNotification n, attributeBitmap mask, nameBinding7603Type b = INVALID_NAME_BINDING) {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(t);
    e->setNotifId(n);
    e->setValidAttributes(mask);
    e->setNameBinding(b);
    return e;
}

// A null buffer is swapped for an empty literal before it reaches the std::string constructor,
// which must not be given a null pointer to read from. This counts on the length being 0 in that
// case.
std::string text(OctetString& s) { return std::string(s.getStrPtr() != nullptr ? s.getStrPtr() : "", s.getLen()); }

// Builds traps for the tests and reads the outcome from the one global name tree, _rootName. Since
// that tree outlives a test, each test must start with no objects and no pending error; SetUp
// clears the error and TearDown empties the tree.
class TrapMethodTest : public ::testing::Test {
protected:
    void SetUp() override { GtmError(0, ""); }
    void TearDown() override { _rootName.removeSubtree(); }

    // The mask must include 0x3, the two index bits for protocol and name, since the name is
    // stored whatever the mask says. Further attributes are set by the caller, each with its own
    // bit.
    std::unique_ptr<Entry> vertex(gtmNotification n, attributeBitmap mask, long protocol, const char* name) {
        auto e = trap(vertexTableId, n, mask, VERTEX_NAME_BINDING);
        e->getRow().vertexEntry.vertexProtocol = protocol;
        e->getRow().vertexEntry.vertexName = str(name);
        return e;
    }
    // Unlike a vertex, a graph has a string for its protocol, so both parts of its index are
    // allocated here and both must be claimed with 0x3.
    std::unique_ptr<Entry> graph(gtmNotification n, attributeBitmap mask, const char* protocol, const char* name) {
        auto e = trap(graphTableId, n, mask, GRAPH_NAME_BINDING);
        e->getRow().graphEntry.graphProtocol = str(protocol);
        e->getRow().graphEntry.graphName = str(name);
        return e;
    }
    // A connection's index has three parts, so its masks start from 0x7: protocol, name and index
    // number. The binding says that the local endpoint is a vertex, which is why the vertex member
    // of the protocol is the one filled.
    std::unique_ptr<Entry> vertexConn(gtmNotification n, attributeBitmap mask, long protocol, const char* name, long index) {
        auto e = trap(simpleConnTableId, n, mask, SIMPLE_CONN_VERTEX_NAME_BINDING);
        simpleConnectionEntryType& r = e->getRow().simpleConnectionEntry;
        r.localEndpointProtocol.vertex = protocol;
        r.localEndpointName = str(name);
        r.simpleConnIndexId = index;
        return e;
    }
    // An arc's index has five parts, mask 0x1F: protocol and name of each end, and the index
    // number. Both ends are vertices of protocol 6 here, so arcs made by this helper differ only
    // by the two names and the number.
    std::unique_ptr<Entry> arcVV(gtmNotification n, attributeBitmap mask, const char* a, const char* z, long index) {
        auto e = trap(arcTableId, n, mask, ARC_VERTEX_VERTEX_NAME_BINDING);
        arcEntryType& r = e->getRow().arcEntry;
        r.aEndpointProtocol.vertex = 6;
        r.zEndpointProtocol.vertex = 6;
        r.aEndpointName = str(a);
        r.zEndpointName = str(z);
        r.arcIndexId = index;
        return e;
    }
    // Takes over the Dn and releases it once the lookup is done, so callers can pass a freshly
    // built one straight in. The object returned still belongs to the tree and must not be
    // deleted. Null means that there is no such object or that it is not a Common7603.
    Common7603* common(Dn* dn) {
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t != nullptr ? dynamic_cast<Common7603*>(t) : nullptr;
    }
    std::string labelOf(Dn* dn) {
        Common7603* c = common(dn);
        if (c == nullptr) return "<none>";
        OctetString s;
        c->handleLabel(GET, s);
        std::string t = text(s);
        s.restart();
        return t;
    }
    // Returns -1 when the object is missing, and also when the GET leaves t unset, so neither can
    // pass for a type.
    int typeOf(Dn* dn) {
        Common7603* c = common(dn);
        int t = -1;
        if (c != nullptr) c->handleType(GET, t);
        return t;
    }

    // Collects the lines the calls report. take() hands over what has come in since the last take,
    // so a test drops older lines with one call before the step it wants to judge.
    GtmReports reports;
};

// One row of the acceptance table: the header of a trap, the index numbers to put in its row and
// the verdict expected.
struct Acceptance {
    const char* name;
    tableIds table;
    gtmNotification notif;
    attributeBitmap mask;
    nameBinding7603Type binding;
    // Each pair is a word number and its value: {3, -1} puts -1 in word 3. Going by word number
    // lets one loop fill the rows of all tables without naming their fields.
    std::vector<std::pair<int, long>> slots;  // index words of the row
    // True asks only for a result other than TRAP_INVALID. The method behind the table may still
    // end with another code, for instance because the object is not there.
    bool accepted;
    bool traced;  // a refusal with the trace line
};

// The model is not emptied between the cases, so an accepted one works on whatever the earlier
// ones left. That does no harm, because only the acceptance verdict is compared, not the objects.
TEST_F(TrapMethodTest, EachTableAcceptsOnlyTheRowsItsIndexNames) {
    const nameBinding7603Type NB = INVALID_NAME_BINDING;
    // The mask decides whether an index word counts. An underlying connection with 0xF claims word
    // 3, so a create with -1 there is refused. 0x3C7 leaves out 0x8 and gives the name bits 0x3C0
    // instead, so a delete with the same -1 is accepted. In the same way 0x17 is the arc index
    // 0x1F less 0x8, the Z name.
    std::vector<Acceptance> cases = {
        {"vertex with protocol and name", vertexTableId, gtmCreate, 0x3, VERTEX_NAME_BINDING, {}, true, false},
        {"vertex with only its protocol", vertexTableId, gtmCreate, 0x1, VERTEX_NAME_BINDING, {}, false, true},
        {"connection of a vertex", simpleConnTableId, gtmDelete, 0x7, SIMPLE_CONN_VERTEX_NAME_BINDING, {{2, 0}}, true, false},
        {"connection with binding 0", simpleConnTableId, gtmCreate, 0x7, GRAPH_NAME_BINDING, {{2, 0}}, false, true},
        {"connection with a negative index", simpleConnTableId, gtmCreate, 0x7, SIMPLE_CONN_VERTEX_NAME_BINDING, {{2, -1}}, false, true},
        {"connection without its index", simpleConnTableId, gtmCreate, 0x3, SIMPLE_CONN_VERTEX_NAME_BINDING, {{2, 0}}, false, true},
        {"underlying connection deleted by its index", ulConnectionTableId, gtmDelete, 0xF, NB, {{2, 0}, {3, 0}}, true, false},
        {"underlying connection deleted by name, negative index", ulConnectionTableId, gtmDelete, 0x3C7, NB, {{2, 0}, {3, -1}}, true, false},
        {"underlying connection with a negative index", ulConnectionTableId, gtmCreate, 0xF, NB, {{2, 0}, {3, -1}}, false, true},
        {"underlying connection with a negative owner", ulConnectionTableId, gtmCreate, 0x3C7, NB, {{2, -1}}, false, true},
        {"attribute change of an underlying connection", ulConnectionTableId, gtmAVC, 0xF, NB, {{2, 0}, {3, 0}}, false, false},
        {"arc", arcTableId, gtmDelete, 0x1F, ARC_VERTEX_VERTEX_NAME_BINDING, {{4, 0}}, true, false},
        {"arc without its Z name", arcTableId, gtmCreate, 0x17, ARC_VERTEX_VERTEX_NAME_BINDING, {{4, 0}}, false, true},
        {"arc with a negative index", arcTableId, gtmCreate, 0x1F, ARC_VERTEX_VERTEX_NAME_BINDING, {{4, -3}}, false, true},
        {"underlying arc created by index", ulArcTableId, gtmCreate, 0x3F, NB, {{4, 0}, {5, 0}}, true, false},
        {"underlying arc changed by index alone", ulArcTableId, gtmAVC, 0x3F, NB, {{4, 0}, {5, 0}}, false, false},
        {"underlying arc changed by name", ulArcTableId, gtmAVC, 0x39DF, NB, {{4, 0}, {5, -1}}, true, false},
        {"state change of an underlying arc", ulArcTableId, gtmStatus, 0x39DF, NB, {{4, 0}}, false, false},
        {"graph", graphTableId, gtmDelete, 0x3, GRAPH_NAME_BINDING, {}, true, false},
        {"state change of a graph", graphTableId, gtmStatus, 0x3, GRAPH_NAME_BINDING, {}, false, false},
        {"member by index", membersTableId, gtmCreate, 0x7, NB, {{2, 0}}, true, false},
        {"member by name", membersTableId, gtmCreate, 0x73, NB, {{2, -1}}, true, false},
        {"member with a negative index", membersTableId, gtmCreate, 0x7, NB, {{2, -1}}, false, true},
        {"member arc by name", maGraphTableId, gtmCreate, 0x3F3, NB, {{2, -1}}, true, false},
        {"member arc with a negative index", maGraphTableId, gtmCreate, 0x7, NB, {{2, -1}}, false, true},
        {"attached arc by name", aaGraphTableId, gtmDelete, 0x3F3, NB, {}, true, false},
        {"attached arc without its index", aaGraphTableId, gtmDelete, 0x3, NB, {}, false, true},
        {"additional graph", addGraphTableId, gtmAVC, 0x7, NB, {{2, 0}}, true, false},
        {"additional graph with a negative index", addGraphTableId, gtmCreate, 0x7, NB, {{2, -1}}, false, true},
        {"additional member by name", addMembersTableId, gtmCreate, 0x703, NB, {{2, -1}}, true, false},
        {"additional member with a negative index", addMembersTableId, gtmCreate, 0x7, NB, {{2, -1}}, false, true},
        {"SAP changed by index", sapTableId, gtmAVC, 0x7, NB, {{2, 0}}, true, false},
        {"SAP by protocol and address", sapTableId, gtmDelete, 0x1B, NB, {{2, -1}}, true, false},
        {"SAP with only the vertex", sapTableId, gtmCreate, 0x3, NB, {}, false, true},
        {"state change of a SAP", sapTableId, gtmStatus, 0x7, NB, {{2, 0}}, false, false},
        {"the unknown table", unknownId, gtmCreate, 0xFFFF, NB, {}, false, false},
        {"every table", allTableId, gtmCreate, 0xFFFF, NB, {}, false, false},
        {"the trap settings", trapGenerationId, gtmSet, 0xFFFF, NB, {}, false, false},
        {"a get on the vertex table", vertexTableId, gtmGet, 0x3, VERTEX_NAME_BINDING, {}, false, false},
    };
    for (const Acceptance& c : cases) {
        auto e = trap(c.table, c.notif, c.mask, c.binding);
        // The slots are another view of the row, so these words land in the index fields of
        // whichever table the case names. They are written before the strings below, which fill
        // other fields.
        for (auto& s : c.slots) e->getRow().slot[s.first].num = s.second;
        // Tables whose methods run get the strings of their index.
        if (c.accepted && c.table == vertexTableId) e->getRow().vertexEntry.vertexName = str("v");
        // A null index string is refused with TRAP_INVALID too, so an accepted row left without
        // its strings would fail for a reason the case is not about.
        if (c.accepted && c.table == graphTableId) {
            e->getRow().graphEntry.graphProtocol = str("1.3");
            e->getRow().graphEntry.graphName = str("g");
        }
        // The binding of the accepted case is the vertex one, so the protocol goes in as a number
        // and only the name is a string.
        if (c.accepted && c.table == simpleConnTableId) {
            e->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
            e->getRow().simpleConnectionEntry.localEndpointName = str("v");
        }
        if (c.accepted && c.table == membersTableId) {
            e->getRow().membersEntry.memberProtocol = str("1.3");
            e->getRow().membersEntry.memberName = str("g");
            // The component is filled only when the mask claims it: 0x73 has bit 0x40, 0x7 has
            // not. An entry releases just the strings its mask gives, so a component name put in
            // the 0x7 row would leak.
            if (c.mask & 0x40) {
                e->getRow().membersEntry.memberNameBinding = VERTEX_NAME_BINDING;
                e->getRow().membersEntry.memberComponentProtocol.vertex = 6;
                e->getRow().membersEntry.memberComponentName = str("v");
            }
        }
        // The single accepted case has mask 0x703, which claims the component, so its name can be
        // set without looking at the mask as is done for the members table.
        if (c.accepted && c.table == addMembersTableId) {
            e->getRow().addMembersEntry.aMemberProtocol = str("1.3");
            e->getRow().addMembersEntry.aMemberName = str("g");
            e->getRow().addMembersEntry.aMemberNameBinding = VERTEX_NAME_BINDING;
            e->getRow().addMembersEntry.aMemberComponentProtocol.vertex = 6;
            e->getRow().addMembersEntry.aMemberComponentName = str("v");
        }
        if (c.accepted && c.table == addGraphTableId) {
            e->getRow().addGraphEntry.addGraphProtocol = str("1.3");
            e->getRow().addGraphEntry.addGraphName = str("g");
        }
        // Only the graph's own strings are given, though 0x3F3 claims the ends of the arc as well.
        // That is enough to get past the acceptance test, and the case asks for no more. The
        // attached arc below is filled the same way.
        if (c.accepted && c.table == maGraphTableId) {
            e->getRow().maGraphEntry.maGraphProtocol = str("1.3");
            e->getRow().maGraphEntry.maGraphName = str("g");
        }
        if (c.accepted && c.table == aaGraphTableId) {
            e->getRow().aaGraphEntry.aaGraphProtocol = str("1.3");
            e->getRow().aaGraphEntry.aaGraphName = str("g");
        }
        // With 0x1B the bit 0x4 is missing, so the -1 in word 2 is not taken as an index and the
        // SAP goes by protocol and address. With 0x7 word 2 counts and holds 0.
        if (c.accepted && c.table == sapTableId) e->getRow().sapEntry.sapVertexName = str("v");
        if (c.accepted && c.table == arcTableId) {
            e->getRow().arcEntry.aEndpointProtocol.vertex = 6;
            e->getRow().arcEntry.zEndpointProtocol.vertex = 6;
            e->getRow().arcEntry.aEndpointName = str("a");
            e->getRow().arcEntry.zEndpointName = str("z");
        }
        // Lines and error of the previous case are dropped here, after the row is built, so that
        // what is compared below comes from this one call.
        reports.take();
        GtmError(0, "");
        int rc = TrapToMethod(*e);
        std::vector<std::string> lines = reports.take();
        if (c.accepted) {
            // The lines of an accepted trap are not compared, since its method may report on its
            // own account.
            EXPECT_NE(gtmCode(TRAP_INVALID), rc) << c.name;
        } else {
            EXPECT_EQ(gtmCode(TRAP_INVALID), rc) << c.name;
            // An untraced refusal must be silent: want stays empty and a single stray line fails
            // the case. A traced one must give exactly one line. So the vertex with mask 0x1
            // reports once, and the state change of a graph reports nothing.
            std::vector<std::string> want;
            if (c.traced) want.push_back("TrapToMethod:  Invalid trap");
            EXPECT_EQ(want, lines) << c.name << "\n" << joined(lines);
        }
    }
}

TEST_F(TrapMethodTest, VertexCreateChangeAndDelete) {
    // Beside the index, 0x4 claims the type, 0x8 the label and 0x100 the icon. Every bit set here
    // has its value put in the row below.
    auto e = vertex(gtmCreate, 0x3 | 0x4 | 0x8 | 0x100, 6, "router-1");
    e->getRow().vertexEntry.type = VERTEX_7603;
    e->getRow().vertexEntry.label = str("first");
    e->getRow().vertexEntry.icon = str("1.3.6.1.9");
    ASSERT_EQ(0, TrapToMethod(*e));
    // The model took the label and icon; the index string was released.
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.vertexName);
    // A string the model has taken must be null in the row. If the pointer stayed, the entry would
    // free it as well when it is destroyed, while the object still uses it.
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.label);
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.icon);
    EXPECT_EQ("first", labelOf(vertexDn(6, "router-1")));

    // A create of an existing vertex overwrites what it carries.
    e = vertex(gtmCreate, 0x3 | 0x8, 6, "router-1");
    e->getRow().vertexEntry.label = str("second");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ("second", labelOf(vertexDn(6, "router-1")));

    // An attribute change of a vertex not there is refused and makes
    // nothing; once the vertex is there it changes it, and one of the same
    // value leaves the label as it was.
    e = vertex(gtmAVC, 0x3 | 0x8 | 0x200, 6, "router-2");
    // The mask also has the state bit 0x200 with no value of interest: an attribute change does
    // not apply states, so the label alone matters here.
    e->getRow().vertexEntry.label = str("new");
    EXPECT_EQ(gtmCode(TRAP_INDEX_NOT_FOUND), TrapToMethod(*e));
    EXPECT_FALSE(has(_rootName, vertexDn(6, "router-2")));
    // Clears the error the refusal left, so that the next result speaks for the next call only.
    GtmError(0, "");
    // Each call needs a new entry. TrapToMethod empties the row of its index string and of the
    // attributes the model takes, so the same entry cannot be sent twice. Assigning to e also
    // destroys the previous entry with whatever it still holds.
    e = vertex(gtmCreate, 0x3, 6, "router-2");
    ASSERT_EQ(0, TrapToMethod(*e));
    e = vertex(gtmAVC, 0x3 | 0x8 | 0x200, 6, "router-2");
    e->getRow().vertexEntry.label = str("new");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ("new", labelOf(vertexDn(6, "router-2")));
    e = vertex(gtmAVC, 0x3 | 0x8, 6, "router-2");
    // An equal value still comes in a string of its own. Whether or not the model swaps it in, one
    // of the two equal strings has to be released, and the label read back must be intact.
    e->getRow().vertexEntry.label = str("new");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ("new", labelOf(vertexDn(6, "router-2")));

    // A state change of a missing vertex makes it.
    e = vertex(gtmStatus, 0x3 | 0x200, 6, "router-3");
    // This is where a state change and an attribute change differ for a vertex: with router-2
    // missing the attribute change gave TRAP_INDEX_NOT_FOUND, while here router-3 is made and the
    // result is 0.
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_TRUE(has(_rootName, vertexDn(6, "router-3")));

    // Deletes: one there, one not (a note, result 0), with extra attributes.
    e = vertex(gtmDelete, 0x3 | 0x8, 6, "router-1");
    // A delete has no use for the label, so it has to be released and not stored anywhere.
    e->getRow().vertexEntry.label = str("ignored");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_FALSE(has(_rootName, vertexDn(6, "router-1")));
    // The same vertex a second time. The row's name must be released on this path too, although no
    // object was found for it.
    e = vertex(gtmDelete, 0x3, 6, "router-1");
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.vertexName);
}

// The mask claims the index, but trap() puts no strings in the row, so the mask alone would let
// these through. The pointers themselves must be looked at before a name is built from them.
TEST_F(TrapMethodTest, ANullIndexStringIsRefusedNotFollowed) {
    auto e = trap(vertexTableId, gtmCreate, 0x3, VERTEX_NAME_BINDING);
    EXPECT_EQ(gtmCode(TRAP_INVALID), TrapToMethod(*e));
    e = trap(graphTableId, gtmDelete, 0x3, GRAPH_NAME_BINDING);
    EXPECT_EQ(gtmCode(TRAP_INVALID), TrapToMethod(*e));
    e = trap(arcTableId, gtmCreate, 0x1F, ARC_VERTEX_VERTEX_NAME_BINDING);
    // The refusals above left an error behind. For the arc any non-zero result will do, as the
    // test does not fix at which stage the null names are noticed.
    GtmError(0, "");
    EXPECT_NE(0, TrapToMethod(*e));
}

TEST_F(TrapMethodTest, AGraphsTypeIsSetOnceAndNeverChangedByATrap) {
    // The graph does not exist yet, and unlike for a vertex an attribute change makes it. 0x4
    // claims the type and 0x800 the label, which for a vertex is 0x8.
    auto e = graph(gtmAVC, 0x3 | 0x4 | 0x800, "1.3.6.1.4.1.9", "campus");
    e->getRow().graphEntry.type = BOX_7603;
    e->getRow().graphEntry.label = str("Campus");
    ASSERT_EQ(0, TrapToMethod(*e));
    // Kept to compare with after the later create, which must not alter it.
    int box = typeOf(graphDn("1.3.6.1.4.1.9", "campus"));
    // A change that makes the graph applies its type.
    EXPECT_EQ(Graph7603TypeToObjectStatusType(BOX_7603), box);
    EXPECT_EQ("Campus", labelOf(graphDn("1.3.6.1.4.1.9", "campus")));
    reports.take();
    // A create for the graph that now exists, with another type. The result is 0 all the same, so
    // the refusal shows only in the reported line and in the type that stays as it was.
    e = graph(gtmCreate, 0x3 | 0x4, "1.3.6.1.4.1.9", "campus");
    e->getRow().graphEntry.type = GRAPH_7603;
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(std::vector<std::string>{"NewGraph:  Invalid trap"}, reports.take());
    EXPECT_EQ(box, typeOf(graphDn("1.3.6.1.4.1.9", "campus")));
    // The root flag 0x400 is an extra attribute on a delete and must not keep the graph from being
    // removed.
    e = graph(gtmDelete, 0x3 | 0x400, "1.3.6.1.4.1.9", "campus");
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_FALSE(has(_rootName, graphDn("1.3.6.1.4.1.9", "campus")));
    EXPECT_EQ(nullptr, e->getRow().graphEntry.graphProtocol);
}

// The layout, location, background and root flag a graph trap carries come
// back in the graph's reply; the root flag sends the label to the root
// information rather than to holding graphs.
TEST_F(TrapMethodTest, AGraphsLayoutAndRootFlagReachTheModelAndTheReply) {
    struct Reply {
        attributeBitmap mask;
        long layout, root;
        std::string user, location, background, label;
        bool operator==(const Reply& o) const {
            return mask == o.mask && layout == o.layout && root == o.root && user == o.user &&
                   location == o.location && background == o.background && label == o.label;
        }
    };
    // Asks as a get would, but calls GetGraph directly with the object found in the tree. If no
    // list comes back, the result has mask 0 and both numbers -1, which no expected reply here
    // matches.
    auto reply = [&]() {
        auto q = graph(gtmGet, 0x3, "1.3.6.1.4.1.9", "campus");
        Dn* dn = graphDn("1.3.6.1.4.1.9", "campus");
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        Reply out{0, -1, -1, "", "", "", ""};
        EntryLst* l = GetGraph(*q, t);
        if (l == nullptr) return out;
        Entry* e = static_cast<Entry*>(l->getFirst());
        const graphEntryType& r = e->getRow().graphEntry;
        attributeBitmap m = e->getValidAttributes();
        // The mask bit is tested before the pointer is followed, because a string the reply does
        // not claim need not be there.
        auto txt = [&](attributeBitmap bit, OctetString* s) { return (m & bit) ? text(*s) : std::string("<none>"); };
        // 0xFFC drops the index bits 0x3, which are the same in each reply, and keeps the
        // attribute bits under 0x1000.
        out = {m & 0xFFC, (m & 0x8) ? static_cast<long>(r.layoutAlgorithm) : -1,
               (m & 0x400) ? static_cast<long>(r.isRoot) : -1, txt(0x10, r.userDefinedLayout),
               txt(0x20, r.graphLocation), txt(0x40, r.backgroundMap), txt(0x800, r.label)};
        // Both e and r point into this list, so everything has been copied to out by now and
        // neither may be used afterwards.
        CleanEntryLst(l);
        return out;
    };
    // Reads the label held in the graph's additional information, which is kept apart from the
    // graph's own label. Call it only while the campus graph exists, since g is used without a
    // test for null.
    auto rootLabels = [&]() {
        Dn* dn = graphDn("1.3.6.1.4.1.9", "campus");
        auto* g = dynamic_cast<Graph7603*>(_rootName.getInstance(dn));
        releaseDn(dn);
        std::vector<std::string> out;
        ObjectLstSet lent;
        g->handleGraphAddInfo(GET, lent);
        for (ObjectListElement* c = lent.firstCell(); c != nullptr; c = c->next) {
            auto* el = static_cast<AddInfoElement*>(c->elementPtr);
            out.push_back((el->flags & ADDINFO_ROOT_LABEL) ? text(el->rootLabel) : "<none>");
        }
        lent.restart();
        return out;
    };

    // The bits add up to 0xC7F. Less the index bits 0x3 that is 0xC7C, the mask the reply is
    // expected to show: each attribute given comes back and no other.
    auto e = graph(gtmCreate, 0x3 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x400 | 0x800, "1.3.6.1.4.1.9", "campus");
    graphEntryType& r = e->getRow().graphEntry;
    r.type = GRAPH_7603;
    r.layoutAlgorithm = 3;
    r.userDefinedLayout = str("grid");
    r.graphLocation = str("hall 2");
    r.backgroundMap = str("campus.gif");
    r.isRoot = TRUE_7603;
    r.label = str("Campus");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ((Reply{0xC7C, 3, TRUE_7603, "grid", "hall 2", "campus.gif", "Campus"}), reply());
    EXPECT_EQ(std::vector<std::string>{"Campus"}, rootLabels());

    // A change replaces the texts, never the layout algorithm; a root's
    // new label reaches its root information.
    reports.take();
    e = graph(gtmAVC, 0x3 | 0x8 | 0x20 | 0x800, "1.3.6.1.4.1.9", "campus");
    // The result is 0 and the location and label are applied although this value is turned down.
    // One refused attribute is reported and skipped; it does not stop the rest of the trap.
    e->getRow().graphEntry.layoutAlgorithm = 5;
    e->getRow().graphEntry.graphLocation = str("hall 3");
    e->getRow().graphEntry.label = str("Main campus");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(std::vector<std::string>{"GraphVariableValueChange:  Invalid trap"}, reports.take());
    EXPECT_EQ((Reply{0xC7C, 3, TRUE_7603, "grid", "hall 3", "campus.gif", "Main campus"}), reply());
    EXPECT_EQ(std::vector<std::string>{"Main campus"}, rootLabels());

    // Once no root, a new label leaves the root information as it was.
    e = graph(gtmAVC, 0x3 | 0x400 | 0x800, "1.3.6.1.4.1.9", "campus");
    // Flag and label come in one trap. The root information must still read "Main campus"
    // afterwards, so the flag has to take effect before the label is applied; the other way round
    // the new label would reach it.
    e->getRow().graphEntry.isRoot = FALSE_7603;
    e->getRow().graphEntry.label = str("Old campus");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(FALSE_7603, reply().root);
    EXPECT_EQ("Old campus", reply().label);
    EXPECT_EQ(std::vector<std::string>{"Main campus"}, rootLabels());

    // Values the model refuses leave what it had.
    e = graph(gtmAVC, 0x3 | 0x400, "1.3.6.1.4.1.9", "campus");
    // 7 is neither of the two flag values. The result does not show the refusal, so the flag is
    // read back.
    e->getRow().graphEntry.isRoot = 7;
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(FALSE_7603, reply().root);
    e = graph(gtmCreate, 0x3 | 0x8, "1.3.6.1.4.1.9", "lab");
    // Here the refused value comes with a create. The graph must still be made, and it has layout
    // 1 rather than 10.
    e->getRow().graphEntry.layoutAlgorithm = 10;
    EXPECT_EQ(0, TrapToMethod(*e));
    Dn* lab = graphDn("1.3.6.1.4.1.9", "lab");
    auto* g = dynamic_cast<Graph7603*>(_rootName.getInstance(lab));
    releaseDn(lab);
    ASSERT_NE(nullptr, g);
    // Starts at 0, so the 1 expected below can only have come from the GET.
    int layout = 0;
    g->handleLayoutAlgorithm(GET, layout);
    EXPECT_EQ(1, layout);
}

TEST_F(TrapMethodTest, AConnectionsPartnerIsSetAndRemoved) {
    // 0x10 is the label and 0xE0 the whole partner: 0x20 its binding, 0x40 its protocol, 0x80 its
    // name. A partner is set only when the three come together.
    auto e = vertexConn(gtmCreate, 0x7 | 0x10 | 0xE0, 6, "router-1", 0);
    simpleConnectionEntryType& r = e->getRow().simpleConnectionEntry;
    r.label = str("port 0");
    r.connectionNameBinding = VERTEX_NAME_BINDING;
    r.connectionPartnerProtocol.vertex = 6;
    r.connectionPartnerName = str("router-2");
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(nullptr, r.localEndpointName);
    EXPECT_EQ(nullptr, r.connectionPartnerName);
    // Nothing made router-2 before. Naming it as a partner is enough to bring the vertex into the
    // tree.
    EXPECT_TRUE(has(_rootName, vertexDn(6, "router-2")));
    EXPECT_EQ("port 0", labelOf(connOfVertexDn(6, "router-1", 0)));
    // Looks the connection up afresh on each call. Null stands for no partner and also for no
    // connection. The partner Dn is only looked at and not released, unlike the one built here for
    // the lookup.
    auto partnerOf = [&]() -> Dn* {
        Dn* dn = connOfVertexDn(6, "router-1", 0);
        SimpleConnection7603* c = dynamic_cast<SimpleConnection7603*>(_rootName.getInstance(dn));
        releaseDn(dn);
        Dn* p = nullptr;
        if (c != nullptr) c->handlePartnerEndpoint(GET, p);
        return p;
    };
    ASSERT_NE(nullptr, partnerOf());
    EXPECT_EQ(VERTEX_NAME_BINDING, partnerOf()->nameBinding);

    // Partner protocol 0 of a vertex on an existing connection removes it.
    e = vertexConn(gtmAVC, 0x7 | 0x60, 6, "router-1", 0);
    e->getRow().simpleConnectionEntry.connectionNameBinding = VERTEX_NAME_BINDING;
    // The mask 0x60 gives binding and protocol without a name: for a removal no name is needed.
    // The connection itself stays, only its partner goes.
    e->getRow().simpleConnectionEntry.connectionPartnerProtocol.vertex = 0;
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(nullptr, partnerOf());

    // A partial partner leaves the partner alone.
    e = vertexConn(gtmAVC, 0x7 | 0x80, 6, "router-1", 0);
    // 0x80 gives a name with neither binding nor protocol, so it cannot be told what it names. The
    // string is not taken and is released with the entry.
    e->getRow().simpleConnectionEntry.connectionPartnerName = str("stays in the row");
    EXPECT_EQ(0, TrapToMethod(*e));

    e = vertexConn(gtmStatus, 0x7 | 0x800, 6, "router-1", 0);
    EXPECT_EQ(0, TrapToMethod(*e));
    e = vertexConn(gtmDelete, 0x7 | 0x20, 6, "router-1", 0);
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_FALSE(has(_rootName, connOfVertexDn(6, "router-1", 0)));
}

TEST_F(TrapMethodTest, AnArcsDetailsAreMadeWithTheirPartnerAndRemovedByMinusOne) {
    // 0x40 is the label, and 0x180 the details of the two ends: 0x80 for A, 0x100 for Z.
    auto e = arcVV(gtmCreate, 0x1F | 0x40 | 0x180, "a", "z", 0);
    arcEntryType& r = e->getRow().arcEntry;
    r.label = str("a-z");
    // A details index is the number of a connection at that end: 0 asks for connection 0 of vertex
    // "a". -1 says that the end has no details, so nothing is made for "z".
    r.aDetailsIndexId = 0;
    r.zDetailsIndexId = -1;
    ASSERT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ(nullptr, r.aEndpointName);
    EXPECT_EQ("a-z", labelOf(arcVVDn(6, "a", 6, "z", 0)));
    // Finds the arc again on each use instead of keeping a pointer across the traps.
    auto arcOf = [&]() {
        Dn* dn = arcVVDn(6, "a", 6, "z", 0);
        Arc7603* a = dynamic_cast<Arc7603*>(_rootName.getInstance(dn));
        releaseDn(dn);
        return a;
    };
    ASSERT_NE(nullptr, arcOf());
    Dn* details = nullptr;
    // The GET gives the name of a connection, not the connection itself, so the binding is the one
    // for a connection of a vertex.
    arcOf()->handleADetails(GET, details);
    ASSERT_NE(nullptr, details);
    EXPECT_EQ(SIMPLE_CONN_VERTEX_NAME_BINDING, details->nameBinding);
    // The details connection was made with the Z end as its partner.
    Dn* dn = connOfVertexDn(6, "a", 0);
    // Only the arc was asked for, so finding this connection shows that the details index made it.
    SimpleConnection7603* c = dynamic_cast<SimpleConnection7603*>(_rootName.getInstance(dn));
    releaseDn(dn);
    ASSERT_NE(nullptr, c);
    Dn* partner = nullptr;
    c->handlePartnerEndpoint(GET, partner);
    ASSERT_NE(nullptr, partner);
    EXPECT_EQ(VERTEX_NAME_BINDING, partner->nameBinding);

    e = arcVV(gtmAVC, 0x1F | 0x80, "a", "z", 0);
    // Only A's bit 0x80 is in the mask, so -1 here takes away the details of that end alone.
    e->getRow().arcEntry.aDetailsIndexId = -1;
    ASSERT_EQ(0, TrapToMethod(*e));
    // Set back to null first, or the name from the earlier GET would still be there if this GET
    // leaves the variable alone.
    details = nullptr;
    arcOf()->handleADetails(GET, details);
    EXPECT_EQ(nullptr, details);

    e = arcVV(gtmStatus, 0x1F | 0x1000 | 0x40, "a", "z", 0);
    // With a state change only the states count, here 0x1000. The label is claimed by 0x40 as
    // well, but must be dropped and not stored.
    e->getRow().arcEntry.label = str("ignored by a state change");
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_EQ("a-z", labelOf(arcVVDn(6, "a", 6, "z", 0)));
    e = arcVV(gtmDelete, 0x1F, "a", "z", 0);
    EXPECT_EQ(0, TrapToMethod(*e));
    EXPECT_FALSE(has(_rootName, arcVVDn(6, "a", 6, "z", 0)));
}

}  // namespace

namespace {

// The states a row gives reach the model on a create and a state change,
// not on an attribute change, and come back in the row's get reply; a
// vertex's owner and location too.
TEST_F(TrapMethodTest, StatesOwnerAndLocationReachTheModelAndTheReplies) {
    // The notification queue must be set up before the loop, since SendNotif is used to look at
    // what the state changes queue.
    InitNotifTable();
    // Sends what is queued and returns it as text. The stream is taken away again inside the
    // callback, before the captured file is closed. Calling it and dropping the result simply
    // empties the queue.
    auto flushed = [] {
        return captured([](FILE* f) {
            setSentStream(f);
            SendNotif();
            setSentStream(nullptr);
        });
    };
    // What differs between the three tables: how to build a trap, where the states start in the
    // mask, how to name the object and which function answers a get.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Entry>(gtmNotification, attributeBitmap)> make;
        // For a vertex 0x200, so its four states are 0x200, 0x400, 0x800 and 0x1000; together
        // 0x200 * 0xF = 0x1E00.
        attributeBitmap first;  // the operational state's bit; the others follow it
        std::function<Dn*()> dn;
        EntryLst* (*get)(Entry&, Top*);
    };
    std::vector<Case> cases = {
        {"vertex", [&](gtmNotification n, attributeBitmap m) { return vertex(n, 0x3 | m, 6, "r1"); }, 0x200,
         [] { return vertexDn(6, "r1"); }, GetVertex},
        {"connection", [&](gtmNotification n, attributeBitmap m) { return vertexConn(n, 0x7 | m, 6, "r1", 2); }, 0x800,
         [] { return connOfVertexDn(6, "r1", 2); }, GetSimpleConnection},
        {"arc", [&](gtmNotification n, attributeBitmap m) { return arcVV(n, 0x1F | m, "r1", "r2", 0); }, 0x1000,
         [] { return arcVVDn(6, "r1", 6, "r2", 0); }, GetArc},
    };
    // Slots of the four states in each row.
    auto states = [](Entry& e) -> std::vector<gtmFixed*> {
        // The pointers returned go into this entry's row and are dead once the entry is. After
        // each assignment to e they have to be fetched again. Their order must follow the order of
        // the mask bits.
        rowType& r = e.getRow();
        switch (e.getTableId()) {
        case vertexTableId:
            return {&r.vertexEntry.operationalState, &r.vertexEntry.unknownStatus, &r.vertexEntry.availabilityStatus,
                    &r.vertexEntry.alarmStatus};
        case simpleConnTableId:
            return {&r.simpleConnectionEntry.operationalState, &r.simpleConnectionEntry.unknownStatus,
                    &r.simpleConnectionEntry.availabilityStatus, &r.simpleConnectionEntry.alarmStatus};
        default:
            return {&r.arcEntry.operationalState, &r.arcEntry.unknownStatus, &r.arcEntry.availabilityStatus,
                    &r.arcEntry.alarmStatus};
        }
    };
    // Works on a copy of like, so the same index entry can serve each get of the loop. An empty
    // result means that no reply came back.
    auto reply = [&](const Case& c, Entry& like) {
        std::vector<gtmFixed> out;
        Entry q(like);
        q.setNotifId(gtmGet);
        Dn* dn = c.dn();
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        EntryLst* l = c.get(q, t);
        if (l == nullptr) return out;
        Entry* e = static_cast<Entry*>(l->getFirst());
        // Bit first << i belongs to state i; a state the reply does not claim is recorded as -1.
        for (int i = 0; i < 4; i++)
            out.push_back((e->getValidAttributes() & (c.first << i)) ? *states(*e)[i] : -1);
        // Two more values for a vertex: its owner, and the length of its location instead of the
        // text, so that all fit in one list of numbers.
        if (e->getTableId() == vertexTableId) {
            out.push_back((e->getValidAttributes() & 0x10) ? e->getRow().vertexEntry.vertexMine : -1);
            out.push_back((e->getValidAttributes() & 0x20) ? static_cast<gtmFixed>(e->getRow().vertexEntry.vertexLocation->getLen()) : -1);
        }
        CleanEntryLst(l);
        return out;
    };
    for (const Case& c : cases) {
        attributeBitmap all = c.first * 0xF;
        auto e = c.make(gtmCreate, all);
        std::vector<gtmFixed*> s = states(*e);
        *s[0] = DISABLED_7603;
        *s[1] = TRUE_7603;
        *s[2] = 0x5;
        *s[3] = 0x2;
        bool isVertex = e->getTableId() == vertexTableId;
        if (isVertex) {
            // The mask is widened after the entry was built: 0x10 claims the owner, 0x20 the
            // location.
            e->setValidAttributes(e->getValidAttributes() | 0x10 | 0x20);
            e->getRow().vertexEntry.vertexMine = 2;
            e->getRow().vertexEntry.vertexLocation = str("room 4");
        }
        // Carries the index alone and is kept apart from e, whose index strings are gone once the
        // trap has run.
        auto like = c.make(gtmGet, 0);
        ASSERT_EQ(0, TrapToMethod(*e)) << c.name;
        std::vector<gtmFixed> want = {DISABLED_7603, TRUE_7603, 0x5, 0x2};
        // The owner 2, and 6 for the length of "room 4".
        if (isVertex) want.insert(want.end(), {2, 6});
        EXPECT_EQ(want, reply(c, *like)) << c.name;

        // An attribute change carrying states leaves them as they are.
        e = c.make(gtmAVC, all);
        // The assignment above freed the entry the old pointers led into.
        s = states(*e);
        *s[0] = ENABLED_7603;
        *s[1] = FALSE_7603;
        *s[2] = 0;
        *s[3] = 0;
        ASSERT_EQ(0, TrapToMethod(*e)) << c.name;
        EXPECT_EQ(want, reply(c, *like)) << c.name;

        // A state change sets each state it gives, one at a time too; the
        // object's builders send it as a status entry.
        flushed();
        e = c.make(gtmStatus, all);
        s = states(*e);
        *s[0] = ENABLED_7603;
        *s[1] = FALSE_7603;
        *s[2] = 0x1;
        *s[3] = 0;
        ASSERT_EQ(0, TrapToMethod(*e)) << c.name;
        // The queue was emptied just before the state change, so this holds only what that change
        // queued and nothing of the create.
        std::string sent = flushed();
        EXPECT_NE(std::string::npos, sent.find("Status Notification")) << c.name << "\n" << sent;
        EXPECT_NE(std::string::npos, sent.find("OperationalState: 2")) << c.name << "\n" << sent;
        want[0] = ENABLED_7603;
        want[1] = FALSE_7603;
        want[2] = 0x1;
        want[3] = 0;
        EXPECT_EQ(want, reply(c, *like)) << c.name;
        // Alarm status alone: for a vertex 0x200 << 3 is 0x1000. The other three must keep the
        // values of the state change before.
        e = c.make(gtmStatus, c.first << 3);
        *states(*e)[3] = 0x10;
        ASSERT_EQ(0, TrapToMethod(*e)) << c.name;
        want[3] = 0x10;
        EXPECT_EQ(want, reply(c, *like)) << c.name;
        // A value the model cannot hold is refused and changes nothing.
        e = c.make(gtmStatus, c.first);
        *states(*e)[0] = 7;
        // The result is not looked at; what counts is that 7 as operational state leaves all four
        // states as they were.
        TrapToMethod(*e);
        EXPECT_EQ(want, reply(c, *like)) << c.name;
    }
    // Empties the queue so that no entry of this test reaches a later one.
    resetNotifQueue();
}

}  // namespace
