// The list entries of the vertex, connection and arc change builders: a
// vertex's SAP rows, a connection's underlying connections and an arc's
// components, created, changed or deleted by which lists hold the element,
// and a next-serial name that does not convert left unmarked.
#include <memory>

#include "notiffixture.h"

using namespace gtmtest;

namespace {

// Fills a change builder's index lists by hand, flushes the queue and compares the printed entries
// with a golden file. Elements are built by element(), and a case then puts them on the new list,
// the old list or both. Some pass through objects(), which keeps them with the fixture; the others
// are left to the builder. The last test covers the opposite end, a mask bit with nothing on
// either list.
class IndexListNotif : public NotifFixture {
protected:
    // Returns the same pointer, so it can wrap an argument of append(). Whatever passes through
    // here is deleted with the fixture, so the flush must not free it too.
    IndexElement* objects(IndexElement* e) {
        held.emplace_back(e);
        return e;
    }
    // Every value is filled in whatever flags says, so a bit left out still has data behind it:
    // the changed row below has type 1 without INDEX_TYPE. The nextSerialDn field is left to the
    // caller.
    static IndexElement* element(int id, Dn* dn, uint32_t flags) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = dn;
        e->type = 1;
        e->kind = 1;
        e->serviceType = 2;
        e->nextSerialIndexId = 5;
        e->label = "under";
        e->icon = "under.icon";
        e->flags = flags;
        return e;
    }
    std::vector<std::unique_ptr<IndexElement>> held;
};

TEST_F(IndexListNotif, VertexSapRows) {
    Dn* sap = keep(sapDn(4, "00:11:22"));
    const uint32_t all = INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_SERVICE_TYPE;
    // Each table row has four slots, one per kind of builder, so a slot is the row times four plus
    // the kind.
    const int slot = NOTIF_VERTEX_ROW * 4 + NOTIF_AVC;
    struct Case {
        const char* name;
        bool inOld, inNew;
    } cases[] = {{"created", false, true}, {"deleted", true, false}, {"changed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = builder<Vertex7603AVC>(slot, keep(vertexDn(6, c.name)));
        b->mask = VERTEX_SAP_INDEX_CHANGED;
        // For "created" the element stays with the fixture. For "changed" it is a second, separate
        // element that lacks INDEX_TYPE, while its old partner below has all four bits.
        if (c.inNew) {
            // A changed SAP row: the new list holds the change, the old one
            // a copy of the stored element as it was.
            b->sapIndex.newList.append(c.inOld ? element(1, sap, INDEX_ID | INDEX_DN | INDEX_SERVICE_TYPE)
                                               : objects(element(1, sap, all)));
            if (c.inOld) b->sapIndex.oldList.append(element(1, sap, all));
        } else {
            b->sapIndex.oldList.append(element(1, sap, all));
        }
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_vertex_sap_") + c.name + ".print", flush());
    }
    // Read once after the loop, so a report left by any of the three cases fails here.
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(IndexListNotif, UnderlyingConnectionsAndComponents) {
    Dn* under = keep(connOfVertexDn(6, "r2", 3));
    Dn* next = keep(connOfVertexDn(6, "r3", 4));
    Dn* component = keep(arcVVDn(6, "a", 6, "b", 1));
    Dn* nextArc = keep(arcVVDn(6, "b", 6, "c", 1));
    Dn* badNext = keep(vertexDn(6, "not-a-connection"));
    const uint32_t all = INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_KIND | INDEX_NEXT_SERIAL | INDEX_NEXT_SERIAL_DN |
                         INDEX_LABEL | INDEX_ICON;
    struct Case {
        const char* name;
        int row;
        Dn* self;
        Dn* element;
        Dn* next;
        bool added;
    } cases[] = {
        {"conn_added", NOTIF_SIMPLE_CONN_ROW, connOfVertexDn(6, "r1", 1), under, next, true},
        {"conn_bad_next", NOTIF_SIMPLE_CONN_ROW, connOfVertexDn(6, "r1", 2), under, badNext, true},
        {"arc_removed", NOTIF_ARC_ROW, arcVVDn(6, "x", 6, "y", 1), component, nextArc, false},
        {"arc_bad_next", NOTIF_ARC_ROW, arcVVDn(6, "x", 6, "y", 2), component, badNext, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexElement* el = element(2, c.element, all);
        // The bad cases differ from the good ones only in the kind of name set here, since
        // INDEX_NEXT_SERIAL_DN is in the flags of all four.
        el->nextSerialDn = c.next;
        // Both builders use the same list type, so the row decides only the builder and its mask
        // bit, and one append serves both.
        IndexChange* change;
        if (c.row == NOTIF_SIMPLE_CONN_ROW) {
            auto* b = builder<SimpleConnection7603AVC>(c.row * 4 + NOTIF_AVC, keep(c.self));
            b->mask = CONN_UNDERLYING_INDEX_CHANGED;
            change = &b->underlying;
        } else {
            auto* b = builder<Arc7603AVC>(c.row * 4 + NOTIF_AVC, keep(c.self));
            b->mask = ARC_COMPONENT_INDEX_CHANGED;
            change = &b->components;
        }
        (c.added ? change->newList : change->oldList).append(c.added ? objects(el) : el);
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_index_") + c.name + ".print", flush());
    }
}

TEST_F(IndexListNotif, ListBitWithBothListsEmptyMakesNoEntry) {
    auto* b = builder<Arc7603AVC>(NOTIF_ARC_ROW * 4 + NOTIF_AVC, keep(arcVVDn(6, "x", 6, "y", 1)));
    b->mask = ARC_COMPONENT_INDEX_CHANGED;
    EXPECT_EQ("", flush());
    std::vector<std::string> lines = reports.take();
    // Stops the test on a wrong count, because the next line reads lines[0].
    ASSERT_EQ(1u, lines.size()) << joined(lines);
    EXPECT_NE(std::string::npos, lines[0].find("Arc7603AVC: buildTrap")) << lines[0];
}

}  // namespace
