// The "Available Maps" dialog over the real map database, map registry and
// default-map database: the rows (local and registered elsewhere, comments
// cut), the commands' sensitivity, Open Map, Set User Default and Delete with
// their questions answered through XTest, and the errors they end in.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "MapsStage.h"
#include "dialogs/AvailMaps.h"
#include "qzlookup.h"

// The child that ends through the program's exit has nobody to free what it
// leaves: its leak check is off.
bool childEnding = false;
// LeakSanitizer looks this hook up by name, hence the C linkage, and a nonzero result turns its
// check off. The flag is set only in the forked child's copy of memory, so the test process itself
// keeps its leak check.
extern "C" int __lsan_is_turned_off() { return childEnding ? 1 : 0; }

namespace {

using mapstest::Answer;

// Text of nothing but blanks gives "", and blanks inside the text stay: "Unknown   " becomes
// "Unknown".
std::string trimRight(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// An item's words: permission, name, and the comment column as one text.
struct Row {
    std::string permission, name, comment;
};

// Takes a list row apart by its columns. The permission is cut off first, because "Read Only" and
// "No Access" hold a blank themselves; then the name runs to the next blank, and the rest is the
// comment. The name must therefore hold no blanks.
Row split(const std::string& item) {
    Row r;
    // Counts only for a permission that the tests below don't know. Without two blanks in a row
    // the whole item becomes the permission, and name and comment stay empty.
    size_t at = item.find("  ");
    // "Read/Write" fills all ten characters of its column, so two blanks need not follow it; the
    // search above could then stop behind the name. The known permissions therefore get the fixed
    // width of ten.
    if (item.rfind("Read/Write", 0) == 0) at = 10;
    else if (item.rfind("Read Only ", 0) == 0 || item.rfind("No Access ", 0) == 0 || item.rfind("Unknown   ", 0) == 0)
        at = 10;
    r.permission = trimRight(item.substr(0, at));
    size_t nameStart = item.find_first_not_of(' ', at);
    if (nameStart == std::string::npos) return r;
    size_t nameEnd = item.find(' ', nameStart);
    r.name = item.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
    if (nameEnd != std::string::npos) {
        size_t commentStart = item.find_first_not_of(' ', nameEnd);
        // Trailing blanks after a name give this marker instead of "", so a row padded for a
        // missing comment fails the comparison with an empty comment.
        r.comment = commentStart != std::string::npos ? item.substr(commentStart) : "<blanks after the name>";
    }
    return r;
}

// Drives the one dialog that AvailMapsBox::mapsBox points to. The row and button helpers use that
// pointer unchecked, so openDialog() has to come before them. The tests call the command callbacks
// directly, with the box as client data, and read the result back from the widgets, the atlas and
// the registry.
struct AvailMaps : mapstest::MapsStage {
    AvailMapsBox* box() const { return AvailMapsBox::mapsBox; }

    AvailMapsBox* openDialog() {
        showAvailableMaps(dialogShell);
        EXPECT_NE(box(), nullptr);
        return box();
    }

    // Selects the row of the map (the first when there are several).
    bool select(const char* name) {
        // The rows are read anew at each call, so a list that a command has refilled is searched
        // as it is now.
        std::vector<std::string> items = listItems(box()->mapListWidget());
        for (size_t i = 0; i < items.size(); ++i)
            if (split(items[i]).name == name) {
                // Motif counts list positions from 1, hence i + 1. True makes the list call its
                // selection callbacks, so the dialog reacts as it would to a user's choice.
                XmListSelectPos(box()->mapListWidget(), static_cast<int>(i + 1), True);
                return true;
            }
        ADD_FAILURE() << "no row for " << name;
        return false;
    }

    // Reads the widget's own resource, which an insensitive parent does not change; the tests that
    // care about the pane check it separately.
    bool buttonsOn() const { return sensitive(box()->sideButtons); }
    bool shown() const { return box() != nullptr && XtIsManaged(box()->formDialog); }
    // Gives "" both when no map is open and when the open map has no name.
    std::string openName() const {
        Map* m = atlas->map();
        return m != nullptr && m->name() != nullptr ? m->name() : "";
    }
};

TEST_F(AvailMaps, ListsLocalMapsThenMapsOtherStationsRegistered) {
    // Thirty characters is the longest comment shown whole: alpha's fits exactly, while beta's
    // thirty-one lose the last one and get " ...".
    const std::string thirty(30, 'c');
    makeMap("alpha", thirty.c_str());
    makeMap("beta", (thirty + "d").c_str());
    makeMap("gamma", "first line\nsecond line");
    makeMap("delta", nullptr);
    const std::string me = mapstest::localHost();
    // Each element names its own host: two stations with one name are two rows.
    writeRegistry({"alpha " + me, "shared farhost", "shared otherhost", "remote farhost", "beta farhost"});
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();

    struct Expected {
        const char* permission;
        const char* name;
        std::string comment;
    };
    // Four local maps and three of the five registered entries make seven rows. "alpha" under this
    // host and "beta" under farhost add none, since maps of those names are listed as local
    // already. The local rows come sorted by name, although delta was made after gamma.
    const std::vector<Expected> rows = {
        {"Read/Write", "alpha", thirty},
        {"Read/Write", "beta", thirty + " ..."},
        {"Read/Write", "delta", ""},
        {"Read/Write", "gamma", "first line ..."},
        {"Unknown", "shared", "Non-local map (farhost)"},
        {"Unknown", "shared", "Non-local map (otherhost)"},
        {"Unknown", "remote", "Non-local map (farhost)"},
    };
    std::vector<std::string> items = listItems(box()->mapListWidget());
    // The loop below indexes both lists with one counter, so a different length has to end the
    // test here.
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(items[i]);
        Row r = split(items[i]);
        EXPECT_EQ(r.permission, rows[i].permission);
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.comment, rows[i].comment);
    }
    // Without comments the item ends with the name.
    EXPECT_EQ(items[2].substr(items[2].size() - 5), "delta");
    EXPECT_EQ(dlgtest::stringResource(box()->headingLabel, XmNlabelString).rfind("Permissions", 0), 0u);
    // Nothing is selected yet, so there is no map for the commands to work on.
    EXPECT_FALSE(buttonsOn());
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("avail_maps.txt"), box()->formDialog));
    shoot(box()->formDialog, "avail_maps");
}

TEST_F(AvailMaps, CommandsAreOfferedForLocalMapsOnly) {
    makeMap("alpha");
    writeRegistry({"remote farhost"});
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    // alpha comes twice so that the commands are seen to come back after a remote row has switched
    // them off.
    const struct {
        const char* row;
        bool on;
    } cases[] = {{"alpha", true}, {"remote", false}, {"alpha", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(select(c.row));
        EXPECT_EQ(buttonsOn(), c.on);
    }
    // A click on a row through XTest does the same.
    XmListDeselectAllItems(box()->mapListWidget());
    // The last case left the commands on. They are switched off by hand, since otherwise the wait
    // at the end would succeed before the click had any effect.
    box()->setButtonsSensitive(false);
    ASSERT_TRUE(waitViewable(box()->mapListWidget()));
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    // The bounds are relative to the list and exist only for a row in view. The middle of the row
    // is then translated to root coordinates, which the click needs.
    ASSERT_TRUE(XmListPosToBounds(box()->mapListWidget(), 1, &x, &y, &w, &h));
    Position rootX = 0, rootY = 0;
    XtTranslateCoords(box()->mapListWidget(), static_cast<Position>(x + w / 2), static_cast<Position>(y + h / 2),
                      &rootX, &rootY);
    click(rootX, rootY);
    ASSERT_TRUE(pumpUntil([this] { return buttonsOn(); })) << "the first row is alpha";
}

TEST_F(AvailMaps, OpenMapAsksBeforeItClosesTheOpenMap) {
    struct Case {
        const char* label;
        const char* chosen;
        std::vector<Answer> answers;
        std::string expectedBox;   // the box's text, "" for none
        std::string openAfter;
        bool buttonsAfter;  // the commands offered again
    };
    const std::string q126 = "\n When you press OK all dialog boxes and \nsubmaps from map alpha will be closed. "
                             "\n\nOkay to open map beta?";
    // Each case starts with alpha open again, so the last one may leave beta open. After a refusal
    // or Cancel the selected row keeps its commands; after beta has been opened they are off.
    const std::vector<Case> cases = {
        {"the open read-write map", "alpha", {{"error", XmDIALOG_OK_BUTTON}}, "\nMap alpha is already open.", "alpha",
         true},
        {"another map, Cancel", "beta", {{"warning", XmDIALOG_CANCEL_BUTTON}}, q126, "alpha", true},
        {"another map, OK", "beta", {{"warning", XmDIALOG_OK_BUTTON}}, q126, "beta", false},
    };
    makeMap("alpha");
    makeMap("beta");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(open("alpha"), nullptr);
        openDialog();
        boxes.clear();
        ASSERT_TRUE(select(c.chosen));
        // The answers must be queued before the callback runs, because it returns only after its
        // box has been answered.
        script(c.answers);
        Open_MapCB(nullptr, box(), nullptr);
        // Ends the test when no box came, as boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, c.expectedBox);
        EXPECT_EQ(openName(), c.openAfter);
        EXPECT_NE(box(), nullptr) << "the dialog stays for the next request";
        EXPECT_EQ(buttonsOn(), c.buttonsAfter);
        EXPECT_TRUE(sensitive(box()->pane()));
    }
}

TEST_F(AvailMaps, OpenMapWithoutAnOpenMapOpensWithoutAQuestion) {
    makeMap("alpha");
    openDialog();
    ASSERT_TRUE(select("alpha"));
    // No answers are queued here, as this path is expected to ask nothing.
    Open_MapCB(nullptr, box(), nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(openName(), "alpha");
}

TEST_F(AvailMaps, AReadOnlyOpenMapMayBeReopened) {
    makeMap("alpha");
    // Built directly rather than through the stage's open(), which asks the atlas for a writable
    // map; the 1 makes this one read-only.
    auto* readOnly = new ActiveMap(atlas, "alpha", 1);
    ASSERT_TRUE(readOnly->isReadOnly());
    atlas->setMap(readOnly);
    openDialog();
    ASSERT_TRUE(select("alpha"));
    script({{"warning", XmDIALOG_OK_BUTTON}});
    Open_MapCB(nullptr, box(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message,
              "\nMap alpha is already open. When you press OK all\ndialog boxes and submaps from this map will be "
              "closed.\nOkay to reopen map alpha?");
    // openName() would accept a missing map, but isReadOnly() below needs one.
    ASSERT_NE(atlas->map(), nullptr);
    EXPECT_EQ(openName(), "alpha");
    EXPECT_FALSE(atlas->map()->isReadOnly()) << "opened again, for writing";
}

TEST_F(AvailMaps, AMapThatCannotBeOpenedGivesTheDatabaseReason) {
    makeMap("alpha");
    makeMap("vanishing");
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    ASSERT_TRUE(select("vanishing"));
    // Gone between the listing and the command.
    ASSERT_EQ(atlas->deleteMap("vanishing", 0), 0) << mapDbErrorText();
    // Two boxes in this order: the question about closing alpha, then the error once the open has
    // failed.
    script({{"warning", XmDIALOG_OK_BUTTON}, {"error", XmDIALOG_OK_BUTTON}});
    Open_MapCB(nullptr, box(), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    // Only the start is compared, since the text after it is the reason given by the database.
    EXPECT_EQ(boxes[1].message.rfind("Unable to open map vanishing.\n", 0), 0u) << boxes[1].message;
    EXPECT_TRUE(buttonsOn());
}

TEST_F(AvailMaps, SetUserDefaultStoresAndShowsTheMap) {
    makeMap("alpha");
    makeMap("beta");
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    ASSERT_TRUE(select("beta"));
    SetDefault_MapCB(nullptr, box(), nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(text(box()->defaultMapText()), "beta");
    // The caller owns the returned string and releases it with free().
    char* stored = getDefaultMap();
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "beta");
    free(stored);
}

TEST_F(AvailMaps, SetUserDefaultWithoutItsDatabaseSaysSo) {
    makeMap("alpha");
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    // The default-map database's directory is a plain file: it cannot open.
    std::string dir = QZdefmapDirName();
    // A plain file in the directory's place makes the open fail for any user, whereas removed
    // permissions would not stop root.
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    // The leading :: is needed because the stage's own open() hides the system call.
    int fd = ::open(dir.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(select("alpha"));
    script({{"error", XmDIALOG_OK_BUTTON}});
    SetDefault_MapCB(nullptr, box(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "\nUnable to set User Default Map.\n\nUnable to open the database.");
    EXPECT_TRUE(buttonsOn());
    // Reading the default again, with the database still blocked, must put the fallback text into
    // the field rather than a map name.
    box()->showUserDefault();
    EXPECT_EQ(text(box()->defaultMapText()), "Unable to determine. Using default.");
}

TEST_F(AvailMaps, DeletingAnotherMapRemovesItEverywhere) {
    makeMap("alpha");
    makeMap("beta");
    const std::string me = mapstest::localHost();
    // beta is registered under two hosts, so the deletion can be seen to remove both entries and
    // leave alpha's.
    writeRegistry({"alpha " + me, "beta " + me, "beta farhost"});
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    const struct {
        const char* label;
        unsigned char button;
        bool deleted;
    } cases[] = {{"Cancel keeps it", XmDIALOG_CANCEL_BUTTON, false}, {"OK deletes it", XmDIALOG_OK_BUTTON, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        ASSERT_TRUE(select("beta"));
        script({{"warning", c.button}});
        Delete_MapCB(nullptr, box(), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, "\nA deleted map cannot be recovered.\n\nOkay to delete map beta?");
        EXPECT_EQ(mapListed("beta"), !c.deleted);
        std::vector<std::string> rows;
        for (const std::string& item : listItems(box()->mapListWidget())) rows.push_back(split(item).name);
        if (c.deleted) {
            EXPECT_EQ(registry(), (std::vector<std::string>{"alpha " + me})) << "every host's entry goes";
            EXPECT_EQ(rows, (std::vector<std::string>{"alpha"})) << "the list is read again";
            EXPECT_FALSE(buttonsOn());
        } else {
            EXPECT_EQ(registry().size(), 3u);
        }
        EXPECT_EQ(openName(), "alpha");
        EXPECT_TRUE(shown());
    }
}

TEST_F(AvailMaps, DeletingTheOpenMapOpensAndRegistersTheDefaultMap) {
    makeMap("alpha");
    makeMap("beta");
    // The default must be set before the deletion, which opens that map in place of alpha.
    ASSERT_EQ(setDefaultMap("beta"), 0);
    const std::string me = mapstest::localHost();
    // beta is left out on purpose: its entry in the registry afterwards can come only from its
    // being opened as the default.
    writeRegistry({"alpha " + me});
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    ASSERT_TRUE(select("alpha"));
    script({{"warning", XmDIALOG_OK_BUTTON}});
    Delete_MapCB(nullptr, box(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message,
              "Map alpha is currently open.\nWhen it is deleted your default map will be opened.\nA deleted map "
              "cannot be recovered.\n\nOkay to delete map alpha?");
    EXPECT_FALSE(mapListed("alpha"));
    EXPECT_EQ(openName(), "beta");
    EXPECT_EQ(registry(), (std::vector<std::string>{"beta " + me}));
    EXPECT_FALSE(shown());
}

TEST_F(AvailMaps, TheOpenMapStaysWhenTheDefaultMapBelongsToAnotherStation) {
    makeMap("alpha");
    makeMap("beta");
    // "shared" exists only as a registry entry of farhost. The local beta is there too, but must
    // not be taken in its place.
    ASSERT_EQ(setDefaultMap("shared"), 0);
    writeRegistry({"shared farhost"});
    ASSERT_NE(open("alpha"), nullptr);
    openDialog();
    ASSERT_TRUE(select("alpha"));
    // The question is answered with OK first; the refusal comes after it, so alpha must survive a
    // confirmed deletion.
    script({{"warning", XmDIALOG_OK_BUTTON}, {"error", XmDIALOG_OK_BUTTON}});
    Delete_MapCB(nullptr, box(), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].message,
              "Unable to delete map alpha because will not\nbe able to startup user's default map of shared.\n"
              "Mapname is in use on farhost.\n");
    EXPECT_TRUE(mapListed("alpha"));
    EXPECT_EQ(openName(), "alpha");
    EXPECT_TRUE(buttonsOn());
    EXPECT_TRUE(sensitive(box()->pane()));
}

// Exit ends the program: the scenario runs in a child process on its own
// connection to the server, while this process waits.
TEST_F(AvailMaps, DeletingTheOnlyMapWithExitEndsTheProgram) {
    makeMap("only");
    writeRegistry({"only " + mapstest::localHost()});
    ASSERT_NE(open("only"), nullptr);
    // Copied before the fork so that the child can open a connection of its own; two processes
    // writing to one X connection would mix up their requests.
    const std::string display = DisplayString(XtDisplay(topLevel()));
    // Output still buffered would be copied into the child and written a second time when the
    // child exits.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childEnding = true;
        qzw_debug = 1;
        XtAppContext context = XtCreateApplicationContext();
        int argc = 0;
        Display* dpy = XtOpenDisplay(context, display.c_str(), "child", "Child", nullptr, 0, &argc, nullptr);
        // A failed assertion in the child would not reach this process, so each step that can fail
        // has its own exit status, 90 to 93. _exit also skips the exit handlers inherited from the
        // test program.
        if (dpy == nullptr) _exit(90);
        Widget shell = XtVaAppCreateShell("child", "Child", applicationShellWidgetClass, dpy, XmNwidth, 300,
                                          XmNheight, 200, nullptr);
        XtRealizeWidget(shell);
        // From here on the dialog code has to use the child's connection and shell; the parent's
        // variables are untouched.
        app_c = context;
        dialogShell = shell;
        showAvailableMaps(shell);
        if (box() == nullptr) _exit(91);
        XmListSelectPos(box()->mapListWidget(), 1, True);
        auto pressed = std::make_shared<bool>(false);
        dlgtest::Poll::every(context, [shell, pressed] {
            Widget question = dlgtest::boxNamed(shell, "special");
            if (question == nullptr) return false;
            // The Exit button takes the message box's Help position, so its label is checked
            // before it is pressed.
            Widget exitButton = XmMessageBoxGetChild(question, XmDIALOG_HELP_BUTTON);
            if (!dlgtest::viewable(exitButton)) return false;
            if (dlgtest::stringResource(exitButton, XmNlabelString) != "Exit") _exit(92);
            dlgtest::pressNow(exitButton);
            return true;
        });
        Delete_MapCB(nullptr, box(), nullptr);
        _exit(93);  // Exit did not end the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal; only then does the exit status mean anything.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(atlas->mapExists("only")) << "deleted before the end";
    EXPECT_FALSE(atlas->mapExists("default")) << "the default map is not made on Exit";
}

TEST_F(AvailMaps, ASecondRequestRefreshesTheSameDialog) {
    makeMap("alpha");
    ASSERT_NE(open("alpha"), nullptr);
    AvailMapsBox* first = openDialog();
    // Counts the dialogs registered so far, to compare after the second request.
    size_t built = 0;
    DialogTreeIter it(Dialog::r_boxes);
    for (Dialog* d = it++; d != nullptr; d = it++) ++built;
    first->hide();
    makeMap("beta");
    showAvailableMaps(dialogShell);
    EXPECT_EQ(box(), first);
    EXPECT_TRUE(shown());
    // beta was made while the dialog was hidden, so two rows show that the request read the map
    // list again.
    EXPECT_EQ(listItems(first->mapListWidget()).size(), 2u);
    size_t now = 0;
    DialogTreeIter again(Dialog::r_boxes);
    for (Dialog* d = again++; d != nullptr; d = again++) ++now;
    EXPECT_EQ(now, built) << "no second dialog";
    // A closing map only hides it, each time: it stays listed for the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The first round closes alpha, still open from above. The second finds no map, so it
        // opens beta and shows the dialog again before closing.
        if (atlas->map() == nullptr) {
            ASSERT_NE(open("beta"), nullptr);
            showAvailableMaps(dialogShell);
        }
        EXPECT_TRUE(shown());
        atlas->closeMap();
        EXPECT_EQ(box(), first);
        EXPECT_FALSE(shown());
        EXPECT_TRUE(listed(first));
    }
}

TEST_F(AvailMaps, UnattendedBuildsNothing) {
    makeMap("alpha");
    setenv("ZRUNATTENDED", "", 1);
    showAvailableMaps(dialogShell);
    EXPECT_EQ(box(), nullptr);
    EXPECT_TRUE(dlgtest::named(topLevel(), "availmapsDialog").empty());
}

TEST(AvailMapsText, CommentsAreCutForOneLine) {
    // The cut comes at the first newline or after thirty characters, whichever is earlier, and "
    // ..." is added once. The last text is over thirty characters and has a newline after "123",
    // so it gives "123 ...".
    const struct {
        const char* label;
        const char* text;
        std::string shown;
    } cases[] = {
        {"none", nullptr, ""},
        {"short", "lab", "lab"},
        {"thirty", "123456789012345678901234567890", "123456789012345678901234567890"},
        {"thirty-one", "1234567890123456789012345678901", "123456789012345678901234567890 ..."},
        {"a newline", "first\nsecond", "first ..."},
        {"a newline after thirty", "123456789012345678901234567890\nx", "123456789012345678901234567890 ..."},
        {"a newline before the cut", "123\n56789012345678901234567890123456", "123 ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        XmString s = truncateForList(c.text);
        EXPECT_EQ(mapstest::wholeText(s), c.shown);
        // The compound string belongs to the caller, also the one made for a null comment.
        XmStringFree(s);
    }
}

}  // namespace
