// The submap list over a real map: the hierarchy the symbols lead through,
// the three orderings, the commands a selection offers in read-write and
// read-only maps and submaps, the commands themselves with the refusals, and
// one dialog per map and per snapshot through opening and closing.
#include "SubmapStage.h"

#include <Xm/PushB.h>

#include <algorithm>

#include "layout/MapDbRecords.h"

namespace {

using submapstage::SubmapStage;

const std::vector<std::string> kHierarchy = {
    "  0) Root", "  1) Alpha", "  2) Delta", "  3) beta", "  1) beta", "  2) delta", "  0) aardvark",
};

class SubmapList : public SubmapStage {};

TEST_F(SubmapList, TheHierarchyFollowsTheSymbolsFromTheTopLevelDown) {
    sample();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    // beta is listed under the root and again under Delta (its object has a
    // symbol there), the second time without delta below it; the root's two
    // symbols of beta's object give one entry; aardvark's object has no
    // symbol, so it is a top-level submap.
    EXPECT_EQ(items(d), kHierarchy);
    EXPECT_STREQ(d->titleString, "Submaps in Map");
    EXPECT_EQ(d->helpKind, 26);
    EXPECT_EQ(textOf(d->homeText), "Root");
    EXPECT_TRUE(XmToggleButtonGetState(d->hierarchyToggle));
    EXPECT_EQ(d->ordering, submapOrderHierarchy);
    // The entries keep their places in the hierarchy.
    SubmapInfoEntry* repeat = d->entryAt(4);
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->level(), 3);
    ASSERT_NE(repeat->treeNode(), nullptr);
    EXPECT_TRUE(repeat->treeNode()->Duplicate());
    EXPECT_FALSE(d->entryAt(5)->treeNode()->Duplicate());
    EXPECT_EQ(d->entryAt(0), nullptr) << "nothing is selected";
    EXPECT_EQ(d->entryAt(8), nullptr);
    ASSERT_TRUE(waitViewable(d->submapList));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("submap_list.txt"), d->formDialog));
    screenshot("submap_list");
}

TEST_F(SubmapList, OrderingsSortByNameOrLayoutAndBackToTheHierarchy) {
    sample();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((std::vector<std::string>(layoutName, layoutName + 8)),
              (std::vector<std::string>{"None", "PP", "R/C", "Bus", "Star", "Ring", "MC", "Tree"}));
    const struct {
        const char* toggle;
        int ordering;
        std::vector<std::string> items;
    } cases[] = {
        // Case is ignored: Delta and delta are equal and keep their
        // hierarchy order, as do the two occurrences of beta.
        {"name", submapOrderName,
         {"  0) aardvark", "  1) Alpha", "  3) beta", "  1) beta", "  2) Delta", "  2) delta", "  0) Root"}},
        // By layout code, None first and Tree last, names in order within
        // a code.
        {"layout", submapOrderLayout,
         {"  0) None  Root", "  0) R/C  aardvark", "  1) R/C  Alpha", "  3) Bus  beta", "  1) Bus  beta",
          "  2) MC  delta", "  2) Tree  Delta"}},
        {"hierarchy", submapOrderHierarchy, kHierarchy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toggle);
        select(d, items(d)[1]);
        std::vector<Widget> toggle = dlgtest::named(d->formDialog, c.toggle);
        ASSERT_EQ(toggle.size(), 1u);
        clickOn(toggle[0]);
        ASSERT_TRUE(pumpUntil([&] { return d->ordering == c.ordering; }, 3000));
        EXPECT_EQ(items(d), c.items);
        EXPECT_TRUE(XmToggleButtonGetState(toggle[0]));
        EXPECT_EQ(selectedPosition(d), 0) << "a new order starts without a selection";
        EXPECT_EQ(offered(d), "0----");
    }
    // The toggle already set changes nothing.
    select(d, "  1) Alpha");
    d->setOrdering(d->hierarchyToggle);
    EXPECT_EQ(selectedPosition(d), 2);
}

TEST_F(SubmapList, ASelectionOffersWhatTheMapAndTheSubmapAllow) {
    Sample s = sample();
    s.beta->setReadOnly();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(offered(d), "0----");
    select(d, "  1) Alpha");
    EXPECT_EQ(offered(d), "01234");
    // A read-only submap can be neither deleted nor, from then on, the
    // list updated.
    select(d, "  1) beta");
    EXPECT_EQ(offered(d), "-123-");
    select(d, "  1) Alpha");
    EXPECT_EQ(offered(d), "-1234");

    // From a snapshot nothing changes the map: only Open Submap and Describe.
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    SubmapDialog* fromSnapshot = openList(snap);
    ASSERT_NE(fromSnapshot, nullptr);
    EXPECT_TRUE(fromSnapshot->readOnly);
    // The snapshot holds the same hierarchy (its symbols come back from the
    // map database in their own order).
    std::vector<std::string> listed = items(fromSnapshot), expected = kHierarchy;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(offered(fromSnapshot), "-----");
    for (const char* item : {"  0) Root", "  2) Delta"}) {
        SCOPED_TRACE(item);
        select(fromSnapshot, item);
        EXPECT_EQ(offered(fromSnapshot), "-1-3-");
    }
}

TEST_F(SubmapList, AMapOpenedReadOnlyOffersOnlyOpenAndDescribe) {
    sample();
    map->writeIfModified();
    auto* readOnlyMap = new ActiveMap(atlas, "current", 1);
    ASSERT_TRUE(readOnlyMap->isOpen()) << mapDbErrorText();
    ASSERT_TRUE(readOnlyMap->isReadOnly());
    SubmapDialog* d = openList(readOnlyMap);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->titleString, "Submaps in Map");
    EXPECT_EQ(items(d).size(), kHierarchy.size());
    EXPECT_EQ(offered(d), "-----");
    select(d, "  1) Alpha");
    EXPECT_EQ(offered(d), "-1-3-");
    d->closeWindow();
    delete readOnlyMap;
}

TEST_F(SubmapList, CommandsActOnTheSelectedSubmap) {
    Sample s = sample();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->submapList));
    qzfake::clear();

    // Set As Home: stored with the map and shown here and in the map's
    // description.
    select(d, "  1) Alpha");
    clickOn(command(d, 2));
    EXPECT_EQ(map->homeSubmap(), s.alpha);
    EXPECT_EQ(map->homeSubmapId(), s.alpha->submapId());
    EXPECT_EQ(textOf(d->homeText), "Alpha");
    auto shown = qzfake::callsTo("MapDesc::showHomeSubmap");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args[0], qzfake::text(s.alpha));
    // A list made later shows the new home too.
    press(command(d, 0));
    EXPECT_EQ(textOf(d->homeText), "Alpha");

    // Describe: the submap description of the selected submap, over the
    // parent the list was opened over.
    select(d, "  2) delta");
    clickOn(command(d, 3));
    auto described = qzfake::callsTo("SubmapDesc::describeSubmap");
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].args,
              (std::vector<std::string>{qzfake::text(topLevel()), "27", qzfake::text(s.delta2)}));

    // Open Submap and a double click on an item open the submap's window.
    static char xbaseHandle;
    xbase = reinterpret_cast<Xbase*>(&xbaseHandle);
    select(d, "  3) beta");
    clickOn(command(d, 1));
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    ASSERT_TRUE(XmListPosToBounds(d->submapList, 2, &x, &y, &w, &h));
    Position rootX = 0, rootY = 0;
    XtTranslateCoords(d->submapList, static_cast<Position>(x + w / 2), static_cast<Position>(y + h / 2), &rootX,
                      &rootY);
    doubleClick(rootX, rootY);
    pumpPending();
    auto opened = qzfake::callsTo("SubmapWin::SubmapWin");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].args[0], qzfake::text(s.beta));
    EXPECT_EQ(opened[1].args[0], qzfake::text(s.alpha));
    EXPECT_EQ(selectedPosition(d), 2);
    EXPECT_EQ(offered(d), "01234") << "the default action updates the buttons first";
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(SubmapList, ASubmapGoneSinceTheListWasMadeAndTheRootAreRefused) {
    Sample s = sample();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    select(d, "  0) aardvark");
    ASSERT_EQ(created([&] { return map->deleteSubmap(s.aardvark); }), 0);
    qzfake::clear();
    const std::string gone =
        "The selected submap is no longer available.\nPlease use Update List to get a current list\nof valid "
        "submaps.";
    for (int button : {1, 2, 3, 4}) {
        SCOPED_TRACE(button);
        size_t before = boxes->seen.size();
        press(command(d, button));
        ASSERT_TRUE(boxesSeen(before + 1));
        EXPECT_EQ(boxes->seen.back().name, "error");
        EXPECT_EQ(boxes->seen.back().message, gone);
    }
    EXPECT_TRUE(qzfake::callsTo("SubmapDesc::describeSubmap").empty());
    EXPECT_TRUE(qzfake::callsTo("MapDesc::showHomeSubmap").empty());
    EXPECT_EQ(map->homeSubmap(), root);
    // The default action on it says the same.
    XmListCallbackStruct cb{};
    cb.reason = XmCR_DEFAULT_ACTION;
    cb.item_position = 7;
    size_t before = boxes->seen.size();
    XtCallCallbacks(d->submapList, XmNdefaultActionCallback, &cb);
    ASSERT_TRUE(boxesSeen(before + 1));
    EXPECT_EQ(boxes->seen.back().message, gone);

    // Update List drops it; the root cannot be deleted.
    press(command(d, 0));
    EXPECT_EQ(items(d), std::vector<std::string>(kHierarchy.begin(), kHierarchy.end() - 1));
    select(d, "  0) Root");
    before = boxes->seen.size();
    press(command(d, 4));
    ASSERT_TRUE(boxesSeen(before + 1));
    EXPECT_EQ(boxes->seen.back().message, "Cannot delete Root submap.");
    EXPECT_EQ(map->findSubmap(root->submapId()), root);
}

TEST_F(SubmapList, DeleteAsksFirstAndListsWhatIsLeft) {
    Sample s = sample();
    MapObject* lone = object("lone");
    Submap* echo = childOf(lone, "echo");
    icon(s.aardvark, lone);
    const unsigned int alphaId = s.alpha->submapId(), echoId = echo->submapId();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(items(d).back(), "  1) echo");

    // Cancel keeps it.
    select(d, "  1) echo");
    plan("warning", XmDIALOG_CANCEL_BUTTON);
    press(command(d, 4));
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxes->seen[0].message.rfind("About to delete submap echo.\nAll symbols for its parent object", 0),
              0u)
        << boxes->seen[0].message;
    EXPECT_EQ(map->findSubmap(echoId), echo);

    // OK deletes it with its parent object's symbols; the list is made again.
    select(d, "  1) Alpha");
    MapObject* alphaParent = s.alpha->parentObject();
    ASSERT_NE(alphaParent, nullptr);
    plan("warning", XmDIALOG_OK_BUTTON);
    press(command(d, 4));
    ASSERT_TRUE(boxesSeen(2));
    EXPECT_EQ(map->findSubmap(alphaId), nullptr);
    EXPECT_EQ(items(d), (std::vector<std::string>{"  0) Root", "  1) beta", "  2) delta", "  0) aardvark",
                                                  "  1) echo"}));
    EXPECT_EQ(offered(d), "0----");
    EXPECT_EQ(boxes->seen.size(), 2u);
}

TEST_F(SubmapList, AListClosedWhileItsDeleteQuestionWaitsIsLeftAlone) {
    Sample s = sample();
    const unsigned int betaId = s.beta->submapId();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    select(d, "  1) beta");
    // The map closes its dialogs while the question is up (a timer of the
    // program's loop does it); the question ends with them.
    Widget top = topLevel();
    dlgtest::Poll::every(app(), [top] {
        Widget box = dlgtest::boxNamed(top, "warning");
        if (box == nullptr || !dlgtest::viewable(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON))) return false;
        Dialog::closeAllDialogs();
        return true;
    });
    boxes->stop = true;
    press(command(d, 4));
    settle();
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, nullptr);
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(map->findSubmap(betaId), s.beta) << "nothing was confirmed";
}

TEST_F(SubmapList, OneListForTheMapAndOneForTheSnapshot) {
    Sample s = sample();
    SubmapDialog* d = openList();
    ASSERT_NE(d, nullptr);
    d->okAction();
    EXPECT_FALSE(XtIsManaged(d->formDialog));
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, d) << "OK only hides it";

    // Asked again, the same dialog comes back with what the map has now.
    MapObject* lone = object("lone");
    childOf(lone, "echo");
    icon(s.aardvark, lone);
    EXPECT_EQ(openList(), d);
    EXPECT_TRUE(XtIsManaged(d->formDialog));
    EXPECT_EQ(items(d).back(), "  1) echo");

    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    SubmapDialog* second = openList(snap);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, d);
    EXPECT_STREQ(second->titleString, "Submaps in Snapshot");
    EXPECT_TRUE(snapshotListed(second));
    EXPECT_FALSE(snapshotListed(d));
    EXPECT_EQ(openList(snap), second);

    // The snapshot's close ends only its own list; the map's close the rest.
    map->closeOpenSnapshot();
    EXPECT_EQ(SubmapDialog::snapSubmapListBox, nullptr);
    EXPECT_FALSE(listed(second));
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, d);
    Dialog::closeAllDialogs();
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, nullptr);
    EXPECT_FALSE(listed(d));

    // Without anybody at the screen nothing is built.
    setenv("ZRUNATTENDED", "", 1);
    showSubmapList(topLevel(), map);
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, nullptr);
    unsetenv("ZRUNATTENDED");
}

}  // namespace
