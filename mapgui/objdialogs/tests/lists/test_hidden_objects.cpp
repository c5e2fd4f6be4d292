// The hidden-objects dialog over a real map: the list of a submap's hidden
// symbols, unhiding on the submap (icons, connections kept hidden by a
// hidden end, the attached connections) and on every submap, the buttons a
// read-only submap leaves, one dialog per submap and map kind, and a submap
// or symbols deleted while the dialog is open.
#include "ListsStage.h"

#include <algorithm>

#include "objdialogs/Hidden.h"

namespace {

class HiddenObjects : public liststage::ListsStage {
protected:
    HidSymDialog* open(Submap* s, Map* m = nullptr) {
        m = m != nullptr ? m : map;
        Hidden::open(topLevel(), m, s);
        pumpPending();
        Hidden* h = Hidden::find(m, s->submapId());
        EXPECT_NE(h, nullptr);
        return h != nullptr ? h->dialog : nullptr;
    }
    // "ULCA": Update List, Unhide, with Connections, Select All; '-' for an
    // insensitive one.
    static std::string offered(HidSymDialog* d) {
        std::string out;
        const char* marks = "ULCA";
        for (int i = 0; i < d->buttonCount; ++i) out += sensitive(d->buttons[i]) ? marks[i] : '-';
        return out;
    }
    void unhide(HidSymDialog* d, int button) {
        press(d->buttons[button]);
        settle();
    }
    std::string shellTitle(HidSymDialog* d) {
        char* title = nullptr;
        XtVaGetValues(XtParent(d->formDialog), XmNtitle, &title, nullptr);
        return title != nullptr ? title : "";
    }
    // alpha on the root with connections a-b to beta and a-c to gamma.
    struct Fork {
        MapSymbol *a, *b, *c, *ab, *ac;
    };
    Fork fork() {
        Fork f{};
        f.a = icon(root, object("alpha"));
        f.b = icon(root, object("beta"));
        f.c = icon(root, object("gamma"));
        f.ab = connect(object("a-b"), f.a, f.b);
        f.ac = connect(object("a-c"), f.a, f.c);
        return f;
    }
    void TearDown() override {
        ListsStage::TearDown();
        // Dialogs closed with the map take their controllers along.
        for (HiddenTable* t : {Hidden::map_table, Hidden::snap_table}) {
            if (t == nullptr) continue;
            _HashIter it(t);
            EXPECT_EQ(it(), nullptr) << "a controller outlived its dialog";
        }
    }
};

TEST_F(HiddenObjects, ASubmapWithoutHiddenSymbolsOffersOnlyUpdateList) {
    icon(root, object("alpha"));
    HidSymDialog* d = open(root);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shellTitle(d), "Hidden Objects - Root");
    EXPECT_EQ(d->helpKind, 52);
    EXPECT_TRUE(itemsOf(d->symbolList).empty());
    EXPECT_EQ(offered(d), "U---");
    EXPECT_TRUE(d->thisSubmapOnly);
    EXPECT_EQ(d->defaultButton, d->buttons[hiddenUnhideWithConnections]);
    ASSERT_TRUE(waitViewable(d->symbolList));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("hidden_objects.txt"), d->formDialog));
    screenshot("hidden_objects");
}

TEST_F(HiddenObjects, UnhidingAnIconBringsBackTheConnectionsWhoseOtherEndIsShown) {
    auto [a, b, c, ab, ac] = fork();
    ASSERT_TRUE(a && b && c && ab && ac);
    hide(a);  // its connections go with it
    hide(c);
    ASSERT_TRUE(ab->isHidden() && ac->isHidden());
    HidSymDialog* d = open(root);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> listed = itemsOf(d->symbolList);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a-b", "a-c", "alpha", "gamma"}));
    EXPECT_EQ(offered(d), "U--A");

    std::vector<std::string> items = itemsOf(d->symbolList);
    int alphaAt = static_cast<int>(std::find(items.begin(), items.end(), "alpha") - items.begin()) + 1;
    choose(d->symbolList, {alphaAt});
    EXPECT_EQ(offered(d), "ULCA");
    unhide(d, hiddenUnhideWithConnections);
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(ab->isHidden()) << "beta is shown";
    EXPECT_TRUE(c->isHidden());
    // The model shows every connection of an icon it shows; the line to the
    // hidden gamma stays undrawn until gamma is shown.
    EXPECT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"gamma"});
    EXPECT_EQ(offered(d), "U--A") << "a new list has nothing chosen";
    EXPECT_TRUE(boxes->seen.empty());
}

TEST_F(HiddenObjects, ConnectionsToAHiddenEndStayHiddenChosenAndAreToldOnce) {
    auto [a, b, c, ab, ac] = fork();
    ASSERT_TRUE(a && b && c && ab && ac);
    hide(ab);
    hide(ac);
    hide(b);
    hide(c);
    HidSymDialog* d = open(root);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->symbolList));
    press(d->buttons[hiddenSelectAll]);
    EXPECT_EQ(selectedIn(d->symbolList).size(), 4u);
    EXPECT_EQ(offered(d), "ULCA");
    // The two connections alone: both ends hidden keep them hidden, and
    // one box says so for both.
    XmListDeselectAllItems(d->symbolList);
    std::vector<std::string> items = itemsOf(d->symbolList);
    for (const char* conn : {"a-b", "a-c"})
        choose(d->symbolList, {static_cast<int>(std::find(items.begin(), items.end(), conn) - items.begin()) + 1});
    unhide(d, hiddenUnhide);
    ASSERT_TRUE(boxesSeen(1));
    settle();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Connections which endpoints are hidden\nwill remain hidden and selected."});
    EXPECT_TRUE(ab->isHidden());
    EXPECT_TRUE(ac->isHidden());
    std::vector<std::string> chosen;
    items = itemsOf(d->symbolList);
    for (int p : selectedIn(d->symbolList)) chosen.push_back(items[static_cast<size_t>(p - 1)]);
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{"a-b", "a-c"})) << "chosen again in the new list";
    EXPECT_EQ(offered(d), "ULCA");
}

TEST_F(HiddenObjects, AllSubmapsUnhidesTheObjectEverywhereAndThatSubmapOnlyStaysLocal) {
    MapObject* x = object("x");
    Submap* one = childOf(object("p1"), "One");
    Submap* two = childOf(object("p2"), "Two");
    MapSymbol* onRoot = icon(root, x);
    MapSymbol* onOne = icon(one, x);
    MapSymbol* onTwo = icon(two, x);
    ASSERT_TRUE(onRoot && onOne && onTwo);
    for (MapSymbol* s : {onRoot, onOne, onTwo}) hide(s);

    // This submap only.
    HidSymDialog* d = open(one);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"x"});
    choose(d->symbolList, {1});
    unhide(d, hiddenUnhide);
    EXPECT_FALSE(onOne->isHidden());
    EXPECT_TRUE(onRoot->isHidden());
    EXPECT_TRUE(onTwo->isHidden());
    hide(onOne);

    // Every submap, chosen by a click on the toggle.
    press(d->buttons[hiddenUpdateList]);
    ASSERT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"x"});
    clickOn(d->allSubmapsToggle);
    ASSERT_TRUE(pumpUntil([&] { return !d->thisSubmapOnly; }, 3000));
    choose(d->symbolList, {1});
    unhide(d, hiddenUnhide);
    for (MapSymbol* s : {onRoot, onOne, onTwo}) EXPECT_FALSE(s->isHidden()) << s->submap()->name();
    EXPECT_TRUE(itemsOf(d->symbolList).empty());
    EXPECT_TRUE(boxes->seen.empty());
    clickOn(d->thisSubmapToggle);
    ASSERT_TRUE(pumpUntil([&] { return d->thisSubmapOnly; }, 3000));
}

TEST_F(HiddenObjects, OneDialogPerSubmapAndKindRefreshedByEachRequest) {
    MapSymbol* a = icon(root, object("alpha"));
    MapSymbol* b = icon(root, object("beta"));
    hide(a);
    HidSymDialog* d = open(root);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"alpha"});
    // OK keeps dialog and controller; the list goes until the next request.
    press(d->okButton());
    EXPECT_FALSE(XtIsManaged(d->formDialog));
    EXPECT_EQ(d->hidSymInfoList, nullptr);
    hide(b);
    EXPECT_EQ(open(root), d);
    EXPECT_TRUE(XtIsManaged(d->formDialog));
    EXPECT_EQ(itemsOf(d->symbolList), (std::vector<std::string>{"alpha", "beta"}));

    // The same submap of a snapshot has a dialog of its own, read-only.
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    Submap* snapRoot = snap->findSubmap(root->submapId());
    ASSERT_NE(snapRoot, nullptr);
    HidSymDialog* fromSnapshot = open(snapRoot, snap);
    ASSERT_NE(fromSnapshot, nullptr);
    EXPECT_NE(fromSnapshot, d);
    EXPECT_TRUE(snapshotListed(fromSnapshot));
    EXPECT_EQ(itemsOf(fromSnapshot->symbolList).size(), 2u);
    choose(fromSnapshot->symbolList, {1});
    EXPECT_EQ(offered(fromSnapshot), "U---") << "nothing changes a snapshot";
    map->closeOpenSnapshot();
    pumpPending();
    EXPECT_EQ(_HashIter(Hidden::snap_table)(), nullptr) << "the snapshot's controller went with it";
    EXPECT_EQ(Hidden::find(map, root->submapId())->dialog, d);

    Dialog::closeAllDialogs();
    pumpPending();
    EXPECT_EQ(Hidden::find(map, root->submapId()), nullptr);
}

TEST_F(HiddenObjects, AReadOnlySubmapLeavesOnlyUpdateList) {
    Submap* one = childOf(object("p1"), "One");
    MapSymbol* a = icon(one, object("alpha"));
    hide(a);
    one->setReadOnly();
    HidSymDialog* d = open(one);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(offered(d), "U---");
    choose(d->symbolList, {1});
    EXPECT_EQ(offered(d), "U---");
    // Pressed anyway (the buttons are insensitive to the operator only).
    unhide(d, hiddenUnhide);
    EXPECT_TRUE(a->isHidden());
    press(d->buttons[hiddenUpdateList]);
    EXPECT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"alpha"});
}

TEST_F(HiddenObjects, DeletedSymbolsArePassedOverAndADeletedSubmapReadsAsNone) {
    Submap* one = childOf(object("p1"), "One");
    MapSymbol* a = icon(one, object("alpha"));
    MapSymbol* b = icon(one, object("beta"));
    hide(a);
    hide(b);
    HidSymDialog* d = open(one);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(itemsOf(d->symbolList), (std::vector<std::string>{"alpha", "beta"}));
    choose(d->symbolList, {1, 2});
    ASSERT_EQ(created([&] { return map->deleteSymbol(a); }), 0);
    unhide(d, hiddenUnhide);
    EXPECT_FALSE(b->isHidden()) << "the symbol still there is unhidden";
    EXPECT_TRUE(itemsOf(d->symbolList).empty());

    MapSymbol* c = icon(one, object("gamma"));
    hide(c);
    press(d->buttons[hiddenUpdateList]);
    ASSERT_EQ(itemsOf(d->symbolList), std::vector<std::string>{"gamma"});
    choose(d->symbolList, {1});
    unsigned int oneId = one->submapId();
    ASSERT_EQ(created([&] { return map->deleteSubmap(one); }), 0) << _QZwError;
    // Pressed before the list knows: nothing to unhide, nothing touched.
    unhide(d, hiddenUnhideWithConnections);
    EXPECT_EQ(shellTitle(d), "Hidden Objects - No Submap");
    EXPECT_TRUE(itemsOf(d->symbolList).empty());
    EXPECT_EQ(offered(d), "U---");
    press(d->buttons[hiddenSelectAll]);
    press(d->buttons[hiddenUpdateList]);
    EXPECT_EQ(shellTitle(d), "Hidden Objects - No Submap");
    // The request for the gone submap's id still finds its dialog.
    EXPECT_EQ(Hidden::find(map, oneId)->dialog, d);
}

TEST_F(HiddenObjects, ASecondControllerGivesWayAndUnattendedNoneIsBuilt) {
    const std::string longName(300, 'n');
    MapSymbol* a = icon(root, object(longName.c_str()));
    ASSERT_NE(a, nullptr);
    hide(a);
    HidSymDialog* d = open(root);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(itemsOf(d->symbolList), std::vector<std::string>{longName});
    press(d->okButton());
    // Built directly beside the first, the second refreshes that one's
    // dialog and goes.
    new Hidden(topLevel(), map, root);
    pumpPending();
    EXPECT_EQ(Hidden::find(map, root->submapId())->dialog, d);
    EXPECT_TRUE(XtIsManaged(d->formDialog));
    EXPECT_NE(d->hidSymInfoList, nullptr);
    Dialog::closeAllDialogs();

    setenv("ZRUNATTENDED", "", 1);
    Hidden::open(topLevel(), map, root);
    new Hidden(topLevel(), map, root);  // leaves nothing behind
    EXPECT_EQ(Hidden::find(map, root->submapId()), nullptr);
}

TEST_F(HiddenObjects, ARequestWithoutASubmapIsRefused) {
    Hidden::open(topLevel(), map, nullptr);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(errorsSeen(), std::vector<std::string>{"No submap currently open."});
    EXPECT_EQ(Hidden::find(map, root->submapId()), nullptr);
}

}  // namespace
