// The start-up windows with the real tool palette and control-desk tool,
// the palette in a shell of its own and integrated beside the main window:
// widget-tree dumps against golden files, and screenshots kept as artefacts.
#include "ToolStage.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "classes/DisplayShell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"

#include <X11/Xutil.h>
#include <Xm/Xm.h>

namespace {

class ToolStartupTest : public ToolStage {
protected:
    void SetUp() override {
        ToolStage::SetUp();
        // Either spelling asks for new golden files.
        if (const char* update = getenv("QZ_UPDATE_GOLDEN")) setenv("QZGUI_UPDATE_GOLDEN", update, 1);
    }

    // The column as the server shows it: as wide as the scrolled window
    // lets it be without a horizontal bar, and never wider than the visible
    // part, with the desk tool's box across it.
    void expectColumnFilled() {
        ToolPalette* p = palette();
        Widget clip = nullptr, horizontal = nullptr;
        XtVaGetValues(p->scrolledWindow, XmNclipWindow, &clip, XmNhorizontalScrollBar, &horizontal, nullptr);
        ASSERT_TRUE(clip != nullptr && XtIsRealized(clip) && XtIsRealized(p->toolsHouse));
        const unsigned clipWidth = serverWidth(clip);
        const unsigned houseWidth = serverWidth(p->toolsHouse);
        EXPECT_LE(houseWidth, clipWidth);
        EXPECT_GE(houseWidth + 2, clipWidth) << "the column is " << houseWidth << " wide in " << clipWidth;
        if (horizontal != nullptr && XtIsRealized(horizontal)) {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(programDisplay(), XtWindow(horizontal), XtWindow(p->scrolledWindow), 0, 0, &x, &y,
                                  &child);
            Dimension height = 0;
            XtVaGetValues(p->scrolledWindow, XmNheight, &height, nullptr);
            EXPECT_GE(y, height) << "a horizontal bar shows";
        }
        Widget box = deskTool()->widget();
        Dimension border = 0;
        XtVaGetValues(box, XmNborderWidth, &border, nullptr);
        EXPECT_EQ(houseWidth, serverWidth(box) + 2u * border);
    }

    // The desk tool as the server shows it: its label drawn in its label
    // area, in the label colour.
    void expectLabelDrawn() {
        Widget box = deskTool()->widget();
        ASSERT_TRUE(box != nullptr && XtIsRealized(box));
        // Every expose the program was sent has been handled.
        EXPECT_TRUE(pumpUntil([&] {
            settle();
            return labelPixels(box) > 0;
        }, 3000)) << "no label in the desk tool's label area";
    }
    unsigned serverWidth(Widget w) const {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(programDisplay(), XtWindow(w), &root, &x, &y, &width, &height, &border, &depth);
        return width;
    }
    // Pixels of the label colour inside the label area, within the bevel.
    int labelPixels(Widget box) const {
        int areaPercent = 0;
        XtVaGetValues(box, "labelAreaHeight", &areaPercent, nullptr);
        const Pixel ink = pixelOf(box, "labelColor");
        const int width = static_cast<int>(serverWidth(box));
        Dimension h = 0;
        XtVaGetValues(box, XmNheight, &h, nullptr);
        const int height = h;
        const int top = height - height * areaPercent / 100 + 2;
        if (width <= 8 || height - 4 <= top) return 0;
        XImage* image = XGetImage(programDisplay(), XtWindow(box), 4, top, static_cast<unsigned>(width - 8),
                                  static_cast<unsigned>(height - 4 - top), AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        int count = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (XGetPixel(image, x, y) == ink) ++count;
        std::cerr << "ink " << ink << " first " << XGetPixel(image, 0, 0) << " mid " << XGetPixel(image, image->width / 2, image->height / 2) << " size " << image->width << "x" << image->height << " top " << top << "\n";
        XDestroyImage(image);
        return count;
    }

    void dumpAndShoot(const std::string& name, Widget top) {
        ASSERT_NE(nullptr, top);
        // The enabled tool's new colours are drawn on an expose that comes
        // back on the program's connection.
        settle();
        std::string golden = std::string(TOOLS_TEST_DIR) + "/golden/" + name + ".txt";
        std::string dump = qzgui::dumpWidgetTree(top);
        std::ofstream(qzgui::artifactDir() + "/" + name + ".txt") << dump;
        screenshot(name);
        EXPECT_TRUE(qzgui::matchesGolden(golden, dump));
    }
};

TEST_F(ToolStartupTest, ThePaletteInAShellOfItsOwn) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, deskTool());
    shell()->enableControlDeskTool(true);
    Shell* own = shellOf(p);
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Tools", own->title());
    Widget top = topOf(own);
    ASSERT_TRUE(waitViewable(top));
    ASSERT_TRUE(waitViewable(topOf(shell()->mainShell())));
    pumpPending();
    settle();
    expectColumnFilled();
    expectLabelDrawn();
    dumpAndShoot("startup-tools-own", top);
    dumpAndShoot("startup-tools-own-main", topOf(shell()->mainShell()));
}

TEST_F(ToolStartupTest, ThePaletteIntegratedBesideTheMainWindow) {
    start("integrated");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, deskTool());
    shell()->enableControlDeskTool(true);
    EXPECT_EQ(shell()->mainShell(), p->parent());
    Widget top = topOf(shell()->mainShell());
    ASSERT_TRUE(waitViewable(top));
    pumpPending();
    settle();
    expectColumnFilled();
    expectLabelDrawn();
    dumpAndShoot("startup-tools-integrated", top);
}

}  // namespace
