// The rule that places every window of the station, on the screens of the
// map's start-up: a main window at the corner, the tools and the tree in
// the column beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowRule.h"

namespace {

using qzplace::Area;
using qzplace::Beside;
using qzplace::Shown;

const Area kSmall{0, 0, 1024, 768}, kLarge{0, 0, 1280, 1024};
// Root at the corner with its title and menu bar, the tools' palette (a
// title only) and the navigation tree one over the other beside it.
const Shown kRoot{{0, 0, 600, 740}, 64}, kTools{{612, 0, 220, 330}, 28}, kTree{{612, 340, 412, 400}, 64};

std::string show(const Area& a) {
    return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" +
           std::to_string(a.y);
}

bool within(const Area& inner, const Area& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

long overlap(const Area& a, const Area& b) {
    const int w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const int h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? long(w) * h : 0;
}

TEST(WindowRule, AWindowCoversNoHeadSharesNoCornerAndStandsByItsParent) {
    struct Case {
        const char* what;
        Area screen;
        int width, height;
        const Shown* parent;
        Beside beside;
        int where;         // 0 beside its parent, off its frame; 1 in its work area; 2 over it, below its head;
                           // -1 anywhere the rule allows (centred over its parent it would cover a head)
    };
    const Case cases[] = {
        {"a notice over the main window", kSmall, 420, 130, &kRoot, Beside::overWhenItFits, 1},
        {"a notice of the tree", kSmall, 300, 120, &kTree, Beside::overWhenItFits, 1},
        {"a window taller than the work area of the one it belongs to", kLarge, 420, 560, &kTree,
         Beside::overWhenItFits, 2},
        {"a window over the tools that would cover the main window's menu bar", kLarge, 420, 700, &kTools,
         Beside::overWhenItFits, -1},
        {"a palette beside the main window", kSmall, 300, 330, &kRoot, Beside::always, 0},
        {"a box beside the main window on make run's screen", kLarge, 310, 600, &kRoot, Beside::always, 0},
        {"a window without one it belongs to", kSmall, 500, 300, nullptr, Beside::overWhenItFits, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzplace::PlaceRequest r;
        r.screen = c.screen;
        r.width = c.width;
        r.height = c.height;
        r.parent = c.parent;
        r.others = {kRoot, kTools, kTree};
        r.beside = c.beside;
        const Area at = qzplace::placeByRule(r);
        EXPECT_TRUE(within(at, c.screen)) << show(at);
        for (const Shown& o : r.others) {
            EXPECT_EQ(0, overlap(at, {o.frame.x, o.frame.y, o.frame.width, o.head}))
                << show(at) << " covers the head of " << show(o.frame);
            for (int x : {at.x, at.right()})
                for (int y : {at.y, at.bottom()})
                    for (int ox : {o.frame.x, o.frame.right()})
                        for (int oy : {o.frame.y, o.frame.bottom()})
                            EXPECT_FALSE(x == ox && y == oy) << show(at) << " shares a corner with " << show(o.frame);
        }
        if (c.parent && c.where >= 0) {
            const Area work{c.parent->frame.x, c.parent->frame.y + c.parent->head, c.parent->frame.width,
                            c.parent->frame.height - c.parent->head};
            EXPECT_EQ(c.where == 1, within(at, work)) << show(at);
            if (c.where == 0) {
                EXPECT_EQ(0, overlap(at, c.parent->frame)) << show(at);
            } else {
                EXPECT_GT(overlap(at, c.parent->frame), 0) << show(at);
                EXPECT_GE(at.y, work.y) << show(at);
            }
        }
    }
}

// A part of the screen to keep in sight (the drawing a box was dropped
// from) is left free where the screen has the room, and a window larger
// than the screen is made to fit it.
TEST(WindowRule, ItLeavesWhatIsToBeSeenFreeAndFitsTheScreen) {
    qzplace::PlaceRequest r;
    r.screen = kSmall;
    r.width = 300;
    r.height = 400;
    r.parent = &kRoot;
    r.others = {kRoot};
    const Area drawing{2, 64, 596, 674};
    r.keepFree = &drawing;
    EXPECT_EQ(0, overlap(qzplace::placeByRule(r), drawing));
    r.width = 1100;
    r.height = 900;
    r.keepFree = nullptr;
    const Area whole = qzplace::placeByRule(r);
    EXPECT_TRUE(within(whole, kSmall)) << show(whole);
}

}  // namespace
