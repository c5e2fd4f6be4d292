// The linked window in the panes of a main window, and moving framework
// windows between shells.
#include "WindowFixture.h"

#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/ScrolledW.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "widgets/WidgetShield.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrUtil.h"

using fwtest::Partner;
using fwtest::Percent;
using fwtest::StandInMain;
using fwtest::currentPercent;

namespace {

constexpr int kPaneWidth = 500;
constexpr int kPaneHeight = 400;

class LinkedTest : public fwtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so without this test
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // Panes of a fixed size side by side, whatever their children ask for.
        holder = XtVaCreateManagedWidget("holder", xmBulletinBoardWidgetClass, topLevel(), XmNwidth, 2 * kPaneWidth,
                                         XmNheight, kPaneHeight, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                         XmNresizePolicy, XmRESIZE_NONE, nullptr);
        Widget view = pane("viewAreaPane", 0);
        Widget desk = pane("controlDeskPane", kPaneWidth);
        main = new StandInMain(nullptr, 3, 1, {100, 100, 0});
        main->panes[kindViewArea] = view;
        main->panes[kindControlDesk] = desk;
        main->setWorkWidget(desk);
        windows.push_back(main);
        // The panes get their X windows here, so linked windows made by the tests are built under
        // an already realized parent.
        XtRealizeWidget(topLevel());
    }
    Widget pane(const char* name, int x) {
        return XtVaCreateManagedWidget(name, xmFormWidgetClass, holder, XmNx, x, XmNy, 0, XmNwidth, kPaneWidth,
                                       XmNheight, kPaneHeight, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    }
    // Makes a linked window in the pane its variant selects. Without a status pointer the result
    // goes into a local that ends with this call, so a test that checks the result has to pass its
    // own variable.
    LinkedWindow* make(int variant, LinkedWindowOptions o, Background bg, bool manageNow = true,
                       int* status = nullptr) {
        int own = 0;
        auto* w = new LinkedWindow(main, o, 0, "linked", 3, 1, {100, 100, 0}, bg, ColourCode{}, variant, manageNow,
                                   status ? status : &own);
        // Linked windows go in front of the main window, so a walk from the front reaches the
        // children before the window that holds their panes.
        windows.insert(windows.begin(), w);
        return w;
    }
    Widget holder = nullptr;
    StandInMain* main = nullptr;
    Background gray{const_cast<char*>("gray"), 1};
};

using fwtest::Rect;
using fwtest::outerRect;

TEST_F(LinkedTest, VariantsPlaceTheStripAndTheApplicationArea) {
    // These values must be set before the first window is built. The 60 equals 12 percent of the
    // 500 pixel pane, so the box width and the strip's left edge coincide in the table; another
    // pane width would pull them apart.
    resources.controlDeskBoxHeight = 24;
    resources.scrolledBoxBoxWidth = 60;
    resources.scrolledBoxBoxHeight = 50;
    const int W = kPaneWidth, H = kPaneHeight;
    // One row for each combination. Worked through for the scrolled view: the strip is 440 by 20
    // at x 60, and the area starts below it at (60, 20) with 500 - 60 = 440 by 400 - 20 - 50 = 330
    // pixels.
    struct Case {
        const char* golden;
        int variant;
        LinkedWindowOptions options;
        bool box;
        Rect strip;  // in the pane
        Rect area;   // the application area (the scrolled window for variant 6)
    } cases[] = {
        // The view area's strip: 20 pixels from 12 percent of the width.
        {"view_box.txt", 5, {true, false, false, true}, true, {60, 0, W - 60, 20}, {0, 20, W, H - 20}},
        {"view_box_scrolled.txt", 5, {true, true, false, true}, true, {60, 0, W - 60, 20},
         {60, 20, W - 60, H - 20 - 50}},
        {"view_control.txt", 5, {true, false, false, false, false, true}, false, {}, {60, 0, W - 60, H - 50}},
        {"desk_box.txt", 6, {false, false, false, true}, true, {0, 0, W, 24}, {0, 24, W, H - 24}},
        {"desk.txt", 6, {}, false, {}, {0, 0, W, H}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        LinkedWindow* w = make(c.variant, c.options, gray);
        ASSERT_NE(nullptr, w->widget());
        EXPECT_EQ(main->panes[c.variant], XtParent(w->widget()));
        EXPECT_EQ(w->widget(), w->workWidget());
        EXPECT_EQ(main->panes[c.variant], w->areaWidget);
        // Sizes are compared once the innermost widget is viewable, when the form has laid out its
        // children.
        ASSERT_TRUE(waitViewable(w->applicationWidget()));
        if (c.box) {
            ASSERT_NE(nullptr, w->boxWidget);
            EXPECT_STREQ("linkedWindowBox", XtName(w->boxWidget));
            // The form fills the pane: the strip's place in the form is its place in the pane.
            EXPECT_EQ(c.strip, outerRect(w->boxWidget));
        } else {
            EXPECT_EQ(nullptr, w->boxWidget);
            EXPECT_EQ(nullptr, w->client);
        }
        // Variant 6 puts a scrolled window between the form and the application widget, so the
        // expected rectangle belongs to the scrolled window there and to the application widget
        // itself in variant 5.
        Widget area = c.variant == 6 ? w->scrolledWindow() : w->applicationWidget();
        EXPECT_EQ((Rect{0, 0, kPaneWidth, kPaneHeight}), outerRect(w->widget()));
        EXPECT_EQ(c.area, outerRect(area));
        if (c.variant == 6) {
            ASSERT_NE(nullptr, w->scrolledWindow());
            EXPECT_TRUE(XmIsScrolledWindow(w->scrolledWindow()));
            Widget work = nullptr;
            unsigned char policy = 0;
            // The application widget is looked up through the resource and not through XtParent,
            // because with automatic scrolling Motif puts its own clip window in between.
            XtVaGetValues(w->scrolledWindow(), XmNworkWindow, &work, XmNscrollingPolicy, &policy, nullptr);
            EXPECT_EQ(w->applicationWidget(), work);
            EXPECT_EQ(XmAUTOMATIC, policy);
        } else {
            EXPECT_EQ(nullptr, w->scrolledWindow());
            EXPECT_EQ(w->widget(), XtParent(w->applicationWidget()));
        }
        EXPECT_TRUE(treeMatchesGolden(golden(c.golden), main->panes[c.variant]));
        // The pane has to be empty again before the next case, since the golden comparison covers
        // the whole pane.
        delete w;
    }
}

TEST_F(LinkedTest, ControlDeskStripTakesTheDeskResources) {
    // The box reads the two drag bitmaps, the name's ".p" and ".m" files.
    char dir[] = "/tmp/linkedXXXXXX";
    // mkdtemp writes the chosen name into the array in place, so the paths have to be put together
    // after this call.
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string desk = std::string(dir) + "/desk";
    for (const char* suffix : {".p", ".m"}) {
        std::ofstream f(desk + suffix);
        f << "#define d_width 8\n#define d_height 8\nstatic unsigned char d_bits[] = {\n"
             "0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff};\n";
    }
    // The resource gets the common base name without a suffix and points into the string's own
    // buffer, so the string must stay unchanged while windows are built from it.
    resources.controlDeskDragIconName = const_cast<char*>(desk.c_str());
    resources.controlDeskBoxColor = const_cast<char*>("navy");
    LinkedWindow* w = make(6, {false, false, false, true}, gray);
    ASSERT_NE(nullptr, w->boxWidget);
    // Starting from null turns a resource that was not delivered into an empty text below, which
    // fails the comparison instead of crashing it.
    String fFile = nullptr, mFile = nullptr;
    Boolean dragIcon = False;
    Pixel background = 0, status = 0;
    XtVaGetValues(w->boxWidget, "fBitmapFile", &fFile, "mBitmapFile", &mFile, "dragIcon", &dragIcon,
                  XmNbackground, &background, "statusColor", &status, nullptr);
    EXPECT_EQ(desk + ".p", fFile ? fFile : "");
    EXPECT_EQ(desk + ".m", mFile ? mFile : "");
    EXPECT_TRUE(dragIcon);
    EXPECT_EQ(XzrConvertColor(topLevel(), "navy"), background);
    EXPECT_EQ(background, status);
    // The desk resources are still set here. The view area's strip must ignore them and keep the
    // window's own gray without a drag icon.
    LinkedWindow* view = make(5, {true, false, false, true}, gray);
    XtVaGetValues(view->boxWidget, XmNbackground, &background, "dragIcon", &dragIcon, nullptr);
    EXPECT_EQ(XzrConvertColor(topLevel(), "gray"), background);
    EXPECT_FALSE(dragIcon);
}

TEST_F(LinkedTest, BackgroundIsAColourOnlyForKindOne) {
    Background red{const_cast<char*>("red"), 1};
    // Same colour name, different kind: whatever differs between the two windows can come only
    // from the kind.
    Background picture{const_cast<char*>("red"), 2};
    Pixel pixel = 0;
    LinkedWindow* coloured = make(5, {}, red);
    XtVaGetValues(coloured->widget(), XmNbackground, &pixel, nullptr);
    EXPECT_EQ(XzrConvertColor(topLevel(), "red"), pixel);
    XtVaGetValues(coloured->applicationWidget(), XmNbackground, &pixel, nullptr);
    EXPECT_EQ(XzrConvertColor(topLevel(), "red"), pixel);
    LinkedWindow* pictured = make(5, {}, picture);
    XtVaGetValues(pictured->widget(), XmNbackground, &pixel, nullptr);
    EXPECT_NE(XzrConvertColor(topLevel(), "red"), pixel);
}

TEST_F(LinkedTest, StripReportsDragsAndDropsWithItsClientRecord) {
    LinkedWindow* w = make(5, {true, false, false, true}, gray);
    ASSERT_NE(nullptr, w->client);
    EXPECT_EQ(w->widget(), w->client->widget);
    EXPECT_EQ(w, w->client->window);
    EXPECT_EQ(_displayShellPtr, w->client->shell);
    // The recording fakes keep their arguments as text, so the record's address is printed in the
    // same form for the comparison.
    char client[32];
    snprintf(client, sizeof client, "%p", static_cast<void*>(w->client));
    XzrDragDropCallbackStruct data{};
    data.reason = 3;
    // The callback lists are run directly, without pointer movement. Argument 1 of an Xt callback
    // is the client data, which is what the test compares.
    XtCallCallbacks(w->boxWidget, "dragCallback", &data);
    data.reason = 4;
    XtCallCallbacks(w->boxWidget, "dropCallback", &data);
    ASSERT_EQ(1u, qzfake::callsTo("dragCallback").size());
    ASSERT_EQ(1u, qzfake::callsTo("dropCallback").size());
    EXPECT_EQ(client, qzfake::callsTo("dragCallback")[0].args[1]);
    EXPECT_EQ(client, qzfake::callsTo("dropCallback")[0].args[1]);

    // The widget pointers are saved because the window cannot be asked after its deletion; from
    // then on they serve only as lookup keys.
    Widget form = w->widget(), box = w->boxWidget;
    delete w;
    EXPECT_EQ(-1, widgetRecId(form));
    EXPECT_EQ(-1, widgetRecId(box));
    WidgetList kids = nullptr;
    // Starts at one, so that the expected zero has to come from the pane.
    Cardinal count = 1;
    XtVaGetValues(main->panes[kindViewArea], XmNchildren, &kids, XmNnumChildren, &count, nullptr);
    EXPECT_EQ(0u, count);
}

// With managing put off, the constructor leaves its widgets unmanaged and counts them: three in
// the view area, four in the control desk, where the scrolled window joins them.
TEST_F(LinkedTest, PutOffWidgetsWaitForManageWidgets) {
    for (int variant : {5, 6}) {
        SCOPED_TRACE(variant);
        LinkedWindow* w = make(variant, {true, false, false, true}, gray, false);
        std::vector<Widget> made = {w->widget(), w->boxWidget, w->applicationWidget()};
        if (variant == 6) made.push_back(w->scrolledWindow());
        EXPECT_EQ(made.size(), w->managedCount);
        for (Widget m : made) EXPECT_FALSE(XtIsManaged(m)) << XtName(m);
        w->manageWidgets();
        for (Widget m : made) EXPECT_TRUE(XtIsManaged(m)) << XtName(m);
        delete w;
    }
}

TEST_F(LinkedTest, OnlyAMainWindowPaneHoldsALinkedWindow) {
    int status = 0;
    Shell* notMain = makeShell({0, 0, 0, 100, 100}, false);
    auto* orphan = new LinkedWindow(notMain, {true, false, false, true}, 0, "x", 3, 1, {100, 100, 0}, gray,
                                    ColourCode{}, 5, &status);
    EXPECT_EQ(fwInvalid, status);
    EXPECT_EQ(nullptr, orphan->widget());
    EXPECT_EQ(nullptr, orphan->client);
    // Made without the helper and so not in the fixture's list; the test deletes it itself.
    delete orphan;
    // The parent is a main window this time, but its table has no pane for this kind, which gives
    // the same status.
    LinkedWindow* paneless = make(kindControl, {}, gray, true, &status);
    EXPECT_EQ(fwInvalid, status);
    EXPECT_EQ(nullptr, paneless->widget());
    EXPECT_EQ(kindLinkedWindow, paneless->kind());
}

// The window's widget moves with it, in the server as in the widget tree,
// and takes the new geometry; the shell it left empty goes.
TEST_F(LinkedTest, ReparentMovesTheWidgetAndTheLastChildTakesTheShellAlong) {
    // The first shell will lose its sole child, the second keeps one after the move, and the third
    // receives both.
    Shell* from = makeShell({10, 10, 0, 300, 200}, false);
    Shell* keeps = makeShell({10, 300, 0, 300, 200}, false);
    Shell* to = makeShell({400, 10, 0, 400, 300}, false);
    auto* tree = new Partner(from, kindNavTreeMgr, 3, 1, {100, 100, 0});
    auto* palette = new Partner(keeps, kindToolPalette, 3, 1, {100, 100, 0});
    auto* keeper = new StandInMain(keeps, 3, 1, {100, 100, 0});
    windows.push_back(tree);
    windows.push_back(palette);
    for (Shell* s : {from, keeps, to}) s->setVisible(true);
    ASSERT_TRUE(waitViewable(tree->widget()));
    ASSERT_TRUE(waitViewable(to->workWidget()));

    // Forgets the calls made during set-up, so the count below belongs to the move alone.
    clearCalls();
    tree->reparent(to, WindowGeometry{40, 50, 0});
    // The old shell is gone from here on; its pointer may be compared but not followed.
    EXPECT_FALSE(ZrInterface::isLive(from));
    ASSERT_EQ(1u, qzfake::callsTo("DisplayShell::deleteFrameworkWindow").size());
    EXPECT_EQ(to, tree->parent());
    EXPECT_TRUE(to->children()->isIn(tree));
    EXPECT_EQ(to->workWidget(), XtParent(tree->widget()));
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    // Xt's parent pointer and the server's window tree are separate records, so the server is
    // asked as well. The child list it allocates must be freed even though it is not used.
    XQueryTree(display(), XtWindow(tree->widget()), &root, &parent, &kids, &count);
    if (kids) XFree(kids);
    EXPECT_EQ(XtWindow(to->workWidget()), parent);
    EXPECT_EQ((Percent{40, 50}), currentPercent(tree));
    pumpPending();
    int x = 0, y = 0, w = 0, h = 0;
    rootRect(tree->widget(), &x, &y, &w, &h);
    // 40 percent of the new shell's 400 is 160, and 50 percent of its 300 is 150; the old 300 by
    // 200 shell would have given 120 by 100.
    EXPECT_EQ(160, w);
    EXPECT_EQ(150, h);
    EXPECT_TRUE(treeMatchesGolden(golden("reparented.txt"), to->shellWidget()));
    screenshot();

    // A shell that keeps a child stays.
    clearCalls();
    palette->reparent(to, WindowGeometry{30, 100, 0});
    EXPECT_TRUE(ZrInterface::isLive(keeps));
    EXPECT_TRUE(qzfake::callsTo("DisplayShell::deleteFrameworkWindow").empty());
    EXPECT_EQ(keeper, keeps->children()->getFirst());
    EXPECT_EQ(1, keeps->children()->length());
}

}  // namespace
