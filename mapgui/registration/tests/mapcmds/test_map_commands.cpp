// Redoing a submap's layout (what the operator is asked on each kind of map
// and submap, and what OK and Cancel do), closing a snapshot, and reopening
// a read-only map.
#include <functional>

#include "CommandStage.h"
#include "registration/MapCommands.h"
#include "widgets/SubmapWin.h"

namespace {

using cmdstage::CommandStage;

// These texts are compared whole, so each line break and double space counts. The general question
// also serves as a trigger: one fake below acts only when the dialog text equals it exactly.
const char kGeneralQuestion[] =
    "Redo layout causes all symbols to be repositioned\nautomatically.  Current positions cannot be "
    "restored.\n\nOK to redo layout?";
// The ending shared by the questions for a read-only map, a read-only submap and a snapshot; each
// test puts the matching opening in front of it.
const char kNotSaved[] = "\n\nNew symbol positions will not be saved.";
const char kRefreshQuestion[] =
    "Refresh map causes all dialog\nboxes and submaps to be closed.  Map topology\n is updated and the home "
    "submap is opened.\n\nOK to refresh map?";

// Tests build a row, note where the layout put its middle symbol, push that symbol away and run
// the command. Whether the symbol returns to the noted place shows whether a layout took place.
// The answer to the question comes from warningAnswer or from a fake dialog that changes the map
// before it answers.
class MapCommands : public CommandStage {
protected:
    // A row submap shown in a window (without widgets), so that a layout
    // places its symbols.
    Submap* shownRow(const char* name, std::vector<MapSymbol*>* icons) {
        Submap* row = childOf(object(name), name, nullptr, layoutRow);
        // Object names join the row's name and the label, such as "rowone", so rows with different
        // names get different objects. The icons are stored in label order, which makes icons[1]
        // the middle one.
        for (const char* label : {"one", "two", "three"})
            icons->push_back(icon(row, object((std::string(name) + label).c_str()), label));
        row->window_ = new SubmapWin(row, name, 0, 0, 0, 0, 0, 0, nullptr);
        return row;
    }
    // The questions; drawing icons of no registered type warns on its own.
    std::vector<std::string> asked() {
        // Dropping the drawing warnings leaves only the questions, so a test can compare the
        // result with an exact list and thereby also check how many were asked.
        std::vector<std::string> out;
        for (const std::string& w : warnings)
            if (w.find("has unknown symbol type") == std::string::npos) out.push_back(w);
        return out;
    }
    void hide(Submap* s) {
        delete s->window_;
        // Cleared so that the submap does not keep a pointer to the deleted window.
        s->window_ = nullptr;
    }
};

TEST_F(MapCommands, RedoLayoutAsksAccordingToTheMapAndSubmapAndOnlyOKLaysOut) {
    std::vector<MapSymbol*> icons;
    Submap* row = shownRow("row", &icons);
    // The first layout supplies the reference position. A later layout of the same row must give
    // the same coordinates again.
    row->redoLayout();
    const int placedX = icons[1]->xCoord(), placedY = icons[1]->yCoord();
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(made, nullptr);
    Snapshot* snapshot = map->openSnapshot(made->snapshotDir);
    ASSERT_NE(snapshot, nullptr);

    // The before and after steps enclose the command alone: the symbol is moved while the map and
    // submap are still writable, and the state is put back before anything is checked.
    struct Case {
        const char* name;
        std::function<void()> before, after;
        bool onSnapshot;
        std::string question;
    } cases[] = {
        {"read-write map and submap", [] {}, [] {}, false, kGeneralQuestion},
        {"read-only map", [&] { setReadOnly(map, true); }, [&] { setReadOnly(map, false); }, false,
         std::string("Redo layout for the submap of a read-only map:") + kNotSaved},
        {"read-only submap", [&] { row->record_->state |= submapReadOnly; },
         [&] { row->record_->state &= ~static_cast<unsigned>(submapReadOnly); }, false,
         std::string("Redo layout for a read-only submap:") + kNotSaved},
        {"snapshot", [] {}, [] {}, true, std::string("Redo layout for the submap of a snapshot:") + kNotSaved},
    };
    for (const Case& c : cases) {
        // 2 stands for Cancel and 1 for OK, as the trace text spells out.
        for (int answer : {2, 1}) {
            SCOPED_TRACE(std::string(c.name) + (answer == 1 ? ", OK" : ", Cancel"));
            warnings.clear();
            warningAnswer = answer;
            // The two pointers have different classes; casting both to Map gives the conditional
            // expression one type.
            Map* on = c.onSnapshot ? static_cast<Map*>(snapshot) : static_cast<Map*>(map);
            // A snapshot has its own submap and symbol objects under the same ids, so the
            // counterparts of the row and its icons are looked up by id.
            Submap* target = c.onSnapshot ? snapshot->findSubmap(row->submapId()) : row;
            ASSERT_NE(target, nullptr);
            std::vector<MapSymbol*> moved = icons;
            if (c.onSnapshot) {
                // The snapshot's submap needs a window of its own for its symbols to be placed. It
                // is made anew for each answer and removed at the end of the round.
                target->window_ = new SubmapWin(target, "frozen", 0, 0, 0, 0, 0, 0, nullptr);
                moved.clear();
                for (MapSymbol* s : icons) moved.push_back(snapshot->findMapSymbol(s->symbolId()));
                ASSERT_NE(moved[1], nullptr);
            }
            // The target is computed from the noted position, not from the current one, so rounds
            // do not add up. With placedX at 100, the symbol starts at 600 after a Cancel round as
            // well as after an OK round.
            static_cast<IconSymbol*>(moved[1])->changeCoords(placedX + 500, placedY + 500);
            c.before();
            RedoLayout(on, target, window);
            c.after();
            // The one-element list checks the wording and also that the operator is asked once,
            // whatever the answer.
            EXPECT_EQ(asked(), std::vector<std::string>{c.question});
            if (answer == 1) {
                EXPECT_EQ(moved[1]->xCoord(), placedX) << "laid out again";
                EXPECT_EQ(moved[1]->yCoord(), placedY);
            } else {
                EXPECT_EQ(moved[1]->xCoord(), placedX + 500) << "left as it was";
            }
            if (c.onSnapshot) hide(target);
        }
    }
    hide(row);
    map->closeOpenSnapshot();
}

TEST_F(MapCommands, RedoLayoutWithoutASubmapOnlySaysSo) {
    // Both answers are tried because this message offers no choice: OK must not lead to a layout
    // either.
    for (int answer : {1, 2}) {
        warnings.clear();
        warningAnswer = answer;
        RedoLayout(map, nullptr, window);
        RedoLayout(nullptr, nullptr, window);
        // Two calls, one with a map and one without, must give the same text, hence two equal
        // entries.
        EXPECT_EQ(warnings, std::vector<std::string>(2, "No open submap.  Cannot redo layout."));
    }
}

TEST_F(MapCommands, CloseSnapshotClosesOnlyASnapshot) {
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(made, nullptr);
    Snapshot* snapshot = map->openSnapshot(made->snapshotDir);
    ASSERT_NE(snapshot, nullptr);
    // The refusal is only a debug message, so debugging is switched on while standard error is
    // captured.
    qzw_debug = 1;
    testing::internal::CaptureStderr();
    CloseSnapshot(map);
    CloseSnapshot(nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    qzw_debug = 0;
    // Two calls are captured but exactly one message is expected, and neither call may close the
    // snapshot or the map.
    EXPECT_EQ(said, "DEBUG: CloseSnapshot: Not a snapshot submap.\n\n");
    EXPECT_EQ(map->currentSnapshot(), snapshot);
    EXPECT_TRUE(map->isOpen());

    CloseSnapshot(snapshot);
    EXPECT_EQ(map->currentSnapshot(), nullptr);
    // Closing the snapshot must leave the map it was taken from open.
    EXPECT_TRUE(map->isOpen());
}

TEST_F(MapCommands, RefreshReopensTheReadOnlyMapWhenTheOperatorAgrees) {
    // The atlas opens maps read-only, as for an operator who may only look.
    atlas->accessMode = 1;
    // Created before the map becomes read-only; finding it by name after the reopening shows that
    // the topology was loaded again.
    object("kept");
    setReadOnly(map, true);

    // Cancel goes first because the OK below replaces the map object that these checks compare
    // with.
    warningAnswer = 2;
    EXPECT_EQ(RefreshMap(atlas, window), nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{kRefreshQuestion});
    EXPECT_EQ(atlas->map(), map) << "Cancel: the map stays";

    warningAnswer = 1;
    Map* reopened = RefreshMap(atlas, window);
    ASSERT_NE(reopened, nullptr);
    // The old map went with the reopening.
    map = dynamic_cast<ActiveMap*>(reopened);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(atlas->map(), reopened);
    EXPECT_STREQ(reopened->name(), "commands");
    EXPECT_TRUE(reopened->isReadOnly());
    EXPECT_NE(reopened->findMapObjectBySelectionName("kept"), nullptr) << "the stored topology is read anew";
    EXPECT_TRUE(errors.empty());
}

TEST_F(MapCommands, RefreshOfAMapWhoseDatabaseWentKeepsTheMapOpen) {
    setReadOnly(map, true);
    // Its database is gone: no map of that name can be opened any more.
    free(map->record_->name);
    // Only the name in the open map's record changes. It is replaced with free and strdup because
    // the record holds it as a C heap string.
    map->record_->name = strdup("vanished");
    warningAnswer = 1;
    EXPECT_EQ(RefreshMap(atlas, window), nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Current map has been deleted.\nIf you want to save this map use Save Map As option."});
    EXPECT_EQ(atlas->map(), map);
    EXPECT_TRUE(map->isOpen());
    // The real name goes back before the rest of the test uses the map again.
    free(map->record_->name);
    map->record_->name = strdup("commands");

    // Without an open map there is nothing to refresh.
    errors.clear();
    // This only detaches the map from the atlas. The fixture still holds it and attaches it again
    // below.
    atlas->clearMap();
    EXPECT_EQ(RefreshMap(atlas, window), nullptr);
    EXPECT_TRUE(errors.empty());
    atlas->setMap(map);
}

// The questions serve the program's events while they wait: a request may
// delete the submap, close the map or open another in its place before the
// operator answers OK. Only a submap still on a map still open is laid out.
TEST_F(MapCommands, RedoLayoutActsOnlyOnWhatIsStillThereAfterTheQuestion) {
    // The outcome decides the final checks: symbol back in place, symbol still displaced, submap
    // no longer found, or a new map for which the old ids are not looked up.
    enum Outcome { laidOut, leftAsItWas, submapGone, mapReopened };
    // The meanwhile step runs inside the question, before OK is returned; the after step runs once
    // the command is done and restores the map for the next case.
    struct Case {
        const char* name;
        std::function<void(Submap*)> meanwhile;
        std::function<void()> after;
        Outcome outcome;
    } cases[] = {
        {"nothing happened", [](Submap*) {}, [] {}, laidOut},
        {"the submap was deleted", [&](Submap* s) { EXPECT_EQ(map->deleteSubmap(s), 0); }, [] {}, submapGone},
        {"the map is no longer the open one", [&](Submap*) { atlas->clearMap(); }, [&] { atlas->setMap(map); },
         leftAsItWas},
        {"another map opened under the same address",
         [&](Submap*) {
             // The map pointer stays the same and only the name differs, so comparing addresses
             // alone would not notice the change and the symbol would be laid out.
             free(map->record_->name);
             map->record_->name = strdup("another");
         },
         [&] {
             free(map->record_->name);
             map->record_->name = strdup("commands");
         },
         leftAsItWas},
        // Everything the command read is freed: only a command that reads
        // nothing of it again passes under the address sanitizer.
        {"the map was closed", [&](Submap*) { closeMapNow(); }, [&] { reopenMap(); }, mapReopened},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MapSymbol*> icons;
        // The counter gives row1, row2 and so on, because rows from earlier cases can still be on
        // the map.
        Submap* row = shownRow(("row" + std::to_string(++n)).c_str(), &icons);
        row->redoLayout();
        const int placedX = icons[1]->xCoord();
        // Ids are noted now because the question may free the row and its icons; after the command
        // everything is looked up by id.
        const unsigned rowId = row->submapId(), movedId = icons[1]->symbolId();
        static_cast<IconSymbol*>(icons[1])->changeCoords(placedX + 500, icons[1]->yCoord() + 500);
        warnings.clear();
        // Only the question serves the request; drawing warns on its own.
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char* text, Widget) {
            warnings.push_back(text != nullptr ? text : "");
            // Drawing warnings arrive through the same fake, so the change is made only for the
            // exact question. The null test comes first because a std::string cannot be built from
            // a null pointer.
            if (text != nullptr && std::string(text) == kGeneralQuestion) c.meanwhile(row);
            // The answer is OK in every case, so a symbol left in place is due to the changed map
            // and not to a Cancel.
            return 1;
        });
        RedoLayout(map, row, window);
        // The fake refers to this round's row and case, so it is replaced as soon as the command
        // returns, before the after step runs.
        scriptMessageBoxes();
        c.after();
        EXPECT_EQ(asked(), std::vector<std::string>{kGeneralQuestion});
        ASSERT_NE(map, nullptr);
        if (c.outcome == mapReopened) continue;
        Submap* still = map->findSubmap(rowId);
        EXPECT_EQ(still != nullptr, c.outcome != submapGone);
        if (still == nullptr) continue;
        MapSymbol* moved = map->findMapSymbol(movedId);
        ASSERT_NE(moved, nullptr);
        // With placedX at 40, a layout gives 40, while a submap left alone still shows 540.
        EXPECT_EQ(moved->xCoord(), c.outcome == laidOut ? placedX : placedX + 500);
    }
    scriptMessageBoxes();
}

// A snapshot is open beside its map; the map closing it while the question
// is up frees the snapshot with its submaps.
TEST_F(MapCommands, RedoLayoutOnASnapshotClosedMeanwhileTouchesNothing) {
    std::vector<MapSymbol*> icons;
    Submap* row = shownRow("row", &icons);
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(made, nullptr);
    // The open round comes first and closes its snapshot at the end, so the second round can open
    // the same one again.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed meanwhile" : "still open");
        Snapshot* snapshot = map->openSnapshot(made->snapshotDir);
        ASSERT_NE(snapshot, nullptr);
        Submap* frozen = snapshot->findSubmap(row->submapId());
        ASSERT_NE(frozen, nullptr);
        frozen->window_ = new SubmapWin(frozen, "frozen", 0, 0, 0, 0, 0, 0, nullptr);
        frozen->redoLayout();
        MapSymbol* moved = snapshot->findMapSymbol(icons[1]->symbolId());
        ASSERT_NE(moved, nullptr);
        const int placedX = moved->xCoord();
        static_cast<IconSymbol*>(moved)->changeCoords(placedX + 500, moved->yCoord());
        warnings.clear();
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char* text, Widget) {
            warnings.push_back(text != nullptr ? text : "");
            // rfind with position 0 tests for a prefix, so the snapshot closes during the question
            // and not during a drawing warning.
            if (closed && text != nullptr && std::string(text).rfind("Redo layout for the submap", 0) == 0)
                map->closeOpenSnapshot();
            return 1;
        });
        RedoLayout(snapshot, frozen, window);
        scriptMessageBoxes();
        EXPECT_EQ(asked(), std::vector<std::string>{std::string("Redo layout for the submap of a snapshot:") +
                                                     kNotSaved});
        EXPECT_EQ(map->currentSnapshot() == nullptr, closed);
        // Past this point the snapshot's symbols and submap are freed in the closed round, so
        // neither pointer may be used.
        if (closed) continue;
        EXPECT_EQ(moved->xCoord(), placedX) << "laid out again";
        hide(frozen);
        map->closeOpenSnapshot();
    }
    hide(row);
}

TEST_F(MapCommands, RefreshActsOnlyOnTheMapTheOperatorWasAskedAbout) {
    atlas->accessMode = 1;
    setReadOnly(map, true);
    ActiveMap* other = nullptr;
    struct Case {
        const char* name;
        std::function<void()> meanwhile, after;
    } cases[] = {
        {"the map is no longer the open one", [&] { atlas->clearMap(); }, [&] { atlas->setMap(map); }},
        {"another map opened under the same address",
         [&] {
             free(map->record_->name);
             map->record_->name = strdup("another");
         },
         [&] {
             free(map->record_->name);
             map->record_->name = strdup("commands");
         }},
        {"another map opened in its place",
         [&] {
             atlas->clearMap();
             other = new ActiveMap(atlas, "other", nullptr, nullptr, layoutNone, 0);
             // A failed ASSERT inside a lambda leaves only the lambda, not the test.
             ASSERT_TRUE(other->isOpen());
             other->endBatchMode(batchCreate);
             setReadOnly(other, true);
             atlas->setMap(other);
         },
         [&] {
             // The atlas lets go of the other map before it is deleted, so it never points to a
             // freed one.
             atlas->clearMap();
             delete other;
             other = nullptr;
             atlas->setMap(map);
         }},
        {"the map was closed", [&] { closeMapNow(); },
         [&] {
             // The mode returns to 0 for the reopening and then to 1, the value the test set at
             // its start and the later cases expect.
             atlas->accessMode = 0;
             reopenMap();
             atlas->accessMode = 1;
             setReadOnly(map, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Map* openMeanwhile = nullptr;
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char*, Widget) {
            c.meanwhile();
            // Noted right after the change, so the check below holds whether the atlas now has no
            // map, the same map or another one.
            openMeanwhile = atlas->map();
            return 1;
        });
        // Nothing is reopened, and nothing fails to be.
        EXPECT_EQ(RefreshMap(atlas, window), nullptr);
        EXPECT_EQ(atlas->map(), openMeanwhile) << "the map open after the question stays";
        EXPECT_TRUE(errors.empty());
        c.after();
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->isOpen());
    }
    scriptMessageBoxes();
}

TEST_F(MapCommands, RefreshThatFailsAfterItsWindowWentStillSaysSo) {
    setReadOnly(map, true);
    // The command gets the root submap's own window here, because that is one the question can
    // delete.
    root->window_ = new SubmapWin(root, "root", 0, 0, 0, 0, 0, 0, nullptr);
    Main_win* rootWindow = root->window_->mainWin();
    ASSERT_NE(rootWindow, nullptr);
    free(map->record_->name);
    map->record_->name = strdup("vanished");
    struct Case {
        const char* name;
        bool windowGoes;
    } cases[] = {{"the window stays", false}, {"the window went while the question was up", true}};
    // The order matters: the second round deletes the window, and rootWindow is not valid after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char*, Widget) {
            if (c.windowGoes) hide(root);
            return 1;
        });
        EXPECT_EQ(RefreshMap(atlas, rootWindow), nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{
                              "Current map has been deleted.\nIf you want to save this map use Save Map As option."});
        EXPECT_EQ(atlas->map(), map);
    }
    free(map->record_->name);
    map->record_->name = strdup("commands");
    scriptMessageBoxes();
}

}  // namespace
