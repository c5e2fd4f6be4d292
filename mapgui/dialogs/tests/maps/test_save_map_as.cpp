// The "Save Map As" dialog over the real map database and map registry: the
// layout, the name field's typing rule, the names OK refuses (each with its
// box, nothing created), the copy made, registered and listed, a copy the map
// database refuses, the copy of a snapshot's map, and the ways it closes.
#include <fcntl.h>
#include <unistd.h>

#include "MapsStage.h"
#include "dialogs/AvailMaps.h"
#include "dialogs/SaveMapAs.h"
#include "model/Snapshot.h"

namespace {

using mapstest::Answer;

// Each refusal repeats the offending name exactly as given, so a row builds its expected box text
// from the same string it puts in the field. The boxes are compared whole: a change of wording in
// the dialog has to be made here too.
std::string invalidText(const std::string& name) {
    return "\n" + name +
           " is not a valid name.\nPlease enter a new name.\n\nPress the Help button for more information on naming.";
}

// Sets up one source for each kind of name clash: alpha is the open map that gets copied, taken is
// a second local map, and elsewhere exists as a registry line for the station farhost.
struct SaveAs : mapstest::MapsStage {
    std::string me = mapstest::localHost();

    void SetUp() override {
        MapsStage::SetUp();
        makeMap("alpha", "the original");
        makeMap("taken");
        writeRegistry({"alpha " + me, "elsewhere farhost"});
        ASSERT_NE(open("alpha"), nullptr);
    }

    // Reads the dialog's static pointer afresh on each call, so it turns null when the dialog
    // ends. Call it again after anything that may close the dialog instead of keeping an earlier
    // result.
    SaveMapAs* dialog() const { return SaveMapAs::saveMap; }
    // Looks the form up by widget name, independently of dialog(). That lets a test check
    // separately that the dialog object and its widgets are gone.
    Widget form() const { return child(topLevel(), "savemap"); }
    Widget openMapText() const { return child(child(form(), "openMap"), "text"); }

    // Waits for the name field to be viewable because the clicks and keys that follow go through
    // XTest and need a window on the screen. It checks with EXPECT, so on failure it carries on
    // and returns null.
    SaveMapAs* openDialog(Map* map) {
        showSaveMapAs(dialogShell, map);
        EXPECT_NE(dialog(), nullptr);
        if (dialog() != nullptr) {
            EXPECT_TRUE(waitViewable(dialog()->copyNameText));
        }
        return dialog();
    }

    // OK pressed through XTest; the scripted boxes are answered while it runs.
    void pressOk() {
        Widget ok = child(form(), "ok");
        ASSERT_NE(ok, nullptr);
        // Both counts are taken before the click, as boxes grows while events are pumped. With one
        // answer scripted and no earlier boxes, the wait ends at boxes.size() >= 1. With none
        // scripted that half holds at once, and the wait ends when dialog() is null.
        size_t before = boxes.size();
        size_t expected = pendingAnswers;
        click(ok);
        // Done when every scripted box was answered, or the dialog has gone.
        pumpUntil([&] { return boxes.size() >= before + expected && (expected > 0 || dialog() == nullptr); }, 5000);
        pumpPending();
    }

    // Call this before pressOk(), which takes the number of boxes to wait for from here. The count
    // stays set until the next call; a test that never calls it expects no box.
    void answer(std::vector<Answer> answers) {
        // The size has to be read before the vector is moved from.
        pendingAnswers = answers.size();
        script(std::move(answers));
    }

    size_t pendingAnswers = 0;
};

TEST_F(SaveAs, ShowsTheOpenMapReadOnlyAndTakesANameAndComments) {
    openDialog(atlas->map());
    EXPECT_EQ(text(openMapText()), "alpha");
    // Starts at True, so the check fails if the resource is never written. XtVaGetValues stores
    // through the address, so the variable must have the resource's own type, Boolean.
    Boolean editable = True;
    XtVaGetValues(openMapText(), XmNeditable, &editable, nullptr);
    EXPECT_FALSE(editable);
    for (Widget w : {dialog()->copyNameText, dialog()->commentsText}) {
        int maxLength = 0;
        XtVaGetValues(w, XmNmaxLength, &maxLength, nullptr);
        EXPECT_EQ(maxLength, 255) << XtName(w);
    }
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("save_map_as.txt"), form()));
    shoot(form(), "save_map_as");
}

TEST_F(SaveAs, ALeadingBlankIsNeverTaken) {
    openDialog(atlas->map());
    Widget name = dialog()->copyNameText;
    click(name);
    type(" copy");
    pumpPending();
    // Only the blank is dropped: the keys after it still arrive, so typing " copy" leaves "copy".
    EXPECT_EQ(text(name), "copy") << "the blank typed first is refused";

    // Pasted text at the start: refused when it begins with white space.
    const struct {
        const char* label;
        const char* pasted;
        const char* after;
    } cases[] = {{"a blank", " x", "copy"}, {"a tab", "\tx", "copy"}, {"a letter", "x", "xcopy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row starts again from "copy" with the cursor at 0. A refused paste is dropped
        // whole: " x" leaves "copy", not "xcopy". The letter row must stay last, because the
        // insertion after the loop counts on "xcopy" and its end position, 5.
        XmTextSetString(name, const_cast<char*>("copy"));
        XmTextSetInsertionPosition(name, 0);
        XmTextInsert(name, 0, const_cast<char*>(c.pasted));
        EXPECT_EQ(text(name), c.after);
    }
    // Blanks further on are the name check's business, not the field's.
    XmTextSetInsertionPosition(name, 5);
    XmTextInsert(name, 5, const_cast<char*>(" x"));
    EXPECT_EQ(text(name), "xcopy x");
}

TEST_F(SaveAs, RefusedNamesKeepTheDialogAndCreateNothing) {
    // Longer than the field's limit of 255, so it can get in only through a program's call.
    const std::string tooLong(300, 'n');
    const struct {
        const char* label;
        std::string name;
        std::string message;
    } cases[] = {
        {"empty", "", "\nPlease enter a name for the map."},
        {"a hyphen", "core-net", invalidText("core-net")},
        {"an inner blank", "core net", invalidText("core net")},
        {"a byte above 127", "caf\xc3\xa9", invalidText("caf\xc3\xa9")},
        {"dot dot", "..", invalidText("..")},
        {"a local map's", "taken",
         "\nThere is already a map named taken.\nPlease enter a new name.\n\nSee menu item File: Open Map for the "
         "names of existing maps."},
        {"another station's", "elsewhere", "Invalid Map Name.  Map exists on: farhost"},
        // The field's limit holds typing only: a name set or inserted by a
        // program is as long as it is, and the check refuses it.
        {"300 characters set", tooLong, invalidText(tooLong)},
    };
    // One dialog serves all the rows, so every refusal must also leave it usable for the next
    // name.
    openDialog(atlas->map());
    const std::vector<std::string> registryBefore = registry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each row so that the count of one and boxes[0] belong to this row's refusal.
        boxes.clear();
        XmTextSetString(dialog()->copyNameText, const_cast<char*>(c.name.c_str()));
        XmTextSetString(dialog()->commentsText, const_cast<char*>("kept"));
        answer({{"error", XmDIALOG_OK_BUTTON}});
        pressOk();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, c.message);
        ASSERT_NE(dialog(), nullptr) << "the dialog stays";
        EXPECT_EQ(text(dialog()->copyNameText), c.name);
        EXPECT_EQ(text(dialog()->commentsText), "kept");
        EXPECT_EQ(registry(), registryBefore);
        EXPECT_EQ(localMaps(), (std::vector<std::string>{"alpha", "taken"}));
    }
}

TEST_F(SaveAs, TheCopyIsMadeRegisteredAndListed) {
    // The list is opened before the copy is made, so the new map can appear in it only if saving
    // makes the list read the maps again.
    showAvailableMaps(dialogShell);
    ASSERT_NE(AvailMapsBox::mapsBox, nullptr);
    openDialog(atlas->map());
    XmTextSetString(dialog()->copyNameText, const_cast<char*>("copy  "));
    XmTextSetString(dialog()->commentsText, const_cast<char*>("the copy"));
    pressOk();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(form(), nullptr) << "its widgets went with it";
    ASSERT_TRUE(mapListed("copy")) << "trailing blanks are not part of the name";
    // Stays null if no entry is named copy, and EXPECT_STREQ then reports a failure instead of
    // reading through it.
    const char* comments = nullptr;
    for (mapinfo* r = atlas->loadMapList(); r != nullptr; r = r->next)
        if (strcmp(r->name, "copy") == 0) comments = r->comments;
    EXPECT_STREQ(comments, "the copy");
    std::vector<std::string> reg = registry();
    EXPECT_NE(std::find(reg.begin(), reg.end(), "copy " + me), reg.end());
    EXPECT_STREQ(atlas->map()->name(), "alpha") << "the open map stays open";
    // The name is searched for with a blank on both sides, so a longer name that merely contains
    // "copy" does not count.
    bool listed = false;
    for (const std::string& item : listItems(AvailMapsBox::mapsBox->mapListWidget()))
        listed = listed || item.find(" copy ") != std::string::npos;
    EXPECT_TRUE(listed) << "the available maps are read again";
}

TEST_F(SaveAs, ACopyTheDatabaseRefusesLeavesNoMap) {
    // A plain file where the copy's directory would go.
    std::string where = mapDbPath("clash", nullptr, nullptr);
    where = where.substr(0, where.rfind('/'));
    // Only the file's existence matters, so it is closed at once. A directory cannot be made where
    // a plain file has the same name, while the name clash itself passes the dialog's own checks.
    int fd = ::open(where.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << where;
    close(fd);
    openDialog(atlas->map());
    const std::vector<std::string> registryBefore = registry();
    XmTextSetString(dialog()->copyNameText, const_cast<char*>("clash"));
    XmTextSetString(dialog()->commentsText, const_cast<char*>("kept"));
    answer({{"error", XmDIALOG_OK_BUTTON}});
    pressOk();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason after it comes from the database, so
    // the next check only asks that there is one.
    EXPECT_EQ(boxes[0].message.rfind("Unable to create map clash.\n", 0), 0u) << boxes[0].message;
    EXPECT_GT(boxes[0].message.size(), strlen("Unable to create map clash.\n")) << "with the database's reason";
    ASSERT_NE(dialog(), nullptr);
    // This differs from a name the dialog itself refuses, which stays in the field for editing.
    EXPECT_EQ(text(dialog()->copyNameText), "") << "the refused name is cleared";
    EXPECT_EQ(text(dialog()->commentsText), "kept");
    EXPECT_FALSE(mapListed("clash"));
    EXPECT_EQ(registry(), registryBefore);
    // The field takes a new name after the clearing.
    click(dialog()->copyNameText);
    type("other");
    EXPECT_EQ(text(dialog()->copyNameText), "other");
}

TEST_F(SaveAs, FromASnapshotTheReadWriteMapIsCopied) {
    auto* active = static_cast<ActiveMap*>(atlas->map());
    mapinfo* taken = active->createSnapshot("before", nullptr);
    ASSERT_NE(taken, nullptr) << atlas->dbErrorText();
    // A snapshot is opened by its directory, taken from the entry that createSnapshot returned,
    // and not by the name "before".
    Snapshot* snapshot = active->openSnapshot(taken->snapshotDir);
    ASSERT_NE(snapshot, nullptr) << atlas->dbErrorText();
    openDialog(snapshot);
    EXPECT_EQ(text(openMapText()), "alpha");
    XmTextSetString(dialog()->copyNameText, const_cast<char*>("fromsnap"));
    pressOk();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(mapListed("fromsnap"));
}

TEST_F(SaveAs, ASecondRequestShowsTheSameDialogWithItsTexts) {
    SaveMapAs* first = openDialog(atlas->map());
    XmTextSetString(first->copyNameText, const_cast<char*>("partial"));
    // Hides the form without ending the dialog, so the second request has to manage the same form
    // again and leave its text alone.
    XtUnmanageChild(form());
    showSaveMapAs(dialogShell, atlas->map());
    EXPECT_EQ(dialog(), first);
    EXPECT_TRUE(XtIsManaged(form()));
    EXPECT_EQ(text(first->copyNameText), "partial");
    EXPECT_EQ(dlgtest::named(topLevel(), "savemap").size(), 1u);
}

TEST_F(SaveAs, CancelTheWindowManagerAndAClosingMapEndTheDialog) {
    const char* const ways[] = {"Cancel", "window manager", "map closes"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // Closing the map leaves none open, so a way that comes after it needs alpha opened again.
        if (atlas->map() == nullptr) {
            ASSERT_NE(open("alpha"), nullptr);
        }
        openDialog(atlas->map());
        // A valid, unused name: if any of the ways saved by mistake, a map called never would be
        // listed.
        XmTextSetString(dialog()->copyNameText, const_cast<char*>("never"));
        if (strcmp(way, "Cancel") == 0)
            click(child(form(), "cancel"));
        else if (strcmp(way, "window manager") == 0)
            dlgtest::sendWmDelete(XtParent(form()));
        else
            atlas->closeMap();
        // The click and the window manager's message take effect only once events are dispatched,
        // hence the wait. The pumping after it lets Xt finish destroying the widgets before form()
        // is checked.
        ASSERT_TRUE(pumpUntil([this] { return dialog() == nullptr; }, 5000));
        pumpPending();
        EXPECT_EQ(form(), nullptr);
        EXPECT_FALSE(mapListed("never"));
    }
}

// The map closes while OK's error box is up (a timer, an application): the
// dialog goes with it, and OK stops once the box returns.
TEST_F(SaveAs, AMapClosedUnderOksBoxEndsTheDialogSafely) {
    openDialog(atlas->map());
    // A name that is already in use brings up the error box. No answer is scripted for it, so it
    // stays up until the poll closes the map.
    XmTextSetString(dialog()->copyNameText, const_cast<char*>("taken"));
    Widget root = topLevel();
    // The poll does nothing while no error box is up and closes the map as soon as one is, which
    // is while OK's callback is still waiting on that box.
    dlgtest::Poll::every(app(), [root] {
        if (dlgtest::boxNamed(root, "error") == nullptr) return false;
        atlas->closeMap();
        return true;
    });
    click(child(form(), "ok"));
    ASSERT_TRUE(pumpUntil([this] { return dialog() == nullptr && form() == nullptr; }, 5000));
    EXPECT_EQ(atlas->map(), nullptr);
    EXPECT_EQ(dlgtest::boxNamed(topLevel(), "error"), nullptr) << "the box went with the dialog";
}

TEST_F(SaveAs, UnattendedBuildsNothing) {
    setenv("ZRUNATTENDED", "", 1);
    // Called directly, because openDialog() expects a dialog to appear.
    showSaveMapAs(dialogShell, atlas->map());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(form(), nullptr);
}

}  // namespace
