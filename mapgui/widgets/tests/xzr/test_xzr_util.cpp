// The toolkit conveniences: line splitting into compound strings, colour
// conversion with its fallback, the destruction test under the shield, and
// moving a realized widget to another form.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>

#include <string>

#include "widgets/XzrUtil.h"

#include "leak_checker.h"

namespace {

// XmStringUnparse returns newly allocated text, which is copied and then freed with XtFree. A null
// result becomes an empty string, and XtFree accepts null.
std::string plain(XmString s) {
    char* t = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

std::vector<std::string> split(const std::string& text) {
    // Starts at -1 so that a count left unset shows up: the loop below then does not run, and the
    // check for a null table fails because it expects 0.
    int n = -1;
    XmString* table = XzrCreateStringLines(text.c_str(), &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(plain(table[i]));
    // Called before the null test on purpose of coverage: for an empty text the free function also
    // gets the null table and a count of 0.
    XzrFreeStringTable(table, n);
    if (!table) {
        EXPECT_EQ(0, n);
    }
    return out;
}

using Lines = std::vector<std::string>;

// In the table "\\n" is a written backslash followed by the letter n, while "\n" is a real
// newline. Real newlines at the start and end add no empty lines, yet two written escapes in a row
// keep the empty line between them. A text of newlines alone gives no lines, and a single
// backslash at the very end stays as it is.
TEST(XzrUtilLines, NewlinesAndWrittenEscapesSplitLines) {
    struct Case {
        std::string text;
        Lines want;
    } cases[] = {
        {"first\nsecond", {"first", "second"}},
        {"first\\nsecond", {"first", "second"}},
        {"\n\n\nabc\n\n", {"abc"}},
        {"a\\n\\nb", {"a", "", "b"}},
        {"", {}},
        {"\n\n", {}},
        {"tail\\", {"tail\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, split(c.text)) << c.text;
}

TEST(XzrUtilLines, ALongTextIsCutTo1999Characters) {
    Lines one = split(std::string(2500, 'x'));
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(1999u, one[0].size());
    EXPECT_EQ(1999u, split(std::string(1999, 'y'))[0].size());
    // 1998 characters and the newline make exactly 1999, so the cut falls right behind the
    // newline. What is left ends in a newline, which adds no line of its own.
    Lines cut = split(std::string(1998, 'z') + "\nsecond");
    EXPECT_EQ(1u, cut.size()) << "the second line lies past the cut";
}

class XzrUtilGui : public qzgui::GuiTest {};

TEST_F(XzrUtilGui, ColoursConvertAndUnknownNamesGiveTheDefaultBackground) {
    Widget w = XtVaCreateWidget("w", widgetClass, topLevel(), XtNwidth, 10, XtNheight, 10, nullptr);
    EXPECT_EQ(xzrtest::namedPixel(display(), "red"), XzrConvertColor(w, "red"));
    // The expected fallback is obtained by converting the default's own name, so the test does not
    // depend on the pixel values of the display it runs on.
    Pixel fallback = XzrConvertColor(w, "XtDefaultBackground");
    EXPECT_EQ(fallback, XzrConvertColor(w, "no such colour at all"));
    XmFontList fl = XzrConvertFontList(w, "fixed");
    EXPECT_NE(nullptr, fl);
}

TEST_F(XzrUtilGui, BeingDestroyedIsSeenOnlyWithTheShieldOff) {
    // Static because the callbacks are lambdas without captures, the only kind that converts to
    // Xt's plain function pointer; they can reach a static local but not an ordinary one.
    static Boolean during = False;
    Widget w = XtVaCreateWidget("w", widgetClass, topLevel(), nullptr);
    XtAddCallback(w, XtNdestroyCallback, [](Widget self, XtPointer, XtPointer) { during = XzrIsBeingDestroyed(self); },
                  nullptr);
    wsEnabled = 1;
    EXPECT_FALSE(XzrIsBeingDestroyed(w));
    // Outside event dispatch XtDestroyWidget completes the destruction before it returns, so the
    // destroy callback has already stored its answer when the next line reads it.
    XtDestroyWidget(w);
    EXPECT_FALSE(during) << "the shield on answers False even now";

    Widget v = XtVaCreateWidget("v", widgetClass, topLevel(), nullptr);
    XtAddCallback(v, XtNdestroyCallback, [](Widget self, XtPointer, XtPointer) { during = XzrIsBeingDestroyed(self); },
                  nullptr);
    // The same steps with the shield off: the answer is False before the destruction and True from
    // within the destroy callback.
    wsEnabled = 0;
    EXPECT_FALSE(XzrIsBeingDestroyed(v));
    XtDestroyWidget(v);
    EXPECT_TRUE(during);
    // The flag is global, so it is switched on again for the tests that run later in the same
    // process.
    wsEnabled = 1;
}

TEST_F(XzrUtilGui, AWidgetMovesToAnotherFormWithItsAttachments) {
    Widget outer = XtVaCreateManagedWidget("outer", xmFormWidgetClass, topLevel(), XtNwidth, 400, XtNheight, 200,
                                           nullptr);
    Widget from = XtVaCreateManagedWidget("from", xmFormWidgetClass, outer, XmNleftAttachment, XmATTACH_FORM,
                                          XmNtopAttachment, XmATTACH_FORM, XtNwidth, 200, XtNheight, 200, nullptr);
    Widget to = XtVaCreateManagedWidget("to", xmFormWidgetClass, outer, XmNleftAttachment, XmATTACH_WIDGET,
                                        XmNleftWidget, from, XmNtopAttachment, XmATTACH_FORM, XtNwidth, 150,
                                        XtNheight, 200, nullptr);
    // Positions count in hundredths of the form's width by default: 10 and 90 mean 20 to 180 in
    // the 200 wide form, and 15 to 135 in the 150 wide one. The attachment therefore has to
    // survive as a position and not as a pixel offset.
    Widget label = XtVaCreateManagedWidget("moving", xmLabelWidgetClass, from, XmNleftAttachment, XmATTACH_POSITION,
                                           XmNleftPosition, 10, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 90, XmNtopAttachment, XmATTACH_FORM, nullptr);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(label));
    XzrReparentWidget(label, to);
    pumpPending();
    EXPECT_EQ(to, XtParent(label));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // XtParent tells only the toolkit's view. The server is asked as well, since the label's
    // window must have become a child of the new form's window. The list of children is allocated
    // by Xlib and has to be freed even though it is not used.
    XQueryTree(display(), XtWindow(label), &root, &parent, &children, &n);
    if (children) XFree(children);
    EXPECT_EQ(XtWindow(to), parent);
    // XtVaGetValues writes as many bytes as the resource has, so the variable types must match: an
    // attachment is an unsigned char, a position an int.
    unsigned char left = 0;
    int leftPosition = 0;
    XtVaGetValues(label, XmNleftAttachment, &left, XmNleftPosition, &leftPosition, nullptr);
    EXPECT_EQ(XmATTACH_POSITION, left);
    EXPECT_EQ(10, leftPosition);
    // The label must be entered in the new form's child list and gone from the old one; a stale
    // entry would have the old form manage a widget it no longer holds.
    EXPECT_EQ(1u, reinterpret_cast<CompositeWidget>(to)->composite.num_children);
    EXPECT_EQ(0u, reinterpret_cast<CompositeWidget>(from)->composite.num_children);
}

// The first constraint record of a widget lies inside the widget's own block
// (freeing it is a bad free); each later one is made by the move and must be
// freed by the next move or after the widget's destruction (else a leak). The
// sanitizer sees both; the leak check runs here rather than at exit. A paned
// window, the last parent of some cases, has a record of another size and
// constraint destroy procedures of its own.
TEST_F(XzrUtilGui, MovingAWidgetThriceAndDestroyingItLosesNoConstraintRecord) {
    // Chooses what is destroyed after the moves: the label itself, or its last parent, which takes
    // the label with it.
    enum class End { widgetDestroyed, parentDestroyed };
    struct Case {
        const char* what;
        WidgetClass last;  // the class of the last parent
        End end;
    } cases[] = {
        {"the widget destroyed", xmFormWidgetClass, End::widgetDestroyed},
        {"its form destroyed with it", xmFormWidgetClass, End::parentDestroyed},
        {"the widget destroyed in a paned window", xmPanedWindowWidgetClass, End::widgetDestroyed},
        {"its paned window destroyed with it", xmPanedWindowWidgetClass, End::parentDestroyed},
    };
    Widget outer = XtVaCreateManagedWidget("outer", xmFormWidgetClass, topLevel(), XtNwidth, 450, XtNheight, 200,
                                           nullptr);
    XtRealizeWidget(topLevel());
    // Each case builds three parents of its own and destroys them at the end, so the cases share
    // nothing but the outer form.
    for (const Case& c : cases) {
        Widget parents[3];
        for (int i = 0; i < 3; ++i)
            parents[i] = XtVaCreateManagedWidget("parent", i == 2 ? c.last : xmFormWidgetClass, outer,
                                                 XmNtopAttachment, XmATTACH_FORM, XtNwidth, 150, XtNheight, 200,
                                                 nullptr);
        Widget label = XtVaCreateManagedWidget("moving", xmLabelWidgetClass, parents[0], XmNleftAttachment,
                                               XmATTACH_POSITION, XmNleftPosition, 20, XmNtopAttachment,
                                               XmATTACH_FORM, nullptr);
        ASSERT_TRUE(waitViewable(label)) << c.what;
        // The first move leaves the label's built-in record behind, the second goes back to the
        // original parent, and the third enters the parent class under test. The second and third
        // moves thus each start from a record that a move made.
        for (Widget to : {parents[1], parents[0], parents[2]}) {
            XzrReparentWidget(label, to);
            pumpPending();
            EXPECT_EQ(to, XtParent(label)) << c.what;
        }
        int leftPosition = 0;
        XtVaGetValues(label, XmNleftPosition, &leftPosition, nullptr);
        // The left position is a constraint of a form. A paned window has no such resource, so
        // there the variable keeps its 0 and is not compared.
        if (c.last == xmFormWidgetClass) {
            EXPECT_EQ(20, leftPosition) << c.what;
        }
        XtDestroyWidget(c.end == End::widgetDestroyed ? label : parents[2]);
        pumpPending();
        // When the last parent was itself destroyed above, it is left out here, because destroying
        // it again would use a freed widget.
        for (int i = 0; i < 3; ++i)
            if (c.end == End::widgetDestroyed || i != 2) XtDestroyWidget(parents[i]);
        pumpPending();
    }
    // Asked after the last pump, when the destructions of all four cases are complete and nothing
    // that is still due to be freed can be taken for a leak.
    EXPECT_FALSE(qztest::leaksFoundNow()) << "a constraint record was lost (report above)";
}

}  // namespace
