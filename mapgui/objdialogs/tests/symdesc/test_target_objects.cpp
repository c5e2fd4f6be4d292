// The target objects dialog over a real map with an owner that records its
// one result call: the starting targets and the offered name, adding by name
// and from the selection without doubles, removing several lines, the
// read-only refusal, objects removed while the dialog is up, and every way
// the dialog ends.
#include "SymdescStage.h"

#include "model/MapObject.h"
#include "model/Selection.h"

namespace {

using symdesctest::SymdescStage;

// The owner's side: the calls it got and the ids it read inside each.
struct Owner {
    int calls = 0;
    bool ok = false;
    std::vector<QZwObjectId> ids;
    TargetObjects* dialog = nullptr;
    static void done(void* client, bool ok) {
        auto* o = static_cast<Owner*>(client);
        ++o->calls;
        o->ok = ok;
        o->ids.clear();
        if (ok && o->dialog != nullptr) {
            QZwObjectIdList* list = createObjectIdList(o->dialog->objects());
            o->ids = symdesctest::idVector(list);
            QZwDbFreeObjectIdList(list);
        }
    }
};

class TargetObjectsTest : public SymdescStage {
protected:
    TargetObjects* open(const char* name, const QZwObjectIdList* targets, bool readOnly = false) {
        owner.dialog = new TargetObjects(topLevel(), 16, map, name, targets, Owner::done, &owner, readOnly);
        pumpPending();
        return owner.dialog;
    }
    void add(TargetObjects* d, const char* name) {
        XmTextSetString(d->addText, const_cast<char*>(name));
        XtCallCallbacks(d->addButton, XmNactivateCallback, nullptr);
        pumpPending();
    }
    void press(Widget w) {
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        pumpPending();
    }
    Owner owner;
};

TEST_F(TargetObjectsTest, StartsFromTheTargetsOnTheMapAndOffersTheNameOnlyWithoutThem) {
    MapObject* a = object("alpha");
    MapObject* b = object("bravo");
    MapObject* gone = object("gone");
    QZwObjectId goneId = gone->objectId();
    removeObject(gone);
    ASSERT_EQ(map->findMapObject(goneId), nullptr);

    QZwObjectIdList* both = idsOf({b, a});
    QZwObjectIdList* onlyGone = allocObjectIdList(1);
    onlyGone->object_ids[onlyGone->count++] = goneId;
    const struct {
        const char* what;
        const QZwObjectIdList* targets;
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {"no targets", nullptr, {}, "self"},
        {"two targets, in their order", both, {"bravo", "alpha"}, ""},
        // An id without an object on the map is dropped without a word; with
        // nothing added the owner's own name is offered again.
        {"only a removed target", onlyGone, {}, "self"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetObjects* d = open("self", c.targets);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(items(d->nameList), c.lines);
        EXPECT_EQ(textOf(d->addText), c.text);
        EXPECT_TRUE(editable(d->addText));
        pressCancel(d);
        EXPECT_FALSE(listed(d));
    }
    QZwDbFreeObjectIdList(both);
    QZwDbFreeObjectIdList(onlyGone);
}

TEST_F(TargetObjectsTest, TheTitleIsTheCatalogueTextFollowedDirectlyByTheName) {
    // A selection name longer than any field is taken whole.
    const std::string longName(300, 's');
    for (const char* name : {"router7", "", longName.c_str()}) {
        SCOPED_TRACE(std::string(name).substr(0, 10));
        TargetObjects* d = open(name, nullptr);
        EXPECT_EQ(std::string(d->titleText_), std::string("Target Objects for ") + name);
        EXPECT_STREQ(d->titleString, d->titleText_);
        EXPECT_EQ(d->helpKind, 16);
        pressCancel(d);
    }
}

TEST_F(TargetObjectsTest, AddingByNameAndFromTheSelectionKeepsOneLinePerObject) {
    MapObject* a = object("alpha");
    MapObject* b = object("bravo");
    TargetObjects* d = open("alpha", nullptr);
    ASSERT_TRUE(waitViewable(d->addButton));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("target_objects.txt"), d->formDialog));
    screenshot("target_objects");

    // The offered name adds the owner's own object; the text stays.
    press(d->addButton);
    EXPECT_EQ(items(d->nameList), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(textOf(d->addText), "alpha");
    // Return in the field adds as the button does; again changes nothing.
    XtCallCallbacks(d->addText, XmNactivateCallback, nullptr);
    pumpPending();
    EXPECT_EQ(items(d->nameList).size(), 1u);

    map->selectionList()->select(b);
    map->selectionList()->select(a);
    press(d->getSelectionsButton());
    EXPECT_EQ(items(d->nameList), (std::vector<std::string>{"alpha", "bravo"}));

    // An empty text does nothing; a name no object has is reported.
    add(d, "");
    add(d, "nobody");
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"No object with selection name nobody was found."}));
    EXPECT_EQ(items(d->nameList).size(), 2u);
    // A name of 255 characters (the field's limit) is reported whole.
    std::string longName(255, 'n');
    add(d, longName.c_str());
    ASSERT_TRUE(boxesSeen(2));
    EXPECT_EQ(boxTexts()[1], "No object with selection name " + longName + " was found.");

    pressOk(d);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(owner.ok);
    EXPECT_EQ(owner.ids, (std::vector<QZwObjectId>{a->objectId(), b->objectId()}));
    EXPECT_FALSE(listed(d));
}

TEST_F(TargetObjectsTest, RemoveTakesEverySelectedLineOutOfTheListAndTheTargets) {
    MapObject* a = object("alpha");
    MapObject* b = object("bravo");
    MapObject* c = object("charlie");
    MapObject* e = object("echo");
    QZwObjectIdList* start = idsOf({a, b, c, e});
    TargetObjects* d = open("alpha", start);
    QZwDbFreeObjectIdList(start);
    XmListSelectPos(d->nameList, 1, False);
    XmListSelectPos(d->nameList, 3, False);
    XmListSelectPos(d->nameList, 4, False);
    press(d->removeButton());
    EXPECT_EQ(items(d->nameList), (std::vector<std::string>{"bravo"}));
    // Nothing selected: nothing goes.
    press(d->removeButton());
    EXPECT_EQ(items(d->nameList).size(), 1u);
    pressOk(d);
    EXPECT_EQ(owner.ids, (std::vector<QZwObjectId>{b->objectId()}));
}

TEST_F(TargetObjectsTest, AnObjectRemovedFromTheMapMeanwhileIsNoTarget) {
    MapObject* a = object("alpha");
    MapObject* b = object("bravo");
    MapObject* c = object("charlie");
    QZwObjectIdList* start = idsOf({a, b, c});
    TargetObjects* d = open("alpha", start);
    QZwDbFreeObjectIdList(start);
    QZwObjectId cId = c->objectId();
    removeObject(a);
    // Its line is still there and goes by position, though no object has
    // its name now.
    XmListSelectPos(d->nameList, 1, False);
    press(d->removeButton());
    EXPECT_EQ(items(d->nameList), (std::vector<std::string>{"bravo", "charlie"}));
    // Gone after the last change of the list: OK leaves it out all the same.
    removeObject(c);
    pressOk(d);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(owner.ok);
    EXPECT_EQ(owner.ids, (std::vector<QZwObjectId>{b->objectId()})) << "charlie " << cId << " is gone";
}

TEST_F(TargetObjectsTest, ReadOnlyOffersNothingAndOkReportsFalse) {
    MapObject* a = object("alpha");
    QZwObjectIdList* start = idsOf({a});
    for (bool withTargets : {false, true}) {
        SCOPED_TRACE(withTargets);
        TargetObjects* d = open("alpha", withTargets ? start : nullptr, true);
        EXPECT_EQ(textOf(d->addText), "") << "the name is not offered";
        EXPECT_FALSE(editable(d->addText));
        for (Widget w : {d->nameList, d->addButton, d->getSelectionsButton(), d->removeButton()})
            EXPECT_FALSE(sensitive(w)) << XtName(w);
        owner.calls = 0;
        pressOk(d);
        EXPECT_EQ(owner.calls, 1);
        EXPECT_FALSE(owner.ok) << "the owner keeps its previous targets";
    }
    QZwDbFreeObjectIdList(start);

    // A map opened read-only refuses the same way.
    map->writeIfModified();
    auto* readOnlyMap = new ActiveMap(atlas, "current", 1);
    ASSERT_TRUE(readOnlyMap->isReadOnly());
    owner.dialog = new TargetObjects(topLevel(), 16, readOnlyMap, "alpha", nullptr, Owner::done, &owner, false);
    EXPECT_FALSE(editable(owner.dialog->addText));
    owner.calls = 0;
    pressOk(owner.dialog);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(owner.ok);
    delete readOnlyMap;
}

TEST_F(TargetObjectsTest, EveryEndCallsTheOwnerExactlyOnce) {
    object("alpha");
    const struct {
        const char* how;
        bool ok;
    } cases[] = {{"ok", true}, {"cancel", false}, {"window manager", false}, {"map closing", false},
                 {"owner's window destroyed", false}, {"closed directly", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        owner = Owner{};
        std::string how = c.how;
        Widget ownerShell = nullptr;
        if (how == "owner's window destroyed") {
            ownerShell = XtVaCreatePopupShell("ownerShell", topLevelShellWidgetClass, topLevel(), nullptr);
            owner.dialog = new TargetObjects(ownerShell, 16, map, "alpha", nullptr, Owner::done, &owner, false);
        } else {
            open("alpha", nullptr);
        }
        TargetObjects* d = owner.dialog;
        ASSERT_TRUE(waitViewable(d->addButton));
        if (how == "ok") {
            press(d->addButton);
            pressOk(d);
        } else if (how == "cancel") {
            pressCancel(d);
        } else if (how == "window manager") {
            dlgtest::sendWmDelete(XtParent(d->formDialog));
            ASSERT_TRUE(pumpUntil([&] { return owner.calls > 0; }, 3000));
        } else if (how == "map closing") {
            Dialog::closeAllDialogs();
        } else if (how == "owner's window destroyed") {
            XtDestroyWidget(ownerShell);
            pumpPending();
        } else {
            d->closeWindow();
        }
        settle(100);
        EXPECT_EQ(owner.calls, 1);
        EXPECT_EQ(owner.ok, c.ok);
        EXPECT_EQ(countOpen<TargetObjects>(), 0);
    }
}

TEST_F(TargetObjectsTest, WithoutAnybodyAtTheScreenNothingIsBuilt) {
    setenv("ZRUNATTENDED", "", 1);
    auto* d = new TargetObjects(topLevel(), 16, map, "alpha", nullptr, Owner::done, &owner, false);
    EXPECT_EQ(d->formDialog, nullptr);
    EXPECT_EQ(d->nameList, nullptr);
    unsetenv("ZRUNATTENDED");
    d->cancelAction();
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(owner.ok);
}

}  // namespace
