// The underlying-connection table through TrapToMethod: the rows of a
// simple connection's underlying connections made and removed, with their
// serial chain, checked through GetUnderlyingConnection's replies and the
// entries the connection's change builder makes.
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

// One reply as text: index, type, kind, underlying connection, next
// serial index and connection, label, and the reply's mask.
struct Row {
    long index;
    long type;
    std::string under;
    long nextIndex;
    std::string next;
    std::string label;
    attributeBitmap mask;
    bool operator==(const Row& o) const {
        return index == o.index && type == o.type && under == o.under && nextIndex == o.nextIndex && next == o.next &&
               label == o.label && mask == o.mask;
    }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.index << " " << r.type << " " << r.under << " " << r.nextIndex << " " << r.next << " "
              << r.label << " " << std::hex << r.mask << std::dec << "}";
}

// What a row names besides the owning connection (vertex 6 "r1", index 1):
// its index, the underlying connection (a vertex's, index 1), the next
// one of the chain by index or by name, type, label. -1 and null leave a
// field out.
struct Ulc {
    long index = -1;
    const char* under = nullptr;
    long nextIndex = -1;
    const char* next = nullptr;
    long type = -1;
    const char* label = nullptr;
    long underId = 1;
};

class TrapUlConns : public TrapTableFixture {
protected:

    static std::unique_ptr<Entry> ulc(gtmNotification n, const Ulc& u) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(ulConnectionTableId);
        e->setNotifId(n);
        e->setNameBinding(SIMPLE_CONN_VERTEX_NAME_BINDING);
        ulConnectionEntryType& r = e->getRow().ulConnectionEntry;
        r.ulcEndpointProtocol.vertex = 6;
        r.ulcEndpointName = str("r1");
        r.ulcEndpointId = 1;
        attributeBitmap mask = 0x7;
        if (u.index >= 0) {
            r.ulcIndexId = u.index;
            mask |= 0x8;
        }
        if (u.type >= 0) {
            r.ulcType = u.type;
            mask |= 0x10;
        }
        r.underlyingConnectionKind = SERIAL_7603;
        mask |= 0x20;
        if (u.under != nullptr) {
            r.uconnNameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
            r.uconnEndpointProtocol.vertex = 6;
            r.uconnEndpointName = str(u.under);
            r.uconnSimpleConnId = u.underId;
            mask |= 0x3C0;
        }
        if (u.nextIndex >= 0) {
            r.nextSerialulcIndexId = u.nextIndex;
            mask |= 0x400;
        }
        if (u.next != nullptr) {
            r.nextSerialNameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
            r.nextSerialEndpointProtocol.vertex = 6;
            r.nextSerialEndpointName = str(u.next);
            r.nextSerialSimpleConnId = 1;
            mask |= 0x7800;
        }
        if (u.label != nullptr) {
            r.ulcLabel = str(u.label);
            r.ulcIcon = str("1.3.6.7");
            mask |= 0x18000;
        }
        e->setValidAttributes(mask);
        return e;
    }
    static Top* owner() { return instance(connOfVertexDn(6, "r1", 1)); }
    // The answer to a request naming u's index or underlying connection,
    // or every row.
    static std::vector<Row> rows(const Ulc& u = Ulc()) {
        auto q = ulc(gtmGet, u);
        EntryLst* l = GetUnderlyingConnection(*q, owner());
        if (l == nullptr) return {};
        std::vector<Row> out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const ulConnectionEntryType& r = e->getRow().ulConnectionEntry;
            attributeBitmap m = e->getValidAttributes();
            EXPECT_EQ(SIMPLE_CONN_VERTEX_NAME_BINDING, e->getNameBinding());
            out.push_back({r.ulcIndexId, r.ulcType, (m & 0x100) ? text(r.uconnEndpointName) : "<none>",
                           r.nextSerialulcIndexId, (m & 0x2000) ? text(r.nextSerialEndpointName) : "<none>",
                           (m & 0x8000) ? text(r.ulcLabel) : "<none>", m});
        }
        CleanEntryLst(l);
        return out;
    }
};

TEST_F(TrapUlConns, ACreateAddsTheRowWithItsChainAndRefusesADuplicate) {
    Ulc first;
    first.index = 1;
    first.under = "r2";
    first.type = VALID_7603;
    ASSERT_EQ(0, apply(ulc(gtmCreate, first)));
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r2")) << sent;
    // The next of the chain by the index of the first row, without a type.
    Ulc second;
    second.index = 2;
    second.under = "r3";
    second.nextIndex = 1;
    second.label = "trunk";
    ASSERT_EQ(0, apply(ulc(gtmCreate, second)));
    // Without an index, the next by name.
    Ulc third;
    third.under = "r4";
    third.next = "r3";
    third.type = INVALID_7603;
    ASSERT_EQ(0, apply(ulc(gtmCreate, third)));
    std::vector<Row> want = {
        {1, VALID_7603, "r2", -1, "<none>", "<none>", 0x7FF},
        {2, VALID_7603, "r3", 1, "r2", "trunk", 0x7FF | 0x7800 | 0x18000},
        {-1, INVALID_7603, "r4", -1, "r3", "<none>", 0x7FF | 0x7800},
    };
    EXPECT_EQ(want, rows());
    Ulc byIndex;
    byIndex.index = 2;
    EXPECT_EQ(std::vector<Row>({want[1]}), rows(byIndex));
    Ulc byName;
    byName.under = "r4";
    EXPECT_EQ(std::vector<Row>({want[2]}), rows(byName));
    Ulc absent;
    absent.under = "r9";
    EXPECT_TRUE(rows(absent).empty());

    // The same index, or without one the same underlying connection.
    Ulc again = first;
    again.under = "r5";
    reports.take();
    EXPECT_EQ(gtmCode(TRAP_ELEMENT_EXISTS), apply(ulc(gtmCreate, again)));
    Ulc sameName;
    sameName.under = "r4";
    EXPECT_EQ(gtmCode(TRAP_ELEMENT_EXISTS), apply(ulc(gtmCreate, sameName)));
    EXPECT_EQ(std::vector<std::string>({"NewUnderlyingConnection:  Element already exists - Variable Value Change on this table is not allowed",
                                        "NewUnderlyingConnection:  Element already exists - Variable Value Change on this table is not allowed"}),
              reports.take());
    EXPECT_EQ(want, rows());

    // The owner's reply says it has underlying connections.
    auto q = std::unique_ptr<Entry>(new Entry());
    q->setTableId(simpleConnTableId);
    q->setNotifId(gtmGet);
    EntryLst* l = GetSimpleConnection(*q, owner());
    ASSERT_NE(nullptr, l);
    l->reset();
    EXPECT_NE(0u, (*l)()->getValidAttributes() & Trap_Method::PERF_UNDERLYING);
    CleanEntryLst(l);
}

TEST_F(TrapUlConns, ACreateThatNamesNoWholeUnderlyingConnectionIsRefused) {
    Ulc noName;
    noName.index = 1;
    Ulc negative;
    negative.index = 1;
    negative.under = "r2";
    negative.underId = -1;
    for (const Ulc& u : {noName, negative}) {
        reports.take();
        EXPECT_EQ(gtmCode(TRAP_INVALID), apply(ulc(gtmCreate, u)));
        EXPECT_EQ(std::vector<std::string>({"NewUnderlyingConnection:  Invalid trap"}), reports.take());
        EXPECT_TRUE(rows().empty());
    }
    // The owner was made all the same.
    EXPECT_NE(nullptr, owner());
}

TEST_F(TrapUlConns, ADeleteRemovesTheRowAndTheChainLinkThatNamedIt) {
    const char* unders[] = {"r2", "r3", "r4"};
    for (long i = 1; i <= 3; i++) {
        Ulc u;
        u.index = i;
        u.under = unders[i - 1];
        u.type = VALID_7603;
        if (i > 1) u.nextIndex = i - 1;
        ASSERT_EQ(0, apply(ulc(gtmCreate, u)));
    }
    flush();
    // By name: row 2 no longer names r2 as its next.
    Ulc byName;
    byName.under = "r2";
    ASSERT_EQ(0, apply(ulc(gtmDelete, byName)));
    std::vector<Row> want = {
        {2, VALID_7603, "r3", 1, "<none>", "<none>", 0x7FF},
        {3, VALID_7603, "r4", 2, "r3", "<none>", 0x7FF | 0x7800},
    };
    EXPECT_EQ(want, rows());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r2")) << sent;
    // By index: row 3 no longer names r3.
    Ulc byIndex;
    byIndex.index = 2;
    ASSERT_EQ(0, apply(ulc(gtmDelete, byIndex)));
    EXPECT_EQ(std::vector<Row>({{3, VALID_7603, "r4", 2, "<none>", "<none>", 0x7FF}}), rows());
    // Rows that are not there, of a connection that is not there.
    Ulc gone;
    gone.under = "r9";
    EXPECT_EQ(0, apply(ulc(gtmDelete, gone)));
    _rootName.removeSubtree();
    EXPECT_EQ(0, apply(ulc(gtmDelete, byIndex)));
    EXPECT_EQ(nullptr, owner());
}

}  // namespace
