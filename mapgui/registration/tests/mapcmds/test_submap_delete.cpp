// Deleting a submap from a window or from the submap list dialog: the
// refusals with their messages, the operator's answer, the parent object's
// symbols going with it, and the hand-over to the application that created
// the submap (read from that application's connection) against the deletion
// at once.
#include <functional>
#include <memory>

#include "CommandStage.h"
#include "dialogs/Dialog.h"
#include "registration/MapCommands.h"

namespace {

using cmdstage::CommandStage;
using cmdstage::Received;

// Drives DeleteSubmap() through its refusals, the operator's question and the creator hand-over,
// then checks the map, the boxes and what the applications received. Two sets of boxes are
// recorded apart, the window's in `errors` and `warnings` and the dialog's in `dialogErrors` and
// `dialogWarnings`, so a test can tell which one was used. The box fakes answer at once, 1 for OK
// and 2 for Cancel, so the answer has to be set before the call. The table tests run their cases
// on one stage, so a case that changes shared state puts it back, and cases that create submaps
// number their names.
const char kNoSubmapText[] =
    "No submap is open in this window.\n\nTo open a submap, press the Root or Home button or\nuse the submap list "
    "box (Locate: Submaps).";

// The question when no parent symbols go along. The name is put in without quotes, so "listed"
// gives "About to delete submap listed." and then the line about OK.
std::string plainQuestion(const std::string& name) {
    return "About to delete submap " + name + ".\nPress OK to continue the delete operation.";
}

// Adds a scripted list dialog to the command stage. The window's boxes and their answer,
// `warningAnswer`, come from the base.
class SubmapDelete : public CommandStage {
protected:
    // Stands for the submap list dialog: its recording fake.
    std::unique_ptr<Dialog> listDialog = std::make_unique<Dialog>(0, "submapList");
    // Serves as the owner argument of DeleteSubmap() and as the `self` that the fakes expect, so a
    // box raised on another object fails the test.
    Dialog* dialog = listDialog.get();

    // What the dialog's own boxes were asked to show, and its answer.
    std::vector<std::string> dialogErrors, dialogWarnings;
    // 1 is OK and 2 is Cancel. It starts as OK, so a test that wants the submap kept by the answer
    // sets 2 first.
    int dialogAnswer = 1;
    // The fakes capture the fixture and read `dialogAnswer` when they are called, so a test can
    // change the answer between two deletes without scripting them again.
    void scriptDialog() {
        qzfake::onCall<int, const char*>("Dialog::showError", [this](const void* self, const char* text) {
            EXPECT_EQ(self, dialog);
            // A null text is recorded as an empty string, because a std::string must not be built
            // from a null pointer; the comparison with the expected message then fails cleanly.
            dialogErrors.push_back(text != nullptr ? text : "");
            return 1;
        });
        qzfake::onCall<int, const char*, bool>("Dialog::showWarning",
                                               [this](const void* self, const char* text, bool okOnly) {
                                                   EXPECT_EQ(self, dialog);
                                                   EXPECT_FALSE(okOnly) << "OK and Cancel";
                                                   dialogWarnings.push_back(text != nullptr ? text : "");
                                                   return dialogAnswer;
                                               });
    }
    void SetUp() override {
        CommandStage::SetUp();
        scriptDialog();
    }
    // Asks the map by id on each call, because a Submap pointer must not be used once the submap
    // may have been deleted.
    bool onMap(Map* m, unsigned submapId) { return m->findSubmap(submapId) != nullptr; }
};

// Each case must stop before the question: one error box with the exact text, no warning box, the
// child still in the map and in the snapshot, and `deleteInProgress` at 0.
TEST_F(SubmapDelete, RefusalsShowTheirMessageOverTheAskerAndChangeNothing) {
    MapObject* parent = object("router");
    icon(root, parent, "router");
    Submap* child = childOf(parent, "inside");
    const unsigned childId = child->submapId();
    // Taken after the child was made, so that the snapshot holds a submap with the same id.
    // `frozen` is looked up in the snapshot, as the snapshot cases must pass a submap of the map
    // they name.
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(made, nullptr);
    Snapshot* snapshot = map->openSnapshot(made->snapshotDir);
    ASSERT_NE(snapshot, nullptr);
    Submap* frozen = snapshot->findSubmap(childId);
    ASSERT_NE(frozen, nullptr);

    struct Case {
        const char* name;
        // `before` puts the map into the refusing state for the one call and `after` undoes it, so
        // the next case starts from an ordinary map.
        std::function<void()> before, after;
        std::function<Map*()> onMap;
        std::function<Submap*()> submap;
        bool fromDialog;
        std::string message;
    } cases[] = {
        {"snapshot", [] {}, [] {}, [&] { return static_cast<Map*>(snapshot); }, [&] { return frozen; }, false,
         "Cannot delete submap in a snapshot."},
        {"snapshot, from the dialog", [] {}, [] {}, [&] { return static_cast<Map*>(snapshot); },
         [&] { return frozen; }, true, "Cannot delete submap in a snapshot."},
        {"read-only map", [&] { setReadOnly(map, true); }, [&] { setReadOnly(map, false); },
         [&] { return static_cast<Map*>(map); }, [&] { return child; }, false,
         "Cannot delete submap in a read-only map."},
        {"window without a submap", [] {}, [] {}, [&] { return static_cast<Map*>(map); },
         [] { return static_cast<Submap*>(nullptr); }, false,
         std::string("Cannot delete submap.\n") + kNoSubmapText},
        {"root submap", [] {}, [] {}, [&] { return static_cast<Map*>(map); }, [&] { return root; }, false,
         "Cannot delete Root submap."},
        {"synchronising", [&] { map->syncCount = 1; }, [&] { map->syncCount = 0; },
         [&] { return static_cast<Map*>(map); }, [&] { return child; }, false,
         "Cannot perform delete operation at this time.\nApplications are unable to respond during map "
         "synchronization.\nRetry when synchronization completes."},
        {"synchronising, from the dialog", [&] { map->syncCount = 1; }, [&] { map->syncCount = 0; },
         [&] { return static_cast<Map*>(map); }, [&] { return child; }, true,
         "Cannot perform delete operation at this time.\nApplications are unable to respond during map "
         "synchronization.\nRetry when synchronization completes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        warnings.clear();
        dialogErrors.clear();
        dialogWarnings.clear();
        c.before();
        // The owner goes in as an untyped pointer and the last argument tells which kind it is, so
        // both are picked from the same flag.
        void* owner = c.fromDialog ? static_cast<void*>(dialog) : static_cast<void*>(window);
        DeleteSubmap(c.onMap(), c.submap(), owner, c.fromDialog);
        // Undone before the checks, so a failed expectation does not leave the map read-only or
        // synchronising for the next case.
        c.after();
        if (c.fromDialog) {
            // Comparing the whole vector checks the number of boxes as well as the text: a second
            // box would fail here.
            EXPECT_EQ(dialogErrors, std::vector<std::string>{c.message});
            EXPECT_TRUE(errors.empty()) << "the window's box stays closed";
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.message});
            EXPECT_TRUE(dialogErrors.empty());
        }
        EXPECT_TRUE(warnings.empty()) << "nothing is asked";
        EXPECT_TRUE(dialogWarnings.empty());
        EXPECT_TRUE(onMap(map, childId));
        EXPECT_TRUE(onMap(snapshot, childId));
        EXPECT_EQ(map->deleteInProgress, 0);
    }
    // Closed after the loop, since the cases use both the open snapshot and `frozen` inside it.
    map->closeOpenSnapshot();
}

// The question mentions the parent when it has symbols, and the answer decides the rest. In
// "parent with symbols, OK" the submap, the symbol on it and both parent symbols must be gone, one
// from the root and one from another submap; with Cancel they all stay.
TEST_F(SubmapDelete, TheAnswerDecidesAndTheParentsSymbolsGoEverywhere) {
    struct Case {
        const char* name;
        bool withParent;
        bool parentSymbols;
        int answer;
        bool deleted;
    } cases[] = {
        {"no parent, Cancel", false, false, 2, false},
        {"no parent, OK", false, false, 1, true},
        {"parent without symbols, OK", true, false, 1, true},
        {"parent with symbols, Cancel", true, true, 2, false},
        {"parent with symbols, OK", true, true, 1, true},
    };
    // Cancelled cases leave their submaps on the map, so the number keeps the names apart: the
    // fourth case works with parent4, holder4 and doomed4.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tag = std::to_string(++n);
        MapObject* parent = c.withParent ? object(("parent" + tag).c_str()) : nullptr;
        std::vector<unsigned> parentSymbolIds;
        // Lies under an object of its own, so it must survive in each case, even when a symbol of
        // the doomed submap's parent is taken off it.
        Submap* other = childOf(object(("holder" + tag).c_str()), ("holder" + tag).c_str());
        if (c.parentSymbols) {
            // Ids are kept rather than the symbol pointers, because the delete may free the
            // symbols and the checks below look them up again.
            parentSymbolIds.push_back(icon(root, parent, "on root")->symbolId());
            parentSymbolIds.push_back(icon(other, parent, "on another submap")->symbolId());
        }
        Submap* doomed = childOf(parent, ("doomed" + tag).c_str());
        // Read before the call, as `doomed` may no longer exist after it.
        const unsigned id = doomed->submapId();
        // A bystander on the submap itself.
        MapObject* inside = object(("inside" + tag).c_str());
        unsigned insideSymbol = icon(doomed, inside, "inside")->symbolId();
        warnings.clear();
        errors.clear();
        warningAnswer = c.answer;

        DeleteSubmap(map, doomed, window, 0);

        // For the fifth case this names doomed5 and, in quotes, parent5. A parent without symbols
        // gets the plain question, the same as no parent.
        std::string expected = c.parentSymbols
                                   ? "About to delete submap doomed" + tag +
                                         ".\nAll symbols for its parent object \"parent" + tag +
                                         "\"\nwill also be deleted.\n\nPress OK to continue the delete operation."
                                   : plainQuestion("doomed" + tag);
        EXPECT_EQ(warnings, std::vector<std::string>{expected});
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(onMap(map, id), !c.deleted);
        // This symbol's object is not the parent; the symbol goes because the submap that it lies
        // on goes.
        EXPECT_EQ(map->findMapSymbol(insideSymbol) != nullptr, !c.deleted);
        for (unsigned s : parentSymbolIds) EXPECT_EQ(map->findMapSymbol(s) != nullptr, !c.deleted) << s;
        EXPECT_TRUE(onMap(map, other->submapId())) << "only the parent's symbols leave other submaps";
        EXPECT_EQ(map->deleteInProgress, 0);
    }
}

// The window's `warnings` must stay empty, which shows that the question went to the dialog and
// not to both boxes. The parent has no symbols here, so the plain question is expected.
TEST_F(SubmapDelete, FromTheDialogTheDialogAsksAndItsAnswerHolds) {
    Submap* doomed = childOf(object("parent"), "listed");
    const unsigned id = doomed->submapId();
    dialogAnswer = 2;
    DeleteSubmap(map, doomed, dialog, 1);
    EXPECT_EQ(dialogWarnings, std::vector<std::string>{plainQuestion("listed")});
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(onMap(map, id));

    // Cancel left the submap on the map, so `doomed` is still valid for this second call.
    dialogAnswer = 1;
    DeleteSubmap(map, doomed, dialog, 1);
    EXPECT_FALSE(onMap(map, id));
    EXPECT_TRUE(errors.empty());
}

// The answer is OK, yet the submap pointer that DeleteSubmap() was given is stale by the time the
// box returns, so the submap has to be found again before anything is deleted. The neighbour's
// symbol and the root show that nothing else was removed in its place.
TEST_F(SubmapDelete, ASubmapGoneWhileTheQuestionWasOpenIsLeftAlone) {
    MapObject* parent = object("parent");
    unsigned parentSymbol = icon(root, parent, "parent")->symbolId();
    Submap* doomed = childOf(parent, "doomed");
    const unsigned id = doomed->submapId();
    MapObject* neighbour = object("neighbour");
    unsigned neighbourSymbol = icon(root, neighbour, "neighbour")->symbolId();
    // While the box is up an application's request removes the submap (its
    // parent's last symbol goes, and the submap with it).
    qzfake::onCall<int, const char*, Widget>("showWarningDialog", [this, parentSymbol](const void*, const char*,
                                                                                       Widget) {
        map->deleteSymbol(map->findMapSymbol(parentSymbol));
        return 1;
    });
    DeleteSubmap(map, doomed, window, 0);
    EXPECT_FALSE(onMap(map, id));
    EXPECT_NE(map->findMapSymbol(neighbourSymbol), nullptr);
    EXPECT_NE(map->rootSubmap(), nullptr);
    EXPECT_EQ(map->deleteInProgress, 0);
}

// The same box lets a request close the map, open another in its place or
// start a synchronisation: a closed map is never touched again (all of it is
// freed), another map is not this one, and a synchronising map refuses.
TEST_F(SubmapDelete, AMapClosedReplacedOrSynchronisingAfterTheQuestionIsLeftAlone) {
    // Takes the delete query, so a submap that it created is handed over after OK. The `byCreator`
    // cases use it to reach that branch; the others leave the creator null and reach the deletion
    // at once.
    App* creator = connectedApp("Beta creator", {qzwQueryDeleteSubmap});
    const std::string syncText =
        "Cannot perform delete operation at this time.\nApplications are unable to respond during map "
        "synchronization.\nRetry when synchronization completes.";
    // With `deleted` the submap and its parent's symbol are gone. With `handedOver` both stay and
    // the creator gets one query; with `kept` both stay and it gets none. With `mapGone` the map
    // that held them was closed, so just the query, the errors and `deleteInProgress` are checked.
    enum Outcome { deleted, handedOver, kept, mapGone };
    struct Case {
        const char* name;
        bool byCreator;
        // `meanwhile` runs inside the question box, before it returns OK; `after` restores the
        // stage once DeleteSubmap() has returned.
        std::function<void()> meanwhile, after;
        Outcome outcome;
        std::vector<std::string> errorsAfter;
    } cases[] = {
        {"nothing happened", false, [] {}, [] {}, deleted, {}},
        {"nothing happened, the creator decides", true, [] {}, [] {}, handedOver, {}},
        {"the map is no longer the open one", false, [&] { atlas->clearMap(); }, [&] { atlas->setMap(map); }, kept,
         {}},
        {"another map opened under the same address", true,
         [&] {
             // The Map pointer stays the same and just the name in its record changes, which
             // stands for a new map at the old address: comparing pointers alone would not notice
             // it. The name is replaced with free() and strdup() because the record holds a
             // malloc'ed string.
             free(map->record_->name);
             map->record_->name = strdup("another");
         },
         [&] {
             // Gives the map its former name back, so that the following cases work on the map
             // they expect.
             free(map->record_->name);
             map->record_->name = strdup("commands");
         },
         kept, {}},
        {"a synchronisation began", false, [&] { map->syncCount = 1; }, [&] { map->syncCount = 0; }, kept,
         {syncText}},
        {"a synchronisation began, the creator decides", true, [&] { map->syncCount = 1; },
         [&] { map->syncCount = 0; }, kept, {syncText}},
        {"the map was closed", false, [&] { closeMapNow(); }, [&] { reopenMap(); }, mapGone, {}},
        {"the map was closed, the creator decides", true, [&] { closeMapNow(); }, [&] { reopenMap(); }, mapGone, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "doomed" + std::to_string(++n);
        MapObject* parent = object(("parent" + name).c_str());
        unsigned parentSymbol = icon(root, parent, "parent")->symbolId();
        Submap* doomed = childOf(parent, name.c_str(), c.byCreator ? creator : nullptr);
        const unsigned id = doomed->submapId();
        // Reads off what has arrived so far, such as events from creating the submap, so that the
        // later read shows what DeleteSubmap() caused.
        receivedBy(creator);
        errors.clear();
        // Replaces the window's question box for this one call. The answer is OK in each case, so
        // a submap that stays was kept for another reason than Cancel.
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char*, Widget) {
            c.meanwhile();
            return 1;
        });
        DeleteSubmap(map, doomed, window, 0);
        // Puts the stage's own boxes back before the iteration ends, because the fake above refers
        // to `c`, which does not outlive it.
        scriptMessageBoxes();
        c.after();
        // The closed-map cases depend on reopenMap() to set `map` again, and the checks below
        // dereference it.
        ASSERT_NE(map, nullptr);
        std::vector<Received> asked;
        for (const Received& r : receivedBy(creator))
            if (r.kind == qzwQueryDeleteSubmap) asked.push_back(r);
        // A creator that takes the query must still not be asked in the `kept` and `mapGone`
        // cases: the state of the map is checked before the hand-over.
        EXPECT_EQ(asked.size(), c.outcome == handedOver ? 1u : 0u);
        EXPECT_EQ(errors, c.errorsAfter);
        EXPECT_EQ(map->deleteInProgress, 0);
        // The ids were taken from the map that was closed, so they are not looked up in the
        // reopened one.
        if (c.outcome == mapGone) continue;
        EXPECT_EQ(onMap(map, id), c.outcome != deleted);
        EXPECT_EQ(map->findMapSymbol(parentSymbol) != nullptr, c.outcome != deleted);
    }
}

// The operator answers OK in each case, and what follows depends on the creator alone: one that
// takes qzwQueryDeleteSubmap gets the query and the map keeps the submap, otherwise it is deleted
// at once. The program's own application does not count as such a creator, although it takes the
// query too.
TEST_F(SubmapDelete, ASubmapOfAnInterestedCreatorIsHandedToItInsteadOfDeleted) {
    // In the registry's order: a bystander that takes the query first, then
    // the creators.
    App* bystander = connectedApp("Alpha bystander", {qzwQueryDeleteSubmap});
    App* creator = connectedApp("Beta creator", {qzwQueryDeleteSubmap});
    // Connected, but for another event, so being connected is not enough to be asked.
    App* deaf = connectedApp("Gamma creator", {qzwSubmapOpen});
    App* own = connectedApp(cmdstage::ownAppName(), {qzwQueryDeleteSubmap});

    struct Case {
        const char* name;
        App* createdBy;
        App* askedApp;  // null: deleted at once
    } cases[] = {
        {"an interested creator", creator, creator},
        {"a creator that does not take the query", deaf, nullptr},
        {"the program's own application", own, nullptr},
        {"no creating application", nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "owned" + std::to_string(++n);
        Submap* submap = childOf(object(name.c_str()), name.c_str(), c.createdBy);
        const unsigned id = submap->submapId();
        // Empties the four connections, so that queries from the previous case are not counted in
        // this one.
        for (App* a : {bystander, creator, deaf, own}) receivedBy(a);
        warningAnswer = 1;

        DeleteSubmap(map, submap, window, 0);

        EXPECT_EQ(onMap(map, id), c.askedApp != nullptr) << "handed over: the map keeps it";
        // The four applications are checked in each case, not just the creator: the bystander
        // takes the same query and comes first, so a search by event alone would pick it.
        for (App* a : {bystander, creator, deaf, own}) {
            std::vector<Received> got;
            for (const Received& r : receivedBy(a))
                if (r.kind == qzwQueryDeleteSubmap) got.push_back(r);
            if (a == c.askedApp) {
                // An ASSERT, because got[0] is read next and must exist.
                ASSERT_EQ(got.size(), 1u) << a->name();
                EXPECT_EQ(got[0].submapId, id);
                EXPECT_EQ(got[0].submapName, name);
            } else {
                EXPECT_TRUE(got.empty()) << a->name() << " was asked";
            }
        }
        EXPECT_TRUE(errors.empty());
    }
}

// NoSubmapMessage() joins the caller's text, a newline and the fixed explanation. A null text
// counts as empty, so that result begins with the newline.
TEST_F(SubmapDelete, NoSubmapTextJoinsTheExplanation) {
    EXPECT_EQ(std::string(NoSubmapMessage("Cannot redo.")), std::string("Cannot redo.\n") + kNoSubmapText);
    // The buffer is the module's: the next use replaces it.
    const char* first = NoSubmapMessage("one");
    // Copied before the second call, because `first` points into the shared buffer and would then
    // show the text for "two".
    std::string kept = first;
    NoSubmapMessage("two");
    EXPECT_EQ(kept, std::string("one\n") + kNoSubmapText);
    EXPECT_EQ(std::string(NoSubmapMessage(nullptr)), std::string("\n") + kNoSubmapText);
    // A text with conversions of its own is shown as it stands.
    EXPECT_EQ(std::string(NoSubmapMessage("100%s %d")), std::string("100%s %d\n") + kNoSubmapText);
}

}  // namespace
