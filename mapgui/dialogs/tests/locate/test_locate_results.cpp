// The results area every locate dialog shares, driven through the name
// dialog on a real map: one entry per located symbol, highlights, counts,
// Select with and without Control, symbols that left the map before Open or
// a double click, centring zoomed submaps, and how the dialogs end.
#include "LocateStage.h"

#include <stdlib.h>

#include <functional>

#include "dialogs/Dialog.h"
#include "widgets/Qzmap.h"

namespace {

using locatestage::LocateStage;

// The helpers drive a locate dialog through its real widgets: open builds it, search fills the
// name field and presses Apply, and entry spells the list line a test expects. Tests set up
// objects and symbols first, because a search only lists what is on the map when it runs.
class Results : public LocateStage {
protected:
    // Pattern search by name: the field filled, Apply pressed.
    void search(LocateUsingName* d, const std::string& pattern) {
        typeInto(d->nameText, pattern);
        press(d->applyButton);
        // The wait ends at the first message other than the searching one, or after 3000 at the
        // latest. Its result is not checked, so a search that hangs shows up in the caller's
        // expectations on entries or message.
        pumpUntil([&] { return message(d) != "Searching..."; }, 3000);
    }
    LocateUsingName* open() {
        auto* d = static_cast<LocateUsingName*>(newLocateUsingName(dialogShell, 29, map));
        // The ASSERT macros only work in functions that return void, so a failure is recorded here
        // and null is returned. Callers have to test the pointer before using it.
        EXPECT_NE(d, nullptr);
        if (d != nullptr) waitUp(d);
        return d;
    }
    // A double click on the list entry at the position (from 1).
    void doubleClickEntry(Locate* d, int position) {
        Position x = 0, y = 0;
        Dimension w = 0, h = 0;
        // The bounds are relative to the list widget, and the call fails for a position that is
        // not currently visible, so the entry must be scrolled into view.
        ASSERT_TRUE(XmListPosToBounds(d->locatedList, position, &x, &y, &w, &h));
        Position rx = 0, ry = 0;
        // The click aims at the middle of the entry and needs root window coordinates: an entry at
        // x 2 with width 100 is hit at list x 52, which is then translated.
        XtTranslateCoords(d->locatedList, static_cast<Position>(x + w / 2), static_cast<Position>(y + h / 2), &rx,
                          &ry);
        doubleClick(rx, ry);
    }
    std::string entry(const char* name, Submap* on, const char* label) {
        // Two spaces follow the object name, as in "alpha  [ site : A3 ]". The text is compared
        // whole, so spacing counts, and a caller passes "<no label>" itself for a symbol with an
        // empty label.
        return std::string(name) + "  [ " + on->name() + " : " + label + " ]";
    }
};

TEST_F(Results, OneEntryPerSymbolHighlightedAndCountedAndNothingFoundClearsAll) {
    MapObject* alpha = object("alpha");
    MapObject* beta = object("beta");  // on the map without a symbol
    MapObject* gamma = object("gamma");
    ASSERT_TRUE(alpha && beta && gamma);
    icon(root, alpha, "A1");
    Submap* site = childOf(gamma, "site");
    ASSERT_NE(site, nullptr);
    icon(site, alpha, "");  // no label
    icon(site, alpha, "A3");
    icon(root, gamma, "G");

    LocateUsingName* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(sensitive(d->applyButton));
    EXPECT_FALSE(sensitive(d->openButton));
    EXPECT_FALSE(sensitive(d->selectButton));
    EXPECT_EQ(message(d), "");

    // The pattern matches the end of all three names. beta has no symbol, so the result is three
    // entries for alpha and one for gamma.
    search(d, "a$");
    // Entries follow the found objects, each object's symbols in its own
    // order; the object without a symbol gives none and stays dark.
    std::vector<std::string> got = entries(d);
    std::vector<std::string> alphaEntries = {entry("alpha", root, "A1"), entry("alpha", site, "<no label>"),
                                             entry("alpha", site, "A3")};
    // This must stop the test on a mismatch, since the lines below index the first entry and slice
    // three of the four.
    ASSERT_EQ(got.size(), 4u);
    // The order of the two objects is left open, but alpha's three entries must be adjacent and in
    // order. They sit at indexes 0 to 2, or at 1 to 3 when gamma comes first.
    std::vector<std::string> first(got.begin(), got.begin() + 3);
    if (got[0].rfind("gamma", 0) == 0) first.assign(got.begin() + 1, got.end());
    EXPECT_EQ(first, alphaEntries);
    EXPECT_NE(std::find(got.begin(), got.end(), entry("gamma", root, "G")), got.end());
    EXPECT_EQ(d->locatedIds->size(), 4);
    std::vector<std::string> lit = highlighted();
    // Sorted because the order of highlights is not part of the check. alpha is expected once
    // although three of its symbols were found.
    std::sort(lit.begin(), lit.end());
    EXPECT_EQ(lit, (std::vector<std::string>{"alpha", "gamma"}));
    // The message counts symbols, not objects: 4 here, for two objects.
    EXPECT_EQ(message(d),
              "4 symbol(s) representing objects found.\nUse the buttons below to put objects into the selection list "
              "or to display their submaps.  (Highlight list entries and click Select or Open.)");
    EXPECT_FALSE(sensitive(d->openButton)) << "nothing picked in the list yet";
    EXPECT_TRUE(treeMatchesGolden(locatestage::golden("by_name_found.txt"), XtParent(d->formDialog)));
    screenshot();

    // List positions start at 1. Picking an entry is what enables Open and Select; the search
    // result alone did not.
    selectEntries(d, {1});
    EXPECT_TRUE(sensitive(d->openButton));
    EXPECT_TRUE(sensitive(d->selectButton));

    search(d, "^zz");
    EXPECT_TRUE(entries(d).empty());
    EXPECT_TRUE(highlighted().empty()) << "a new result takes the old highlights off";
    EXPECT_FALSE(sensitive(d->openButton));
    EXPECT_FALSE(sensitive(d->selectButton));
    EXPECT_EQ(message(d), "No symbols representing objects found.");
}

TEST_F(Results, AnObjectOnlyOffTheMapOrWithoutSymbolsIsNothingFound) {
    ASSERT_NE(object("lonely"), nullptr);
    // The pattern below is not anchored, so it fits this name as well as "lonely". One object
    // fails for want of a symbol, the other for not being on the map.
    ASSERT_NE(QZwDbCreateObjectBySelectionName("lonely2"), 0u);  // not on this map
    LocateUsingName* d = open();
    ASSERT_NE(d, nullptr);
    search(d, "lonely");
    EXPECT_TRUE(entries(d).empty());
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(message(d), "No symbols representing objects found.");
}

TEST_F(Results, SelectReplacesTheSelectionAndWithControlAddsToIt) {
    MapObject* alpha = object("alpha");
    MapObject* gamma = object("gamma");
    MapObject* delta = object("delta");
    ASSERT_TRUE(alpha && gamma && delta);
    icon(root, alpha, "A");
    icon(root, gamma, "G");
    icon(root, delta, "D");
    LocateUsingName* d = open();
    ASSERT_NE(d, nullptr);
    // This leaves delta out of the result, so delta can only be in the final selection if it
    // survived from before the press.
    search(d, "^[ag]");
    ASSERT_EQ(entries(d).size(), 2u);

    struct Case {
        bool control;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {false, {"alpha", "gamma"}},
        {true, {"alpha", "delta", "gamma"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a selection holding delta alone. Without Control it must vanish,
        // with Control it must stay beside the two new ones.
        map->selectionList()->clear(0);
        delta->select();
        selectEntries(d, {1, 2});
        ASSERT_TRUE(sensitive(d->selectButton));
        if (c.control)
            pressWithControl(d->selectButton);
        else
            press(d->selectButton);
        // Waiting on the size alone cannot tell which objects are selected; the sorted names below
        // decide that.
        ASSERT_TRUE(pumpUntil([&] { return selected().size() == c.after.size(); }, 5000)) << c.control;
        std::vector<std::string> now = selected();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, c.after) << (c.control ? "with Control" : "without Control");
        XmListDeselectAllItems(d->locatedList);
    }
}

TEST_F(Results, SymbolsThatLeftTheMapAreCountedOnOpenAndSelectAndRefusedOnDoubleClick) {
    MapObject* alpha = object("alpha");
    MapObject* gamma = object("gamma");
    ASSERT_TRUE(alpha && gamma);
    icon(root, alpha, "A");
    MapSymbol* g = icon(root, gamma, "G");
    ASSERT_NE(g, nullptr);
    LocateUsingName* d = open();
    ASSERT_NE(d, nullptr);
    search(d, "^[ag]");
    std::vector<std::string> got = entries(d);
    ASSERT_EQ(got.size(), 2u);
    // The found order is not fixed, so the list position of the symbol about to be deleted is
    // worked out now, from 1, for the double click at the end.
    int gammaAt = got[0].rfind("gamma", 0) == 0 ? 1 : 2;
    // The symbol goes after the search, so its entry is still listed and the dialog only finds out
    // when the entry is used.
    ASSERT_EQ(0, created([&] { return map->deleteSymbol(g); }));
    answerErrors();

    selectEntries(d, {1, 2});
    press(d->openButton);
    // The argument is the running total of boxes, hence 1, 2 and 3 through this test, matching the
    // indexes 0, 1 and 2 of boxTexts.
    ASSERT_TRUE(boxesAnswered(1));
    EXPECT_EQ(boxTexts[0], "1 symbol(s) no longer on the map.");

    // Cleared so that alpha, expected below, can only have come from this press of Select.
    map->selectionList()->clear(0);
    press(d->selectButton);
    ASSERT_TRUE(boxesAnswered(2));
    EXPECT_EQ(boxTexts[1], "1 symbol(s) no longer on the map.");
    EXPECT_EQ(selected(), (std::vector<std::string>{"alpha"})) << "the rest is still selected";

    // A double click on the entry of the gone symbol.
    XmListDeselectAllItems(d->locatedList);
    doubleClickEntry(d, gammaAt);
    ASSERT_TRUE(boxesAnswered(3));
    EXPECT_EQ(boxTexts[2], "Selected symbol is no longer on the map.");
    EXPECT_TRUE(listed(d));
}

TEST_F(Results, ZoomedSubmapsAreCentredOnTheLocatedSymbolAConnectionOnItsEndsMiddle) {
    MapObject* left = object("left");
    MapObject* right = object("right");
    MapObject* link = object("link");
    ASSERT_TRUE(left && right && link);
    MapSymbol* a = icon(root, left, "L");
    MapSymbol* b = icon(root, right, "R");
    ASSERT_TRUE(a && b);
    MapSymbol* c = created([&] {
        return map->createConnSymbol(nullptr, link, a, b, static_cast<SymbolType*>(nullptr), "C", 0u, 2, 1, nullptr);
    });
    ASSERT_NE(c, nullptr) << _QZwError;

    struct Case {
        const char* name;   // searched exactly
        float zoom;         // 0: not zoomed
        int ax, ay, bx, by;  // the icons' stored places
        int cx, cy;          // the connection's stored place
        int centreX, centreY;  // the point the view centres on; 0, 0: left as it is
    };
    // In the second row the middle of (101, 201) and (300, 400) is (200.5, 300.5), which truncates
    // to the same 200, 300 as in the first.
    const Case cases[] = {
        {"link", 2.0f, 100, 200, 300, 400, 0, 0, 200, 300},   // connection at 0, 0: middle of its ends
        {"link", 2.0f, 101, 201, 300, 400, 0, 0, 200, 300},   // halves are truncated
        {"left", 2.0f, 600, 500, 300, 400, 0, 0, 600, 500},   // an icon: its own place
        {"left", 2.0f, 10, 10, 300, 400, 0, 0, 10, 10},       // near the corner: origin stays at 0
        {"left", 0.0f, 600, 500, 300, 400, 0, 0, 0, 0},       // not zoomed: nothing moves
    };
    LocateUsingName* d = open();
    ASSERT_NE(d, nullptr);
    // With exact matching on, each search has to hit one object only, which the single entry
    // expected in the loop relies on.
    press(d->exactToggle);
    ASSERT_TRUE(d->exactMatch);
    for (const Case& k : cases) {
        // The places are written straight into the records, and every case sets all three symbols,
        // so nothing carries over from the row before.
        a->record()->x = k.ax, a->record()->y = k.ay;
        b->record()->x = k.bx, b->record()->y = k.by;
        c->record()->x = k.cx, c->record()->y = k.cy;
        root->record()->windowWidth = 400;
        root->record()->windowHeight = 300;
        ASSERT_EQ(0, root->zoomFactor(k.zoom, 800, 600, false, 0, 0));
        // 7 and 9 are markers, written after the zoom call so that they are the last values before
        // the search. If the search does not centre the view they must still be there.
        root->record()->zoomX = 7;
        root->record()->zoomY = 9;
        search(d, k.name);
        ASSERT_EQ(entries(d).size(), 1u) << k.name;
        int ex = 7, ey = 9;
        if (k.centreX != 0 || k.centreY != 0) {
            int wx = k.centreX, wy = k.centreY;
            root->mapToWindow(&wx, &wy);
            // The view origin is the centre point less half the 400 by 300 window, scaled back by
            // the zoom. A window x of 300 at zoom 2 gives (300 - 200) / 2 = 50.
            ex = static_cast<int>(static_cast<float>(wx - 200) / k.zoom);
            ey = static_cast<int>(static_cast<float>(wy - 150) / k.zoom);
            // A centre closer to the corner than half a window gives a negative origin, which is
            // held at 0.
            if (ex < 0) ex = 0;
            if (ey < 0) ey = 0;
        }
        EXPECT_EQ(root->zoomFactor(), k.zoom) << k.name;
        EXPECT_EQ(root->record()->zoomX, ex) << k.name << " at " << k.ax << "," << k.ay;
        EXPECT_EQ(root->record()->zoomY, ey) << k.name << " at " << k.ax << "," << k.ay;
        EXPECT_EQ(root->record()->baseZoomWidth, 800);
    }
}

// ---- how the dialogs end ---------------------------------------------------------------

TEST_F(Results, EveryInvocationMakesADialogAndClosingTheMapClosesThemAll) {
    Locate* first = newLocateUsingName(dialogShell, 29, map);
    Locate* second = newLocateUsingName(dialogShell, 29, map);
    Locate* label = newLocateUsingLabel(dialogShell, 34, map);
    ASSERT_TRUE(first && second && label);
    EXPECT_NE(first, second) << "locate dialogs are one per invocation";
    EXPECT_TRUE(listed(first) && listed(second) && listed(label));
    Dialog::closeAllDialogs();
    // Pending events are handled before the dialog list and the widget tree are looked at.
    pumpPending();
    EXPECT_FALSE(listed(first) || listed(second) || listed(label));
    EXPECT_TRUE(dlgtest::named(topLevel(), "byName").empty());
}

TEST_F(Results, CloseAndTheWindowManagerEndTheDialog) {
    LocateUsingName* byButton = open();
    ASSERT_NE(byButton, nullptr);
    press(child(byButton, "Close"));
    EXPECT_FALSE(listed(byButton));
    LocateUsingName* byManager = open();
    ASSERT_NE(byManager, nullptr);
    // The close request goes to the dialog's shell, the parent of its form, and is handled in the
    // event loop, hence the wait below, which the Close button does not need.
    dlgtest::sendWmDelete(XtParent(byManager->formDialog));
    ASSERT_TRUE(pumpUntil([&] { return !listed(byManager); }, 3000));
}

TEST_F(Results, OnASnapshotTheTitleSaysSoAndTheSnapshotsEndClosesOnlyItsDialogs) {
    auto* snap = new locatestage::TestMap(mapAtlas);
    snap->record_ = createMap((mapName + "-snap").c_str(), nullptr);
    ASSERT_NE(snap->record_, nullptr) << mapDbErrorText();
    // The flag is set before any dialog is made on this map, so the title and the snapshot list
    // can reflect it.
    snap->record_->state |= mapSnapshot;
    Locate* onSnap = newLocateUsingComment(dialogShell, 31, snap);
    Locate* onMap = newLocateUsingComment(dialogShell, 31, map);
    ASSERT_TRUE(onSnap && onMap);
    EXPECT_STREQ(onSnap->titleString, "Locate by Comment [Snapshot]");
    EXPECT_STREQ(onMap->titleString, "Locate by Comment");
    EXPECT_TRUE(snapshotListed(onSnap));
    EXPECT_FALSE(snapshotListed(onMap));
    Dialog::closeSnapshotDialogs();
    pumpPending();
    EXPECT_FALSE(listed(onSnap));
    EXPECT_TRUE(listed(onMap));
    // Closing the snapshot dialogs left this one open, so it is closed by hand. snap is deleted
    // last, when its own dialog is already gone.
    onMap->closeWindow();
    snap->record_->state &= ~static_cast<unsigned int>(mapSnapshot);
    delete snap;
}

TEST_F(Results, UnattendedNothingIsBuilt) {
    setenv("ZRUNATTENDED", "", 1);
    Locate* (*const makers[])(Widget, int, Map*) = {newLocateUsingName,   newLocateUsingType,
                                                    newLocateUsingComment, newLocateUsingStatus,
                                                    newLocateUsingAttribute, newLocateUsingLabel};
    // The kind rises with the table, so the order of the makers matters: name 29, type 30, comment
    // 31, status 32, attribute 33, label 34, as in the other tests.
    int kind = 29;
    for (auto make : makers) EXPECT_EQ(make(dialogShell, kind++, map), nullptr);
    EXPECT_TRUE(Dialog::r_boxes == nullptr || Dialog::r_boxes->size() == 0);
    // Removed before the last check so that the null map alone accounts for the null result, and
    // so that later tests can build dialogs. Only EXPECT checks come before it, so it is always
    // reached.
    unsetenv("ZRUNATTENDED");
    EXPECT_EQ(newLocateUsingName(dialogShell, 29, nullptr), nullptr) << "no map, no dialog";
}

// The map closes (a timer, a request) while a box of one of the dialog's
// actions is up: the action must not touch the dialog once the box returns
// (ASan sees it when it does).
TEST_F(Results, AnActionWhoseBoxOutlivesItsDialogStopsThere) {
    // A result whose only symbol has left the map since, its entry picked.
    int made = 0;
    // Three cases use this, and the counter gives each a fresh name: gone1, gone2, gone3. Any step
    // that fails yields null, which the loop below asserts on.
    auto goneResult = [&]() -> Locate* {
        std::string name = "gone" + std::to_string(++made);
        MapObject* o = object(name.c_str());
        MapSymbol* s = o != nullptr ? icon(root, o, "G") : nullptr;
        LocateUsingName* d = s != nullptr ? open() : nullptr;
        if (d == nullptr) return nullptr;
        search(d, name);
        EXPECT_EQ(entries(d).size(), 1u);
        // Deleted only after the search, so the list keeps an entry whose symbol is gone and using
        // it raises the box.
        EXPECT_EQ(0, created([&] { return map->deleteSymbol(s); }));
        selectEntries(d, {1});
        return d;
    };
    auto typed = [&](Locate* (*make)(Widget, int, Map*), int kind, const char* field, const char* text) {
        // Captured by value because the parameters of the outer lambda are gone by the time the
        // case runs.
        return [=]() -> Locate* {
            Locate* d = make(dialogShell, kind, map);
            if (d == nullptr) return nullptr;
            waitUp(d);
            if (field != nullptr) typeInto(child(d, field), text);
            return d;
        };
    };
    // prepare builds the dialog up to the point where one action raises an error box, and act
    // performs that action. The two are apart so that the poll can be installed between them.
    struct Case {
        const char* what;
        std::function<Locate*()> prepare;
        std::function<void(Locate*)> act;
    };
    const Case cases[] = {
        {"Open", goneResult, [&](Locate* d) { press(d->openButton); }},
        {"Select", goneResult, [&](Locate* d) { press(d->selectButton); }},
        {"double click", goneResult, [&](Locate* d) { doubleClickEntry(d, 1); }},
        {"Return in an empty field", typed(newLocateUsingName, 29, nullptr, nullptr),
         [&](Locate* d) {
             // Not typeInto: it reads the field back, and the field goes.
             Widget field = child(d, "req_name");
             ASSERT_TRUE(waitViewable(field));
             click(field);
             type("\n");
         }},
        {"invalid name pattern", typed(newLocateUsingName, 29, "req_name", "[ab"),
         [&](Locate* d) { press(d->applyButton); }},
        {"invalid comment pattern", typed(newLocateUsingComment, 31, "req_name", "[ab"),
         [&](Locate* d) { press(d->applyButton); }},
        {"status rubber band", typed(newLocateUsingStatus, 32, nullptr, nullptr),
         [&](Locate* d) {
             QzmapSelectCallbackStruct band;
             band.reason = XmCR_MULTIPLE_SELECT;
             band.count = 2;
             // The cast holds only because this row's prepare makes a status dialog.
             XtCallCallbacks(static_cast<LocateUsingStatus*>(d)->statusMap, "multipleSelectionCallback", &band);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Locate* d = c.prepare();
        ASSERT_NE(d, nullptr);
        Widget top = topLevel();
        // Shared with the poll by value, so the flag stays valid even if the test returns early
        // while the poll is still installed.
        auto closed = std::make_shared<bool>(false);
        // Installed before the action, since the box comes up during it. The poll runs from the
        // event loop, returning false to be called again and true once it has closed everything.
        dlgtest::Poll::every(app(), [top, closed] {
            Widget box = dlgtest::boxNamed(top, "error");
            // Waiting for a viewable OK button makes sure the box is really up, so the dialogs are
            // closed in the middle of the action and not before it.
            if (box == nullptr || !dlgtest::viewable(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON))) return false;
            Dialog::closeAllDialogs();
            *closed = true;
            return true;
        });
        c.act(d);
        // Without this check a case whose box never appeared would prove nothing about the action
        // outliving its dialog.
        ASSERT_TRUE(pumpUntil([&] { return *closed; }, 5000));
        pumpPending();
        EXPECT_FALSE(listed(d));
        EXPECT_TRUE(Dialog::r_boxes == nullptr || Dialog::r_boxes->size() == 0);
    }
}

}  // namespace
