// Percent layout on a real XmForm: attachments from anchors and percentages,
// the wrap of percentages, put-off managing, and the laid-out tree.
#include "qzguitest.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include <string>
#include <vector>

#include "classes/LayoutConstraints.h"

namespace {

// Gives the tests a LayoutConstraints from anchors and percentages alone, with null as its first
// argument and a fixed background. The casts are there because the name members are plain char
// pointers.
struct Window : LayoutConstraints {
    Window(int h, int v, WindowGeometry g, const char* colour = nullptr, int code = 0)
        : LayoutConstraints(nullptr, h, v, g, Background{const_cast<char*>("grey"), 1},
                            ColourCode{code, const_cast<char*>(colour)}) {}
};

// Leaves out the attachment's widget, since percent layout is described by kind and position. The
// comparison operator is what lets whole vectors of edges be compared in one expectation.
struct Edge {
    int attachment, position;
    bool operator==(const Edge& o) const { return attachment == o.attachment && position == o.position; }
};

// Keeps the order of the array that getAttachments fills: top, bottom, left, right.
std::vector<Edge> edges(LayoutConstraints& w) {
    EdgeAttachment a[4];
    w.getAttachments(a);
    return {{a[0].attachment, a[0].position}, {a[1].attachment, a[1].position}, {a[2].attachment, a[2].position},
            {a[3].attachment, a[3].position}};
}

// GoogleTest finds this by argument lookup and prints an edge as {kind,position}; without it a
// failure would show raw bytes.
void PrintTo(const Edge& e, std::ostream* os) { *os << "{" << e.attachment << "," << e.position << "}"; }

// The anchored side is attached to the form and the opposite side gets a position. Anchored left
// and top, 100 by 100 puts right and bottom at 100. Anchored right and bottom, 30 by 40 puts left
// at 100 - 30 = 70 and top at 100 - 40 = 60.
TEST(PercentLayout, AnchorsAndPercentagesGiveTheAttachments) {
    const int F = XmATTACH_FORM, P = XmATTACH_POSITION;
    struct Case {
        int h, v;
        unsigned w, ht;
        std::vector<Edge> want;   // top, bottom, left, right
        int wantH, wantV;
    } cases[] = {
        {3, 1, 100, 100, {{F, 0}, {P, 100}, {F, 0}, {P, 100}}, 3, 1},
        {4, 2, 30, 40, {{P, 60}, {F, 0}, {P, 70}, {F, 0}}, 4, 2},
        {3, 1, 101, 150, {{F, 0}, {P, 49}, {F, 0}, {P, 0}}, 3, 1},
        {1, 4, 50, 50, {{F, 0}, {P, 50}, {F, 0}, {P, 50}}, 3, 1},   // bad anchors taken as left/top
    };
    for (const Case& c : cases) {
        Window w(c.h, c.v, WindowGeometry{c.w, c.ht, 7});
        EXPECT_EQ(c.want, edges(w)) << c.h << "/" << c.v << " " << c.w << "x" << c.ht;
        int h = 0, v = 0;
        w.getAnchors(&h, &v);
        EXPECT_EQ(c.wantH, h);
        EXPECT_EQ(c.wantV, v);
        WindowGeometry g;
        w.getGeometry(&g);
        // Percentages wrap modulo 101, so 100 stays 100, 101 becomes 0 and 150 becomes 49. The
        // third member comes back unchanged.
        EXPECT_EQ(c.w % 101, g.widthPercent);
        EXPECT_EQ(c.ht % 101, g.heightPercent);
        EXPECT_EQ(7, g.third);
    }
}

// With code 0 the colour name reads back empty although one was passed; with code 5 it is kept.
// Comparing the address with the local array shows that the text was copied.
TEST(PercentLayout, ColourAndBackgroundAreOwnCopies) {
    char gray[] = "gray";
    Window zero(3, 1, {10, 10, 0}, gray, 0);
    ColourCode c;
    zero.getColourCode(&c);
    EXPECT_EQ(0, c.code);
    EXPECT_STREQ("", c.colourName);
    Window red(3, 1, {10, 10, 0}, gray, 5);
    red.getColourCode(&c);
    EXPECT_EQ(5, c.code);
    EXPECT_STREQ("gray", c.colourName);
    EXPECT_NE(gray, c.colourName);
    // A null name is accepted and reads back as an empty string, so a reader of the background
    // gets text in this case too.
    Background b{nullptr, 2};
    red.setBackground(&b);
    red.getBackground(&b);
    EXPECT_STREQ("", b.name);
    EXPECT_EQ(2, b.kind);
    WindowGeometry g{250, 101, 1};
    red.setDefaultGeometry(&g);
    red.getDefaultGeometry(&g);
    // The default geometry wraps like the normal one: 250 - 2 * 101 = 48, and 101 gives 0.
    EXPECT_EQ(48u, g.widthPercent);
    EXPECT_EQ(0u, g.heightPercent);
}

class PercentForm : public qzgui::GuiTest {};

TEST_F(PercentForm, ChildrenPlacedByPercentMatchTheirGoldenTreeAlsoAfterSetGeometry) {
    Widget form = XmCreateForm(topLevel(), const_cast<char*>("work"), nullptr, 0);
    // A fraction base of 100 makes attachment positions equal to percentages. In 400 by 300 the
    // left child ends at x 200, and the corner child starts at x 280 and y 180.
    XtVaSetValues(form, XmNwidth, 400, XmNheight, 300, XmNfractionBase, 100, nullptr);
    Window left(3, 1, {50, 100, 0});
    Window corner(4, 2, {30, 40, 0});
    std::vector<Widget> made;
    struct Placed {
        Window* w;
        const char* name;
    } placed[] = {{&left, "left"}, {&corner, "corner"}};
    for (const Placed& p : placed) {
        EdgeAttachment a[4];
        p.w->getAttachments(a);
        Widget b = XmCreatePushButton(form, const_cast<char*>(p.name), nullptr, 0);
        XtVaSetValues(b, XmNtopAttachment, a[0].attachment, XmNtopPosition, a[0].position, XmNbottomAttachment,
                      a[1].attachment, XmNbottomPosition, a[1].position, XmNleftAttachment, a[2].attachment,
                      XmNleftPosition, a[2].position, XmNrightAttachment, a[3].attachment, XmNrightPosition,
                      a[3].position, nullptr);
        // Only records the widget; it is managed by manageWidgets below, when its attachments are
        // already set.
        p.w->addManagedWidget(b);
        made.push_back(b);
    }
    left.manageWidgets();
    corner.manageWidgets();
    XtManageChild(form);
    ASSERT_TRUE(waitViewable(made[1]));
    EXPECT_TRUE(treeMatchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/percent_form.txt"));

    WindowGeometry g{25, 50, 0};
    EXPECT_EQ(0, corner.setGeometry(&g, made[1]));
    g = {100, 20, 0};
    EXPECT_EQ(0, left.setGeometry(&g, made[0]));
    // Waits until the form has applied the new geometry (400 * 25 % = 100), so the tree is not
    // compared halfway through the change.
    pumpUntil([&] {
        Dimension w = 0;
        XtVaGetValues(made[1], XmNwidth, &w, nullptr);
        return w == 100;
    });
    EXPECT_TRUE(treeMatchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/percent_form_regeometry.txt"));
    WindowExtent e;
    corner.getExtent(&e, form);
    EXPECT_EQ(100, e.width);    // 400 * 25 %
    EXPECT_EQ(150, e.height);   // 300 * 50 %
}

// Two more labels are created than can be recorded. Removing one closes the gap, so kids[2] moves
// to index 1, and the removed label is left out when the rest are managed.
TEST_F(PercentForm, PutOffWidgetsAreManagedLastFirstAndAtMostAHundred) {
    Widget form = XmCreateForm(topLevel(), const_cast<char*>("work"), nullptr, 0);
    Window w(3, 1, {100, 100, 0});
    std::vector<Widget> kids;
    for (int i = 0; i < 102; ++i) {
        kids.push_back(XmCreateLabel(form, const_cast<char*>(("l" + std::to_string(i)).c_str()), nullptr, 0));
        w.addManagedWidget(kids.back());
    }
    EXPECT_EQ(100u, w.managedCount);
    w.removeManagedWidget(kids[1]);
    EXPECT_EQ(99u, w.managedCount);
    EXPECT_EQ(kids[2], w.managedWidgets[1]);
    w.manageWidgets();
    EXPECT_TRUE(XtIsManaged(kids[0]));
    EXPECT_FALSE(XtIsManaged(kids[1]));
    EXPECT_TRUE(XtIsManaged(kids[99]));
    EXPECT_FALSE(XtIsManaged(kids[100]));   // beyond the hundredth: never recorded
    w.unmanageWidgets();
    EXPECT_FALSE(XtIsManaged(kids[0]));
    // Attaching to a widget without naming one is answered with 11. With a widget the answer is 0,
    // and the attachment appears both in the stored constraints and in the child's own resources.
    EXPECT_EQ(11, w.setAttachment(kids[0], edgeTop, XmATTACH_WIDGET, 0, 0, nullptr));
    EXPECT_EQ(0, w.setAttachment(kids[0], edgeLeft, XmATTACH_WIDGET, 0, 5, kids[2]));
    EdgeAttachment a[4];
    w.getAttachments(a);
    EXPECT_EQ(XmATTACH_WIDGET, a[edgeLeft].attachment);
    EXPECT_EQ(kids[2], a[edgeLeft].widget);
    Widget got = nullptr;
    XtVaGetValues(kids[0], XmNleftWidget, &got, nullptr);
    EXPECT_EQ(kids[2], got);
}

}  // namespace
