// The underlying-arc table through TrapToMethod: the components of a
// father arc made, changed and removed, with their serial chain, checked
// through GetUlArc's replies and the entries the father's change builder
// makes.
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

// One reply as text: index, type, the underlying arc's ends, the next
// arc's A end, label.
struct Row {
    long index;
    long type;
    std::string under;
    std::string next;
    std::string label;
    // EXPECT_EQ on whole vectors needs this, so a test compares the order of the replies as well
    // as their contents.
    bool operator==(const Row& o) const {
        return index == o.index && type == o.type && under == o.under && next == o.next && label == o.label;
    }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.index << " " << r.type << " " << r.under << " " << r.next << " " << r.label << "}";
}

// A row of the father arc r1-r2 (vertices of protocol 6, arc index 0): its
// component index, the underlying arc's two ends (vertices, index 0), the
// next of the chain by index or by its ends, type, label (and then an
// icon). -1 and null leave a field out.
struct Ula {
    long index = -1;
    // The builder tests underA alone and then reads underZ too, so the two are set together. nextA
    // and nextZ pair up in the same way.
    const char* underA = nullptr;
    const char* underZ = nullptr;
    long nextIndex = -1;
    const char* nextA = nullptr;
    const char* nextZ = nullptr;
    long type = -1;
    const char* label = nullptr;
};

// Each test builds a row with ula, sends it with apply and reads the father's components back with
// rows. The father r1-r2 is fixed in ula, so a test varies only what a Ula holds.
class TrapUlArcs : public TrapTableFixture {
protected:

    // Builds the entry for any notification; each field that is filled in also sets its bit in the
    // mask, which is how a trap says what it carries. The caller owns the entry.
    static std::unique_ptr<Entry> ula(gtmNotification n, const Ula& u) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(ulArcTableId);
        e->setNotifId(n);
        e->setNameBinding(ARC_VERTEX_VERTEX_NAME_BINDING);
        ulArcEntryType& r = e->getRow().ulArcEntry;
        r.ulaAendpointProtocol.vertex = 6;
        r.ulaZendpointProtocol.vertex = 6;
        r.ulaAendpointName = str("r1");
        r.ulaZendpointName = str("r2");
        r.ulaArcIndexId = 0;
        // Five bits for the five fields that name the father; every row carries them.
        attributeBitmap mask = 0x1F;
        if (u.index >= 0) {
            r.ulaIndexId = u.index;
            mask |= 0x20;
        }
        if (u.underA != nullptr) {
            r.uconnNameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
            r.uconnAendpointProtocol.vertex = 6;
            r.uconnZendpointProtocol.vertex = 6;
            r.uconnAendpointName = str(u.underA);
            r.uconnZendpointName = str(u.underZ);
            r.uconnArcIndexId = 0;
            // Six bits for the six fields above, in two groups: 0x1C0 and 0x3800. The gap between
            // them, 0x200 and 0x400, belongs to the type and the kind set below.
            mask |= 0x39C0;
        }
        if (u.type >= 0) {
            r.ulaType = u.type;
            mask |= 0x200;
        }
        // The kind goes into every row, gets and deletes included, so it never tells one request
        // from another.
        r.underlyingArcKind = SERIAL_7603;
        mask |= 0x400;
        if (u.nextIndex >= 0) {
            r.nextSerialUlaIndexId = u.nextIndex;
            mask |= 0x4000;
        }
        if (u.nextA != nullptr) {
            r.nextSerialNameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
            r.nextSerialAendpointProtocol.vertex = 6;
            r.nextSerialZendpointProtocol.vertex = 6;
            r.nextSerialAendpointName = str(u.nextA);
            r.nextSerialZendpointName = str(u.nextZ);
            r.nextSerialArcIndexId = 0;
            // Six adjacent bits, 0x8000 to 0x100000, for the next arc's six fields. The chain by
            // index has its own bit, 0x4000, just below them.
            mask |= 0x1F8000;
        }
        // A label always brings an icon, so a create with a label needs neither text from the
        // underlying arc.
        if (u.label != nullptr) {
            r.ulaLabel = str(u.label);
            r.ulaIcon = str("1.3.6.8");
            mask |= 0x600000;
        }
        e->setValidAttributes(mask);
        return e;
    }
    // An arc between two vertices with its own label.
    static void labelledArc(const char* a, const char* z, const char* label) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(arcTableId);
        e->setNotifId(gtmCreate);
        e->setNameBinding(ARC_VERTEX_VERTEX_NAME_BINDING);
        arcEntryType& r = e->getRow().arcEntry;
        r.aEndpointProtocol.vertex = 6;
        r.zEndpointProtocol.vertex = 6;
        r.aEndpointName = str(a);
        r.zEndpointName = str(z);
        r.label = str(label);
        // The five naming bits and the label's. No icon is given, which decides the result of the
        // first create below.
        e->setValidAttributes(0x1F | 0x40);
        ASSERT_EQ(0, TrapToMethod(*e));
    }
    static Top* arc(const char* a, const char* z) { return instance(arcVVDn(6, a, 6, z, 0)); }
    // A default Ula asks for every component; an index or a pair of ends narrows the answer to the
    // one that matches.
    static std::vector<Row> rows(const Ula& u = Ula()) {
        auto q = ula(gtmGet, u);
        EntryLst* l = GetUlArc(*q, arc("r1", "r2"));
        // A null list becomes a row with index -2, so a test that expects an empty answer fails on
        // null instead of passing.
        if (l == nullptr) return {{-2, 0, "<null>", "", ""}};
        std::vector<Row> out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const ulArcEntryType& r = e->getRow().ulArcEntry;
            attributeBitmap m = e->getValidAttributes();
            EXPECT_EQ(ARC_VERTEX_VERTEX_NAME_BINDING, e->getNameBinding());
            // These bits are expected in every reply, even from a component without an index or a
            // chain. A missing index therefore shows as the value -1, not as a cleared 0x20.
            EXPECT_EQ(0x1Fu | 0x20u | 0x600u | 0x4000u, m & (0x1Fu | 0x20u | 0x600u | 0x4000u));
            out.push_back({r.ulaIndexId, r.ulaType,
                           (m & 0x1800) == 0x1800 ? text(r.uconnAendpointName) + "-" + text(r.uconnZendpointName)
                                                  : "<none>",
                           (m & 0x1F8000) == 0x1F8000 ? text(r.nextSerialAendpointName) : "<none>",
                           (m & 0x200000) ? text(r.ulaLabel) : "<none>"});
        }
        // The rows hold their own strings by now, so the list can go.
        CleanEntryLst(l);
        return out;
    }
};

TEST_F(TrapUlArcs, ACreateAddsAComponentWithItsArcsLabelAndItsChain) {
    // The arcs come first because a component created without a label takes the one its arc has at
    // that moment.
    labelledArc("r1", "r3", "leg-1");
    labelledArc("r3", "r2", "leg-2");
    Ula first;
    first.index = 1;
    first.underA = "r1";
    first.underZ = "r3";
    first.type = VALID_7603;
    // The arc has no icon: its absence is the result; the label is taken.
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(ula(gtmCreate, first)));
    Ula second;
    second.index = 2;
    second.underA = "r3";
    second.underZ = "r2";
    second.type = VALID_7603;
    // Index 1 is the component over r1-r3, so the reply names the next arc by its A end, "r1".
    second.nextIndex = 1;
    // The row's own label wins over "leg-2", the label of the arc r3-r2.
    second.label = "own";
    EXPECT_EQ(0, apply(ula(gtmCreate, second)));
    // Without an index nothing is read of the arc; the next by its ends.
    Ula third;
    third.underA = "r3";
    third.underZ = "r4";
    third.type = INVALID_7603;
    third.nextA = "r3";
    third.nextZ = "r2";
    ASSERT_EQ(0, apply(ula(gtmCreate, third)));
    std::vector<Row> want = {
        {1, VALID_7603, "r1-r3", "<none>", "leg-1"},
        {2, VALID_7603, "r3-r2", "r1", "own"},
        {-1, INVALID_7603, "r3-r4", "r3", "<none>"},
    };
    EXPECT_EQ(want, rows());
    Ula byIndex;
    byIndex.index = 2;
    EXPECT_EQ(std::vector<Row>({want[1]}), rows(byIndex));
    Ula byName;
    byName.underA = "r3";
    byName.underZ = "r4";
    EXPECT_EQ(std::vector<Row>({want[2]}), rows(byName));
    // No component lies over r3-r9: the answer is an empty list, not null.
    byName.underZ = "r9";
    EXPECT_TRUE(rows(byName).empty());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r4")) << sent;

    // A create of a component that is there changes only its texts.
    Ula again = first;
    // The type is sent but not taken: the expected row changes its label only and stays
    // VALID_7603.
    again.type = INVALID_7603;
    again.label = "renamed";
    ASSERT_EQ(0, apply(ula(gtmCreate, again)));
    want[0].label = "renamed";
    EXPECT_EQ(want, rows());

    // The father says it has components.
    auto q = std::unique_ptr<Entry>(new Entry());
    q->setTableId(arcTableId);
    q->setNotifId(gtmGet);
    EntryLst* l = GetArc(*q, arc("r1", "r2"));
    ASSERT_NE(nullptr, l);
    l->reset();
    EXPECT_NE(0u, (*l)()->getValidAttributes() & Trap_Method::PERF_COMPONENTS);
    CleanEntryLst(l);
}

TEST_F(TrapUlArcs, ACreateThatNamesNoUnderlyingArcOrTheFatherItselfChangesNothing) {
    Ula itself;
    itself.index = 1;
    itself.underA = "r1";
    itself.underZ = "r2";
    Ula unnamed;
    unnamed.index = 1;
    for (const Ula& u : {itself, unnamed}) {
        // Drops earlier messages, so the comparison below sees those of this case alone.
        reports.take();
        // The refusal shows only in the report; the result is still 0, unlike the change by index
        // in the next test.
        EXPECT_EQ(0, apply(ula(gtmCreate, u)));
        EXPECT_EQ(std::vector<std::string>({"NewUnderlyingArc:  Invalid trap"}), reports.take());
        EXPECT_TRUE(rows().empty());
    }
}

TEST_F(TrapUlArcs, AChangeReplacesOnlyTheTextsAndKeepsTheComponentsIndex) {
    Ula first;
    first.index = 4;
    first.underA = "r1";
    first.underZ = "r3";
    first.type = VALID_7603;
    first.label = "leg";
    ASSERT_EQ(0, apply(ula(gtmCreate, first)));
    // Discards the entries of the create, so the text checked below comes from the change.
    flush();
    Ula change;
    // The change finds its component by the arc's ends and carries no index; the row keeps index
    // 4.
    change.underA = "r1";
    change.underZ = "r3";
    change.type = INVALID_7603;
    change.label = "leg-renamed";
    ASSERT_EQ(0, apply(ula(gtmAVC, change)));
    EXPECT_EQ(std::vector<Row>({{4, VALID_7603, "r1-r3", "<none>", "leg-renamed"}}), rows());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("leg-renamed")) << sent;
    // A change by the index alone names no underlying arc: refused.
    Ula byIndex;
    byIndex.index = 4;
    byIndex.label = "other";
    EXPECT_EQ(gtmCode(TRAP_INVALID), apply(ula(gtmAVC, byIndex)));
    EXPECT_EQ(std::vector<Row>({{4, VALID_7603, "r1-r3", "<none>", "leg-renamed"}}), rows());
}

TEST_F(TrapUlArcs, ADeleteRemovesTheComponentAndTheChainLinkThatNamedIt) {
    const char* ends[][2] = {{"r1", "r3"}, {"r3", "r4"}, {"r4", "r2"}};
    for (long i = 1; i <= 3; i++) {
        Ula u;
        u.index = i;
        u.underA = ends[i - 1][0];
        u.underZ = ends[i - 1][1];
        u.type = VALID_7603;
        u.label = "leg";
        // Each component names the one before it: 3 leads to 2 and 2 to 1.
        if (i > 1) u.nextIndex = i - 1;
        ASSERT_EQ(0, apply(ula(gtmCreate, u)));
    }
    flush();
    Ula byName;
    byName.underA = "r1";
    byName.underZ = "r3";
    ASSERT_EQ(0, apply(ula(gtmDelete, byName)));
    // Row 2 named the removed r1-r3 and loses its link; row 3 still leads to r3-r4.
    EXPECT_EQ(std::vector<Row>({{2, VALID_7603, "r3-r4", "<none>", "leg"}, {3, VALID_7603, "r4-r2", "r3", "leg"}}),
              rows());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r1")) << sent;
    Ula byIndex;
    byIndex.index = 2;
    ASSERT_EQ(0, apply(ula(gtmDelete, byIndex)));
    // With component 2 gone, row 3 loses its link in turn.
    EXPECT_EQ(std::vector<Row>({{3, VALID_7603, "r4-r2", "<none>", "leg"}}), rows());
    // The underlying arcs themselves stay.
    EXPECT_NE(nullptr, arc("r1", "r3"));
    // A father that is not there: nothing to remove.
    _rootName.removeSubtree();
    EXPECT_EQ(0, apply(ula(gtmDelete, byIndex)));
    // The delete did not make the father in order to look for the component.
    EXPECT_EQ(nullptr, arc("r1", "r2"));
}

}  // namespace
