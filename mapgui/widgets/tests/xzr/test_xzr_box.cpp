// The box widget: icon geometry and drawing, stored limits, label lines,
// the bevel's press feedback, the popup menu and its item paths, fixed
// resources, and children attached to the box itself.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>
#include <X11/extensions/XTest.h>
#include <Xm/RowColumn.h>

#include <cstring>

using xzrtest::namedPixel;
using xzrtest::pixelAt;

namespace {

// Widgets in the order their selections were reported. The list outlives a test, so SetUp empties
// it; the tests wait on its size.
std::vector<Widget>& selected() {
    static std::vector<Widget> s;
    return s;
}

void onSelect(Widget w, XtPointer, XtPointer) { selected().push_back(w); }
// Does nothing when run. Its address is what counts: MenuFixture::item stores it to make an item
// that has a callback.
void onActivate(Widget, XtPointer, XtPointer) {}

class XzrBox : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        xzrtest::shieldCallsToolkit();
        // No box in these tests is given green, so a picture's pixels can be told from the box's
        // own colours.
        cache.install(display(), namedPixel(display(), "green"));
        selected().clear();
        // A selection is held back for the multi-click time. The 500 ms press delay used further
        // down relies on being longer than these 300 ms.
        XtSetMultiClickTime(display(), 300);
    }

    Widget makeBox(const char* name, Dimension w, Dimension h, ArgList args = nullptr, Cardinal n = 0) {
        // The caller's arguments are copied so that width and height can be appended without spare
        // room in the caller's array. With no arguments the range is empty and the vector starts
        // out empty.
        std::vector<Arg> all(args, args + n);
        Arg a;
        XtSetArg(a, XtNwidth, w);
        all.push_back(a);
        XtSetArg(a, XtNheight, h);
        all.push_back(a);
        return XtCreateManagedWidget(name, xzrBoxWidgetClass, topLevel(), all.data(),
                                     static_cast<Cardinal>(all.size()));
    }

    void show(Widget w) {
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(w));
        pumpPending();
        // Zero width and height reach to the window's far edges, and the last True asks for Expose
        // events. The box therefore repaints itself whole in the second pumpPending, whatever the
        // first exposures left behind.
        XClearArea(display(), XtWindow(w), 0, 0, 0, 0, True);
        pumpPending();
    }

    // The caller owns the table and its strings and gives both back through freeLines, with the
    // same number of lines.
    XmStringTable lines(const std::vector<const char*>& texts) {
        auto* t = reinterpret_cast<XmStringTable>(XtCalloc(static_cast<Cardinal>(texts.size()), sizeof(XmString)));
        for (size_t i = 0; i < texts.size(); ++i) t[i] = XmStringCreateLocalized(const_cast<char*>(texts[i]));
        return t;
    }

    void freeLines(XmStringTable t, size_t n) {
        for (size_t i = 0; i < n; ++i) XmStringFree(t[i]);
        XtFree(reinterpret_cast<char*>(t));
    }

    // The rows [y0, y1) of a window as pixels.
    std::vector<unsigned long> rows(Widget w, int y0, int y1) {
        // Pixels are stored row by row, so (x, y) is found at index (y - y0) * width + x. Row y1
        // itself is not included.
        std::vector<unsigned long> out;
        XImage* img = XGetImage(display(), XtWindow(w), 0, y0, w->core.width, static_cast<unsigned>(y1 - y0),
                                AllPlanes, ZPixmap);
        for (int y = 0; y < y1 - y0; ++y)
            for (int x = 0; x < w->core.width; ++x) out.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
        return out;
    }

    xzrtest::FakeCache cache;
};

TEST_F(XzrBox, TheIconOfA100By80BoxWithLabelArea) {
    Arg args[8];
    Cardinal n = 0;
    // The increment stands outside the macro because XtSetArg uses its first argument twice;
    // args[n++] would advance n two times.
    XtSetArg(args[n], const_cast<char*>("labelArea"), True), ++n;
    XtSetArg(args[n], const_cast<char*>("labelAreaHeight"), 25), ++n;
    XtSetArg(args[n], const_cast<char*>("iconWidth"), 50), ++n;
    XtSetArg(args[n], const_cast<char*>("iconHeight"), 50), ++n;
    XtSetArg(args[n], const_cast<char*>("iconColor"), namedPixel(display(), "red")), ++n;
    XtSetArg(args[n], const_cast<char*>("statusColor"), namedPixel(display(), "white")), ++n;
    Widget box = makeBox("box", 100, 80, args, n);
    XzrBoxIconRect r = xzrBoxIconRect(box);
    // The sizes work as percentages. The label area takes 25% of 80, or 20 rows, leaving 60. The
    // icon gets 50% of 100 by 50% of 60, which is 50 by 30, centred at (25, 15). Moving in by 3 on
    // all sides gives (28, 18) and 44 by 24.
    EXPECT_EQ(28, r.x);
    EXPECT_EQ(18, r.y);
    EXPECT_EQ(44, r.width);
    EXPECT_EQ(24, r.height);
    show(box);
    const unsigned long red = namedPixel(display(), "red"), white = namedPixel(display(), "white");
    const unsigned long black = namedPixel(display(), "black");
    EXPECT_EQ(black, pixelAt(box, 50, 60)) << "the label area's line";
    EXPECT_EQ(red, pixelAt(box, 50, 70)) << "the label area";
    // An X outline of 44 by 24 at (28, 18) runs through x = 72 and y = 42, one past the filled
    // area. The red fill thus shows from (29, 19) to (71, 41), and the white status outline
    // surrounds it.
    EXPECT_EQ(red, pixelAt(box, 29, 19));
    EXPECT_EQ(red, pixelAt(box, 71, 41));
    EXPECT_EQ(white, pixelAt(box, 28, 30));
    EXPECT_EQ(white, pixelAt(box, 72, 42));
    EXPECT_EQ(black, pixelAt(box, 50, 15)) << "the frame at the undjusted icon rectangle";
    // The test sets no bevel colours. The press tests below read the same two points, one pixel in
    // from the left and right edges, and expect these colours to change places.
    EXPECT_EQ(namedPixel(display(), "grey90"), pixelAt(box, 1, 30)) << "light bevel";
    EXPECT_EQ(namedPixel(display(), "grey40"), pixelAt(box, 98, 30)) << "dark bevel";
    screenshot();
}

TEST_F(XzrBox, OutOfRangeSizesAreStoredAsTheirDefaults) {
    // The third case has labelArea off, and its height of 150 is kept as given: the label area
    // height is replaced only when the area is in use. The icon width is checked either way.
    struct Case {
        int iconWidth, labelAreaHeight;
        Boolean labelArea;
        int wantWidth, wantArea;
    } cases[] = {{150, 150, True, 100, 25}, {-1, 30, True, 100, 30}, {40, 150, False, 40, 150}};
    for (const Case& c : cases) {
        Widget b = XtVaCreateWidget("b", xzrBoxWidgetClass, topLevel(), "iconWidth", c.iconWidth, "labelAreaHeight",
                                    c.labelAreaHeight, "labelArea", c.labelArea, nullptr);
        // XtVaGetValues writes through these addresses in the size of the resource, so the
        // variables must have the resource's type.
        int iw = 0, lah = 0;
        XtVaGetValues(b, "iconWidth", &iw, "labelAreaHeight", &lah, nullptr);
        EXPECT_EQ(c.wantWidth, iw);
        EXPECT_EQ(c.wantArea, lah);
        XtDestroyWidget(b);
    }
    // The size is settled at creation, before the widget is realized. This matters because Xt
    // refuses to realize a widget of zero width or height.
    Widget zero = XtVaCreateWidget("zero", xzrBoxWidgetClass, topLevel(), XtNwidth, 0, XtNheight, 0, nullptr);
    EXPECT_EQ(450, zero->core.width);
    EXPECT_EQ(300, zero->core.height);
}

TEST_F(XzrBox, LabelLinesAtTheBottomLeaveAllButTheFirstOutside) {
    XmStringTable three = lines({"AAA", "BBB", "CCC"});
    XmStringTable one = lines({"AAA"});
    Widget a = XtVaCreateManagedWidget("a", xzrBoxWidgetClass, topLevel(), XtNwidth, 120, XtNheight, 60, XtNx, 0,
                                       "draw3D", False, "labelLocation", 2, "label", three, "labelNum", 3, nullptr);
    show(a);
    // Equal images of the whole window show more than a probe of the bottom rows could: the second
    // and third lines leave no ink anywhere in it.
    std::vector<unsigned long> withThree = rows(a, 0, 60);
    XtVaSetValues(a, "label", one, "labelNum", 1, nullptr);
    pumpPending();
    // Forces a full repaint, as show() did for the first image, so both are taken under the same
    // conditions.
    XClearArea(display(), XtWindow(a), 0, 0, 0, 0, True);
    pumpPending();
    std::vector<unsigned long> withOne = rows(a, 0, 60);
    EXPECT_EQ(withOne, withThree);
    const unsigned long black = namedPixel(display(), "black");
    // The window is 120 pixels wide, so index 40 * 120 is the start of row 40. Black must appear
    // in the last 20 rows and not in the 40 above.
    EXPECT_NE(std::find(withOne.begin() + 40 * 120, withOne.end(), black), withOne.end()) << "line at the bottom";
    EXPECT_EQ(std::find(withOne.begin(), withOne.begin() + 40 * 120, black), withOne.begin() + 40 * 120);
    freeLines(three, 3);
    freeLines(one, 1);
}

TEST_F(XzrBox, LinesStackFromTheTopAndEmptyLinesAreSkipped) {
    XmStringTable t = lines({"WWWW", "", "WWWW"});
    Widget a = XtVaCreateManagedWidget("a", xzrBoxWidgetClass, topLevel(), XtNwidth, 120, XtNheight, 90, "draw3D",
                                       False, "labelLocation", 0, "label", t, "labelNum", 3, nullptr);
    freeLines(t, 3);  // the box keeps its own copies
    show(a);
    // A box without a font list uses "fixed", so the same font loaded here gives the height of its
    // lines.
    XFontStruct* fs = XLoadQueryFont(display(), "fixed");
    ASSERT_NE(nullptr, fs);
    const int hl = fs->ascent + fs->descent;
    XFreeFont(display(), fs);
    const unsigned long black = namedPixel(display(), "black");
    // Counts the black pixels in the rows that belong to line j, with lines stacked from row 0.
    auto band = [&](int j) {
        std::vector<unsigned long> r = rows(a, j * hl, (j + 1) * hl);
        return std::count(r.begin(), r.end(), black);
    };
    EXPECT_GT(band(0), 0);
    // The empty line draws nothing but still takes up its height, as the third line sits in band
    // 2. Its text is that of the first line, so the two bands hold the same amount of ink.
    EXPECT_EQ(0, band(1));
    EXPECT_EQ(band(0), band(2));
}

TEST_F(XzrBox, LinesThatFitAreCentredInTheLabelArea) {
    XmStringTable t = lines({"MMMM", "MMMM"});
    // With blue as the box colour, black pixels can be counted as text.
    Widget a = XtVaCreateManagedWidget("a", xzrBoxWidgetClass, topLevel(), XtNwidth, 120, XtNheight, 100, "draw3D",
                                       False, "labelArea", True, "labelAreaHeight", 40, "boxColor",
                                       namedPixel(display(), "blue"), "label", t, "labelNum", 2, nullptr);
    freeLines(t, 2);
    show(a);
    XFontStruct* fs = XLoadQueryFont(display(), "fixed");
    ASSERT_NE(nullptr, fs);
    const int hl = fs->ascent + fs->descent;
    XFreeFont(display(), fs);
    // The formula for `first` below holds only if both lines fit; otherwise the spare height would
    // be negative.
    ASSERT_LE(2 * hl, 40);
    const unsigned long black = namedPixel(display(), "black");
    auto inked = [&](int y0, int y1) {
        std::vector<unsigned long> r = rows(a, y0, y1);
        return std::count(r.begin(), r.end(), black);
    };
    // The area is 40% of 100 rows and so begins at row 60. With a line height of 13, for example,
    // 40 - 26 = 14 rows are spare, and the text starts at 60 + 7 = 67.
    const int first = 60 + (40 - 2 * hl) / 2;
    EXPECT_EQ(0, inked(0, first));
    EXPECT_GT(inked(first, first + hl), 0);
    EXPECT_GT(inked(first + hl, first + 2 * hl), 0);
    EXPECT_EQ(0, inked(first + 2 * hl, 100));
}

TEST_F(XzrBox, APressHeldPastTheClickTimeSinksTheBevelUntilRelease) {
    Widget box = makeBox("box", 100, 80);
    XtAddCallback(box, "selectCallback", onSelect, nullptr);
    show(box);
    const unsigned long light = namedPixel(display(), "grey90"), dark = namedPixel(display(), "grey40");
    ASSERT_EQ(light, pixelAt(box, 1, 30));
    int x, y;
    centreOf(box, &x, &y);
    moveTo(x, y);
    XTestFakeButtonEvent(display(), 1, True, 0);
    // The button is still down at this point, so the selection is reported without waiting for a
    // release.
    ASSERT_TRUE(pumpUntil([] { return selected().size() == 1; }, 3000));
    pumpPending();
    // Sinking swaps the two sides: the left edge turns dark and the right one light.
    EXPECT_EQ(dark, pixelAt(box, 1, 30)) << "sunk while held";
    EXPECT_EQ(light, pixelAt(box, 98, 30));
    XTestFakeButtonEvent(display(), 1, False, 0);
    pumpPending();
    EXPECT_EQ(light, pixelAt(box, 1, 30)) << "raised at the release";
    // Reads the widget's private record, because a raised bevel alone does not show that the press
    // state was cleared too.
    EXPECT_EQ(0, reinterpret_cast<XzrBoxRec*>(box)->box.armed);

    // A quick click, a while after the release so that it is no double
    // click: sink and rise once the selection is reported.
    XTestFakeButtonEvent(display(), 1, True, 500);
    XTestFakeButtonEvent(display(), 1, False, 0);
    // The requests sit in Xlib's buffer until they are flushed. The server itself then waits the
    // 500 ms before it makes the press.
    XFlush(display());
    ASSERT_TRUE(pumpUntil([] { return selected().size() == 2; }, 3000));
    pumpPending();
    EXPECT_EQ(light, pixelAt(box, 1, 30));
    EXPECT_EQ(0, reinterpret_cast<XzrBoxRec*>(box)->box.armed);
}

TEST_F(XzrBox, OnlyPushButtonZeroGivesPressFeedbackAndOneIsSunk) {
    Widget flat = makeBox("flat", 100, 80);
    // With the value 2 a press still selects but leaves the bevel as it is.
    XtVaSetValues(flat, "pushButton", 2, nullptr);
    XtAddCallback(flat, "selectCallback", onSelect, nullptr);
    show(flat);
    const unsigned long light = namedPixel(display(), "grey90"), dark = namedPixel(display(), "grey40");
    int x, y;
    centreOf(flat, &x, &y);
    moveTo(x, y);
    XTestFakeButtonEvent(display(), 1, True, 0);
    // Waiting for the selection makes sure the press was handled. Without it, an unchanged bevel
    // would prove nothing.
    ASSERT_TRUE(pumpUntil([] { return selected().size() == 1; }, 3000));
    pumpPending();
    EXPECT_EQ(light, pixelAt(flat, 1, 30));
    XTestFakeButtonEvent(display(), 1, False, 0);
    // With the value 1 the bevel is sunk without any press, as the button was released just
    // before.
    XtVaSetValues(flat, "pushButton", 1, nullptr);
    pumpPending();
    EXPECT_EQ(dark, pixelAt(flat, 1, 30));
    EXPECT_EQ(light, pixelAt(flat, 98, 30));
}

// Builds the item lists for a menu and owns every item and list until the end of its scope. Names
// are copied with strdup and released with free, while the items come from new and go with delete.
struct MenuFixture {
    std::vector<XzrPopupItem*> owned;
    std::vector<PtrList*> lists;

    // A null name or submenu name stays null. An item with `sub` is the holder of a submenu, so
    // the inner list has to be built first.
    XzrPopupItem* item(const char* name, bool callback, PtrList* sub = nullptr, const char* subName = nullptr) {
        auto* i = new XzrPopupItem;
        i->name = name ? strdup(name) : nullptr;
        i->callback = callback ? onActivate : nullptr;
        i->submenuItems = sub;
        i->submenuName = subName ? strdup(subName) : nullptr;
        owned.push_back(i);
        return i;
    }
    PtrList* list(std::initializer_list<XzrPopupItem*> items) {
        PtrList* l = ptrListCreate();
        for (XzrPopupItem* i : items) ptrListAppend(l, i);
        lists.push_back(l);
        return l;
    }
    // What the caller does once the menu is built.
    ~MenuFixture() {
        for (XzrPopupItem* i : owned) {
            // free accepts null, so items without a name or submenu name need no test.
            free(i->name);
            free(i->submenuName);
            delete i;
        }
        for (PtrList* l : lists) ptrListDestroy(l);
    }
};

TEST_F(XzrBox, MenuItemsAreFoundByTheirPath) {
    xzrtest::FamilyWarnings warnings;
    Widget box = makeBox("box", 100, 80);
    show(box);
    Widget menu = nullptr;
    {
        // The inner scope ends before the menu is examined. Items, names and lists are gone by
        // then, so everything below works on what the box kept for itself.
        MenuFixture f;
        PtrList* more = f.list({f.item("Tree", true)});
        PtrList* layout = f.list({f.item("Row", true), f.item("Ring", true), f.item("More", false, more, "More...")});
        // The nameless item and "Info", which has no callback, are not looked up later; what
        // becomes of them shows in the golden tree.
        PtrList* top = f.list({f.item("Open", true), f.item("Layout", false, layout, "Layouts"), f.item(nullptr, false),
                               f.item("Info", false)});
        XzrBoxCreatePopupMenu(box, "Node", top, namedPixel(display(), "grey"));
        XtVaGetValues(box, "boxMenu", &menu, nullptr);
    }
    ASSERT_NE(nullptr, menu);
    // The comparison starts at the menu's parent, so the shell around the popup menu is part of
    // the golden tree.
    EXPECT_TRUE(treeMatchesGolden(XZR_TEST_DATA "/../golden/box_menu.txt", XtParent(menu)));
    // Records: the top menu first, every submenu after its holder.
    std::vector<std::string> paths;
    PtrList* records = reinterpret_cast<XzrBoxRec*>(box)->box.menus;
    for (PtrListNode* n = records->first; n; n = n->next)
        paths.push_back(static_cast<XzrBoxMenuRecord*>(n->data)->path);
    // The records carry the names of the holding items, "Layout" and "More", not the submenu names
    // "Layouts" and "More...".
    EXPECT_EQ((std::vector<std::string>{"Node", "Layout", "More"}), paths);

    auto sensitive = [&](const char* path) {
        // The leading asterisk lets XtNameToWidget find the item at any depth below the box, so
        // the check does not depend on how the submenus are nested.
        Widget item = XtNameToWidget(box, path);
        EXPECT_NE(nullptr, item) << path;
        return item && XtIsSensitive(item);
    };
    char* deep[] = {const_cast<char*>("Layout"), const_cast<char*>("More"), const_cast<char*>("Tree")};
    // The names before the last one lead through submenus, and the last one is the item to change.
    XzrSetMenuItemSensitive(box, deep, 3, False);
    EXPECT_FALSE(sensitive("*Tree"));
    char* ring[] = {const_cast<char*>("Layout"), const_cast<char*>("Ring")};
    XzrSetMenuItemSensitive(box, ring, 2, False);
    EXPECT_FALSE(sensitive("*Ring"));
    // Row sits beside Ring in the same submenu, so this shows that the submenu as a whole was not
    // made insensitive. XtIsSensitive would report False for Row in that case.
    EXPECT_TRUE(sensitive("*Row"));
    XzrSetMenuItemSensitive(box, ring, 2, True);
    EXPECT_TRUE(sensitive("*Ring"));
    EXPECT_TRUE(warnings.texts().empty());

    // A plain button in the middle of a path stops the walk with a warning.
    char* throughButton[] = {const_cast<char*>("Open"), const_cast<char*>("Row")};
    XzrSetMenuItemSensitive(box, throughButton, 2, False);
    EXPECT_TRUE(sensitive("*Row"));
    ASSERT_EQ(1u, warnings.texts().size());
    // The warning names the step at which the walk stopped, not the item that was asked for.
    EXPECT_EQ("XzrWarning : Could not find menu item Open", warnings.texts()[0]);
    // A missing last name is silent.
    char* missing[] = {const_cast<char*>("Nope")};
    XzrSetMenuItemSensitive(box, missing, 1, False);
    EXPECT_EQ(1u, warnings.texts().size());

    Widget plain = makeBox("plain", 50, 50);
    XzrSetMenuItemSensitive(plain, ring, 2, False);  // no menu: nothing happens
}

TEST_F(XzrBox, TheMenuPopsUpOnItsButton) {
    Widget box = makeBox("box", 100, 80);
    show(box);
    MenuFixture f;
    XzrBoxCreatePopupMenu(box, "Node", f.list({f.item("Open", true)}), namedPixel(display(), "grey"));
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    ASSERT_NE(nullptr, menu);
    int x, y;
    centreOf(box, &x, &y);
    moveTo(x, y);
    XTestFakeButtonEvent(display(), 3, True, 0);
    // Motif posts a popup menu by managing it, so the managed state tells that the menu is up.
    EXPECT_TRUE(pumpUntil([&] { return XtIsManaged(menu); }));
    XTestFakeButtonEvent(display(), 3, False, 0);
    pumpPending();
    screenshot();
    // A posted menu holds the pointer and keyboard, so it is taken down before the test ends.
    XtUnmanageChild(menu);
    pumpPending();
}

TEST_F(XzrBox, TheMenuAndTheBevelAreFixedAfterCreation) {
    Widget box = makeBox("box", 100, 80);
    Widget stray = XtVaCreateWidget("stray", widgetClass, topLevel(), nullptr);
    XtVaSetValues(box, "boxMenu", stray, "draw3D", False, nullptr);
    // Both variables start with values that differ from the expected ones, so the checks also show
    // that XtVaGetValues wrote them.
    Widget menu = reinterpret_cast<Widget>(1);
    Boolean draw3D = False;
    XtVaGetValues(box, "boxMenu", &menu, "draw3D", &draw3D, nullptr);
    EXPECT_EQ(nullptr, menu);
    EXPECT_TRUE(draw3D);
}

// The font a one-font list was made from.
Font fontOf(XmFontList list) {
    // Gives 0 for a null list or one without a font. The charset is allocated for the caller and
    // freed here, whereas the font structure belongs to the list, so just its id is taken.
    XmFontContext context;
    if (list == nullptr || !XmFontListInitFontContext(&context, list)) return 0;
    XmStringCharSet charset = nullptr;
    XFontStruct* font = nullptr;
    Font fid = XmFontListGetNextFont(context, &charset, &font) && font != nullptr ? font->fid : 0;
    XtFree(charset);
    XmFontListFreeFontContext(context);
    return fid;
}

TEST_F(XzrBox, FontsLoadedForListsNotGivenGoWithTheListOrTheBox) {
    // Each box without font lists loads "fixed" for them; a list replaced by
    // a set-values call or freed with the box must take its font along, or
    // every caption box made and destroyed leaks a font in the server.
    Widget box = makeBox("box", 100, 80);
    XmFontList label = nullptr, menu = nullptr;
    XtVaGetValues(box, "boxFontList", &label, "boxMenuFontList", &menu, nullptr);
    // The ids are plain numbers and remain usable for asking the server after the lists that held
    // the fonts are gone.
    const Font first = fontOf(label), menuFont = fontOf(menu);
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, menuFont);
    // Setting a null list makes the box load a new font for it, and the replaced list must close
    // its own.
    XtVaSetValues(box, "boxFontList", nullptr, nullptr);
    XtVaGetValues(box, "boxFontList", &label, nullptr);
    const Font second = fontOf(label);
    ASSERT_NE(0u, second);
    // The server answers a query of a closed font with an error, which
    // Xlib turns into a null answer without calling the error handler.
    XSync(display(), False);
    XFontStruct* q = XQueryFont(display(), first);
    EXPECT_EQ(nullptr, q) << "the replaced list's font is still open";
    if (q != nullptr) XFreeFontInfo(nullptr, q, 0);
    XtDestroyWidget(box);
    pumpPending();
    // `second` belongs to the list that replaced the first, and `menuFont` to a list that was not
    // touched. Both must go when the box is destroyed.
    for (Font f : {second, menuFont}) {
        q = XQueryFont(display(), f);
        EXPECT_EQ(nullptr, q) << "a destroyed box's font is still open";
        if (q != nullptr) XFreeFontInfo(nullptr, q, 0);
    }
}

TEST_F(XzrBox, AChildAttachedToTheBoxFillsItAndActsAsTheBox) {
    Arg args[2];
    XtSetArg(args[0], const_cast<char*>("attachSelf"), True);
    XtSetArg(args[1], const_cast<char*>("iconColor"), namedPixel(display(), "red"));
    Widget box = makeBox("box", 100, 80, args, 2);
    XtAddCallback(box, "selectCallback", onSelect, nullptr);
    Widget child = XtVaCreateManagedWidget("inner", widgetClass, box, XtNwidth, 10, XtNheight, 10, XtNborderWidth, 0,
                                           XtNbackground, namedPixel(display(), "yellow"), nullptr);
    show(box);
    // The child is placed 6 pixels from the left and top and keeps 8 free at the right and bottom,
    // so it measures 86 by 66 whatever size it asked for.
    EXPECT_EQ(6, child->core.x);
    EXPECT_EQ(6, child->core.y);
    EXPECT_EQ(100 - 6 - 8, child->core.width);
    EXPECT_EQ(80 - 6 - 8, child->core.height);
    click(child, 1);
    ASSERT_TRUE(pumpUntil([] { return selected().size() == 1; }, 3000));
    // The click landed on the child, yet the callback is the box's and reports the box.
    EXPECT_EQ(box, selected()[0]);
    // No icon behind the child.
    EXPECT_NE(namedPixel(display(), "red"), pixelAt(box, 4, 40));
}

TEST_F(XzrBox, APictureIconIsLoadedAtTheIconSize) {
    Widget box = XtVaCreateManagedWidget("pic", xzrBoxWidgetClass, topLevel(), XtNwidth, 100, XtNheight, 80,
                                         "iconType", 0, "iconWidth", 50, "iconHeight", 50, "fileName",
                                         "/pictures/hub.gif", nullptr);
    auto get = qzfake::callsTo("pictureGetPixmap");
    ASSERT_EQ(1u, get.size());
    // The fake records arguments as text. 50% of 100 by 50% of 80 is 50 by 40, and 3 pixels off
    // each side leave 44 by 34.
    EXPECT_EQ("44", get[0].args[1]);
    EXPECT_EQ("34", get[0].args[2]);
    show(box);
    EXPECT_EQ(cache.fill, pixelAt(box, 30, 25));
    XtResizeWidget(box, 200, 100, 0);
    pumpPending();
    auto re = qzfake::callsTo("pictureResizePixmap");
    // A resize may ask for the picture more than once, so the last call is the one that counts:
    // 100 - 6 = 94 and 50 - 6 = 44.
    ASSERT_FALSE(re.empty());
    EXPECT_EQ("94", re.back().args[1]);
    EXPECT_EQ("44", re.back().args[2]);

    // Any other type loads nothing at creation.
    qzfake::clear();
    XtVaCreateWidget("later", xzrBoxWidgetClass, topLevel(), "iconType", 3, "fileName", "/pictures/hub.gif",
                     nullptr);
    EXPECT_TRUE(qzfake::callsTo("pictureGetPixmap").empty());
}

}  // namespace
