// The product information window: its layout, the ways it closes (OK, a key,
// the automatic close whose time the tests shorten through the resource),
// one automatic close at a time, the hidden picture swap by XTest buttons,
// and the colours reserved from the colours file.
#include "qzguitest.h"

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/extensions/XTest.h>
#include <Xm/Label.h>
#include <Xm/Text.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "ToolkitTestSupport.h"
#include "widgets/Dialogs.h"
#include "widgets/ProductInfo.h"
#include "widgets/WidgetShield.h"

namespace {

// Drives the product information window and the colour reservation on an X display. The fixture
// creates a shell, lets createProductInfoWindow fill it, pops it up and notes its destruction in a
// set, so tests pump events until the shell is reported gone and never read a dead widget. The
// pending automatic close is watched through the globals timerId and widgetThatOwnsTimer, which
// all windows share. The colour tests use an eight-bit screen and use up its colormap, so that a
// successful allocation shows a colour that was already shared.
std::string golden(const std::string& name) { return std::string(TOOLKIT_TEST_DIR) + "/golden/" + name; }

struct ProductInfo : qzgui::GuiTest {
    void SetUp() override {
        // Sends message catalogue lookups to a path that does not exist, so the texts compared
        // below do not depend on catalogues installed on the machine.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        // Must come before the first recorded widget: the shield settles its switches then and
        // ignores a later change.
        wsEnableByApp = 1;
        toplevel = topLevel();
        app_c = app();
    }
    Widget newShell(const char* name) {
        // Created through the shield so that the shell gets a record; the enabled shield refuses
        // to destroy a widget it has no record of.
        Widget shell = wsCreatePopupShell(__FILE__, __LINE__, "XtCreatePopupShell", const_cast<char*>(name),
                                          topLevelShellWidgetClass, topLevel(), nullptr, 0);
        XtAddCallback(shell, XtNdestroyCallback, noteGone, &gone_);
        return shell;
    }
    // The contents are created before the popup, and the wait matters to the callers: setting the
    // input focus on a window that is not yet viewable is an X error. When label is given, it
    // receives the widget that shows the picture.
    Widget open(const char* name, Widget* label = nullptr) {
        Widget shell = newShell(name);
        createProductInfoWindow(shell, name, label);
        XtPopup(shell, XtGrabNone);
        EXPECT_TRUE(waitViewable(shell));
        return shell;
    }
    // Adds a line such as "*productInfoCloseTime: 300" to the display's resource database. The
    // leading asterisk matches at any depth of the widget tree. Call it before open, whose window
    // starts the timer.
    void shortenClose(int ms) {
        XrmDatabase db = XtDatabase(display());
        XrmPutLineResource(&db, ("*productInfoCloseTime: " + std::to_string(ms)).c_str());
    }
    // Compares the pointer value alone, so it may be asked about a widget that is already freed.
    bool gone(Widget w) const { return gone_.count(w) != 0; }
    static void noteGone(Widget w, XtPointer set, XtPointer) { static_cast<std::set<Widget>*>(set)->insert(w); }
    Pixmap labelPixmap(Widget label) {
        Pixmap p = 0;
        XtVaGetValues(label, XmNlabelPixmap, &p, nullptr);
        return p;
    }
    std::set<Widget> gone_;
};

TEST_F(ProductInfo, TheWindowAsShown) {
    Widget label = nullptr;
    Widget shell = open("about", &label);
    ASSERT_NE(0u, dvexLogo);
    ASSERT_NE(0u, teamPixmap);
    EXPECT_EQ(dvexLogo, labelPixmap(label));
    Dimension h = 0;
    XtVaGetValues(label, XmNheight, &h, nullptr);
    EXPECT_EQ(215, h);   // room for either picture
    // The title points at the shell's own string and is not freed, unlike the text below, which is
    // a copy released with XtFree.
    char* title = nullptr;
    XtVaGetValues(shell, XtNtitle, &title, nullptr);
    EXPECT_STREQ("COPYRIGHT INFORMATION", title);
    Widget text = XtNameToWidget(shell, "*copyrightbox");
    ASSERT_NE(nullptr, text);
    char* value = XmTextGetString(text);
    std::string v = value;
    XtFree(value);
    // The release is the build's, never a placeholder.
    EXPECT_EQ(0u, v.find("QZ network map, release " QZ_STATION_VERSION ".\n")) << v;
    EXPECT_EQ(std::string::npos, v.find("_tpp_ver")) << v;
    EXPECT_NE(std::string::npos, v.find("\n\nRestricted rights")) << v;
    EXPECT_FALSE(XmTextGetEditable(text));
    EXPECT_TRUE(treeMatchesGolden(golden("product_info.txt"), shell));
    screenshot();
}

TEST_F(ProductInfo, OkClosesTheWindowAndItsAutomaticClose) {
    Widget shell = open("about");
    EXPECT_NE(0u, timerId);
    EXPECT_EQ(shell, widgetThatOwnsTimer);
    // Xt may finish a destruction only after the callback that asked for it returns, hence the
    // pumping before the timer globals are read.
    click(XtNameToWidget(shell, "*okButton"));
    ASSERT_TRUE(pumpUntil([&] { return gone(shell); }));
    EXPECT_EQ(0u, timerId);
    EXPECT_EQ(nullptr, widgetThatOwnsTimer);
}

TEST_F(ProductInfo, AKeyOnOkClosesTheWindow) {
    Widget shell = open("about");
    Widget ok = XtNameToWidget(shell, "*okButton");
    XSetInputFocus(display(), XtWindow(ok), RevertToParent, CurrentTime);
    moveTo(ok);
    // An ordinary letter, neither Return nor space, the usual keys for activating a Motif push
    // button.
    type("x");
    ASSERT_TRUE(pumpUntil([&] { return gone(shell); }));
    EXPECT_EQ(0u, timerId);
}

TEST_F(ProductInfo, TheWindowClosesByItselfAfterTheResourcesTime) {
    shortenClose(300);
    Widget shell = open("startup");
    ASSERT_TRUE(pumpUntil([&] { return gone(shell); }));
    EXPECT_EQ(0u, timerId);
    EXPECT_EQ(nullptr, widgetThatOwnsTimer);
}

TEST_F(ProductInfo, ASecondWindowGetsNoAutomaticCloseOfItsOwn) {
    Widget first = open("startup");
    // Kept for comparison: if the second window started a timer too, timerId would change and the
    // first window's timer could no longer be identified.
    XtIntervalId firstTimer = timerId;
    Widget second = open("about");
    EXPECT_EQ(firstTimer, timerId);
    EXPECT_EQ(first, widgetThatOwnsTimer);
    // Closing the second leaves the first one's close pending.
    click(XtNameToWidget(second, "*okButton"));
    ASSERT_TRUE(pumpUntil([&] { return gone(second); }));
    EXPECT_EQ(firstTimer, timerId);
    EXPECT_EQ(first, widgetThatOwnsTimer);
    click(XtNameToWidget(first, "*okButton"));
    ASSERT_TRUE(pumpUntil([&] { return gone(first); }));
    EXPECT_EQ(0u, timerId);
}

TEST_F(ProductInfo, AllThreeButtonsSwapThePictures) {
    Widget label = nullptr;
    open("about", &label);
    moveTo(label);
    // XSync makes the server handle the simulated button before the pending events are dispatched,
    // so the picture can be checked as soon as this returns.
    auto button = [&](unsigned b, bool press) {
        XTestFakeButtonEvent(display(), b, press, 0);
        XSync(display(), False);
        pumpPending();
    };
    // One at a time: the swap comes at the third release.
    for (unsigned b : {1u, 2u, 3u}) {
        // Checked before each press, so it also proves that the releases of buttons 1 and 2 alone
        // changed nothing.
        EXPECT_EQ(dvexLogo, labelPixmap(label)) << b;
        button(b, true);
        button(b, false);
    }
    EXPECT_EQ(teamPixmap, labelPixmap(label));
    // Three held together and one released: the logo comes back.
    button(1, true);
    button(2, true);
    button(3, true);
    button(3, false);
    EXPECT_EQ(dvexLogo, labelPixmap(label));
    // The swap was already made when button 3 went up; releasing the two still held must not count
    // as another.
    button(2, false);
    button(1, false);
    EXPECT_EQ(dvexLogo, labelPixmap(label));
    screenshot();
}

// An eight-bit screen has at most 256 colour cells, which bounds the arrays and loops below.
struct ProductInfoEightBit : ProductInfo {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::eightBit(); }
};

TEST_F(ProductInfoEightBit, ColoursThatCannotBeHadAreReportedAndAWrongWordEndsTheList) {
    Display* dpy = display();
    Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
    // Every free cell taken: only colours already shared can still be had.
    unsigned long pixels[256];
    unsigned long planes[1];
    // Each request is granted whole or not at all, so the first success takes every free cell:
    // with 200 free, 256 down to 201 fail and 200 succeeds. Cells taken this way are private and
    // cannot be shared by XAllocColor.
    for (int n = 256; n > 0; --n)
        if (XAllocColorCells(dpy, cmap, False, planes, 0, pixels, static_cast<unsigned>(n))) break;
    mkdir("/usr/QZ/tmp", 0755);
    qztest::writeFile("/usr/QZ/tmp/colors", "#123456 #654321\tnot-a-colour #abcdef\n");
    tktest::StderrCapture err;
    reserveColors(topLevel());
    std::string out = err.take();
    // One message for each failure, with a running count: #123456 gives "a color", #654321 gives
    // "2 colors". The wrong word ends the reading, so #abcdef adds no third message.
    EXPECT_EQ(
        "\nqzw:  Couldn't allocate a color\nYou may want to close some of the other applications \nrunning and "
        "restart the QZ map\n"
        "\nqzw:  Couldn't allocate 2 colors\nYou may want to close some of the other applications \nrunning and "
        "restart the QZ map\n",
        out);
}

TEST_F(ProductInfoEightBit, ListedColoursStayAllocated) {
    Display* dpy = display();
    Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
    mkdir("/usr/QZ/tmp", 0755);
    qztest::writeFile("/usr/QZ/tmp/colors", "#102030 #405060 bogus #708090\n");
    tktest::StderrCapture err;
    reserveColors(topLevel());
    EXPECT_EQ("", err.take());
    // With every free cell taken afterwards, only colours already held as
    // shared cells can still be had: the two read before the wrong word.
    unsigned long pixels[256];
    unsigned long planes[1];
    for (int n = 256; n > 0; --n)
        if (XAllocColorCells(dpy, cmap, False, planes, 0, pixels, static_cast<unsigned>(n))) break;
    // With no free cell left, XAllocColor succeeds only by sharing a read-only cell that already
    // holds the colour.
    auto canHave = [&](const char* colourName) {
        XColor c;
        XParseColor(dpy, cmap, colourName, &c);
        return XAllocColor(dpy, cmap, &c) != 0;
    };
    EXPECT_TRUE(canHave("#102030"));
    EXPECT_TRUE(canHave("#405060"));
    EXPECT_FALSE(canHave("#708090"));
}

}  // namespace
