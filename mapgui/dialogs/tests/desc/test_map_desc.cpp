// The map description dialog on the real map database and map registry: new
// maps (registered for this station, opened or not, refused for another
// station's name, bad names, a create that fails), the description of the
// open map (compound status rules, thresholds, a rename that moves the
// registry entry), and the read-only descriptions from a snapshot.
#include <gtest/gtest.h>

#include "DescStage.h"

#include <sys/stat.h>

#include "qzlookup.h"

#include "dialogs/Legend.h"
#include "model/Snapshot.h"

namespace {

using desctest::DescStage;

const char kCreated[] = "Map %s has been created.\n\nPress OK to open your new map,\nor Cancel to remain in the current map.";

std::string createdText(const std::string& name) {
    std::string t = kCreated;
    return t.replace(t.find("%s"), 2, name);
}

class MapDescTest : public DescStage {};

// ---- new maps -----------------------------------------------------------------

struct AnswerCase {
    const char* label;
    unsigned char button;
    bool opened;
};

TEST_F(MapDescTest, ANewMapIsRegisteredForThisStationAndOpenedOnlyWithOk) {
    const AnswerCase cases[] = {{"OK opens it", XmDIALOG_OK_BUTTON, true},
                                {"Cancel stays in the current map", XmDIALOG_CANCEL_BUTTON, false}};
    int n = 0;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "fresh" + std::to_string(n++);
        Map* before = atlas->map();
        ASSERT_NE(before, nullptr);
        // A description of the current map is up: it goes when the map does.
        showMapDescription(topLevel(), 6, before);
        ASSERT_NE(MapDesc::mapDesc, nullptr);
        showNewMap(topLevel(), 2);
        MapDesc* d = MapDesc::newMap;
        ASSERT_NE(d, nullptr);
        setText(d->nameText, name + "  ");
        // Thresholds 30 and 70 for the new map.
        XmToggleButtonSetState(d->defaultToggle, False, True);
        XmToggleButtonSetState(d->thresholdToggle, True, True);
        setText(d->marginalText, "30");
        setText(d->criticalText, "70");
        setText(d->commentsText, "core routers");
        std::string question;
        answer("warning", c.button, &question);
        pressOk(d);
        pumpPending();

        EXPECT_EQ(question, createdText(name));
        EXPECT_TRUE(registered(name, desctest::localHost()));
        EXPECT_TRUE(atlas->mapExists(name.c_str()));
        EXPECT_EQ(MapDesc::newMap, nullptr);
        ASSERT_NE(atlas->map(), nullptr);
        if (c.opened) {
            EXPECT_STREQ(atlas->map()->name(), name.c_str());
            EXPECT_EQ(atlas->map()->statusScheme(), 3);
            EXPECT_EQ(atlas->map()->marginalThreshold(), 30);
            EXPECT_EQ(atlas->map()->criticalThreshold(), 70);
            EXPECT_STREQ(atlas->map()->comments(), "core routers");
            EXPECT_EQ(MapDesc::mapDesc, nullptr) << "the old map's dialogs close";
            // The old map went with the switch.
            map = static_cast<ActiveMap*>(atlas->map());
        } else {
            EXPECT_EQ(atlas->map(), before);
            ASSERT_NE(MapDesc::mapDesc, nullptr);
            EXPECT_TRUE(sensitive(MapDesc::mapDesc->pane())) << "the description is usable again";
            MapDesc::mapDesc->closeWindow();
        }
    }
}

TEST_F(MapDescTest, ANewMapWithNoMapOpenClosesItsDialog) {
    atlas->clearMap();
    delete map;
    map = nullptr;
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "first");
    answer("warning", XmDIALOG_OK_BUTTON, nullptr);
    pressOk(d);
    pumpPending();
    ASSERT_NE(atlas->map(), nullptr);
    EXPECT_STREQ(atlas->map()->name(), "first");
    EXPECT_EQ(MapDesc::newMap, nullptr);
    EXPECT_FALSE(listed(d));
}

// The map closes while the question after creating is up (a timer or an
// application request runs in the box's loop): the dialog goes with it, and
// its action stops when the box returns instead of opening the new map.
TEST_F(MapDescTest, AMapClosingDuringTheQuestionEndsTheNewMapDialog) {
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "racing");
    Widget root = topLevel();
    bool closed = false;
    dlgtest::Poll::every(app(), [root, &closed] {
        Widget box = dlgtest::boxNamed(root, "warning");
        if (box == nullptr || !dlgtest::viewable(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON))) return false;
        Dialog::closeAllDialogs();
        closed = true;
        box = dlgtest::boxNamed(root, "warning");
        if (box != nullptr) dlgtest::pressNow(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        return true;
    });
    pressOk(d);
    pumpPending();
    EXPECT_TRUE(closed);
    EXPECT_EQ(MapDesc::newMap, nullptr);
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(atlas->map(), map) << "the new map is not opened for a dialog that has gone";
    EXPECT_TRUE(atlas->mapExists("racing"));
    EXPECT_TRUE(registered("racing", desctest::localHost()));
}

TEST_F(MapDescTest, ANameRegisteredForAnotherStationCreatesNothing) {
    addEntry("farmap");
    moveEntry("farmap", "farhost");
    std::vector<std::string> before = entries();
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "farmap");
    std::string shown;
    answerError(&shown);
    pressOk(d);
    pumpPending();
    EXPECT_EQ(shown, "Unable to create map: farmap\nMap exists on machine: farhost");
    EXPECT_FALSE(atlas->mapExists("farmap"));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(MapDesc::newMap, d) << "the dialog stays open with its contents";
    EXPECT_EQ(textOf(d->nameText), "farmap");
}

TEST_F(MapDescTest, BadNamesAreRefusedWithTheNamesMessageAndLeaveNothing) {
    const std::string longest(256, 'n');
    struct Case {
        const char* label;
        std::string typed;
        std::string shown;
    };
    const Case cases[] = {
        {"hyphen", "core-net", "\ncore-net is not a valid name."},
        {"slash", "a/b", "\na/b is not a valid name."},
        {"dot", ".", "\n. is not a valid name."},
        {"dot dot", "..", "\n.. is not a valid name."},
        {"inner blank", "core net", "\ncore net is not a valid name."},
        {"byte above 127", "caf\xc3\xa9", "\ncaf\xc3\xa9 is not a valid name."},
        {"over 255 characters", longest, "\n" + longest + " is not a valid name."},
        {"empty", "", "\nPlease enter a name for the map."},
        {"taken", "current", "\nThere is already a map named current."},
    };
    std::vector<std::string> before = entries();
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The field refuses more than 255 characters: a program sets them
        // behind its back.
        XtVaSetValues(d->nameText, XmNmaxLength, 1024, nullptr);
        setText(d->nameText, c.typed);
        std::string shown;
        answerError(&shown);
        pressOk(d);
        pumpPending();
        EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(MapDesc::newMap, d);
        EXPECT_EQ(atlas->map(), map);
    }
}

TEST_F(MapDescTest, AFailedCreateLeavesNoRegistryEntry) {
    // Something else holds the map's directory name: the create fails after
    // the name passed its checks.
    std::string blocked = std::string(_QZmapdbDirName()) + "/blocked";
    FILE* f = fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::vector<std::string> before = entries();
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "blocked");
    std::string shown;
    answerError(&shown);
    pressOk(d);
    pumpPending();
    EXPECT_EQ(shown.substr(0, 28), "Unable to create a new map.\n");
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(d->creating);
    EXPECT_EQ(MapDesc::newMap, d);
    EXPECT_EQ(atlas->map(), map);
}

TEST_F(MapDescTest, WithoutTheRegistryNothingIsCreated) {
    QZwObjectId registry = 0;
    QZwFieldId field = 0;
    ASSERT_EQ(getMapdbIds(&registry, &field), 0);
    ASSERT_EQ(QZwDbDeleteObject(registry), 0);
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "orphan");
    bool boxShown = false;
    Widget root = topLevel();
    dlgtest::Poll::every(app(), [root, &boxShown] {
        Widget box = dlgtest::boxNamed(root, "error");
        if (box == nullptr || !dlgtest::viewable(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON))) return false;
        boxShown = true;
        dlgtest::pressNow(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        return true;
    });
    pressOk(d);
    pumpPending();
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(atlas->mapExists("orphan"));
    EXPECT_FALSE(d->creating);
    EXPECT_EQ(MapDesc::newMap, d);
    EXPECT_EQ(textOf(d->nameText), "orphan");
}

TEST_F(MapDescTest, ASecondNewMapRequestReloadsTheOneDialog) {
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "kept");
    XtCallCallbacks(d->layoutButtons[2], XmNactivateCallback, nullptr);  // Bus
    EXPECT_EQ(d->rootLayout, 3);
    XmToggleButtonSetState(d->defaultToggle, False, True);
    XmToggleButtonSetState(d->thresholdToggle, True, True);
    setText(d->marginalText, "10");
    showNewMap(topLevel(), 2);
    EXPECT_EQ(MapDesc::newMap, d);
    EXPECT_EQ(d->rootLayout, 2);
    Widget shown = nullptr;
    XtVaGetValues(d->layoutMenu, XmNmenuHistory, &shown, nullptr);
    EXPECT_EQ(shown, d->layoutButtons[6]);
    EXPECT_FALSE(XtIsManaged(d->thresholdForm));
    EXPECT_EQ(textOf(d->marginalText), "50");
    EXPECT_EQ(textOf(d->criticalText), "90");
    EXPECT_EQ(textOf(d->nameText), "kept");
    EXPECT_TRUE(isSet(d->thresholdToggle));
}

// ---- what each mode shows ------------------------------------------------------------

// A new map has the layout menu and no date or home submap; a description
// has its home submap and Submap List ..., and no layout menu.
TEST_F(MapDescTest, EachModeShowsItsOwnSections) {
    struct Case {
        const char* label;
        const char* golden;
        MapDesc* (*open)(Widget, Map*);
    };
    const Case cases[] = {
        {"new map", "new_map", [](Widget p, Map*) { showNewMap(p, 2); return MapDesc::newMap; }},
        {"map description", "map_description",
         [](Widget p, Map* m) { showMapDescription(p, 6, m); return MapDesc::mapDesc; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapDesc* d = c.open(topLevel(), map);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitViewable(d->formDialog));
        pumpPending();
        EXPECT_TRUE(treeMatchesGolden(dlgtest::golden(std::string(c.golden) + ".txt"), XtParent(d->formDialog)));
        screenshot(c.golden);
        d->closeWindow();
    }
}

// ---- the open map's description ---------------------------------------------------

void setRules(Map* m, int scheme, int marginal, int critical) {
    MapStatusRules rules;
    rules.scheme = scheme;
    rules.marginal = marginal;
    rules.critical = critical;
    ASSERT_EQ(m->statusProp(reinterpret_cast<const char*>(&rules), true), 0);
}

TEST_F(MapDescTest, ThresholdsShownThenDefaultStoresOneWithFiftyAndNinety) {
    setRules(map, 3, 30, 70);
    showMapDescription(topLevel(), 6, map);
    MapDesc* d = MapDesc::mapDesc;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    EXPECT_TRUE(isSet(d->thresholdToggle));
    EXPECT_FALSE(isSet(d->defaultToggle));
    EXPECT_TRUE(XtIsManaged(d->thresholdForm));
    EXPECT_EQ(textOf(d->marginalText), "30");
    EXPECT_EQ(textOf(d->criticalText), "70");
    EXPECT_EQ(textOf(d->nameText), "current");
    screenshot("described_thresholds");

    click(d->defaultToggle);
    pumpPending();
    EXPECT_TRUE(isSet(d->defaultToggle));
    EXPECT_FALSE(XtIsManaged(d->thresholdForm));
    EXPECT_EQ(textOf(d->marginalText), "50");
    EXPECT_EQ(textOf(d->criticalText), "90");

    pressOk(d);
    pumpPending();
    EXPECT_EQ(map->statusScheme(), 1);
    EXPECT_EQ(map->marginalThreshold(), 50);
    EXPECT_EQ(map->criticalThreshold(), 90);
    EXPECT_EQ(MapDesc::mapDesc, d) << "OK only hides the description";
    EXPECT_FALSE(XtIsManaged(d->formDialog));
}

TEST_F(MapDescTest, ThresholdFieldsTakeDigitsAndReportValuesOutOfRange) {
    setRules(map, 3, 30, 70);
    showMapDescription(topLevel(), 6, map);
    MapDesc* d = MapDesc::mapDesc;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    struct Case {
        const char* label;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{"a digit then a letter", "5x", "5"}, {"a letter first", "x5", "5"}, {"digits", "42", "42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setText(d->marginalText, "");
        click(d->marginalText);
        type(c.typed);
        pumpPending();
        EXPECT_EQ(textOf(d->marginalText), c.kept);
    }

    // 150 is refused when the field loses the focus; OK then keeps the
    // default for that threshold.
    setText(d->marginalText, "");
    click(d->marginalText);
    type("150");
    pumpPending();
    std::string shown;
    answerError(&shown);
    click(d->criticalText);
    pumpUntil([&] { return !shown.empty(); }, 5000);
    EXPECT_EQ(shown, "150 is not a valid threshold setting.\nSelect from the range 0-100.");
    pressOk(d);
    pumpPending();
    EXPECT_EQ(map->statusScheme(), 3);
    EXPECT_EQ(map->marginalThreshold(), 50);
    EXPECT_EQ(map->criticalThreshold(), 70);
}

TEST_F(MapDescTest, TheNameFieldRefusesALeadingBlank) {
    showMapDescription(topLevel(), 6, map);
    MapDesc* d = MapDesc::mapDesc;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    setText(d->nameText, "");
    EXPECT_EQ(textOf(d->nameText), "");
    click(d->nameText);
    type(" x");
    pumpPending();
    EXPECT_EQ(textOf(d->nameText), "x");
}

TEST_F(MapDescTest, ARenameMovesTheRegistryEntryAndTheSameNameIsNoRename) {
    struct Case {
        const char* label;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {{"trailing blanks of the same name", "current   ", "current"},
                          {"a new name", "renamed  ", "renamed"},
                          {"back again", "current", "current"}};
    const std::string host = desctest::localHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string old = map->name();
        showMapDescription(topLevel(), 6, map);
        MapDesc* d = MapDesc::mapDesc;
        ASSERT_NE(d, nullptr);
        setText(d->nameText, c.typed);
        pressOk(d);
        pumpPending();
        EXPECT_STREQ(map->name(), c.after);
        EXPECT_TRUE(registered(c.after, host));
        if (old != c.after) {
            EXPECT_FALSE(registered(old, host));
        }
        EXPECT_EQ(entries().size(), 1u);
        EXPECT_FALSE(XtIsManaged(d->formDialog));
    }
}

TEST_F(MapDescTest, ARenameToAnExistingMapIsRefused) {
    mapinfo* other = createMap("other", nullptr);
    ASSERT_NE(other, nullptr) << mapDbErrorText();
    closeMapInfo(other);
    freeMapInfo(other);
    showMapDescription(topLevel(), 6, map);
    MapDesc* d = MapDesc::mapDesc;
    ASSERT_NE(d, nullptr);
    setText(d->nameText, "other");
    std::string shown;
    answerError(&shown);
    pressOk(d);
    pumpPending();
    EXPECT_EQ(shown.substr(0, 36), "\nThere is already a map named other.");
    EXPECT_STREQ(map->name(), "current");
    EXPECT_TRUE(XtIsManaged(d->formDialog));
}

// ---- read-only descriptions -----------------------------------------------------------

TEST_F(MapDescTest, FromASnapshotWindowTheMapIsDescribedReadOnly) {
    setRules(map, 2, 50, 90);
    mapinfo* record = map->createSnapshot("before change", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);

    // A normal map has no snapshot description.
    DescSnap(topLevel(), 9, map);
    EXPECT_EQ(MapDesc::snapDesc, nullptr);

    showMapDescription(topLevel(), 6, snap);
    MapDesc* d = MapDesc::mapDesc;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->map, map);
    EXPECT_TRUE(d->fromSnapshot);
    EXPECT_TRUE(d->readOnly);
    EXPECT_TRUE(isSet(d->criticalToggle));
    EXPECT_FALSE(sensitive(XtParent(d->defaultToggle)));
    EXPECT_FALSE(sensitive(d->submapListButton));
    EXPECT_FALSE(sensitive(d->configureButton));
    setText(d->commentsText, "changed");
    pressOk(d);
    EXPECT_FALSE(XtIsManaged(d->formDialog));
    EXPECT_STRNE(map->comments() != nullptr ? map->comments() : "", "changed");

    // The snapshot's own description: read-only, raised unchanged the second
    // time, and ended once when the snapshot closes.
    DescSnap(topLevel(), 9, snap);
    MapDesc* s = MapDesc::snapDesc;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(textOf(s->nameText), "before change");
    EXPECT_FALSE(textOf(s->dateText).empty());
    EXPECT_TRUE(snapshotListed(s));
    DescSnap(topLevel(), 9, snap);
    EXPECT_EQ(MapDesc::snapDesc, s);
    map->closeOpenSnapshot();
    EXPECT_EQ(MapDesc::snapDesc, nullptr);
    EXPECT_FALSE(listed(s));
    EXPECT_EQ(MapDesc::mapDesc, d) << "the map's description stays";
}

TEST_F(MapDescTest, AClosingMapEndsEveryDescriptionAndUnattendedBuildsNothing) {
    showNewMap(topLevel(), 2);
    showMapDescription(topLevel(), 6, map);
    ASSERT_NE(MapDesc::newMap, nullptr);
    ASSERT_NE(MapDesc::mapDesc, nullptr);
    Dialog::closeAllDialogs();
    EXPECT_EQ(MapDesc::newMap, nullptr);
    EXPECT_EQ(MapDesc::mapDesc, nullptr);

    for (const char* value : {"", "1"}) {
        SCOPED_TRACE(value);
        setenv("ZRUNATTENDED", value, 1);
        showNewMap(topLevel(), 2);
        showMapDescription(topLevel(), 6, map);
        showLegend(topLevel());
        EXPECT_EQ(MapDesc::newMap, nullptr);
        EXPECT_EQ(MapDesc::mapDesc, nullptr);
        EXPECT_EQ(DLegend::dispLegend, nullptr);
        unsetenv("ZRUNATTENDED");
    }
}

TEST(MapDescTexts, ThresholdsAndWrongKinds) {
    EXPECT_TRUE(validThreshold(0));
    EXPECT_TRUE(validThreshold(100));
    EXPECT_FALSE(validThreshold(-1));
    EXPECT_FALSE(validThreshold(101));
    EXPECT_STREQ(titleDescription(6), "Map Description");
    EXPECT_STREQ(titleDescription(9), "Snapshot Description");
    EXPECT_STREQ(titleDescription(2), "DescMap: titleDescription called with wrong dtype");
    EXPECT_STREQ(resourceName(9), "snapDescription");
    EXPECT_STREQ(resourceName(3), "DescMap: resourceName called with wrong dtype");
    // A name that does not fit is cut, never written past the buffer.
    std::string huge(20000, 'm');
    EXPECT_LT(strlen(mapCreatedText(huge.c_str())), 8192u);
}

}  // namespace
