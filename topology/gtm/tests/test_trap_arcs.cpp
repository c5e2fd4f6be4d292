// The member-arc and attached-arc tables through TrapToMethod: a graph's
// arc rows made, changed and removed, checked through GetMemberArc's and
// GetAttachedArc's replies and the entries the graph's change builder
// makes; an arc's label carried into the graphs that draw it; the member-of
// and deleteable answers of arcs and graphs.
#include <memory>
#include <string>
#include <vector>

#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "traptablefixture.h"

using namespace gtmtest;

namespace {

// One reply as text: index, type, the arc's Z end, label.
struct Row {
    long index;
    long type;
    std::string z;
    std::string label;
    bool operator==(const Row& o) const { return index == o.index && type == o.type && z == o.z && label == o.label; }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.index << " " << r.type << " " << r.z << " " << r.label << "}";
}

// An arc row of graph 1.3/"campus": the arc runs from graph 1.3.6/"core"
// to vertex (6, z) (binding 5), arc index 0. -1 and null leave the index,
// the type, the arc and the label out.
struct ArcRow {
    long index = -1;
    long type = -1;
    const char* z = nullptr;
    const char* label = nullptr;
};

class TrapArcs : public TrapTableFixture {
protected:

    static std::unique_ptr<Entry> memberArc(gtmNotification n, const ArcRow& a) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(maGraphTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        maGraphEntryType& r = e->getRow().maGraphEntry;
        r.maGraphProtocol = str("1.3");
        r.maGraphName = str("campus");
        attributeBitmap mask = 0x3;
        if (a.index >= 0) {
            r.maIndexId = a.index;
            mask |= 0x4;
        }
        if (a.type >= 0) {
            r.maType = a.type;
            mask |= 0x8;
        }
        if (a.z != nullptr) {
            r.maNameBinding = ARC_GRAPH_VERTEX_NAME_BINDING;
            r.maAendpointProtocol.graph = str("1.3.6");
            r.maAendpointName = str("core");
            r.maZendpointProtocol.vertex = 6;
            r.maZendpointName = str(a.z);
            r.maArcIndexId = 0;
            mask |= 0x3F0;
        }
        if (a.label != nullptr) {
            r.maLabel = str(a.label);
            r.maIcon = str("1.3.6.9");
            mask |= 0xC00;
        }
        e->setValidAttributes(mask);
        return e;
    }
    static std::unique_ptr<Entry> attachedArc(gtmNotification n, const ArcRow& a) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(aaGraphTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        aaGraphEntryType& r = e->getRow().aaGraphEntry;
        r.aaGraphProtocol = str("1.3");
        r.aaGraphName = str("campus");
        attributeBitmap mask = 0x3;
        // The index word is there even when the mask leaves it out.
        r.aaIndexId = a.index >= 0 ? a.index : 7;
        if (a.index >= 0) mask |= 0x4;
        if (a.type >= 0) {
            r.aaType = a.type;
            mask |= 0x8;
        }
        if (a.z != nullptr) {
            r.aaNameBinding = ARC_GRAPH_VERTEX_NAME_BINDING;
            r.aaAendpointProtocol.graph = str("1.3.6");
            r.aaAendpointName = str("core");
            r.aaZendpointProtocol.vertex = 6;
            r.aaZendpointName = str(a.z);
            r.aaArcIndexId = 0;
            mask |= 0x3F0;
        }
        e->setValidAttributes(mask);
        return e;
    }
    // An arc trap of the arc to vertex z: create with a label, or change.
    static int arcLabel(gtmNotification n, const char* z, const char* label, attributeBitmap extra = 0) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(arcTableId);
        e->setNotifId(n);
        e->setNameBinding(ARC_GRAPH_VERTEX_NAME_BINDING);
        arcEntryType& r = e->getRow().arcEntry;
        r.aEndpointProtocol.graph = str("1.3.6");
        r.aEndpointName = str("core");
        r.zEndpointProtocol.vertex = 6;
        r.zEndpointName = str(z);
        r.label = str(label);
        e->setValidAttributes(0x1F | 0x40 | extra);
        GtmError(0, "");
        return TrapToMethod(*e);
    }
    static Top* father() { return instance(graphDn("1.3", "campus")); }
    static Top* arcTo(const char* z) { return instance(arcGVDn("1.3.6", "core", 6, z, 0)); }
    static std::vector<Row> memberRows(const ArcRow& a = ArcRow()) {
        auto q = memberArc(gtmGet, a);
        EntryLst* l = GetMemberArc(*q, father());
        if (l == nullptr) return {{-2, 0, "<null>", ""}};
        std::vector<Row> out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const maGraphEntryType& r = e->getRow().maGraphEntry;
            attributeBitmap m = e->getValidAttributes();
            EXPECT_EQ(ARC_GRAPH_VERTEX_NAME_BINDING, (m & 0x10) ? r.maNameBinding : -1);
            out.push_back({(m & 0x4) ? static_cast<long>(r.maIndexId) : -1, r.maType,
                           (m & 0x100) ? text(r.maZendpointName) : "<none>", (m & 0x400) ? text(r.maLabel) : "<none>"});
        }
        CleanEntryLst(l);
        return out;
    }
    static std::vector<Row> attachedRows(long index = -1) {
        ArcRow a;
        a.index = index;
        auto q = attachedArc(gtmGet, a);
        EntryLst* l = GetAttachedArc(*q, father());
        if (l == nullptr) return {{-2, 0, "<null>", ""}};
        std::vector<Row> out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const aaGraphEntryType& r = e->getRow().aaGraphEntry;
            EXPECT_EQ(0x3FFu, e->getValidAttributes());
            out.push_back({r.aaIndexId, r.aaType, text(r.aaZendpointName), "<none>"});
        }
        CleanEntryLst(l);
        return out;
    }
    // One answer of a one-reply builder: its applVarId or mask.
    static long answer(EntryLst* l, bool mask) {
        if (l == nullptr) return -100;
        l->reset();
        Entry* e = (*l)();
        long v = e == nullptr ? -101 : mask ? static_cast<long>(e->getValidAttributes()) : static_cast<int32_t>(e->getApplVarId());
        CleanEntryLst(l);
        return v;
    }
};

TEST_F(TrapArcs, AMemberArcCreateMakesTheArcWithItsEndsAndTakesItsLabel) {
    ASSERT_EQ(0, arcLabel(gtmCreate, "r1", "uplink"));
    ArcRow first;
    first.index = 1;
    first.type = VALID_7603;
    first.z = "r1";
    // Indexed without texts: the arc's label, and its missing icon is the
    // result.
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(memberArc(gtmCreate, first)));
    // The arc to r2 and both its ends are made by the row, which also
    // gives the texts.
    ArcRow second;
    second.index = 2;
    second.type = INVALID_7603;
    second.z = "r2";
    second.label = "row's";
    ASSERT_EQ(0, apply(memberArc(gtmCreate, second)));
    Arc* arc = dynamic_cast<Arc*>(arcTo("r2"));
    ASSERT_NE(nullptr, arc);
    Dn* z = nullptr;
    arc->handleZEndpointName(GET, z);
    EXPECT_EQ(GetDN(instance(vertexDn(6, "r2"))), z);
    // Without an index nothing is read of the arc; a row without a type
    // is a valid one.
    ArcRow third;
    third.z = "r3";
    ASSERT_EQ(0, apply(memberArc(gtmCreate, third)));
    std::vector<Row> want = {{1, VALID_7603, "r1", "uplink"}, {2, INVALID_7603, "r2", "row's"}, {-1, VALID_7603, "r3", "<none>"}};
    EXPECT_EQ(want, memberRows());
    ArcRow byIndex;
    byIndex.index = 2;
    EXPECT_EQ(std::vector<Row>({want[1]}), memberRows(byIndex));
    ArcRow byName;
    byName.z = "r3";
    EXPECT_EQ(std::vector<Row>({want[2]}), memberRows(byName));
    byName.z = "r9";
    EXPECT_TRUE(memberRows(byName).empty());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("row's")) << sent;

    // The father says it has member arcs; the arc names its graph.
    auto q = std::unique_ptr<Entry>(new Entry());
    q->setTableId(graphTableId);
    q->setNotifId(gtmGet);
    EXPECT_NE(0, answer(GetGraph(*q, father()), true) & Trap_Method::PERF_MEMBER_ARCS);
    EntryLst* of = Trap_Method::GetArcMemberOf(*q, arcTo("r1"));
    ASSERT_NE(nullptr, of);
    ASSERT_EQ(1, of->length());
    of->reset();
    EXPECT_EQ("campus", text((*of)()->getRow().graphEntry.graphName));
    CleanEntryLst(of);

    // A row without the whole arc changes nothing.
    ArcRow unnamed;
    unnamed.index = 4;
    reports.take();
    EXPECT_EQ(0, apply(memberArc(gtmCreate, unnamed)));
    EXPECT_EQ(std::vector<std::string>({"NewMemberArc:  Invalid trap"}), reports.take());
    EXPECT_EQ(want, memberRows());
}

TEST_F(TrapArcs, AnArcsLabelReachesTheGraphsThatDrawItUnlessTheTrapSaysNot) {
    ArcRow row;
    row.index = 1;
    row.z = "r1";
    row.label = "first";
    ASSERT_EQ(0, apply(memberArc(gtmCreate, row)));
    ASSERT_EQ(0, arcLabel(gtmAVC, "r1", "second"));
    EXPECT_EQ(std::vector<Row>({{1, VALID_7603, "r1", "second"}}), memberRows());
    ASSERT_EQ(0, arcLabel(gtmAVC, "r1", "third", TRAP_NO_PROPAGATION));
    EXPECT_EQ(std::vector<Row>({{1, VALID_7603, "r1", "second"}}), memberRows());
    OctetString own;
    ASSERT_EQ(0, Trap_Method::GetLabel(ARC_GRAPH_VERTEX_NAME_BINDING, arcTo("r1"), own));
    EXPECT_EQ("third", text(&own));
}

TEST_F(TrapArcs, AMemberArcChangeAndDeleteNameTheRowByIndexOrByArc) {
    for (const char* z : {"r1", "r2"}) {
        ArcRow a;
        a.index = z[1] - '0';
        a.type = VALID_7603;
        a.z = z;
        a.label = z;
        ASSERT_EQ(0, apply(memberArc(gtmCreate, a)));
    }
    flush();
    // By index with a type: that row keeps its index.
    ArcRow byIndex;
    byIndex.index = 2;
    byIndex.type = INVALID_7603;
    ASSERT_EQ(0, apply(memberArc(gtmAVC, byIndex)));
    EXPECT_EQ(std::vector<Row>({{1, VALID_7603, "r1", "r1"}, {2, INVALID_7603, "r2", "r2"}}), memberRows());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("maType: 2")) << sent;
    // By arc, with new texts.
    ArcRow byArc;
    byArc.z = "r1";
    byArc.label = "renamed";
    ASSERT_EQ(0, apply(memberArc(gtmAVC, byArc)));
    EXPECT_EQ(std::vector<Row>({{1, VALID_7603, "r1", "renamed"}, {2, INVALID_7603, "r2", "r2"}}), memberRows());
    // An index that is not there: nothing, and no error current.
    ArcRow absent;
    absent.index = 9;
    EXPECT_EQ(0, apply(memberArc(gtmAVC, absent)));

    // Deletes: by an arc that does not exist nothing goes; by index and
    // by arc the rows go.
    ArcRow noArc;
    noArc.z = "r9";
    ASSERT_EQ(0, apply(memberArc(gtmDelete, noArc)));
    EXPECT_EQ(2u, memberRows().size());
    ArcRow delIndex;
    delIndex.index = 2;
    ASSERT_EQ(0, apply(memberArc(gtmDelete, delIndex)));
    EXPECT_EQ(std::vector<Row>({{1, VALID_7603, "r1", "renamed"}}), memberRows());
    auto q = std::unique_ptr<Entry>(new Entry());
    q->setTableId(arcTableId);
    EXPECT_EQ(1, answer(GetArcDeleteable(*q, arcTo("r2")), false));
    EXPECT_EQ(0, answer(GetArcDeleteable(*q, arcTo("r1")), false));
    q->setTableId(graphTableId);
    EXPECT_EQ(0, answer(GetGraphDeleteable(*q, father()), false));
    ArcRow delArc;
    delArc.z = "r1";
    ASSERT_EQ(0, apply(memberArc(gtmDelete, delArc)));
    EXPECT_TRUE(memberRows().empty());
    EXPECT_EQ(1, answer(GetArcDeleteable(*q, arcTo("r1")), false));
    EXPECT_EQ(1, answer(GetGraphDeleteable(*q, father()), false));
}

TEST_F(TrapArcs, AttachedArcsAreNamedByTheirIndexWord) {
    // The mask leaves the index out: the row's index word (7) names it.
    ArcRow a;
    a.type = VALID_7603;
    a.z = "r1";
    ASSERT_EQ(0, apply(attachedArc(gtmCreate, a)));
    ArcRow b;
    b.index = 2;
    b.z = "r2";
    ASSERT_EQ(0, apply(attachedArc(gtmCreate, b)));
    EXPECT_EQ(std::vector<Row>({{7, VALID_7603, "r1", "<none>"}, {2, VALID_7603, "r2", "<none>"}}), attachedRows());
    EXPECT_EQ(std::vector<Row>({{2, VALID_7603, "r2", "<none>"}}), attachedRows(2));
    EXPECT_TRUE(attachedRows(5).empty());
    auto q = std::unique_ptr<Entry>(new Entry());
    q->setTableId(arcTableId);
    EXPECT_EQ(0, answer(GetArcDeleteable(*q, arcTo("r2")), false));
    flush();
    // A change by index changes only the type.
    ArcRow change;
    change.index = 2;
    change.type = INVALID_7603;
    ASSERT_EQ(0, apply(attachedArc(gtmAVC, change)));
    EXPECT_EQ(std::vector<Row>({{2, INVALID_7603, "r2", "<none>"}}), attachedRows(2));
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("aaType: 2")) << sent;
    // A delete carrying the arc's ends still removes by index.
    ArcRow del;
    del.index = 2;
    del.z = "r2";
    ASSERT_EQ(0, apply(attachedArc(gtmDelete, del)));
    EXPECT_EQ(std::vector<Row>({{7, VALID_7603, "r1", "<none>"}}), attachedRows());
    EXPECT_EQ(1, answer(GetArcDeleteable(*q, arcTo("r2")), false));
    // A create without the arc's index is refused.
    ArcRow partial;
    partial.index = 3;
    auto e = attachedArc(gtmCreate, partial);
    reports.take();
    EXPECT_EQ(0, apply(std::move(e)));
    EXPECT_EQ(std::vector<std::string>({"NewAttachedArc:  Invalid trap"}), reports.take());
}

}  // namespace
