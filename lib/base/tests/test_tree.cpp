// The binary search tree and its three walks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qzcontainers.h"

namespace {

// Keys and data are small integers carried in the pointer value itself; nothing is allocated for
// them and nothing may dereference them.
void* K(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Reads the first node with it() and moves on with ++it, so a tree with nothing to show gives an
// empty list. The checks after the loop ask again past the end, by postfix step and by plain call.
std::vector<intptr_t> walk(_Tree& t, TreeIterationOrder order) {
    std::vector<intptr_t> keys;
    _TreeIterator it(t, order);
    for (_TreeNode* n = it(); n != nullptr; n = ++it)
        keys.push_back(V(n->key()));
    EXPECT_EQ(nullptr, it++) << "the end is sticky";
    EXPECT_EQ(nullptr, it());
    return keys;
}

// The tree 5, 3, 8, 1, 4:       5
//                             3   8
//                            1 4
class TreeFixture : public testing::Test {
protected:
    // The insertion order fixes the shape: 5 becomes the root, 3 and 8 its children, 1 and 4 the
    // children of 3. Data is ten times the key, so 3 carries 30.
    void SetUp() override {
        for (intptr_t k : {5, 3, 8, 1, 4})
            ASSERT_NE(nullptr, t.insert(K(k), K(k * 10)));
    }
    _Tree t;
};

}  // namespace

TEST_F(TreeFixture, WalksInTheThreeOrders) {
    struct Case {
        TreeIterationOrder order;
        std::vector<intptr_t> live;         // the whole tree
        std::vector<intptr_t> without3;     // after 3 (inner node) is removed
        std::vector<intptr_t> without3and8; // and the leaf 8 too
    };
    const Case cases[] = {
        {InOrder, {1, 3, 4, 5, 8}, {1, 4, 5, 8}, {1, 4, 5}},
        {PreOrder, {5, 3, 1, 4, 8}, {5, 1, 4, 8}, {5, 1, 4}},
        {PostOrder, {1, 4, 3, 8, 5}, {1, 4, 8, 5}, {1, 4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.live, walk(t, c.order)) << c.order;
    // 3 has two children, so it is killed in place: 1 and 4 keep hanging from it and the walks
    // pass over it.
    t.remove(K(3));
    for (const Case& c : cases)
        EXPECT_EQ(c.without3, walk(t, c.order)) << c.order;
    t.remove(K(8));
    for (const Case& c : cases)
        EXPECT_EQ(c.without3and8, walk(t, c.order)) << c.order;
}

TEST_F(TreeFixture, KilledRootIsSkippedByEveryWalk) {
    // The killed root still links both halves, so the pre-order walk now begins at 3.
    t.remove(K(5));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<intptr_t>{1, 3, 4, 8}), walk(t, InOrder));
    EXPECT_EQ((std::vector<intptr_t>{3, 1, 4, 8}), walk(t, PreOrder));
    EXPECT_EQ((std::vector<intptr_t>{1, 4, 3, 8}), walk(t, PostOrder));
}

TEST_F(TreeFixture, InsertOfAPresentKeyReturnsTheNodeUnchanged) {
    _TreeNode* three = t.find(K(3));
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(three, t.insert(K(3), K(999)));
    EXPECT_EQ(30, V(three->data()));

    t.remove(K(3));
    EXPECT_TRUE(three->isKilled());
    EXPECT_EQ(three, t.find(K(3))) << "a killed node is still found";
    // Inserting does not revive a killed node, so key 3 stays hidden from the walks.
    EXPECT_EQ(three, t.insert(K(3), K(999))) << "and met again by insert";
    EXPECT_TRUE(three->isKilled());
}

TEST_F(TreeFixture, KilledNodeIsFreedOnceItBecomesALeafAndIsRemovedAgain) {
    // 3 has to go first, while it still has children; removed after 1 and 4 it would be a plain
    // leaf.
    t.remove(K(3));   // killed
    t.remove(K(1));   // leaf: freed
    t.remove(K(4));   // leaf: freed; 3 is now a childless killed node
    EXPECT_EQ(nullptr, t.find(K(1)));
    _TreeNode* three = t.find(K(3));
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(nullptr, three->leftChild());
    EXPECT_EQ((std::vector<intptr_t>{5, 8}), walk(t, InOrder));
    t.remove(K(3));
    EXPECT_EQ(nullptr, t.find(K(3)));
    EXPECT_EQ(nullptr, t.root()->leftChild());
    // The cast makes the argument a node pointer rather than a key of value 0.
    t.remove(static_cast<_TreeNode*>(nullptr));  // ignored
    t.remove(K(42));                              // absent: ignored
    EXPECT_EQ((std::vector<intptr_t>{5, 8}), walk(t, PreOrder));
}

TEST(Tree, RemovingTheOnlyNodeEmptiesTheTree) {
    _Tree t;
    EXPECT_EQ(1, t.isEmpty());
    EXPECT_EQ((std::vector<intptr_t>{}), walk(t, InOrder));
    t.insert(K(1), K(1));
    EXPECT_EQ(0, t.isEmpty());
    t.remove(K(1));
    EXPECT_EQ(1, t.isEmpty());
    for (TreeIterationOrder o : {InOrder, PreOrder, PostOrder})
        EXPECT_EQ((std::vector<intptr_t>{}), walk(t, o));
    _TreeIterator none(static_cast<_Tree*>(nullptr), InOrder);
    EXPECT_EQ(nullptr, none());
    EXPECT_EQ(nullptr, ++none);
}

// Subtracting keys and narrowing to int would fail here: 2^32 - 0 narrows to 0, making two keys
// look equal, and 2^31 - 0 narrows to a negative number, reversing their order. The shifts need a
// 64-bit intptr_t.
TEST(Tree, KeysWhoseDifferenceOverflowsIntAreOrderedByValue) {
    const intptr_t big = intptr_t(1) << 32;
    const intptr_t half = intptr_t(1) << 31;
    struct Case {
        const char* name;
        std::vector<intptr_t> keys;
        std::vector<intptr_t> sorted;
    };
    const std::vector<Case> cases = {
        {"2^32 apart", {0, big}, {0, big}},
        {"2^31 apart", {half, 0, 1}, {0, 1, half}},
        {"negative and positive", {half + 1, -half - 1, 0}, {-half - 1, 0, half + 1}},
        {"multiples of 2^32", {2 * big, big, 3 * big, 0}, {0, big, 2 * big, 3 * big}},
    };
    for (const auto& c : cases) {
        _Tree t;
        for (intptr_t k : c.keys)
            t.insert(K(k), K(k));
        EXPECT_EQ(c.sorted, walk(t, InOrder)) << c.name;
        for (intptr_t k : c.keys) {
            // Had two keys been taken for equal, the second insert would have returned the first
            // one's node, and its own data would be missing here.
            _TreeNode* n = t.find(K(k));
            ASSERT_NE(nullptr, n) << c.name;
            EXPECT_EQ(k, V(n->data())) << c.name;
        }
    }
}

// Marks live in the nodes, not in the iterator, so one left behind by an unfinished walk would
// reach the next walk over the same tree.
TEST_F(TreeFixture, AbandonedPostOrderWalkDoesNotSpoilTheNextOne) {
    {
        _TreeIterator it(t, PostOrder);
        ASSERT_EQ(1, V(it()->key()));
        ASSERT_EQ(4, V((++it)->key()));  // 3 and 5 now wait, marked, on the stack
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 4, 3, 8, 5}), walk(t, PostOrder));

    _TreeIterator again(t, PostOrder);
    ++again;
    ++again;
    // Two steps have led from 1 past 4 to 3; the restart must give 1 again and the full order
    // after it.
    again.reset();  // restarted part-way
    std::vector<intptr_t> keys;
    for (_TreeNode* n = again(); n != nullptr; n = ++again)
        keys.push_back(V(n->key()));
    EXPECT_EQ((std::vector<intptr_t>{1, 4, 3, 8, 5}), keys);
}

TEST_F(TreeFixture, IteratorEqualityByNodeOrKey) {
    _TreeIterator it(t, InOrder);
    // The node constructor takes data first and key second, the reverse of insert, so this node
    // has key 1 and data 0.
    _TreeNode lookalike(K(0), K(1), nullptr, nullptr);
    _TreeNode other(K(0), K(2), nullptr, nullptr);
    EXPECT_EQ(1, it == t.find(K(1)));
    EXPECT_EQ(1, it == &lookalike);
    EXPECT_EQ(0, it == &other);
    EXPECT_EQ(0, it == nullptr);
}

TEST(TreeNode, ConstructorAdoptsChildrenAndFlagsAreIndependent) {
    _TreeNode* l = new _TreeNode(K(1), K(1), nullptr, nullptr);
    // The form with three arguments takes data and children only, which leaves the key null.
    _TreeNode* r = new _TreeNode(K(3), nullptr, nullptr);
    _TreeNode* top = new _TreeNode(K(2), K(2), l, r);
    EXPECT_EQ(top, l->parent());
    EXPECT_EQ(top, r->parent());
    EXPECT_EQ(nullptr, r->key());
    top->mark();
    top->kill();
    // Clearing the mark must leave the killed flag set.
    top->unmark();
    EXPECT_FALSE(top->isMarked());
    EXPECT_TRUE(top->isKilled());
    _Tree t;
    t.newRoot(top);  // the tree takes the nodes over and frees them
    EXPECT_EQ(top, t.root());
}

TEST(Tree, DestructorFreesEveryNodeKilledOnesIncluded) {
    // Checked by the leak sanitizer when the test program ends.
    _Tree* t = new _Tree;
    // 37 and 200 share no factor, so each key from 0 to 199 comes exactly once, scattered: 0, 37,
    // 74, 111, 148, 185, 22.
    for (intptr_t k = 0; k < 200; k++)
        t->insert(K((k * 37) % 200), nullptr);
    // Leaves are freed at once and inner nodes only killed, so the destructor has killed nodes to
    // free as well as live ones.
    for (intptr_t k = 0; k < 200; k += 3)
        t->remove(K(k));
    delete t;

    _Tree degenerate;  // a long chain is freed without deep recursion
    // Rising keys make each new node the right child of the one before, a chain 2000 deep.
    for (intptr_t k = 0; k < 2000; k++)
        degenerate.insert(K(k), nullptr);
}
