// The scrolled icon box: strip geometry by orientation, the growth of the
// strip while its content overflows, entries and icon removal, visibility
// and what destruction leaves to the parent.
#include "BoxFixture.h"

#include <Xm/Form.h>
#include <Xm/FormP.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <memory>

#include "classes/ScrolledBox.h"

namespace {

using boxtest::Edges;
using boxtest::edgesOf;

// A strip of a chosen kind (the real ones come from subclasses).
class Strip : public ScrolledBox {
public:
    Strip(ZrInterface* parent, int orientationCode, int kindCode = 0, Background background = {})
        : ScrolledBox(parent, 0, "strip", anchorLeft, anchorBottom, WindowGeometry{100, 20, 0}, background,
                      ColourCode{}, orientationCode) {
        // Set after the base constructor has run, so the kind can steer only what happens later,
        // such as which widgets the destructor destroys.
        kind_ = kindCode;
    }
    ~Strip() override {
        // This body runs before the base destructor, while the list still exists. It frees the
        // entry records and then the list; the icon widgets are left to their parent widget.
        ObjectLstIter it(entries);
        while (auto* e = static_cast<IconEntry*>(it++)) delete e;
        delete entries;
    }
};

class ScrolledBoxTest : public boxtest::StripTest {
protected:
    Widget button(Strip& strip, const char* name) {
        return XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, strip.house, nullptr);
    }
    void setHouseSize(Strip& strip, Dimension width, Dimension height) {
        XtVaSetValues(strip.house, XmNwidth, width, XmNheight, height, nullptr);
        // Handling the pending events here may also run the strip's own structure handler, so a
        // later adjustForScrollBar call can find the fit already made.
        pumpPending();
    }
    Dimension width(Widget w) {
        // Must be a Dimension: XtVaGetValues writes a value of the resource's own size into the
        // address it gets.
        Dimension d = 0;
        XtVaGetValues(w, XmNwidth, &d, nullptr);
        return d;
    }
    Dimension height(Widget w) {
        Dimension d = 0;
        XtVaGetValues(w, XmNheight, &d, nullptr);
        return d;
    }
};

// With the box size of 60 from SetUp a strip is 66 thick, or 93 with room for a scroll bar. A tree
// strip with a box starts 30 lower, which gives 30 + 66 = 96 and 30 + 93 = 123. An attachment to
// the opposite form edge carries these as negative offsets.
TEST_F(ScrolledBoxTest, OrientationGivesTheStripItsEdgesAndSizes) {
    const int F = XmATTACH_FORM, O = XmATTACH_OPPOSITE_FORM, P = XmATTACH_POSITION;
    struct Case {
        const char* what;
        int code;
        Boolean hasBox;
        Edges edges;
        int stripHeight, tallStripHeight;
        int orientation;
        bool tree;
    } cases[] = {
        // Anchored bottom: the layout put the top at a position; the strip
        // code changes the rest.
        {"vertical", stripVertical, True, {P, 0, F, 0, F, 0, O, -66}, 66, 93, stripVertical, false},
        {"horizontal", stripHorizontal, True, {O, -66, F, 0, F, 66, P, 0}, 66, 93, stripHorizontal, false},
        {"tree with box", stripTreeMode, True, {F, 30, O, -96, F, 0, F, 0}, 96, 123, stripHorizontal, true},
        {"tree without box", stripTreeMode, False, {F, 0, O, -66, F, 0, F, 0}, 66, 93, stripHorizontal, true},
    };
    for (const Case& c : cases) {
        // The strip's edges depend on this flag in tree mode, so it is set before the strip is
        // made; only the two tree rows differ in it.
        resources.navTreeHasBox = c.hasBox;
        Strip strip(holder(), c.code);
        EXPECT_EQ(c.edges, edgesOf(strip.scrolledWindow)) << c.what;
        EdgeAttachment a[4];
        strip.getAttachments(a);
        // getAttachments fills top, bottom, left, right, the order of the Edges members, so the
        // array can be compared as one value.
        EXPECT_EQ(c.edges, (Edges{a[0].attachment, a[0].offset, a[1].attachment, a[1].offset, a[2].attachment,
                                  a[2].offset, a[3].attachment, a[3].offset}))
            << c.what << ": the record follows the widget";
        EXPECT_EQ(66, strip.stripWidth) << c.what;
        EXPECT_EQ(93, strip.wideStripWidth) << c.what;
        EXPECT_EQ(c.stripHeight, strip.stripHeight) << c.what;
        EXPECT_EQ(c.tallStripHeight, strip.tallStripHeight) << c.what;
        EXPECT_EQ(c.orientation, strip.orientation) << c.what;
        EXPECT_EQ(c.tree, strip.treeMode) << c.what;
        EXPECT_FALSE(strip.scrollBarShown) << c.what;
        EXPECT_EQ(strip.scrolledWindow, strip.widget());
        EXPECT_EQ(strip.scrolledWindow, strip.workWidget());
        // XmScrolledWindow puts a clip window between itself and its work area, hence the two
        // XtParent steps.
        EXPECT_EQ(strip.scrolledWindow, XtParent(XtParent(strip.house))) << "the work area of its clip window";
        EXPECT_TRUE(XtIsManaged(strip.scrolledWindow)) << c.what;
        EXPECT_TRUE(XtIsManaged(strip.house)) << c.what;
        pumpPending();
        XWindowAttributes attributes;
        // Managed is not the same as visible here: the widgets above are managed, yet the window
        // must not be viewable until setVisible.
        XGetWindowAttributes(display(), XtWindow(strip.scrolledWindow), &attributes);
        EXPECT_NE(IsViewable, attributes.map_state) << c.what << ": created hidden";
    }
}

TEST_F(ScrolledBoxTest, ShownAndHiddenWhileStayingManaged) {
    Strip strip(holder(), stripHorizontal);
    strip.setVisible(true);
    EXPECT_TRUE(waitViewable(strip.scrolledWindow));
    strip.setVisible(false);
    pumpPending();
    XWindowAttributes attributes;
    XGetWindowAttributes(display(), XtWindow(strip.scrolledWindow), &attributes);
    // IsUnmapped, rather than merely not viewable, shows that the strip's own window was unmapped
    // and not one of its ancestors.
    EXPECT_EQ(IsUnmapped, attributes.map_state);
    EXPECT_TRUE(XtIsManaged(strip.scrolledWindow));
}

TEST_F(ScrolledBoxTest, ABackgroundThatIsNoColourBecomesTheDefaultColour) {
    // A name of kind 0 is replaced as a pair: the default colour gray from the resources comes
    // back with kind 1. Red, given with kind 1, is kept.
    Strip picture(holder(), stripVertical, 0, Background{const_cast<char*>("/tmp/x.gif"), 0});
    Background b;
    picture.getBackground(&b);
    EXPECT_STREQ("gray", b.name);
    EXPECT_EQ(1, b.kind);
    Strip coloured(holder(), stripVertical, 0, Background{const_cast<char*>("red"), 1});
    coloured.getBackground(&b);
    EXPECT_STREQ("red", b.name);
    Pixel p = 0;
    XtVaGetValues(coloured.house, XmNbackground, &p, nullptr);
    XColor red;
    red.pixel = p;
    // Pixel numbers depend on the server's colour map, so the pixel is turned back into red, green
    // and blue parts, where 0xffff is full strength.
    XQueryColor(display(), DefaultColormap(display(), DefaultScreen(display())), &red);
    EXPECT_EQ(0xffff, red.red);
    EXPECT_EQ(0, red.green);
}

// The content overflows when the house is at most 2 pixels smaller than the
// scrolled window along the strip; only one offset moves, by orientation.
TEST_F(ScrolledBoxTest, OverflowAtTwoPixelsLessNotAtThreeMovesOneOffset) {
    struct Case {
        const char* what;
        int code;
        int edge;  // the offset that moves
        int normal, enlarged;
    } cases[] = {
        {"vertical", stripVertical, edgeRight, -66, -93},
        {"horizontal", stripHorizontal, edgeTop, -66, -93},
        {"tree", stripTreeMode, edgeBottom, -96, -123},
    };
    for (const Case& c : cases) {
        Strip strip(holder(), c.code);
        strip.setVisible(true);
        ASSERT_TRUE(waitViewable(strip.scrolledWindow)) << c.what;
        bool vertical = c.code == stripVertical;
        // A vertical strip runs along its height and the others along their width; the size across
        // is kept, so only the length can cause the change.
        auto along = [&](Widget w) { return vertical ? height(w) : width(w); };
        Dimension across = vertical ? width(strip.house) : height(strip.house);
        auto houseAlong = [&](int length) {
            if (vertical)
                setHouseSize(strip, across, static_cast<Dimension>(length));
            else
                setHouseSize(strip, static_cast<Dimension>(length), across);
        };
        const Edges before = edgesOf(strip.scrolledWindow);
        auto offsetOf = [&](const Edges& e) {
            return c.edge == edgeRight ? e.rightOffset : c.edge == edgeTop ? e.topOffset : e.bottomOffset;
        };
        ASSERT_EQ(c.normal, offsetOf(before)) << c.what;

        // With a scrolled window of 500, a house of 497 still fits and one of 498 already counts
        // as overflowing, so the strip grows slightly before the house is as long as its window.
        int length = along(strip.scrolledWindow);
        houseAlong(length - 3);
        strip.adjustForScrollBar();
        EXPECT_FALSE(strip.scrollBarShown) << c.what << ": 3 pixels less fits";
        EXPECT_EQ(before, edgesOf(strip.scrolledWindow)) << c.what;

        houseAlong(length - 2);
        strip.adjustForScrollBar();
        EXPECT_TRUE(strip.scrollBarShown) << c.what << ": 2 pixels less overflows";
        Edges grown = before;
        (c.edge == edgeRight ? grown.rightOffset : c.edge == edgeTop ? grown.topOffset : grown.bottomOffset) =
            c.enlarged;
        EXPECT_EQ(grown, edgesOf(strip.scrolledWindow)) << c.what << ": only the one offset moved";
        EXPECT_EQ(c.enlarged, strip.attachments[c.edge].offset) << c.what;

        // Still overflowing (the structure events keep coming): nothing more.
        houseAlong(length + 40);
        strip.adjustForScrollBar();
        EXPECT_EQ(grown, edgesOf(strip.scrolledWindow)) << c.what;

        // Measured again rather than taken from length, because the strip has been laid out anew
        // since then.
        houseAlong(along(strip.scrolledWindow) - 3);
        strip.adjustForScrollBar();
        EXPECT_FALSE(strip.scrollBarShown) << c.what;
        EXPECT_EQ(before, edgesOf(strip.scrolledWindow)) << c.what << ": back when it fits again";
    }
}

TEST_F(ScrolledBoxTest, TheStructureEventsOfTheHouseFitTheStrip) {
    Strip strip(holder(), stripHorizontal);
    strip.setVisible(true);
    ASSERT_TRUE(waitViewable(strip.scrolledWindow));
    // No direct call to adjustForScrollBar here: the resize must reach the strip through the
    // house's structure events, which arrive later, so the checks pump until they see the result.
    setHouseSize(strip, static_cast<Dimension>(width(strip.scrolledWindow) + 100), 60);
    EXPECT_TRUE(pumpUntil([&] { return strip.scrollBarShown; }));
    EXPECT_EQ(-93, edgesOf(strip.scrolledWindow).topOffset);
    EXPECT_TRUE(pumpUntil([&] { return height(strip.scrolledWindow) == 93; })) << "the strip grew for its bar";
}

// The second form puts the managing off until the owner's manageWidgets.
TEST_F(ScrolledBoxTest, ManagingPutOffLeavesTheWidgetsToTheOwner) {
    class Later : public ScrolledBox {
    public:
        explicit Later(ZrInterface* parent)
            : ScrolledBox(parent, 0, "later", anchorLeft, anchorTop, WindowGeometry{20, 100, 0}, Background{},
                          ColourCode{}, stripVertical, 0) {}
        ~Later() override { delete entries; }
    } strip(holder());
    EXPECT_FALSE(XtIsManaged(strip.scrolledWindow));
    EXPECT_FALSE(XtIsManaged(strip.house));
    ASSERT_EQ(2u, strip.managedCount);
    EXPECT_EQ(strip.scrolledWindow, strip.managedWidgets[0]);
    EXPECT_EQ(strip.house, strip.managedWidgets[1]);
    strip.manageWidgets();
    EXPECT_TRUE(XtIsManaged(strip.scrolledWindow));
    EXPECT_TRUE(XtIsManaged(strip.house));
}

TEST_F(ScrolledBoxTest, EntriesAreFoundByWidgetAndByDataAndRemovedWithTheirIcon) {
    Strip strip(holder(), stripHorizontal);
    int a = 0, b = 0;
    Widget wa = button(strip, "a"), wb = button(strip, "b");
    strip.appendEntry(new IconEntry{wa, &a});
    strip.appendEntry(new IconEntry{wb, &b});
    IconEntry* found = nullptr;
    EXPECT_EQ(0, strip.findEntryByWidget(wb, &found));
    EXPECT_EQ(&b, found->data);
    EXPECT_EQ(0, strip.findEntryByData(&a, &found));
    EXPECT_EQ(wa, found->widget);
    // A made-up address that is never followed: if a failed lookup wrote to its output, even null,
    // the comparison below would show it.
    IconEntry* untouched = reinterpret_cast<IconEntry*>(0x1);
    EXPECT_EQ(6, strip.findEntryByWidget(strip.house, &untouched));
    EXPECT_EQ(6, strip.findEntryByData(&strip, &untouched));
    EXPECT_EQ(reinterpret_cast<IconEntry*>(0x1), untouched);

    bool destroyed = false;
    XtAddCallback(wa, XmNdestroyCallback, [](Widget, XtPointer d, XtPointer) { *static_cast<bool*>(d) = true; },
                  &destroyed);
    EXPECT_EQ(6, strip.removeIcon(strip.house)) << "not an icon of the strip";
    EXPECT_EQ(2, strip.entries->length());
    // Outside event dispatch XtDestroyWidget finishes before it returns, so the destroy callback
    // can be checked on the next line without any pumping.
    EXPECT_EQ(0, strip.removeIcon(wa));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(1, strip.entries->length());
    EXPECT_EQ(6, strip.findEntryByData(&a, &found));
}

TEST_F(ScrolledBoxTest, IconsChainAlongTheStrip) {
    for (int code : {stripHorizontal, stripVertical}) {
        Strip strip(holder(), code);
        Widget first = button(strip, "first"), second = button(strip, "second");
        // The first icon has no lead and hangs on the form; the second hangs on the first with a
        // gap of 2. Horizontal strips use the left edge for this, vertical ones the top.
        strip.attachIcon(first, 1, nullptr);
        strip.attachIcon(second, 0, first);
        bool vertical = code == stripVertical;
        EXPECT_EQ("form", boxtest::leadOf(first, vertical));
        EXPECT_EQ("first", boxtest::leadOf(second, vertical));
        int offset = 0;
        XtVaGetValues(second, vertical ? XmNtopOffset : XmNleftOffset, &offset, nullptr);
        EXPECT_EQ(2, offset);
    }
}

// The strip's focus behaviour is its own: the form class stays as it is for
// every other form of the program, dialogs included.
TEST_F(ScrolledBoxTest, TheFormClassKeepsItsFocusHandlingAndTheHouseIsOutOfTraversal) {
    // Class initialization resolves inherited methods in the record. Doing it first makes the
    // value read below a settled one, so a difference after the strip is made can come only from
    // the strip.
    XtInitializeWidgetClass(xmFormWidgetClass);
    XmFocusMovedProc before = xmFormClassRec.bulletin_board_class.focus_moved_proc;
    Strip strip(holder(), stripVertical);
    EXPECT_EQ(before, xmFormClassRec.bulletin_board_class.focus_moved_proc);
    EXPECT_NE(nullptr, reinterpret_cast<void*>(before));
    Boolean traversal = True;
    XtVaGetValues(strip.house, XmNtraversalOn, &traversal, nullptr);
    EXPECT_FALSE(traversal);
    Widget bars[2] = {nullptr, nullptr};
    XtVaGetValues(strip.scrolledWindow, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], nullptr);
    for (Widget bar : bars) {
        if (bar == nullptr) continue;
        // Set back to True before each read, so a False must come from the widget and not from the
        // last round.
        traversal = True;
        XtVaGetValues(bar, XmNtraversalOn, &traversal, nullptr);
        EXPECT_FALSE(traversal);
    }
}

TEST_F(ScrolledBoxTest, AViewAreaStripLeavesItsWidgetsToTheParentOthersDestroyTheHouse) {
    struct Case {
        int kind;
        bool houseDestroyed;
    } cases[] = {{kindViewStack, false}, {kindViewChildren, false}, {kindViewRoot, true}, {kindApplCache, true}};
    for (const Case& c : cases) {
        // The widget pointers are copied out and reset() is used so the strip can die at a chosen
        // moment while its widgets are still watched.
        auto strip = std::make_unique<Strip>(holder(), stripVertical, c.kind);
        Widget scrolled = strip->scrolledWindow, house = strip->house;
        bool houseGone = false, scrolledGone = false;
        auto mark = [](Widget, XtPointer d, XtPointer) { *static_cast<bool*>(d) = true; };
        XtAddCallback(house, XmNdestroyCallback, mark, &houseGone);
        XtAddCallback(scrolled, XmNdestroyCallback, mark, &scrolledGone);
        strip.reset();
        pumpPending();
        EXPECT_EQ(c.houseDestroyed, houseGone) << c.kind;
        EXPECT_FALSE(scrolledGone) << c.kind;
        // No handler is left on the widgets that stay.
        XtVaSetValues(scrolled, XmNwidth, 77, nullptr);
        // The resize above raises a structure event; a handler still registered would run with a
        // pointer to the deleted strip.
        pumpPending();
        // The scrolled window outlives the strip in these cases and is destroyed here, inside the
        // loop, while the flags its callbacks write to still exist.
        XtDestroyWidget(scrolled);
    }
}

}  // namespace
