// The arc's geometry as pure computation: end points for node pairs, the
// control point of twin curves, arrowhead bases and loop sides.
#include <cmath>

#include "GraphFixture.h"

namespace {

struct EndCase {
    const char* what;
    int a, b, c, d, e, f, g, h;
    int x1, y1, x2, y2;
};

class ArcGeometry : public GraphTest {};

TEST_F(ArcGeometry, EndPointsAttachToTheFacingSides) {
    Widget g = makeGraph();
    const EndCase cases[] = {
        {"side by side, from left", 10, 10, 60, 30, 200, 10, 60, 30, 70, 25, 200, 25},
        {"side by side, from right", 200, 10, 60, 30, 10, 10, 60, 30, 200, 25, 70, 25},
        {"stacked, from above", 10, 10, 60, 30, 10, 200, 60, 30, 40, 40, 40, 200},
        {"stacked, from below", 10, 200, 60, 30, 10, 10, 60, 30, 40, 200, 40, 40},
        // 100 pixels right and 10 down of a wide node: the from point lies on
        // its right side, the to point on the other node's left side.
        {"offset from a wide node", 0, 0, 200, 30, 300, 10, 60, 30, 200, 19, 300, 23},
        {"same centre", 10, 10, 60, 30, 10, 10, 60, 30, 40, 25, 40, 25},
    };
    for (const auto& k : cases) {
        float x1, y1, x2, y2;
        ArcEndPoints(g, k.a, k.b, k.c, k.d, k.e, k.f, k.g, k.h, &x1, &y1, &x2, &y2);
        EXPECT_EQ(k.x1, (int)x1) << k.what;
        EXPECT_EQ(k.y1, (int)y1) << k.what;
        EXPECT_EQ(k.x2, (int)x2) << k.what;
        EXPECT_EQ(k.y2, (int)y2) << k.what;
    }
}

TEST_F(ArcGeometry, FixedModeRunsFromSideMiddlesByOrientation) {
    Widget g = makeGraph();
    XtVaSetValues(g, XmNarcDrawMode, XmPOSITION_FIXED, nullptr);
    float x1, y1, x2, y2;
    ArcEndPoints(g, 10, 10, 60, 30, 200, 100, 60, 30, &x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{70, 25, 200, 115}), (std::vector<int>{(int)x1, (int)y1, (int)x2, (int)y2}));
    GraphPart(g).orientation = XmVERTICAL;
    ArcEndPoints(g, 10, 10, 60, 30, 200, 100, 60, 30, &x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{40, 40, 230, 100}), (std::vector<int>{(int)x1, (int)y1, (int)x2, (int)y2}));
}

TEST(ArcCurve, ControlPointOfTheFirstTwinLiesOnTheLineShiftedByTwiceTheBaseOffset) {
    // Level line: slope 0.01; D0 = trunc(sqrt(900 s^2 + 900)) = 30; k = 1
    // shifts by -2*D0, which lands about 59 pixels above.
    float kx, ky;
    ArcCurveControl(0, 100, 200, 100, 1, &kx, &ky);
    double s = 0.01;
    int d0 = (int)std::sqrt(900.0 * s * s + 900.0);
    EXPECT_EQ(30, d0);
    EXPECT_NEAR(100 - 2 * d0 + s * kx, ky, 1e-3);
    EXPECT_NEAR(100, kx, 1.0);
    EXPECT_NEAR(41, ky, 1.0);
    // The four twins of a level and of an upright pair alternate sides.
    struct Twin {
        float x0, y0, x2, y2;
        int k;
        double offset;  // signed distance from the line, in the axis across it
    } twins[] = {
        {0, 100, 200, 100, 1, -59}, {0, 100, 200, 100, 2, 61}, {0, 100, 200, 100, 3, -119},
        {0, 100, 200, 100, 4, 121}, {100, 0, 100, 200, 1, 61},  {100, 0, 100, 200, 2, -41},
        {100, 0, 100, 200, 3, 70},  {100, 0, 100, 200, 4, -59},
    };
    for (const auto& t : twins) {
        ArcCurveControl(t.x0, t.y0, t.x2, t.y2, t.k, &kx, &ky);
        bool level = t.y0 == t.y2;
        double off = level ? ky - t.y0 : kx - t.x0;
        EXPECT_TRUE(std::isfinite(kx) && std::isfinite(ky)) << "k " << t.k;
        EXPECT_NEAR(t.offset, off, 1.5) << (level ? "level" : "upright") << " twin " << t.k;
    }
}

TEST(ArcArrow, HeadsAreTenLongAndSixOrTwelveWide) {
    struct Case {
        int arcWidth, a, b, c, d;
        int length, width;
    } cases[] = {
        {0, 0, 50, 100, 50, 10, 6}, {4, 0, 50, 100, 50, 10, 12}, {0, 50, 0, 50, 100, 10, 6},
        {4, 50, 100, 50, 0, 10, 12},
    };
    for (const auto& k : cases) {
        XPoint q1, q2;
        ArcArrowBase(k.arcWidth, k.a, k.b, k.c, k.d, &q1, &q2);
        int width = std::abs(q1.x - q2.x) + std::abs(q1.y - q2.y);
        int midX = (q1.x + q2.x) / 2, midY = (q1.y + q2.y) / 2;
        int length = std::abs(k.c - midX) + std::abs(k.d - midY);
        EXPECT_EQ(k.width, width) << "arcWidth " << k.arcWidth;
        EXPECT_EQ(k.length, length) << "arcWidth " << k.arcWidth;
    }
}

TEST(ArcLoop, SidesFollowTheTwinIndex) {
    // A node at (100, 100), 60 x 30: above, left, below, right, above again.
    struct Side {
        int index;
        bool above, left, below, right;
    } sides[] = {{0, true, false, false, false}, {1, false, true, false, false}, {2, false, false, true, false},
                 {3, false, false, false, true}, {4, true, false, false, false}};
    for (const auto& s : sides) {
        ArcLoopFigure L;
        ArcLoopGeometry(100, 100, 60, 30, s.index, &L);
        int cx = L.bx + L.bw / 2, cy = L.by + L.bh / 2;
        EXPECT_EQ(s.above, cy < 100 + 5 && cx > 100 && cx < 160 && L.by < 100) << s.index;
        EXPECT_EQ(s.left, cx < 100) << s.index;
        EXPECT_EQ(s.below, L.by + L.bh > 130 && cx > 100 && cx < 160 && cy > 115) << s.index;
        EXPECT_EQ(s.right, cx > 160) << s.index;
    }
}

}  // namespace
