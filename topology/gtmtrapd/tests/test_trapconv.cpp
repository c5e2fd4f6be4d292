// The trap-to-entry conversion over decoded traps: the entry each topology
// trap stands for, the traps refused and why, and that every string made
// ends in the entry or is released.
#include <set>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "qztest.h"
#include "tmstransptrapd.h"
#include "trapsamples.h"

using namespace traptest;

namespace {

// Takes ownership of the raw pointer but leaves it in c, so call it once for each Converted; a
// second call would free the entry twice. A null entry gives an empty pointer.
std::unique_ptr<Entry> take(Converted& c) { return std::unique_ptr<Entry>(c.entry); }

// Walks the record range of each table from vertexTableId to sapTableId, both ends of a range
// included, and collects the record numbers in a set. A range edited so that it overlaps its
// neighbour or leaves a gap fails here.
TEST(TrapTables, RecordsOfEveryTableLieInItsBoundsAndCoverTheTableOnce) {
    std::set<int> seen;
    for (int t = vertexTableId; t <= sapTableId; t++) {
        for (int r = tableLimits[t].first; r <= tableLimits[t].last; r++) {
            // insert() reports false in second when the number is already in the set, which means
            // two ranges claim the same record.
            EXPECT_TRUE(seen.insert(r).second) << "record " << r << " in two tables";
            const AttrOidDescr& d = attrOidTable[r];
            std::vector<ObjectID> prefix(d.oid, d.oid + 9);
            EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 4, 1, 2, 5, 3}), prefix) << r;
            // Each value kind it takes goes to the slot its bit guards.
            int slot = d.intValue != NO_ROW_FIELD ? d.intValue : d.octetValue != NO_ROW_FIELD ? d.octetValue : d.oidValue;
            // Stops before the cast to unsigned below, where a negative slot would become a huge
            // one.
            ASSERT_GE(slot, 0) << r;
            EXPECT_EQ(gtmAttributeBit(static_cast<tableIds>(t), static_cast<unsigned>(slot)), d.validBit) << r;
            // A record has one valid bit, so when it takes several value kinds they must all be
            // stored in the same slot; otherwise the bit would vouch for a slot that was not
            // written.
            for (int s : {d.intValue, d.octetValue, d.oidValue}) {
                if (s != NO_ROW_FIELD) {
                    EXPECT_EQ(slot, s) << r;
                }
            }
        }
    }
    // The set holds distinct numbers, so a size of ATTR_OID_COUNT with 0 as the smallest and
    // ATTR_OID_COUNT - 1 as the largest leaves no room for a gap: the ranges cover each record
    // exactly once.
    EXPECT_EQ(static_cast<size_t>(ATTR_OID_COUNT), seen.size());
    EXPECT_EQ(0, *seen.begin());
    EXPECT_EQ(ATTR_OID_COUNT - 1, *seen.rbegin());
    // The two tables no trap reaches search the first vertex record alone.
    for (int t : {unknownId, allTableId}) {
        EXPECT_EQ(0, tableLimits[t].first);
        EXPECT_EQ(0, tableLimits[t].last);
    }
    // The entry at 0xD belongs to no topology table. The refusal cases reach it with the specific
    // number 0x7000000D.
    EXPECT_EQ(unknownId, tableTrapConvTable[0xD].tableId);
    EXPECT_EQ(gtmUnknown, tableTrapConvTable[0xD].notification);
}

// A delete needs only the index of the row. Columns 2 and 3 set the bits 0x1 and 0x2, giving 0x3;
// the label in column 4 is dropped, so its bit stays clear and its pointer stays null.
TEST(TrapConversion, VertexDeleteKeepsItsIndexAndSkipsTheLabel) {
    Converted c = convert(DecodedTrap(0x70000001)
                              .integer(column(VERTEX, 2), 3)
                              .octets(column(VERTEX, 3), "router-1")
                              .octets(column(VERTEX, 4), "a label"));
    // The entry is taken before the first ASSERT, because a failing ASSERT returns from the test
    // at once and would leak an entry still held by the raw pointer.
    auto e = take(c);
    ASSERT_TRUE(c.consumed);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(vertexTableId, e->getTableId());
    EXPECT_EQ(gtmDelete, e->getNotifId());
    EXPECT_EQ(0x3u, e->getValidAttributes());
    EXPECT_EQ(VERTEX_NAME_BINDING, e->getNameBinding());
    EXPECT_EQ(3, e->getRow().vertexEntry.vertexProtocol);
    EXPECT_EQ("router-1", text(e->getRow().vertexEntry.vertexName));
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.label);
    EXPECT_EQ(0, c.error);
}

// A device describes its own vertex: the vertex made takes the sender's
// address the transport vouches for (trap.agent) when the trap gives none,
// and never for another table, another notification, an address given or
// no sender vouched for (0.0.0.0).
TEST(TrapConversion, AVertexMadeWithoutAManagementAddressTakesItsSenders) {
    const struct {
        const char* what;
        uint32_t specific;
        const char* agent;
        const char* given;  // column 8, or null
        // The text expected in the row, where "<null>" stands for a null pointer. That keeps an
        // address never set apart from an empty one.
        std::string address;
    } cases[] = {
        {"a vertex made", 0x70000000, "10.1.2.3", nullptr, "10.1.2.3"},
        {"a vertex made with its address", 0x70000000, "10.1.2.3", "192.0.2.7", "192.0.2.7"},
        {"a vertex made by a trap of no sender vouched for", 0x70000000, "0.0.0.0", nullptr, "<null>"},
        {"a vertex's state", 0x70000002, "10.1.2.3", nullptr, "<null>"},
        {"a vertex deleted", 0x70000001, "10.1.2.3", nullptr, "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedTrap t(c.specific);
        t.integer(column(VERTEX, 2), 6).octets(column(VERTEX, 3), "router-1");
        if (c.given) t.octets(column(VERTEX, 8), c.given);
        // inet_pton writes the four address bytes into the trap in network order and returns 1
        // only when the text parsed, so a mistyped case stops here and is not taken for a
        // conversion fault.
        ASSERT_EQ(1, inet_pton(AF_INET, c.agent, &t.trap.agent));
        Converted conv = convert(t);
        auto e = take(conv);
        ASSERT_TRUE(conv.consumed);
        ASSERT_NE(nullptr, e) << std::hex << conv.error;
        EXPECT_EQ(c.address, text(e->getRow().vertexEntry.managementAddr));
        // The bit 0x80 must agree with the pointer: set in the first two cases, where the row has
        // an address, and clear in the other three. A reader that trusts the mask would otherwise
        // miss the address or follow a null.
        EXPECT_EQ(c.address != "<null>", (e->getValidAttributes() & 0x80u) != 0);
    }
    // A graph made keeps no address it was not given.
    DecodedTrap g(0x70000015);
    g.objectId(column(GRAPH, 2), {1, 3, 6, 1, 4, 1, 99, 13, 2}).octets(column(GRAPH, 3), "lan1");
    ASSERT_EQ(1, inet_pton(AF_INET, "10.1.2.3", &g.trap.agent));
    Converted conv = convert(g);
    auto e = take(conv);
    ASSERT_NE(nullptr, e) << std::hex << conv.error;
    EXPECT_EQ("<null>", text(e->getRow().graphEntry.managementAddr));
}

TEST(TrapConversion, ArcEndsMakeTheBindingAndAGraphProtocolIsItsDottedText) {
    // The form of each endpoint protocol picks the binding: an object identifier is a graph end
    // and an integer a vertex end, so this A and Z pair gives the graph-vertex binding. The
    // label's column 2 is sent last, so the result cannot depend on the order of the variables.
    Converted c = convert(DecodedTrap(0x7000000E)
                              .objectId(column(ARC, 4), {1, 3, 6, 1, 4, 1, 9, 4000000000u})
                              .octets(column(ARC, 5), "campus")
                              .integer(column(ARC, 7), 3)
                              .octets(column(ARC, 8), "router-1")
                              .integer(column(ARC, 9), 0)
                              .octets(column(ARC, 2), "uplink"));
    auto e = take(c);
    ASSERT_NE(nullptr, e) << std::hex << c.error;
    EXPECT_EQ(arcTableId, e->getTableId());
    EXPECT_EQ(gtmCreate, e->getNotifId());
    EXPECT_EQ(ARC_GRAPH_VERTEX_NAME_BINDING, e->getNameBinding());
    // Six variables were sent and six bits are set in 0x5F.
    EXPECT_EQ(0x5Fu, e->getValidAttributes());
    const arcEntryType& r = e->getRow().arcEntry;
    // Sub-identifiers are unsigned: an arc of 2^31 or more is never negative.
    EXPECT_EQ("1.3.6.1.4.1.9.4000000000", text(r.aEndpointProtocol.graph));
    EXPECT_EQ(3, r.zEndpointProtocol.vertex);
    EXPECT_EQ("uplink", text(r.label));
}

// oid2Text allocates the text, stores it through its first argument and returns its length without
// the terminator. The caller owns the text and frees it with delete[].
TEST(TrapConversion, Oid2TextPrintsEveryArcUnsigned) {
    // The two large arcs would print as -2147483648 and -1 if they were formatted as signed 32-bit
    // numbers.
    const ObjectID arcs[] = {1, 3, 2147483648u, 4294967295u, 0};
    char* t = nullptr;
    int n = oid2Text(t, arcs, 5);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("1.3.2147483648.4294967295.0", std::string(t));
    EXPECT_EQ(static_cast<int>(strlen(t)), n);
    delete[] t;
    // t still holds the address just freed, so the call may only overwrite it. No arcs at all
    // still gives an allocated empty string, not null, and it has to be freed like any other.
    n = oid2Text(t, arcs, 0);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("", std::string(t));
    EXPECT_EQ(0, n);
    delete[] t;
}

struct Refusal {
    const char* name;
    DecodedTrap trap;
    // False with a code for a topology trap that was refused; true with code 0 when the specific
    // number lies outside the table, so that such a trap is finished with and no error is raised.
    bool consumed;
    uint32_t error;
};

TEST(TrapConversion, RefusedTrapsGiveNoEntryAndTheirCode) {
    const std::vector<ObjectID> vp = column(VERTEX, 2), vn = column(VERTEX, 3);
    // A column has 13 sub-identifiers. These two miss that length by one on either side, and both
    // must be passed over as if the variable were absent, not matched on a common prefix.
    std::vector<ObjectID> shortOid = vp, longOid = vp;
    shortOid.pop_back();
    longOid.push_back(1);
    // Variables that match no record count for nothing, so those cases end with the same code as
    // an empty trap. The unknown table searches only the first vertex record: the vertex protocol
    // is found there and gives a code of its own, while the vertex name is not found and gives the
    // empty trap's code.
    std::vector<Refusal> cases = {
        {"an arc naming only its A protocol",
         DecodedTrap(0x7000000E).objectId(column(ARC, 4), {1, 3, 6}).octets(column(ARC, 5), "g").integer(column(ARC, 9), 0),
         false, 0xE800000Bu},
        {"a connection with no endpoint protocol",
         DecodedTrap(0x70000007).octets(column(SCONN, 4), "g").integer(column(SCONN, 5), 1), false, 0xE800000Bu},
        {"variables of 12 and 14 sub-identifiers",
         DecodedTrap(0x70000000).integer(shortOid, 3).octets(longOid, "x"), false, 0x88000018u},
        {"no variable at all", DecodedTrap(0x70000000), false, 0x88000018u},
        {"every variable filtered out", DecodedTrap(0x70000001).octets(column(VERTEX, 4), "label"), false, 0x88000018u},
        {"the unknown table with a vertex protocol", DecodedTrap(0x7000000D).integer(vp, 3), false, 0xC8000006u},
        {"the unknown table with nothing it knows", DecodedTrap(0x7000000D).octets(vn, "x"), false, 0x88000018u},
        {"a member arc naming one referred end",
         DecodedTrap(0x70000018).objectId(column(MAGRAPH, 2), {1, 3}).octets(column(MAGRAPH, 3), "g").integer(column(MAGRAPH, 4), 1).integer(column(MAGRAPH, 5), 3),
         false, 0xE800000Bu},
        {"an underlying arc naming one referred end",
         DecodedTrap(0x70000012).integer(column(ULARC, 2), 3).octets(column(ULARC, 3), "a").integer(column(ULARC, 4), 3).octets(column(ULARC, 5), "z").integer(column(ULARC, 6), 0).integer(column(ULARC, 7), 0).integer(column(ULARC, 11), 3),
         false, 0xE800000Bu},
        // The entry reads the next serial endpoint by the underlying
        // connection's binding: one of the other kind cannot be carried.
        {"an underlying connection whose next serial endpoint is of another kind",
         DecodedTrap(0x7000000B).integer(column(ULCONN, 2), 3).octets(column(ULCONN, 3), "v").integer(column(ULCONN, 4), 0).integer(column(ULCONN, 7), 3).objectId(column(ULCONN, 11), {1, 3}),
         false, 0xE800000Bu},
        {"an underlying connection with a vertex next serial endpoint and no underlying one",
         DecodedTrap(0x7000000B).integer(column(ULCONN, 2), 3).octets(column(ULCONN, 3), "v").integer(column(ULCONN, 4), 0).integer(column(ULCONN, 11), 3),
         false, 0xE800000Bu},
        {"a specific number past the table", DecodedTrap(0x70000025).integer(vp, 3), true, 0},
        {"a specific number below the table", DecodedTrap(17).integer(vp, 3), true, 0},
    };
    for (const Refusal& r : cases) {
        Converted c = convert(r.trap);
        // Taken even though no entry is expected, so that one made by mistake is freed and only
        // the comparison fails.
        auto e = take(c);
        EXPECT_EQ(r.consumed, c.consumed) << r.name;
        EXPECT_EQ(nullptr, e) << r.name;
        // The codes have their top bit set, so they are compared as unsigned values.
        EXPECT_EQ(r.error, static_cast<uint32_t>(c.error)) << r.name;
    }
}

// One value of the wrong type or size gives up the whole trap, even when its other variables are
// good. The result differs from the refusals above: nothing is consumed, yet the error often stays
// 0.
TEST(TrapConversion, AValueOfATypeItsFieldDoesNotTakeEndsTheConversion) {
    const std::vector<ObjectID> vp = column(VERTEX, 2), vn = column(VERTEX, 3);
    struct Case {
        const char* name;
        DecodedTrap trap;
        // In these cases only an object identifier that cannot be stored, by its field or by its
        // length, sets a code.
        uint32_t error;  // 0: only the note was written
    };
    // The lengths 513 and 129 are one more than the 512 bytes and 128 sub-identifiers a decoded
    // variable holds. In several cases the good name comes first, so a string has already been
    // made when the bad value ends the conversion.
    std::vector<Case> cases = {
        {"a string for the vertex protocol", DecodedTrap(0x70000000).octets(vp, "3").octets(vn, "v"), 0},
        {"an integer for the name", DecodedTrap(0x70000000).integer(vp, 3).integer(vn, 7), 0},
        {"an object identifier for the name", DecodedTrap(0x70000000).integer(vp, 3).objectId(vn, {1, 3}), 0xB800000Cu},
        {"a counter", DecodedTrap(0x70000000).octets(vn, "v").typed(vp, QZASN_COUNTER, 1), 0},
        {"a gauge", DecodedTrap(0x70000000).octets(vn, "v").typed(vp, QZASN_GAUGE, 1), 0},
        {"time ticks", DecodedTrap(0x70000000).octets(vn, "v").typed(vp, QZASN_TIMETICKS, 1), 0},
        {"an address", DecodedTrap(0x70000000).octets(vn, "v").typed(vp, QZASN_IPADDRESS, 4), 0},
        {"opaque bytes", DecodedTrap(0x70000000).octets(vn, "v").typed(vn, QZASN_OPAQUE, 2), 0},
        {"a null", DecodedTrap(0x70000000).octets(vn, "v").typed(vp, QZASN_NULL, 0), 0},
        {"a string longer than its room", DecodedTrap(0x70000000).integer(vp, 3).typed(vn, QZASN_OCTET_STR, 513), 0},
        {"a negative string length", DecodedTrap(0x70000000).integer(vp, 3).typed(vn, QZASN_OCTET_STR, -1), 0},
        {"an object identifier longer than its room",
         DecodedTrap(0x70000015).typed(column(GRAPH, 2), QZASN_OBJECT_ID, 129).octets(column(GRAPH, 3), "g"), 0xB800000Cu},
    };
    for (const Case& k : cases) {
        Converted c = convert(k.trap);
        auto e = take(c);
        EXPECT_FALSE(c.consumed) << k.name;
        EXPECT_EQ(nullptr, e) << k.name;
        EXPECT_EQ(k.error, static_cast<uint32_t>(c.error)) << k.name;
        // The list outlives a single conversion. A string left in it by a failed trap, such as the
        // "v" read before a bad value, would still be there when the next trap is converted.
        EXPECT_EQ(0, pendingStrings.length()) << k.name;
    }
}

// The last value wins, also when the same column comes first as a string and then as an object
// identifier, which is stored as its dotted text.
TEST(TrapConversion, ARepeatedVariableReplacesTheEarlierValue) {
    Converted c = convert(DecodedTrap(0x70000000)
                              .integer(column(VERTEX, 2), 3)
                              .octets(column(VERTEX, 3), "first")
                              .octets(column(VERTEX, 3), "second")
                              .octets(column(VERTEX, 7), "ext")
                              .objectId(column(VERTEX, 7), {1, 3, 6})
                              .octets(column(VERTEX, 4), ""));
    auto e = take(c);
    ASSERT_NE(nullptr, e);
    const vertexEntryType& r = e->getRow().vertexEntry;
    EXPECT_EQ("second", text(r.vertexName));
    EXPECT_EQ("1.3.6", text(r.managementExtension));
    // An empty string is a value like any other.
    EXPECT_EQ("", text(r.label));
    // Six variables fill four fields: 0x01 for the protocol, 0x02 for the name, 0x08 for the label
    // and 0x40 for the extension add up to 0x4B.
    EXPECT_EQ(0x4Bu, e->getValidAttributes());
}

// The binding tells a reader whether the endpoint protocol is a number or a text. If the graph
// form of the first value survived the second, the number 3 would be read as a text.
TEST(TrapConversion, AnEndpointProtocolRepeatedInTheOtherFormTakesItsKind) {
    Converted c = convert(DecodedTrap(0x70000007)
                              .objectId(column(SCONN, 3), {1, 3, 6})
                              .integer(column(SCONN, 3), 3)
                              .octets(column(SCONN, 4), "v")
                              .integer(column(SCONN, 5), 2));
    auto e = take(c);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(SIMPLE_CONN_VERTEX_NAME_BINDING, e->getNameBinding());
    EXPECT_EQ(3, e->getRow().simpleConnectionEntry.localEndpointProtocol.vertex);
}

TEST(TrapConversion, OnlyTheFirstFortyVariablesAreRead) {
    DecodedTrap t(0x70000000);
    t.integer(column(VERTEX, 2), 3).octets(column(VERTEX, 3), "v");
    // These match no record, yet they still use up places: 2 + 38 = 40, which leaves the label as
    // the 41st variable.
    for (int i = 0; i < 38; i++) t.octets(column(9, 9, 9), "not ours");
    t.octets(column(VERTEX, 4), "the 41st");
    // Shows that the sample itself carries all 41 variables, so the missing label below is the
    // work of the conversion's limit.
    ASSERT_EQ(41, t.trap.vars);
    Converted c = convert(t);
    auto e = take(c);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0x3u, e->getValidAttributes());
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.label);
}

TEST(TrapConversion, ReferredEndsAndBindingFieldsOfEachTable) {
    struct Case {
        const char* name;
        DecodedTrap trap;
        tableIds table;
        nameBinding7603Type binding;
        attributeBitmap mask;
        // A binding worked out from the variables sits in a slot of its own with its own valid
        // bit, so a mask can have more bits than the trap had variables.
        int slot;       // a binding field of the row
        long value;     // and what it holds
    };
    // In the vertex partner case, five variables set 0xC7 and the derived partner binding in slot
    // 5 adds 0x20, giving 0xE7. The state change drops column 8, so slot 5 stays 0 and 0x20 stays
    // clear. The member arc addressed by its index alone still has 0x10 set for slot 4, although
    // the value there is 0.
    std::vector<Case> cases = {
        {"a state change on a connection leaves the partner binding out",
         DecodedTrap(0x70000009).integer(column(SCONN, 3), 3).octets(column(SCONN, 4), "v").integer(column(SCONN, 5), 0).integer(column(SCONN, 14), 1).integer(column(SCONN, 8), 3),
         simpleConnTableId, SIMPLE_CONN_VERTEX_NAME_BINDING, 0x807, 5, 0},
        {"a connection to a vertex partner",
         DecodedTrap(0x70000007).objectId(column(SCONN, 3), {1, 3}).octets(column(SCONN, 4), "g").integer(column(SCONN, 5), 0).integer(column(SCONN, 8), 3).octets(column(SCONN, 9), "p"),
         simpleConnTableId, SIMPLE_CONN_GRAPH_NAME_BINDING, 0xE7, 5, VERTEX_NAME_BINDING},
        {"a member arc addressed by its index alone",
         DecodedTrap(0x70000019).objectId(column(MAGRAPH, 2), {1, 3}).octets(column(MAGRAPH, 3), "g").integer(column(MAGRAPH, 4), 4),
         maGraphTableId, GRAPH_NAME_BINDING, 0x17, 4, 0},
        {"a member arc between two vertices",
         DecodedTrap(0x70000018).objectId(column(MAGRAPH, 2), {1, 3}).octets(column(MAGRAPH, 3), "g").integer(column(MAGRAPH, 4), 4).integer(column(MAGRAPH, 5), 3).integer(column(MAGRAPH, 7), 3),
         // The entry's walks give the Z protocol of a member arc the bit 0x80.
         maGraphTableId, GRAPH_NAME_BINDING, 0xB7, 4, ARC_VERTEX_VERTEX_NAME_BINDING},
        {"a member naming a graph",
         DecodedTrap(0x7000001E).objectId(column(MEMBERS, 2), {1, 3}).octets(column(MEMBERS, 3), "g").objectId(column(MEMBERS, 6), {1, 4}).octets(column(MEMBERS, 7), "sub"),
         membersTableId, GRAPH_NAME_BINDING, 0x73, 4, GRAPH_NAME_BINDING},
        {"an underlying connection with its next serial element",
         DecodedTrap(0x7000000B).integer(column(ULCONN, 2), 3).octets(column(ULCONN, 3), "v").integer(column(ULCONN, 4), 0).objectId(column(ULCONN, 7), {1, 4}).objectId(column(ULCONN, 11), {1, 3}),
         ulConnectionTableId, SIMPLE_CONN_VERTEX_NAME_BINDING, 0x18C7, 11, SIMPLE_CONN_GRAPH_NAME_BINDING},
        {"an additional member by name",
         DecodedTrap(0x70000021).objectId(column(ADDMEMBERS, 2), {1, 3}).octets(column(ADDMEMBERS, 3), "g").integer(column(ADDMEMBERS, 9), 3).octets(column(ADDMEMBERS, 10), "v"),
         addMembersTableId, GRAPH_NAME_BINDING, 0x703, 8, VERTEX_NAME_BINDING},
    };
    for (const Case& k : cases) {
        Converted c = convert(k.trap);
        auto e = take(c);
        ASSERT_NE(nullptr, e) << k.name << std::hex << " error " << c.error;
        EXPECT_EQ(k.table, e->getTableId()) << k.name;
        EXPECT_EQ(k.binding, e->getNameBinding()) << k.name;
        EXPECT_EQ(k.mask, e->getValidAttributes()) << k.name << std::hex << " mask " << e->getValidAttributes();
        // Reads the row as an array of slots, so that one check serves the binding field of any
        // table, whatever its name in that table's own row type.
        EXPECT_EQ(k.value, e->getRow().slot[k.slot].num) << k.name;
    }
}

// A received trap PDU as the library hands it over: every part malloc'd.
QZsnmpPdu* trapPdu(size_t community, const std::vector<std::pair<size_t, size_t>>& vars) {
    QZsnmpPdu* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    p->command = QZSNMP_TRAP;
    // Generic type 6 is enterpriseSpecific in SNMPv1, the kind of trap whose meaning is in the
    // specific number.
    p->generic_type = 6;
    p->specific_type = 0x70000000;
    // The extra byte keeps the allocation from being empty at length 0. It is not set, so the
    // community is bounded by its length and not by a terminator.
    p->community = static_cast<uint8_t*>(malloc(community + 1));
    memset(p->community, 'c', community);
    p->community_length = static_cast<uint32_t>(community);
    // link is the address of the pointer to fill next: first the head of the list, then the
    // next_variable of the variable just added. This keeps the order of vars, and calloc leaves
    // the last next_variable null.
    QZsnmpVarBind** link = &p->variables;
    for (auto v : vars) {
        QZsnmpVarBind* b = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
        b->oid = static_cast<ObjectID*>(calloc(v.first, sizeof(ObjectID)));
        b->oid_length = static_cast<uint32_t>(v.first);
        b->type = QZASN_OCTET_STR;
        b->val.string = static_cast<uint8_t*>(calloc(v.second + 1, 1));
        b->val_len = static_cast<uint32_t>(v.second);
        *link = b;
        link = &b->next_variable;
    }
    return p;
}

// An oversized field refuses the trap instead of being cut short, while too many variables only
// lose the surplus. Each limit is tried at its edge: 128 and 129 for the community and the OID,
// 512 and 513 for the value, 40 of 41 variables.
TEST(TrapDecoding, AFieldLongerThanTheDecodedTrapHoldsRefusesTheTrapWhole) {
    struct Case {
        const char* name;
        size_t community;
        std::vector<std::pair<size_t, size_t>> vars;
        bool kept;
        // Also 0 when an earlier variable was good: in the OID case the first one fits and the
        // second does not, and nothing of the trap may be reported.
        int count;
    };
    std::vector<std::pair<size_t, size_t>> many(41, {13, 4});
    std::vector<Case> cases = {
        {"fields at their room", 128, {{128, 512}}, true, 1},
        {"a 129-byte community", 129, {{13, 4}}, false, 0},
        {"an OID of 129 sub-identifiers", 8, {{13, 4}, {129, 4}}, false, 0},
        {"a 513-byte value", 8, {{13, 513}}, false, 0},
        {"41 variables: the first 40 kept", 8, many, true, 40},
    };
    for (const Case& c : cases) {
        // pdu2TrapInfo gets a bare pointer with no size, so the array must have room for
        // TOPO_TRAP_MAX_VARS variables however few the trap carries.
        std::vector<SnmpVarBindEMS> vars(TOPO_TRAP_MAX_VARS);
        snmp_trap_infoEMS trap;
        // The PDU is freed in every case (LeakSanitizer checks).
        EXPECT_EQ(c.kept, pdu2TrapInfo(trapPdu(c.community, c.vars), vars.data(), trap)) << c.name;
        EXPECT_EQ(c.count, trap.vars) << c.name;
        if (c.kept) {
            EXPECT_EQ(static_cast<int>(c.community), trap.clen) << c.name;
        }
    }
}

}  // namespace
