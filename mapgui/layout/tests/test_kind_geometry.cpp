// The layout kinds' geometry over plain slot tables: rows and the bus, sort
// keys, the circle and its drop points, pairs, and the graphs the mesh and
// tree kinds build. Each fixture's positions are a table; each is also drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../src/KindGeometry.h"
#include "LayoutFixtures.h"
#include "qzguitest_fakes.h"

using kindgeo::Slot;

namespace {

std::vector<Slot> slots(int n) { return std::vector<Slot>(static_cast<size_t>(n)); }

std::vector<Slot*> pointers(std::vector<Slot>& s) {
    std::vector<Slot*> out;
    for (Slot& x : s) out.push_back(&x);
    return out;
}

std::string table(const std::vector<Slot>& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++)
        out += std::to_string(i) + " " + std::to_string(s[i].x) + " " + std::to_string(s[i].y) + "\n";
    return out;
}

void draw(const std::string& name, const std::vector<Slot>& s, std::vector<std::pair<int, int>> edges = {}) {
    std::vector<layoutfx::Point> pts;
    for (const Slot& x : s) pts.push_back({x.x, x.y});
    layoutfx::writeSvg(name, pts, edges);
}

kindgeo::RowInput busInput(int width, int height) {
    kindgeo::RowInput in;
    in.radius = 25;
    in.dropLength = 12;
    in.labelSpace = 37;
    in.fontHeight = 13;
    in.mapWidth = width;
    in.mapHeight = height;
    return in;
}

class KindGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { qzfake::clear(); }
};

TEST_F(KindGeometryTest, RowStepsFromTheDefaultResources) {
    kindgeo::RowInput bus = busInput(600, 500);
    EXPECT_EQ(kindgeo::rowStep(bus), 100);  // 12 + 50 + 37 = 99, raised to 4r
    bus.fontHeight = 25;
    EXPECT_EQ(kindgeo::rowStep(bus), 3 * 25 + 25 + 4);
    kindgeo::RowInput row = bus;
    row.dropLength = 0;
    row.fontHeight = 13;
    EXPECT_EQ(kindgeo::rowStep(row), 100);
}

TEST_F(KindGeometryTest, SevenSymbolsInThreeColumns) {
    std::vector<Slot> s = slots(7);
    kindgeo::RowGeometry g = kindgeo::rowLayout(busInput(450, 500), pointers(s));
    EXPECT_EQ(g.columnStep, 100);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(table(s), "0 100 100\n1 200 100\n2 300 100\n3 100 200\n4 200 200\n5 300 200\n6 100 300\n");
    for (const Slot& x : s) EXPECT_TRUE(x.rowMember);
    // The bus runs 3r beyond the first and last columns, r + d above the row.
    EXPECT_EQ(g.busUpperX, 25);
    EXPECT_EQ(g.busUpperY, 63);
    EXPECT_EQ(g.busRowWidth, 350);
    EXPECT_EQ(g.busRowHeight, 100);
    draw("rows-seven-in-three-columns", s);
}

TEST_F(KindGeometryTest, AlternateRowsRunBackAndForth) {
    std::vector<Slot> s = slots(7);
    kindgeo::RowInput in = busInput(450, 500);
    in.alternate = true;
    kindgeo::rowLayout(in, pointers(s));
    EXPECT_EQ(table(s), "0 100 100\n1 200 100\n2 300 100\n3 300 200\n4 200 200\n5 100 200\n6 100 300\n");
    draw("rows-alternate", s, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
}

TEST_F(KindGeometryTest, RowsThatDoNotFitEnlargeTheAssumedArea) {
    // Three columns and four rows need 400 > 150: the area grows by tenths
    // (495 x 165, ... 724 x 241 gives five columns and two rows... until the
    // rows fit); the step between symbols never shrinks.
    std::vector<Slot> s = slots(10);
    kindgeo::RowGeometry g = kindgeo::rowLayout(busInput(450, 150), pointers(s));
    EXPECT_EQ(g.columnStep, 100);
    EXPECT_EQ(g.rowStep, 100);
    EXPECT_GE(g.columns, 5);
    for (size_t i = 1; i < s.size(); i++)
        if (s[i].y == s[i - 1].y) {
            EXPECT_EQ(s[i].x - s[i - 1].x, 100);
        }
    // A window too small for anything still lays out.
    std::vector<Slot> t = slots(3);
    kindgeo::RowGeometry tiny = kindgeo::rowLayout(busInput(0, 0), pointers(t));
    EXPECT_GE(tiny.columns, 1);
    // With layout off a spare row is kept for the holding area.
    kindgeo::RowInput off = busInput(450, 300);
    off.layoutOn = false;
    std::vector<Slot> u = slots(9);
    EXPECT_GT(kindgeo::rowLayout(off, pointers(u)).columns, 3);
}

TEST_F(KindGeometryTest, HiddenSymbolsTakeNoColumnAndStay) {
    std::vector<Slot> s = slots(4);
    s[1].hidden = true;
    s[1].x = 7;
    s[1].y = 8;
    kindgeo::rowLayout(busInput(450, 500), pointers(s));
    EXPECT_EQ(table(s), "0 100 100\n1 7 8\n2 200 100\n3 300 100\n");
    EXPECT_FALSE(s[1].rowMember);
    std::vector<Slot> none = slots(1);
    none[0].hidden = true;
    EXPECT_EQ(kindgeo::rowLayout(busInput(450, 500), pointers(none)).busRowWidth, 0);
}

TEST_F(KindGeometryTest, DropsOnRowsFindTheirPredecessor) {
    std::vector<Slot> s = slots(7);
    kindgeo::rowLayout(busInput(450, 500), pointers(s));
    struct Case {
        int x, y, want;
    } cases[] = {
        {50, 100, -1},   // left of the first symbol: first of the sequence
        {350, 100, 2},   // right of the last of a left-to-right row
        {150, 200, 3},   // between the first two of the second row
        {50, 300, 5},    // left of the last row's only symbol
        {500, 900, 6},   // far below everything: after the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindgeo::rowPredecessor(s, c.x, c.y, 25, 12, 37, false), c.want) << c.x << "," << c.y;
    // In a serpentine, the second row runs right to left.
    std::vector<Slot> a = slots(6);
    kindgeo::RowInput in = busInput(450, 500);
    in.alternate = true;
    kindgeo::rowLayout(in, pointers(a));
    EXPECT_EQ(kindgeo::rowPredecessor(a, 250, 200, 25, 12, 37, true), 3);
    EXPECT_EQ(kindgeo::rowPredecessor(a, 50, 200, 25, 12, 37, true), 5);
}

TEST_F(KindGeometryTest, DefaultSortOrderFromTheEnvironment) {
    EXPECT_EQ(kindgeo::parseDefaultSortOrder(nullptr), 5);
    EXPECT_EQ(kindgeo::parseDefaultSortOrder("12"), 5);
    EXPECT_EQ(kindgeo::parseDefaultSortOrder("-1"), 5);
    EXPECT_EQ(kindgeo::parseDefaultSortOrder("3"), 3);
    EXPECT_EQ(kindgeo::parseDefaultSortOrder("abc"), 0);
}

TEST_F(KindGeometryTest, SortKeysOrderAsBytes) {
    EXPECT_EQ(kindgeo::padAddress("10.1.22.3"), "010.001.022.003");
    EXPECT_EQ(kindgeo::padAddress("5"), "005");
    EXPECT_EQ(kindgeo::padAddress(""), "000");
    EXPECT_EQ(kindgeo::wordOf("lan0  10.1.2.3 255.0.0.0 08:00", 1), "10.1.2.3");
    EXPECT_EQ(kindgeo::wordOf("lan0 10.1.2.3", 4), "");
    EXPECT_EQ(kindgeo::wordOf(nullptr, 0), "");
    std::vector<std::string> addresses = {kindgeo::padAddress("10.1.2.3"), kindgeo::padAddress("9.200.1.1"),
                                          kindgeo::padAddress("10.1.10.3")};
    EXPECT_EQ(kindgeo::sortedOrder(addresses), (std::vector<int>{1, 0, 2}));
    // A missing vendor (a blank) before names; upper case before lower; equal
    // keys keep their order.
    std::vector<std::string> keys = {"cisco", " ", "Cisco", "b", "b", " "};
    EXPECT_EQ(kindgeo::sortedOrder(keys), (std::vector<int>{1, 5, 2, 3, 4, 0}));
}

TEST_F(KindGeometryTest, CirclesGrowWithTheirSymbols) {
    struct Case {
        int n, radius;
    } cases[] = {{1, 125}, {13, 125}, {14, 133}, {40, 381}};
    for (const Case& c : cases) {
        std::vector<Slot> s = slots(c.n);
        for (Slot& x : s) x.placement = 2;
        kindgeo::CircleGeometry g = kindgeo::circleLayout(15, 40, pointers(s));
        EXPECT_EQ(g.radius, c.radius) << c.n;
        EXPECT_EQ(g.centerX, 40 + g.radius) << c.n;
        EXPECT_EQ(g.centerY, 40 + g.radius) << c.n;
        for (const Slot& x : s) EXPECT_NEAR(std::hypot(x.x - g.centerX, x.y - g.centerY), g.radius, 1.5);
        draw("circle-" + std::to_string(c.n), s);
    }
}

TEST_F(KindGeometryTest, CirclePositionsRunClockwiseFromTheTop) {
    std::vector<Slot> one = slots(1);
    kindgeo::CircleGeometry g = kindgeo::circleLayout(15, 40, pointers(one));
    EXPECT_EQ(g.centerX, 165);
    EXPECT_EQ(g.centerY, 165);
    EXPECT_EQ(table(one), "0 165 40\n");
    std::vector<Slot> two = slots(2);
    kindgeo::circleLayout(15, 40, pointers(two));
    EXPECT_EQ(table(two), "0 165 40\n1 165 290\n");
    std::vector<Slot> four = slots(4);
    kindgeo::circleLayout(15, 40, pointers(four));
    EXPECT_EQ(table(four), "0 165 40\n1 290 165\n2 165 290\n3 40 165\n");
    draw("circle-four", four);
}

TEST_F(KindGeometryTest, DropsOnACircleFindTheirPredecessor) {
    std::vector<Slot> s = slots(4);
    for (Slot& x : s) x.placement = 2;
    kindgeo::CircleGeometry g = kindgeo::circleLayout(15, 40, pointers(s));
    EXPECT_EQ(kindgeo::quadrant(200, 100, 165, 165), 0);
    EXPECT_EQ(kindgeo::quadrant(200, 200, 165, 165), 1);
    EXPECT_EQ(kindgeo::quadrant(100, 200, 165, 165), 2);
    EXPECT_EQ(kindgeo::quadrant(100, 100, 165, 165), 3);
    struct Case {
        int x, y, want;
    } cases[] = {
        {250, 60, 0},    // upper right, after the top symbol
        {260, 260, 1},   // lower right
        {60, 260, 2},    // lower left
        {60, 60, -1},    // upper left beyond the last: first of the sequence
        {165, 165, 0},   // on the centre: at the top
    };
    for (const Case& c : cases) EXPECT_EQ(kindgeo::circlePredecessor(s, c.x, c.y, g), c.want) << c.x << "," << c.y;
    // Symbols of other placements are passed over.
    s[1].placement = 3;
    EXPECT_EQ(kindgeo::circlePredecessor(s, 260, 260, g), 0);
}

TEST_F(KindGeometryTest, PairsFaceEachOther) {
    // P, Q, R, S, T: connections P-Q and Q-R; S and T unconnected.
    std::vector<Slot> s = slots(5);
    std::vector<Slot*> p = pointers(s);
    kindgeo::pairLayout(15, p, {{p[0], p[1]}, {p[1], p[2]}, {p[3], nullptr}});
    EXPECT_EQ(table(s), "0 45 45\n1 225 45\n2 45 105\n3 225 105\n4 45 165\n");
    for (const Slot& x : s) {
        EXPECT_TRUE(x.marked);
        EXPECT_EQ(x.placement, 1);
    }
    draw("pairs", s, {{0, 1}, {1, 2}});
    // A hidden symbol keeps its place and its connections are skipped.
    std::vector<Slot> h = slots(3);
    h[0].hidden = true;
    h[0].x = 9;
    std::vector<Slot*> hp = pointers(h);
    kindgeo::pairLayout(15, hp, {{hp[0], hp[1]}, {hp[1], hp[2]}});
    EXPECT_EQ(table(h), "0 9 0\n1 45 45\n2 225 45\n");
}

TEST_F(KindGeometryTest, GraphsOfTheMeshAndTreeKinds) {
    std::vector<MapSymbol*> icons = {layoutfx::symbolOf(0), layoutfx::symbolOf(1), layoutfx::symbolOf(2)};
    MapSymbol* offSubmap = layoutfx::symbolOf(9);
    std::vector<std::pair<MapSymbol*, MapSymbol*>> conns = {
        {icons[0], icons[1]}, {icons[1], icons[0]}, {icons[0], icons[1]}, {icons[1], offSubmap}};
    GraphVertex* mesh = kindgeo::buildGraph(icons, conns, false);
    EXPECT_EQ(mesh->degree, 1);           // two connections, one link
    EXPECT_EQ(mesh->next->degree, 1);
    EXPECT_EQ(mesh->next->next->degree, 0);
    EXPECT_EQ(qzfake::callsTo("debugMessage").size(), 2u);  // both halves of the open end
    freeGraph(mesh);
    qzfake::clear();
    GraphVertex* tree = kindgeo::buildGraph(icons, conns, true);
    EXPECT_EQ(tree->degree, 1);
    EXPECT_EQ(tree->edges->target, tree->next);
    EXPECT_EQ(tree->next->degree, 1);  // back to a; the open end adds nothing
    EXPECT_EQ(tree->next->edges->target, tree);
    EXPECT_EQ(qzfake::callsTo("debugMessage").size(), 1u);
    freeGraph(tree);
    EXPECT_EQ(kindgeo::buildGraph({}, conns, false), nullptr);
}

}  // namespace
