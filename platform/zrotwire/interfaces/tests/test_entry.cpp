// Entry copies, index views and the check before an entry is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtmtestentries.h"
#include "zrotentry.h"
#include "zrotgtm.h"

namespace {

TEST(EntryCopies, RowCopyOwnsItsStringsAndIndexSharesTheEntrys) {
    Entry e = gtmtest::arc("alpha", "beta", 7);
    e.getRow().arcEntry.label = new OctetString("link");
    // The five bits of 0x1F came with the index that arc() filled in; 0x40 is added for the label
    // just set.
    e.setValidAttributes(0x1F | 0x40);

    rowType* copy = e.getRowCopy();
    ASSERT_NE(nullptr, copy);
    const arcEntryType& c = copy->arcEntry;
    ASSERT_NE(nullptr, c.aEndpointName);
    // Different pointers show that the strings were duplicated. With shared ones, e and the owner
    // below would both release the same OctetString.
    EXPECT_NE(e.getRow().arcEntry.aEndpointName, c.aEndpointName);
    EXPECT_STREQ("alpha", c.aEndpointName->getStrPtr());
    EXPECT_STREQ("beta", c.zEndpointName->getStrPtr());
    EXPECT_STREQ("link", c.label->getStrPtr());
    EXPECT_EQ(7, c.arcIndexId);
    EXPECT_EQ(ETHERNET_CSMACD, c.aEndpointProtocol.vertex);

    // The copy outlives the entry: hand it to an entry of its own to release.
    int rc = -1;
    {
        // The table id and the name binding go along with the row because they tell which of its
        // members are strings, and so what there is to release. The binding is the entry's own, so
        // owner reads the endpoint protocols as numbers, as e does.
        Entry owner(arcTableId, *copy, rc, e.getNameBinding(), gtmCreate, e.getValidAttributes());
        EXPECT_EQ(0, rc);
    }
    // The strings went with owner when its scope closed, so only the row block itself is left to
    // free here. Nothing may read through c any more.
    delete copy;

    // Here the block is new but the string pointers in it are the entry's, as the equal addresses
    // below show. The index is therefore usable only while e keeps its row, unlike the row copy
    // above, which stands on its own.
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
    // Two bindings are at work: the entry's own says that the row belongs to a graph, while this
    // one, inside the row, says what the member arc's ends are. It makes the A end's protocol a
    // string to duplicate and the Z end's a plain number. Treating the Z end as a string would
    // follow the interface type as if it were an address.
    m.maNameBinding = _ARC_GRAPH_VERTEX_NAME_BINDING;
    m.maAendpointProtocol.graph = new OctetString("1.3.6.1.4");
    m.maZendpointProtocol.vertex = ETHERNET_CSMACD;

    rowType* copy = e.getRowCopy();
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, copy->maGraphEntry.maAendpointProtocol.graph);
    // Both ends are checked after the copy: the A end must have a new string with the same text,
    // the Z end the same number.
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
        // Tells whether checkUp() also records an error of its own. In the table a missing string
        // is only returned as a code, while a bad arc binding or an unknown table also replaces
        // the last error.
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
        // Plants a known last error before each check, since the value is kept between calls. If
        // it is still there afterwards, checkUp() recorded nothing; without this, a case could see
        // the error left by the case before it.
        GtmError(gtmCode(GTM_EMPTY_ENTRY), " test");
        EXPECT_EQ(c.expected, e.checkUp()) << c.what;
        if (c.lastErrorChanges) EXPECT_NE(gtmCode(GTM_EMPTY_ENTRY), GtmGetError()) << c.what;
        else EXPECT_EQ(gtmCode(GTM_EMPTY_ENTRY), GtmGetError()) << c.what;
        // The id must be changed before e goes out of scope, because the row is released according
        // to its table.
        if (c.table == static_cast<tableIds>(15)) e.setTableId(unknownId);  // nothing to release
    }
}

TEST(EntryCheck, EndpointProtocolStringIsCheckedOnlyWhereTheBindingMakesItOne) {
    // An arc between graphs: its endpoint protocols are strings.
    Entry e;
    e.setTableId(arcTableId);
    e.setNameBinding(_ARC_GRAPH_GRAPH_NAME_BINDING);
    // Only the A end's protocol is marked valid, and nothing has been stored in it. Read as a
    // string it is a null pointer and is refused; read as a number, under the vertex binding
    // further down, it is 0 and passes.
    e.setValidAttributes(0x1);
    EXPECT_EQ(gtmCode(GTM_INVALID_VALUE_TYPE), e.checkUp());
    // Between vertices the same word is a number, 0 a valid one.
    e.setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
    EXPECT_EQ(0, e.checkUp());
    e.setValidAttributes(0);
}

}  // namespace

namespace {

// A list that keeps spares hands its emptied entries out again, each as a
// fresh entry would be, whatever the last record left in it; up to its bound.
TEST(EntryListSpares, EmptiedEntriesComeBackAsNewUpToTheBound) {
    // The spares left are the smaller of the bound and the entries made: a bound of 2 with three
    // entries keeps 2 and frees one, a bound of 4 keeps all 3.
    struct Case {
        unsigned kept;    // keepSpares
        int made;         // entries of the first record
        unsigned spares;  // left after its restart
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {4, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        EntryLst list;
        list.keepSpares(c.kept);
        std::vector<Entry*> first;
        // One string is shared by all the entries of the record and stays the test's own. A
        // restart that released row strings would free it once per entry, and the delete further
        // down would free it yet again.
        OctetString* label = new OctetString("kept by its builder");
        for (int i = 0; i < c.made; ++i) {
            Entry* e = list.appendNew();
            ASSERT_NE(nullptr, e);
            e->setTableId(vertexTableId);
            e->setNotifId(gtmAVC);
            e->setApplVarId(40 + i);
            e->setTimestamp(7);
            e->setNameBinding(_VERTEX_NAME_BINDING);
            e->setValidAttributes(0x8);
            e->getRow().vertexEntry.label = label;
            e->getRow().slot[0].num = 6;
            // The cast only supplies a pointer that is not null. It is never read as text; the
            // second round checks that the field is null again.
            e->maLabel = reinterpret_cast<char*>(label);
            first.push_back(e);
        }
        EXPECT_EQ(c.made, list.length());
        list.restart();
        EXPECT_EQ(0, list.length());
        EXPECT_EQ(nullptr, list.getLast());
        EXPECT_EQ(c.spares, list.spareCount());
        // The row's strings were the builder's: the restart left them alone.
        EXPECT_EQ(std::string("kept by its builder"), std::string(label->getStrPtr(), label->getLen()));
        delete label;

        std::vector<Entry*> second;
        // Spares are used up before new entries are made. With a bound of 2, two of these three
        // appends take a spare and the third makes an entry, which leaves the spare count at 0.
        for (int i = 0; i < c.made; ++i) second.push_back(list.appendNew());
        int reused = 0;
        for (Entry* e : second) {
            ASSERT_NE(nullptr, e);
            reused += std::find(first.begin(), first.end(), e) != first.end();
            EXPECT_EQ(unknownId, e->getTableId());
            EXPECT_EQ(gtmUnknown, e->getNotifId());
            EXPECT_EQ(0u, e->getApplVarId());
            EXPECT_EQ(0, e->getTimestamp());
            EXPECT_EQ(_INVALID_NAME_BINDING, e->getNameBinding());
            EXPECT_EQ(0u, e->getValidAttributes());
            EXPECT_EQ(nullptr, e->getRow().vertexEntry.label);
            EXPECT_EQ(0, e->getRow().slot[0].num);
            EXPECT_EQ(nullptr, e->maLabel);
        }
        EXPECT_EQ(static_cast<int>(c.spares), reused);
        EXPECT_EQ(0u, list.spareCount());
        // In the order appended, the last one at the tail.
        list.reset();
        // After reset() the cursor stands ahead of the first entry, so the first ++list yields the
        // entry appended first.
        for (Entry* e : second) EXPECT_EQ(e, ++list);
        EXPECT_EQ(second.back(), list.getLast());
    }
}

TEST(EntryListSpares, ALowerBoundFreesTheSparesPastIt) {
    EntryLst list;
    list.keepSpares(8);
    for (int i = 0; i < 5; ++i) ASSERT_NE(nullptr, list.appendNew());
    list.restart();
    EXPECT_EQ(5u, list.spareCount());
    // A lower bound takes effect at once, not at the next restart: of the five spares three are
    // freed here, and the bound of 0 then frees the other two.
    list.keepSpares(2);
    EXPECT_EQ(2u, list.spareCount());
    list.keepSpares(0);
    EXPECT_EQ(0u, list.spareCount());
    // An entry appended from outside is emptied and kept like the others.
    list.keepSpares(1);
    // The list takes the entry over, so the test doesn't delete it. The restart finds no spare yet
    // and a bound of 1, and keeps it.
    list.append(new Entry());
    list.restart();
    EXPECT_EQ(1u, list.spareCount());
}

}  // namespace
