// The tool palette inside the display shell's start-up windows: its answers
// to adding and removing windows, the column's order with the separator
// between the own and the application tools, the title box through
// detaching and attaching, the column's width, and the control pane's
// "Tools" button raising the palette's shell.
#include "ToolStage.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "registration/ToolItem.h"

namespace {

// How a box's top edge is attached in its form. The offset starts at -1 so that an unread value
// differs from the 0 and 5 the tests expect.
struct Top {
    unsigned char attachment = XmATTACH_NONE;
    Widget widget = nullptr;
    int offset = -1;
};

Top topOfBox(Widget w) {
    Top t;
    // These are constraint resources that the parent form adds to its children, so the box must be
    // a child of a form. The widget counts only when the attachment is XmATTACH_WIDGET.
    XtVaGetValues(w, XmNtopAttachment, &t.attachment, XmNtopWidget, &t.widget, XmNtopOffset, &t.offset, nullptr);
    return t;
}

Dimension widthOf(Widget w) {
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

// The clip window is the visible part of the scrolled window, so its width is the most a column
// can take without scrolling sideways.
Widget clipOf(ToolPalette* p) {
    Widget clip = nullptr;
    XtVaGetValues(p->scrolledWindow, XmNclipWindow, &clip, nullptr);
    return clip;
}

// Makes tools straight on the running palette. Tests hold them in local pointers, so they choose
// when each one leaves and in what order.
class PaletteTest : public ToolStage {
protected:
    // The above and below widgets name the boxes between which the new one is inserted; null means
    // no such neighbour is given. Callers who do not care about the status get a local one that is
    // dropped.
    std::unique_ptr<ApplTool> applTool(const char* label, Widget above = nullptr, Widget below = nullptr,
                                       int* status = nullptr) {
        ToolDescription d;
        d.label = const_cast<char*>(label);
        d.iconType = 1;
        int own = -1;
        // The tool is handed a bare pointer to its item. The fixture keeps the item until after
        // the test body, where the tools end, and growth of the vector moves only the owning
        // pointers, not the items.
        items.push_back(std::make_unique<ToolItem>());
        return std::make_unique<ApplTool>(palette(), 0, label, &d, items.back().get(), above, below,
                                          status ? status : &own);
    }
    std::unique_ptr<CDTool> ownTool(int* status) {
        ToolDescription d;
        d.label = const_cast<char*>("own");
        d.iconType = 1;
        return std::make_unique<CDTool>(palette(), 0, "own", &d, status);
    }
    std::vector<std::unique_ptr<ToolItem>> items;
};

TEST_F(PaletteTest, AnswersForWindowsThatAreNoToolsAndForToolsHeldTwiceOrMissing) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, deskTool());
    MainWindow* notATool = shell()->mainWindow();
    ASSERT_NE(nullptr, notATool);
    auto tool = applTool("appl");
    // The desk tool is the one entry in tools and the new one the only entry in applTools; the two
    // lists are counted apart throughout.
    EXPECT_EQ(1, p->tools->length());
    EXPECT_EQ(1, p->applTools->length());

    struct Case {
        const char* what;
        std::function<int()> call;
        int answer;
    };
    // The order of the rows matters, since each works on what the one before left. The application
    // tool is removed once, is then missing, and is added back, so both counts end at 1 as they
    // began.
    const Case cases[] = {
        {"add a main window", [&] { return p->addChild(notATool); }, fwInvalid},
        {"remove a main window", [&] { return p->removeChild(notATool); }, fwInvalid},
        {"add the desk tool again", [&] { return p->addChild(deskTool()); }, fwToolAlreadyAdded},
        {"add the application tool again", [&] { return p->addChild(tool.get()); }, fwToolAlreadyAdded},
        {"remove the application tool", [&] { return p->removeChild(tool.get()); }, fwDone},
        {"remove it again", [&] { return p->removeChild(tool.get()); }, fwToolNotPresent},
        {"add it back", [&] { return p->addChild(tool.get()); }, fwDone},
        {"a drop of the main window", [&] { return p->acceptDrop(nullptr, 0, notATool); }, fwRefused},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.call()) << c.what;
    EXPECT_EQ(1, p->tools->length());
    EXPECT_EQ(1, p->applTools->length());

    // A refused tool reports the palette's answer through its status.
    int status = -1;
    auto stray = applTool("stray", nullptr, nullptr, &status);
    EXPECT_EQ(fwDone, status);
    status = -1;
    auto second = ownTool(&status);
    EXPECT_EQ(fwDone, status);
    // The desk tool and the second own tool; the stray one went to the application tools.
    EXPECT_EQ(2, p->tools->length());
    second.reset();
    stray.reset();
    // Deleting is enough, with no removeChild call before it: tools falls from 2 to 1 and
    // applTools from 2 to 0.
    tool.reset();
    EXPECT_EQ(1, p->tools->length());
    EXPECT_EQ(0, p->applTools->length()) << "a deleted tool leaves the palette";
}

TEST_F(PaletteTest, TheSeparatorGoesUnderTheLastOwnToolAndTheApplicationToolsUnderIt) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    Widget desk = deskTool()->widget();
    EXPECT_EQ(XmATTACH_FORM, topOfBox(desk).attachment);
    EXPECT_EQ(0, topOfBox(desk).offset);
    // With own tools only there is nothing to separate, so the separator is made when the first
    // application tool arrives.
    EXPECT_EQ(nullptr, p->separator);

    auto first = applTool("first");
    ASSERT_NE(nullptr, p->separator);
    EXPECT_STREQ("separator", XtName(p->separator));
    // The column now hangs as a chain from the form's top: desk tool, separator, first tool. Each
    // box names the one above it.
    EXPECT_EQ(desk, topOfBox(p->separator).widget);
    EXPECT_EQ(p->separator, topOfBox(first->widget()).widget);
    EXPECT_EQ(5, topOfBox(first->widget()).offset);

    // Inserted after the first, then one between the two.
    auto last = applTool("last", first->widget());
    EXPECT_EQ(first->widget(), topOfBox(last->widget()).widget);
    // With both neighbours given, the new box hangs under the first and the last is moved to hang
    // under the new one, keeping its offset of 5.
    auto middle = applTool("middle", first->widget(), last->widget());
    EXPECT_EQ(first->widget(), topOfBox(middle->widget()).widget);
    EXPECT_EQ(middle->widget(), topOfBox(last->widget()).widget);
    EXPECT_EQ(5, topOfBox(last->widget()).offset);

    // The middle one leaves: the last takes its place under the first.
    middle->reattachBelow(middle->widget(), last->widget());
    // Deleted only after the last box has been attached elsewhere, because until then that box's
    // attachment named this one's widget.
    middle.reset();
    EXPECT_EQ(first->widget(), topOfBox(last->widget()).widget);
    Widget separator = p->separator;
    // Taken from the bottom up, so no remaining box hangs from a deleted one.
    last.reset();
    first.reset();
    EXPECT_EQ(separator, p->separator) << "the separator stays";
}

TEST_F(PaletteTest, WithoutOwnToolsApplicationToolsStartAtTheTopUntilAnOwnToolArrives) {
    start("noowntools");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    // This start-up makes no desk tool, so the column begins empty.
    ASSERT_EQ(nullptr, deskTool());
    auto top = applTool("top");
    auto next = applTool("next", top->widget());
    EXPECT_EQ(nullptr, p->separator);
    EXPECT_EQ(XmATTACH_FORM, topOfBox(top->widget()).attachment);
    EXPECT_EQ(top->widget(), topOfBox(next->widget()).widget);

    // The box at the top of the column hands the form's top to the one below.
    top->reattachBelow(top->widget(), next->widget());
    EXPECT_EQ(XmATTACH_FORM, topOfBox(next->widget()).attachment);
    EXPECT_EQ(0, topOfBox(next->widget()).offset);
    // Undoes the move just tested, since the top tool is not leaving. Without this both boxes
    // would claim the form's top when the own tool arrives, and the chain checked below would be
    // broken.
    XtVaSetValues(next->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, top->widget(), nullptr);

    int status = -1;
    auto own = ownTool(&status);
    ASSERT_EQ(fwDone, status);
    EXPECT_EQ(XmATTACH_FORM, topOfBox(own->widget()).attachment);
    ASSERT_NE(nullptr, p->separator);
    // The newcomer takes the form's top and pushes the rest down: own tool, separator, top, next.
    // Only the top tool needs a new neighbour, as the next one still hangs from it.
    EXPECT_EQ(own->widget(), topOfBox(p->separator).widget);
    EXPECT_EQ(p->separator, topOfBox(top->widget()).widget);
    EXPECT_EQ(top->widget(), topOfBox(next->widget()).widget);
    // Attachments say only what was asked for; the positions read below show what the form made of
    // it once pending events are handled.
    pumpPending();
    Position ownY = 0, separatorY = 0, topY = 0;
    XtVaGetValues(own->widget(), XmNy, &ownY, nullptr);
    XtVaGetValues(p->separator, XmNy, &separatorY, nullptr);
    XtVaGetValues(top->widget(), XmNy, &topY, nullptr);
    EXPECT_LT(ownY, separatorY);
    EXPECT_LT(separatorY, topY);
    own.reset();
    next.reset();
    top.reset();
}

TEST_F(PaletteTest, TitleBoxShowsToolsIntegratedNothingDetachedAndToolsAgainAttached) {
    start("integrated");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_TRUE(p->hasBox);
    Widget box = p->boxWidget;
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("boxTool", XtName(box));
    EXPECT_EQ("Tools", labelOf(box));
    EXPECT_EQ(shell()->mainShell(), p->parent());

    WindowPosition where{300, 200, 0};
    EXPECT_EQ(fwDone, p->detach(&where));
    // A detached palette has a framework shell as its parent, which makes this cast valid.
    auto* own = static_cast<Shell*>(p->parent());
    ASSERT_NE(nullptr, own);
    EXPECT_NE(shell()->mainShell(), own);
    EXPECT_STREQ("Tools", own->title());
    // The palette is the new shell's only child, the state in which a second detach has nothing to
    // do.
    EXPECT_EQ(1, own->children()->length());
    EXPECT_EQ("", labelOf(box));
    EXPECT_TRUE(waitViewable(topOf(own)));
    // In either shell the column spans the visible part, no wider.
    auto columnFits = [&](const char* where) {
        // A change of shell resizes the scrolled window through server events, and these must be
        // handled before the widths are compared.
        settle();
        const Dimension visible = widthOf(clipOf(p));
        const Dimension column = widthOf(p->toolsHouse);
        EXPECT_LE(column, visible) << where;
        // Allows a gap of two pixels: in a visible width of 100, columns from 98 to 100 pass.
        EXPECT_GE(column + 2, visible) << where << ": " << column << " in " << visible;
    };
    columnFits("detached");

    // Alone in its shell already: nothing happens.
    EXPECT_EQ(fwDone, p->detach(&where));
    // The call still answers fwDone, so only the unchanged parent shows that no further shell was
    // made.
    EXPECT_EQ(own, p->parent());

    WindowPosition none{0, 0, 1};
    // Attaching is a drop of the palette on the main shell.
    EXPECT_EQ(fwDone, shell()->mainShell()->acceptDrop(&none, 0, p));
    EXPECT_EQ(shell()->mainShell(), p->parent());
    EXPECT_EQ("Tools", labelOf(box));
    // The shell may be deleted by now, so the test uses the pointer only as an address to ask
    // about and does not read through it.
    EXPECT_FALSE(ZrInterface::isLive(own)) << "the emptied shell goes";
    columnFits("attached");
}

TEST_F(PaletteTest, InItsOwnShellTheBoxIsEmptyAndDetachingDoesNothing) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->boxWidget);
    // Here the palette starts in a shell of its own, so its box is as empty as after a detach in
    // the integrated layout.
    EXPECT_EQ("", labelOf(p->boxWidget));
    ZrInterface* holder = p->parent();
    WindowPosition where{300, 200, 0};
    EXPECT_EQ(fwDone, p->detach(&where));
    EXPECT_EQ(holder, p->parent());
    // Even one of its own tools is refused when dropped on the palette, with the same answer a
    // main window gets.
    EXPECT_EQ(fwRefused, p->acceptDrop(&where, 0, deskTool()));
}

TEST_F(PaletteTest, TheColumnFollowsTheVisibleWidthOnlyWhenTheSizeChanges) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    Widget clip = clipOf(p);
    ASSERT_NE(nullptr, clip);
    pumpPending();
    const Dimension visible = widthOf(clip);
    // The width 7 serves below as a mark that the column was left alone. If the visible width were
    // 7 too, the checks could not tell a fitted column from an untouched one.
    ASSERT_NE(7, visible);
    // As wide as the scrolled window shows it without a horizontal bar.
    const Dimension filled = widthOf(p->toolsHouse);
    ASSERT_LE(filled, visible);

    XtVaSetValues(p->toolsHouse, XmNwidth, 7, nullptr);
    XEvent same{};
    same.type = ConfigureNotify;
    // Repeats the size the palette remembers, so the handler sees no change.
    same.xconfigure.width = p->lastWidth;
    same.xconfigure.height = p->lastHeight;
    p->fitToolsHouse(&same);
    EXPECT_EQ(7, widthOf(p->toolsHouse)) << "an unchanged size leaves the column";
    XEvent mapped{};
    mapped.type = MapNotify;
    p->fitToolsHouse(&mapped);
    EXPECT_EQ(7, widthOf(p->toolsHouse)) << "no size in other structure events";

    XEvent wider = same;
    // A single pixel is enough, since any difference from the remembered size triggers the fit.
    // The real clip has not grown, so the column returns to its earlier width and not to one pixel
    // more.
    wider.xconfigure.width = p->lastWidth + 1;
    p->fitToolsHouse(&wider);
    EXPECT_EQ(filled, widthOf(p->toolsHouse));
    EXPECT_EQ(visible, widthOf(clip)) << "no horizontal bar narrows the clip";
    // The size from the event is remembered, so the same event sent again would count as
    // unchanged.
    EXPECT_EQ(wider.xconfigure.width, p->lastWidth);

    // A tool that goes gives the column the visible width back.
    auto tool = applTool("going");
    pumpPending();
    // Narrowed by hand again, so that the width found after the deletion can only come from a new
    // fit. No event is passed to fitToolsHouse here.
    XtVaSetValues(p->toolsHouse, XmNwidth, 7, nullptr);
    // Read before the tool goes, so the column is compared with the width that was visible
    // beforehand.
    const Dimension before = widthOf(clip);
    tool.reset();
    EXPECT_EQ(before, widthOf(p->toolsHouse)) << widthOf(clip);
}

TEST_F(PaletteTest, TheControlPanesToolsButtonRaisesTheToolsShell) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    Widget mainTop = topOf(shell()->mainShell());
    Widget toolsTop = topOf(shellOf(p));
    ASSERT_TRUE(waitViewable(mainTop));
    ASSERT_TRUE(waitViewable(toolsTop));
    // The asterisk lets the name match at any depth below the main shell.
    Widget button = XtNameToWidget(mainTop, "*toolPaletteWidget");
    ASSERT_NE(nullptr, button);
    // The root's child list holds frames if a window manager has reparented the shells, so the
    // comparison has to use those and not the shells' own windows.
    Window mainFrame = frameOf(programDisplay(), XtWindow(mainTop));
    Window toolsFrame = frameOf(programDisplay(), XtWindow(toolsTop));
    auto above = [&] {
        std::vector<Window> order = stacking();
        auto m = std::find(order.begin(), order.end(), mainFrame);
        auto t = std::find(order.begin(), order.end(), toolsFrame);
        // The list runs from bottom to top, so a later position means higher up. A frame missing
        // from the list counts as not above.
        return m != order.end() && t != order.end() && t > m;
    };
    // The main window is put on top first; otherwise the palette might already be above it and the
    // click would prove nothing.
    XRaiseWindow(programDisplay(), mainFrame);
    // The raise goes out through programDisplay() while stacking() asks through display(), so it
    // must have reached the server before the order is read.
    XSync(programDisplay(), False);
    ASSERT_FALSE(above());
    click(button);
    // The program handles the click and the server restacks some time later, so the order is
    // polled instead of read once.
    EXPECT_TRUE(pumpUntil(above));
}

}  // namespace
