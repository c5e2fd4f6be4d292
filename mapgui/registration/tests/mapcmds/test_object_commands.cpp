// The object commands over the selection or the popup symbol's object, each
// one batch of the map (one event per command to an interested
// application), and the highlight commands.
#include <functional>

#include "CommandStage.h"
#include "registration/MapCommands.h"

namespace {

using cmdstage::CommandStage;
using cmdstage::Received;

// In the command tests a and b form the selection and c is the object behind the popup symbol, so
// the objects that change show which source a command used. The watcher is registered for the four
// confirmation events, and counting them shows whether a command ran as one batch.
class ObjectCommands : public CommandStage {
protected:
    MapObject *a = nullptr, *b = nullptr, *c = nullptr;
    MapSymbol* cIcon = nullptr;
    App* watcher = nullptr;

    void SetUp() override {
        CommandStage::SetUp();
        a = object("a");
        b = object("b");
        c = object("c");
        icon(root, a, "a");
        icon(root, b, "b");
        cIcon = icon(root, c, "c");
        watcher = connectedApp("Watcher", {qzwConfirmManageObjects, qzwConfirmUnmanageObjects,
                                           qzwConfirmAcknowledgeObjects, qzwConfirmUnacknowledgeObjects});
    }

    void selectOnly(std::initializer_list<MapObject*> objects) {
        // Emptied first, so the selection holds exactly the given objects whatever an earlier case
        // left.
        map->selectionList()->clear(0);
        for (MapObject* o : objects) map->selectionList()->select(o);
    }
    int eventsOf(int kind) {
        int n = 0;
        // Reading the watcher's events also uses them up, so each call counts only what arrived
        // since the last one. The comparison adds 1 for a match and 0 otherwise.
        for (const Received& r : receivedBy(watcher)) n += r.kind == kind;
        return n;
    }
};

TEST_F(ObjectCommands, EachActsOnTheSelectionOrThePopupObjectInOneBatch) {
    typedef void (*Command)(Map*, Main_win*, int);
    typedef bool (*State)(MapObject*);
    // Lambdas without captures convert to plain function pointers, which the State type requires.
    const State unmanaged = [](MapObject* o) { return o->isUnmanaged(); };
    const State acknowledged = [](MapObject* o) { return o->isAcknowledged(); };
    // The cases build on each other, so their order is fixed. Unmanaging the selection gives true,
    // true, false; unmanaging the popup object then makes all three true; managing the selection
    // leaves only c unmanaged. Read-only cases that are refused repeat the previous states and
    // expect 0 events.
    struct Case {
        const char* name;
        Command command;
        int fromPopup;
        bool readOnly;
        State state;
        // Whether a, b and c are in that state afterwards, and the events.
        bool expected[3];
        int event;
        int events;
    } cases[] = {
        {"unmanage the selection", UnmManageObjects, 0, false, unmanaged, {true, true, false},
         qzwConfirmUnmanageObjects, 1},
        {"unmanage the popup object", UnmManageObjects, 1, false, unmanaged, {true, true, true},
         qzwConfirmUnmanageObjects, 1},
        {"manage the selection", ManageObjects, 0, false, unmanaged, {false, false, true}, qzwConfirmManageObjects, 1},
        {"manage on a read-only map", ManageObjects, 1, true, unmanaged, {false, false, true},
         qzwConfirmManageObjects, 0},
        {"unmanage on a read-only map", UnmManageObjects, 0, true, unmanaged, {false, false, true},
         qzwConfirmUnmanageObjects, 0},
        {"manage the popup object", ManageObjects, 1, false, unmanaged, {false, false, false},
         qzwConfirmManageObjects, 1},
        {"acknowledge on a read-only map", AcknowledgeObjects, 0, true, acknowledged, {true, true, false},
         qzwConfirmAcknowledgeObjects, 1},
        {"acknowledge the popup object", AcknowledgeObjects, 1, false, acknowledged, {true, true, true},
         qzwConfirmAcknowledgeObjects, 1},
        {"unacknowledge the selection on a read-only map", UnacknowledgeObjects, 0, true, acknowledged,
         {false, false, true}, qzwConfirmUnacknowledgeObjects, 1},
        {"unacknowledge the popup object", UnacknowledgeObjects, 1, false, acknowledged, {false, false, false},
         qzwConfirmUnacknowledgeObjects, 1},
    };
    window->popupSymbol_ = cIcon;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        selectOnly({a, b});
        // The result is dropped on purpose: this clears events from earlier cases so that the
        // count below covers one command.
        receivedBy(watcher);
        // Read-only applies to the command alone and is lifted before the checks, so the next case
        // starts from a writable map.
        setReadOnly(map, k.readOnly);
        k.command(map, window, k.fromPopup);
        setReadOnly(map, false);
        EXPECT_EQ(k.state(a), k.expected[0]);
        EXPECT_EQ(k.state(b), k.expected[1]);
        EXPECT_EQ(k.state(c), k.expected[2]);
        // Two selected objects still give one event, because the command is a single batch.
        EXPECT_EQ(eventsOf(k.event), k.events);
        EXPECT_EQ(map->selectionList()->size(), 2) << "the selection stays";
    }
}

TEST_F(ObjectCommands, WithoutAMapOrAPopupObjectNothingHappens) {
    selectOnly({a});
    const std::pair<const char*, void (*)(Map*, Main_win*, int)> commands[] = {
        {"manage", ManageObjects},
        {"unmanage", UnmManageObjects},
        {"acknowledge", AcknowledgeObjects},
        {"unacknowledge", UnacknowledgeObjects}};
    // With no popup symbol, a call that asks for the popup object has nothing to act on, even
    // though a is selected.
    window->popupSymbol_ = nullptr;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.first);
        receivedBy(watcher);
        // Without a map both sources are tried, the selection with 0 and the popup object with 1.
        command.second(nullptr, window, 0);
        command.second(nullptr, window, 1);
        // From the object menu without a symbol: the selection is not taken.
        command.second(map, window, 1);
        EXPECT_TRUE(receivedBy(watcher).empty());
        EXPECT_FALSE(a->isUnmanaged());
        EXPECT_FALSE(a->isAcknowledged());
    }
}

TEST_F(ObjectCommands, UnmanagingOnAReadOnlyMapOnlyWritesItsDebugMessage) {
    selectOnly({a, b});
    setReadOnly(map, true);
    qzw_debug = 1;
    testing::internal::CaptureStderr();
    UnmManageObjects(map, window, 0);
    ManageObjects(map, window, 0);
    std::string said = testing::internal::GetCapturedStderr();
    qzw_debug = 0;
    setReadOnly(map, false);
    // Both commands run under the capture, so the exact text also proves that the second one wrote
    // nothing.
    EXPECT_EQ(said, "DEBUG: UnmManageObjects: Not a submap of a read-write map. \n\n") << "managing stays silent";
    EXPECT_FALSE(a->isUnmanaged());
    EXPECT_TRUE(receivedBy(watcher).empty());
}

TEST_F(ObjectCommands, HighlightedObjectsAreSelectedOrCleared) {
    // c is selected but not highlighted, so the test can tell adding to the selection from
    // replacing it.
    selectOnly({c});
    a->highlight();
    b->highlight();
    SelectHighlighted(map);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(c->isSelected()) << "added to the selection";
    // Selecting the highlighted objects must leave both highlights in place for the clearing step
    // that follows.
    EXPECT_EQ(map->highlightList()->size(), 2);

    ClearHighlights(map);
    EXPECT_FALSE(a->isHighlighted());
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(map->highlightList()->size(), 0);
    EXPECT_TRUE(a->isSelected()) << "the selection stays";

    // Nothing is checked after these calls; returning normally with a null map is the whole
    // requirement.
    SelectHighlighted(nullptr);
    ClearHighlights(nullptr);
}

}  // namespace
