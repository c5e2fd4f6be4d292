// The snapshot dialogs over the real map database and object database
// snapshots: "Available Snapshots" (newest first, the commands' sensitivity,
// open, reopen, delete, the open snapshot's dialogs closing with it, the
// errors) and "Create Snapshot" (the proposed "Snapshot N", the checked names,
// the typing rule, Return, the errors), both on the read-write map also from
// a snapshot, and how each ends.
#include <time.h>

#include <X11/keysym.h>

#include "MapsStage.h"
#include "dialogs/Snapshots.h"
#include "model/Snapshot.h"

namespace {

using mapstest::Answer;

// A dialog that shows a snapshot's data. The first of a pair closes its
// companion as it goes (an object description takes its attribute dialog
// along); every end is counted.
struct SnapshotViewer : Dialog {
    // Points at a counter in the test, which is still there to be read after the viewer has been
    // deleted.
    int* ended;
    int closings = 0;
    // Not owned, and null when there is none. The test sets it after both viewers exist.
    SnapshotViewer* companion = nullptr;

    // Registers itself for snapshotClosing() and shows itself, so a test only has to create it
    // with new. It then ends through closeWindow(), and the destructor does the counting.
    explicit SnapshotViewer(int* endCount) : Dialog(dialogShell, 9, "viewer", "viewer", true), ended(endCount) {
        build(dialogShell);
        createOkHelpButtons(nullptr);
        registerSnapshotDialog();
        show();
    }
    ~SnapshotViewer() override { ++*ended; }
    // The companion is itself registered, so closing it here takes a second dialog away while the
    // registered dialogs are being told. That is the case the tests want covered.
    void snapshotClosing() override {
        ++closings;
        if (companion != nullptr) companion->closeWindow();
        closeWindow();
    }
};

// Keeps alpha open and drives both dialogs, partly by calling their callbacks directly and partly
// by real clicks and keys. The helpers work through the map member, so a test that closes or
// replaces the map must set it again before using them.
struct Snapshots : mapstest::MapsStage {
    ActiveMap* map = nullptr;
    // The second of the latest snapshot, which nextSecond() waits to see pass. With 1000 here it
    // returns once the clock reads 1001; the initial 0 means the first snapshot does not wait.
    time_t lastTaken = 0;

    void SetUp() override {
        MapsStage::SetUp();
        makeMap("alpha");
        map = open("alpha");
        ASSERT_NE(map, nullptr);
    }

    // The map database names a snapshot after its second: one a second.
    void nextSecond() const {
        while (time(nullptr) <= lastTaken) usleep(50 * 1000);
    }

    mapinfo* take(const char* name) {
        nextSecond();
        mapinfo* r = map->createSnapshot(name, nullptr);
        EXPECT_NE(r, nullptr) << name << ": " << atlas->dbErrorText();
        // Takes the database's own stamp, since that is the second the next snapshot must not
        // share.
        if (r != nullptr) lastTaken = r->creationTime;
        return r;
    }

    // Opening and deleting go by directory, while tests speak of names. A name that is not found
    // fails the test and gives an empty string.
    std::string directoryOf(const char* name) {
        for (mapinfo* r = map->snapshotList(); r != nullptr; r = r->next)
            if (r->snapshotName != nullptr && strcmp(r->snapshotName, name) == 0) return r->snapshotDir;
        ADD_FAILURE() << "no snapshot " << name;
        return "";
    }

    // Keeps the order of the map's list. Tests rely on it being newest first when they take
    // front() as the snapshot just made.
    std::vector<std::string> snapshotNames() {
        std::vector<std::string> out;
        for (mapinfo* r = map->snapshotList(); r != nullptr; r = r->next) out.push_back(r->snapshotName);
        return out;
    }

    // Both pointers are static and become null when their dialog is deleted, so fetch them again
    // after anything that may end it.
    AvailSnapsBox* avail() const { return AvailSnapsBox::snapsBox; }
    CreateSnapBox* create() const { return CreateSnapBox::createSnap; }

    AvailSnapsBox* openAvail(Map* from) {
        showAvailableSnapshots(dialogShell, from);
        EXPECT_NE(avail(), nullptr);
        return avail();
    }

    // A row is the date, four blanks and the name, so the name is matched against the row's end.
    // The first match from the top wins, so no snapshot name in a test should be the ending of
    // another's.
    bool select(const char* name) {
        std::vector<std::string> items = listItems(avail()->snapListWidget());
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].size() > strlen(name) && items[i].compare(items[i].size() - strlen(name), std::string::npos,
                                                                   name) == 0) {
                // Motif counts list positions from 1, hence i + 1. True makes the list call its
                // selection callbacks, as a click would; with False the row would only be
                // highlighted.
                XmListSelectPos(avail()->snapListWidget(), static_cast<int>(i + 1), True);
                return true;
            }
        ADD_FAILURE() << "no row for " << name;
        return false;
    }

    bool openOn() const { return sensitive(avail()->openButton); }
    bool deleteOn() const { return sensitive(avail()->deleteButton); }
    // Tells hidden from deleted: after a snapshot is opened the dialog still exists but its form
    // is unmanaged, whereas a closed map leaves no dialog at all. Both count as not shown.
    bool availShown() const { return avail() != nullptr && XtIsManaged(avail()->formDialog); }
    // Gives an empty string both when no snapshot is open and when the open one has no name.
    std::string openSnapshotName() const {
        Snapshot* s = map->currentSnapshot();
        return s != nullptr && s->name() != nullptr ? s->name() : "";
    }

    // The map may be null: the dialog still opens, and it is OK that then reports the missing map.
    CreateSnapBox* openCreate(Map* from) {
        showCreateSnapshot(dialogShell, from);
        EXPECT_NE(create(), nullptr);
        if (create() != nullptr) {
            EXPECT_TRUE(waitViewable(create()->nameTextWidget()));
        }
        return create();
    }

    // OK of the create dialog through XTest; with a box expected, until it
    // was answered, else until the dialog has gone.
    void pressCreateOk(bool boxExpected) {
        // OK may take a snapshot, so the second of the last one has to be over first. No entry
        // comes back from a click, so the clock provides the new lastTaken.
        nextSecond();
        lastTaken = time(nullptr);
        // Counted before the click, so boxes from earlier in the test do not end the wait. A wait
        // that times out is not reported here; the caller's checks show it.
        size_t before = boxes.size();
        click(create()->okButton());
        pumpUntil([&] { return boxExpected ? boxes.size() > before : create() == nullptr; }, 5000);
        pumpPending();
    }

    // Types into the name field as the operator does: click, end of line,
    // rub the proposal out, type.
    void retype(const std::string& name) {
        Widget w = create()->nameTextWidget();
        click(w);
        // The click leaves the cursor wherever it landed, and BackSpace deletes to the left, so
        // the cursor must go to the end for the whole text to be rubbed out.
        XmTextSetInsertionPosition(w, XmTextGetLastPosition(w));
        KeyCode bs = XKeysymToKeycode(display(), XK_BackSpace);
        // One press and release for each character: "Snapshot 1" has a last position of 10 and
        // takes ten strokes. The count is read once, before any of the strokes is handled.
        for (XmTextPosition i = XmTextGetLastPosition(w); i > 0; --i) {
            XTestFakeKeyEvent(display(), bs, True, 0);
            XTestFakeKeyEvent(display(), bs, False, 0);
        }
        // Lets the field handle the deletions before the new text is typed.
        pumpPending();
        type(name);
        pumpPending();
    }
};

TEST_F(Snapshots, AMapWithoutSnapshotsListsNothing) {
    openAvail(map);
    EXPECT_TRUE(listItems(avail()->snapListWidget()).empty());
    EXPECT_FALSE(openOn());
    EXPECT_FALSE(deleteOn());
    EXPECT_EQ(dlgtest::stringResource(child(avail()->formDialog, "snap_label"), XmNlabelString),
              "Creation Date                   Snapshot Name");
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("avail_snaps.txt"), avail()->formDialog));
    shoot(avail()->formDialog, "avail_snaps_empty");
}

TEST_F(Snapshots, SnapshotsAreListedNewestFirstWithTheirDates) {
    // take() waits for a new second each time, so the three have different dates and newest first
    // is a definite order.
    for (const char* n : {"first", "second", "third"}) ASSERT_NE(take(n), nullptr);
    openAvail(map);
    std::vector<std::string> items = listItems(avail()->snapListWidget());
    ASSERT_EQ(items.size(), 3u);
    const char* order[] = {"third", "second", "first"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(order[i]);
        // The expected row is rebuilt from the entry's own creation time, as the date in "%c"
        // form, four blanks and the name. Dialog and test run in one process and so share locale
        // and time zone.
        time_t when = 0;
        for (mapinfo* r = map->snapshotList(); r != nullptr; r = r->next)
            if (strcmp(r->snapshotName, order[i]) == 0) when = r->creationTime;
        char date[128];
        struct tm local {};
        localtime_r(&when, &local);
        strftime(date, sizeof date, "%c", &local);
        EXPECT_EQ(items[i], std::string(date) + "    " + order[i]);
    }
    shoot(avail()->formDialog, "avail_snaps");
}

TEST_F(Snapshots, SelectingOffersOpenAndOnAReadWriteMapDelete) {
    ASSERT_NE(take("first"), nullptr);
    openAvail(map);
    ASSERT_TRUE(select("first"));
    EXPECT_TRUE(openOn());
    EXPECT_TRUE(deleteOn());

    // The same map opened read-only.
    atlas->closeMap();
    // The last argument opens the map read-only, which the next line confirms before anything
    // depends on it.
    auto* readOnly = new ActiveMap(atlas, "alpha", 1);
    ASSERT_TRUE(readOnly->isReadOnly());
    atlas->setMap(readOnly);
    // The member still pointed at the map that was closed, and the helpers go through it.
    map = readOnly;
    // Closing the map ended the earlier dialog, so this builds a new one for the read-only map.
    openAvail(map);
    ASSERT_TRUE(select("first"));
    EXPECT_TRUE(openOn());
    EXPECT_FALSE(deleteOn()) << "a read-only map keeps its snapshots";
}

TEST_F(Snapshots, OpenOpensTheSnapshotAndReopeningItOnlyShowsIt) {
    ASSERT_NE(take("first"), nullptr);
    ASSERT_NE(take("second"), nullptr);
    openAvail(map);
    ASSERT_TRUE(select("first"));
    // The callback is called directly, with the dialog as its client data; it is given no widget
    // and no call data.
    Open_SnapCB(nullptr, avail(), nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(openSnapshotName(), "first");
    EXPECT_FALSE(availShown()) << "hidden once it opened";
    // Kept to compare addresses: reopening the same snapshot must leave this very object current,
    // not an equal one opened afresh.
    Snapshot* opened = map->currentSnapshot();

    showAvailableSnapshots(dialogShell, map);
    ASSERT_TRUE(select("first"));
    Open_SnapCB(nullptr, avail(), nullptr);
    EXPECT_EQ(map->currentSnapshot(), opened) << "not opened a second time";
    EXPECT_FALSE(availShown());

    // Another snapshot replaces it, and the first one's dialogs close.
    int ended = 0;
    // Made while "first" is open, so it stands for a dialog showing that snapshot's data and has
    // to end when "second" takes its place.
    auto* viewer = new SnapshotViewer(&ended);
    showAvailableSnapshots(dialogShell, map);
    ASSERT_TRUE(select("second"));
    Open_SnapCB(nullptr, avail(), nullptr);
    EXPECT_EQ(openSnapshotName(), "second");
    EXPECT_EQ(ended, 1);
    // The viewer has been deleted by now, so its pointer serves only as an address to look for and
    // must not be followed.
    EXPECT_FALSE(listed(viewer));
}

TEST_F(Snapshots, ASnapshotThatCannotBeOpenedSaysWhy) {
    ASSERT_NE(take("first"), nullptr);
    openAvail(map);
    ASSERT_TRUE(select("first"));
    // Gone behind the dialog's back.
    ASSERT_EQ(removeMapDir("alpha", directoryOf("first").c_str()), 0);
    // The answer has to be scripted before the call, because the callback returns only after its
    // box has been answered.
    script({{"error", XmDIALOG_OK_BUTTON}});
    Open_SnapCB(nullptr, avail(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message.rfind("\nUnable to open snapshot first.\n", 0), 0u) << boxes[0].message;
    EXPECT_EQ(openSnapshotName(), "");
    EXPECT_TRUE(availShown());
    // A failed open leaves the row selected and both commands available, so the operator can try
    // again or delete the entry.
    EXPECT_TRUE(openOn()) << "offered again";
    EXPECT_TRUE(deleteOn());
}

TEST_F(Snapshots, DeleteAsksAndDeletesOnOk) {
    ASSERT_NE(take("first"), nullptr);
    ASSERT_NE(take("second"), nullptr);
    openAvail(map);
    // The order of the rows matters: Cancel comes first and leaves both snapshots, so "second" is
    // still there for the OK row to delete.
    const struct {
        const char* label;
        unsigned char button;
        std::vector<std::string> left;
    } cases[] = {{"Cancel keeps it", XmDIALOG_CANCEL_BUTTON, {"second", "first"}},
                 {"OK deletes it", XmDIALOG_OK_BUTTON, {"first"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        ASSERT_TRUE(select("second"));
        script({{"warning", c.button}});
        Delete_SnapCB(nullptr, avail(), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, "A deleted snapshot cannot be recovered.\n\nOkay to delete snapshot second?");
        EXPECT_EQ(snapshotNames(), c.left);
        EXPECT_EQ(listItems(avail()->snapListWidget()).size(), c.left.size()) << "the list is read again";
        EXPECT_TRUE(availShown());
    }
}

TEST_F(Snapshots, DeletingTheOpenSnapshotClosesItAndEachOfItsDialogsOnce) {
    ASSERT_NE(take("first"), nullptr);
    // Opened through the map and not through the dialog, so that the deletion meets a snapshot
    // which is already open.
    Snapshot* opened = map->openSnapshot(directoryOf("first").c_str());
    ASSERT_NE(opened, nullptr);
    int ended = 0;
    auto* description = new SnapshotViewer(&ended);
    auto* attributes = new SnapshotViewer(&ended);
    auto* alone = new SnapshotViewer(&ended);
    // The description closes the attributes viewer before that one's own turn comes. The viewer
    // named alone has no such tie and shows that the dialogs after the pair are still reached.
    description->companion = attributes;
    openAvail(opened);
    EXPECT_EQ(avail()->activeMap(), map) << "the read-write map's snapshots";
    ASSERT_TRUE(select("first"));
    script({{"warning", XmDIALOG_OK_BUTTON}});
    Delete_SnapCB(nullptr, avail(), nullptr);
    EXPECT_EQ(map->currentSnapshot(), nullptr) << "closed with its deletion";
    EXPECT_TRUE(snapshotNames().empty());
    EXPECT_TRUE(listItems(avail()->snapListWidget()).empty());
    // Three viewers, three ends: 2 would mean one was passed over, and 4 that the companion was
    // ended both by its partner and in its own turn.
    EXPECT_EQ(ended, 3) << "each dialog ended once";
    for (Dialog* d : {static_cast<Dialog*>(description), static_cast<Dialog*>(attributes),
                      static_cast<Dialog*>(alone)})
        EXPECT_FALSE(listed(d));
    EXPECT_TRUE(dlgtest::named(topLevel(), "viewer").empty());
    EXPECT_TRUE(availShown()) << "the list itself is not a snapshot's dialog";
}

TEST_F(Snapshots, AMapClosedUnderTheDeleteQuestionDeletesNothing) {
    ASSERT_NE(take("first"), nullptr);
    openAvail(map);
    ASSERT_TRUE(select("first"));
    Widget root = topLevel();
    // Runs while Delete_SnapCB is still waiting for its answer. No answer is scripted, so the
    // question stays up until the map closes under it.
    dlgtest::Poll::every(app(), [root] {
        if (dlgtest::boxNamed(root, "warning") == nullptr) return false;
        atlas->closeMap();
        return true;
    });
    Delete_SnapCB(nullptr, avail(), nullptr);
    EXPECT_EQ(avail(), nullptr) << "the list went with the map";
    // The list can be read only through an open map, and the member must point at the new one
    // before snapshotNames() uses it.
    map = open("alpha");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"first"}));
}

TEST_F(Snapshots, ASnapshotTheDatabaseCannotDeleteStaysListed) {
    ASSERT_NE(take("first"), nullptr);
    openAvail(map);
    ASSERT_TRUE(select("first"));
    // Deleted elsewhere meanwhile: the database has no such snapshot.
    ASSERT_EQ(map->deleteSnapshot(directoryOf("first").c_str()), 0);
    // Two boxes come up in turn, the question and then the error, and the answers are given in
    // that order.
    script({{"warning", XmDIALOG_OK_BUTTON}, {"error", XmDIALOG_OK_BUTTON}});
    Delete_SnapCB(nullptr, avail(), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].message.rfind("\nUnable to delete snapshot first.\n", 0), 0u) << boxes[1].message;
    // The row stays although the database no longer has the snapshot, since the list is refilled
    // only after a deletion that worked.
    EXPECT_EQ(listItems(avail()->snapListWidget()).size(), 1u) << "the list is not read again";
}

TEST_F(Snapshots, TheListClosesWithTheMapAndASecondRequestRefreshesIt) {
    openAvail(map);
    AvailSnapsBox* first = avail();
    // OK only hides the list; the object is kept, which is why the next request is expected to
    // show the same one.
    first->okAction();
    EXPECT_FALSE(availShown());
    // Taken while the list is hidden, so its row can come only from the refresh made by the second
    // request.
    ASSERT_NE(take("later"), nullptr);
    showAvailableSnapshots(dialogShell, map);
    EXPECT_EQ(avail(), first);
    EXPECT_TRUE(availShown());
    EXPECT_EQ(listItems(first->snapListWidget()).size(), 1u);
    EXPECT_EQ(dlgtest::named(topLevel(), "availsnapsDialog").size(), 1u);
    atlas->closeMap();
    EXPECT_EQ(avail(), nullptr) << "deleted with the map";
    // The object goes at once with the map, but Xt completes the destruction of its widgets as
    // events are handled, so the search by name comes after this.
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), "availsnapsDialog").empty());
}

TEST_F(Snapshots, CreateProposesTheNextSnapshotNumber) {
    // The third row shows that the highest number counts, not the latest or the number of
    // snapshots: "Snapshot 2" is the oldest of three and the proposal is "Snapshot 3". Names
    // without a number, such as "weekly", are passed over.
    const struct {
        const char* label;
        std::vector<const char*> existing;
        const char* proposed;
    } cases[] = {{"none yet", {}, "Snapshot 1"},
                 {"others only", {"weekly"}, "Snapshot 1"},
                 {"after the highest", {"Snapshot 2", "weekly", "Snapshot 1"}, "Snapshot 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* n : c.existing) ASSERT_NE(take(n), nullptr);
        openCreate(map);
        EXPECT_EQ(text(create()->nameTextWidget()), c.proposed);
        if (c.existing.empty()) {
            EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("create_snapshot.txt"), create()->formDialog));
            shoot(create()->formDialog, "create_snapshot");
        }
        // Ends the dialog so that the next row gets a new proposal; one that is still open would
        // keep its text.
        create()->cancelAction();
        EXPECT_EQ(create(), nullptr);
        // Each row removes what it took, so the next starts from a map without snapshots.
        for (const char* n : c.existing) ASSERT_EQ(map->deleteSnapshot(directoryOf(n).c_str()), 0);
    }
}

TEST_F(Snapshots, TheProposalIsTakenUnchangedAndListed) {
    // Open and empty beforehand, so the row found at the end proves that creating a snapshot
    // refreshes a list already on the screen.
    openAvail(map);
    openCreate(map);
    XmTextSetString(create()->commentsText, const_cast<char*>("before the upgrade"));
    pressCreateOk(false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"Snapshot 1"}));
    EXPECT_STREQ(map->snapshotList()->comments, "before the upgrade");
    std::vector<std::string> items = listItems(avail()->snapListWidget());
    ASSERT_EQ(items.size(), 1u) << "the open list is read again";
    EXPECT_NE(items[0].find("    Snapshot 1"), std::string::npos);
}

TEST_F(Snapshots, EditedNamesAreChecked) {
    ASSERT_NE(take("weekly"), nullptr);
    // The refused names come first and share one dialog. The row that succeeds is last, since the
    // earlier rows expect "weekly" to remain the only snapshot.
    const struct {
        const char* label;
        const char* typed;
        const char* message;  // null: created
        const char* created;
    } cases[] = {
        {"another snapshot's name", "weekly",
         "\nThere is already a snapshot named weekly.  Please enter a new name.\n\nSee menu item File: Map Snapshot "
         "-> Open for the names of existing snapshots.",
         nullptr},
        {"empty", "", "\nPlease enter a name for the snapshot.", nullptr},
        {"a hyphen", "pre-upgrade",
         "\npre-upgrade is not a valid name.\nPlease enter a new name.\n\nPress the Help button for more information "
         "on naming.",
         nullptr},
        {"trailing blanks", "daily   ", nullptr, "daily"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        if (create() == nullptr) openCreate(map);
        retype(c.typed);
        // Checks that the keys reached the field as typed, trailing blanks included; these are
        // dropped only when OK takes the name, so "daily   " is created as "daily".
        EXPECT_EQ(text(create()->nameTextWidget()), c.typed);
        if (c.message != nullptr) {
            script({{"error", XmDIALOG_OK_BUTTON}});
            pressCreateOk(true);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].message, c.message);
            ASSERT_NE(create(), nullptr) << "the dialog stays with its text";
            EXPECT_EQ(text(create()->nameTextWidget()), c.typed);
            EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"weekly"}));
        } else {
            pressCreateOk(false);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(create(), nullptr);
            // The newest snapshot comes first in the list, so front() is the one just created and
            // not "weekly".
            EXPECT_EQ(snapshotNames().front(), c.created);
        }
    }
}

TEST_F(Snapshots, TheNameFieldRefusesALeadingBlankAndReturnMovesOn) {
    openCreate(map);
    Widget name = create()->nameTextWidget();
    click(name);
    // The click may have put the cursor anywhere, and the rule concerns the start of the text
    // only; the proposal itself has a blank inside.
    XmTextSetInsertionPosition(name, 0);
    type(" ");
    EXPECT_EQ(text(name), "Snapshot 1");
    // Inserted by a call, the text is refused as a whole: the x does not get in without its tab.
    XmTextInsert(name, 0, const_cast<char*>("\tx"));
    EXPECT_EQ(text(name), "Snapshot 1");
    type("\n");
    ASSERT_TRUE(pumpUntil([&] { return XmGetFocusWidget(create()->formDialog) == create()->commentsText; }, 3000))
        << "Return goes on to the comments";
}

TEST_F(Snapshots, CreateErrorsKeepTheDialog) {
    // No map: the dialog is opened for none.
    openCreate(nullptr);
    script({{"error", XmDIALOG_OK_BUTTON}});
    pressCreateOk(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "\nUnable to create snapshot. No open map.");
    ASSERT_NE(create(), nullptr);
    // Without this the next openCreate() would show this same dialog again, still without a map.
    create()->cancelAction();

    // A read-only map takes none.
    atlas->closeMap();
    auto* readOnly = new ActiveMap(atlas, "alpha", 1);
    atlas->setMap(readOnly);
    // The member must follow the replacement, as snapshotNames() below reads the list through it.
    map = readOnly;
    boxes.clear();
    openCreate(map);
    script({{"error", XmDIALOG_OK_BUTTON}});
    pressCreateOk(true);
    ASSERT_EQ(boxes.size(), 1u);
    // Only the fixed opening is compared, because the system's error text follows it.
    EXPECT_EQ(boxes[0].message.rfind(
                  "\nUnable to create a snapshot.\nThe operating system returned the following error:\n    ", 0),
              0u)
        << boxes[0].message;
    EXPECT_NE(create(), nullptr);
    EXPECT_TRUE(snapshotNames().empty());
}

TEST_F(Snapshots, ASecondCreateShowsTheTypedTextAndAClosingMapEndsIt) {
    openCreate(map);
    CreateSnapBox* first = create();
    retype("typed");
    XmTextSetString(first->commentsText, const_cast<char*>("notes"));
    // Hides the form while the dialog lives on, so the second request has to bring it back with
    // the typed name, not with a new proposal.
    XtUnmanageChild(first->formDialog);
    showCreateSnapshot(dialogShell, map);
    EXPECT_EQ(create(), first);
    EXPECT_TRUE(XtIsManaged(first->formDialog));
    EXPECT_EQ(text(first->nameTextWidget()), "typed");
    EXPECT_EQ(text(first->commentsText), "notes");
    atlas->closeMap();
    EXPECT_EQ(create(), nullptr);
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), "createSnapshot").empty());
}

TEST_F(Snapshots, FromASnapshotBothDialogsUseTheReadWriteMap) {
    ASSERT_NE(take("first"), nullptr);
    Snapshot* opened = map->openSnapshot(directoryOf("first").c_str());
    ASSERT_NE(opened, nullptr);
    openCreate(opened);
    // The dialog was asked for from the snapshot but holds the map behind it, the one that can
    // take a new snapshot.
    EXPECT_EQ(create()->map, map);
    pressCreateOk(false);
    // The existing "first" has no number to count from, so the untouched proposal is "Snapshot 1".
    // The two together make the two rows expected below.
    EXPECT_EQ(snapshotNames().front(), "Snapshot 1");
    openAvail(opened);
    EXPECT_EQ(avail()->activeMap(), map);
    EXPECT_EQ(listItems(avail()->snapListWidget()).size(), 2u);
}

TEST_F(Snapshots, UnattendedBuildsNothing) {
    setenv("ZRUNATTENDED", "", 1);
    // Both are requested directly, because openAvail() and openCreate() expect a dialog to come
    // up.
    showAvailableSnapshots(dialogShell, map);
    showCreateSnapshot(dialogShell, map);
    EXPECT_EQ(avail(), nullptr);
    EXPECT_EQ(create(), nullptr);
    EXPECT_TRUE(dlgtest::named(topLevel(), "availsnapsDialog").empty());
    EXPECT_TRUE(dlgtest::named(topLevel(), "createSnapshot").empty());
}

}  // namespace
