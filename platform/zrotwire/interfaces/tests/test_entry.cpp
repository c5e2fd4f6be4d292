// Entry copies, index views and the check before an entry is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gtmtestentries.h"
#include "zrotentry.h"
#include "zrotgtm.h"

namespace {

TEST(EntryCopies, RowCopyOwnsItsStringsAndIndexSharesTheEntrys) {
    Entry e = gtmtest::arc("alpha", "beta", 7);
    e.getRow().arcEntry.label = new OctetString("link");
    e.setValidAttributes(0x1F | 0x40);

    rowType* copy = e.getRowCopy();
    ASSERT_NE(nullptr, copy);
    const arcEntryType& c = copy->arcEntry;
    ASSERT_NE(nullptr, c.aEndpointName);
    EXPECT_NE(e.getRow().arcEntry.aEndpointName, c.aEndpointName);
    EXPECT_STREQ("alpha", c.aEndpointName->getStrPtr());
    EXPECT_STREQ("beta", c.zEndpointName->getStrPtr());
    EXPECT_STREQ("link", c.label->getStrPtr());
    EXPECT_EQ(7, c.arcIndexId);
    EXPECT_EQ(ETHERNET_CSMACD, c.aEndpointProtocol.vertex);

    // The copy outlives the entry: hand it to an entry of its own to release.
    int rc = -1;
    {
        Entry owner(arcTableId, *copy, rc, e.getNameBinding(), gtmCreate, e.getValidAttributes());
        EXPECT_EQ(0, rc);
    }
    delete copy;

    indexType* index = e.getIndex();
    ASSERT_NE(nullptr, index);
    const arcEntryType& r = e.getRow().arcEntry;
    EXPECT_EQ(r.aEndpointProtocol.vertex, index->arcIndex.aEndpointProtocol.vertex);
    EXPECT_EQ(r.zEndpointProtocol.vertex, index->arcIndex.zEndpointProtocol.vertex);
    EXPECT_EQ(r.aEndpointName, index->arcIndex.aEndpointName);
    EXPECT_EQ(r.zEndpointName, index->arcIndex.zEndpointName);
    EXPECT_EQ(7, index->arcIndex.arcIndexId);
    delete index;  // the block only: the strings are still the entry's
    EXPECT_STREQ("alpha", e.getRow().arcEntry.aEndpointName->getStrPtr());
}

TEST(EntryCopies, RowCopyOfAGraphEndpointDuplicatesTheProtocolString) {
    // A member arc whose A end is a graph: its protocol is a string.
    Entry e;
    e.setTableId(maGraphTableId);
    e.setNameBinding(_GRAPH_NAME_BINDING);
    e.setValidAttributes(0x3 | 0x20);
    maGraphEntryType& m = e.getRow().maGraphEntry;
    m.maGraphProtocol = new OctetString("1.3.6.1");
    m.maGraphName = new OctetString("top");
    m.maNameBinding = _ARC_GRAPH_VERTEX_NAME_BINDING;
    m.maAendpointProtocol.graph = new OctetString("1.3.6.1.4");
    m.maZendpointProtocol.vertex = ETHERNET_CSMACD;

    rowType* copy = e.getRowCopy();
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, copy->maGraphEntry.maAendpointProtocol.graph);
    EXPECT_NE(m.maAendpointProtocol.graph, copy->maGraphEntry.maAendpointProtocol.graph);
    EXPECT_STREQ("1.3.6.1.4", copy->maGraphEntry.maAendpointProtocol.graph->getStrPtr());
    EXPECT_EQ(ETHERNET_CSMACD, copy->maGraphEntry.maZendpointProtocol.vertex);
    int rc = -1;
    Entry owner(maGraphTableId, *copy, rc, _GRAPH_NAME_BINDING, gtmCreate, e.getValidAttributes());
    EXPECT_EQ(0, rc);
    delete copy;
}

TEST(EntryCheck, RefusesMissingValidStringsAndBadBindings) {
    struct Case {
        const char* what;
        tableIds table;
        nameBinding7603Type binding;
        attributeBitmap bits;
        bool graphProtocolSet;
        gtmReturnCode expected;
        bool lastErrorChanges;
    } cases[] = {
        {"graph, bit 0 on, protocol null", graphTableId, _GRAPH_NAME_BINDING, 0x1, false,
         gtmCode(GTM_INVALID_VALUE_TYPE), false},
        {"graph, bit 0 off, protocol null", graphTableId, _GRAPH_NAME_BINDING, 0x0, false, 0, false},
        {"graph, bit 0 on, protocol set", graphTableId, _GRAPH_NAME_BINDING, 0x1, true, 0, false},
        {"arc with binding 12", arcTableId, _INVALID_NAME_BINDING, 0x0, false, gtmCode(GTM_INVALID_VALUE_TYPE),
         true},
        {"vertex with binding 12 needs none", vertexTableId, _INVALID_NAME_BINDING, 0x0, false, 0, false},
        {"table beyond the masks", static_cast<tableIds>(15), _GRAPH_NAME_BINDING, 0x0, false,
         gtmCode(GTM_INVALID_VALUE_TYPE), true},
    };
    for (const Case& c : cases) {
        Entry e;
        e.setTableId(c.table);
        e.setNameBinding(c.binding);
        e.setValidAttributes(c.bits);
        if (c.graphProtocolSet) e.getRow().graphEntry.graphProtocol = new OctetString("1.3.6.1");
        GtmError(gtmCode(GTM_EMPTY_ENTRY), " test");
        EXPECT_EQ(c.expected, e.checkUp()) << c.what;
        if (c.lastErrorChanges) EXPECT_NE(gtmCode(GTM_EMPTY_ENTRY), GtmGetError()) << c.what;
        else EXPECT_EQ(gtmCode(GTM_EMPTY_ENTRY), GtmGetError()) << c.what;
        if (c.table == static_cast<tableIds>(15)) e.setTableId(unknownId);  // nothing to release
    }
}

TEST(EntryCheck, EndpointProtocolStringIsCheckedOnlyWhereTheBindingMakesItOne) {
    // An arc between graphs: its endpoint protocols are strings.
    Entry e;
    e.setTableId(arcTableId);
    e.setNameBinding(_ARC_GRAPH_GRAPH_NAME_BINDING);
    e.setValidAttributes(0x1);
    EXPECT_EQ(gtmCode(GTM_INVALID_VALUE_TYPE), e.checkUp());
    // Between vertices the same word is a number, 0 a valid one.
    e.setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
    EXPECT_EQ(0, e.checkUp());
    e.setValidAttributes(0);
}

}  // namespace
