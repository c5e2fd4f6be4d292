// Creating submaps through the submap dialog: the question and its three
// answers with and without a parent object, the creation form's defaults,
// the zoom scale's range and the presentation choice, the parent-submap
// entries, refused creations and a parent object removed meanwhile.
#include "SubmapDescStage.h"

#include <Xm/MessageB.h>

using submapdesctest::SubmapDescStage;

namespace {

const char* const kWithParent =
    "This object does not have a child submap.\n\nSelect OK to create a child submap with default settings.\nSelect "
    "Modify to create a child submap with modified settings.\nSelect Cancel to cancel submap creation.";
const char* const kWithoutParent =
    "About to create a submap with no parent object.\nIt cannot be attached to a parent object.\n\nSelect OK to "
    "create a submap with default settings.\nSelect Modify to create a submap with modified settings.\nSelect Cancel "
    "to cancel submap creation.";
const char* const kNoResources =
    "There are no resources available to create the submap described here.\n    Try again or cancel the "
    "description dialog box to continue.";

// The question's buttons: OK, Modify, Cancel.
constexpr unsigned char kOk = XmDIALOG_OK_BUTTON;
constexpr unsigned char kModify = XmDIALOG_CANCEL_BUTTON;
constexpr unsigned char kCancel = XmDIALOG_HELP_BUTTON;

class SubmapCreate : public SubmapDescStage {
protected:
    // Every submap of the map by id, the root first.
    std::vector<Submap*> submaps() {
        std::vector<Submap*> out;
        for (unsigned int id = 1; id < 200; ++id)
            if (Submap* s = map->findSubmap(id)) out.push_back(s);
        return out;
    }
    Submap* named(const std::string& name) {
        for (Submap* s : submaps())
            if (s->name() != nullptr && name == s->name()) return s;
        return nullptr;
    }
    int windowsOpened() const { return static_cast<int>(qzfake::callsTo("SubmapWin::SubmapWin").size()); }
};

TEST_F(SubmapCreate, TheQuestionsAnswersWithAndWithoutAParentObject) {
    struct Case {
        const char* object;  // null: no parent object
        unsigned char answer;
        bool created;
        bool dialogOpen;
    };
    const Case cases[] = {
        {"host-ok", kOk, true, false},     {"host-modify", kModify, false, true}, {"host-cancel", kCancel, false, false},
        {nullptr, kOk, true, false},       {nullptr, kModify, false, true},       {nullptr, kCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object != nullptr ? c.object : "no parent") + " answer " +
                     std::to_string(c.answer));
        MapObject* o = c.object != nullptr ? object(c.object) : nullptr;
        MapSymbol* symbol = o != nullptr ? icon(root, o) : nullptr;
        size_t before = submaps().size();
        int windows = windowsOpened();
        SubmapDesc* d = createFor(symbol, c.answer);
        EXPECT_EQ(boxTexts().back(), c.object != nullptr ? kWithParent : kWithoutParent);
        EXPECT_EQ(submaps().size(), before + (c.created ? 1 : 0));
        EXPECT_EQ(d != nullptr, c.dialogOpen);
        if (c.created) {
            // The defaults: named after the parent object (else "Untitled"),
            // Row/Column, under the submap of the object's symbol, scaling,
            // and its window opened.
            Submap* made = o != nullptr ? o->childSubmap() : named("Untitled");
            ASSERT_NE(made, nullptr);
            EXPECT_STREQ(made->name(), c.object != nullptr ? c.object : "Untitled");
            EXPECT_EQ(made->parentObject(), o);
            EXPECT_EQ(made->layoutStyle(), 2);
            EXPECT_EQ(made->parentSubmap(), o != nullptr ? root : nullptr);
            EXPECT_EQ(made->zoomFactor(), 0.0f);
            EXPECT_EQ(windowsOpened(), windows + 1);
            EXPECT_EQ(openDialogs(), 0);
        }
        if (d == nullptr) continue;
        // Modify: the form, shown, with the defaults in it and nothing made.
        ASSERT_TRUE(waitViewable(d->formDialog));
        EXPECT_STREQ(XtName(d->formDialog), "submapCreate");
        EXPECT_STREQ(d->titleString, c.object != nullptr ? "New Submap - Child Submap for host-modify"
                                                          : "New Submap - No Parent Object");
        EXPECT_EQ(textOf(d->nameText), c.object != nullptr ? c.object : "Untitled");
        EXPECT_EQ(textOf(d->parentObjectText), c.object != nullptr ? c.object : "None");
        EXPECT_FALSE(editable(d->parentObjectText));
        EXPECT_TRUE(isSet(d->scalingToggle));
        EXPECT_FALSE(isSet(d->zoomingToggle));
        EXPECT_FALSE(managed(d->zoomScale));
        EXPECT_EQ(d->helpKind, 25);
        // A second request shows it again without a second question.
        size_t asked = boxes->seen.size();
        if (symbol != nullptr)
            SubmapDesc::createChildSubmap(symbol);
        else
            SubmapDesc::createSubmap(topLevel(), 25, map);
        settle();
        EXPECT_EQ(boxes->seen.size(), asked);
        EXPECT_EQ(creating(map, o), d);
        // OK makes the submap from the fields as edited.
        std::string edited = std::string("Edited ") + (c.object != nullptr ? c.object : "none");
        setTextOf(d->nameText, edited);
        setTextOf(d->commentsText, "some words");
        choose(d->layoutMenu, "Bus");
        ok(d);
        Submap* made = named(edited);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parentObject(), o);
        EXPECT_STREQ(made->comments(), "some words");
        EXPECT_EQ(made->layoutStyle(), 3);
        EXPECT_EQ(creating(map, o), nullptr);
        EXPECT_EQ(openDialogs(), 0);
    }
}

TEST_F(SubmapCreate, TheFormMatchesItsGoldenFile) {
    MapObject* o = object("gateway");
    SubmapDesc* d = createFor(icon(root, o), kModify);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("create_form.txt"), XtParent(d->formDialog)));
    screenshot();
    cancel(d);
    EXPECT_EQ(creating(map, o), nullptr);
    EXPECT_EQ(o->childSubmap(), nullptr);
}

TEST_F(SubmapCreate, StartsOnTheSymbolTypesDefaultLayoutAndOffersSevenLayouts) {
    SymbolType bus("Hub", network, 0, 0);
    bus.setDefaultLayout(3);
    SymbolType conn("Mesh", network, 0, 0);
    conn.setDefaultLayout(6);
    struct Case {
        SymbolType* type;  // null: no parent object
        const char* shown;
        int code;
    };
    const Case cases[] = {{router, "Row/Column", 2}, {&bus, "Bus", 3}, {nullptr, "Row/Column", 2},
                          // Not offered on creation: the menu shows None,
                          // and the map model refuses the code.
                          {&conn, "None", 6}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        MapSymbol* symbol = nullptr;
        MapObject* o = nullptr;
        if (c.type != nullptr) {
            o = object(("typed" + std::to_string(n++)).c_str());
            symbol = created([&] {
                return root->createIconSymbol(nullptr, o, c.type, nullptr, 0u, 2, sourceSymbol, nullptr, nullptr);
            });
            ASSERT_NE(symbol, nullptr);
        }
        SubmapDesc* d = createFor(symbol, kModify);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(shown(d->layoutMenu), c.shown);
        EXPECT_EQ(d->layoutStyle, c.code);
        EXPECT_EQ(entries(d->layoutMenu), (std::vector<std::string>{"None", "Point To Point", "Row/Column", "Bus",
                                                                     "Star", "Ring", "Tree"}));
        EXPECT_EQ(d->layoutButtons[6], nullptr);
        if (c.code == 6) {
            ok(d);
            ASSERT_TRUE(boxesSeen(boxes->seen.size()));
            EXPECT_EQ(boxTexts().back(), kNoResources);
            EXPECT_EQ(o->childSubmap(), nullptr);
            EXPECT_EQ(creating(map, o), d);
        }
        cancel(d);
        EXPECT_EQ(creating(map, o), nullptr);
    }
}

TEST_F(SubmapCreate, TheScaleRunsToQZwMaxZoom) {
    struct Case {
        const char* value;  // null: unset
        int maximum;
    };
    // Beyond what a scale's range holds: 100000000, the largest offered.
    for (const Case& c : {Case{nullptr, 100}, Case{"5", 100}, Case{"abc", 100}, Case{"25", 250}, Case{"25x", 250},
                          Case{"99999999999999999999", 1000000000}}) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr)
            setenv("QZwMaxZoom", c.value, 1);
        else
            unsetenv("QZwMaxZoom");
        SubmapDesc* d = createFor(nullptr, kModify);
        ASSERT_NE(d, nullptr);
        int minimum = 0;
        short decimals = 0;
        XtVaGetValues(d->zoomScale, XmNminimum, &minimum, XmNdecimalPoints, &decimals, nullptr);
        EXPECT_EQ(minimum, 10);
        EXPECT_EQ(decimals, 1);
        EXPECT_EQ(scaleMaximum(d), c.maximum);
        cancel(d);
    }
}

TEST_F(SubmapCreate, ZoomingAgainRestoresTheLastFactor) {
    setenv("QZwMaxZoom", "25", 1);
    MapObject* o = object("zoomed");
    SubmapDesc* d = createFor(icon(root, o), kModify);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    clickOn(d->zoomingToggle);
    EXPECT_TRUE(managed(d->zoomScale));
    EXPECT_EQ(d->zoomFactor, 1.0f);
    EXPECT_EQ(scaleValue(d), 10);
    slide(d, 35);
    EXPECT_EQ(d->zoomFactor, 3.5f);
    clickOn(d->scalingToggle);
    EXPECT_FALSE(managed(d->zoomScale));
    EXPECT_EQ(d->zoomFactor, 0.0f);
    clickOn(d->zoomingToggle);
    EXPECT_TRUE(managed(d->zoomScale));
    EXPECT_EQ(scaleValue(d), 35);
    EXPECT_EQ(d->zoomFactor, 3.5f);
    // A factor of tenths comes back as the same tenths.
    slide(d, 23);
    clickOn(d->scalingToggle);
    clickOn(d->zoomingToggle);
    EXPECT_EQ(scaleValue(d), 23);
    // The new submap takes the factor; Scaling would store 0.
    ok(d);
    ASSERT_NE(o->childSubmap(), nullptr);
    EXPECT_FLOAT_EQ(o->childSubmap()->zoomFactor(), 2.3f);

    MapObject* other = object("scaled");
    d = createFor(icon(root, other), kModify);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitViewable(d->formDialog));
    clickOn(d->zoomingToggle);
    slide(d, 50);
    clickOn(d->scalingToggle);
    ok(d);
    ASSERT_NE(other->childSubmap(), nullptr);
    EXPECT_EQ(other->childSubmap()->zoomFactor(), 0.0f);
}

TEST_F(SubmapCreate, ParentSubmapEntriesAreTheSubmapsOfTheObjectsSymbols) {
    Sample s = sample();
    // b has symbols on the root (two) and on Delta: two entries in symbol
    // order, the first chosen.
    MapObject* b = s.beta->parentObject();
    ASSERT_NE(b, nullptr);
    MapObject* hub = object("hub");
    MapSymbol* first = icon(root, hub);
    icon(root, hub);
    icon(s.alpha, hub);
    SubmapDesc* d = createFor(first, kModify);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entries(d->parentSubmapMenu), (std::vector<std::string>{"Root", "Alpha"}));
    EXPECT_EQ(shown(d->parentSubmapMenu), "Root");
    EXPECT_EQ(d->parentSubmapId, root->submapId());
    EXPECT_TRUE(XtIsSensitive(d->parentSubmapMenu));
    choose(d->parentSubmapMenu, "Alpha");
    EXPECT_EQ(d->parentSubmapId, s.alpha->submapId());
    ok(d);
    ASSERT_NE(hub->childSubmap(), nullptr);
    EXPECT_EQ(hub->childSubmap()->parentSubmap(), s.alpha);

    // Without a parent object: one entry, None.
    d = createFor(nullptr, kModify);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entries(d->parentSubmapMenu), (std::vector<std::string>{"None"}));
    EXPECT_EQ(d->parentSubmapId, 0u);
    cancel(d);
}

TEST_F(SubmapCreate, ARefusedCreationKeepsTheDialogAndChangesNothing) {
    // The parent object got its child submap while the dialog was open.
    MapObject* o = object("raced");
    SubmapDesc* d = createFor(icon(root, o), kModify);
    ASSERT_NE(d, nullptr);
    Submap* meanwhile = childOf(o, "Meanwhile");
    size_t before = submaps().size();
    ok(d);
    ASSERT_TRUE(boxesSeen(2));
    EXPECT_EQ(boxTexts().back(), kNoResources);
    EXPECT_EQ(creating(map, o), d);
    EXPECT_EQ(o->childSubmap(), meanwhile);
    EXPECT_EQ(submaps().size(), before);
    cancel(d);
}

TEST_F(SubmapCreate, OnAReadOnlyMapTheRefusedCreationIsShown) {
    // Opened read-only, the map takes the read-write one's place.
    map->writeIfModified();
    map = new ActiveMap(atlas, "current", 1);
    ASSERT_TRUE(map->isReadOnly());
    ASSERT_EQ(atlas->map(), map);
    // Answered OK at the question: refused, and the dialog that the message
    // speaks of is shown.
    SubmapDesc::createSubmap(topLevel(), 25, map);
    ASSERT_TRUE(boxesSeen(2));
    EXPECT_EQ(boxTexts()[0], kWithoutParent);
    EXPECT_EQ(boxTexts()[1], kNoResources);
    SubmapDesc* refused = creating(map, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(waitViewable(refused->formDialog));
    EXPECT_FALSE(XtIsSensitive(selectButtonOf(refused)));
    cancel(refused);
    EXPECT_EQ(creating(map, nullptr), nullptr);
}

TEST_F(SubmapCreate, AParentObjectRemovedMeanwhileIsNeverReplacedByNone) {
    // With its parent submap (the root) still there, and with the submap
    // that held its only symbol gone too: refused either way, never made as
    // a submap without parent object.
    for (bool parentSubmapGone : {false, true}) {
        SCOPED_TRACE(parentSubmapGone ? "parent submap gone" : "parent submap kept");
        Submap* holder = parentSubmapGone ? childOf(object("holder"), "Holder") : root;
        MapObject* o = object("doomed");
        MapSymbol* symbol = icon(holder, o);
        SubmapDesc* d = createFor(symbol, kModify);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parentSubmapId, holder->submapId());
        QZwObjectId id = o->objectId();
        ASSERT_EQ(map->deleteMapObject(o), 0);
        EXPECT_EQ(map->findMapObject(id), nullptr);
        if (parentSubmapGone) {
            ASSERT_EQ(map->deleteSubmap(holder), 0);
        }
        size_t before = submaps().size();
        size_t seen = boxes->seen.size();
        ok(d);
        ASSERT_TRUE(boxesSeen(seen + 1));
        EXPECT_EQ(boxTexts().back(),
                  "The submap described here is no longer available.\nCancel the description dialog box to continue.");
        EXPECT_EQ(submaps().size(), before);
        EXPECT_EQ(named("doomed"), nullptr);
        // The same object id finds the open dialog; Cancel ends it.
        EXPECT_EQ(SubmapDesc::findOpen(map, SubmapDesc::tableKeyOf(false, id)), d);
        cancel(d);
        EXPECT_EQ(SubmapDesc::findOpen(map, SubmapDesc::tableKeyOf(false, id)), nullptr);
    }
}

}  // namespace

namespace {

TEST_F(SubmapCreate, AnObjectRemovedWhileTheQuestionIsUpEndsTheCreation) {
    MapObject* o = object("fleeting");
    MapSymbol* symbol = icon(root, o);
    size_t before = submaps().size();
    // The question waits in a loop of its own; the object goes while it is
    // up, then OK is pressed.
    boxes->stop = true;
    settle();
    bool answered = false;
    Widget top = topLevel();
    Map* m = map;
    dlgtest::Poll::every(app(), [&answered, top, m, o] {
        Widget box = dlgtest::boxNamed(top, "special");
        if (box == nullptr || !dlgtest::viewable(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON))) return false;
        m->deleteMapObject(o);
        dlgtest::pressNow(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        answered = true;
        return true;
    });
    SubmapDesc::createChildSubmap(symbol);
    EXPECT_TRUE(answered);
    settle();
    EXPECT_EQ(submaps().size(), before);
    EXPECT_EQ(openDialogs(), 0);
    EXPECT_EQ(named("fleeting"), nullptr);
}

}  // namespace
