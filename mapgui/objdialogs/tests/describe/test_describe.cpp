// Opening descriptions of existing objects: one box per object (a second
// request raises it), the exclusion of description and attribute boxes, the
// admission of "RE Rar"'s attribute box, writing back what a box accepted,
// and the window going away under an open box.
#include <gtest/gtest.h>

#include "DescribeStage.h"

namespace {

using describetest::DescribeStage;
using describetest::Sent;

class DescribeOpen : public DescribeStage {};

TEST_F(DescribeOpen, ThreeSelectedObjectsGiveThreeBoxesInSelectionOrderAndASecondRequestRaisesOne) {
    MapObject* a = object("gamma", 1, "first");
    MapObject* b = object("alpha", 2, "second");
    MapObject* c = object("beta", 3, nullptr);
    SelectionList* selection = map->selectionList();
    ASSERT_NE(selection, nullptr);
    selection->select(a);
    selection->select(b);
    selection->select(c);

    Describe::describeSelected(window, map);
    EXPECT_EQ(describedNames(), (std::vector<std::string>{"\"gamma\"", "\"alpha\"", "\"beta\""}));
    auto made = qzfake::callsTo("AddDescribe::AddDescribe");
    ASSERT_EQ(made.size(), 3u);
    // Comments, the help topic 22 and the describe mode.
    EXPECT_EQ(made[0].args[3], "\"first\"");
    EXPECT_EQ(made[2].args[3], "null");
    EXPECT_EQ(made[0].args[4], "22");
    EXPECT_EQ(made[0].args[6], "2");
    for (MapObject* o : {a, b, c}) {
        Describe* d = openOn(o);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectId, o->objectId());
        EXPECT_EQ(d->window(), window);
        EXPECT_FALSE(d->readOnlySubmap);
    }
    Describe* before = openOn(b);

    // Again for one of them, and for all three: nothing new.
    Describe::describeObject(window, b);
    Describe::describeSelected(window, map);
    EXPECT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 3u);
    EXPECT_EQ(openOn(b), before);

    // From the menu bar (no symbol): the first selected object, open already.
    Describe::describeObject(window, nullptr);
    EXPECT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 3u);

    // Closed, the object can be described again.
    boxes[1]->cancelAction();
    EXPECT_EQ(openOn(b), nullptr);
    Describe::describeObject(window, b);
    EXPECT_EQ(describedNames().back(), "\"alpha\"");
    EXPECT_NE(openOn(b), nullptr);
}

// Texts longer than the box's fields reach the box whole: it decides what
// it shows.
TEST_F(DescribeOpen, LongSelectionNamesAndCommentsReachTheBoxWhole) {
    const std::string name(300, 'n'), comments(300, 'c');
    MapObject* o = object(name.c_str(), 1, comments.c_str());
    ASSERT_NE(described(o), nullptr);
    auto made = qzfake::callsTo("AddDescribe::AddDescribe");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[2], "\"" + name + "\"");
    EXPECT_EQ(made[0].args[3], "\"" + comments + "\"");
}

TEST_F(DescribeOpen, UnattendedNothingIsOpened) {
    registeredOnly("RE Rar");
    MapObject* o = object("quiet", 1, nullptr);
    map->selectionList()->select(o);
    setenv("ZRUNATTENDED", "1", 1);
    Describe::describeObject(window, o);
    Describe::describeSelected(window, map);
    Describe::objectAttributes(window, o);
    unsetenv("ZRUNATTENDED");
    EXPECT_TRUE(qzfake::callsTo("AddDescribe::AddDescribe").empty());
    EXPECT_EQ(openOn(o), nullptr);
}

TEST_F(DescribeOpen, AReadOnlySubmapIsRecordedForTheDescription) {
    MapObject* o = object("ro", 1, nullptr);
    map->rootSubmap()->record_->state |= submapReadOnly;
    Describe::describeObject(window, o);
    ASSERT_NE(openOn(o), nullptr);
    EXPECT_TRUE(openOn(o)->readOnlySubmap);
    map->rootSubmap()->record_->state &= ~static_cast<unsigned>(submapReadOnly);
}

// The same object on the open map and on a snapshot: two boxes, each in its
// own table, closing one leaves the other.
TEST_F(DescribeOpen, TheMapAndASnapshotDescribeTheSameObjectIndependently) {
    MapObject* live = object("shared", 4, nullptr);
    QZwObjectId id = live->objectId();
    map->writeIfModified();
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr);
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    MapObject* old = snap->findMapObject(id);
    ASSERT_NE(old, nullptr);

    Describe::describeObject(window, live);
    Describe::describeObject(nullptr, old);
    ASSERT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 2u);
    Describe* onMap = openOn(live);
    Describe* onSnap = openOn(old);
    ASSERT_NE(onMap, nullptr);
    ASSERT_NE(onSnap, nullptr);
    EXPECT_NE(onMap, onSnap);
    EXPECT_EQ(Describe::map_table->find(id), onMap);
    EXPECT_EQ(Describe::snap_table->find(id), onSnap);
    // The snapshot's box closes with its snapshot.
    EXPECT_TRUE(snapshotListed(boxes[1]));
    EXPECT_FALSE(snapshotListed(boxes[0]));

    boxes[1]->cancelAction();
    EXPECT_EQ(openOn(old), nullptr);
    EXPECT_EQ(openOn(live), onMap);
    boxes[0]->cancelAction();
    map->closeOpenSnapshot();
}

// ---- description box against attribute box -------------------------------------

struct ExclusionCase {
    const char* label;
    bool firstAttributes;
    bool secondAttributes;
    const char* error;  // null: none
    size_t attributeRaises;
};

TEST_F(DescribeOpen, AnOpenBoxOfTheOtherKindIsRaisedWithItsError) {
    registeredOnly("RE Rar");
    const ExclusionCase cases[] = {
        {"description, then description", false, false, nullptr, 0},
        {"description, then attributes", false, true,
         "Object Description box open. Cancel Object Description box first.", 0},
        {"attributes, then description", true, false, "Attribute box open.  Cancel attribute box first.", 1},
        {"attributes, then attributes", true, true, nullptr, 1},
    };
    int n = 0;
    for (const ExclusionCase& c : cases) {
        SCOPED_TRACE(c.label);
        qzfake::clear();
        scriptBoxes();
        if (c.firstAttributes) scriptAttributeBoxes(false);
        MapObject* o = object(("excl" + std::to_string(n++)).c_str(), 1, nullptr);
        if (c.firstAttributes)
            Describe::objectAttributes(window, o);
        else
            Describe::describeObject(window, o);
        Describe* first = openOn(o);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 1u);

        std::string shown;
        if (c.error != nullptr) answerError(&shown);
        if (c.secondAttributes)
            Describe::objectAttributes(window, o);
        else
            Describe::describeObject(window, o);
        pumpPending();
        stopAnswering();
        EXPECT_EQ(shown, c.error != nullptr ? c.error : "");
        EXPECT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 1u) << "nothing new is built";
        EXPECT_EQ(qzfake::callsTo("AddDescribe::showAttributes").size(), c.attributeRaises);
        EXPECT_EQ(openOn(o), first);
        boxes.back()->cancelAction();
        EXPECT_EQ(openOn(o), nullptr);
    }
}

// ---- the attribute box of "RE Rar" ------------------------------------------------

struct AdmissionCase {
    const char* label;
    bool registered;
    bool connected;
    std::initializer_list<int> interests;
    bool synchronizing;
    const char* error;  // null: the box opens
};

TEST_F(DescribeOpen, TheAttributeBoxNeedsAnAnsweringOrStartableReRar) {
    const AdmissionCase cases[] = {
        {"not registered", false, false, {}, false, "Application RE Rar Not Found."},
        {"registered, never started", true, false, {}, false, nullptr},
        {"running, verifies descriptions", true, true, {7}, false, nullptr},
        {"running, verifies new icons only", true, true, {9}, false, nullptr},
        {"running, verifies connections only", true, true, {11}, false, nullptr},
        {"running, no verification interest", true, true, {8, 10}, false,
         "Application RE Rar is not running or is no longer interested in this event."},
        {"running and synchronizing", true, true, {7}, true, "Application RE Rar is synchronizing. Try again later."},
    };
    int n = 0;
    for (const AdmissionCase& c : cases) {
        SCOPED_TRACE(c.label);
        qzfake::clear();
        scriptBoxes();
        scriptAttributeBoxes(false);
        peers.clear();
        if (c.registered) {
            if (c.connected) {
                Peer* p = connectedApp("RE Rar", c.interests, false);
                p->instance->appInfo->mapSyncs = c.synchronizing ? 1 : 0;
            } else {
                registeredOnly("RE Rar");
            }
        }
        MapObject* o = object(("adm" + std::to_string(n++)).c_str(), 1, nullptr);
        std::string shown;
        if (c.error != nullptr) answerWindowError(&shown);
        Describe::objectAttributes(window, o);
        pumpPending();
        stopAnswering();
        if (c.error != nullptr) {
            EXPECT_EQ(shown, c.error);
            EXPECT_EQ(attributeBoxesMade(), 0u);
            EXPECT_EQ(openOn(o), nullptr);
        } else {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(attributeBoxesMade(), 1u);
            ASSERT_NE(openOn(o), nullptr);
            EXPECT_TRUE(openOn(o)->dialog->isAttributesOnly());
            boxes.back()->cancelAction();
        }
    }
}

// The form finds "RE Rar" not interested in this object (it shows 214
// itself) and asks to close: the description ends when it is built and
// frees the box, which never came up and so never leaves by itself; on a
// snapshot the freed box is not left among the snapshot's dialogs.
TEST_F(DescribeOpen, AnAttributeBoxThatAsksToCloseEndsItsDescriptionAndFreesTheBox) {
    registeredOnly("RE Rar");
    for (bool onSnapshot : {false, true}) {
        SCOPED_TRACE(onSnapshot ? "snapshot" : "map");
        size_t made = attributeBoxesMade();
        size_t freed = qzfake::callsTo("AddDescribe::~AddDescribe").size();
        size_t kept = boxes.size();
        scriptAttributeBoxes(true);
        MapObject* o = object(onSnapshot ? "uninteresting-old" : "uninteresting", 1, nullptr);
        if (onSnapshot) {
            QZwObjectId id = o->objectId();
            map->writeIfModified();
            mapinfo* record = map->createSnapshot("before", "");
            ASSERT_NE(record, nullptr);
            Snapshot* snap = map->openSnapshot(record->snapshotDir);
            ASSERT_NE(snap, nullptr);
            o = snap->findMapObject(id);
            ASSERT_NE(o, nullptr);
        }
        Describe::objectAttributes(window, o);
        EXPECT_EQ(attributeBoxesMade(), made + 1);
        EXPECT_EQ(openOn(o), nullptr);
        EXPECT_EQ(qzfake::callsTo("AddDescribe::~AddDescribe").size(), freed + 1);
        EXPECT_EQ(boxes.size(), kept);
        // A new request builds a new box, which stays until it is ended.
        scriptAttributeBoxes(false);
        Describe::objectAttributes(window, o);
        EXPECT_EQ(attributeBoxesMade(), made + 2);
        ASSERT_NE(openOn(o), nullptr);
        EXPECT_EQ(qzfake::callsTo("AddDescribe::~AddDescribe").size(), freed + 1);
        closeAll();
        EXPECT_EQ(openOn(o), nullptr);
        if (onSnapshot) map->closeOpenSnapshot();
    }
}

// A direct construction for an object that has a box is a duplicate: it
// shows that box and deletes itself, leaving the table to the first.
TEST_F(DescribeOpen, ADuplicateConstructionLeavesTheOpenDescription) {
    MapObject* o = object("once", 1, nullptr);
    Describe* first = described(o);
    ASSERT_NE(first, nullptr);
    new Describe(window, o, false, false);
    EXPECT_EQ(qzfake::callsTo("AddDescribe::AddDescribe").size(), 1u);
    EXPECT_EQ(openOn(o), first);
}

// The box goes while it is being built (a map closing in its error box's
// loop, or the window closing): the description ends once its constructor
// is done, and nothing is left behind.
TEST_F(DescribeOpen, ABoxGoingWhileItIsBuiltEndsItsDescriptionAfterwards) {
    for (bool windowCloses : {false, true}) {
        SCOPED_TRACE(windowCloses ? "the window closes" : "the box closes");
        qzfake::clear();
        scriptBoxes();
        MapObject* o = object(windowCloses ? "late window" : "late box", 1, nullptr);
        Submap* root = map->rootSubmap();
        qzfake::onCall<void, Widget, QZwFieldBindList*, const char*, const char*, int, Describe*, int>(
            "AddDescribe::AddDescribe",
            [this, windowCloses, root](const void* self, Widget, QZwFieldBindList*, const char*, const char*, int,
                                       Describe* owner, int mode) {
                keep(self, owner, mode, false);
                if (windowCloses) {
                    root->closeDisplay();
                } else {
                    boxes.back()->owner.describe = nullptr;
                    owner->close();
                }
            });
        Describe::describeObject(window, o);
        EXPECT_EQ(openOn(o), nullptr);
        EXPECT_EQ(qzfake::callsTo("AddDescribe::cancelAction").size(), windowCloses ? 1u : 0u);
        if (windowCloses) {
            window = nullptr;
            root->display(nullptr);
            ASSERT_NE(root->window(), nullptr);
            window = root->window()->mainWin();
        }
    }
}

// ---- writing back -----------------------------------------------------------------

TEST_F(DescribeOpen, ApplyWritesValuesCommentsAndNameAndTellsTheInterestedApplications) {
    Peer* watcher = connectedApp("watcher", {8}, false);
    Peer* deaf = connectedApp("deaf", {7}, false);
    MapObject* o = object("before", 1, "old words");
    QZwObjectId id = o->objectId();
    Describe* d = described(o);
    ASSERT_NE(d, nullptr);

    QZwFieldBindList* changed = values(42, "after");
    EXPECT_EQ(d->apply(changed, "new words", "after"), 0);
    EXPECT_EQ(storedLevel(id), 42);
    EXPECT_STREQ(map->findMapObject(id)->comments(), "new words");
    EXPECT_EQ(QZwDbSelectionNameToObjectId("after"), id);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("before"), 0u);
    std::vector<Sent> sent = describeEvents(watcher);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 8);
    EXPECT_EQ(sent[0].object, id);
    EXPECT_EQ(sent[0].level, 42);
    EXPECT_EQ(sent[0].selectionName, "after");
    EXPECT_TRUE(describeEvents(deaf).empty());
    QZwDbFreeFieldBindList(changed);
}

// The attribute box's Cancel applies the values it was opened with: the
// database keeps them and the applications hear of an unchanged object.
TEST_F(DescribeOpen, ApplyingTheUnchangedValuesKeepsTheObjectAsItWas) {
    registeredOnly("RE Rar");
    Peer* watcher = connectedApp("watcher", {8}, false);
    scriptAttributeBoxes(false);
    MapObject* o = object("steady", 5, "kept");
    QZwObjectId id = o->objectId();
    Describe::objectAttributes(window, o);
    Describe* d = openOn(o);
    ASSERT_NE(d, nullptr);
    QZwFieldBindList* same = QZwDbGetFieldValues(id);
    EXPECT_EQ(d->apply(same, "kept", "steady"), 0);
    d->close();
    boxes.back()->owner.describe = nullptr;
    EXPECT_EQ(storedLevel(id), 5);
    EXPECT_STREQ(map->findMapObject(id)->comments(), "kept");
    EXPECT_EQ(QZwDbSelectionNameToObjectId("steady"), id);
    std::vector<Sent> sent = describeEvents(watcher);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].level, 5);
    EXPECT_EQ(openOn(o), nullptr);
    QZwDbFreeFieldBindList(same);
}

TEST_F(DescribeOpen, ApplyOnARemovedObjectSaysSoAndWritesNothing) {
    Peer* watcher = connectedApp("watcher", {8}, false);
    MapObject* o = object("doomed", 3, nullptr);
    MapObject* other = object("bystander", 9, "untouched");
    Describe* d = described(o);
    ASSERT_NE(d, nullptr);
    removeObject(o);
    ASSERT_EQ(map->findMapObject(d->objectId), nullptr);

    QZwFieldBindList* changed = values(77, "bystander");
    std::string shown;
    answerError(&shown);
    EXPECT_EQ(d->apply(changed, "late", "bystander"), 1);
    pumpPending();
    stopAnswering();
    EXPECT_EQ(shown, "Map Object no longer exists.");
    EXPECT_TRUE(describeEvents(watcher).empty());
    EXPECT_EQ(storedLevel(other->objectId()), 9);
    EXPECT_STREQ(other->comments(), "untouched");
    EXPECT_EQ(openOn(other), nullptr);
    QZwDbFreeFieldBindList(changed);
}

// Values the database refuses are not followed by the other writes, nor by
// an event telling the applications of a change that did not happen.
TEST_F(DescribeOpen, RefusedValuesWriteNothingElseAndTellNobody) {
    Peer* watcher = connectedApp("watcher", {8}, false);
    MapObject* o = object("firm", 3, "as before");
    QZwObjectId id = o->objectId();
    Describe* d = described(o);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->apply(nullptr, "changed", "renamed"), -1);
    EXPECT_STREQ(map->findMapObject(id)->comments(), "as before");
    EXPECT_EQ(QZwDbSelectionNameToObjectId("firm"), id);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("renamed"), 0u);
    EXPECT_TRUE(describeEvents(watcher).empty());
}

// ---- the window -------------------------------------------------------------------

TEST_F(DescribeOpen, TheWindowGoingAwayCancelsItsBoxes) {
    MapObject* a = object("w1", 1, nullptr);
    MapObject* b = object("w2", 2, nullptr);
    Describe::describeObject(window, a);
    Describe::describeObject(window, b);
    ASSERT_NE(openOn(a), nullptr);
    ASSERT_NE(openOn(b), nullptr);
    map->rootSubmap()->closeDisplay();
    pumpPending();
    window = nullptr;
    EXPECT_EQ(qzfake::callsTo("AddDescribe::cancelAction").size(), 2u);
    EXPECT_EQ(openOn(a), nullptr);
    EXPECT_EQ(openOn(b), nullptr);
    // Nothing is left watching the destroyed widgets.
    Describe::describeObject(nullptr, a);
    ASSERT_NE(openOn(a), nullptr);
    EXPECT_EQ(openOn(a)->window(), nullptr);
}

}  // namespace
