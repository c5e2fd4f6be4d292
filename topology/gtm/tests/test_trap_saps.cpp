// The SAP table through TrapToMethod: a vertex's SAP rows made, changed
// and removed, checked through GetSap's replies afterwards, through the
// SAP's users and providers, and through the entries the vertex's change
// builder makes for each trap.
#include <memory>
#include <string>
#include <vector>

#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "traptablefixture.h"

using namespace gtmtest;

namespace {

// One SAP reply as text: index, protocol, address, service type, type.
struct Row {
    long index;
    long protocol;
    std::string address;
    long service;
    long type;
    bool operator==(const Row& o) const {
        return index == o.index && protocol == o.protocol && address == o.address && service == o.service &&
               type == o.type;
    }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.index << " " << r.protocol << " " << r.address << " " << r.service << " " << r.type << "}";
}

class TrapSaps : public TrapTableFixture {
protected:

    // A SAP row of vertex (6, vertex); index -1 and a null address leave
    // them out, service 0 leaves the service type out, type 0 the type.
    static std::unique_ptr<Entry> sap(gtmNotification n, const char* vertex, long index, const char* address,
                                      long service, long type = 0) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(sapTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        sapEntryType& r = e->getRow().sapEntry;
        r.sapVertexProtocol = 6;
        r.sapVertexName = str(vertex);
        attributeBitmap mask = 0x3;
        if (index >= 0) {
            r.sapVertexIndexId = index;
            mask |= 0x4;
        }
        if (address != nullptr) {
            r.sapProtocol = 9;
            r.sapAddress = str(address);
            mask |= 0x18;
        }
        if (service != 0) {
            r.sapServiceType = service;
            mask |= 0x20;
        }
        if (type != 0) {
            r.sapType = type;
            mask |= 0x40;
        }
        e->setValidAttributes(mask);
        return e;
    }
    // GetSap's answer for the vertex; index -1 asks for every row.
    static std::vector<Row> rows(const char* vertex, long index = -1) {
        auto q = sap(gtmGet, vertex, index, nullptr, 0);
        EntryLst* l = GetSap(*q, instance(vertexDn(6, vertex)));
        if (l == nullptr) return {{-2, 0, "<null>", 0, 0}};
        std::vector<Row> out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const sapEntryType& r = e->getRow().sapEntry;
            attributeBitmap m = e->getValidAttributes();
            EXPECT_EQ(0x3u | 0x60u, m & 0x63u);
            // The request's vertex name is the reply's, borrowed.
            EXPECT_EQ(q->getRow().sapEntry.sapVertexName, r.sapVertexName);
            out.push_back({(m & 0x4) ? static_cast<long>(r.sapVertexIndexId) : -1, (m & 0x8) ? r.sapProtocol : -1,
                           (m & 0x10) ? text(r.sapAddress) : "<none>", r.sapServiceType, r.sapType});
        }
        CleanEntryLst(l);
        return out;
    }
    // The names of the vertices that use (provide) the SAP at that address.
    static std::vector<std::string> entities(const char* address, bool users) {
        Top* t = instance(sapDn(9, address));
        Sap2* s = t != nullptr ? dynamic_cast<Sap2*>(t) : nullptr;
        if (s == nullptr) return {"<no SAP>"};
        ObjectLstSet lent;
        if (users) s->HandleUserEntityNames(GET, lent);
        else s->HandleProviderEntityNames(GET, lent);
        std::vector<std::string> out;
        for (ObjectListElement* c = lent.firstCell(); c != nullptr; c = c->next) {
            long protocol = 0;
            OctetString* name = nullptr;
            if (DnToIndexVertexTable(static_cast<Dn*>(c->elementPtr), &protocol, &name) == 0) out.push_back(text(name));
        }
        lent.restart();
        return out;
    }
};

TEST_F(TrapSaps, ACreateJoinsTheVertexToTheSapsUsersOrProvidersByItsServiceType) {
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 1, "a-1", USED_7603, VALID_7603)));
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("a-1")) << sent;
    ASSERT_EQ(0, apply(sap(gtmCreate, "r2", 4, "a-1", PROVIDED_7603, VALID_7603)));
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 2, "a-2", PROVIDED_7603, INVALID_7603)));
    EXPECT_EQ(std::vector<Row>({{1, 9, "a-1", USED_7603, VALID_7603}, {2, 9, "a-2", PROVIDED_7603, INVALID_7603}}),
              rows("r1"));
    EXPECT_EQ(std::vector<Row>({{2, 9, "a-2", PROVIDED_7603, INVALID_7603}}), rows("r1", 2));
    EXPECT_EQ(std::vector<Row>({{4, 9, "a-1", PROVIDED_7603, VALID_7603}}), rows("r2"));
    EXPECT_EQ(std::vector<std::string>({"r1"}), entities("a-1", true));
    EXPECT_EQ(std::vector<std::string>({"r2"}), entities("a-1", false));
    EXPECT_EQ(std::vector<std::string>({"r1"}), entities("a-2", false));
    EXPECT_TRUE(entities("a-2", true).empty());
    // An index the vertex does not have: no row.
    reports.take();
    EXPECT_TRUE(rows("r1", 7).empty());
}

TEST_F(TrapSaps, ACreateThatNamesNoWholeSapIsRefusedAfterTheVertex) {
    struct Case {
        const char* name;
        const char* address;
        long service;
    } cases[] = {
        {"service type 3", "a-1", 3},
        {"no service type", "a-1", 0},
        {"no address", nullptr, USED_7603},
    };
    for (const Case& c : cases) {
        _rootName.removeSubtree();
        reports.take();
        EXPECT_EQ(gtmCode(TRAP_INVALID), apply(sap(gtmCreate, "r1", 1, c.address, c.service))) << c.name;
        EXPECT_EQ(std::vector<std::string>({"NewSap:  Invalid trap"}), reports.take()) << c.name;
        // The vertex is there, without a SAP.
        EXPECT_NE(nullptr, instance(vertexDn(6, "r1"))) << c.name;
        EXPECT_TRUE(rows("r1").empty()) << c.name;
        EXPECT_EQ(nullptr, instance(sapDn(9, "a-1"))) << c.name;
    }
}

TEST_F(TrapSaps, AChangeReplacesTheRowItNamesByIndexOrByItsSap) {
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 1, "a-1", USED_7603, VALID_7603)));
    flush();
    // By the index alone: the type changes, the SAP stays.
    ASSERT_EQ(0, apply(sap(gtmAVC, "r1", 1, nullptr, 0, INVALID_7603)));
    EXPECT_EQ(std::vector<Row>({{1, 9, "a-1", USED_7603, INVALID_7603}}), rows("r1"));
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("Table ID:    Sap")) << sent;
    EXPECT_NE(std::string::npos, sent.find("sapType: 2")) << sent;
    // By the SAP: the vertex now provides it.
    ASSERT_EQ(0, apply(sap(gtmAVC, "r1", 1, "a-1", PROVIDED_7603)));
    EXPECT_EQ(std::vector<Row>({{1, 9, "a-1", PROVIDED_7603, INVALID_7603}}), rows("r1"));
    EXPECT_EQ(std::vector<std::string>({"r1"}), entities("a-1", false));
    EXPECT_TRUE(entities("a-1", true).empty());
    // Neither a whole SAP nor an index the vertex has: nothing changes and
    // no error is current.
    EXPECT_EQ(0, apply(sap(gtmAVC, "r1", 5, nullptr, 0, VALID_7603)));
    EXPECT_EQ(0, apply(sap(gtmAVC, "r1", -1, "a-1", 0, VALID_7603)));
    EXPECT_EQ(std::vector<Row>({{1, 9, "a-1", PROVIDED_7603, INVALID_7603}}), rows("r1"));
}

TEST_F(TrapSaps, ADeleteRemovesTheRowByIndexOrBySapAndNothingElse) {
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 1, "a-1", USED_7603, VALID_7603)));
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 2, "a-2", USED_7603, VALID_7603)));
    ASSERT_EQ(0, apply(sap(gtmCreate, "r1", 3, "a-3", PROVIDED_7603, VALID_7603)));
    // Deletes that name nothing there change nothing.
    EXPECT_EQ(0, apply(sap(gtmDelete, "nobody", 1, nullptr, 0)));
    EXPECT_EQ(nullptr, instance(vertexDn(6, "nobody")));
    EXPECT_EQ(0, apply(sap(gtmDelete, "r1", -1, "a-9", 0)));
    EXPECT_EQ(3u, rows("r1").size());
    flush();
    EXPECT_EQ(0, apply(sap(gtmDelete, "r1", 2, nullptr, 0)));
    EXPECT_EQ(0, apply(sap(gtmDelete, "r1", -1, "a-3", 0, VALID_7603)));
    EXPECT_EQ(std::vector<Row>({{1, 9, "a-1", USED_7603, VALID_7603}}), rows("r1"));
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("a-2")) << sent;
    // A SAP no vertex names any more is gone with its last row.
    EXPECT_EQ(nullptr, instance(sapDn(9, "a-2")));
    EXPECT_EQ(nullptr, instance(sapDn(9, "a-3")));
    EXPECT_NE(nullptr, instance(sapDn(9, "a-1")));
}

}  // namespace
