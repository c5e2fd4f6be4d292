// The locate dialogs whose criterion is picked from icons, on a real map:
// the row of status icons and the grids of symbol classes and their types,
// picked by clicks on the icons (XTest), rubber bands refused, and Apply
// searching once per choice.
#include "LocateStage.h"

#include <string.h>

#include <algorithm>

#include "widgets/Qzmap.h"

namespace {

using locatestage::LocateStage;

class Pictures : public LocateStage {
protected:
    void SetUp() override {
        LocateStage::SetUp();
        if (HasFatalFailure()) return;
        savedClasses = symbolClasses;
        symbolClasses = &classes;
    }
    void TearDown() override {
        LocateStage::TearDown();
        symbolClasses = savedClasses;
        SymbolClassListIter it(classes);
        for (SymbolClass* c = it++; c != nullptr; c = it++) delete c;
        classes.clear();
    }
    // A registered class: an icon class with its "Generic" type and the
    // named ones, a connection class, or (types false) a class without types.
    SymbolClass* addClass(const std::string& name, int variety, std::vector<std::string> types = {},
                          bool withTypes = true) {
        auto* c = new SymbolClass(name.c_str(), nullptr);
        if (withTypes) c->setVariety(variety);
        for (const std::string& t : types) c->addType(new SymbolType(t.c_str(), c, variety, 0));
        classes.insert(c);
        return c;
    }
    SymbolType* typeOf(SymbolClass* c, const char* name) {
        SymbolListIter it(c->typeList());
        for (SymbolType* t = it++; t != nullptr; t = it++)
            if (strcmp(t->name(), name) == 0) return t;
        return nullptr;
    }
    // A click on the icon at (x, y) of the map widget; the widget tells of
    // it once its double-click delay has passed: until done holds.
    void pickAt(Widget map, int x, int y, const std::function<bool()>& done) {
        ASSERT_TRUE(waitViewable(map));
        // Two clicks closer than this are a double click.
        settle(static_cast<int>(XtGetMultiClickTime(display())) + 100);
        Position rx = 0, ry = 0;
        XtTranslateCoords(map, static_cast<Position>(x), static_cast<Position>(y), &rx, &ry);
        click(rx, ry);
        pumpUntil(done, 3000);
    }
    // A rubber band over n icons, as the widget reports it.
    static void rubberBand(Widget map, int n) {
        QzmapSelectCallbackStruct cb;
        cb.reason = XmCR_MULTIPLE_SELECT;
        cb.count = n;
        cb.slots = reinterpret_cast<int*>(XtCalloc(static_cast<Cardinal>(n > 0 ? n : 1), sizeof(int)));
        cb.userDatas = reinterpret_cast<XtPointer*>(XtCalloc(static_cast<Cardinal>(n > 0 ? n : 1), sizeof(XtPointer)));
        XtCallCallbacks(map, "multipleSelectionCallback", &cb);
    }
    void apply(Locate* d) {
        press(d->applyButton);
        pumpUntil([&] { return message(d) != "Searching..."; }, 3000);
    }
    std::string instructions(LocateUsingType* d) {
        char* s = XmTextGetString(d->instructionsText);
        std::string out = s != nullptr ? s : "";
        XtFree(s);
        return out;
    }
    static Dimension heightOf(Widget w) {
        Dimension h = 0;
        XtVaGetValues(w, XmNheight, &h, nullptr);
        return h;
    }
    static Dimension widthOf(Widget w) {
        Dimension v = 0;
        XtVaGetValues(w, XmNwidth, &v, nullptr);
        return v;
    }

    SymbolClassList classes;
    SymbolClassList* savedClasses = nullptr;
};

// ---- by status ---------------------------------------------------------------------------

TEST_F(Pictures, EachStatusIconFindsTheSymbolsOfItsStatus) {
    const struct {
        int status;
        int x;
        const char* label;
    } icons[] = {{1, 50, "Unknown"}, {2, 150, "Normal/Up"}, {3, 250, "Marginal"}, {4, 350, "Critical/Down"},
                 {5, 450, "Unmanaged"}, {6, 550, "Acknowledge"}, {7, 650, "User1"}, {8, 750, "User2"},
                 {9, 850, "Unreachable"}};
    for (const auto& i : icons) {
        MapObject* o = object((std::string("s") + std::to_string(i.status)).c_str());
        ASSERT_NE(o, nullptr);
        icon(root, o, i.label, nullptr, i.status);
    }
    auto* d = static_cast<LocateUsingStatus*>(newLocateUsingStatus(dialogShell, 32, map));
    ASSERT_NE(d, nullptr);
    waitUp(d);
    EXPECT_EQ(widthOf(d->statusMap), 900);
    EXPECT_EQ(heightOf(d->statusMap), 80);
    EXPECT_FALSE(sensitive(d->applyButton));
    for (const auto& i : icons) {
        pickAt(d->statusMap, i.x, 30, [&] { return d->selectedStatus == i.status; });
        ASSERT_EQ(d->selectedStatus, i.status) << i.label;
        EXPECT_TRUE(sensitive(d->applyButton)) << i.label;
        apply(d);
        std::vector<std::string> got = entries(d);
        ASSERT_EQ(got.size(), 1u) << i.label;
        EXPECT_EQ(got[0], std::string("s") + std::to_string(i.status) + "  [ " + root->name() + " : " + i.label + " ]");
        EXPECT_FALSE(sensitive(d->applyButton)) << "searched once per choice";
    }
    EXPECT_TRUE(treeMatchesGolden(locatestage::golden("by_status.txt"), XtParent(d->formDialog)));
    screenshot();
}

TEST_F(Pictures, AStatusSearchedAgainNeedsAPickAndARubberBandIsRefused) {
    MapObject* o = object("ack");
    ASSERT_NE(o, nullptr);
    icon(root, o, "A", nullptr, 6);
    auto* d = static_cast<LocateUsingStatus*>(newLocateUsingStatus(dialogShell, 32, map));
    ASSERT_NE(d, nullptr);
    waitUp(d);
    answerErrors();
    pickAt(d->statusMap, 550, 30, [&] { return sensitive(d->applyButton); });
    apply(d);
    ASSERT_EQ(entries(d).size(), 1u);
    // Return-like repeats of the same choice search nothing more.
    d->setMessage("kept?");
    d->locate();
    EXPECT_EQ(message(d), "");
    EXPECT_EQ(entries(d).size(), 1u);
    pickAt(d->statusMap, 550, 30, [&] { return sensitive(d->applyButton); });
    EXPECT_TRUE(sensitive(d->applyButton)) << "picking the same icon again allows a new search";

    rubberBand(d->statusMap, 2);
    ASSERT_TRUE(boxesAnswered(1));
    EXPECT_EQ(boxTexts[0], "Only 1 status state may be selected.");
    EXPECT_FALSE(sensitive(d->applyButton));
    EXPECT_EQ(d->selectedIcon, -1);
    rubberBand(d->statusMap, 0);  // an empty band: no box, the choice still dropped
    settle();
    EXPECT_EQ(boxTexts.size(), 1u);
}

// ---- by type ------------------------------------------------------------------------------

TEST_F(Pictures, TheClassGridCountsEveryClassButShowsOnlyIconClasses) {
    for (int i = 0; i < 25; ++i) addClass("C" + std::to_string(i), i % 5 == 4 ? 1 : 0);  // 5 connection classes
    auto* d = static_cast<LocateUsingType*>(newLocateUsingType(dialogShell, 30, map));
    ASSERT_NE(d, nullptr);
    waitUp(d);
    EXPECT_EQ(d->classCount, 25);
    EXPECT_EQ(widthOf(d->classMap), 810);
    EXPECT_EQ(heightOf(d->classMap), 250);
    int x = 0, y = 0;
    LocateUsingType::gridPosition(10, &x, &y);
    EXPECT_EQ(x, 35);
    EXPECT_EQ(y, 120);
    const struct {
        int count, height;
    } heights[] = {{0, 90}, {9, 90}, {10, 170}, {25, 250}};
    for (const auto& h : heights) EXPECT_EQ(LocateUsingType::gridHeight(h.count), h.height) << h.count;
    EXPECT_EQ(instructions(d), "Select a symbol class.");
    // The fifth placed icon is class C5: C4 is a connection class.
    pickAt(d->classMap, 35 + 4 * 70, 50, [&] { return d->selectedClass != nullptr; });
    ASSERT_NE(d->selectedClass, nullptr);
    EXPECT_STREQ(d->selectedClass->name(), "C5");
    // A rubber band over classes chooses nothing and asks nothing.
    answerErrors();
    rubberBand(d->classMap, 3);
    settle();
    EXPECT_STREQ(d->selectedClass->name(), "C5");
    EXPECT_TRUE(boxTexts.empty());
}

TEST_F(Pictures, ClassesThenTypesThenOneSearchPerChoice) {
    SymbolClass* net = addClass("Net", 0, {"Router", "Hub"});
    addClass("Empty", 0, {}, false);
    SymbolType* routerType = typeOf(net, "Router");
    SymbolType* hubType = typeOf(net, "Hub");
    ASSERT_TRUE(routerType && hubType);
    MapObject* r = object("r1");
    MapObject* h = object("h1");
    ASSERT_TRUE(r && h);
    icon(root, r, "R", routerType);
    icon(root, h, "H", hubType);

    auto* d = static_cast<LocateUsingType*>(newLocateUsingType(dialogShell, 30, map));
    ASSERT_NE(d, nullptr);
    waitUp(d);
    answerErrors();
    pickAt(d->classMap, 35, 50, [&] { return d->selectedClass != nullptr; });  // Net
    ASSERT_EQ(d->selectedClass, net);
    EXPECT_EQ(d->typeCount, 3);   // Generic, Router, Hub
    EXPECT_EQ(instructions(d), "Select a symbol subclass.");
    char* title = nullptr;
    XtVaGetValues(d->typeMap, "mapTitle", &title, nullptr);
    EXPECT_STREQ(title, "Symbol Subclasses for Class Net:");
    EXPECT_FALSE(sensitive(d->applyButton));

    const struct {
        int index;
        SymbolType* type;
        const char* found;
    } picks[] = {{1, routerType, "r1"}, {2, hubType, "h1"}};
    for (const auto& p : picks) {
        int x = 0, y = 0;
        LocateUsingType::gridPosition(p.index, &x, &y);
        pickAt(d->typeMap, x, y, [&] { return d->selectedType == p.type; });
        ASSERT_EQ(d->selectedType, p.type);
        EXPECT_EQ(instructions(d), "Press Apply to locate.");
        EXPECT_TRUE(sensitive(d->applyButton));
        apply(d);
        std::vector<std::string> got = entries(d);
        ASSERT_EQ(got.size(), 1u) << p.found;
        EXPECT_EQ(got[0].substr(0, got[0].find(' ')), p.found);
        EXPECT_FALSE(sensitive(d->applyButton));
        EXPECT_EQ(instructions(d), "Select a symbol class.") << "although the class stays chosen";
        EXPECT_EQ(d->selectedClass, net);
    }
    EXPECT_TRUE(treeMatchesGolden(locatestage::golden("by_type.txt"), XtParent(d->formDialog)));
    screenshot();

    // A rubber band over types drops the type.
    rubberBand(d->typeMap, 2);
    ASSERT_TRUE(boxesAnswered(1));
    EXPECT_EQ(boxTexts[0], "Only one symbol type may be selected.");
    EXPECT_EQ(d->selectedType, nullptr);
    EXPECT_FALSE(sensitive(d->applyButton));

    // A class without types is told and leaves the type grid empty.
    pickAt(d->classMap, 35 + 70, 50, [&] { return boxTexts.size() >= 2; });
    ASSERT_TRUE(boxesAnswered(2));
    EXPECT_EQ(boxTexts[1], "No symbol subclasses for class Empty. Select another class.");
    EXPECT_EQ(instructions(d), "Select another symbol class.");
    EXPECT_EQ(d->typeCount, 0);
    EXPECT_EQ(d->selectedType, nullptr);
    EXPECT_FALSE(sensitive(d->applyButton));
}

}  // namespace
