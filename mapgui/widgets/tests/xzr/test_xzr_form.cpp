// The form constraint widget: attachments to the form, to positions and to
// siblings, rescaling on resize, corrected constraints, the constraint-loop
// warning, and the answers to geometry requests.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>

#include <algorithm>

using xzrtest::FamilyWarnings;
using xzrtest::ToolkitWarnings;

namespace {

// Small trees of plain core widgets are laid out inside the form, and the resulting core geometry
// is compared with sums worked out by hand. Most tests build the form, give the children their
// constraints, call show() and then read positions, often again after a resize. Constraints go by
// resource name and plain number: in these tests 1 ties an edge to the same side of the form, 2 to
// the opposite side, 3 to a position and 4 to a sibling. Tests of warnings create their collector
// before the widgets, so that messages from creation are caught too.
class XzrForm : public qzgui::GuiTest {
protected:
    Widget makeForm(Dimension w, Dimension h) {
        Widget form = XtVaCreateManagedWidget("form", xzrFormWidgetClass, topLevel(), XtNwidth, w, XtNheight, h,
                                              nullptr);
        return form;
    }
    // The border is zero so that a child's outer size equals its width and height, and sums such
    // as x plus width need no correction.
    Widget child(Widget form, const char* name, Dimension w = 40, Dimension h = 30) {
        return XtVaCreateManagedWidget(name, widgetClass, form, XtNwidth, w, XtNheight, h, XtNborderWidth, 0,
                                       nullptr);
    }
    // Tests that check placement call this once the children exist, since the geometry they read
    // is that of the realized tree.
    void show() {
        XtRealizeWidget(topLevel());
        pumpPending();
    }
    // XtVaGetValues writes through the pointer with the resource's own size, so this is for
    // constraints of type int; "resizable" is a Boolean and is read separately.
    int intConstraint(Widget w, const char* name) {
        int v = 0;
        XtVaGetValues(w, name, &v, nullptr);
        return v;
    }
};

TEST_F(XzrForm, AFormOfNoSizeIs500Square) {
    Widget form = makeForm(0, 0);
    EXPECT_EQ(500, form->core.width);
    EXPECT_EQ(500, form->core.height);
    int base = 0;
    XtVaGetValues(form, "proportionBase", &base, nullptr);
    EXPECT_EQ(100, base);
    // A base of zero given outright is replaced by 100 as well, which keeps it usable as a divisor
    // for positions.
    Widget zero = XtVaCreateWidget("zero", xzrFormWidgetClass, topLevel(), "proportionBase", 0, nullptr);
    XtVaGetValues(zero, "proportionBase", &base, nullptr);
    EXPECT_EQ(100, base);
}

TEST_F(XzrForm, EdgesAttachedToTheFormStretchWithIt) {
    Widget form = makeForm(200, 100);
    Widget c = XtVaCreateManagedWidget("stretch", widgetClass, form, XtNwidth, 40, XtNheight, 30, XtNborderWidth, 0,
                                       "leftAttachment", 1, "leftOffset", 6, "rightAttachment", 1, "rightOffset", 8,
                                       "topAttachment", 1, "topOffset", 4, nullptr);
    show();
    EXPECT_EQ(6, c->core.x);
    // With both sides attached the width of 40 asked for gives way to what the offsets leave: 200
    // - 6 - 8 = 186, and 286 once the form is 300 wide.
    EXPECT_EQ(200 - 6 - 8, c->core.width);
    EXPECT_EQ(4, c->core.y);
    // XtResizeWidget calls the form's resize procedure directly, so the child's geometry can be
    // read at once without handling events.
    XtResizeWidget(form, 300, 100, 0);
    EXPECT_EQ(300 - 6 - 8, c->core.width);
    EXPECT_EQ(6, c->core.x);
}

TEST_F(XzrForm, PositionsScaleWithTheForm) {
    Widget form = makeForm(400, 100);
    Widget c = XtVaCreateManagedWidget("pos", widgetClass, form, XtNwidth, 40, XtNheight, 30, XtNborderWidth, 0,
                                       "leftAttachment", 3, "leftPosition", 25, "rightAttachment", 3,
                                       "rightPosition", 75, nullptr);
    show();
    // Positions are parts of the base of 100: 25 of 400 pixels is 100 and 75 is 300, which leaves
    // a width of 200. At 200 pixels the edges are 50 and 150, so the width is 100.
    EXPECT_EQ(100, c->core.x);
    EXPECT_EQ(200, c->core.width);
    XtResizeWidget(form, 200, 100, 0);
    EXPECT_EQ(50, c->core.x);
    EXPECT_EQ(100, c->core.width);
}

TEST_F(XzrForm, SiblingsInALoopWarnOncePerResizeAndAreStillPlaced) {
    ToolkitWarnings warnings(app());
    Widget form = makeForm(300, 100);
    Widget a = child(form, "a", 50, 20);
    Widget b = child(form, "b", 60, 20);
    // The right edge of a depends on b and the left edge of b on a, so neither can be worked out
    // first.
    XtVaSetValues(a, "rightAttachment", 4, "rightWidget", b, nullptr);
    XtVaSetValues(b, "leftAttachment", 4, "leftWidget", a, nullptr);
    show();
    // The first layout may have warned already; clearing the list makes the counts below belong to
    // the resizes alone.
    warnings.names().clear();
    XtResizeWidget(form, 320, 100, 0);
    ASSERT_EQ(1u, warnings.names().size());
    EXPECT_EQ("constraintLoop/xzrFormLayout/XawToolkitError", warnings.names()[0]);
    // b sits just past a, and a reaches b.
    EXPECT_EQ(a->core.x + a->core.width, b->core.x);
    EXPECT_GT(a->core.width, 0);
    EXPECT_GT(b->core.width, 0);
    XtResizeWidget(form, 340, 100, 0);
    // The list isn't cleared between the resizes, so two means one further warning for the second
    // resize, not one for each child in the loop.
    EXPECT_EQ(2u, warnings.names().size());
}

TEST_F(XzrForm, InvalidConstraintsAreCorrectedWithASilentWarning) {
    FamilyWarnings warnings;
    Widget form = makeForm(200, 200);
    struct Case {
        int top, bottom;
        int wantBottom;
    } cases[] = {{60, 30, 100}, {120, 30, 120}, {10, 50, 50}};
    for (const Case& k : cases) {
        Widget c = XtVaCreateManagedWidget("c", widgetClass, form, XtNwidth, 10, XtNheight, 10, "topAttachment", 3,
                                           "topPosition", k.top, "bottomAttachment", 3, "bottomPosition", k.bottom,
                                           nullptr);
        // The value is read before the form is realized, so the correction has to happen when the
        // child is created.
        EXPECT_EQ(k.wantBottom, intConstraint(c, "bottomPosition")) << k.top << "/" << k.bottom;
        XtDestroyWidget(c);
    }
    // Three children were made but the pair 10/50 is valid, hence two warnings. The check stands
    // before the next child, whose own corrections would add to the count.
    ASSERT_EQ(2u, warnings.texts().size());
    EXPECT_EQ("XzrWarning : Invalid value of constraint bottomPosition in widget c", warnings.texts()[0]);

    Widget neg = XtVaCreateManagedWidget("neg", widgetClass, form, XtNwidth, 10, XtNheight, 10, "leftAttachment", 3,
                                         "leftPosition", -5, "rightAttachment", 3, "rightPosition", -5, "minWidth", 0,
                                         nullptr);
    // The left position is raised from -5 to 0; the right one, also -5, goes to 100 just as a
    // bottom position below its top does. A minimum width of 0 reads back as -9999.
    EXPECT_EQ(0, intConstraint(neg, "leftPosition"));
    EXPECT_EQ(100, intConstraint(neg, "rightPosition"));
    EXPECT_EQ(-9999, intConstraint(neg, "minWidth"));
}

TEST_F(XzrForm, AZeroPositionWidthIsOneThenTheMinimum) {
    Widget form = makeForm(200, 100);
    Widget plain = XtVaCreateManagedWidget("plain", widgetClass, form, XtNwidth, 10, XtNheight, 10, "leftAttachment",
                                           3, "leftPosition", 50, "rightAttachment", 3, "rightPosition", 50, nullptr);
    Widget limited = XtVaCreateManagedWidget("limited", widgetClass, form, XtNwidth, 10, XtNheight, 10,
                                             "leftAttachment", 3, "leftPosition", 50, "rightAttachment", 3,
                                             "rightPosition", 50, "minWidth", 20, nullptr);
    show();
    // Both edges lie at 50 of 100, pixel 100 of 200, so the computed width is 0. X allows no
    // window of zero width, so 1 is the least; a minimum of 20 takes over where one is set, and
    // the left edge stays put.
    EXPECT_EQ(1, plain->core.width);
    EXPECT_EQ(20, limited->core.width);
    EXPECT_EQ(100, plain->core.x);
}

TEST_F(XzrForm, OppositeFormAndSiblingAttachments) {
    FamilyWarnings warnings;
    Widget form = makeForm(200, 100);
    Widget top = XtVaCreateManagedWidget("top", widgetClass, form, XtNwidth, 50, XtNheight, 20, XtNborderWidth, 1,
                                         "topAttachment", 1, "topOffset", 5, nullptr);
    Widget below = XtVaCreateManagedWidget("below", widgetClass, form, XtNwidth, 50, XtNheight, 20, XtNborderWidth, 0,
                                           "topAttachment", 4, "topWidget", top, nullptr);
    Widget corner = XtVaCreateManagedWidget("corner", widgetClass, form, XtNwidth, 30, XtNheight, 10,
                                            XtNborderWidth, 0, "leftAttachment", 2, "leftOffset", -40, nullptr);
    Widget bad = XtVaCreateManagedWidget("bad", widgetClass, form, XtNwidth, 30, XtNheight, 10, XtNborderWidth, 0,
                                         "leftAttachment", 2, "leftOffset", 10, nullptr);
    show();
    // The sibling's lower edge is its offset, its height and its border width counted once: 5 + 20
    // + 1 = 26.
    EXPECT_EQ(5 + 20 + 1, below->core.y);
    // The offset is added to the far side, so it has to be negative to stay inside: 200 - 40 =
    // 160, and 260 at a width of 300. An offset of 10 would start at 210, beyond the form; it is
    // reported and the child lands at 0.
    EXPECT_EQ(160, corner->core.x);
    EXPECT_EQ(0, bad->core.x);
    // The text is searched for in the whole list, so other warnings may come before or after it.
    EXPECT_NE(std::find(warnings.texts().begin(), warnings.texts().end(),
                        "XzrWarning : Invalid value of constraint leftOffset in widget bad"),
              warnings.texts().end());
    XtResizeWidget(form, 300, 100, 0);
    EXPECT_EQ(260, corner->core.x);
}

TEST_F(XzrForm, ChildRequestsAndTheFollowingRelayout) {
    Widget form = makeForm(200, 100);
    Widget c = child(form, "c", 40, 30);
    show();
    XtWidgetGeometry move;
    // Just the fields named in request_mode are looked at, which is why the rest of the structure
    // can stay unset.
    move.request_mode = CWX;
    move.x = 20;
    EXPECT_EQ(XtGeometryNo, XtMakeGeometryRequest(c, &move, nullptr));
    EXPECT_EQ(0, c->core.x);
    XtWidgetGeometry grow;
    grow.request_mode = CWWidth;
    grow.width = 80;
    EXPECT_EQ(XtGeometryNo, XtMakeGeometryRequest(c, &grow, nullptr)) << "not resizable";
    XtVaSetValues(c, "resizable", True, nullptr);
    // The same request that was refused above is granted once the child is resizable, yet the
    // answer doesn't make the new width last.
    EXPECT_EQ(XtGeometryYes, XtMakeGeometryRequest(c, &grow, nullptr));
    // The relayout places it at its computed geometry again.
    EXPECT_EQ(40, c->core.width);
    XtWidgetGeometry border;
    border.request_mode = CWBorderWidth;
    border.border_width = 3;
    // The child is still resizable here, so the refusal shows that this flag does not open the way
    // to border changes.
    EXPECT_EQ(XtGeometryNo, XtMakeGeometryRequest(c, &border, nullptr));
}

TEST_F(XzrForm, ConstraintChangesMakeTheChildResizableAndRelayout) {
    Widget form = makeForm(200, 100);
    Widget c = child(form, "c", 40, 30);
    show();
    // Starting from True makes sure the False below was really read from the widget and isn't just
    // the initial value.
    Boolean resizable = True;
    XtVaGetValues(c, "resizable", &resizable, nullptr);
    EXPECT_FALSE(resizable);
    XtVaSetValues(c, "leftAttachment", 1, "leftOffset", 10, "rightAttachment", 1, "rightOffset", 10, nullptr);
    XtVaGetValues(c, "resizable", &resizable, nullptr);
    EXPECT_TRUE(resizable);
    // The change alone lays the form out again, with no resize or event handling between: 200 - 10
    // - 10 = 180.
    EXPECT_EQ(10, c->core.x);
    EXPECT_EQ(180, c->core.width);
}

TEST_F(XzrForm, QueryGeometryAnswersTheChildrensExtent) {
    Widget form = makeForm(200, 100);
    XtVaCreateManagedWidget("c", widgetClass, form, XtNx, 0, XtNwidth, 40, XtNheight, 30, XtNborderWidth, 1, nullptr);
    show();
    XtWidgetGeometry proposed, reply;
    // The structure starts with no defined content, so the mode is set to 0 to propose nothing;
    // the form then answers with the size it would like.
    proposed.request_mode = 0;
    EXPECT_EQ(XtGeometryAlmost, XtQueryGeometry(form, &proposed, &reply));
    // Here the border counts on both sides: 40 + 2 = 42 and 30 + 2 = 32, far less than the form's
    // present 200 by 100.
    EXPECT_EQ(42, reply.width);
    EXPECT_EQ(32, reply.height);
    proposed.request_mode = CWWidth | CWHeight;
    proposed.width = 42;
    proposed.height = 32;
    // Proposing exactly the size of the earlier reply is accepted, so a parent that follows the
    // answer reaches agreement in one more query.
    EXPECT_EQ(XtGeometryYes, XtQueryGeometry(form, &proposed, &reply));
}

}  // namespace
