// Describing submaps through the submap dialog: the filled form, one dialog
// per submap and per map kind found by the submap's id, applying the
// fields, the background file selection, read-only maps and submaps, the
// memory warnings and a submap deleted before OK.
#include "SubmapDescStage.h"

#include <Xm/FileSB.h>
#include <stdio.h>
#include <sys/stat.h>

// These tests drive the submap description dialog from request to OK or Cancel and compare both
// the widgets and the stored submap with what is expected. A test usually builds a small map with
// world(), opens the dialog with describe(), edits fields through the fixture's helpers, presses
// OK and reads the submap back. Open dialogs are looked up by the submap's id, so a lookup still
// works after the submap is deleted. Main_win is never defined here because only a pointer to it
// passes through the fake window.
class Main_win;

using submapdesctest::SubmapDescStage;

namespace {

// Compared as a whole string, so the run of spaces after the line break counts. The creation tests
// expect the same words without those spaces, so the two texts cannot share one constant.
const char* const kGone =
    "The submap described here is no longer available.\n                   Cancel the description dialog box to "
    "continue.";
// Expected when the background field names a file other than the stored one and the zoom factor is
// above the limit. Cancel then drops the new file but keeps the zoom.
const char* const kBackgroundWarning =
    "Setting background graphics on a submap\nwith zoom presentation demands a large\namount of memory. Do you want "
    "to continue ?";
// Expected when the stored background file stays and only the zoom goes above the limit. Cancel
// then keeps the file and leaves the submap scaling, with factor 0.
const char* const kZoomWarning =
    "Zooming on a submap with background graphics\ndemands a large amount of memory. Do you\nwant to continue ?";

class SubmapDescribe : public SubmapDescStage {
protected:
    // A child submap of an object with symbols on the root and on a second
    // submap, with name, comments and a zoom factor.
    struct World {
        MapObject* hub;
        Submap* side;
        Submap* child;
    };
    // Each call adds new objects and submaps to the fixture's map. The child ends up under the
    // root, though its parent object also has a symbol on Side, which makes Side the other parent
    // submap on offer.
    World world() {
        World w{};
        MapObject* sideParent = object("side-parent");
        w.side = childOf(sideParent, "Side");
        icon(root, sideParent);
        w.hub = object("hub");
        icon(root, w.hub);
        // The second symbol on the root is deliberate: the parent submap menu must still list Root
        // once, giving Root and Side rather than three entries.
        icon(root, w.hub);
        icon(w.side, w.hub);
        w.child = childOf(w.hub, "Hub Inside", layoutBus);
        w.child->comments("inside the hub", true);
        // The window size is passed back unchanged, so only the factor changes. The scale counts
        // in tenths, so 2.5 must show as 25.
        w.child->zoomFactor(2.5f, w.child->windowWidth(), w.child->windowHeight(), true, 0, 0);
        return w;
    }
    // The warnings' map window: the fake window hands out a stand-in.
    void scriptMapWindow() {
        // Static because the fake calls the lambda long after this function has returned, and a
        // lambda without captures can still name it. Only its address matters; nothing here reads
        // through the pointer.
        static char standIn;
        qzfake::onCall<Main_win*>("SubmapWin::mainWin",
                                  [](const void*) { return reinterpret_cast<Main_win*>(&standIn); });
    }
    // Returns the first recorded argument of each warning call, which is its text. The result
    // covers everything since the records were last cleared, so a test that loops over cases has
    // to clear them in between.
    std::vector<std::string> warningsAsked() const {
        std::vector<std::string> out;
        for (const qzfake::Call& c : qzfake::callsTo("Main_win::showWarning")) out.push_back(c.args.at(0));
        return out;
    }
    // Puts an expected text into the form in which the fake records string arguments, so that it
    // can be compared with warningsAsked().
    static std::string quoted(const char* s) { return qzfake::text(s); }
};

TEST_F(SubmapDescribe, OpensFilledFromTheSubmapAndOncePerSubmap) {
    World w = world();
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    EXPECT_STREQ(XtName(d->formDialog), "submapDesc");
    EXPECT_STREQ(d->titleString, "Submap Description - Hub Inside");
    EXPECT_EQ(textOf(d->nameText), "Hub Inside");
    EXPECT_EQ(textOf(d->commentsText), "inside the hub");
    EXPECT_EQ(textOf(d->parentObjectText), "hub");
    EXPECT_FALSE(editable(d->parentObjectText));
    EXPECT_TRUE(editable(d->nameText));
    EXPECT_TRUE(isSet(d->zoomingToggle));
    EXPECT_FALSE(isSet(d->scalingToggle));
    EXPECT_TRUE(managed(d->zoomScale));
    EXPECT_EQ(scaleValue(d), 25);
    EXPECT_EQ(d->lastZoomFactor, 2.5f);
    // Eight layouts, display only.
    EXPECT_EQ(shown(d->layoutMenu), "Bus");
    // Creation offers seven layouts; a description adds Multiple Connection as the eighth, since
    // an existing submap may have it. The menu is insensitive because the layout is only shown
    // here, not changed.
    EXPECT_EQ(entries(d->layoutMenu).size(), 8u);
    EXPECT_EQ(entries(d->layoutMenu).back(), "Multiple Connection");
    EXPECT_FALSE(XtIsSensitive(d->layoutMenu));
    // The submaps of the parent object's symbols, each once; the current
    // parent chosen.
    EXPECT_EQ(entries(d->parentSubmapMenu), (std::vector<std::string>{"Root", "Side"}));
    EXPECT_EQ(shown(d->parentSubmapMenu), "Root");
    EXPECT_EQ(d->parentSubmapId, root->submapId());
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("describe_form.txt"), XtParent(d->formDialog)));
    screenshot();

    // A second request shows the same dialog; another submap gets its own.
    int open = openDialogs();
    // Asking again must return the same pointer and leave the dialog count alone. A second dialog
    // on one submap would let two sets of edits compete at OK.
    EXPECT_EQ(describe(w.child), d);
    EXPECT_EQ(openDialogs(), open);
    SubmapDesc* side = describe(w.side);
    ASSERT_NE(side, nullptr);
    EXPECT_NE(side, d);
    EXPECT_EQ(entries(side->parentSubmapMenu), (std::vector<std::string>{"Root"}));
    // The root has no parent object: None only, and scaling.
    SubmapDesc* top = describe(root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(entries(top->parentSubmapMenu), (std::vector<std::string>{"None"}));
    EXPECT_EQ(textOf(top->parentObjectText), "None");
    EXPECT_TRUE(isSet(top->scalingToggle));
    EXPECT_FALSE(managed(top->zoomScale));
    for (SubmapDesc* each : {d, side, top}) cancel(each);
    EXPECT_EQ(describing(w.child), nullptr);
    EXPECT_EQ(openDialogs(), 0);
}

// This layout can be shown for an existing submap although the creation form does not offer it, so
// the description's menu needs its own entry for it.
TEST_F(SubmapDescribe, AMultipleConnectionSubmapShowsItsLayout) {
    Sample s = sample();
    SubmapDesc* d = describe(s.delta2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(d->layoutMenu), "Multiple Connection");
    EXPECT_EQ(d->layoutStyle, layoutMetaConn);
    cancel(d);
}

TEST_F(SubmapDescribe, WithoutASubmapTheRequestIsAnError) {
    // With no submap there is nothing to look up or fill in, so the request ends in a message box
    // and no dialog is left open.
    SubmapDesc::describeSubmap(topLevel(), 27, nullptr);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"No submap currently open."}));
    EXPECT_EQ(openDialogs(), 0);
    // Nobody at the screen: nothing is built.
    World w = world();
    // The variable belongs to the whole process, so it is unset again below. The check in between
    // is an EXPECT, which carries on after a failure; an ASSERT would leave the test early and
    // skip the unset.
    setenv("ZRUNATTENDED", "", 1);
    SubmapDesc::describeSubmap(topLevel(), 27, w.child);
    EXPECT_EQ(describing(w.child), nullptr);
    unsetenv("ZRUNATTENDED");
}

TEST_F(SubmapDescribe, OkAppliesTheFieldsAndCloses) {
    World w = world();
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    setTextOf(d->nameText, "Renamed");
    setTextOf(d->commentsText, "new words");
    setTextOf(d->backgroundText, "/usr/QZ/backgrounds/world.gif");
    choose(d->parentSubmapMenu, "Side");
    // The child starts at 2.5, so choosing Scaling must store 0. With that factor the new
    // background file raises no memory question.
    clickOn(d->scalingToggle);
    ok(d);
    EXPECT_EQ(describing(w.child), nullptr);
    EXPECT_STREQ(w.child->name(), "Renamed");
    EXPECT_STREQ(w.child->comments(), "new words");
    EXPECT_STREQ(w.child->backgroundGraphics(), "/usr/QZ/backgrounds/world.gif");
    EXPECT_EQ(w.child->parentSubmap(), w.side);
    EXPECT_EQ(w.child->zoomFactor(), 0.0f);
    EXPECT_TRUE(warningsAsked().empty());

    // Reopened, the dialog shows what was stored; clearing the background
    // field clears the file.
    d = describe(w.child);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titleString, std::string("Submap Description - Renamed"));
    EXPECT_EQ(shown(d->parentSubmapMenu), "Side");
    EXPECT_TRUE(isSet(d->scalingToggle));
    setTextOf(d->backgroundText, "");
    ok(d);
    EXPECT_FALSE(w.child->hasBackgroundGraphics());
}

TEST_F(SubmapDescribe, OnlyAnOfferedParentSubmapReparents) {
    // No parent object: the menu offers None, and OK keeps the submap under
    // the parent submap it has.
    World w = world();
    Submap* loose = created([&] {
        // Null parent object but Side as parent submap: the menu can only say None while the
        // submap really sits under Side. OK must not take None as a request to move it.
        return map->createSubmap(nullptr, "Loose", layoutRow, w.side, nullptr, nullptr, 1, 0.0f, 0, 0);
    });
    ASSERT_NE(loose, nullptr);
    ASSERT_EQ(loose->parentSubmap(), w.side);
    SubmapDesc* d = describe(loose);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entries(d->parentSubmapMenu), (std::vector<std::string>{"None"}));
    ok(d);
    EXPECT_EQ(describing(loose), nullptr);
    EXPECT_EQ(loose->parentSubmap(), w.side);

    // The chosen parent submap deleted before OK: left where it was, the
    // rest applied.
    d = describe(w.child);
    ASSERT_NE(d, nullptr);
    choose(d->parentSubmapMenu, "Side");
    setTextOf(d->nameText, "Kept Under Root");
    // Deleted after it was chosen, so the dialog still holds Side's id when OK is pressed. The id
    // no longer finds a submap, the move is skipped and the new name is still stored. w.side is
    // not used after this point.
    ASSERT_EQ(map->deleteSubmap(w.side), 0);
    ok(d);
    EXPECT_EQ(describing(w.child), nullptr);
    EXPECT_STREQ(w.child->name(), "Kept Under Root");
    EXPECT_EQ(w.child->parentSubmap(), root);
}

TEST_F(SubmapDescribe, TextsLongerThanTheFieldsSurviveAnUnchangedOk) {
    // Stored through the map API, longer than the dialog's fields take.
    World w = world();
    // All three texts are 300 characters long; the file name is 4 for the directory part plus 296.
    // Equal lengths put each field past its limit in the same way.
    const std::string longName(300, 'n'), longComments(300, 'c'), longFile = "/bg/" + std::string(296, 'f');
    ASSERT_EQ(w.child->setName(longName.c_str(), true), 0);
    ASSERT_EQ(w.child->comments(longComments.c_str(), true), 0);
    ASSERT_EQ(w.child->setBackgroundGraphics(longFile.c_str(), true), 0);
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textOf(d->nameText), longName);
    // OK without an edit must leave the stored texts whole. Writing back a text cut to the field's
    // length would lose data the user never touched.
    ok(d);
    EXPECT_EQ(describing(w.child), nullptr);
    EXPECT_EQ(w.child->name(), longName);
    EXPECT_EQ(w.child->comments(), longComments);
    EXPECT_EQ(w.child->backgroundGraphics(), longFile);
    // An edit replaces the whole text.
    d = describe(w.child);
    ASSERT_NE(d, nullptr);
    setTextOf(d->nameText, "short");
    ok(d);
    EXPECT_STREQ(w.child->name(), "short");
    // Editing the name must not shorten the comments: each field is judged by its own edit, not by
    // whether the dialog as a whole was changed.
    EXPECT_EQ(w.child->comments(), longComments);
}

TEST_F(SubmapDescribe, TheBackgroundFileIsChosenFromTheImageDirectory) {
    std::string dir = "/tmp/qz-backgrounds";
    mkdir(dir.c_str(), 0755);
    FILE* f = fopen((dir + "/world.gif").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The resource borrows the string's buffer, so dir must stay alive and unchanged while the
    // file dialog can read it.
    resources.imageDirectory = const_cast<char*>(dir.c_str());
    World w = world();
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    Widget select = selectButtonOf(d);
    ASSERT_NE(select, nullptr);
    // Cancel has to come first. It expects the background field still empty, which would fail if
    // OK had already put the file there.
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "OK" : "Cancel");
        clickOn(select);
        // Looked up again in each pass, because either answer destroys the file dialog; a widget
        // kept from the first pass would be stale in the second.
        Widget box = XtNameToWidget(d->formDialog, "*backgroundFileDialog");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(waitViewable(box));
        Widget selection = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
        EXPECT_EQ(textOf(selection), dir);
        EXPECT_EQ(labelOf(XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_LABEL)), "Filter");
        EXPECT_EQ(labelOf(XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST_LABEL)), "Directories");
        // Typed before both answers, so the Cancel pass shows that a chosen file is dropped and
        // not merely that none was chosen.
        setTextOf(selection, dir + "/world.gif");
        // The box's buttons are gadgets: the click aims at the box's window.
        int x = 0, y = 0;
        centreOf(XmFileSelectionBoxGetChild(box, chosen ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON), &x, &y);
        click(x, y);
        settle();
        EXPECT_EQ(XtNameToWidget(d->formDialog, "*backgroundFileDialog"), nullptr);
        EXPECT_EQ(textOf(d->backgroundText), chosen ? dir + "/world.gif" : "");
    }
    // Only OK on the description sets the file.
    EXPECT_FALSE(w.child->hasBackgroundGraphics());
    ok(d);
    EXPECT_STREQ(w.child->backgroundGraphics(), (dir + "/world.gif").c_str());
    // The file goes first, since rmdir only removes an empty directory.
    unlink((dir + "/world.gif").c_str());
    rmdir(dir.c_str());
}

TEST_F(SubmapDescribe, TheMapAndItsSnapshotHaveADialogEach) {
    World w = world();
    map->writeIfModified();
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    // The copy has the same submap id as the original. The id alone therefore cannot tell the two
    // dialogs apart, and the snapshot's dialogs are kept in a table of their own.
    Submap* copy = snap->findSubmap(w.child->submapId());
    ASSERT_NE(copy, nullptr);
    SubmapDesc* fromSnapshot = describe(copy);
    ASSERT_NE(fromSnapshot, nullptr);
    EXPECT_NE(fromSnapshot, d);
    EXPECT_EQ(describing(copy), fromSnapshot);
    EXPECT_EQ(describing(w.child), d);
    EXPECT_STREQ(fromSnapshot->titleString, "Submap Description - Hub Inside [Snapshot]");
    EXPECT_TRUE(snapshotListed(fromSnapshot));
    EXPECT_FALSE(snapshotListed(d));
    // A snapshot is read-only: nothing of it can be edited but presentation.
    EXPECT_FALSE(editable(fromSnapshot->nameText));
    EXPECT_FALSE(XtIsSensitive(selectButtonOf(fromSnapshot)));
    // The snapshot's close ends only its own dialog; the map's close the rest.
    map->closeOpenSnapshot();
    // The first argument of tableKeyOf tells a submap's id (true) from a parent object's id
    // (false), so a description and a creation with the same number get different keys.
    EXPECT_EQ(SubmapDesc::findOpen(map, SubmapDesc::tableKeyOf(true, w.child->submapId())), d);
    EXPECT_EQ(SubmapDesc::snap_table->size(), 0);
    Dialog::closeAllDialogs();
    EXPECT_EQ(describing(w.child), nullptr);
}

TEST_F(SubmapDescribe, ReadOnlyMapsAndSubmapsChangeOnlyThePresentation) {
    World w = world();
    unsigned int childId = w.child->submapId();
    // The read-only submap comes first because it uses w.side from the original map. The second
    // pass replaces that map, after which the pointers in w are not used and the child is found
    // again by its saved id.
    for (bool wholeMap : {false, true}) {
        SCOPED_TRACE(wholeMap ? "read-only map" : "read-only submap");
        Submap* s = nullptr;
        if (wholeMap) {
            // Opened read-only, the map takes the read-write one's place.
            map->writeIfModified();
            map = new ActiveMap(atlas, "current", 1);
            ASSERT_TRUE(map->isReadOnly());
            s = map->findSubmap(childId);
        } else {
            s = w.side;
            s->setReadOnly();
        }
        ASSERT_NE(s, nullptr);
        // Copied into a string, so the comparison after OK is against the name as it was and not
        // against whatever the submap holds by then.
        std::string name = s->name();
        SubmapDesc* d = describe(s);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitViewable(d->formDialog));
        for (Widget text : {d->nameText, d->commentsText, d->backgroundText}) EXPECT_FALSE(editable(text));
        EXPECT_FALSE(XtIsSensitive(selectButtonOf(d)));
        EXPECT_FALSE(XtIsSensitive(d->parentSubmapMenu));
        EXPECT_FALSE(XtIsSensitive(d->layoutMenu));
        clickOn(d->zoomingToggle);
        // 30 tenths must be stored as 3.0 even though the map or submap is read-only: presentation
        // is the one setting that OK still applies.
        slide(d, 30);
        ok(d);
        EXPECT_EQ(describing(s), nullptr);
        EXPECT_EQ(s->zoomFactor(), 3.0f);
        EXPECT_EQ(s->name(), name);
    }
}

TEST_F(SubmapDescribe, TheMemoryWarningsComeOnlyAboveTheAllocationLimit) {
    setenv("QZwMaxZoom", "20", 1);
    // The limit is a zoom factor, and only a factor above it asks: 3.0 does, while exactly 2.0
    // does not.
    resources.checkZoomAllocation = 2;
    // One submap's state before, the edits made, and the result after OK. An answer of 1 is OK and
    // 2 is Cancel; 0 means that no question is expected, so no answer is scripted. A null
    // background means no file.
    struct Case {
        const char* what;
        bool displayed;
        const char* hadBackground;  // before
        const char* field;          // the background field at OK
        int tenths;
        int answer;
        std::vector<std::string> asked;
        const char* background;  // after
        float zoom;              // after
    };
    // A question needs a window, a background file and a factor above 2. The last three rows each
    // miss one: 20 tenths is 2.0, not above the limit; the submap is not displayed; there is no
    // file. In the first four, the text depends on whether the field differs from the stored file.
    const Case cases[] = {
        {"new file, OK", true, nullptr, "/bg/new.gif", 30, 1, {quoted(kBackgroundWarning)}, "/bg/new.gif", 3.0f},
        {"new file, Cancel: zoomed all the same", true, nullptr, "/bg/new.gif", 30, 2, {quoted(kBackgroundWarning)},
         nullptr, 3.0f},
        {"kept file, OK", true, "/bg/old.gif", "/bg/old.gif", 30, 1, {quoted(kZoomWarning)}, "/bg/old.gif", 3.0f},
        {"kept file, Cancel", true, "/bg/old.gif", "/bg/old.gif", 30, 2, {quoted(kZoomWarning)}, "/bg/old.gif",
         0.0f},
        {"at the limit", true, "/bg/old.gif", "/bg/new.gif", 20, 0, {}, "/bg/new.gif", 2.0f},
        {"no window", false, "/bg/old.gif", "/bg/new.gif", 30, 0, {}, "/bg/new.gif", 3.0f},
        {"no file", true, nullptr, "", 30, 0, {}, nullptr, 3.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapObject* o = object(("zoomed" + std::to_string(n++)).c_str());
        icon(root, o);
        Submap* s = childOf(o, c.what);
        if (c.hadBackground != nullptr) s->setBackgroundGraphics(c.hadBackground, true);
        if (c.displayed) s->display(nullptr);
        // Guards the setup: if display() made no window, the rows that expect a warning would fail
        // for a reason unrelated to the dialog.
        ASSERT_EQ(s->window() != nullptr, c.displayed);
        // Drops the calls recorded for the previous row and for display(), so warningsAsked() sees
        // only this row's questions. It must come before the scripting below, which is set up
        // afresh for each row.
        qzfake::clear();
        scriptMapWindow();
        if (c.answer != 0) qzfake::returns<int>("Main_win::showWarning", c.answer);
        SubmapDesc* d = describe(s);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitViewable(d->formDialog));
        // Changed in every row to prove that Cancel at a warning holds back only the file or the
        // zoom, never the other edits.
        setTextOf(d->nameText, "renamed");
        setTextOf(d->backgroundText, c.field);
        clickOn(d->zoomingToggle);
        slide(d, c.tenths);
        ok(d);
        EXPECT_EQ(describing(s), nullptr);
        EXPECT_EQ(warningsAsked(), c.asked);
        if (c.background != nullptr)
            EXPECT_STREQ(s->backgroundGraphics(), c.background);
        else
            EXPECT_FALSE(s->hasBackgroundGraphics());
        EXPECT_FLOAT_EQ(s->zoomFactor(), c.zoom);
        // Whatever the answers, the rest is applied.
        EXPECT_STREQ(s->name(), "renamed");
    }
}

TEST_F(SubmapDescribe, ASubmapDeletedBeforeOkIsReportedAndTheDialogStays) {
    World w = world();
    SubmapDesc* d = describe(w.child);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    // Read before the deletion, because the submap must not be touched through its pointer
    // afterwards. The id is what still finds the dialog.
    unsigned int id = w.child->submapId();
    ASSERT_EQ(map->deleteSubmap(w.child), 0);
    ASSERT_EQ(map->findSubmap(id), nullptr);
    ok(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kGone}));
    EXPECT_TRUE(listed(d));
    EXPECT_EQ(SubmapDesc::findOpen(map, SubmapDesc::tableKeyOf(true, id)), d);

    // Found by the submap's id, the stale dialog never stands for another
    // submap, whatever address the new one gets.
    MapObject* o = object("successor");
    icon(root, o);
    // The new submap may be given the deleted one's address. A table keyed by pointer would then
    // return the stale dialog for it, while the id keeps them apart.
    Submap* successor = childOf(o, "Successor");
    SubmapDesc* fresh = describe(successor);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, d);
    EXPECT_EQ(textOf(fresh->nameText), "Successor");
    // And a creation for an object is not a description of a submap.
    SubmapDesc* creation = createFor(icon(root, object("childless")), XmDIALOG_CANCEL_BUTTON);
    ASSERT_NE(creation, nullptr);
    EXPECT_NE(creation, fresh);
    EXPECT_EQ(describing(successor), fresh);
    // The stale dialog is cancelled as well: it must close and leave the table although its submap
    // no longer exists.
    for (SubmapDesc* each : {d, fresh, creation}) cancel(each);
    EXPECT_EQ(openDialogs(), 0);
    EXPECT_EQ(SubmapDesc::map_table->size(), 0);
}

}  // namespace
