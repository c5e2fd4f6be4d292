// Protocol names and field names from the seed protocol mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "qztest.h"
#include "qzwdb.h"
#include "vadodebug.h"
#include "vadoint.h"
#include "vadoprotocol.h"

namespace {

// Checks protocol and field names against the seed mapping, then the graph API's status mapping,
// endpoint ordering, record conversions and error checks. The fixture writes the mapping file and
// loads the shared protocol tables for each test, and releases them afterwards. Only the name
// tests use it; the others are plain tests that set up their own records and error codes.
class ProtocolNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has to be in place before initStatics, which reads it only while no tree is
        // loaded.
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        Protocol::initStatics();
        // Without the table every name would come out empty, so the test stops here rather than
        // fail on each comparison.
        ASSERT_NE(nullptr, Protocol::interfaceEnums);
    }
    void TearDown() override { Protocol::doneWithStatics(); }
};

TEST_F(ProtocolNames, FieldNamesFollowTheProtocolsName) {
    Protocol ip(IP);
    EXPECT_STREQ("IP Address", ip.ProtocolFieldName()) << "a vertex protocol names its address field";
    EXPECT_STREQ("IP Status", ip.StatusFieldName());
    EXPECT_STREQ("isIP", ip.IsProtocolFieldName());
    // Asking the same object for two maps in turn shows that the stored name is rebuilt when the
    // map changes.
    EXPECT_STREQ("map1 IP Symbol List", ip.SymbolListFieldName("map1"));
    EXPECT_STREQ("map2 IP Symbol List", ip.SymbolListFieldName("map2"));

    // 19 is the number of characters in the text, without the terminator. The Protocol below only
    // borrows this object, so it is declared first and destroyed last.
    OctetString oid("1.3.6.1.4.1.99.13.1", 19);
    Protocol internet(&oid);
    EXPECT_STREQ("IP Internet Name", internet.ProtocolFieldName());
    EXPECT_EQ(_GRAPH_NAME_BINDING, internet.GetClass());

    // Built from a graph name, this object owns its identifier, so leaving the test also runs the
    // destructor's delete.
    Protocol byName(_GRAPH_NAME_BINDING, "IP Network");
    Protocol unset;
    EXPECT_EQ(_INVALID_NAME_BINDING, unset.GetClass());
    EXPECT_EQ(ETHERNET_CSMACD, Protocol::stringToVertexProtocol("ethernet-csmacd"));
    EXPECT_EQ(NONEXISTENT, Protocol::stringToVertexProtocol("no such type"));
    // A number past the end of the table gives null, not an empty string; the constructors do that
    // replacement.
    EXPECT_EQ(nullptr, Protocol::protocolToString(static_cast<vertexProtocol7603Type>(1000)));

    endpointProtocol7603Type a, z;
    // The vertex member is filled at both ends because the binding below names two vertices.
    a.vertex = ETHERNET_CSMACD;
    z.vertex = IP;
    ArcProtocol arc(_ARC_VERTEX_VERTEX_NAME_BINDING, a, z);
    EXPECT_STREQ("ethernet-csmacd IP Arc", arc.ProtocolFieldName());
}

TEST_F(ProtocolNames, TheGraphApiUsesTheSameNames) {
    vadoLoadProtocols();
    char* name = GetVertexProtocolName(ETHERNET_CSMACD);
    // The name is a copy the caller frees, also when it is empty, as in the next two lookups.
    EXPECT_STREQ("ethernet-csmacd", name);
    free(name);
    name = GetVertexProtocolName(60);  // no name in the table
    EXPECT_STREQ("", name);
    free(name);
    name = GetVertexProtocolName(100000);  // beyond the table
    EXPECT_STREQ("", name);
    free(name);
    EXPECT_STREQ("IP Network", GetGraphProtocolName("1.3.6.1.4.1.99.13.2"));
    // An unknown identifier gives null here, while the vertex call above answers an unknown number
    // with an empty string.
    EXPECT_EQ(nullptr, GetGraphProtocolName("1.3.6.1.4.1.99.77"));

    char* field = nullptr;
    char* value = nullptr;
    // The value joins both end names and the arc's number, "a1 z1 3", matching a field named after
    // both protocols. Field and value are each allocated for the caller.
    ASSERT_EQ(0u, GetFieldNameAndValue(vadoVertexProt(ETHERNET_CSMACD), "a1", vadoVertexProt(ETHERNET_CSMACD), "z1", 3,
                                       ARC_VERTEX_VERTEX_NAME_BINDING, field, value));
    EXPECT_STREQ("ethernet-csmacd ethernet-csmacd Arc", field);
    EXPECT_STREQ("a1 z1 3", value);
    free(field);
    free(value);
    // With a vertex binding only the first end counts, so the second may be zero and null.
    ASSERT_EQ(0u, GetFieldNameAndValue(vadoVertexProt(ETHERNET_CSMACD), "h", vadoVertexProt(0), nullptr, 0,
                                       VERTEX_NAME_BINDING, field, value));
    EXPECT_STREQ("ethernet-csmacd Address", field);
    free(field);
    free(value);
    vadoFreeProtocols();
}

TEST(VadoRoutines, StatusMappingRoundTripsAndEdgeCases) {
    // Each of these statuses is spread over four state attributes and must be recovered from them
    // unchanged.
    for (vadoStatusType s : {STATUS_NORMAL, STATUS_CRITICAL, STATUS_UNKNOWN, STATUS_MARGINAL, STATUS_UNMANAGED}) {
        long o = 0, u = 0, a = 0, al = 0;
        ASSERT_EQ(0u, MapQZwStatusTo7603Status(s, o, u, a, al));
        EXPECT_EQ(s, gtmToVADOStatus(o, u, a, al)) << s;
    }
    long o = 0, u = 0, a = 0, al = 0;
    // STATUS_ERROR and 6 have no set of states to stand for them and are refused with 15.
    EXPECT_EQ(15u, MapQZwStatusTo7603Status(STATUS_ERROR, o, u, a, al));
    EXPECT_EQ(15u, MapQZwStatusTo7603Status(6, o, u, a, al));
    // This case and the next differ only in the alarm, which alone turns a degraded element from
    // marginal to critical.
    EXPECT_EQ(STATUS_MARGINAL, gtmToVADOStatus(ENABLED, FALSE_7603, DEGRADED, MINOR));
    EXPECT_EQ(STATUS_CRITICAL, gtmToVADOStatus(ENABLED, FALSE_7603, DEGRADED, CRITICAL));
    // Availability is a set of bits. Failed together with not installed reads as unmanaged, even
    // though the alarm is only minor.
    EXPECT_EQ(STATUS_UNMANAGED, gtmToVADOStatus(DISABLED, FALSE_7603, FAILED | NOT_INSTALLED, MINOR));
}

TEST(VadoRoutines, CompareAZPutsTheGreaterNameFirst) {
    struct Case {
        const char* a;
        const char* z;
        vadoNameBindingType binding;
        bool swapped;
        vadoNameBindingType after;
        vadoReturnCode rc;
    } cases[] = {
        {"b", "a", 5, false, 5, 0}, {"a", "b", 5, true, 6, 0}, {"a", "b", 6, true, 5, 0},
        {"x", "x", 6, true, 5, 0},  {"x", "x", 5, false, 5, 0}, {"a", "b", 7, true, 7, 0},
        {"a", "b", 3, false, 3, 13}, {nullptr, "b", 4, true, 4, 0},
    };
    for (const Case& c : cases) {
        vadoProtocolType pa = vadoGraphProt("1.1"), pz = vadoGraphProt("1.2");
        // Each end's protocol must be of the kind the binding states, so vertex ends replace the
        // graph default.
        if (!vadoAIsGraph(c.binding)) pa = vadoVertexProt(6);
        if (!vadoZIsGraph(c.binding)) pz = vadoVertexProt(7);
        const char* an = c.a;
        const char* zn = c.z;
        vadoNameBindingType b = c.binding;
        EXPECT_EQ(c.rc, CompareAZ(pa, an, pz, zn, b)) << c.a << " " << c.z << " " << c.binding;
        // The names are compared as pointers: CompareAZ exchanges the caller's pointers and copies
        // no text.
        EXPECT_EQ(c.swapped ? c.z : c.a, an) << c.binding;
        EXPECT_EQ(c.after, b);
    }
}

TEST(VadoConversions, ReverseConversionsCheckTheTableFirst) {
    // A graph row read as a vertex would turn its protocol string into a
    // number and its numbers into pointers: refused with 40.
    Entry e;
    e.setTableId(graphTableId);
    e.setValidAttributes(0x3);
    e.getRow().graphEntry.graphProtocol = new OctetString("1.2", 3);
    e.getRow().graphEntry.graphName = new OctetString("g", 1);
    vadoVertex v;
    memset(&v, 0, sizeof v);
    EXPECT_EQ(40u, ConvertEntryToVertex(e, v));
    // The record was zeroed beforehand, so a null name shows that the refusal came before anything
    // was filled in.
    EXPECT_EQ(nullptr, v.vertexAttr.vertexName);
    vadoGraph g;
    memset(&g, 0, sizeof g);
    // The same entry read as what it is converts, so the 40 above came from the table and not from
    // the row's content.
    EXPECT_EQ(0u, ConvertEntryToGraph(e, g));
    EXPECT_STREQ("g", g.graphAttr.graphName);
    // The converted strings are allocated for the caller, who releases them with free().
    free(g.graphAttr.graphProtocol);
    free(g.graphAttr.graphName);
}

TEST(VadoConversions, ForwardConversionEdgeCases) {
    vadoArc arc;
    memset(&arc, 0, sizeof arc);
    arc.operation = CREATE_OPERATION;
    arc.nameBinding = DONT_CARE_NAME_BINDING;
    Entry* e = nullptr;
    EXPECT_EQ(13u, ConvertArcToEntry(arc, e)) << "a don't-care binding is refused even with no bits";
    arc.nameBinding = 7;
    arc.validAttributes = 0x40 | 0x800;
    // Both bits given are dropped, which leaves an entry with no valid attributes; that is still a
    // success, and the new entry is the caller's to delete.
    ASSERT_EQ(0u, ConvertArcToEntry(arc, e));
    EXPECT_EQ(0u, e->getValidAttributes());
    EXPECT_EQ(0u, arc.validAttributes) << "the row's label and icon bits leave the caller's record too";
    delete e;

    // A simple connection whose binding is above the manager's range and
    // whose protocol bit is clear fails instead of handing on a refused row.
    vadoSimpleConnection sc;
    memset(&sc, 0, sizeof sc);
    sc.operation = CREATE_OPERATION;
    sc.nameBinding = 12;
    // Bit 0x4 is set without 0x1, the protocol bit, so the binding cannot be checked by way of the
    // protocol.
    sc.validAttributes = 0x4;
    EXPECT_EQ(13u, ConvertSimpleConnToEntry(sc, e));

    // An underlying connection whose two bindings name different kinds.
    vadoUnderlyingConnection ulc;
    memset(&ulc, 0, sizeof ulc);
    ulc.operation = CREATE_OPERATION;
    ulc.nameBinding = 3;
    ulc.validAttributes = 0x40 | 0x800 | 0x1000;
    ulc.ulcAttr.nameBinding = 2;
    ulc.ulcAttr.nextSerialNameBinding = 3;
    EXPECT_EQ(13u, ConvertUnderlyingConnToEntry(ulc, e));
}

TEST(VadoDebug, TolerantMapErrorsAreNoErrors) {
    GtmError(0, "");
    // No log port is opened in this test, so it compares return codes only.
    EXPECT_EQ(0, GtmDebugLog(__FILE__, __LINE__));
    GtmError(gtmCode(GTM_INVALID_TABLE_ID), "test");
    EXPECT_EQ(gtmCode(GTM_INVALID_TABLE_ID), GtmDebugLog(__FILE__, __LINE__));
    GtmError(0, "");
    // 0 is in the list as well: no error and a tolerated error look the same to the caller.
    for (int tolerated : {0, 62, 69, 80, 82, 102, 141}) {
        _QZwError = tolerated;
        EXPECT_EQ(0, QZwDebugNF(__FILE__, __LINE__)) << tolerated;
    }
    _QZwError = 63;
    // 63 is outside the tolerated list, so both forms must return it.
    EXPECT_EQ(63, QZwDebugNF(__FILE__, __LINE__));
    EXPECT_EQ(63, QZwDebug(__FILE__, __LINE__));
    // The error code is shared by the whole process and would reach the next test.
    _QZwError = 0;
}

TEST(VadoDebug, MapErrorSixEndsTheProcess) {
    EXPECT_EXIT(
        {
            _QZwError = 6;
            QZwDebugNF(__FILE__, __LINE__);
        },
        ::testing::ExitedWithCode(6), "");
}

}  // namespace
