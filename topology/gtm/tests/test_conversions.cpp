// Status conversions both ways and the spread of names into index fields.
#include <gtest/gtest.h>

#include <cstdint>

#include "gtmconv.h"
#include "gtmreports.h"
#include "nametreefixture.h"

using namespace gtmtest;

namespace {

// Each number is stored as the element pointer itself, so there is nothing to free per element and
// 0 is stored as a null pointer. The caller deletes the set.
ObjectLstSet* listOf(std::initializer_list<intptr_t> v) {
    ObjectLstSet* s = new ObjectLstSet;
    for (intptr_t x : v) s->append(reinterpret_cast<void*>(x));
    return s;
}

// The walk ends at a null cell, not at a null elementPtr, because a stored 0 is a valid item that
// looks like a null pointer.
std::vector<intptr_t> items(const ObjectLstSet* s) {
    std::vector<intptr_t> out;
    for (ObjectListElement* c = s->firstCell(); c != nullptr; c = c->next)
        out.push_back(reinterpret_cast<intptr_t>(c->elementPtr));
    return out;
}

// A value v in the list sets bit v: {1, 5} gives 2 + 32 = 34 and {0, 4} gives 1 + 16 = 17. One
// value out of range voids the whole mask, so {1, 9} gives 0 and not 2. The ranges differ: 5 is
// good as an availability status but refused as an alarm status.
TEST(StatusConversions, ListsToMasks) {
    struct Case {
        bool alarm;
        std::initializer_list<intptr_t> list;
        int mask;
        const char* report;  // null: none
    } cases[] = {
        {false, {1, 5}, 34, nullptr},
        {false, {}, 0, nullptr},
        {false, {0, 1, 2, 3, 4, 5, 6, 7}, 255, nullptr},
        {false, {1, 9}, 0, "convType: _aSToAS7603:  GTM Internal Error"},
        {false, {-1}, 0, "convType: _aSToAS7603:  GTM Internal Error"},
        {true, {0, 4}, 17, nullptr},
        {true, {5}, 0, "convType: _alSToAlS7603:  GTM Internal Error"},
        {true, {2, 7, 1}, 0, "convType: _alSToAlS7603:  GTM Internal Error"},
    };
    GtmReports reports;
    for (const Case& c : cases) {
        ObjectLstSet* l = listOf(c.list);
        int m =
            c.alarm ? AlarmStatusTypeToAlarmStatus7603Type(*l) : AvailabilityStatusTypeToAvailabilityStatus7603Type(*l);
        EXPECT_EQ(c.mask, m);
        std::vector<std::string> expected;
        if (c.report != nullptr) expected.push_back(c.report);
        // Comparing the whole list also shows that a good case writes no line and a bad one
        // exactly one, even when the bad value is followed by a good one as in {2, 7, 1}. Taking
        // the lines in each round keeps them from counting against the next case.
        EXPECT_EQ(expected, reports.take());
        delete l;
    }
}

// This direction has no range check: 0x300 lists 8 and 9, although 9 is refused on the way back to
// a mask. Bits come out in ascending order, and the sign bit of a negative mask gives just 31.
TEST(StatusConversions, MasksToListsListEveryBit) {
    struct Case {
        int mask;
        std::vector<intptr_t> list;
    } cases[] = {
        {0, {}}, {3, {0, 1}}, {static_cast<int>(0x80000000u), {31}}, {0x300, {8, 9}}, {0x81, {0, 7}},
    };
    for (const Case& c : cases) {
        // Both converters are held to the same table, since neither limits the bits to the values
        // its type defines.
        for (bool alarm : {false, true}) {
            ObjectLstSet* s = alarm ? AlarmStatus7603TypeToAlarmStatusType(c.mask)
                                    : AvailabilityStatus7603TypeToAvailabilityStatusType(c.mask);
            // A mask of 0 must give an empty set, not null. The assertion also stops the test
            // before items() would follow a null pointer.
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(c.list, items(s)) << std::hex << c.mask;
            delete s;
        }
    }
    // Round trip within the valid range: 3 becomes {0, 1}, which becomes 3 again.
    ObjectLstSet* back = AvailabilityStatus7603TypeToAvailabilityStatusType(3);
    EXPECT_EQ(3, AvailabilityStatusTypeToAvailabilityStatus7603Type(*back));
    delete back;
}

// Towards the 7603 types, a value out of range gives a fallback and a report: state 7 becomes
// DISABLED_7603 with one line. In the other direction the fallback is silent: 0 gives 3 for the
// unknown status, 2 for the state and 5 for an arc. The same input can be good for one object type
// and bad for another, as 4 is for a graph and a vertex.
TEST(StatusConversions, SingleValues) {
    GtmReports reports;
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer, and their
        // casts let converters with different enum types share one table.
        int (*f)(int);
        int in, out;
        const char* report;
    } cases[] = {
        {"unknown 0", [](int v) { return UnknownStatusTypeToUnknownStatus7603Type(v); }, 0, FALSE_7603, nullptr},
        {"unknown 1", [](int v) { return UnknownStatusTypeToUnknownStatus7603Type(v); }, 1, TRUE_7603, nullptr},
        {"unknown 2", [](int v) { return UnknownStatusTypeToUnknownStatus7603Type(v); }, 2, TRUE_7603,
         "convType: _uSToUs7603:  GTM Internal Error"},
        {"7603 unknown true", [](int v) { return UnknownStatus7603TypeToUnknownStatusType(v); }, 1, 1, nullptr},
        {"7603 unknown false", [](int v) { return UnknownStatus7603TypeToUnknownStatusType(v); }, 2, 0, nullptr},
        {"7603 unknown 0", [](int v) { return UnknownStatus7603TypeToUnknownStatusType(v); }, 0, 3, nullptr},
        {"state 0", [](int v) { return static_cast<int>(OperationalStateTypeToOperationalState7603Type(v)); }, 0,
         DISABLED_7603, nullptr},
        {"state 1", [](int v) { return static_cast<int>(OperationalStateTypeToOperationalState7603Type(v)); }, 1,
         ENABLED_7603, nullptr},
        {"state 7", [](int v) { return static_cast<int>(OperationalStateTypeToOperationalState7603Type(v)); }, 7,
         DISABLED_7603, "convType: _oSToOs7603:  GTM Internal Error"},
        {"7603 state 0",
         [](int v) { return OperationalState7603TypeToOperationalStateType(static_cast<operationalState7603Type>(v)); },
         0, 2, nullptr},
        {"7603 state enabled",
         [](int v) { return OperationalState7603TypeToOperationalStateType(static_cast<operationalState7603Type>(v)); },
         2, 1, nullptr},
        {"box graph", [](int v) { return static_cast<int>(ObjectStatusTypeToGraph7603Type(v)); }, 4, BOX_7603, nullptr},
        {"box back", [](int v) { return Graph7603TypeToObjectStatusType(static_cast<graph7603Type>(v)); }, 4, 4,
         nullptr},
        {"graph 5", [](int v) { return static_cast<int>(ObjectStatusTypeToGraph7603Type(v)); }, 5, GRAPH_7603,
         "ObjectStatusTypeToGraph7603Type:  GTM Internal Error"},
        {"vertex 4", [](int v) { return static_cast<int>(ObjectStatusTypeToVertex7603Type(v)); }, 4, VERTEX_7603,
         "ObjectStatusTypeToVertex7603Type:  GTM Internal Error"},
        {"vertex 2", [](int v) { return static_cast<int>(ObjectStatusTypeToVertex7603Type(v)); }, 2, 2, nullptr},
        {"7603 vertex 4", [](int v) { return Vertex7603TypeToObjectStatusType(static_cast<vertex7603Type>(v)); }, 4, 5,
         nullptr},
        {"conn 0", [](int v) { return static_cast<int>(ObjectStatusTypeToSimpleConn7603Type(v)); }, 0, 3,
         "ObjectStatusTypeToSimpleConn7603Type:  GTM Internal Error"},
        {"7603 conn 1", [](int v) { return SimpleConn7603TypeToObjectStatusType(static_cast<simpleConn7603Type>(v)); },
         1, 1, nullptr},
        {"arc 9", [](int v) { return static_cast<int>(ObjectStatusTypeToArc7603Type(v)); }, 9, 3,
         "ObjectStatusTypeToArc7603Type:  GTM Internal Error"},
        {"7603 arc 0", [](int v) { return Arc7603TypeToObjectStatusType(static_cast<arc7603Type>(v)); }, 0, 5, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, c.f(c.in)) << c.what;
        std::vector<std::string> expected;
        if (c.report != nullptr) expected.push_back(c.report);
        // Checked for every row, so a silent fallback that began to write a report would fail here
        // too.
        EXPECT_EQ(expected, reports.take()) << c.what;
    }
}

// The spread functions return 0 and fill the fields, or return 12 for a name of a kind they do not
// take. The protocol comes out as a text pointer for a graph and as a number for a vertex, and the
// binding tells the caller which member to read.
TEST(NameSpread, IndexFieldsOfEachTable) {
    GtmReports reports;
    // An arc from a graph to a vertex covers both forms of the protocol in one call.
    Dn* arc = arcGVDn("1.3.6", "A", 6, "Z", 5);
    endpointProtocol7603Type ap, zp;
    OctetString *an = nullptr, *zn = nullptr;
    long index = 0, binding = 0;
    // Fatal on failure, because ap and zp have no initial value and are read next.
    ASSERT_EQ(0, DnToIndexArcTable(arc, &ap, &an, &zp, &zn, &index, &binding));
    EXPECT_EQ(arc->udn.arcGraphVertex->aArc.protocol, ap.graph) << "the pointers, not copies";
    // The name outputs are compared by address too: they belong to the Dn and are valid only as
    // long as it is.
    EXPECT_EQ(arc->udn.arcGraphVertex->aArc.name, an);
    EXPECT_EQ(6, zp.vertex);
    EXPECT_EQ(arc->udn.arcGraphVertex->zArc.name, zn);
    EXPECT_EQ(5, index);
    EXPECT_EQ(ARC_GRAPH_VERTEX_NAME_BINDING, binding);

    // A graph name is refused by the arc function and nothing is written.
    Dn* graph = graphDn("1.3.6", "G");
    // A marker address that is compared but never followed. With null instead, a function that
    // cleared its output could not be told from one that left it alone.
    OctetString* untouched = reinterpret_cast<OctetString*>(0x1);
    an = untouched;
    EXPECT_EQ(12, DnToIndexArcTable(graph, &ap, &an, &zp, &zn, &index, &binding));
    EXPECT_EQ(untouched, an);
    // A name of the wrong kind is refused without a line, whereas the null name below is refused
    // with one.
    EXPECT_EQ("", joined(reports.take()));
    EXPECT_EQ(12, DnToIndexArcTable(nullptr, &ap, &an, &zp, &zn, &index, &binding));
    EXPECT_EQ(std::vector<std::string>{"DnToIndexArcTable:  GTM Internal Error"}, reports.take());

    // Component and partner fields take a graph or a vertex.
    long b = -1;
    endpointProtocol7603Type p;
    OctetString* n = nullptr;
    EXPECT_EQ(0, DnToComponentMembersTable(graph, &p, &n, &b));
    EXPECT_EQ(GRAPH_NAME_BINDING, b);
    EXPECT_EQ(graph->udn.graph->protocol, p.graph);
    Dn* vertex = vertexDn(7, "V");
    EXPECT_EQ(0, DnToConnectionPartnerTable(vertex, &p, &n, &b));
    EXPECT_EQ(VERTEX_NAME_BINDING, b);
    EXPECT_EQ(7, p.vertex);
    EXPECT_EQ(12, DnToConnectionPartnerTable(arc, &p, &n, &b));
    EXPECT_EQ(12, DnToConnectionPartnerTable(nullptr, &p, &n, &b));
    // Covers the two refusals above, the arc and the null name. It also empties the reports, so
    // the next check sees only the line of the component function.
    EXPECT_EQ("", joined(reports.take())) << "the partner function refuses no name silently";
    EXPECT_EQ(12, DnToComponentMembersTable(nullptr, &p, &n, &b));
    EXPECT_EQ(std::vector<std::string>{"DnToComponentMembersTable:  GTM Internal Error"}, reports.take());

    // Index numbers.
    long id = 0;
    // A name without an index number gives 12 and no name at all gives 0, but both set the id to
    // -1. The id is put to 0 before each call so that the -1 must come from that call.
    EXPECT_EQ(12, DnToIndexId(vertex, &id));
    EXPECT_EQ(-1, id);
    id = 0;
    EXPECT_EQ(0, DnToIndexId(nullptr, &id));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(0, DnToIndexId(arc, &id));
    EXPECT_EQ(5, id);
    Dn* conn = connOfVertexDn(6, "V", 3);
    EXPECT_EQ(0, DnToIndexSimpleConnTable(conn, &p, &n, &id, &b));
    EXPECT_EQ(3, id);
    EXPECT_EQ(SIMPLE_CONN_VERTEX_NAME_BINDING, b);
    Dn* sap = sapDn(9, "addr");
    OctetString* addr = nullptr;
    EXPECT_EQ(0, DnToIndexSapTable(sap, &id, &addr));
    // For a service access point the id receives the protocol number, 9 here, not an index.
    EXPECT_EQ(9, id);
    EXPECT_EQ(sap->udn.sap->address, addr);
    // A sap name is also a number and a text, yet the vertex function refuses it: the kind of name
    // decides, not its shape.
    EXPECT_EQ(12, DnToIndexVertexTable(sap, &id, &addr));
    // Released last, since an, zn, n and addr have pointed into these names.
    for (Dn* d : {arc, graph, vertex, conn, sap}) releaseDn(d);
}

// Splits an arc's binding into the bindings of its A and Z ends. A connection's binding gives 12,
// and so does an arc binding that leaves one end open, even though its other end is known.
TEST(NameSpread, ArcBindingEnds) {
    struct Case {
        nameBinding7603Type b;
        int rc;
        nameBinding7603Type a, z;
    } cases[] = {
        {ARC_GRAPH_GRAPH_NAME_BINDING, 0, GRAPH_NAME_BINDING, GRAPH_NAME_BINDING},
        {ARC_GRAPH_VERTEX_NAME_BINDING, 0, GRAPH_NAME_BINDING, VERTEX_NAME_BINDING},
        {ARC_VERTEX_GRAPH_NAME_BINDING, 0, VERTEX_NAME_BINDING, GRAPH_NAME_BINDING},
        {ARC_VERTEX_VERTEX_NAME_BINDING, 0, VERTEX_NAME_BINDING, VERTEX_NAME_BINDING},
        {SIMPLE_CONN_VERTEX_NAME_BINDING, 12, INVALID_NAME_BINDING, INVALID_NAME_BINDING},
        {ARC_GRAPH_DONT_CARE_NAME_BINDING, 12, INVALID_NAME_BINDING, INVALID_NAME_BINDING},
    };
    for (const Case& c : cases) {
        // Both ends start invalid in each round, so a result left from an earlier case cannot pass
        // for this one. The refused cases expect to find them still invalid.
        nameBinding7603Type a = INVALID_NAME_BINDING, z = INVALID_NAME_BINDING;
        EXPECT_EQ(c.rc, ConvArcNameBinding(c.b, &a, &z)) << c.b;
        EXPECT_EQ(c.a, a) << c.b;
        EXPECT_EQ(c.z, z) << c.b;
    }
}

}  // namespace
