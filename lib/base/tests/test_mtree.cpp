// The multi-way tree: placement, duplicates, walks, Find and Destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qzcontainers.h"

namespace {

void* K(uintptr_t v) { return reinterpret_cast<void*>(v); }

// An item that sits under a parent item, as a submap sits under the submap of
// its parent object.
struct Item {
    const char* name;
    int id;        // the same id means the same item
    int parentId;  // items with the same parent are siblings
};

// The relation of the tree of submaps: 0 the same item, -1 the same parent
// (beside), 1 otherwise (below).
struct ItemTree : public _MTree {
    ItemTree(const Item* item, _MTree* insertTree = nullptr, _MTree* searchTree = nullptr)
        : _MTree(item, item, insertTree, searchTree) {}
    int keyCmp(const void* tKey, const void* iKey) override {
        const Item* t = static_cast<const Item*>(tKey);
        const Item* i = static_cast<const Item*>(iKey);
        if (t->id == i->id)
            return 0;
        return t->parentId == i->parentId ? -1 : 1;
    }
};

std::string nameOf(const _MTree* n) { return static_cast<const Item*>(n->Data())->name; }

std::vector<std::string> walkFrom(_MTree* root) {
    std::vector<std::string> names;
    _MTreeIter it(root);
    for (_MTree* n = it.current(); n != nullptr; n = it.next())
        names.push_back(nameOf(n));
    EXPECT_EQ(nullptr, it++);
    return names;
}

// top
//  +- alpha
//  |   +- a1
//  |   +- a2
//  +- beta
//      +- gamma  (the item of alpha again: a duplicate sharing a1 and a2)
class MTreeFixture : public testing::Test {
protected:
    void SetUp() override {
        top = new ItemTree(&iTop);
        alpha = new ItemTree(&iAlpha, top);
        beta = new ItemTree(&iBeta, alpha);
        a1 = new ItemTree(&iA1, alpha);
        a2 = new ItemTree(&iA2, a1);
        gamma = new ItemTree(&iGamma, beta, top);
    }
    void TearDown() override {
        // The nodes are the test's, collected by Destroy.
        _List doomed;
        top->Destroy(doomed);
        _ListIter it(doomed);
        while (void* n = it++)
            delete static_cast<_MTree*>(n);
    }

    const Item iTop{"top", 1, 0};
    const Item iAlpha{"alpha", 2, 1};
    const Item iBeta{"beta", 3, 1};
    const Item iA1{"a1", 4, 2};
    const Item iA2{"a2", 5, 2};
    const Item iGamma{"gamma", 2, 3};  // alpha's item met again below beta
    _MTree* top = nullptr;
    _MTree* alpha = nullptr;
    _MTree* beta = nullptr;
    _MTree* a1 = nullptr;
    _MTree* a2 = nullptr;
    _MTree* gamma = nullptr;
};

}  // namespace

TEST_F(MTreeFixture, PlacementBySiblingAndChildRelation) {
    struct Case {
        _MTree* node;
        _MTree* parent;
        _MTree* child;
        _MTree* sibling;
        int depth;
        int duplicate;
    };
    const Case cases[] = {
        {top, nullptr, alpha, nullptr, 0, 0},
        {alpha, top, a1, beta, 1, 0},
        {beta, top, gamma, nullptr, 1, 0},
        {a1, alpha, nullptr, a2, 2, 0},
        {a2, alpha, nullptr, nullptr, 2, 0},
        {gamma, beta, a1, nullptr, 2, 1},  // shares alpha's children
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.node));
        EXPECT_EQ(c.parent, c.node->Parent());
        EXPECT_EQ(c.child, c.node->Child());
        EXPECT_EQ(c.sibling, c.node->Sibling());
        EXPECT_EQ(c.depth, c.node->Depth());
        EXPECT_EQ(c.duplicate, c.node->Duplicate());
    }
}

TEST_F(MTreeFixture, WalksDoNotDescendIntoDuplicates) {
    struct Case {
        _MTree* from;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {top, {"top", "alpha", "a1", "a2", "beta", "gamma"}},
        {alpha, {"alpha", "a1", "a2", "beta", "gamma"}},  // the root's siblings follow
        {beta, {"beta", "gamma"}},
        {gamma, {"gamma"}},
        {a2, {"a2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, walkFrom(c.from)) << nameOf(c.from);
    EXPECT_EQ(std::vector<std::string>{}, walkFrom(nullptr));
}

TEST_F(MTreeFixture, RelationZeroMakesAnUnlinkedDuplicate) {
    const Item again{"alpha-again", 2, 1};
    _MTree* dup = new ItemTree(&again, alpha);
    EXPECT_EQ(1, dup->Duplicate());
    EXPECT_EQ(alpha->Depth(), dup->Depth());
    EXPECT_EQ(alpha->Parent(), dup->Parent());
    EXPECT_EQ(alpha->Sibling(), dup->Sibling());
    EXPECT_EQ(alpha->Child(), dup->Child());
    EXPECT_EQ((std::vector<std::string>{"top", "alpha", "a1", "a2", "beta", "gamma"}), walkFrom(top));
    delete dup;  // no chain holds it, so Destroy cannot reach it
}

TEST_F(MTreeFixture, FindGivesTheFirstMatchOfTheWalk) {
    const Item probeAlpha{"probe", 2, 99};
    const Item probeA2{"probe", 5, 99};
    const Item absent{"probe", 77, 99};
    EXPECT_EQ(&iAlpha, top->Find(&probeAlpha)) << "alpha comes before its duplicate gamma";
    EXPECT_EQ(alpha, top->FindNode(&probeAlpha));
    EXPECT_EQ(gamma, beta->FindNode(&probeAlpha));
    EXPECT_EQ(&iA2, top->Find(&probeA2));
    EXPECT_EQ(nullptr, beta->Find(&probeA2)) << "the walk from beta skips gamma's shared children";
    EXPECT_EQ(nullptr, top->Find(&absent));
}

TEST_F(MTreeFixture, DestroyListsEveryNodeOnce) {
    _List once;
    EXPECT_EQ(nullptr, top->Destroy(once));
    std::vector<std::string> names;
    _ListIter it(once);
    while (void* n = it++)
        names.push_back(nameOf(static_cast<_MTree*>(n)));
    EXPECT_EQ((std::vector<std::string>{"top", "alpha", "a1", "a2", "beta", "gamma"}), names);

    _List twice;
    top->Destroy(twice);
    EXPECT_EQ(0, twice.size()) << "nodes already collected are not listed again";
    // TearDown's Destroy finds nothing new either, so the test deletes here.
    _ListIter del(once);
    while (void* n = del++)
        delete static_cast<_MTree*>(n);
    top = new ItemTree(&iTop);  // something for TearDown to collect
}

TEST_F(MTreeFixture, RestartedWalksBeginAfresh) {
    _MTreeIter it(top);
    it.next();
    it.next();
    ASSERT_EQ("a1", nameOf(it.current()));  // top and alpha wait on the stack

    it.SetRoot(beta);
    std::vector<std::string> names;
    for (_MTree* n = it(); n != nullptr; n = it.next())
        names.push_back(nameOf(n));
    EXPECT_EQ((std::vector<std::string>{"beta", "gamma"}), names);

    it.next();
    it.reset();
    it.next();
    it.next();
    it.next();  // a2, with top and alpha on the stack
    it.reset();
    names.clear();
    for (_MTree* n = it(); n != nullptr; n = it.next())
        names.push_back(nameOf(n));
    EXPECT_EQ((std::vector<std::string>{"top", "alpha", "a1", "a2", "beta", "gamma"}), names);
}

TEST(MTree, DefaultRelationComparesKeysAsUnsignedValues) {
    const uintptr_t big = uintptr_t(1) << 32;
    struct Case {
        uintptr_t t, i;
        int rel;
    };
    const Case cases[] = {
        {1, 2, -1}, {2, 1, 1}, {5, 5, 0},
        {0, big, -1}, {big, 0, 1},             // 2^32 apart: a truncated difference says 0
        {uintptr_t(1) << 31, 0, 1},            // a truncated difference says -1
        {~uintptr_t(0), 0, 1},                 // unsigned: the top value is highest
    };
    _MTree node(K(0), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(c.rel, node.keyCmp(K(c.t), K(c.i))) << c.t << " vs " << c.i;
}

TEST(MTree, DefaultRelationPlacesHigherKeysBesideAndLowerBelow) {
    _MTree* root = new _MTree(K(10), K(100));
    _MTree* below = new _MTree(K(5), K(50), root);   // 10 > 5: relation 1, a child
    _MTree* beside = new _MTree(K(20), K(200), root);  // 10 < 20: relation -1, a sibling
    _MTree* same = new _MTree(K(10), K(101), root);    // relation 0: a duplicate
    EXPECT_EQ(root, below->Parent());
    EXPECT_EQ(1, below->Depth());
    EXPECT_EQ(beside, root->Sibling());
    EXPECT_EQ(0, beside->Depth());
    EXPECT_EQ(1, same->Duplicate());
    EXPECT_EQ(K(50), root->Find(K(5)));
    EXPECT_EQ(K(200), root->Find(K(20)));
    EXPECT_EQ(K(100), root->Find(K(10)));
    _List doomed;
    root->Destroy(doomed);
    EXPECT_EQ(3, doomed.size());
    _ListIter it(doomed);
    while (void* n = it++)
        delete static_cast<_MTree*>(n);
    delete same;
}
