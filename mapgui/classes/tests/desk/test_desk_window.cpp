// The control desk's window: construction inside a main window, its child
// windows, the applications of its column, the arrows while maximized and
// the fitting of the work form.
#include "DeskFixture.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/Control.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"

namespace {

// Edges in the parent's coordinates, borders included.
int leftEdge(Widget w) { return w->core.x; }
// The width of a widget leaves out its border, which lies on both sides. At x 10 with width 100
// and border 1 the edge is 10 + 100 + 2 = 112.
int rightEdge(Widget w) { return w->core.x + w->core.width + 2 * w->core.border_width; }

// Tells whether a strip is shown. The desk hides its strips by this resource and its arrows by
// unmanaging them, so the tests check the two differently.
bool mappedWhenManaged(Widget w) {
    Boolean mapped = False;
    XtVaGetValues(w, XmNmappedWhenManaged, &mapped, nullptr);
    return mapped != False;
}

}  // namespace

// Checks a desk as it comes out of createControlDesk, before any application: both strips shown
// and entered as children, the arrows built but not managed.
TEST_F(DeskTest, BuildsColumnParkTitleAndHiddenArrowsInTheMainWindow) {
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk);
    EXPECT_EQ(kindControlDesk, desk->kind());
    EXPECT_EQ(main, desk->parent());
    ASSERT_NE(nullptr, desk->applCache());
    ASSERT_NE(nullptr, desk->applPark());
    EXPECT_TRUE(desk->children()->isIn(desk->applCache()));
    EXPECT_TRUE(desk->children()->isIn(desk->applPark()));
    // Integrated beside a view area, the title box shows the label.
    EXPECT_STREQ("Control Desk", desk->label);
    EXPECT_EQ("Control Desk", boxLabel(desk->boxWidget));
    EXPECT_FALSE(desk->maximized);
    EXPECT_TRUE(mappedWhenManaged(desk->applCache()->workWidget()));
    EXPECT_TRUE(mappedWhenManaged(desk->applPark()->workWidget()));
    ASSERT_NE(nullptr, desk->upArrow);
    ASSERT_NE(nullptr, desk->downArrow);
    EXPECT_FALSE(XtIsManaged(desk->upArrow));
    EXPECT_FALSE(XtIsManaged(desk->downArrow));
    EXPECT_STREQ("upArrow_CD", XtName(desk->upArrow));
    EXPECT_STREQ("downArrow_CD", XtName(desk->downArrow));
    // The work area lies right of the column, above the park.
    Widget work = desk->scrolledWindow();
    unsigned char left = 0, bottom = 0;
    Widget leftWidget = nullptr;
    XtVaGetValues(work, XmNleftAttachment, &left, XmNleftWidget, &leftWidget, XmNbottomAttachment, &bottom, nullptr);
    EXPECT_EQ(XmATTACH_WIDGET, left);
    EXPECT_EQ(desk->applCache()->workWidget(), leftWidget);
    // A fresh desk has its work area attached to the form at the bottom. After maximizing and
    // minimizing it is attached to the park instead, as the arrows test expects.
    EXPECT_EQ(XmATTACH_FORM, bottom);
    EXPECT_FALSE(desk->hasApplications());
    EXPECT_EQ(nullptr, desk->currentApplication());
}

// The status tells the cases apart: 4 for a second child of a kind the desk already has, 11 for a
// kind it never takes, and 5 for removing something that is not its child.
TEST_F(DeskTest, TakesOneColumnParkAndPaneAndRefusesOtherKinds) {
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk);
    ApplCache* column = desk->applCache();
    KindWindow secondColumn(kindApplCache);
    KindWindow secondPark(kindApplPark);
    KindWindow appl(kindApplShell);
    KindWindow pane(kindControl);
    KindWindow secondPane(kindControl);
    EXPECT_EQ(4, desk->addChild(&secondColumn));
    EXPECT_EQ(column, desk->applCache());
    EXPECT_EQ(4, desk->addChild(&secondPark));
    EXPECT_EQ(11, desk->addChild(&appl));
    // A refused child must not be left in the list. These windows are local to the test, and the
    // desk would keep a pointer to one that is gone.
    EXPECT_FALSE(desk->children()->isIn(&appl));
    EXPECT_EQ(0, desk->addChild(&pane));
    EXPECT_EQ(4, desk->addChild(&secondPane));
    EXPECT_EQ(5, desk->removeChild(&appl));
    // The pane was accepted, so it has to be taken out again before it goes out of scope with the
    // test.
    EXPECT_EQ(0, desk->removeChild(&pane));
    EXPECT_FALSE(desk->children()->isIn(&pane));
}

TEST_F(DeskTest, ColumnHoldsTheApplicationsAndTheCurrentOne) {
    ControlDesk* desk = deskOf(main);
    ApplShell* a = makeAppl(main);
    ApplShell* b = makeAppl(main);
    ApplShell* standing = makeAppl(main, false);
    clearLog();
    desk->addApplication(a);
    desk->addApplication(b);
    EXPECT_EQ(1, countWith("ApplCache::add", a));
    EXPECT_EQ(1, countWith("ApplCache::add", b));
    EXPECT_EQ(2, desk->applCache()->count());
    // Adding makes the newcomer current, so b has replaced a.
    EXPECT_EQ(b, desk->currentApplication());
    desk->selectApplication(a);
    EXPECT_EQ(1, countWith("ApplCache::switchTo", a));
    EXPECT_EQ(a, desk->currentApplication());
    desk->activateApplication(b);
    EXPECT_EQ(1, countWith("ApplCache::select", b));
    desk->parkApplication(standing);
    EXPECT_EQ(1, countWith("ApplPark::park", standing));
    desk->unparkApplication(standing);
    EXPECT_EQ(1, countWith("ApplPark::unpark", standing));
    // The current one leaves: the column chooses another.
    desk->removeApplication(a);
    EXPECT_EQ(1, countWith("ApplCache::removeAndReselect", a));
    // With a gone the column lists b alone, and its first entry becomes current. Removing b then
    // leaves no choice and the result is null.
    EXPECT_EQ(b, desk->currentApplication());
    EXPECT_TRUE(desk->hasCachedApplications());
    desk->removeApplication(b);
    EXPECT_FALSE(desk->hasCachedApplications());
    EXPECT_EQ(nullptr, desk->currentApplication());
    // A parked application alone still counts as an application of the desk.
    desk->parkApplication(standing);
    EXPECT_TRUE(desk->hasApplications());
    EXPECT_FALSE(desk->hasCachedApplications());
}

// Arrows need both conditions, a maximized desk and at least two applications in the column. The
// test makes and breaks each of them in turn.
TEST_F(DeskTest, ArrowsShowWhileMaximizedWithTwoApplications) {
    ControlDesk* desk = deskOf(main);
    ApplShell* a = makeAppl(main);
    ApplShell* b = makeAppl(main);
    desk->addApplication(a);
    desk->maximize();
    EXPECT_TRUE(desk->maximized);
    EXPECT_FALSE(mappedWhenManaged(desk->applCache()->workWidget()));
    EXPECT_FALSE(mappedWhenManaged(desk->applPark()->workWidget()));
    EXPECT_FALSE(XtIsManaged(desk->upArrow)) << "one application needs no arrows";
    unsigned char left = 0;
    XtVaGetValues(desk->scrolledWindow(), XmNleftAttachment, &left, nullptr);
    // The strips are hidden but still managed, so they keep their place. The work area has to be
    // attached to the form to take up the room of the column.
    EXPECT_EQ(XmATTACH_FORM, left);

    // The second application arrives while the desk is already maximized, and the arrows must
    // appear without another call to maximize.
    desk->addApplication(b);
    ASSERT_TRUE(XtIsManaged(desk->upArrow));
    ASSERT_TRUE(XtIsManaged(desk->downArrow));
    ASSERT_TRUE(viewable(desk->downArrow));
    pumpPending();
    Widget box = desk->boxWidget;
    // The title box now ends where the down arrow begins, which sits left of
    // the up arrow.
    EXPECT_TRUE(pumpUntil([&] { return rightEdge(box) == leftEdge(desk->downArrow); }))
        << rightEdge(box) << " vs " << leftEdge(desk->downArrow);
    EXPECT_EQ(rightEdge(desk->downArrow), leftEdge(desk->upArrow));
    EXPECT_EQ(rightEdge(desk->upArrow), static_cast<int>(XtParent(box)->core.width));

    // The arrows step through the column.
    ASSERT_EQ(b, desk->currentApplication());
    clearLog();
    // With a and b listed and b current at index 1, up gives (1 + 2 - 1) % 2 = 0, which is a. Down
    // then gives (0 + 1) % 2 = 1, back to b.
    click(desk->upArrow);
    EXPECT_TRUE(pumpUntil([&] { return desk->currentApplication() == a; }));
    EXPECT_EQ(1, count("ApplCache::selectPrevious"));
    click(desk->downArrow);
    EXPECT_TRUE(pumpUntil([&] { return desk->currentApplication() == b; }));
    EXPECT_EQ(1, count("ApplCache::selectNext"));

    // Maximizing again changes nothing.
    desk->maximize();
    EXPECT_TRUE(XtIsManaged(desk->upArrow));

    // One application is left, so the arrows go though the desk is still maximized, and the title
    // box stretches to the form's edge again.
    desk->removeApplication(a);
    EXPECT_FALSE(XtIsManaged(desk->upArrow));
    EXPECT_FALSE(XtIsManaged(desk->downArrow));
    Widget form = XtParent(box);
    EXPECT_TRUE(pumpUntil([&] { return rightEdge(box) == static_cast<int>(form->core.width); }))
        << rightEdge(box) << " vs " << form->core.width;

    // Brings the arrows back first, so that minimizing has something to hide.
    desk->addApplication(a);
    ASSERT_TRUE(XtIsManaged(desk->upArrow));
    desk->minimize();
    EXPECT_FALSE(desk->maximized);
    EXPECT_FALSE(XtIsManaged(desk->upArrow));
    EXPECT_TRUE(mappedWhenManaged(desk->applCache()->workWidget()));
    EXPECT_TRUE(mappedWhenManaged(desk->applPark()->workWidget()));
    Widget leftWidget = nullptr, bottomWidget = nullptr;
    unsigned char bottom = 0;
    // Both attachments must lead back to the strips; with the form's edges kept, the work area
    // would lie over the column and the park.
    XtVaGetValues(desk->scrolledWindow(), XmNleftAttachment, &left, XmNleftWidget, &leftWidget,
                  XmNbottomAttachment, &bottom, XmNbottomWidget, &bottomWidget, nullptr);
    EXPECT_EQ(XmATTACH_WIDGET, left);
    EXPECT_EQ(desk->applCache()->workWidget(), leftWidget);
    EXPECT_EQ(XmATTACH_WIDGET, bottom);
    EXPECT_EQ(desk->applPark()->workWidget(), bottomWidget);
    // A second minimize has to be harmless, like the second maximize above.
    desk->minimize();
    EXPECT_FALSE(desk->maximized);
}

TEST_F(DeskTest, FitWorkAreaNeverGoesBelowTheMinimum) {
    ControlDesk* desk = deskOf(main);
    // The table below is worked out for these two minimums. Other resource values would make its
    // numbers meaningless, so the test stops here.
    ASSERT_EQ(480, ds->resources->controlDeskApplMinWidth);
    ASSERT_EQ(340, ds->resources->controlDeskApplMinHeight);
    Widget clip = nullptr;
    XtVaGetValues(desk->scrolledWindow(), XmNclipWindow, &clip, nullptr);
    ASSERT_NE(nullptr, clip);
    struct Case {
        // In the second row 600 - 2 gives 598 and 500 - 2 gives 498. In the third the clip equals
        // the minimum, so the minimum itself is used and the highlight is not taken off, which
        // would have given 478.
        Dimension clipWidth, clipHeight;
        unsigned short vsb, hsb;
        Dimension width, height;
    } cases[] = {
        {400, 300, 0, 0, 480, 340},  // below the minimum: the minimum
        {600, 500, 2, 2, 598, 498},  // above it: the clip less the bar's highlight
        {480, 340, 2, 2, 480, 340},  // exactly the minimum is not above it
        {481, 341, 0, 0, 481, 341},
    };
    for (const Case& c : cases) {
        // Sets the clip's size directly, without asking its parent, so each row gets exactly the
        // size it names before fitWorkArea reads it.
        XtConfigureWidget(clip, clip->core.x, clip->core.y, c.clipWidth, c.clipHeight, clip->core.border_width);
        desk->vsbHighlight = c.vsb;
        desk->hsbHighlight = c.hsb;
        desk->fitWorkArea();
        Dimension width = 0, height = 0;
        XtVaGetValues(desk->workArea(), XmNwidth, &width, XmNheight, &height, nullptr);
        EXPECT_EQ(c.width, width) << "clip width " << c.clipWidth;
        EXPECT_EQ(c.height, height) << "clip height " << c.clipHeight;
    }
}

TEST_F(DeskTest, StructureChangeNudgesTheCurrentApplicationOnlyWhenTheColumnHoldsOne) {
    ControlDesk* desk = deskOf(main);
    XEvent event{};
    // The type is all that is filled in; the rest of the event stays zero.
    event.type = ConfigureNotify;
    clearLog();
    resizeCDScrolled(desk->scrolledWindow(), desk, &event, nullptr);
    EXPECT_EQ(0, count("ApplShell::nudgeWindow"));
    ApplShell* a = makeAppl(main);
    desk->addApplication(a);
    // Leaves out whatever adding the application logged, so the next count belongs to the
    // structure change alone.
    clearLog();
    resizeCDScrolled(desk->scrolledWindow(), desk, &event, nullptr);
    EXPECT_EQ(1, count("ApplShell::nudgeWindow"));
    event.type = Expose;
    resizeCDScrolled(desk->scrolledWindow(), desk, &event, nullptr);
    EXPECT_EQ(1, count("ApplShell::nudgeWindow")) << "other events are ignored";
    // The second way in has no event to look at. It nudges as well, which takes the count from 1
    // to 2.
    configureApplCB(desk->scrolledWindow(), desk, nullptr);
    EXPECT_EQ(2, count("ApplShell::nudgeWindow"));
}

// The desk as the resources shape it: without strips in the layout it starts
// maximized, a control pane is built and stays hidden, without a title box
// there is neither menu nor arrows nor label.
TEST_F(DeskTest, ResourcesShapeTheDesk) {
    struct Case {
        const char* what;
        bool hasScrolled, hasControl, hasBox;
    } cases[] = {{"without strips", false, false, true},
                 {"with a control pane", true, true, true},
                 {"without title box", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new main window for each case, because deskOf makes a desk only where there is none
        // and would otherwise return the one of the case before.
        MainWindow* window = otherMainWindow();
        ASSERT_NE(nullptr, window);
        // Has to happen before deskOf, as the desk takes its shape from these when it is made.
        // Each case sets all three, so nothing is carried over from the last one.
        ds->resources->controlDeskHasScrolled = c.hasScrolled;
        ds->resources->controlDeskHasControl = c.hasControl;
        ds->resources->controlDeskHasBox = c.hasBox;
        ControlDesk* desk = deskOf(window);
        ASSERT_NE(nullptr, desk);
        ASSERT_TRUE(viewable(topOf(desk->widget())));
        pumpPending();
        ASSERT_NE(nullptr, desk->applCache());
        ASSERT_NE(nullptr, desk->applPark());
        EXPECT_TRUE(desk->options.hasScrolled) << "after construction always";
        // Without strips in the layout the desk starts maximized. The strips are built all the
        // same and merely not mapped, so minimize can show them later.
        EXPECT_EQ(!c.hasScrolled, desk->maximized);
        EXPECT_EQ(c.hasScrolled, mappedWhenManaged(desk->applCache()->workWidget()));
        EXPECT_EQ(c.hasScrolled, mappedWhenManaged(desk->applPark()->workWidget()));
        if (c.hasControl) {
            ASSERT_NE(nullptr, desk->control);
            EXPECT_EQ(kindControl, desk->control->kind());
            EXPECT_TRUE(desk->children()->isIn(desk->control));
            auto* pane = static_cast<Control*>(desk->control);
            ASSERT_NE(nullptr, pane->frame);
            EXPECT_FALSE(XtIsManaged(pane->frame)) << "built and hidden";
        } else {
            EXPECT_EQ(nullptr, desk->control);
        }
        if (c.hasBox) {
            EXPECT_STREQ("Control Desk", desk->label);
            EXPECT_NE(nullptr, desk->upArrow);
            EXPECT_TRUE(desk->options.hasBoxMenu);
        } else {
            EXPECT_EQ(nullptr, desk->boxWidget);
            // With no title box the label stays empty, and there is no menu and so no client data
            // for its "close".
            EXPECT_STREQ("", desk->label);
            EXPECT_EQ(nullptr, desk->upArrow);
            EXPECT_EQ(nullptr, desk->downArrow);
            EXPECT_FALSE(desk->options.hasBoxMenu);
            EXPECT_EQ(nullptr, desk->closeClient);
        }
        if (!c.hasScrolled) {
            unsigned char left = 0;
            XtVaGetValues(desk->scrolledWindow(), XmNleftAttachment, &left, nullptr);
            EXPECT_EQ(XmATTACH_FORM, left);
            // Leaves a maximized state that no call to maximize brought about. The strips must
            // appear and the work area must move from the form's edge to the column, as on any
            // other desk.
            desk->minimize();
            EXPECT_FALSE(desk->maximized);
            EXPECT_TRUE(mappedWhenManaged(desk->applCache()->workWidget()));
            EXPECT_TRUE(mappedWhenManaged(desk->applPark()->workWidget()));
            Widget leftWidget = nullptr;
            XtVaGetValues(desk->scrolledWindow(), XmNleftAttachment, &left, XmNleftWidget, &leftWidget, nullptr);
            EXPECT_EQ(XmATTACH_WIDGET, left);
            EXPECT_EQ(desk->applCache()->workWidget(), leftWidget);
        }
        // Maximizing and back works the same without a title box.
        desk->maximize();
        EXPECT_TRUE(desk->maximized);
        desk->minimize();
        EXPECT_FALSE(desk->maximized);
    }
}
