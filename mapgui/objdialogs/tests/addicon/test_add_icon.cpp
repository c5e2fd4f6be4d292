// The add-object palette on a private X server with the real map drawing
// widget over a real map: its grids, the drag of a type onto a submap window
// by XTest, the add that follows, the object and symbol it creates, and the
// application query of the add. Submap windows are stand-ins: a map widget
// in a shell of its own that names a recording Main_win as its window.
#include <gtest/gtest.h>

#include "SubmapStage.h"

#include <X11/Shell.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "mapwidget/MapWidgetP.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/FieldBinding.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"

namespace {

// A copy of what the tests need from one icon of a map widget, so that it can still be compared
// after the widget's own table has changed.
struct Icon {
    int handle;
    int x, y;
    std::string label;
    int flags;
    XtPointer data;
};

// Reads the icons straight from the widget's record. Empty slots are skipped but still count for
// the handle, which is the slot number plus one with the icon bit set: slot 0 gives 1 and slot 4
// gives 5. An icon's place in the result can therefore differ from its slot.
std::vector<Icon> iconsOf(Widget w) {
    std::vector<Icon> out;
    auto* mw = reinterpret_cast<QzmapRec*>(w);
    for (int i = 0; i < mw->map.iconCount; ++i) {
        IconC* c = mw->map.icons[i];
        if (c == nullptr) continue;
        out.push_back({static_cast<int>(mwIconBit | static_cast<unsigned>(i + 1)), c->x, c->y,
                       c->label != nullptr ? c->label : "", c->flags, c->userData});
    }
    return out;
}

// A widget without a title gives an empty string, so a caller can search the result without asking
// for null first.
std::string mapTitle(Widget w) {
    char* title = nullptr;
    XtVaGetValues(w, "mapTitle", &title, nullptr);
    return title != nullptr ? title : "";
}

// A submap window as the palette meets it: its map widget in a shell of its
// own, naming the window in the widget's storage data.
struct WindowStandIn {
    Main_win* window = nullptr;
    Widget shell = nullptr;
    Widget map = nullptr;
    // Keeps its value while open is false; the scripted Main_win::submap answers null in that
    // case, as for a window whose submap is gone.
    Submap* submap = nullptr;
    bool open = true;  // Main_win::submapWindow answers a window
};

class AddIconTest : public submapstage::SubmapStage {
protected:
    void SetUp() override {
        SubmapStage::SetUp();
        if (HasFatalFailure()) return;
        // These statics outlive a single test, so they are cleared before the palette is first
        // asked for; AddIcon::open would otherwise find an old one.
        AddIcon::addIcon = nullptr;
        AddIcon::verify = nullptr;
        AppManager::appmgr = manager;
        apps = new AppList;
        timers = new XTimer(app());
        XTimer::xtimer = timers;
        script();

        // The palette reads this list when it is built and not again, so a test that needs other
        // classes must change the list before openPalette().
        symbolClasses = new SymbolClassList;
        // Every class has its Generic type first: 25 types in all.
        std::vector<std::string> many;
        // Adding 100 and cutting the first digit pads the number: 2 becomes 102 and then "T02", 25
        // becomes "T25". These 24 names and the Generic type make 25.
        for (int i = 2; i <= 25; ++i) many.push_back("T" + std::to_string(100 + i).substr(1));
        computer = addClass("Computer", 0, many);
        // Variety 1 marks a connection class. It gets no icon in the palette, though it is in the
        // list the palette reads.
        addClass("Link", 1, {"Serial", "Ethernet", "Token"});
        printer = addClass("Printer", 0, {"Laser", "Inkjet"});
    }

    void TearDown() override {
        SubmapStage::TearDown();
        delete AddIcon::addIcon;
        AddIcon::addIcon = nullptr;
        AddIcon::verify = nullptr;
        delete symbolClasses;
        symbolClasses = nullptr;
        for (SymbolClass* c : made) delete c;
        for (App* a : madeApps) {
            // The name came from strdup and is released with free. The pointer is cleared so that
            // the App is deleted without a name.
            free(a->name_);
            a->name_ = nullptr;
            delete a;
        }
        delete apps;
        for (auto& w : windows) delete w->window;
        windows.clear();
        AppManager::appmgr = nullptr;
        XTimer::xtimer = nullptr;
        delete timers;
    }

    // Registers a class with the given types following the Generic one it starts with. The list
    // does not own the class: made keeps it for TearDown, and one test deletes the list and goes
    // on using a class from it.
    SymbolClass* addClass(const char* name, int variety, const std::vector<std::string>& types) {
        auto* c = new SymbolClass(name, nullptr);
        c->setVariety(variety);
        for (const std::string& t : types) c->addType(new SymbolType(t.c_str(), c, variety, 0));
        symbolClasses->insert(c);
        made.push_back(c);
        return c;
    }

    App* addApp(const char* name, bool interested) {
        auto* a = new App;
        a->name_ = strdup(name);
        // Entry 10 is the event number that openPalette() also passes to AddIcon::open.
        a->eventInterest_[10] = interested ? 1 : 0;
        apps->add(a);
        madeApps.push_back(a);
        return a;
    }

    // ---- the windows ----------------------------------------------------------

    WindowStandIn* standIn(const void* self) {
        for (auto& w : windows)
            if (w->window == self) return w.get();
        return nullptr;
    }

    // A fresh call log with the stage's answers scripted again.
    void rescript() {
        // Clearing removes the scripted answers along with the log, so they have to be installed
        // again before the palette makes its next call.
        qzfake::clear();
        script();
    }
    // Virtual so that SetUp and rescript(), which belong to this class, also install the answers a
    // derived fixture adds.
    virtual void script() {
        qzfake::onCall<AppList*>("AppManager::appList", [this](const void*) { return apps; });
        // The timer never runs out by itself; tests call queryTimeoutCB when they want a time-out.
        // The record's address matters only in being non-null, so that the palette has a timer to
        // hold and remove.
        qzfake::onCall<TimerRecord*, unsigned int, XtTimerCallbackProc, XtPointer>(
            "XTimer::add", [this](const void*, unsigned int, XtTimerCallbackProc, XtPointer) { return &timerRecord; });
        scriptWindows();
    }

    void scriptWindows() {
        qzfake::onCall<Widget>("Main_win::mapWidget", [this](const void* self) {
            WindowStandIn* w = standIn(self);
            return w != nullptr ? w->map : nullptr;
        });
        // The palette only asks whether a window shows a submap.
        qzfake::onCall<SubmapWin*>("Main_win::submapWindow", [this](const void* self) {
            WindowStandIn* w = standIn(self);
            // The pointer is a mere sign that a submap is there. It points to a WindowStandIn, so
            // no code may follow it as a SubmapWin.
            return w != nullptr && w->open ? reinterpret_cast<SubmapWin*>(w) : nullptr;
        });
        qzfake::onCall<Submap*>("Main_win::submap", [this](const void* self) {
            WindowStandIn* w = standIn(self);
            return w != nullptr && w->open ? w->submap : nullptr;
        });
        qzfake::onCall<Map*>("Main_win::map", [this](const void*) { return static_cast<Map*>(map); });
        // Nothing is drawn for the provisional icon; the palette only gets a handle that it must
        // hand back when the add ends.
        qzfake::returns<int>("Main_win::addIcon", provisional);
        // As the submap window makes them: the object by selection name,
        // then its icon symbol on the window's submap.
        qzfake::onCall<MapSymbol*, SymbolType*, const char*, int, int, const char*, const char*, QZwFieldBindList*>(
            "Main_win::createIconSymbol",
            [this](const void* self, SymbolType* type, const char* label, int x, int y, const char* selectionName,
                   const char* comments, QZwFieldBindList* values) -> MapSymbol* {
                WindowStandIn* w = standIn(self);
                // The refusal comes before the map object is made, so a refused creation leaves no
                // object behind on the map.
                if (w == nullptr || w->submap == nullptr || refuseCreation) return nullptr;
                MapObject* o = map->createMapObject(selectionName, values, comments);
                return o != nullptr ? w->submap->createIconSymbol(o, type, label, 0, x, y) : nullptr;
            });
    }

    // The default place is to the right of the palette. Tests that need more windows put them at y
    // 400 and 700; with a height of 300 the areas do not overlap, and a drop reaches the window it
    // is meant for.
    WindowStandIn* makeWindow(Submap* submap, int x = 760, int y = 40) {
        auto w = std::make_unique<WindowStandIn>();
        w->window = new Main_win("submap", 0, 0, 0, 0, nullptr);
        w->submap = submap;
        w->shell = XtVaAppCreateShell("submapWindow", "SubmapWindow", topLevelShellWidgetClass, display(), XmNx, x,
                                      XmNy, y, XmNwidth, 400, XmNheight, 300, nullptr);
        w->map = CreateMapWidget(w->shell, "map", 0, 400, 300);
        // The palette needs both resources to get from a widget under the pointer to its window:
        // the address itself and the mark that says the address is a window's. One of the drop
        // tests turns the mark off.
        XtVaSetValues(w->map, "storageData", w->window, "fromMainWin", True, nullptr);
        XtRealizeWidget(w->shell);
        // XTest moves the real pointer, so a window that is not yet on the screen would miss the
        // drop.
        EXPECT_TRUE(waitViewable(w->map));
        windows.push_back(std::move(w));
        return windows.back().get();
    }

    // ---- the palette ----------------------------------------------------------

    AddIcon* openPalette() {
        // When a palette already exists this shows the same one again, so the function may be
        // called repeatedly within a test.
        AddIcon::open(topLevel(), 10);
        AddIcon* p = AddIcon::addIcon;
        EXPECT_NE(p, nullptr);
        if (p != nullptr) {
            EXPECT_TRUE(waitViewable(p->typesMap));
            pumpPending();
        }
        return p;
    }

    // XTest takes positions on the root window, while icons and drop points are given in a
    // widget's own coordinates.
    void rootOf(Widget w, int x, int y, int* rx, int* ry) {
        Position px = 0, py = 0;
        XtTranslateCoords(w, static_cast<Position>(x), static_cast<Position>(y), &px, &py);
        *rx = px;
        *ry = py;
    }

    // The operator's click on the class icon of that name.
    void pickClass(AddIcon* p, const char* name) {
        // The class is looked up by its label at each call, so the click does not depend on the
        // order of the icons.
        for (const Icon& icon : iconsOf(p->classesMap)) {
            if (icon.label != name) continue;
            int rx = 0, ry = 0;
            rootOf(p->classesMap, icon.x, icon.y, &rx, &ry);
            click(rx, ry);
            // The title of the types widget names the chosen class, so its change shows that the
            // click has been handled. Callers may read the new types right after this.
            ASSERT_TRUE(pumpUntil([&] { return mapTitle(p->typesMap).find(name) != std::string::npos; }, 5000));
            return;
        }
        ADD_FAILURE() << "no class icon " << name;
    }

    // The palette's drag: Ctrl and button 2 from the n-th type icon to the
    // window's point.
    void dragType(AddIcon* p, size_t n, Widget target, int x, int y) {
        std::vector<Icon> icons = iconsOf(p->typesMap);
        // A fatal check in a helper ends the helper and not the test. Nothing is dragged then, and
        // the caller's own checks on the add have to notice it.
        ASSERT_LT(n, icons.size());
        int fx = 0, fy = 0, tx = 0, ty = 0;
        rootOf(p->typesMap, icons[n].x, icons[n].y, &fx, &fy);
        rootOf(target, x, y, &tx, &ty);
        // Ctrl only for the press: a box the drop brings up wants a plain
        // click.
        KeyCode ctrl = XKeysymToKeycode(display(), XK_Control_L);
        moveTo(fx, fy);
        XTestFakeKeyEvent(display(), ctrl, True, 0);
        XTestFakeButtonEvent(display(), 2, True, 0);
        // The press is handled with Ctrl down before the key is released and the pointer starts to
        // move.
        pumpPending();
        XTestFakeKeyEvent(display(), ctrl, False, 0);
        // Moves in quarters, so that the drag sees motion and not one jump. For a distance of 10
        // the integer steps are 2, 5, 7 and 10; the last always lands exactly on the target.
        for (int i = 1; i <= 4; ++i) moveTo(fx + (tx - fx) * i / 4, fy + (ty - fy) * i / 4);
        XTestFakeButtonEvent(display(), 2, False, 0);
        pumpPending();
    }

    // A palette with an add in progress on the window.
    AddIcon* addOn(WindowStandIn* w, size_t type = 2, int x = 100, int y = 80) {
        // Works on the one palette, so an add left over from before must have been ended or the
        // drag is refused. The default type index 2 is "T03", since Generic is at 0 and "T02" at
        // 1.
        AddIcon* p = openPalette();
        if (p == nullptr) return nullptr;
        pickClass(p, "Computer");
        dragType(p, type, w->map, x, y);
        // A handle of 0 means that no add is in progress.
        EXPECT_NE(p->provisionalIcon, 0);
        return p;
    }

    std::vector<qzfake::Call> describeDialogs() { return qzfake::callsTo("AddDescribe::AddDescribe"); }

    static std::string ptr(const void* p) { return qzfake::text(p); }

    AppList* apps = nullptr;
    std::vector<App*> madeApps;
    XTimer* timers = nullptr;
    TimerRecord timerRecord{};
    std::vector<std::unique_ptr<WindowStandIn>> windows;
    std::vector<SymbolClass*> made;
    SymbolClass* computer = nullptr;
    SymbolClass* printer = nullptr;
    bool refuseCreation = false;
    // An arbitrary non-zero handle that the tests can recognise when the palette passes it back to
    // removeSymbol.
    static constexpr int provisional = 0x40000077;
};

// Checks the layout in numbers. The pitch is 70 and the first icon sits half a pitch in, at 35,
// with the height of the widget's title added to every y.
TEST_F(AddIconTest, IconClassesOnTheGridAndTheChosenClassTypesInRowsOfTen) {
    AddIcon* p = openPalette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(textOf(p->instructions), "Select a symbol class.");
    // Both widgets ten pitches wide; heights from every class (three, the
    // connection class too) and the most types of an icon class (25).
    EXPECT_EQ(p->classesWidth, 710);
    // The three classes fit in one row, and the 25 types need three.
    EXPECT_EQ(p->classesHeight, 90);
    EXPECT_EQ(p->typesHeight, 250);
    int title = QzmapGetTitleExtents(p->classesMap).height;
    std::vector<Icon> classes = iconsOf(p->classesMap);
    ASSERT_EQ(classes.size(), 2u);
    // Link is missing between the two: a connection class takes part in the height but gets no
    // icon and leaves no gap in the grid.
    EXPECT_EQ(classes[0].label, "Computer");
    EXPECT_EQ(classes[0].x, 35);
    EXPECT_EQ(classes[0].y, 35 + title);
    EXPECT_EQ(classes[1].label, "Printer");
    EXPECT_EQ(classes[1].x, 105);
    EXPECT_EQ(classes[1].data, printer);

    pickClass(p, "Computer");
    EXPECT_EQ(mapTitle(p->typesMap), "Symbol Subclasses for Class Computer:");
    EXPECT_EQ(textOf(p->instructions), "Drag a subclass icon to the submap.");
    std::vector<Icon> types = iconsOf(p->typesMap);
    ASSERT_EQ(types.size(), 25u);
    ASSERT_EQ(p->typeCount, 25);
    int typeTitle = QzmapGetTitleExtents(p->typesMap).height;
    // Rows of 10, 10 and 5.
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        // Icon 24, for example, is in column 4 and row 2: x is 35 + 280 = 315, and y is 35 + 140 =
        // 175 below the title.
        EXPECT_EQ(types[i].x, 35 + (i % 10) * 70);
        EXPECT_EQ(types[i].y, 35 + typeTitle + (i / 10) * 70);
        // The table maps an icon's handle to its symbol type. A drag starts from a handle, so both
        // must be in the same order as the icons, or another type would be added.
        EXPECT_EQ(p->typeTable[i].handle, types[i].handle);
        EXPECT_EQ(static_cast<void*>(p->typeTable[i].type), types[i].data);
    }
    EXPECT_EQ(types[24].label, "T25");
    EXPECT_EQ(iconsOf(p->classesMap)[0].flags & iconSelected, iconSelected);
    screenshot("palette-computer");
    // The comparison starts at the dialog's shell, one level above the form, and covers the whole
    // tree of widgets below it.
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("palette.txt"), XtParent(p->formDialog)));

    // Another class: the types are cleared first, the highlight moves.
    pickClass(p, "Printer");
    types = iconsOf(p->typesMap);
    // Generic, Laser and Inkjet. A count above three would mean that some of Computer's 25 types
    // were left in the widget.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].label, "Generic");
    EXPECT_EQ(types[1].label, "Laser");
    EXPECT_EQ(types[0].x, 35);
    classes = iconsOf(p->classesMap);
    EXPECT_EQ(classes[0].flags & iconSelected, 0);
    EXPECT_EQ(classes[1].flags & iconSelected, iconSelected);
}

// A map widget follows its scrolled window when that grows, but the size of the grid is its lower
// limit; below that, the window scrolls.
TEST_F(AddIconTest, GrownScrolledWindowsGrowTheirWidgetsNeverBelowTheGrid) {
    AddIcon* p = openPalette();
    ASSERT_NE(p, nullptr);
    Widget shell = XtParent(p->formDialog);
    auto size = [](Widget w) {
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        return std::make_pair(static_cast<int>(width), static_cast<int>(height));
    };
    XtVaSetValues(shell, XmNwidth, 1000, XmNheight, 900, nullptr);
    // The resize reaches the widgets through events, so the sizes are read only after the new
    // width has arrived.
    ASSERT_TRUE(pumpUntil([&] { return size(p->classesMap).first > 900; }, 5000));
    pumpPending();
    for (Widget map : {p->classesMap, p->typesMap}) {
        SCOPED_TRACE(XtName(map));
        // Six pixels less than its scrolled window, the window's frame.
        Widget window = XtParent(XtParent(map));
        // The width must match exactly. The height is only a lower bound, because a grid taller
        // than its window keeps its own height.
        EXPECT_EQ(size(map).first, size(window).first - 6);
        EXPECT_GE(size(map).second, size(window).second - 6);
    }
    // Narrower than the grid: the widgets keep the grid's size and scroll.
    XtVaSetValues(shell, XmNwidth, 400, XmNheight, 500, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return size(XtParent(XtParent(p->classesMap))).first < 450; }, 5000));
    pumpPending();
    // The shell is now 400 wide, less than the 710 of the ten columns, so the width stops at 710.
    EXPECT_EQ(size(p->classesMap).first, 710);
    EXPECT_EQ(size(p->typesMap).first, 710);
    EXPECT_GE(size(p->typesMap).second, 250);
}

// The palette must cope with a list in which no class can be shown as an icon: it opens, stays
// empty and says so.
TEST_F(AddIconTest, WithoutIconClassesThePaletteSaysSo) {
    delete symbolClasses;
    // Replaced before the palette is opened, since it reads the classes once. Link itself survives
    // the deletion of the old list, as the fixture owns it.
    symbolClasses = new SymbolClassList;
    symbolClasses->insert(made[1]);  // the connection class only
    AddIcon* p = openPalette();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(iconsOf(p->classesMap).empty());
    EXPECT_EQ(textOf(p->instructions), "No symbol classes available.");
    // Link has four types with its Generic one, yet the maximum is 0, so types of connection
    // classes do not count.
    EXPECT_EQ(p->maxTypeCount, 0);
}

// Closing the palette only unmanages it, and opening it again shows the same object. OK and Cancel
// also clear the chosen class's types, while the closing of all dialogs leaves them in place.
TEST_F(AddIconTest, OnePaletteThatClosingOnlyHides) {
    struct Case {
        const char* how;
        void (*close)(AddIcon*);
        bool typesCleared;
    };
    const Case cases[] = {
        {"OK", [](AddIcon* p) { p->okAction(); }, true},
        {"Cancel", [](AddIcon* p) { p->cancelAction(); }, true},
        {"a closing map", [](AddIcon*) { Dialog::closeAllDialogs(); }, false},
    };
    AddIcon* first = openPalette();
    ASSERT_NE(first, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        pickClass(first, "Printer");
        c.close(first);
        EXPECT_FALSE(XtIsManaged(first->formDialog));
        // Printer has three types, so 3 is the untouched state and 0 the cleared one.
        EXPECT_EQ(first->typeCount, c.typesCleared ? 0 : 3);
        EXPECT_EQ(iconsOf(first->typesMap).empty(), c.typesCleared);
        if (c.typesCleared) {
            EXPECT_EQ(textOf(first->instructions), "Select a class.");
        }
        // Classes registered later do not appear: the palette is not rebuilt.
        addClass("Later", 0, {"One"});
        AddIcon::open(topLevel(), 10);
        // The same pointer shows that the old palette is used again. The icon count below stays at
        // 2 in each round, although by the third one three more classes have been registered.
        EXPECT_EQ(AddIcon::addIcon, first);
        EXPECT_TRUE(XtIsManaged(first->formDialog));
        EXPECT_EQ(iconsOf(first->classesMap).size(), 2u);
    }
}

// With the variable set, open() returns without making a palette or leaving any widget of that
// name under the top level. AddIcon::addIcon can therefore be null after open(), which callers
// must allow for.
TEST_F(AddIconTest, UnattendedNothingIsBuilt) {
    setenv("ZRUNATTENDED", "", 1);
    AddIcon::open(topLevel(), 10);
    EXPECT_EQ(AddIcon::addIcon, nullptr);
    EXPECT_TRUE(dlgtest::named(topLevel(), "addIcon").empty());
}

// Follows one add from start to end. The drop draws a provisional icon, opens the description
// dialog and records the window, the type and the icon; endAdd() undoes all of it. A non-zero
// provisionalIcon is what blocks another add in between.
TEST_F(AddIconTest, ATypeDroppedOnASubmapWindowStartsTheAddOverAProvisionalIcon) {
    WindowStandIn* w = makeWindow(root);
    AddIcon* p = openPalette();
    ASSERT_NE(p, nullptr);
    pickClass(p, "Computer");
    // Index 3 is used for the expected type and for the drag, so the table and the icon dragged
    // must agree.
    SymbolType* type = p->typeTable[3].type;
    // Empties the log so that the counts below start with this drag.
    rescript();
    dragType(p, 3, w->map, 120, 90);

    std::vector<qzfake::Call> drawn = qzfake::callsTo("Main_win::addIcon");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].self, w->window);
    // The handle's position arguments are compared with the palette's own dropX and dropY, and
    // those in turn with the pointer position, where two pixels of difference are allowed.
    EXPECT_EQ(drawn[0].args, (std::vector<std::string>{ptr(type), "\"\"", "1", "262144", "0", std::to_string(p->dropX),
                                                       std::to_string(p->dropY), "null"}));
    EXPECT_NEAR(p->dropX, 120, 2);
    EXPECT_NEAR(p->dropY, 90, 2);
    std::vector<qzfake::Call> opened = describeDialogs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].args, (std::vector<std::string>{ptr(dialogShell), ptr(type), "11", ptr(p), ptr(root), "0",
                                                        "null", "null"}));
    EXPECT_EQ(p->describeDialog, opened[0].self);
    EXPECT_EQ(p->provisionalIcon, provisional);
    EXPECT_EQ(p->addWindow, w->window);
    EXPECT_EQ(p->typeBeingAdded, type);
    // chosenType is set for the drag itself. After the drop the type has moved to typeBeingAdded,
    // and a leftover here would look like a drag still under way.
    EXPECT_EQ(p->chosenType, nullptr);
    EXPECT_EQ(textOf(p->instructions), "Fill in semantic information.");

    // A second drag, even towards another window, is refused once.
    WindowStandIn* other = makeWindow(root, 760, 400);
    // The drop point is a good one, so the refusal comes from the add in progress alone. The
    // unchanged counts show that nothing was drawn or opened for it.
    dragType(p, 0, other->map, 50, 50);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Add in progress.  Cancel add first\n"}));
    EXPECT_EQ(describeDialogs().size(), 1u);
    EXPECT_EQ(qzfake::callsTo("Main_win::addIcon").size(), 1u);

    // OK on the palette hides it; the add goes on.
    p->okAction();
    EXPECT_EQ(p->provisionalIcon, provisional);
    // The end of the add removes the provisional icon and stops watching.
    p->endAdd();
    std::vector<qzfake::Call> removed = qzfake::callsTo("Main_win::removeSymbol");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].args, (std::vector<std::string>{std::to_string(provisional)}));
    EXPECT_EQ(qzfake::callsTo("Main_win::redraw").size(), 1u);
    EXPECT_EQ(p->provisionalIcon, 0);
    EXPECT_EQ(p->addWindow, nullptr);
    EXPECT_EQ(p->describeDialog, nullptr);
    // The add is over, so the window's destruction must find no callback of the palette left on
    // it; one still there would cancel a dialog that is no longer the palette's.
    XtDestroyWidget(w->shell);
    pumpPending();
    EXPECT_TRUE(qzfake::callsTo("AddDescribe::cancelAction").empty());
}

// Two kinds of drop add nothing. One that ends on the palette's own map widgets is dropped
// silently, any other place without an open submap brings up a message. Both must leave the
// palette ready for the next drag, which the last lines try.
TEST_F(AddIconTest, DropsThatAddNothing) {
    WindowStandIn* closed = makeWindow(root);
    closed->open = false;
    WindowStandIn* plain = makeWindow(root, 760, 400);
    // A map widget no window made (the legend's, say) names no window.
    XtVaSetValues(plain->map, "fromMainWin", False, nullptr);
    AddIcon* p = openPalette();
    ASSERT_NE(p, nullptr);
    pickClass(p, "Computer");
    struct Case {
        const char* where;
        Widget target;
        bool refused;  // the 178 box
    };
    const Case cases[] = {
        {"the classes widget", p->classesMap, false},
        {"the types widget", p->typesMap, false},
        {"a window without a submap", closed->map, true},
        {"a map widget of no window", plain->map, true},
        {"the palette's instruction text", p->instructions, true},
    };
    // The texts of the boxes are collected over the whole test, so the expected number carries on
    // from round to round.
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The point is close to the corner so that it lies inside even a low widget such as the
        // instruction text.
        dragType(p, 1, c.target, 20, 10);
        if (c.refused) {
            ASSERT_TRUE(boxesSeen(++boxes));
            EXPECT_EQ(boxTexts().back(), "The symbol was not dropped in an open submap window.");
        } else {
            // A silent drop gives nothing to wait for; events are worked off first, so that a box
            // brought up by mistake would be counted.
            settle();
            EXPECT_EQ(boxTexts().size(), boxes);
        }
        EXPECT_TRUE(describeDialogs().empty());
        EXPECT_TRUE(qzfake::callsTo("Main_win::addIcon").empty());
        EXPECT_EQ(p->provisionalIcon, 0);
        EXPECT_EQ(p->chosenType, nullptr);
    }
    // The next drag works.
    WindowStandIn* good = makeWindow(root, 760, 700);
    dragType(p, 1, good->map, 60, 60);
    EXPECT_EQ(describeDialogs().size(), 1u);
    EXPECT_EQ(p->addWindow, good->window);
}

// The palette watches the window of the current add. Its destruction cancels the description
// dialog, ends the add and drops the query under way, without a call to the window that is going.
// The first window belongs to a finished add, and its end must change nothing.
TEST_F(AddIconTest, TheWindowDestroyedDuringTheAddCancelsIt) {
    WindowStandIn* first = makeWindow(root);
    AddIcon* p = addOn(first);
    ASSERT_NE(p, nullptr);
    p->endAdd();
    // The next add is on another window: only that one is watched.
    WindowStandIn* second = makeWindow(root, 760, 400);
    dragType(p, 0, second->map, 40, 40);
    ASSERT_EQ(p->addWindow, second->window);
    App* asked = addApp("Verifier", false);
    FieldBindList entered;
    // Leaves a query waiting with its timer armed, so that the cancel below has something to clean
    // up.
    ASSERT_EQ(p->queryApplication(asked, &entered, &entered), 0);
    rescript();

    XtDestroyWidget(first->shell);
    pumpPending();
    EXPECT_TRUE(qzfake::callsTo("AddDescribe::cancelAction").empty());
    EXPECT_EQ(p->addWindow, second->window);

    // Kept beforehand, because the palette clears its own pointer while the window is destroyed.
    void* dialog = p->describeDialog;
    XtDestroyWidget(second->shell);
    pumpPending();
    std::vector<qzfake::Call> cancelled = qzfake::callsTo("AddDescribe::cancelAction");
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].self, dialog);
    // The add is over without touching the window that went.
    EXPECT_EQ(p->provisionalIcon, 0);
    EXPECT_EQ(p->addWindow, nullptr);
    EXPECT_EQ(p->describeDialog, nullptr);
    EXPECT_TRUE(qzfake::callsTo("Main_win::removeSymbol").empty());
    // So is its query.
    EXPECT_EQ(qzfake::callsTo("XTimer::remove").size(), 1u);
    EXPECT_EQ(AddIcon::verify, nullptr);
    EXPECT_EQ(p->queryTimer, nullptr);

    // And the palette takes the next drag.
    WindowStandIn* third = makeWindow(root, 760, 700);
    dragType(p, 0, third->map, 40, 40);
    EXPECT_EQ(p->addWindow, third->window);
    EXPECT_TRUE(boxTexts().empty());
}

// ---- creating the object ------------------------------------------------------

class CreateObjectTest : public AddIconTest {
protected:
    // The base's SetUp has already called script() once, before action was made. That does no
    // harm: the handler reads the member when it is called, not when it is installed.
    void SetUp() override {
        AddIconTest::SetUp();
        if (HasFatalFailure()) return;
        told = addApp("Told", true);
        untold = addApp("Untold", false);
        action = new Action;
        action->name_ = strdup("Run");
        script();
    }
    // The application knows its action, and the action applies.
    void script() override {
        AddIconTest::script();
        qzfake::onCall<Action*, const char*>("App::findAction", [this](const void*, const char* name) {
            // The name is checked for null first, since strcmp may not be given a null pointer.
            // Any name but "Run" is unknown to the application.
            return name != nullptr && strcmp(name, "Run") == 0 ? action : nullptr;
        });
        qzfake::onCall<bool, Map*, const QZwObjectIdList*, unsigned int>(
            "Action::isApplicable", [](const void*, Map*, const QZwObjectIdList*, unsigned int) { return true; });
    }
    void TearDown() override {
        // The name was made with strdup, so it is freed here and the pointer cleared before the
        // Action is deleted.
        free(action->name_);
        action->name_ = nullptr;
        delete action;
        AddIconTest::TearDown();
    }

    // Returns the first symbol of that object on the root submap. It gives null when the object,
    // the submap's symbols or a matching symbol is missing, and it does not look for a second one.
    MapSymbol* onlySymbolOf(const char* selectionName) {
        MapObject* o = map->findMapObjectBySelectionName(selectionName);
        if (o == nullptr) return nullptr;
        MapSymbolList* symbols = root->symbols();
        if (symbols == nullptr) return nullptr;
        MapSymbolListIter it(symbols);
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (s->mapObject() == o) return s;
        return nullptr;
    }

    App* told = nullptr;
    App* untold = nullptr;
    Action* action = nullptr;
};

// createObject makes the object and its symbol on the window's submap, at the drop point kept from
// the drag. It then puts the given applications on the symbol and tells the interested one about
// it.
TEST_F(CreateObjectTest, OkCreatesTheObjectAndSymbolAndTellsTheInterestedApplications) {
    WindowStandIn* w = makeWindow(root);
    AddIcon* p = addOn(w, 4, 150, 100);
    ASSERT_NE(p, nullptr);
    // Read while the add is in progress, to compare it with the type passed to the window.
    SymbolType* type = p->typeBeingAdded;
    SimpleAppList symbolApps;
    symbolApps.insert(told);
    rescript();
    // The second number after the label asks for execute behaviour. It is 0 here, so the symbol
    // must not be executable; the next test passes 1.
    p->createObject("router-1", "in the basement", "Router One", 1, 0, nullptr, &symbolApps, nullptr, nullptr, nullptr,
                    targetChoiceUnset);

    std::vector<qzfake::Call> created = qzfake::callsTo("Main_win::createIconSymbol");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args[0], ptr(type));
    EXPECT_EQ(created[0].args[1], "\"Router One\"");
    EXPECT_EQ(created[0].args[4], "\"router-1\"");
    EXPECT_EQ(created[0].args[5], "\"in the basement\"");
    MapSymbol* s = onlySymbolOf("router-1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->label(), std::string("Router One"));
    EXPECT_EQ(s->xCoord(), p->dropX);
    EXPECT_EQ(s->yCoord(), p->dropY);
    EXPECT_FALSE(s->isLabelDisplayed());
    EXPECT_TRUE(s->hasApp(told));
    EXPECT_FALSE(s->hasApp(untold));
    EXPECT_FALSE(s->hasExecuteBehavior());

    std::vector<qzfake::Call> events = qzfake::callsTo("App::sendConfirmAddSymbol");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].self, told);
    // The window is busy around the creation.
    std::vector<qzfake::Call> busy = qzfake::callsTo("Main_win::setBusy");
    ASSERT_EQ(busy.size(), 2u);
    // Busy is turned on before the creation and off after it. The pair has to stay balanced, or
    // the window would remain busy.
    EXPECT_EQ(busy[0].args[0], "1");
    EXPECT_EQ(busy[1].args[0], "0");
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
}

// The choice alone decides the targets of an executable symbol: none, the new object itself or the
// given list. The list is passed in every case, so a case that expects no targets also shows that
// the list is ignored there.
TEST_F(CreateObjectTest, ExecuteBehaviourByTargetChoice) {
    MapObject* target1 = object("target-1");
    MapObject* target2 = object("target-2");
    QZwObjectId listed[] = {target1->objectId(), target2->objectId()};
    // Points into the array above instead of copying it, so the array must live as long as the
    // list is in use.
    QZwObjectIdList given{2, listed};
    struct Case {
        const char* name;
        int choice;
        bool withAction;
        int targets;  // -1: the object itself
        bool refused;
    };
    // In the last case there is no action to run. The symbol is still created, but without execute
    // behaviour, and the user is told.
    const Case cases[] = {
        {"unset counts as None", targetChoiceUnset, true, 0, false},
        {"None", targetChoiceNone, true, 0, false},
        {"Self", targetChoiceSelf, true, -1, false},
        {"Create List", targetChoiceList, true, 2, false},
        {"no application action", targetChoiceNone, false, 0, true},
    };
    WindowStandIn* w = makeWindow(root);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round drops 60 pixels further right: x runs 60, 120, 180, 240, 300, all inside the
        // window's width of 400, so no drop falls on the place of an earlier one.
        AddIcon* p = addOn(w, 0, 60 + 60 * n, 60);
        ASSERT_NE(p, nullptr);
        rescript();
        std::string name = "exec-" + std::to_string(n++);
        p->createObject(name.c_str(), nullptr, "x", 0, 1, nullptr, nullptr, told, c.withAction ? action : nullptr,
                        &given, c.choice);
        MapSymbol* s = onlySymbolOf(name.c_str());
        ASSERT_NE(s, nullptr);
        std::vector<qzfake::Call> errors = qzfake::callsTo("Main_win::showError");
        if (c.refused) {
            EXPECT_FALSE(s->hasExecuteBehavior());
            ASSERT_EQ(errors.size(), 1u);
            // Only the start of the message is compared, so the rest of its wording is free to
            // differ.
            EXPECT_NE(errors[0].args[0].find("Your object has been added but is NOT represented\nby an executable"),
                      std::string::npos)
                << errors[0].args[0];
        } else {
            EXPECT_TRUE(errors.empty());
            ASSERT_TRUE(s->hasExecuteBehavior());
            EXPECT_EQ(s->executableAction(), std::string("Run"));
            EXPECT_EQ(s->executableApp(), std::string("Told"));
            const ExecInfo* exec = s->executable();
            if (c.targets < 0) {
                ASSERT_EQ(exec->numTargets, 1u);
                // The object's id exists only once the object has been made, so the target can be
                // filled in no earlier than after the creation.
                EXPECT_EQ(exec->targets[0], s->objectId());
            } else {
                ASSERT_EQ(exec->numTargets, static_cast<unsigned int>(c.targets));
                for (int i = 0; i < c.targets; ++i) EXPECT_EQ(exec->targets[i], listed[i]);
            }
        }
        // Without this the next round's drag would be refused, since an add would still be in
        // progress.
        p->endAdd();
    }
}

// When the window makes no symbol, createObject stops quietly: no event and no message, even
// though execute behaviour was asked for. The add itself stays open until endAdd().
TEST_F(CreateObjectTest, NoSymbolNoEventNoMessageAndTheAddStillEnds) {
    WindowStandIn* w = makeWindow(root);
    AddIcon* p = addOn(w);
    ASSERT_NE(p, nullptr);
    refuseCreation = true;
    rescript();
    p->createObject("nothing", nullptr, "x", 0, 1, nullptr, nullptr, told, action, nullptr, targetChoiceSelf);
    EXPECT_TRUE(qzfake::callsTo("App::sendConfirmAddSymbol").empty());
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
    // Two calls, as for a successful creation: busy is also turned off on the way out of a
    // failure.
    EXPECT_EQ(qzfake::callsTo("Main_win::setBusy").size(), 2u);
    EXPECT_EQ(map->findMapObjectBySelectionName("nothing"), nullptr);
    p->endAdd();
    EXPECT_EQ(qzfake::callsTo("Main_win::removeSymbol").size(), 1u);
}

// A new object below an unmanaged parent may start unmanaged too, depending on its type's name.
// The name is compared with "Cards" as text: "Computer" is greater because "o" follows "a" in the
// second place, and "Bus" is smaller by its first letter.
TEST_F(CreateObjectTest, BelowAnUnmanagedParentTypesAfterCardsStartUnmanaged) {
    MapObject* parent = object("parent");
    Submap* child = childOf(parent, "Inside");
    ASSERT_NE(child, nullptr);
    MapObjectList parents;
    // The parent is unmanaged before any object is added, so each new object meets that state at
    // its creation.
    parents.insert(parent);
    ASSERT_EQ(created([&] { return map->unmanageMapObjects(&parents); }), 0);
    ASSERT_TRUE(parent->isUnmanaged());
    // "Computer:…" sorts after "Cards", "Bus:…" before it.
    SymbolClass* bus = addClass("Bus", 0, {"Segment"});
    struct Case {
        SymbolClass* symbolClass;
        const char* selectionName;
        bool unmanaged;
    };
    const Case cases[] = {{computer, "after-cards", true}, {bus, "before-cards", false}};
    // The window shows the child submap and not the root, which is what places the new objects
    // below the unmanaged parent.
    WindowStandIn* w = makeWindow(child);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectionName);
        // The first round builds the palette and the second gets the same one, which is why Bus
        // was registered before the loop.
        AddIcon* p = openPalette();
        ASSERT_NE(p, nullptr);
        pickClass(p, c.symbolClass->name());
        dragType(p, 0, w->map, 80, 80);
        ASSERT_NE(p->provisionalIcon, 0);
        // No applications, action or targets are passed, so nothing but the parent and the type
        // can affect the managed state.
        p->createObject(c.selectionName, nullptr, "x", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        MapObject* o = map->findMapObjectBySelectionName(c.selectionName);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->isUnmanaged(), c.unmanaged);
        p->endAdd();
    }
}

// ---- the query of an add ------------------------------------------------------

TEST_F(AddIconTest, TheQueryGoesToTheChosenApplicationAndOnlyItsAnswerCounts) {
    // A query has two possible ends, the asked application's answer or the time-out, and the
    // description dialog must hear exactly one of them. AddIcon::verify points to the palette
    // while it waits; once it is null, further answers are ignored.
    WindowStandIn* w = makeWindow(root);
    App* asked = addApp("Asked", false);
    App* other = addApp("Other", false);
    FieldBindList capabilities, entered;
    QZwFieldBindList answer{0, nullptr};
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture: the applications and the values
        // are passed in, and the palette is reached through AddIcon::addIcon.
        void (*answer)(AddIconTest*, App* asked, App* other, QZwFieldBindList* values);
        bool answered;  // the description dialog heard the application
        bool timedOut;
    };
    const Case cases[] = {
        {"answered",
         [](AddIconTest*, App* a, App*, QZwFieldBindList* v) { AddIcon::verifyReply(a, v, 1, 1, "fine"); }, true,
         false},
        {"answered by another application, then timed out",
         [](AddIconTest*, App* a, App* o, QZwFieldBindList* v) {
             AddIcon::verifyReply(o, v, 1, 0, "not asked");
             // An answer from the wrong application must leave the query waiting, and the dialog
             // must not have heard it.
             EXPECT_EQ(AddIcon::verify, AddIcon::addIcon);
             EXPECT_TRUE(qzfake::callsTo("AddDescribe::verifyReply").empty());
             (void)a;
             AddIcon::queryTimeoutCB(AddIcon::addIcon, nullptr);
         },
         false, true},
        {"timed out, answered late",
         [](AddIconTest*, App* a, App*, QZwFieldBindList* v) {
             // The callback is run with a timer id here and with null in the case above; both ways
             // have to end the query.
             XtIntervalId id = 42;
             AddIcon::queryTimeoutCB(AddIcon::addIcon, &id);
             // The time-out has already cleared AddIcon::verify, so this finds nobody waiting. The
             // single call expected below would be two if it got through.
             AddIcon::verifyReply(a, v, 1, 1, "late");
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddIcon* p = addOn(w);
        ASSERT_NE(p, nullptr);
        rescript();
        // Returns 0 once the query is sent and the timer armed. The answer arrives later through
        // the static verifyReply.
        ASSERT_EQ(p->queryApplication(asked, &capabilities, &entered), 0);
        std::vector<qzfake::Call> sent = qzfake::callsTo("App::sendQueryAddSymbol");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].self, asked);
        std::vector<qzfake::Call> armed = qzfake::callsTo("XTimer::add");
        ASSERT_EQ(armed.size(), 1u);
        EXPECT_EQ(armed[0].args[0], "120");
        EXPECT_EQ(AddIcon::verify, p);
        EXPECT_EQ(p->queriedApp, asked);

        c.answer(this, asked, other, &answer);
        std::vector<qzfake::Call> heard = qzfake::callsTo("AddDescribe::verifyReply");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].self, p->describeDialog);
        // The time-out also names the application that was asked, so the dialog can match it to
        // its open attribute dialog.
        EXPECT_EQ(heard[0].args[0], ptr(asked));
        if (c.answered) {
            EXPECT_EQ(heard[0].args[2], "\"fine\"");
            EXPECT_EQ(heard[0].args[3], "1");
            EXPECT_EQ(heard[0].args[4], "1");
            // An answer has to remove the timer, or it would run out later and report a time-out
            // for a finished query.
            EXPECT_EQ(qzfake::callsTo("XTimer::remove").size(), 1u);
        }
        if (c.timedOut) {
            // A time-out looks like an invalid answer: no values, a fixed message, and both flags
            // 0.
            EXPECT_EQ(heard[0].args[1], "null");
            EXPECT_EQ(heard[0].args[2], "\"Application didn't respond\"");
            EXPECT_EQ(heard[0].args[3], "0");
            EXPECT_EQ(heard[0].args[4], "0");
        }
        // All three are cleared whichever way the query ended, so the next round can send a new
        // one.
        EXPECT_EQ(AddIcon::verify, nullptr);
        EXPECT_EQ(p->queryTimer, nullptr);
        EXPECT_EQ(p->queriedApp, nullptr);
        p->endAdd();
    }
    // Without a submap in the add window there is nobody to ask about.
    AddIcon* p = addOn(w);
    ASSERT_NE(p, nullptr);
    // Closed only after the add has begun, because a drop on a window without a submap would not
    // have started one.
    w->open = false;
    rescript();
    // The refusal comes back to the caller at once. Nothing is sent and AddIcon::verify stays
    // null, so no later answer is expected.
    EXPECT_EQ(p->queryApplication(asked, &capabilities, &entered), -1);
    EXPECT_TRUE(qzfake::callsTo("App::sendQueryAddSymbol").empty());
    EXPECT_EQ(AddIcon::verify, nullptr);
}

}  // namespace
