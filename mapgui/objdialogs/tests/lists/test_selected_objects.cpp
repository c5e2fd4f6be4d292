// The selected-objects box over a real map: its list follows every committed
// selection change, shown or hidden; its buttons deselect through the map's
// selection list; the add field selects by selection name and refuses what
// no name can be; one box for the open map and one for snapshots, destroyed
// with them.
#include "ListsStage.h"

#include "objdialogs/SelectedObjectsBox.h"

namespace {

class SelectedObjects : public liststage::ListsStage {
protected:
    SelectedObjectsBox* open(Map* m = nullptr) {
        m = m != nullptr ? m : map;
        SelectedObjectsBox::open(topLevel(), m, nullptr);
        pumpPending();
        SelectedObjectsBox* box = m->isSnapshot() ? SelectedObjectsBox::snapshotSelObj : SelectedObjectsBox::mapSelObj;
        EXPECT_NE(box, nullptr);
        return box;
    }
    static Widget deselect(SelectedObjectsBox* b) { return b->buttons[0]; }
    static Widget deselectAll(SelectedObjectsBox* b) { return b->buttons[1]; }
    // "DA" for both buttons sensitive, '-' for an insensitive one.
    static std::string offered(SelectedObjectsBox* b) {
        return std::string(sensitive(deselect(b)) ? "D" : "-") + (sensitive(deselectAll(b)) ? "A" : "-");
    }
    void selectAll(std::initializer_list<MapObject*> objects) {
        MapObjectList list;
        for (MapObject* o : objects) list.insert(o);
        map->selectionList()->selectList(&list);
        pumpPending();
    }
    // Types into the add field as the toolkit inserts: through its checks.
    static void typeInto(SelectedObjectsBox* b, const char* text) {
        XmTextInsert(b->addText, XmTextGetLastPosition(b->addText), const_cast<char*>(text));
    }
    // The field's own rule refuses a deletion at its start: the test clears
    // from the end.
    static void clearField(SelectedObjectsBox* b) {
        XmTextSetInsertionPosition(b->addText, XmTextGetLastPosition(b->addText));
        XmTextSetString(b->addText, const_cast<char*>(""));
    }
    void enter(SelectedObjectsBox* b, const char* text) {
        typeInto(b, text);
        XmAnyCallbackStruct cb{};
        cb.reason = XmCR_ACTIVATE;
        XtCallCallbacks(b->addText, XmNactivateCallback, &cb);
        pumpPending();
    }
    void TearDown() override {
        ListsStage::TearDown();
        EXPECT_EQ(SelectedObjectsBox::mapSelObj, nullptr);
        EXPECT_EQ(SelectedObjectsBox::snapshotSelObj, nullptr);
    }
};

TEST_F(SelectedObjects, TheListFollowsEachCommittedChangeInItsOrder) {
    MapObject* a = object("alpha");
    MapObject* b = object("beta");
    MapObject* c = object("gamma");
    MapObject* d = object("delta");
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleString, std::string("Selected Objects"));
    EXPECT_EQ(box->helpKind, 28);
    EXPECT_EQ(map->selectedObjectsBox(), box);
    EXPECT_TRUE(itemsOf(box->nameList).empty());
    EXPECT_EQ(offered(box), "--") << "an empty selection offers nothing";

    // Three at once come at the end in the change's order.
    map->selectionList()->select(d);
    selectAll({b, a, c});
    EXPECT_EQ(itemsOf(box->nameList), (std::vector<std::string>{"delta", "beta", "alpha", "gamma"}));
    EXPECT_EQ(offered(box), "-A") << "Deselect waits for a chosen entry";
    // Deselecting the middle one on the map removes exactly its entry.
    map->selectionList()->deselect(a);
    pumpPending();
    EXPECT_EQ(itemsOf(box->nameList), (std::vector<std::string>{"delta", "beta", "gamma"}));
    choose(box->nameList, {2});
    EXPECT_EQ(offered(box), "DA");
    ASSERT_TRUE(waitViewable(box->nameList));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("selected_objects.txt"), box->formDialog));
    screenshot("selected_objects");
}

TEST_F(SelectedObjects, AHiddenBoxKeepsFollowingAndTheNextRequestShowsItRebuilt) {
    MapObject* a = object("alpha");
    MapObject* b = object("beta");
    map->selectionList()->select(a);
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitViewable(box->nameList));
    choose(box->nameList, {1});
    press(box->okButton());
    EXPECT_FALSE(XtIsManaged(box->formDialog));
    EXPECT_TRUE(selectedIn(box->nameList).empty()) << "OK leaves no entry chosen";
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"alpha"}) << "the objects stay selected";

    map->selectionList()->select(b);
    pumpPending();
    EXPECT_EQ(open(), box) << "the same box";
    EXPECT_TRUE(XtIsManaged(box->formDialog));
    EXPECT_EQ(itemsOf(box->nameList), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(box->selObjInfoList->size(), 2);
}

TEST_F(SelectedObjects, DeselectTakesTheChosenObjectsStillOnTheMap) {
    MapObject* a = object("alpha");
    MapObject* b = object("beta");
    MapObject* c = object("gamma");
    MapObject* d = object("delta");
    selectAll({a, b, c, d});
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    // beta leaves the map behind the box's back: its entry stays, and the
    // object is passed over.
    choose(box->nameList, {2, 3});
    map->objects()->remove(b->objectId());
    press(deselect(box));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"alpha", "beta", "delta"}));
    EXPECT_EQ(itemsOf(box->nameList), (std::vector<std::string>{"alpha", "beta", "delta"}));
    map->objects()->insert(b);

    press(deselectAll(box));
    EXPECT_TRUE(selectedNames().empty());
    EXPECT_TRUE(itemsOf(box->nameList).empty());
    EXPECT_EQ(offered(box), "--");
}

TEST_F(SelectedObjects, TheAddFieldSelectsByNameAndRefusesWhatNoNameCanBe) {
    MapObject* a = object("alpha");
    object("beta");
    map->selectionList()->select(a);
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(sensitive(box->addButton));

    // Nothing may put white space first; later blanks are taken.
    const struct {
        const char* typed;
        const char* field;
    } typing[] = {{" ", ""}, {"  beta", ""}, {"\tbeta", ""}, {"be ta", "be ta"}};
    for (const auto& t : typing) {
        SCOPED_TRACE(t.typed);
        clearField(box);
        typeInto(box, t.typed);
        EXPECT_EQ(textOf(box->addText), t.field);
        EXPECT_EQ(sensitive(box->addButton), *t.field != '\0');
    }
    clearField(box);

    // A name already listed: cleared, nothing said, nothing selected.
    enter(box, "alpha");
    EXPECT_EQ(textOf(box->addText), "");
    EXPECT_FALSE(sensitive(box->addButton));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"alpha"});
    // A name no object has, also one longer than the keyboard could enter.
    const std::string longName(300, 'x');
    for (const std::string& unknown : {std::string("nosuch"), longName}) {
        size_t before = boxes->seen.size();
        XmTextSetString(box->addText, const_cast<char*>(unknown.c_str()));
        XmAnyCallbackStruct cb{};
        cb.reason = XmCR_ACTIVATE;
        XtCallCallbacks(box->addButton, XmNactivateCallback, &cb);
        ASSERT_TRUE(boxesSeen(before + 1));
        EXPECT_EQ(boxes->seen.back().message, unknown + " is not a valid selection name for any object on this map.");
        EXPECT_EQ(textOf(box->addText), "");
        EXPECT_EQ(selectedNames(), std::vector<std::string>{"alpha"});
    }
    // A name on the map: selected, listed through the map's report.
    enter(box, "beta");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(itemsOf(box->nameList), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(textOf(box->addText), "");
    EXPECT_FALSE(sensitive(box->addButton));
}

TEST_F(SelectedObjects, OneBoxPerKindGoingWithItsMapOrSnapshot) {
    MapObject* a = object("alpha");
    map->selectionList()->select(a);
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    SelectedObjectsBox* fromSnapshot = open(snap);
    ASSERT_NE(fromSnapshot, nullptr);
    EXPECT_NE(fromSnapshot, box);
    EXPECT_EQ(fromSnapshot->titleString, std::string("Selected Objects [Snapshot]"));
    EXPECT_TRUE(snapshotListed(fromSnapshot));
    EXPECT_EQ(snap->selectedObjectsBox(), fromSnapshot);

    // The map closing takes every box.
    Dialog::closeAllDialogs();
    pumpPending();
    EXPECT_EQ(SelectedObjectsBox::mapSelObj, nullptr);
    EXPECT_EQ(SelectedObjectsBox::snapshotSelObj, nullptr);
    EXPECT_EQ(map->selectedObjectsBox(), nullptr);
    EXPECT_EQ(snap->selectedObjectsBox(), nullptr);
    EXPECT_FALSE(listed(box));

    // The next requests build new ones; the snapshot closing takes its box
    // only.
    SelectedObjectsBox* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(itemsOf(again->nameList), std::vector<std::string>{"alpha"});
    ASSERT_NE(open(snap), nullptr);
    map->closeOpenSnapshot();
    pumpPending();
    EXPECT_EQ(SelectedObjectsBox::snapshotSelObj, nullptr);
    EXPECT_EQ(SelectedObjectsBox::mapSelObj, again);
    EXPECT_EQ(map->selectedObjectsBox(), again);
}

TEST_F(SelectedObjects, ASecondBoxOfAKindShowsTheFirstAndUnattendedNoneIsBuilt) {
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    press(box->okButton());
    // Built directly beside the first, the second shows that one and goes.
    new SelectedObjectsBox(topLevel(), map);
    pumpPending();
    EXPECT_EQ(SelectedObjectsBox::mapSelObj, box);
    EXPECT_EQ(map->selectedObjectsBox(), box);
    EXPECT_TRUE(XtIsManaged(box->formDialog));
    Dialog::closeAllDialogs();

    setenv("ZRUNATTENDED", "", 1);
    SelectedObjectsBox::open(topLevel(), map, nullptr);
    new SelectedObjectsBox(topLevel(), map);  // leaves nothing behind
    EXPECT_EQ(SelectedObjectsBox::mapSelObj, nullptr);
    EXPECT_EQ(map->selectedObjectsBox(), nullptr);
}

TEST_F(SelectedObjects, ASelectionNameLongerThanTheFieldIsListedWhole) {
    const std::string name(300, 'n');
    MapObject* o = object(name.c_str());
    ASSERT_NE(o, nullptr);
    map->selectionList()->select(o);
    SelectedObjectsBox* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(itemsOf(box->nameList), std::vector<std::string>{name});
    // Entered, it is found in the list: nothing is said.
    XmTextSetString(box->addText, const_cast<char*>(name.c_str()));
    XmAnyCallbackStruct cb{};
    cb.reason = XmCR_ACTIVATE;
    XtCallCallbacks(box->addButton, XmNactivateCallback, &cb);
    settle();
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_EQ(textOf(box->addText), "");
}

TEST_F(SelectedObjects, WithoutAMapTheRequestIsRefused) {
    SelectedObjectsBox::open(topLevel(), nullptr, nullptr);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(errorsSeen(), std::vector<std::string>{"There is no map open."});
    EXPECT_EQ(SelectedObjectsBox::mapSelObj, nullptr);
}

}  // namespace
