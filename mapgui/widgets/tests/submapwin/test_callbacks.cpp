// Operator input reaching the model through the window's callbacks: clicks,
// double clicks, rubber bands (selection and Shift zoom), drag-out, the Add
// Connection dialog's end-point choice, popups and the navigation items.
#include "SubmapFixture.h"

#include <cstdlib>
#include <string>

#include "objdialogs/AddConn.h"
#include "widgets/Qzmap.h"
#include "widgets/SubmapCallbacks.h"

using submapfix::SubmapFixture;

namespace {

// Each test opens a real submap window and calls the map widget's callback lists or a menu
// callback directly, standing in for operator input. It then reads the recorded calls of the fakes
// to see what reached the model. The one event member is reused by all clicks and bands of a test,
// so the helpers set its modifier state anew on each call.
class Callbacks : public SubmapFixture {
protected:
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before a window is opened on a half-built fixture.
    void SetUp() override {
        SubmapFixture::SetUp();
        if (HasFatalFailure()) return;
        openWindow();
        // This is static and outlives the fixture, so it is zeroed before and after each test. A
        // leftover value would send the next test's clicks to the end-point choice instead of the
        // selection.
        AddConn::selecting = 0;
        event.xbutton.type = ButtonRelease;
        event.xbutton.state = 0;
    }
    void TearDown() override {
        AddConn::selecting = 0;
        // The environment belongs to the whole process. A zoom limit left set by one test would
        // change the expected zooms of later ones.
        unsetenv("QZwMaxZoom");
        SubmapFixture::TearDown();
    }

    // Single and double clicks travel through the same callback with the same reason; clickCount
    // alone tells them apart. The handle names the symbol or backbone hit, and data is the symbol,
    // or null where there is none.
    void click(int handle, void* data, int clicks, unsigned int state = 0) {
        QzmapSelectCallbackStruct cb;
        cb.reason = XmCR_SINGLE_SELECT;
        event.xbutton.state = state;
        cb.event = &event;
        cb.clickCount = clicks;
        cb.handle = handle;
        cb.userData = data;
        XtCallCallbacks(mapWidget(), "singleSelectionCallback", &cb);
    }

    // The widget hands the arrays over; the handler frees them.
    void band(const std::vector<MapSymbol*>& inside, unsigned int state, int x, int y, int w, int h) {
        // The modifier state decides what a band means: with ShiftMask it zooms, with 0 it toggles
        // the symbols inside. The rectangle is in map widget pixels.
        QzmapSelectCallbackStruct cb;
        cb.reason = XmCR_MULTIPLE_SELECT;
        event.xbutton.state = state;
        cb.event = &event;
        cb.clickCount = 1;
        cb.x = x;
        cb.y = y;
        cb.width = w;
        cb.height = h;
        cb.count = static_cast<int>(inside.size());
        // With nothing inside, no arrays are allocated and a count of 0 says so. Otherwise the
        // slots stay zero and the symbols are carried by userDatas, where an entry may be null.
        if (cb.count > 0) {
            cb.slots = reinterpret_cast<int*>(XtCalloc(cb.count, sizeof(int)));
            cb.userDatas = reinterpret_cast<XtPointer*>(XtCalloc(cb.count, sizeof(XtPointer)));
            for (int i = 0; i < cb.count; ++i) cb.userDatas[i] = inside[i];
        }
        XtCallCallbacks(mapWidget(), "multipleSelectionCallback", &cb);
    }

    // Resizes the shell until the map widget has this size.
    bool sizeMap(int width, int height) {
        // The shell is larger than the map by whatever surrounds it, so the shell is changed by
        // the map's shortfall. If the map is 400 wide in a shell of 420 and 615 is wanted, the
        // shell becomes 420 + 215 = 635. This relies on the surroundings keeping their size.
        Dimension w = 0, h = 0, sw = 0, sh = 0;
        XtVaGetValues(mapWidget(), XmNwidth, &w, XmNheight, &h, nullptr);
        XtVaGetValues(topLevel(), XmNwidth, &sw, XmNheight, &sh, nullptr);
        XtVaSetValues(topLevel(), XmNwidth, sw + (width - w), XmNheight, sh + (height - h), nullptr);
        // The new size arrives through X events, so the map is measured again while events are
        // pumped. The result is false if the size is not reached.
        return pumpUntil([&] {
            XtVaGetValues(mapWidget(), XmNwidth, &w, XmNheight, &h, nullptr);
            return w == width && h == height;
        });
    }

    // XSync makes the server finish earlier requests, so that the exposures they cause are queued
    // before they are pumped and counted. The counter is reset on each call, so a call whose
    // result is ignored discards the redraws of the setup.
    int redraws() {
        XSync(display(), False);
        pumpPending();
        int n = standin::exposures(mapWidget());
        standin::resetExposures(mapWidget());
        return n;
    }

    XEvent event{};
};

TEST_F(Callbacks, DoubleClickRunsTheDefaultActionFromThisView) {
    IconSymbol* s = addSymbol("router", 0x40000001);
    // A second, unrelated node is made current so that the switch to this window's node, and the
    // switch back afterwards, can both be seen.
    ViewNode* before = addNode(nullptr, nullptr);
    shell->setCurrentViewNode(before);
    ViewNode* currentDuringAction = nullptr;
    ZrInterface* placeForChild = nullptr;
    // The current node is put back once the action returns, so it has to be captured while the
    // action runs.
    qzfake::onCall<int, int, ZrInterface*>("MapSymbol::defaultAction", [&](const void*, int, ZrInterface* v) {
        currentDuringAction = shell->currentViewNode();
        placeForChild = v;
        return 0;
    });
    click(0x40000001, s, 2);
    auto calls = qzfake::callsTo("MapSymbol::defaultAction");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(s, calls[0].self);
    EXPECT_EQ(node, currentDuringAction);
    // A child submap opens in the view this window is shown in.
    EXPECT_EQ(static_cast<ZrInterface*>(&view), placeForChild);
    // No child submap: the current node is what it was.
    EXPECT_EQ(before, shell->currentViewNode());
    EXPECT_EQ(0u, count("MapObject::toggleSelect"));
}

// Unlike the double click, the popup entry passes no view for the child, and the node made current
// for the action is not put back afterwards.
TEST_F(Callbacks, OpenFromThePopupLeavesThePlaceToTheDisplayShell) {
    IconSymbol* s = addSymbol("router", 0x40000001);
    ViewNode* before = addNode(nullptr, nullptr);
    shell->setCurrentViewNode(before);
    window->mainWin()->popupSymbol_ = s;
    OpenSymbol_CB(nullptr, nullptr, window->mainWin());
    auto calls = qzfake::callsTo("MapSymbol::defaultAction");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(s, calls[0].self);
    ASSERT_EQ(2u, calls[0].args.size());
    EXPECT_EQ("null", calls[0].args[1]);
    // No child submap: the symbol's own node stays current.
    EXPECT_EQ(node, shell->currentViewNode());
}

TEST_F(Callbacks, DoubleClickOnAnObjectWithAHiddenChildHangsItUnderThisNode) {
    IconSymbol* s = addSymbol("router", 0x40000001);
    Submap* child = addSubmap("router");
    ViewNode* childNode = addNode(child, nullptr);
    // The child already has a node, but a hidden one, which is the case in which it is linked
    // under the node of the window clicked in.
    childNode->displayState_ = 0;
    s->mapObject_->childSubmap_ = child;
    click(0x40000001, s, 2);
    auto links = qzfake::callsTo("ViewNode::linkUnder");
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(childNode, links[0].self);
    EXPECT_EQ(qzfake::text(node), links[0].args[0]);
    EXPECT_EQ(nullptr, shell->currentViewNode());
}

TEST_F(Callbacks, ClicksSelectAndControlClicksToggle) {
    MapObject* a = addObject();
    MapObject* b = addObject();
    MapObject* c = addObject();
    selectObjects({a, b, c});
    IconSymbol* s = addSymbol("pc", 0x40000001);
    // Drops the exposures caused by the setup, so that the count below covers the click alone.
    redraws();
    click(0x40000001, s, 1);
    // Three selected: cleared without notifying, under one redraw.
    auto clears = qzfake::callsTo("SelectionList::clear");
    ASSERT_EQ(1u, clears.size());
    EXPECT_EQ("0", clears[0].args[0]);
    EXPECT_EQ(1, redraws());
    auto toggles = qzfake::callsTo("MapObject::toggleSelect");
    ASSERT_EQ(1u, toggles.size());
    EXPECT_EQ(s->mapObject_, toggles[0].self);

    clearLog();
    // With Control held the existing selection is kept: no clear, just the toggle of the clicked
    // symbol's object.
    click(0x40000001, s, 1, ControlMask);
    EXPECT_EQ(0u, count("SelectionList::clear"));
    EXPECT_EQ(1u, count("MapObject::toggleSelect"));
}

TEST_F(Callbacks, BandTogglesEachObjectOnceWithOneRedraw) {
    MapObject* one = addObject();
    MapObject* two = addObject();
    // Five symbols stand for two objects, and a null entry is added. The handler must skip the
    // null and list each object once, in order of first appearance; toggling an object once per
    // symbol would cancel itself out for the pair.
    std::vector<MapSymbol*> inside;
    for (int i = 0; i < 3; ++i) inside.push_back(addSymbol("a", 0x40000001 + i, one));
    for (int i = 0; i < 2; ++i) inside.push_back(addSymbol("b", 0x40000004 + i, two));
    inside.push_back(nullptr);
    std::vector<std::string> toggled;
    // The entries are copied as text while the call runs, so the check does not depend on the list
    // living on afterwards.
    qzfake::onCall<void, MapObjectList*>("SelectionList::toggleList", [&](const void*, MapObjectList* l) {
        _ListIter it(l);
        while (void* o = it++) toggled.push_back(qzfake::text(o));
    });
    redraws();
    band(inside, 0, 5, 5, 100, 100);
    EXPECT_EQ(1u, count("SelectionList::toggleList"));
    EXPECT_EQ((std::vector<std::string>{qzfake::text(static_cast<void*>(one)), qzfake::text(static_cast<void*>(two))}),
              toggled);
    EXPECT_EQ(1, redraws());
    EXPECT_EQ(0u, count("Submap::zoomFactor"));
}

// One band and the zoom expected from it. The figures fit the smaller of (615 - 15) / w and (515 -
// 15) / h, times the present zoom, where 0 counts as 1. Then the limits apply. For a 300 x 250
// band at zoom 2 both ratios are 2, giving 4. The corner is expected in unzoomed coordinates, so
// 40, 60 at zoom 2 becomes 20, 30.
struct ZoomCase {
    const char* maxZoom;  // QZwMaxZoom, null: unset
    float present;
    int x, y, w, h;
    float zoom;
    int zx, zy;
};

TEST_F(Callbacks, ShiftBandAsksTheSubmapForTheZoom) {
    // The map widget's size is the window the band was drawn in.
    ASSERT_TRUE(sizeMap(615, 515));
    const ZoomCase cases[] = {
        {nullptr, 0, 20, 30, 10, 10, 10, 20, 30},   // 60 and 50, capped at 10
        {"25", 0, 20, 30, 10, 10, 25, 20, 30},
        {"5", 0, 20, 30, 10, 10, 10, 20, 30},        // never below 10
        {"abc", 0, 20, 30, 10, 10, 10, 20, 30},
        {nullptr, 2, 40, 60, 300, 250, 4, 20, 30},   // relative to the present zoom
        {nullptr, 0, 10, 10, 900, 900, 1, 10, 10},   // larger than the window
        {nullptr, 2, 10, 10, 0, 0, 0, 0, 0},         // no band: back to no zoom
        {"1000", 0, 0, 0, 1, 1, 53.28f, 0, 0},       // 615 x 53.28 stays within 32767
    };
    for (const ZoomCase& c : cases) {
        // The variable is set or removed for every case, so no case inherits the limit of the one
        // before.
        if (c.maxZoom != nullptr)
            setenv("QZwMaxZoom", c.maxZoom, 1);
        else
            unsetenv("QZwMaxZoom");
        window->zoomFactor_ = c.present;
        clearLog();
        band({}, ShiftMask, c.x, c.y, c.w, c.h);
        auto calls = qzfake::callsTo("Submap::zoomFactor");
        ASSERT_EQ(1u, calls.size()) << c.w << "x" << c.h;
        const auto& a = calls[0].args;
        EXPECT_NEAR(c.zoom, std::atof(a[0].c_str()), 0.01) << (c.maxZoom ? c.maxZoom : "unset") << " " << c.w;
        EXPECT_LE(std::atof(a[0].c_str()) * 615, 32767.0 + 0.01);  // as the log rounds it
        // The map's size and the band's corner go along with the zoom, which lets the submap place
        // the enlarged view.
        EXPECT_EQ("615", a[1]);
        EXPECT_EQ("515", a[2]);
        EXPECT_EQ("true", a[3]);
        EXPECT_EQ(std::to_string(c.zx), a[4]);
        EXPECT_EQ(std::to_string(c.zy), a[5]);
        EXPECT_EQ(0u, count("SelectionList::toggleList"));
    }
}

TEST_F(Callbacks, ZoomOverABackgroundAsksFirst) {
    ASSERT_TRUE(sizeMap(615, 515));
    // Raises the limit above 12; at the default of 10 the first band would be capped and never
    // reach the question.
    setenv("QZwMaxZoom", "100", 1);
    qzfake::onCall<bool>("Submap::hasBackgroundGraphics", [](const void*) { return true; });
    qzfake::returns<int>("showWarningDialog", 2);  // Cancel
    band({}, ShiftMask, 0, 0, 50, 40);             // 12
    EXPECT_EQ(1u, count("showWarningDialog"));
    EXPECT_EQ(0u, count("Submap::zoomFactor"));
    clearLog();
    // The answer is given again after clearLog, so the second half does not rely on the earlier
    // one still being in place.
    qzfake::onCall<bool>("Submap::hasBackgroundGraphics", [](const void*) { return true; });
    // 600 / 60 and 500 / 50 both give 10. The question comes only above that, so this marks the
    // boundary.
    band({}, ShiftMask, 0, 0, 60, 50);             // exactly 10: no question
    EXPECT_EQ(0u, count("showWarningDialog"));
    EXPECT_EQ(1u, count("Submap::zoomFactor"));
}

TEST_F(Callbacks, EndPointChoiceTakesClicksAndSelectsNothing) {
    IconSymbol* s = addSymbol("hub", 0x40000001);
    // While an end point is wanted, clicks go to the dialog instead of the selection, including a
    // click on a handle without a symbol.
    AddConn::selecting = connWantSource;
    click(0x40000001, s, 1);
    click(0x10000001, nullptr, 1);
    auto picks = qzfake::callsTo("AddConn::symbolClicked");
    ASSERT_EQ(2u, picks.size());
    // The cast matters: the log holds the text of a MapSymbol pointer, and a pointer to the
    // derived class need not have the same address.
    EXPECT_EQ(qzfake::text(static_cast<MapSymbol*>(s)), picks[0].args[1]);
    EXPECT_EQ(std::to_string(0x40000001), picks[0].args[2]);
    EXPECT_EQ("null", picks[1].args[1]);
    EXPECT_EQ(std::to_string(0x10000001), picks[1].args[2]);
    EXPECT_EQ(0u, count("MapObject::toggleSelect"));
    EXPECT_EQ(0u, count("SelectionList::clear"));

    clearLog();
    // With this value clicks select again. Of the three, only the first carries a symbol, so there
    // is one toggle.
    AddConn::selecting = connNoType;
    click(0x40000001, s, 1);
    click(0x10000001, nullptr, 1);
    click(-1, nullptr, 1);
    EXPECT_EQ(0u, count("AddConn::symbolClicked"));
    EXPECT_EQ(1u, count("MapObject::toggleSelect"));
}

TEST_F(Callbacks, DragOutRunsTheDisplayShellsDrag) {
    IconSymbol* s = addSymbol("router", 0x40000001);
    Submap* child = addSubmap("router");
    s->mapObject_->childSubmap_ = child;
    // The same callback serves moving an icon and dragging it out; the answer of QzmapIsMoving
    // decides which happens. False leads to the drag-out.
    qzfake::returns<Boolean>("QzmapIsMoving", False);
    qzfake::returns<Boolean>("QzmapIsMoving", False);
    qzfake::returns<int>("DisplayShell::dragOutline", 2);  // abandoned
    QzmapPointerCallbackStruct cb;
    cb.reason = 9;
    cb.handle = 0x40000001;
    cb.x = 300;
    cb.y = 200;
    cb.data = s;
    XtCallCallbacks(mapWidget(), "dragCallback", &cb);
    auto drags = qzfake::callsTo("DisplayShell::dragOutline");
    ASSERT_EQ(1u, drags.size());
    EXPECT_EQ(1u, count("QzmapGetDragImage"));
    // Not moving: the move handler leaves the symbol where it is.
    EXPECT_EQ(0u, count("IconSymbol::move"));
    EXPECT_EQ(0u, count("Submap::display"));

    // Dropped on the desktop: the child opens in a window of its own.
    clearLog();
    qzfake::returns<Boolean>("QzmapIsMoving", False);
    qzfake::returns<Boolean>("QzmapIsMoving", False);
    // A return of 0 with the root window as client is a drop on the desktop. The drop point
    // becomes the placement of the node made for the child, which had none before.
    qzfake::onCall<int, XPoint, XPoint*, Window*, bool, QzmapDragImage>(
        "DisplayShell::dragOutline", [&](const void*, XPoint, XPoint* drop, Window* client, bool, QzmapDragImage) {
            drop->x = 500;
            drop->y = 400;
            *client = DefaultRootWindow(display());
            return 0;
        });
    XtCallCallbacks(mapWidget(), "dragCallback", &cb);
    auto shows = qzfake::callsTo("Submap::display");
    ASSERT_EQ(1u, shows.size());
    EXPECT_EQ(child, shows[0].self);
    // No view is passed, which is what gives the child its own window.
    EXPECT_EQ("null", shows[0].args[0]);
    ASSERT_NE(nullptr, child->viewNode_);
    EXPECT_EQ(500, child->viewNode_->placement_.x);
    EXPECT_EQ(1u, count("MapObject::sendObjectOpenedEvent"));
}

TEST_F(Callbacks, MovingASelectedIconMovesTheOthers) {
    MapObject* o = addObject();
    IconSymbol* moved = addSymbol("a", 0x40000001, o);
    IconSymbol* other = addSymbol("b", 0x40000002, o);
    selectObjects({o});
    for (IconSymbol* s : {moved, other}) {
        s->record_->state |= symbolSelected | symbolPlaced;
        s->record_->x = s == other ? 50 : 10;
        s->record_->y = s == other ? 40 : 10;
    }
    // Record positions are in submap units and the callback's are in pixels, so a scale of 2 shows
    // whether they are converted before being compared.
    qzfake::onCall<int, int>("Submap::scaleLength", [](const void*, int v) { return v * 2; });
    qzfake::onCall<int, int>("Submap::scaleHeight", [](const void*, int v) { return v * 2; });
    qzfake::onCall<MapSymbolList*, Submap*>("MapObject::symbolsOnSubmap", [&](const void*, Submap*) {
        auto* l = new MapSymbolList;
        l->insert(moved);
        l->insert(other);
        return l;
    });
    qzfake::returns<Boolean>("QzmapIsMoving", True);
    qzfake::returns<Boolean>("QzmapIsMoving", True);
    QzmapPointerCallbackStruct cb;
    cb.handle = 0x40000001;
    cb.x = 100;
    cb.y = 100;
    cb.data = moved;
    XtCallCallbacks(mapWidget(), "dragCallback", &cb);
    // The dragged icon goes from 10, 10, which is 20, 20 on screen, to 100, 100: a shift of 80,
    // 80. The other one, at 50, 40 or 100, 80 on screen, therefore lands at 180, 160. It is moved
    // first, the dragged icon last.
    auto moves = qzfake::callsTo("IconSymbol::move");
    ASSERT_EQ(2u, moves.size());
    EXPECT_EQ(other, moves[0].self);
    EXPECT_EQ((std::vector<std::string>{"180", "160"}), moves[0].args);
    EXPECT_EQ(moved, moves[1].self);
    EXPECT_EQ((std::vector<std::string>{"100", "100"}), moves[1].args);
    // A moving icon starts no drag-out.
    EXPECT_EQ(0u, count("DisplayShell::dragOutline"));
}

TEST_F(Callbacks, PopupsAndNavigation) {
    IconSymbol* s = addSymbol("pc", 0x40000001);
    QzmapPointerCallbackStruct cb;
    cb.handle = 0x10000001;
    cb.x = 50;
    cb.y = 50;
    cb.data = s;
    XtCallCallbacks(mapWidget(), "popupCallback", &cb);
    Main_win* mw = window->mainWin();
    // The symbol is kept as the popup's object but is not reported as the popup symbol, so symbol
    // entries find nothing to act on.
    EXPECT_EQ(s, mw->popupObject);  // a backbone opens the submap popup
    EXPECT_EQ(nullptr, mw->popupSymbol());
    XtUnmanageChild(mw->submapPopup);

    // The root submap has no parent: the error comes after the busy cursor is off.
    clearLog();
    ShowParent_CB(nullptr, mw, nullptr);
    auto errors = qzfake::callsTo("showErrorDialog");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("\"Submap does not have a parent.\"", errors[0].args[0]);
    auto busy = qzfake::callsTo("ViewNode::setBusy");
    ASSERT_EQ(2u, busy.size());
    EXPECT_EQ("false", busy[1].args[0]);

    clearLog();
    // Home shows the map's root submap in the view this window already occupies, not in a new
    // window.
    map->rootSubmap_ = submap;
    ShowHome_CB(nullptr, mw, nullptr);
    auto shows = qzfake::callsTo("Submap::display");
    ASSERT_EQ(1u, shows.size());
    EXPECT_EQ(submap, shows[0].self);
    EXPECT_EQ(qzfake::text(static_cast<ZrInterface*>(&view)), shows[0].args[0]);

    // The window manager's close of a submap window closes only it.
    clearLog();
    Close_CB(nullptr, mw, nullptr);
    EXPECT_EQ(1u, count("Submap::closeWindow"));
    EXPECT_EQ(0u, count("confirmExit"));
    // Without a window as client data the close concerns the program as a whole, so it leads to
    // the exit question.
    Close_CB(nullptr, nullptr, nullptr);
    EXPECT_EQ(1u, count("confirmExit"));
}

TEST_F(Callbacks, StarCentreOnlyOnAStarSubmap) {
    IconSymbol* s = addSymbol("hub", 0x40000001);
    Main_win* mw = window->mainWin();
    // The popup's symbol is set directly, as the symbol entries below read it from the main
    // window.
    mw->popupSymbol_ = s;
    submap->record_->layoutStyle = 2;
    StarCenter_CB(nullptr, nullptr, mw);
    // The entry must do nothing under this layout style, even though a symbol is chosen.
    EXPECT_EQ(0u, count("StarSubmap::starCenter"));
    ChangeSymbol_CB(nullptr, nullptr, mw);
    auto warnings = qzfake::callsTo("showWarningDialog");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].args[0].find("Unknown symbol type."));
    DeleteSymbol_CB(nullptr, nullptr, mw);
    auto deletes = qzfake::callsTo("DeleteSymbol");
    ASSERT_EQ(1u, deletes.size());
    EXPECT_EQ(qzfake::text(static_cast<MapSymbol*>(s)), deletes[0].args[1]);
}

}  // namespace
