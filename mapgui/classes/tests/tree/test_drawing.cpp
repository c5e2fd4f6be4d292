// The tree drawing on a real drawing area with the real tree positioning:
// where the boxes go, the measure of the area, the link lines as pixels on
// the screen, line styles, erasing, and independence from the parameters
// other trees of the program laid out with.
#include "qzguitest.h"

#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TreeFixture.h"
#include "classes/TreeDrawing.h"
#include "layout/TreeLayout.h"

namespace {

// The navigation tree's values: subtree 10, siblings 10, levels 20 apart.
std::unique_ptr<TreeDrawing> navigationDrawing(Node* root, unsigned levels = 25, int style = treeLineSolid,
                                               const char* colour = "black") {
    return std::make_unique<TreeDrawing>(root, 0, 10, 10, 20, levels, colour, style);
}

class TreeDrawingTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        XtVaSetValues(topLevel(), XmNwidth, 400, XmNheight, 300, nullptr);
        area = XtVaCreateManagedWidget("drawingTree", xmDrawingAreaWidgetClass, topLevel(), XmNwidth, 400, XmNheight,
                                       300, XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                       XmNbackground, WhitePixel(display(), DefaultScreen(display())), nullptr);
        ASSERT_TRUE(waitViewable(area));
    }

    // Ink along the column x from y0 to y1, '#' for ink and '.' for none.
    std::string column(int x, int y0, int y1) {
        std::string s;
        for (int y = y0; y <= y1; ++y) s += isInk(area, x, y) ? '#' : '.';
        return s;
    }

    Widget area = nullptr;
};

// The globals as the positioning starts with them.
void initialParameters() {
    NODE_WIDTH = 30;
    NODE_HEIGHT = 30;
    FRAME_THICKNESS = 0;
    SUBTREE_SEPARATION = 13;
    SIBLING_SEPARATION = 13;
    LEVEL_SEPARATION = 60;
}

// Another tree of the program laid out with its own node size.
void layOutAnotherTree(int nodeSize) {
    TreeNode* root = new (AllocateHeapMem(sizeof(TreeNode))) TreeNode();
    TreeNode* child = new (AllocateHeapMem(sizeof(TreeNode))) TreeNode();
    root->offspring = child;
    child->parent = root;
    layoutTree(nullptr, root, nodeSize, nodeSize, 0, 2, 2, 5, 4);
    freeTree(root);
}

// The links drawn again on an exposure, as the navigation tree's area does.
void redrawOnExpose(Widget, XtPointer data, XtPointer) { static_cast<TreeDrawing*>(data)->redrawLinks(); }

// The size the drawing asks for the tree of root.
std::pair<int, int> measure(TreeDrawing& drawing, Node* root) {
    int width = 0, height = 0;
    drawing.requiredSize(root, &width, &height);
    return {width, height};
}

TEST_F(TreeDrawingTest, RootAloneLiesAtTenCentredAndDrawsNoLink) {
    TestNode root("root", nullptr);
    auto drawing = navigationDrawing(&root);
    EXPECT_EQ(std::make_pair(140, 100), measure(*drawing, &root));
    drawing->layout(&root, area);
    pumpPending();
    EXPECT_EQ(170, root.x);
    EXPECT_EQ(10, root.y);
    EXPECT_EQ(1, root.placed);
    EXPECT_EQ(&root, drawing->root);
    EXPECT_EQ(area, drawing->drawingArea);
    EXPECT_EQ(std::string(20, '.'), column(200, 71, 90));
}

TEST_F(TreeDrawingTest, BoxesGoToTheirPositionsAndLinksToComputedPixels) {
    TestNode root("root", nullptr);
    TestNode a("A", &root);
    TestNode b("B", &root);
    auto drawing = navigationDrawing(&root);
    EXPECT_EQ(std::make_pair(212, 180), measure(*drawing, &root));
    drawing->layout(&root, area);
    pumpPending();
    struct Want {
        TestNode* node;
        int x, y;
    } wants[] = {{&root, 170, 10}, {&a, 134, 90}, {&b, 206, 90}};
    for (const Want& w : wants) {
        EXPECT_EQ(w.x, w.node->x) << w.node->label;
        EXPECT_EQ(w.y, w.node->y) << w.node->label;
    }
    // From the middle of the parent's bottom, one frame and a pixel below
    // it, to the middle of the child's top, one frame and a pixel above.
    struct Pixel {
        int x, y;
        bool ink;
    } pixels[] = {{200, 72, true}, {164, 88, true}, {236, 88, true}, {200, 71, false},
                  {200, 80, false}, {164, 89, false}, {236, 89, false}};
    for (const Pixel& p : pixels) EXPECT_EQ(p.ink, isInk(area, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(qzgui::matchesGolden(TREE_GOLDEN_DIR "/drawing_two_children.txt", qzgui::dumpWidgetTree(area)));
    screenshot();
}

// The boxes' extent, not the root, is centred: as much space left of the
// leftmost box as right of the rightmost, to the pixel (one more on the right
// when the spare width is odd). The lopsided tree puts its root off the
// middle of its boxes.
TEST_F(TreeDrawingTest, TreeIsCentredInItsDrawingArea) {
    struct Case {
        const char* what;
        bool lopsided;  // root -> A -> A1, A2 and, when set, B
        int areaWidth;
        int leftmostX;  // the box farthest left
    } cases[] = {
        {"two levels below the root, 346 wide", false, 346, 107},
        {"two levels below the root, 400 wide", false, 400, 134},
        {"two levels below the root, 401 wide", false, 401, 134},
        {"with a second child of the root, 346 wide", true, 346, 89},
    };
    for (const Case& c : cases) {
        XtVaSetValues(topLevel(), XmNwidth, c.areaWidth, nullptr);
        XtVaSetValues(area, XmNwidth, c.areaWidth, nullptr);
        pumpPending();
        Dimension width = 0;
        XtVaGetValues(area, XmNwidth, &width, nullptr);
        ASSERT_EQ(c.areaWidth, width) << c.what;
        TestNode root("root", nullptr);
        TestNode a("A", &root);
        TestNode a1("A1", &a);
        TestNode a2("A2", &a);
        std::unique_ptr<TestNode> b(c.lopsided ? new TestNode("B", &root) : nullptr);
        auto drawing = navigationDrawing(&root);
        drawing->layout(&root, area);
        std::vector<TestNode*> nodes{&root, &a, &a1, &a2};
        if (b) nodes.push_back(b.get());
        int minX = nodes[0]->x, maxRight = 0;
        for (TestNode* n : nodes) {
            minX = std::min(minX, n->x);
            maxRight = std::max(maxRight, n->x + 60);
        }
        const int left = minX, right = c.areaWidth - maxRight;
        EXPECT_EQ(c.leftmostX, minX) << c.what;
        EXPECT_TRUE(right == left || right == left + 1) << c.what << ": " << left << " left, " << right << " right";
        EXPECT_EQ(a1.x, minX) << c.what;
        EXPECT_EQ(a.x, (a1.x + a2.x) / 2) << c.what;
        EXPECT_EQ(170, a1.y) << c.what;
    }
}

// Measuring and both passes of a layout use the drawing's own node size and
// separations: a tree of other node sizes laid out before changes nothing.
TEST_F(TreeDrawingTest, OtherTreesParametersChangeNeitherMeasureNorLayout) {
    struct Case {
        const char* what;
        int otherNodeSize;  // 0: the positioning's initial parameters
    } cases[] = {{"initial parameters", 0}, {"after 10-pixel nodes", 10}, {"after 200-pixel nodes", 200}};
    for (const Case& c : cases) {
        initialParameters();
        if (c.otherNodeSize != 0) layOutAnotherTree(c.otherNodeSize);
        TestNode root("root", nullptr);
        TestNode a("A", &root);
        TestNode b("B", &root);
        auto drawing = navigationDrawing(&root);
        EXPECT_EQ(std::make_pair(212, 180), measure(*drawing, &root)) << c.what;
        drawing->layout(&root, area);
        EXPECT_EQ(170, root.x) << c.what;
        EXPECT_EQ(134, a.x) << c.what;
        EXPECT_EQ(206, b.x) << c.what;
        EXPECT_EQ(90, b.y) << c.what;
    }
}

TEST_F(TreeDrawingTest, LevelCountBelowTwoIsTwoAndTheColourIsACopy) {
    struct Case {
        unsigned given, kept;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {25, 25}};
    for (const Case& c : cases) {
        char colour[] = "black";
        TreeDrawing drawing(nullptr, 99, 1, 2, 3, c.given, colour, treeLineDotted);
        colour[0] = 'X';
        EXPECT_EQ(c.kept, drawing.levelCount) << c.given;
        EXPECT_STREQ("black", drawing.lineColour);
        EXPECT_EQ(nullptr, drawing.layoutRoot);
        EXPECT_EQ(1, drawing.subtreeSeparation);
        EXPECT_EQ(2, drawing.siblingSeparation);
        EXPECT_EQ(3, drawing.levelSeparation);
    }
}

// One child straight below its parent: the link is the column x = 200 from
// y = 72 to 88, 17 pixels; dashes start one pixel into their pattern.
TEST_F(TreeDrawingTest, LineStylesAsPixels) {
    struct Case {
        int style;
        const char* want;  // y = 71 .. 89
    } cases[] = {
        {treeLineSolid, ".#################."},
        {treeLineDashed, ".###..####..####..."},
        {treeLineDotted, "....#...#...#...#.."},
    };
    for (const Case& c : cases) {
        XClearWindow(display(), XtWindow(area));
        TestNode root("root", nullptr);
        TestNode child("child", &root);
        auto drawing = navigationDrawing(&root, 25, c.style);
        drawing->layout(&root, area);
        EXPECT_EQ(child.x, root.x);
        EXPECT_EQ(c.want, column(200, 71, 89)) << "style " << c.style;
    }
}

// A tree wider than X's 16-bit coordinates (a level of 600 boxes): the boxes
// laid out inside them are placed, the ones past them left hidden rather
// than wrapped round onto the left of the tree.
TEST_F(TreeDrawingTest, BoxesPastXsCoordinatesAreHiddenNotWrapped) {
    TestNode root("root", nullptr);
    std::vector<std::unique_ptr<TestNode>> children;
    for (int i = 0; i < 600; ++i) children.push_back(std::make_unique<TestNode>("c", &root));
    auto drawing = navigationDrawing(&root);
    auto [width, height] = measure(*drawing, &root);
    ASSERT_GT(width, kLargestTreeCoordinate) << "the case needs a tree wider than X's coordinates";
    XtVaSetValues(area, XmNwidth, static_cast<Dimension>(kLargestTreeCoordinate), XmNheight,
                  static_cast<Dimension>(height), nullptr);
    drawing->layout(&root, area);
    pumpPending();
    int placed = 0, hidden = 0;
    drawing->forEachLaidOut([&](Node* n, int x, int y) {
        auto* node = static_cast<TestNode*>(n);
        const bool inside = x >= 0 && x + node->width() <= kLargestTreeCoordinate;
        if (inside) {
            ++placed;
            EXPECT_EQ(1, node->placed) << "at " << x;
            EXPECT_EQ(x, node->x);
            EXPECT_EQ(y, node->y);
            EXPECT_FALSE(node->hidden) << "at " << x;
        } else {
            ++hidden;
            EXPECT_EQ(0, node->placed) << "at " << x;
            EXPECT_TRUE(node->hidden) << "at " << x;
        }
    });
    EXPECT_EQ(601, placed + hidden);
    EXPECT_GT(placed, 300);
    EXPECT_GT(hidden, 0);
}

// A layout with a step before its change leaves the links to the area's
// exposure, as the navigation tree takes its area off the screen in that
// step and brings it back after: the step runs once, the boxes go where they
// belong, and no link is drawn until the area is exposed.
TEST_F(TreeDrawingTest, ALayoutWithAStepBeforeItsChangeLeavesTheLinksToTheExposure) {
    TestNode root("root", nullptr);
    TestNode a("A", &root);
    TestNode b("B", &root);
    auto drawing = navigationDrawing(&root);
    XtAddCallback(area, XmNexposeCallback, redrawOnExpose, drawing.get());
    int steps = 0;
    drawing->layout(&root, area, [&] { ++steps; });
    XSync(display(), False);
    EXPECT_EQ(1, steps);
    EXPECT_EQ(134, a.x);
    EXPECT_EQ(206, b.x);
    EXPECT_FALSE(isInk(area, 200, 72));
    EXPECT_FALSE(isInk(area, 164, 88));
    XClearArea(display(), XtWindow(area), 0, 0, 0, 0, True);
    EXPECT_TRUE(pumpUntil([&] {
        return isInk(area, 200, 72) && isInk(area, 164, 88) && isInk(area, 236, 88);
    }));
    XtRemoveCallback(area, XmNexposeCallback, redrawOnExpose, drawing.get());
}

TEST_F(TreeDrawingTest, EraseHidesAllButTheRootAndWipesTheLinks) {
    TestNode root("root", nullptr);
    TestNode a("A", &root);
    TestNode a1("A1", &a);
    TestNode b("B", &root);
    auto drawing = navigationDrawing(&root);
    drawing->layout(&root, area);
    pumpPending();
    ASSERT_TRUE(isInk(area, 200, 72));
    drawing->erase(nullptr);
    pumpPending();
    EXPECT_FALSE(root.hidden);
    EXPECT_EQ(1, root.placed);
    EXPECT_TRUE(XtIsManaged(root.box));
    for (TestNode* n : {&a, &a1, &b}) EXPECT_TRUE(n->hidden) << n->label;
    EXPECT_FALSE(isInk(area, 200, 72));
    EXPECT_FALSE(isInk(area, a.x + 30, a.y + 62));
    // An exposure draws none of the links to the hidden boxes.
    XtAddCallback(area, XmNexposeCallback, redrawOnExpose, drawing.get());
    XClearArea(display(), XtWindow(area), 0, 0, 0, 0, True);
    pumpPending();
    EXPECT_FALSE(isInk(area, 200, 72));
    // A new layout shows them again, and so does an exposure after it.
    drawing->layout(&root, area);
    pumpPending();
    EXPECT_FALSE(a1.hidden);
    EXPECT_TRUE(isInk(area, 200, 72));
    XClearArea(display(), XtWindow(area), 0, 0, 0, 0, True);
    EXPECT_TRUE(pumpUntil([&] { return isInk(area, 200, 72); }));
    XtRemoveCallback(area, XmNexposeCallback, redrawOnExpose, drawing.get());
}

}  // namespace
