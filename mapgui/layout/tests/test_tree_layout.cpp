// Tree positioning, the layout entry with its parameters, the fold stack, and
// the tree layout kind's spanning tree over fixture graphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixtures.h"
#include "layout/SpanningTree.h"
#include "layout/TreeLayout.h"
#include "qzguitest_fakes.h"

using layoutfx::Graph;

namespace {

// A tree of nodes numbered in creation order; node 0 is the root.
class Tree {
public:
    explicit Tree(int n = 1) {
        for (int i = 0; i < n; i++) add(i == 0 ? -1 : 0);
    }
    ~Tree() {
        for (TreeNode* n : nodes) delete n;
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    // A new last child of parent (-1: a root).
    int add(int parent) {
        TreeNode* n = new TreeNode();
        if (parent >= 0) {
            TreeNode* p = nodes[parent];
            n->parent = p;
            TreeNode* last = lastChild[parent];
            if (last) {
                last->rightSibling = n;
                n->leftSibling = last;
            } else {
                p->offspring = n;
            }
        }
        if (parent >= 0) lastChild[parent] = n;
        nodes.push_back(n);
        lastChild.push_back(nullptr);
        return static_cast<int>(nodes.size()) - 1;
    }
    TreeNode* operator[](int i) const { return nodes[i]; }
    std::string table() const {
        std::string out;
        for (size_t i = 0; i < nodes.size(); i++)
            out += std::to_string(i) + " " + std::to_string(nodes[i]->x) + " " + std::to_string(nodes[i]->y) + "\n";
        return out;
    }
    void svg(const std::string& name) const {
        std::vector<layoutfx::Point> pts;
        std::vector<std::pair<int, int>> edges;
        for (size_t i = 0; i < nodes.size(); i++) {
            pts.push_back({nodes[i]->x + 20, nodes[i]->y + 20});
            for (size_t j = 0; j < nodes.size(); j++)
                if (nodes[j]->parent == nodes[i]) edges.push_back({static_cast<int>(i), static_cast<int>(j)});
        }
        layoutfx::writeSvg(name, pts, edges);
    }
    std::vector<TreeNode*> nodes;
    std::vector<TreeNode*> lastChild;
};

TreeLayoutParams kindParams() {
    TreeLayoutParams p;
    p.nodeWidth = 15;
    p.nodeHeight = 15;
    p.frameThickness = 15;
    p.subtreeSeparation = 35;
    p.siblingSeparation = 35;
    p.levelSeparation = 55;
    return p;
}

class TreeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        NODE_WIDTH = 30;
        NODE_HEIGHT = 30;
        FRAME_THICKNESS = 0;
        SUBTREE_SEPARATION = 13;
        SIBLING_SEPARATION = 13;
        LEVEL_SEPARATION = 60;
        MAXIMUM_DEPTH = 50;
    }
    void TearDown() override { setTreeWidgetWidth(nullptr); }
};

TEST_F(TreeLayoutTest, ALoneRootStaysWhereItIsAskedToBe) {
    struct Case {
        int x, y, wantX;
    } cases[] = {{200, 0, 200}, {0, 0, 10}, {37, 5, 37}};
    for (const Case& c : cases) {
        Tree t;
        t[0]->x = c.x;
        t[0]->y = c.y;
        ASSERT_TRUE(positionTree(t[0]));
        EXPECT_EQ(t[0]->prelim, 10);
        EXPECT_EQ(t[0]->x, c.wantX);
        EXPECT_EQ(t[0]->y, c.y);
    }
    EXPECT_TRUE(positionTree(nullptr));
    EXPECT_EQ(XMinTemp, 32767);
    EXPECT_EQ(XMaxTemp, -32767);
}

TEST_F(TreeLayoutTest, TwoLeavesUnderARoot) {
    Tree t(3);
    t[0]->x = 200;
    ASSERT_TRUE(positionTree(t[0]));
    EXPECT_EQ(t[1]->prelim, 10);
    EXPECT_EQ(t[2]->prelim, 53);
    EXPECT_EQ(t[0]->prelim, 31);
    EXPECT_EQ(t.table(), "0 200 0\n1 179 60\n2 222 60\n");
    EXPECT_EQ(XMinTemp, 179);
    EXPECT_EQ(XMaxTemp, 222);
    // The tree kind's sizes, passed as a record: the globals stay.
    Tree k(3);
    k[0]->x = 200;
    ASSERT_TRUE(positionTree(k[0], kindParams()));
    EXPECT_EQ(k.table(), "0 200 0\n1 161 55\n2 240 55\n");
    EXPECT_EQ(LEVEL_SEPARATION, 60);
    t.svg("tree-two-leaves");
}

TEST_F(TreeLayoutTest, SubtreesAreMovedApartAndSmallOnesSpread) {
    // 0 has children 1, 2, 3; 1 has four children, 3 has four children, 2
    // is a leaf between them.
    Tree t(4);
    for (int i = 0; i < 4; i++) t.add(1);
    for (int i = 0; i < 4; i++) t.add(3);
    t[0]->x = 400;
    ASSERT_TRUE(positionTree(t[0]));
    // Siblings and cousins never come closer than the separation.
    for (int level : {60, 120}) {
        std::vector<int> xs;
        for (TreeNode* n : t.nodes)
            if (n->y == level) xs.push_back(n->x);
        for (size_t i = 1; i < xs.size(); i++) EXPECT_GE(xs[i] - xs[i - 1], 30 + 13) << level;
    }
    // Parents centred over their children; the leaf between the subtrees
    // halfway between its neighbours.
    EXPECT_EQ(t[1]->x, (t[4]->x + t[7]->x) / 2);
    EXPECT_EQ(t[3]->x, (t[8]->x + t[11]->x) / 2);
    EXPECT_EQ(t[2]->x - t[1]->x, t[3]->x - t[2]->x);
    t.svg("tree-apportion");
}

TEST_F(TreeLayoutTest, NodesBelowTheMaximumDepthAreLeftAlone) {
    // A path of six nodes with the depth limited to 3.
    Tree t(1);
    for (int i = 1; i < 6; i++) t.add(i - 1);
    for (int i = 4; i < 6; i++) t[i]->x = t[i]->y = -5;
    MAXIMUM_DEPTH = 3;
    t[0]->x = 100;
    ASSERT_TRUE(positionTree(t[0]));
    EXPECT_EQ(t[3]->y, 180);
    EXPECT_EQ(t[4]->x, -5);
    EXPECT_EQ(t[5]->y, -5);
}

TEST_F(TreeLayoutTest, FourHundredFiftyChildrenDoNotWrap) {
    Tree t(451);
    t[0]->x = 200;
    ASSERT_TRUE(positionTree(t[0], kindParams()));
    for (int i = 2; i <= 450; i++) ASSERT_EQ(t[i]->x - t[i - 1]->x, 79) << i;
    EXPECT_EQ(t[450]->prelim, 10 + 449 * 79);
    // The row would start left of 0, so the tree is moved right: the first
    // child at 10, the root centred over the row.
    EXPECT_EQ(t[1]->x, 10);
    EXPECT_EQ(t[0]->x, (10 + 10 + 449 * 79) / 2);
    t.svg("tree-450-children");
    EXPECT_TRUE(qzgui::matchesGolden(LAYOUT_GOLDEN_DIR "/tree450.txt", t.table()));
}

TEST_F(TreeLayoutTest, LongRowsAndDeepPathsNeedNoDeepCalls) {
    // 100,000 siblings, then a path of 100,000 nodes freed by freeTree.
    Tree wide(100001);
    ASSERT_TRUE(positionTree(wide[0]));
    EXPECT_EQ(wide[100000]->y, 60);
    TreeNode* root = static_cast<TreeNode*>(calloc(1, sizeof(TreeNode)));
    TreeNode* last = root;
    for (int i = 0; i < 100000; i++) {
        TreeNode* n = static_cast<TreeNode*>(calloc(1, sizeof(TreeNode)));
        n->parent = last;
        last->offspring = n;
        last = n;
    }
    ASSERT_TRUE(positionTree(root));
    freeTree(root);  // the sanitizer reports any node left behind
}

int widgetWidth(Widget) { return 777; }

TEST_F(TreeLayoutTest, LayoutTreeLoadsTheParametersForLaterCalls) {
    Tree t(3);
    t[0]->x = 200;
    setTreeWidgetWidth(widgetWidth);
    Widget w = reinterpret_cast<Widget>(&t);
    EXPECT_EQ(layoutTree(w, t[0], 15, 15, 15, 35, 35, 40, 40), nullptr);
    EXPECT_EQ(LEVEL_SEPARATION, 55);
    EXPECT_EQ(NODE_WIDTH, 15);
    EXPECT_EQ(NUMBER_OF_LEVELS, 40);
    EXPECT_EQ(SCREEN_RESOLUTION, 777);
    EXPECT_EQ(NUMBER_X_POINTS, 777);
    EXPECT_EQ(pVirtualRoot, t[0]);
    EXPECT_EQ(MAXIMUM_DEPTH, 50);
    EXPECT_EQ(t.table(), "0 200 0\n1 161 55\n2 240 55\n");
    // A scrolled box positioning now gets the same sizes.
    Tree u(3);
    u[0]->x = 200;
    positionTree(u[0]);
    EXPECT_EQ(u.table(), "0 200 0\n1 161 55\n2 240 55\n");
    EXPECT_EQ(pMarkedListOfRoot, nullptr);
}

TEST_F(TreeLayoutTest, AFoldStackGivesBackWhatWasPushed) {
    FoldStackEntry* top = reinterpret_cast<FoldStackEntry*>(1);
    initFoldStack(&top);
    EXPECT_TRUE(isFoldStackEmpty(top));
    Tree t(2);
    MarkedRoot marked;
    pushFold(&top, t[0], &marked, 2, 11, -12, t[1]);
    pushFold(&top, t[1], nullptr, 1, 3, 4, nullptr);
    EXPECT_FALSE(isFoldStackEmpty(top));
    TreeNode *node, *offspring;
    MarkedRoot* list;
    unsigned char kind;
    int x, y;
    popFold(&top, &node, &list, &kind, &x, &y, &offspring);
    EXPECT_EQ(node, t[1]);
    popFold(&top, &node, &list, &kind, &x, &y, &offspring);
    EXPECT_EQ(node, t[0]);
    EXPECT_EQ(list, &marked);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, -12);
    EXPECT_EQ(offspring, t[1]);
    EXPECT_TRUE(isFoldStackEmpty(top));
}

// ---- the spanning tree of the tree layout kind ------------------------------

struct SpanCase {
    const char* name;
    int n;
    std::vector<std::pair<int, int>> arcs;  // parent, child
    std::string table;
};

TEST_F(TreeLayoutTest, SpanningTreesOfFixtureGraphs) {
    const SpanCase cases[] = {
        {"one vertex", 1, {}, "0 200 0\n"},
        {"a to b", 2, {{0, 1}}, "0 200 0\n1 200 55\n"},
        {"three loose vertices", 3, {}, "0 240 55\n1 161 55\n2 200 0\n"},
        // Only n - 1 = 2 edges count: the edge c->a is never read.
        {"a cycle of three", 3, {{0, 1}, {1, 2}, {2, 0}}, "0 200 0\n1 200 55\n2 200 110\n"},
        // The first parent met wins: 3 stays under 0; 2 is the root, with 1
        // (hung under it) before 0 in the list of links.
        {"two parents", 4, {{0, 3}, {1, 3}, {2, 0}}, "0 240 55\n1 161 55\n2 200 0\n3 240 110\n"},
        // a and b name each other; c becomes the root, b is cut from the
        // cycle and hung under c, a stays under b.
        {"a and b in a loop", 3, {{0, 1}, {1, 0}}, "0 200 110\n1 200 55\n2 200 0\n"},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g(c.n);
        for (auto [p, ch] : c.arcs) g.arc(p, ch);
        layoutGraphAsTree(g.head, nullptr);
        EXPECT_EQ(g.table(), c.table);
        std::string file = std::string("tree-span-") + c.name;
        for (char& ch : file)
            if (ch == ' ') ch = '-';
        layoutfx::writeSvg(file, g);
    }
    layoutGraphAsTree(nullptr, nullptr);
    // The kind lays out with its own sizes and leaves the shared ones.
    EXPECT_EQ(LEVEL_SEPARATION, 60);
    EXPECT_EQ(NODE_WIDTH, 30);
}

TEST_F(TreeLayoutTest, SymbolsBelowTheMaximumDepthGoInOneRow) {
    // A path 0-1-2-3 with two children under 3, the depth limited to 2: 3
    // and its children form one row at level 3, left to right in tree order
    // (5 before 4: the later vertex's link stands first).
    Graph g(6);
    g.arc(0, 1);
    g.arc(1, 2);
    g.arc(2, 3);
    g.arc(3, 4);
    g.arc(3, 5);
    MAXIMUM_DEPTH = 2;
    layoutGraphAsTree(g.head, nullptr);
    EXPECT_EQ(g.table(), "0 200 0\n1 200 55\n2 200 110\n3 200 165\n4 360 165\n5 280 165\n");
}

TEST_F(TreeLayoutTest, ATenThousandSymbolPathAndLoopNeedNoDeepCalls) {
    const int n = 10000;
    Graph g(n);
    for (int i = 1; i < n; i++) g.arc(i - 1, i);
    g.arc(n - 1, 0);
    MAXIMUM_DEPTH = 100;
    layoutGraphAsTree(g.head, nullptr);
    EXPECT_EQ(g[100]->y, 5500);
    EXPECT_EQ(g[n - 1]->y, 101 * 55);
    EXPECT_EQ(g[n - 1]->x - g[n - 2]->x, 80);
}

}  // namespace
