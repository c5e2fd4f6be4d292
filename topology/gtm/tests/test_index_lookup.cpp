// A graph of many rows: its members' rows, its arc rows and its members'
// additional information answer by index id and by name, on the list and
// on a view of it, exactly as a walk along the list would, after adds,
// changes of a row's index or name, removals, names set in place and
// deletions of the objects the rows name (debug builds also check every
// answer against the walk). The member and arc sets answer alike.
#include <algorithm>
#include <functional>
#include <vector>

#include "gtmmodel.h"
#include "notiffixture.h"

using namespace gtmtest;

namespace {

constexpr int kRows = 120;

class IndexLookup : public NotifFixture {
protected:
    void SetUp() override {
        NotifFixture::SetUp();
        setSentStream(nullptr);
        g = dynamic_cast<Graph7603*>(make(_rootName, graphDn("1.3.6.1.4.1.9", "big")));
        ASSERT_NE(nullptr, g);
        for (int i = 0; i < kRows + 2; ++i) {
            Top* t = make(_rootName, vertexDn(6, ("v" + std::to_string(i)).c_str()));
            ASSERT_NE(nullptr, t);
            v.push_back(GetDN(t));
        }
        SendNotif();
    }
    void TearDown() override {
        _rootName.removeSubtree();
        SendNotif();
        NotifFixture::TearDown();
    }
    static IndexElement* row(int id, Dn* dn) { return indexRow(id, dn); }
    using Handler = handlerReturnCode (Graph7603::*)(operationType, ObjectLstSet&);
    handlerReturnCode apply(Handler h, operationType op, IndexElement* e) {
        ObjectLstSet list;
        list.append(e);
        handlerReturnCode rc = (g->*h)(op, list);
        SendNotif();
        return rc;
    }
    // The expected rows, id to name (null: no row of that id), checked on a
    // view of the list as the trap methods search it.
    void expectRows(Handler h, const std::vector<Dn*>& byId, const char* when) {
        SCOPED_TRACE(when);
        ObjectLstSet view;
        ASSERT_EQ(0, (g->*h)(GET, view));
        auto& list = static_cast<ObjectLstIndex&>(view);
        int present = 0;
        for (int id = 0; id < static_cast<int>(byId.size()); ++id) {
            IndexElement* e = list.findByIndex(id);
            if (byId[id] == nullptr) {
                EXPECT_EQ(nullptr, e) << id;
                continue;
            }
            ++present;
            ASSERT_NE(nullptr, e) << id;
            EXPECT_EQ(byId[id], e->dn) << id;
            EXPECT_EQ(e, list.findByDn(byId[id])) << id;
        }
        EXPECT_EQ(present, view.length());
        view.restart();
    }
    Graph7603* g = nullptr;
    std::vector<Dn*> v;
};

TEST_F(IndexLookup, RowsAnswerByIndexAndNameAfterEveryKindOfChange) {
    struct List {
        const char* name;
        Handler handler;
        bool arcs;
    } lists[] = {{"members", &Graph7603::handleIndexMembers, false},
                 {"member arcs", &Graph7603::handleIndexMemberArcs, true},
                 {"attached arcs", &Graph7603::handleIndexAttachedArcs, true}};
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        // Arc rows name arcs from v0 to each vertex.
        std::vector<Dn*> named;
        for (int i = 0; i < kRows + 2; ++i) {
            if (!l.arcs) {
                named.push_back(v[i]);
                continue;
            }
            Top* t = nullptr;
            ASSERT_EQ(2, _rootName.createOrGetInstance(arcVVDn(6, "v0", 6, ("v" + std::to_string(i)).c_str(), 7), t));
            named.push_back(GetDN(static_cast<CTop*>(dynamic_cast<Arc7603*>(t))));
        }
        SendNotif();
        std::vector<Dn*> rows(kRows + 1, nullptr), deleted;
        for (int id = 1; id <= kRows; ++id) {
            ASSERT_EQ(0, apply(l.handler, LOCAL_ADD, row(id, named[id])));
            rows[id] = named[id];
        }
        expectRows(l.handler, rows, "added");
        // Row 5 now names another object; the object of row 6 moves to
        // row 0; a change naming row 7 by its object alone keeps it.
        ASSERT_EQ(0, apply(l.handler, LOCAL_REPLACE, row(5, named[kRows + 1])));
        rows[5] = named[kRows + 1];
        ASSERT_EQ(0, apply(l.handler, LOCAL_ADD, row(0, named[6])));
        rows[0] = named[6];
        rows[6] = nullptr;
        ASSERT_EQ(0, apply(l.handler, LOCAL_ADD, row(-1, named[7])));
        expectRows(l.handler, rows, "changed");
        // Every third row removed, by index and by name in turn.
        for (int id = 3; id <= kRows; id += 3) {
            if (rows[id] == nullptr) continue;
            IndexElement* key = id % 2 ? row(id, nullptr) : row(-1, rows[id]);
            ASSERT_EQ(0, apply(l.handler, LOCAL_REMOVE, key));
            rows[id] = nullptr;
        }
        expectRows(l.handler, rows, "removed");
        // The objects of the rows deleted: their rows go.
        for (int id = 10; id < 20; ++id) {
            if (rows[id] == nullptr) continue;
            deleted.push_back(rows[id]);
            ASSERT_EQ(3, _rootName.deleteInstance(rows[id]));
            SendNotif();
            rows[id] = nullptr;
        }
        expectRows(l.handler, rows, "objects deleted");
        // The member and arc sets follow the rows.
        ObjectLstSet set;
        if (l.arcs) (l.handler == &Graph7603::handleIndexMemberArcs ? g->handleMemberArcs(GET, set)
                                                                     : g->handleGraphAttachedArcs(GET, set));
        else g->handleMember(GET, set);
        int present = 0;
        for (Dn* d : rows) present += d != nullptr;
        EXPECT_EQ(present, set.length());
        set.restart();
        // Emptied: the next list of the table starts afresh.
        for (int id = 0; id <= kRows; ++id)
            if (rows[id] != nullptr) apply(l.handler, LOCAL_REMOVE, row(id, nullptr));
        expectRows(l.handler, std::vector<Dn*>(kRows + 1, nullptr), "emptied");
        if (l.arcs)
            for (Dn* d : named)
                if (std::find(deleted.begin(), deleted.end(), d) == deleted.end()) _rootName.deleteInstance(d);
        SendNotif();
    }
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(IndexLookup, AdditionalInformationFindsANameSetInPlace) {
    // Placements come by index before their members do; a member's name is
    // then set in place on its placement, as the members' traps do.
    std::vector<Dn*> rows(kRows + 1, nullptr);
    for (int id = 1; id <= kRows; ++id) ASSERT_EQ(0, apply(&Graph7603::handleMemberAddInfo, LOCAL_ADD, row(id, nullptr)));
    ObjectLstSet view;
    g->handleMemberAddInfo(GET, view);
    auto& list = static_cast<ObjectLstIndex&>(view);
    for (int id = 1; id <= kRows; id += 2) {
        IndexElement* e = list.findByIndex(id);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(nullptr, list.findByDn(v[id]));
        e->dn = v[id];
        e->flags |= INDEX_DN;
        EXPECT_EQ(e, list.findByDn(v[id])) << id;
    }
    // A name taken away in place is no longer found by it.
    IndexElement* e = list.findByIndex(1);
    e->dn = nullptr;
    e->flags &= ~uint32_t{INDEX_DN};
    EXPECT_EQ(nullptr, list.findByDn(v[1]));
    EXPECT_EQ(e, list.findByIndex(1));
    view.restart();
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(IndexLookup, TheMemberSetAnswersLikeItsWalk) {
    ObjectLstLookupSet set;
    std::vector<Dn*> held;
    auto expectSet = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(static_cast<int>(held.size()), set.length());
        int i = 0;
        for (ObjectListElement* c = set.firstCell(); c != nullptr; c = c->next, ++i)
            EXPECT_EQ(held[i], c->elementPtr) << "the order is kept";
        for (Dn* d : v) EXPECT_EQ(std::find(held.begin(), held.end(), d) != held.end(), set.isIn(d));
    };
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(-1, set.addElement(v[i]));
        held.push_back(v[i]);
    }
    EXPECT_EQ(2, set.addElement(v[3])) << "a member is not added twice";
    expectSet("added");
    for (int i = 0; i < kRows; i += 4) {
        EXPECT_EQ(2, set.removeElement(v[i]));
        held.erase(std::find(held.begin(), held.end(), v[i]));
    }
    EXPECT_EQ(-1, set.removeElement(v[0]));
    expectSet("removed");
    // Changed through the plain set's operations: the look-up is built
    // again when next asked.
    static_cast<ObjectLstSet&>(set).append(v[kRows]);
    held.push_back(v[kRows]);
    expectSet("appended past the look-up");
    ObjectLstSet other;
    other.append(v[kRows + 1]);
    other.append(v[1]);
    EXPECT_TRUE(set.merge(other));
    held.push_back(v[kRows + 1]);
    set.difference(other);
    held.erase(std::find(held.begin(), held.end(), v[kRows + 1]));
    held.erase(std::find(held.begin(), held.end(), v[1]));
    other.clearList();
    expectSet("merged and taken out");
    ObjectLstSet copy;
    copy.duplicate(set);
    EXPECT_EQ(0, set.compare(copy));
    copy.remove(v[2]);
    copy.append(v[0]);
    EXPECT_EQ(1, set.compare(copy));
    set.clearList();
    held.clear();
    expectSet("cleared");
    set.takeHeader(copy);
    for (ObjectListElement* c = set.firstCell(); c != nullptr; c = c->next) held.push_back(static_cast<Dn*>(c->elementPtr));
    expectSet("taken over");
}

}  // namespace
