// The own widgets on the real picture cache and widget shield: a GIF icon
// that follows the box's size and goes back to the cache with the box, a
// bitmap standing in for a damaged picture, and the menu and error dialog
// recorded by the shield.
#include "qzguitest.h"

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>

#include <string>

#include "../../src/xzr/XzrP.h"
#include "widgets/Pictures.h"
#include "widgets/WidgetShield.h"

namespace {

const std::string kGif = std::string(XZR_PICTURE_DATA) + "/g89.gif";  // 61 x 43

// Asks the X server for a one-pixel image, so the window must be viewable and the point inside it;
// otherwise XGetImage fails with a BadMatch error. The image belongs to the caller and is
// destroyed here.
unsigned long pixelAt(Widget w, int x, int y) {
    XImage* img = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

class XzrReal : public qzgui::GuiTest {
protected:
    // As the program's entry does.
    void SetUp() override {
        // Set before the base SetUp, so whatever the fixture starts there already finds the flag
        // set.
        wsEnableByApp = 1;
        qzgui::GuiTest::SetUp();
    }
    void show(Widget w) {
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(w));
        pumpPending();
    }
};

TEST_F(XzrReal, AGifIconFollowsTheBoxAndGoesBackWithIt) {
    // The picture cache is a global, so the counts of 1 and 0 further down mean something only if
    // it starts out empty.
    ASSERT_EQ(0, _pictureManager.entries.size());
    Widget box = XtVaCreateManagedWidget("box", xzrBoxWidgetClass, topLevel(), XtNwidth, 100, XtNheight, 80,
                                         "iconType", 0, "fileName", kGif.c_str(), "statusColor",
                                         WhitePixelOfScreen(XtScreen(topLevel())), nullptr);
    // Reads the box through the record type of the picture widget, which relies on both records
    // beginning with the same parts.
    auto* p = &reinterpret_cast<XzrPicwidRec*>(box)->picwid;
    ASSERT_TRUE(p->pictureLoaded);
    EXPECT_EQ(1, _pictureManager.entries.size());
    show(box);
    // Some of the icon differs from the white box around it.
    bool drawn = false;
    // Samples a grid with steps of 3 pixels, x from 5 to 92 and y from 5 to 74 in the 100 x 80
    // box, and stops at the first pixel that is not white.
    for (int x = 5; x < 95 && !drawn; x += 3)
        for (int y = 5; y < 75 && !drawn; y += 3)
            drawn = pixelAt(box, x, y) != WhitePixelOfScreen(XtScreen(box));
    EXPECT_TRUE(drawn);
    XtResizeWidget(box, 160, 120, 0);
    pumpPending();
    EXPECT_TRUE(p->pictureLoaded);
    ASSERT_NE(nullptr, p->cell);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, bw = 0, depth = 0;
    XGetGeometry(display(), *p->cell, &root, &x, &y, &w, &h, &bw, &depth);
    // The picture is 61 x 43, so these sizes come from the box: 160 - 6 = 154 and 120 - 6 = 114.
    EXPECT_EQ(154u, w);
    EXPECT_EQ(114u, h);
    screenshot();
    XtDestroyWidget(box);
    pumpPending();
    EXPECT_EQ(0, _pictureManager.entries.size()) << "the last holder returned the picture";
}

TEST_F(XzrReal, ADamagedPictureFallsBackToItsBitmapWithARecordedDialog) {
    const std::string bad = std::string(XZR_PICTURE_DATA) + "/truncated-table.gif";
    XmString msg = XmStringCreateLocalized(const_cast<char*>("Cannot load "));
    Widget w = XtVaCreateManagedWidget("picture", xzrPicwidWidgetClass, topLevel(), XtNwidth, 40, XtNheight, 30,
                                       "fileName", bad.c_str(), "bitmapFileName", XZR_TEST_DATA "/halves.xbm",
                                       "errorDialogMessage", msg, "errorDialogTitle", "Picture error", nullptr);
    XmStringFree(msg);
    show(w);
    auto* p = &reinterpret_cast<XzrPicwidRec*>(w)->picwid;
    EXPECT_FALSE(p->pictureLoaded);
    EXPECT_TRUE(p->bitmapLoaded);
    Widget shell = nullptr;
    // The dialog's shell is a popup child of the top level and not a normal child, so it is looked
    // up in popup_list; its widget name is the dialog title given above.
    for (Cardinal i = 0; i < topLevel()->core.num_popups; ++i)
        if (std::string(XtName(topLevel()->core.popup_list[i])) == "Picture error") shell = topLevel()->core.popup_list[i];
    ASSERT_NE(nullptr, shell);
    EXPECT_GE(widgetRecId(shell), 0) << "made through the widget shield";
    Widget ok = XtNameToWidget(shell, "form.buttonOK");
    ASSERT_NE(nullptr, ok);
    // Runs the button's activate callbacks directly, with no pointer or key event; the pump that
    // follows lets the closing finish before the shield is asked again.
    callCallbacks(ok, XmNactivateCallback);
    pumpPending();
    EXPECT_EQ(-1, widgetRecId(shell));
}

}  // namespace
