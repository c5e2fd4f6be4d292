// The submap window over the real map drawing widget, driven by XTest: a
// double click runs the symbol's default action, a rubber band toggles the
// objects inside it once, a Shift band asks the submap for a zoom, a button 2
// drag of a symbol with a child submap drags its outline out, and while a
// connection is being chosen clicks go to that choice instead of selecting.
#include "SubmapFixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "widgets/Qzmap.h"
#include "objdialogs/AddConn.h"

using submapfix::SubmapFixture;

namespace {

class RealMap : public SubmapFixture {
protected:
    void SetUp() override {
        unsetenv("QZwMaxZoom");
        AddConn::selecting = 0;
        realMap = true;
        SubmapFixture::SetUp();
        if (HasFatalFailure()) return;
        openWindow();
        if (HasFatalFailure()) return;
        window->resumeDrawing();
        window->setMapRadius(20);
        pumpPending();
    }
    void TearDown() override {
        AddConn::selecting = 0;
        unsetenv("QZwMaxZoom");
        SubmapFixture::TearDown();
    }

    // An icon of the built-in square shape at x, y of the map, whose user
    // data is the symbol, as the window's addIcon passes it on.
    IconSymbol* icon(const std::string& label, int x, int y, MapObject* object = nullptr) {
        IconSymbol* s = addSymbol(label, 0, object);
        int handle = QzmapAddIcon(mapWidget(), -1, 0, x, y, False, 0, 2, label.c_str(), static_cast<MapSymbol*>(s));
        EXPECT_GT(handle, 0);
        userData.erase(0);
        s->windowHandle_ = handle;
        userData[handle] = static_cast<MapSymbol*>(s);
        return s;
    }

    // Root coordinates of a point of the map.
    void at(int x, int y, int* rx, int* ry) {
        Window child;
        XTranslateCoordinates(display(), XtWindow(mapWidget()), DefaultRootWindow(display()), x, y, rx, ry, &child);
    }
    void clickAt(int x, int y) {
        int rx, ry;
        at(x, y, &rx, &ry);
        click(rx, ry);
    }
    void band(int x0, int y0, int x1, int y1, bool shift = false) {
        int rx0, ry0, rx1, ry1;
        at(x0, y0, &rx0, &ry0);
        at(x1, y1, &rx1, &ry1);
        KeyCode key = XKeysymToKeycode(display(), XK_Shift_L);
        if (shift) XTestFakeKeyEvent(display(), key, True, CurrentTime);
        XFlush(display());
        drag(rx0, ry0, rx1, ry1);
        if (shift) XTestFakeKeyEvent(display(), key, False, CurrentTime);
        XFlush(display());
    }
    std::string shot(const std::string& scene) { return screenshot(qzgui::currentTestFileName() + "-" + scene); }
};

TEST_F(RealMap, DoubleClickRunsTheDefaultAction) {
    IconSymbol* s = icon("router", 100, 100);
    pumpPending();
    clearLog();
    int x, y;
    at(100, 100, &x, &y);
    doubleClick(x, y);
    ASSERT_TRUE(pumpUntil([&] { return count("MapSymbol::defaultAction") > 0; }));
    auto calls = qzfake::callsTo("MapSymbol::defaultAction");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(static_cast<const void*>(static_cast<MapSymbol*>(s)), calls[0].self);
    ASSERT_EQ(2u, calls[0].args.size());
    EXPECT_EQ(qzfake::text(static_cast<ZrInterface*>(&view)), calls[0].args[1]);
    EXPECT_EQ(0u, count("MapObject::toggleSelect"));
    shot("double-click");
}

TEST_F(RealMap, BandTogglesTheObjectsInsideOnce) {
    MapObject* one = addObject();
    icon("a", 100, 100, one);
    icon("b", 200, 100, one);
    icon("c", 300, 300);
    pumpPending();
    clearLog();
    band(60, 60, 250, 150);
    ASSERT_TRUE(pumpUntil([&] { return count("SelectionList::toggleList") > 0; }));
    EXPECT_EQ(1u, count("SelectionList::toggleList"));
    EXPECT_EQ(0u, count("Submap::zoomFactor"));
    shot("band");
}

TEST_F(RealMap, ShiftBandAsksForAZoom) {
    int w = 0, h = 0;
    window->mainWin()->getGeometry(nullptr, nullptr, &w, &h);
    ASSERT_GT(w, 115);
    ASSERT_GT(h, 115);
    float fit = static_cast<float>((w < h ? w : h) - 15) / 100.0f;
    const struct {
        const char* maxZoom;  // QZwMaxZoom, null: unset
        int side;             // the band's width and height
        float zoom;
    } cases[] = {
        {nullptr, 100, fit < 10 ? fit : 10},  // the window over the band
        {nullptr, 10, 10},                    // capped at 10
        {"25", 10, 25},
        {"5", 10, 10},                        // never below 10
    };
    for (const auto& c : cases) {
        if (c.maxZoom != nullptr)
            setenv("QZwMaxZoom", c.maxZoom, 1);
        else
            unsetenv("QZwMaxZoom");
        pumpPending();
        clearLog();
        band(60, 60, 60 + c.side, 60 + c.side, true);
        ASSERT_TRUE(pumpUntil([&] { return count("Submap::zoomFactor") > 0; })) << c.side;
        auto calls = qzfake::callsTo("Submap::zoomFactor");
        ASSERT_EQ(1u, calls.size());
        const auto& a = calls[0].args;
        EXPECT_NEAR(c.zoom, std::atof(a[0].c_str()), 0.01) << (c.maxZoom ? c.maxZoom : "unset") << " " << c.side;
        EXPECT_EQ(std::to_string(w), a[1]);
        EXPECT_EQ(std::to_string(h), a[2]);
        EXPECT_EQ("60", a[4]);
        EXPECT_EQ("60", a[5]);
        EXPECT_EQ(0u, count("SelectionList::toggleList"));
    }
    shot("shift-band");
}

TEST_F(RealMap, DragOutOfASymbolWithAChildSubmapDragsItsOutline) {
    MapObject* object = addObject();
    object->childSubmap_ = addSubmap("Child");
    icon("net", 100, 100, object);
    pumpPending();
    clearLog();
    // Dropped on nothing: the window stays as it is.
    qzfake::returns<int>("DisplayShell::dragOutline", 1);
    int x0, y0, x1, y1;
    at(100, 100, &x0, &y0);
    at(160, 150, &x1, &y1);
    drag(x0, y0, x1, y1, 2);
    ASSERT_TRUE(pumpUntil([&] { return count("DisplayShell::dragOutline") > 0; }));
    EXPECT_EQ(1u, count("DisplayShell::dragOutline"));
    EXPECT_EQ(0u, count("MapSymbol::defaultAction"));
    shot("drag-out");
}

TEST_F(RealMap, ClicksSelectUnlessAConnectionIsBeingChosen) {
    IconSymbol* s = icon("host", 100, 100);
    window->mainWin()->addRingBackbone(400, 300, 60, nullptr);
    pumpPending();

    // Not choosing: a click on the symbol toggles its object.
    clearLog();
    clickAt(100, 100);
    ASSERT_TRUE(pumpUntil([&] { return count("MapObject::toggleSelect") > 0; }));
    EXPECT_EQ(static_cast<const void*>(s->mapObject_), qzfake::callsTo("MapObject::toggleSelect")[0].self);
    EXPECT_EQ(0u, count("AddConn::symbolClicked"));

    // Choosing: the symbol and the backbone go to the choice, nothing is
    // selected or cleared.
    AddConn::selecting = 1;
    clearLog();
    clickAt(100, 100);
    ASSERT_TRUE(pumpUntil([&] { return count("AddConn::symbolClicked") > 0; }));
    auto calls = qzfake::callsTo("AddConn::symbolClicked");
    ASSERT_EQ(1u, calls.size());
    clickAt(400, 300);
    ASSERT_TRUE(pumpUntil([&] { return count("AddConn::symbolClicked") > 1; }));
    EXPECT_EQ(2u, count("AddConn::symbolClicked"));
    EXPECT_EQ(0u, count("MapObject::toggleSelect"));
    EXPECT_EQ(0u, count("SelectionList::clear"));
    EXPECT_EQ(0u, count("SelectionList::toggleList"));
    shot("add-connection");
}

}  // namespace
