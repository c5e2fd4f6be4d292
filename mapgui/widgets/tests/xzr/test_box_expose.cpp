// The box's child exposure handler: the hachure is drawn once, at the last
// event of a child's series, into the box's last child, from the box's own
// size; other handlers of the child still run.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>

#include "classes/BoxExpose.h"

using xzrtest::namedPixel;
using xzrtest::pixelAt;

namespace {

// The count is a function-local static and outlives a test, so SetUp sets it back to zero before
// the next one.
int& otherHandlerRuns() {
    static int n = 0;
    return n;
}

void otherHandler(Widget, XtPointer, XEvent*, Boolean*) { ++otherHandlerRuns(); }

class BoxExpose : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        xzrtest::shieldCallsToolkit();
        otherHandlerRuns() = 0;
    }

    // A box without bevel or icon whose children cover it whole.
    void build(Dimension width, Dimension height, Boolean hachured, int children) {
        box = XtVaCreateManagedWidget("box", xzrBoxWidgetClass, topLevel(), XtNwidth, width, XtNheight, height,
                                      "draw3D", False, "iconWidth", 0, "hachured", hachured, "boxColor",
                                      namedPixel(display(), "black"), nullptr);
        for (int i = 0; i < children; ++i) {
            // The 10 by 10 size is just a starting value. The attachments on all four sides
            // stretch the child over the box, which is why points such as (45, 3) and (60, 40) lie
            // inside it.
            Widget c = XtVaCreateManagedWidget(i == 0 ? "first" : "last", widgetClass, box, XtNwidth, 10, XtNheight,
                                               10, XtNborderWidth, 0, XtNbackground, namedPixel(display(), "white"),
                                               "leftAttachment", 1, "rightAttachment", 1, "topAttachment", 1,
                                               "bottomAttachment", 1, nullptr);
            kids.push_back(c);
        }
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(box));
        pumpPending();
        // The exposures that mapping raised have been handled by now and may have left a hachure.
        // XClearWindow wipes it without raising new Expose events, so a test starts from blank
        // children.
        for (Widget c : kids) XClearWindow(display(), XtWindow(c));
        XSync(display(), False);
    }

    // Hands a made-up event straight to Xt's dispatcher, past the event queue, so the handlers
    // have run when XtDispatchEvent returns. `count` is the number of Expose events still to
    // follow, 0 for the last. The XSync makes the server finish the drawing before a pixel is
    // read.
    void expose(Widget child, int count) {
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.display = display();
        e.xexpose.window = XtWindow(child);
        e.xexpose.width = 10;
        e.xexpose.height = 10;
        e.xexpose.count = count;
        XtDispatchEvent(&e);
        XSync(display(), False);
    }

    bool stroked(Widget w, int x, int y) { return pixelAt(w, x, y) == namedPixel(display(), "black"); }

    Widget box = nullptr;
    std::vector<Widget> kids;
};

TEST_F(BoxExpose, ASeriesDrawsOnceAtItsLastEvent) {
    build(100, 60, True, 1);
    Widget last = kids.back();
    XtAddEventHandler(last, ExposureMask, False, otherHandler, nullptr);
    ASSERT_FALSE(stroked(last, 25, 15));
    expose(last, 2);
    EXPECT_FALSE(stroked(last, 25, 15));
    expose(last, 1);
    EXPECT_FALSE(stroked(last, 25, 15));
    expose(last, 0);
    // (50, 0) to (0, 30) and (56, 0) to (0, 36).
    EXPECT_TRUE(stroked(last, 25, 15));
    // (25, 15) is the middle of the first line and (28, 18) the middle of the second. (45, 3) is
    // on the first line too, as 30 * (50 - 45) / 50 = 3, while (60, 40) lies beyond both.
    EXPECT_TRUE(stroked(last, 28, 18));
    EXPECT_TRUE(stroked(last, 45, 3));
    EXPECT_FALSE(stroked(last, 60, 40));
    EXPECT_EQ(3, otherHandlerRuns()) << "the child's other handlers still run";
}

TEST_F(BoxExpose, WithoutHachureNothingIsDrawn) {
    build(100, 60, False, 1);
    expose(kids.back(), 0);
    EXPECT_FALSE(stroked(kids.back(), 25, 15));
    EXPECT_FALSE(stroked(kids.back(), 28, 18));
}

TEST_F(BoxExpose, TheFirstChildsExposureDrawsIntoTheLastChild) {
    build(100, 60, True, 2);
    expose(kids.front(), 0);
    EXPECT_TRUE(stroked(kids.back(), 25, 15));
    // Both children cover the whole box, so the last one goes to the bottom before the first one's
    // pixels are read.
    XLowerWindow(display(), XtWindow(kids.back()));
    XClearWindow(display(), XtWindow(kids.front()));
    XSync(display(), False);
    EXPECT_FALSE(stroked(kids.front(), 25, 15));
    screenshot();
}

TEST_F(BoxExpose, AnOddWidthGivesTheSamePoints) {
    // Halved as integers, 101 and 100 both give 50, the x at which the first line starts.
    build(101, 60, True, 1);
    expose(kids.back(), 0);
    EXPECT_TRUE(stroked(kids.back(), 25, 15));
    EXPECT_TRUE(stroked(kids.back(), 45, 3));
    EXPECT_TRUE(stroked(kids.back(), 28, 18));
}

TEST_F(BoxExpose, SwitchingTheHachureOffExposesTheChildrenWithoutIt) {
    build(100, 60, True, 1);
    Widget last = kids.back();
    expose(last, 0);
    ASSERT_TRUE(stroked(last, 25, 15));
    XtVaSetValues(box, "hachured", False, nullptr);
    // The test sends no event here: the redraw without strokes has to come from the box's own
    // reaction to the changed resource.
    EXPECT_TRUE(pumpUntil([&] { return !stroked(last, 25, 15); }));
    XtVaSetValues(box, "hachured", True, nullptr);
    expose(last, 0);
    EXPECT_TRUE(stroked(last, 25, 15)) << "read again at every event";
}

TEST_F(BoxExpose, TheHandlerIgnoresOtherEventsAndWorksOnTheBoxItPassed) {
    build(100, 60, True, 1);
    XEvent e{};
    e.xany.type = ButtonPress;
    Boolean go = True;
    // Called directly, so Xt's event mask cannot filter the ButtonPress out first. `go` is Xt's
    // continue-to-dispatch flag; a handler that cleared it would keep later handlers from seeing
    // the event.
    XzrBoxChildExpose(kids.back(), box, &e, &go);
    EXPECT_TRUE(go);
    XSync(display(), False);
    EXPECT_FALSE(stroked(kids.back(), 25, 15));
}

}  // namespace
