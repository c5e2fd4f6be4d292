// The change symbol type dialog over a real map and registered symbol
// classes: the class field (icon classes only, ten to a row), the highlight
// states of class and type icons through choices, OK with and without a
// change, the merge warning, a symbol removed meanwhile, the refusal for
// connections and the fitting of the fields to their windows.
#include "SymdescStage.h"

#include "mapwidget/MapWidgetP.h"
#include "model/Globals.h"
#include "model/Snapshot.h"
#include "objdialogs/ChangeType.h"

namespace {

using symdesctest::SymdescStage;

// A copy of one icon in a field. The data pointer is the SymbolClass or SymbolType the icon stands
// for, and state holds the two highlight bits: 0 plain, 1 chosen, 2 present, 3 both.
struct Icon {
    void* data;
    int x, y, state;
    std::string label;
};

// Runs the dialog against a private set of symbol classes put in place of the global one. The
// usual path is open(), click() on a class and then on a type, and pressOk(); the results are read
// from the icons' states, the dialog's fields and the symbol.
class ChangeTypeTest : public SymdescStage {
protected:
    void SetUp() override {
        SymdescStage::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before the stage is used.
        if (HasFatalFailure()) return;
        // The global pointer is kept for TearDown and aimed at the fixture's own list, so the
        // dialogs see exactly the classes built below.
        savedClasses = symbolClasses;
        symbolClasses = &classes;
        // 25 icon classes with three types each, and two connection classes
        // among them; the first class has a fourth type.
        for (int i = 0; i < 27; ++i) {
            char name[16];
            // Indexes 3 and 20 are connections, which leaves 25 of the 27 for iconClasses. The
            // names keep the loop's index, so after the first gap the two drift apart:
            // iconClasses[3] is C04.
            bool connection = i == 3 || i == 20;
            snprintf(name, sizeof name, connection ? "Line%02d" : "C%02d", i);
            auto* c = new SymbolClass(name, nullptr);
            c->shape_ = connection ? 0 : -1;
            c->variety_ = connection ? 1 : 0;
            for (const char* t : {"T0", "T1", "T2"}) c->addType(new SymbolType(t, c, connection ? 1 : 0, 0));
            // The fourth type makes this the largest class, and the dialog's maxSubclassCount is
            // checked against it.
            if (i == 0) c->addType(new SymbolType("T3", c, 0, 0));
            addSymbolClass(&classes, c);
            if (!connection) iconClasses.push_back(c);
        }
        first = iconClasses[0];
        second = iconClasses[1];
        MapObject* o = object("box");
        symbol = created([&] {
            // The symbol starts as type T1 of class C00, index 1, so the present type is neither
            // the first nor the last icon of its field.
            return root->createIconSymbol(nullptr, o, typeOf(first, 1), "box", 0u, 2, sourceSymbol, nullptr, nullptr);
        });
        ASSERT_NE(symbol, nullptr);
    }
    void TearDown() override {
        // Open dialogs point to the test's classes, so they close while that list is still the
        // global one.
        closeDialogs();
        symbolClasses = savedClasses;
        // The stage goes before the classes are deleted, because the symbol on its map still
        // refers to one of their types.
        SymdescStage::TearDown();
        SymbolClassListIter it(classes);
        // Pointers are collected, the list is emptied and the classes are deleted last, so neither
        // the iterator nor the list meets a deleted class.
        std::vector<SymbolClass*> all;
        for (SymbolClass* c = it++; c != nullptr; c = it++) all.push_back(c);
        classes.clear();
        for (SymbolClass* c : all) delete c;
    }

    // The index counts from 0 in the order the types were added: typeOf(second, 2) is C01:T2.
    static SymbolType* typeOf(SymbolClass* c, int n) {
        SymbolListIter it(c->typeList());
        return it[n];
    }
    ChangeType* open() {
        // Builds the dialog directly rather than through changeIconType(), and always for the
        // fixture's symbol. A dialog the test leaves open is closed in TearDown.
        auto* d = new ChangeType(topLevel(), 19, symbol);
        pumpPending();
        return d;
    }
    // The field's icons in slot order.
    static std::vector<Icon> icons(Widget map) {
        std::vector<Icon> out;
        MapW mw = mapOf(map);
        for (int i = 0; i < mw->map.iconCount; ++i)
            if (IconC* ic = mw->map.icons[i])
                out.push_back(Icon{ic->userData, ic->x, ic->y, ic->flags & 3, ic->label != nullptr ? ic->label : ""});
        return out;
    }
    // Gives -1 when no icon carries the pointer, a value that the two state bits cannot produce.
    static int stateOf(Widget map, void* data) {
        for (const Icon& i : icons(map))
            if (i.data == data) return i.state;
        return -1;
    }
    // The states of the shown types, in order.
    static std::vector<int> typeStates(ChangeType* d) {
        std::vector<int> out;
        for (const Icon& i : icons(d->subclassesMap)) out.push_back(i.state);
        return out;
    }
    static int handleOf(Widget map, void* data) {
        MapW mw = mapOf(map);
        // A handle is the icon bit plus the slot number counted from 1: slot 0 gives mwIconBit +
        // 1. An unknown pointer gives -1, the handle a click beside the icons has.
        for (int i = 0; i < mw->map.iconCount; ++i)
            if (mw->map.icons[i] != nullptr && mw->map.icons[i]->userData == data) return static_cast<int>(mwIconBit) + i + 1;
        return -1;
    }
    // A click on the icon of that class or type, as the field reports it.
    void click(Widget map, void* data) {
        // The structure starts zeroed and gets just the reason, the handle and the user data. A
        // pointer that is not in the field would therefore arrive as a miss with that user data.
        QzmapSelectCallbackStruct cb{};
        cb.reason = XmCR_SINGLE_SELECT;
        cb.handle = handleOf(map, data);
        cb.userData = data;
        XtCallCallbacks(map, "singleSelectionCallback", &cb);
        pumpPending();
    }
    static std::string title(Widget map) { return mapOf(map)->map.mapTitle != nullptr ? mapOf(map)->map.mapTitle : ""; }

    // Referred to by the global symbolClasses between SetUp and TearDown. It owns nothing by
    // itself: TearDown deletes the classes.
    SymbolClassList classes;
    SymbolClassList* savedClasses = nullptr;
    std::vector<SymbolClass*> iconClasses;
    SymbolClass* first = nullptr;
    SymbolClass* second = nullptr;
    // The symbol being changed, on the root submap, of type C00:T1 at the start.
    MapSymbol* symbol = nullptr;
};

// The three instruction texts follow the state of the choice: on opening, after a class has been
// clicked, and after a type has been clicked.
const char kStart[] = "The current symbol type is highlighted. Select a new class if desired.";
const char kPickType[] = "Select a subclass icon.  Then press OK.";
const char kPicked[] = "Symbol type selected. Press OK to complete operation.";

TEST_F(ChangeTypeTest, TheClassFieldShowsTheIconClassesTenToARow) {
    ChangeType* d = open();
    EXPECT_STREQ(d->titleString, "Change Symbol Type");
    EXPECT_EQ(d->helpKind, 19);
    std::vector<Icon> shown = icons(d->classesMap);
    // An ASSERT, because the loop below indexes iconClasses with the positions of the shown icons.
    ASSERT_EQ(shown.size(), 25u) << "no connection class";
    int perRow[3] = {0, 0, 0};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].data, iconClasses[i]);
        EXPECT_EQ(shown[i].label, iconClasses[i]->name());
        // Column and row come from the index. Icon 24 is in column 4 of row 2, at x = 35 + 280 =
        // 315 and y = 50 + 140 = 190.
        EXPECT_EQ(shown[i].x, 35 + 70 * static_cast<int>(i % 10));
        EXPECT_EQ(shown[i].y, 50 + 70 * static_cast<int>(i / 10));
        // Turns the y position back into a row number, (190 - 50) / 70 = 2 for the last icon, so
        // the counts come from the layout itself.
        ++perRow[(shown[i].y - 50) / 70];
    }
    EXPECT_EQ(perRow[0], 10);
    EXPECT_EQ(perRow[1], 10);
    EXPECT_EQ(perRow[2], 5);
    // Sizes from the counts of all classes and of the largest class.
    EXPECT_EQ(d->classCount, 27);
    EXPECT_EQ(d->classesWidth, 710);
    // The height is taken from all 27 classes, connections included, though 25 are shown: 27 / 10
    // = 2 further rows, so 2 * 80 + 90 = 250.
    EXPECT_EQ(d->classesHeight, (27 / 10) * 80 + 90);
    EXPECT_EQ(d->maxSubclassCount, 4);
    // Four types fit in a single row, so no row height is added to the 90.
    EXPECT_EQ(d->subclassesHeight, 90);
    EXPECT_EQ(title(d->classesMap), "Symbol Classes:");
    // The window must be on the screen before its picture is taken.
    ASSERT_TRUE(waitViewable(d->okButton()));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("change_type.txt"), d->formDialog));
    screenshot("change_type");
}

// One dialog goes through all the steps, so each row of the table starts from the state the row
// before it left; rows cannot be reordered or dropped alone.
TEST_F(ChangeTypeTest, ChoicesMoveTheHighlightsBetweenChosenAndPresent) {
    ChangeType* d = open();
    // Opening: the present class in both states, its types with the
    // present type as present.
    EXPECT_EQ(stateOf(d->classesMap, first), changeTypeChosenCurrent);
    EXPECT_EQ(stateOf(d->classesMap, second), changeTypePlain);
    EXPECT_EQ(title(d->subclassesMap), "Symbol Subclasses for Class C00:");
    EXPECT_EQ(typeStates(d), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_EQ(textOf(d->instructions), kStart);
    EXPECT_EQ(d->newType, nullptr);

    // In each row the two class states are those of C00 and C01 after the click, and types lists
    // the states of the shown class's icons. Clicking C01 gives C00 state 2 (present) and C01
    // state 1 (chosen), and none of C01's types is marked because the present type belongs to C00.
    const struct {
        const char* what;
        bool onClasses;
        SymbolClass* cls;
        int type;  // index in the class, for a type click
        int firstState, secondState;
        std::vector<int> types;
        const char* instructions;
        int chosenType;  // index in the shown class, -1 none
    } steps[] = {
        {"another class", true, second, 0, changeTypeCurrent, changeTypeChosen, {0, 0, 0}, kPickType, -1},
        {"a type of it", false, second, 1, changeTypeCurrent, changeTypeChosen, {0, 1, 0}, kPicked, 1},
        {"another type", false, second, 2, changeTypeCurrent, changeTypeChosen, {0, 0, 1}, kPicked, 2},
        // Back to the present class: the choice is gone, the present type
        // shows as present.
        {"the present class", true, first, 0, changeTypeChosenCurrent, changeTypePlain, {0, 2, 0, 0}, kPickType, -1},
        {"the present type", false, first, 1, changeTypeChosenCurrent, changeTypePlain, {0, 3, 0, 0}, kPicked, 1},
        {"then another", false, first, 3, changeTypeChosenCurrent, changeTypePlain, {0, 2, 0, 1}, kPicked, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A class click ignores the row's type index, which is 0 there as a filler.
        if (s.onClasses)
            click(d->classesMap, s.cls);
        else
            click(d->subclassesMap, typeOf(s.cls, s.type));
        EXPECT_EQ(stateOf(d->classesMap, first), s.firstState);
        EXPECT_EQ(stateOf(d->classesMap, second), s.secondState);
        EXPECT_EQ(d->shownClass, s.cls);
        EXPECT_EQ(typeStates(d), s.types);
        EXPECT_EQ(textOf(d->instructions), s.instructions);
        // Showing a class clears the new type until one of its types is clicked, even when the
        // class shown is the present one.
        EXPECT_EQ(d->newType, s.chosenType < 0 ? nullptr : typeOf(s.cls, s.chosenType));
    }
    // A choice of merge goes when another class is shown.
    XmToggleButtonSetState(d->mergeToggle, True, True);
    // The last step left C00 shown, so this is a real change of class, the case in which the merge
    // toggle falls back to no change.
    click(d->classesMap, second);
    EXPECT_TRUE(isSet(d->noChangeToggle));
    EXPECT_FALSE(isSet(d->mergeToggle));
    // A click beside every icon only repeats the instructions.
    QzmapSelectCallbackStruct miss{};
    miss.handle = -1;
    XtCallCallbacks(d->classesMap, "singleSelectionCallback", &miss);
    // The miss carries a null user data and handle -1, and neither the shown class nor its choice
    // of types may move because of it.
    EXPECT_EQ(d->shownClass, second);
    EXPECT_EQ(textOf(d->instructions), kPickType);
}

TEST_F(ChangeTypeTest, OkWithoutANewTypeClosesWithoutChangeOrWarning) {
    SymbolType* present = symbol->symbolTypeEntry();
    // Two ways of having no new type: nothing clicked, where newType is null, and a click on the
    // present type, where newType equals it.
    for (bool choosePresent : {false, true}) {
        SCOPED_TRACE(choosePresent);
        ChangeType* d = open();
        // Merge is switched on in both passes, so the missing warning shows that an unchanged type
        // is noticed before the merge is asked about.
        XmToggleButtonSetState(d->mergeToggle, True, True);
        if (choosePresent) click(d->subclassesMap, present);
        pressOk(d);
        EXPECT_FALSE(listed(d));
        EXPECT_EQ(symbol->symbolTypeEntry(), present);
    }
    // A box could still be on its way when OK returns, so the absence of one is checked after
    // things have settled.
    settle();
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(ChangeTypeTest, OkGivesTheSymbolTheChosenType) {
    ChangeType* d = open();
    click(d->classesMap, second);
    // The type is in another class than the present one, so both halves of the name change: C00:T1
    // becomes C01:T2, class and type joined by a colon.
    SymbolType* chosen = typeOf(second, 2);
    click(d->subclassesMap, chosen);
    pressOk(d);
    EXPECT_FALSE(listed(d));
    // Both the entry and the name are checked, as the symbol answers for its type through either.
    EXPECT_EQ(symbol->symbolTypeEntry(), chosen);
    EXPECT_STREQ(symbol->symbolType(), "C01:T2");
    settle();
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(ChangeTypeTest, TheMergeIsAskedAndCancelKeepsTheDialogOpen) {
    ChangeType* d = open();
    click(d->classesMap, second);
    SymbolType* chosen = typeOf(second, 0);
    click(d->subclassesMap, chosen);
    XmToggleButtonSetState(d->mergeToggle, True, True);
    // Plans Cancel for one warning box, and it has to be set before OK is pressed, since the box
    // comes up during the press.
    plan("warning", XmDIALOG_CANCEL_BUTTON);
    pressOk(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0],
              "About to merge new symbol type's default capabilities to unset capability \nfields of the symbol's "
              "object. This may cause problems for some \napplications, such as ipmap, whose behavior depend on the "
              "capability fields.\nSelect OK to merge the fields and select Cancel to abort the merge.");
    // After Cancel the choice and the merge toggle are still in place, which is why the second OK
    // below needs no new clicks.
    EXPECT_TRUE(listed(d));
    EXPECT_NE(symbol->symbolTypeEntry(), chosen);
    pressOk(d);
    // The count runs on from the first box, so 2 means that the second OK asked again. No Cancel
    // is planned for it, and the change goes through.
    ASSERT_TRUE(boxesSeen(2));
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(symbol->symbolTypeEntry(), chosen);
}

TEST_F(ChangeTypeTest, ASymbolRemovedMeanwhileIsReportedAndTheDialogCloses) {
    ChangeType* d = open();
    click(d->classesMap, second);
    // A new type is chosen before the symbol goes, so that OK has a change to write and cannot
    // close simply for want of one.
    click(d->subclassesMap, typeOf(second, 0));
    removeSymbol(symbol);
    pressOk(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0], "Symbol no longer exists.");
    // Here the dialog closes after the report, whereas the description dialog stays up when its
    // symbol is gone.
    EXPECT_FALSE(listed(d));
}

TEST_F(ChangeTypeTest, ASnapshotsDialogClosesWithTheSnapshot) {
    // The symbol was made moments ago, so the map is written before the snapshot that has to
    // contain it.
    map->writeIfModified();
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    // The snapshot has its own symbol object under the same id, and the lookup goes by that id.
    MapSymbol* copy = snap->findMapSymbol(symbol->symbolId());
    ASSERT_NE(copy, nullptr);
    // Built by hand because open() always takes the symbol on the map. The dialog from open() is
    // the counterpart that must survive when the snapshot closes.
    auto* d = new ChangeType(topLevel(), 19, copy);
    ChangeType* onMap = open();
    EXPECT_TRUE(snapshotListed(d));
    EXPECT_FALSE(snapshotListed(onMap));
    map->closeOpenSnapshot();
    EXPECT_FALSE(listed(d));
    EXPECT_TRUE(listed(onMap));
}

TEST_F(ChangeTypeTest, AConnectionIsRefusedWithoutADialog) {
    // The refusal is a static call that needs no symbol and no dialog, so the test asks for it
    // directly.
    ChangeType::refuseConnection();
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0], "The symbol type cannot be changed on a connection.");
    EXPECT_EQ(countOpen<ChangeType>(), 0);
    // Nobody at the screen: no dialog either.
    setenv("ZRUNATTENDED", "", 1);
    // Goes through changeIconType(), the entry that looks at whether anybody is at the screen;
    // open() would pass it by. The variable is removed at once because the environment is shared
    // by the whole process.
    ChangeType::changeIconType(topLevel(), 19, symbol);
    unsetenv("ZRUNATTENDED");
    EXPECT_EQ(countOpen<ChangeType>(), 0);
}

TEST_F(ChangeTypeTest, AFieldIsAtLeastItsWindowLessSix) {
    ChangeType* d = open();
    // In the first case the width just fits, 716 - 6 = 710, and the height stays at 250 because
    // 170 is less. In the second the window wins both ways with 894 by 394. In the third the width
    // stays 710 and the height becomes 94, just over the 90 preferred.
    const struct {
        Dimension windowWidth, windowHeight, preferredWidth, preferredHeight;
    } cases[] = {
        {716, 176, 710, 250},
        {900, 400, 710, 250},
        {300, 100, 710, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        // The map sits two levels below the scrolled window, so the widget to resize is its
        // grandparent.
        Widget scrolled = XtParent(XtParent(d->classesMap));
        XtVaSetValues(scrolled, XmNwidth, c.windowWidth, XmNheight, c.windowHeight, nullptr);
        Dimension sw = 0, sh = 0;
        // The size is read back because a parent widget may grant less than was asked for; the
        // expected values are worked out from what the window really has.
        XtVaGetValues(scrolled, XmNwidth, &sw, XmNheight, &sh, nullptr);
        ChangeType::fitMap(scrolled, d->classesMap, c.preferredWidth, c.preferredHeight);
        Dimension w = 0, h = 0;
        XtVaGetValues(d->classesMap, XmNwidth, &w, XmNheight, &h, nullptr);
        EXPECT_EQ(w, std::max<Dimension>(c.preferredWidth, static_cast<Dimension>(sw - 6)));
        EXPECT_EQ(h, std::max<Dimension>(c.preferredHeight, static_cast<Dimension>(sh - 6)));
    }
}

}  // namespace
