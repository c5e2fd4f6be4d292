// The String-to-Pixel converter on 24 bits and on an 8-bit PseudoColor
// screen whose colormap is full, and the select and shadow colours of the
// colour calculation.
#include "qzguitest.h"

#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "picture_support.h"
#include "widgets/ColorConverter.h"

using picturetest::fillColormap;
using picturetest::freeCells;

namespace {

std::vector<std::string> warnings;

void recordWarning(String name, String, String, String, String*, Cardinal*) { warnings.push_back(name); }

class ColorConverter : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        warnings.clear();
        XtAppSetWarningMsgHandler(app(), recordWarning);
        zrInitColorConverter(app());
        screen_ = DefaultScreenOfDisplay(display());
        cmap_ = DefaultColormap(display(), DefaultScreen(display()));
        args_[0].addr = reinterpret_cast<XPointer>(&screen_);
        args_[0].size = sizeof screen_;
        args_[1].addr = reinterpret_cast<XPointer>(&cmap_);
        args_[1].size = sizeof cmap_;
    }

    // Converts name; answers the result, the pixel and the closure.
    Boolean convert(const char* name, Pixel* pixel, XtPointer* closure, Cardinal numArgs = 2) {
        XrmValue from, to;
        from.addr = const_cast<XPointer>(name);
        from.size = static_cast<unsigned>(strlen(name) + 1);
        to.addr = reinterpret_cast<XPointer>(pixel);
        to.size = sizeof(Pixel);
        return zrCvtStringToPixel(display(), args_, &numArgs, &from, &to, closure);
    }

    void release(Pixel* pixel, XtPointer closure) {
        XrmValue to;
        to.addr = reinterpret_cast<XPointer>(pixel);
        to.size = sizeof(Pixel);
        Cardinal n = 2;
        zrCvtFreePixel(app(), &to, closure, args_, &n);
    }

    Screen* screen_ = nullptr;
    Colormap cmap_ = 0;
    XrmValue args_[2];
};

TEST_F(ColorConverter, NamesConvertOn24Bits) {
    Pixel pixel = 7;
    XtPointer closure = reinterpret_cast<XtPointer>(99);
    ASSERT_TRUE(convert("xtdefaultbackground", &pixel, &closure));
    EXPECT_EQ(pixel, WhitePixelOfScreen(screen_));
    EXPECT_EQ(closure, nullptr);
    ASSERT_TRUE(convert("XTDEFAULTFOREGROUND", &pixel, &closure));
    EXPECT_EQ(pixel, BlackPixelOfScreen(screen_));
    ASSERT_TRUE(convert("red", &pixel, &closure));
    EXPECT_EQ(pixel, 0xff0000u);
    EXPECT_NE(closure, nullptr);
    release(&pixel, closure);

    EXPECT_FALSE(convert("no such colour", &pixel, &closure));
    EXPECT_EQ(warnings, std::vector<std::string>{"badValue"});
    EXPECT_FALSE(convert("red", &pixel, &closure, 1));
    EXPECT_EQ(zrGetApproxColorCount(), 0);

    // A destination too small gets the size it needs, and no pixel.
    char small = 0;
    XrmValue from{4, const_cast<XPointer>("red")}, to{1, &small};
    Cardinal n = 2;
    EXPECT_FALSE(zrCvtStringToPixel(display(), args_, &n, &from, &to, &closure));
    EXPECT_EQ(to.size, sizeof(Pixel));
    // No storage: the converter's own.
    XrmValue none{0, nullptr};
    from = XrmValue{20, const_cast<XPointer>("XtDefaultBackground")};
    ASSERT_TRUE(zrCvtStringToPixel(display(), args_, &n, &from, &none, &closure));
    ASSERT_NE(none.addr, nullptr);
    EXPECT_EQ(*reinterpret_cast<Pixel*>(none.addr), WhitePixelOfScreen(screen_));
}

// Widgets' colour resources go through the converter once it is installed.
TEST_F(ColorConverter, WidgetResourcesUseIt) {
    Widget w = XtVaCreateManagedWidget("w", xmPrimitiveWidgetClass, topLevel(), XtVaTypedArg, XmNforeground,
                                       XmRString, "xtdefaultbackground", 20, nullptr);
    Pixel fg = 0;
    XtVaGetValues(w, XmNforeground, &fg, nullptr);
    EXPECT_EQ(fg, WhitePixelOfScreen(screen_));
}

void blackEverywhere(XColor*, XColor*, XColor* select, XColor* top, XColor* bottom) {
    for (XColor* c : {select, top, bottom}) {
        if (c) c->red = c->green = c->blue = 0;
    }
    if (top) top->red = 0xffff;
}

TEST(ColorCalculation, BlackSelectAndShadowsTakeTheBackgroundWithoutForeground) {
    // The converter keeps what was installed before it and calls it first.
    XmSetColorCalculation(blackEverywhere);
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    zrInitColorConverter(app);
    XColor bg{};
    bg.red = 0x4000;
    bg.green = 0x5000;
    bg.blue = 0x6000;
    XColor select{}, top{}, bottom{}, fg{};
    zrColorCalculationProc(&bg, nullptr, &select, &top, &bottom);
    EXPECT_EQ(select.green, 0x5000);
    EXPECT_EQ(bottom.blue, 0x6000);
    EXPECT_EQ(top.red, 0xffff);  // not black: kept
    EXPECT_EQ(top.green, 0);
    zrColorCalculationProc(&bg, &fg, &select, &top, &bottom);
    EXPECT_EQ(select.green, 0);  // a foreground was asked for
    zrColorCalculationProc(&bg, nullptr, nullptr, nullptr, &bottom);
    EXPECT_EQ(bottom.red, 0x4000);
    XtDestroyApplicationContext(app);
}

class ColorConverter8 : public ColorConverter {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::eightBit(); }
};

TEST_F(ColorConverter8, FullColormapApproximatesAndFreesNothing) {
    ASSERT_GT(fillColormap(display(), cmap_), 100);
    ASSERT_EQ(freeCells(display(), cmap_), 0);
    Pixel pixel = 0;
    XtPointer closure = reinterpret_cast<XtPointer>(99);
    // Lower-case default background: the white pixel, never freed.
    ASSERT_TRUE(convert("xtdefaultbackground", &pixel, &closure));
    EXPECT_EQ(pixel, WhitePixelOfScreen(screen_));
    EXPECT_EQ(closure, nullptr);

    const int before = zrGetApproxColorCount();
    // Not on the colormap's grid: no cell can be allocated for it.
    ASSERT_TRUE(convert("DarkSlateGray4", &pixel, &closure));
    EXPECT_EQ(zrGetApproxColorCount(), before + 1);
    EXPECT_EQ(closure, nullptr);
    XColor got;
    got.pixel = pixel;
    XQueryColor(display(), cmap_, &got);
    XColor want, exact;
    ASSERT_TRUE(XLookupColor(display(), cmap_, "DarkSlateGray4", &exact, &want));
    // Two components within 9 of the target under one of the masks.
    EXPECT_LT(abs((got.red >> 8) - (want.red >> 8)) + abs((got.green >> 8) - (want.green >> 8)) +
                  abs((got.blue >> 8) - (want.blue >> 8)),
              200);
    release(&pixel, closure);
    EXPECT_EQ(freeCells(display(), cmap_), 0);
    XSync(display(), False);
    // The cell is still the colour it was: nothing was freed.
    XColor again;
    again.pixel = pixel;
    XQueryColor(display(), cmap_, &again);
    EXPECT_EQ(again.red, got.red);
    EXPECT_TRUE(warnings.empty());
}

// Pixel 0 is as good an answer as any other.
TEST_F(ColorConverter8, ClosestColourMayBePixelZero) {
    XColor zero;
    zero.pixel = 0;
    XQueryColor(display(), cmap_, &zero);
    ASSERT_EQ(zero.red | zero.green | zero.blue, 0) << "cell 0 of this server is not black";
    ASSERT_GT(fillColormap(display(), cmap_), 100);
    const int before = zrGetApproxColorCount();
    Pixel pixel = 99;
    XtPointer closure = nullptr;
    ASSERT_TRUE(convert("gray1", &pixel, &closure));
    EXPECT_EQ(pixel, 0u);
    EXPECT_EQ(zrGetApproxColorCount(), before + 1);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
