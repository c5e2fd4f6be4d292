// Selections, highlights, management and alerts on the real map, and the
// choice of the submap that brings a highlighted object into view.
#include "BringIntoView.h"
#include "MapStage.h"
#include "model/Selection.h"

namespace reqtest {
namespace {

using Selection = MapStage;

TEST_F(Selection, TheSelectionIsAnsweredOnlyForAKnownAction) {
    App* app = addApp("picker");
    AppInfo* info = connect(app, 100);
    unsigned a = icon(root, "a");
    // The object is selected directly on the map, so the answer can be checked without relying on
    // another request.
    map->selectionList()->select(symbol(a)->mapObject());

    // A null action asks for the selection without naming an action, so the check of the
    // application's actions does not apply.
    QZwObjectIdList* ids = qzwGetSelections(info, mapInfo, nullptr);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count, 1);
    EXPECT_EQ(ids->object_ids[0], symbol(a)->objectId());
    QZwDbFreeObjectIdList(ids);

    EXPECT_EQ(qzwGetSelections(info, mapInfo, "no such action"), nullptr);
    EXPECT_EQ(_QZwError, 30);
    EXPECT_EQ(qzwGetSelections(nullptr, mapInfo, "anything"), nullptr);
    EXPECT_EQ(_QZwError, 30) << "a connection without application has no actions";
    // Without an open map the request fails with 91 even though no action is named.
    atlas->currentMap = nullptr;
    EXPECT_EQ(qzwGetSelections(info, mapInfo, nullptr), nullptr);
    EXPECT_EQ(_QZwError, 91);
    atlas->currentMap = map;
}

TEST_F(Selection, HighlightsGoOnWhatIsFoundAndClearFirstWhenAsked) {
    unsigned a = icon(root, "a"), b = icon(root, "b");
    MapObject* oa = symbol(a)->mapObject();
    MapObject* ob = symbol(b)->mapObject();
    // The unknown id stands between two known ones, so the test notices if the loop stops at the
    // first miss: the second object would then stay unhighlighted.
    QZwObjectId ids[] = {oa->objectId(), 7777777, ob->objectId()};
    QZwObjectIdList list{3, ids};

    // The result is -1 with error 82 although two of the three objects were highlighted. A caller
    // must not take the failure to mean that nothing changed.
    EXPECT_EQ(qzwHighlightObjects(nullptr, mapInfo, &list, 0), -1);
    EXPECT_EQ(_QZwError, 82);
    EXPECT_TRUE(oa->isHighlighted());
    EXPECT_TRUE(ob->isHighlighted());

    // A null list with the clear flag set is the way to remove the highlights: nothing is added
    // and the request succeeds.
    EXPECT_EQ(qzwHighlightObjects(nullptr, mapInfo, nullptr, 1), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_FALSE(oa->isHighlighted());
    EXPECT_FALSE(ob->isHighlighted());
    EXPECT_EQ(map->highlightList()->size(), 0);

    // This list uses the same array with a count of 1, so it ends before the unknown id and the
    // request succeeds.
    QZwObjectIdList one{1, ids};
    EXPECT_EQ(qzwHighlightObjects(nullptr, mapInfo, &one, 1), 0);
    EXPECT_TRUE(oa->isHighlighted());
}

TEST_F(Selection, ManagementActsOnTheObjectsFoundAndAnnouncesOnce) {
    // The application has to be interested in 21 and 22, because the test reads the announcements
    // from what was sent to it.
    addApp("watcher", {21, 22});
    unsigned a = icon(root, "a"), b = icon(root, "b");
    MapObject* oa = symbol(a)->mapObject();
    MapObject* ob = symbol(b)->mapObject();
    QZwObjectId ids[] = {oa->objectId(), 31313, ob->objectId()};
    QZwObjectIdList list{3, ids};
    // Creating the icons may have sent events of its own, so the record is emptied before anything
    // is counted.
    sent.clear();

    EXPECT_EQ(qzwUnmanageObjects(nullptr, mapInfo, &list), -1);
    EXPECT_EQ(_QZwError, 82);
    EXPECT_TRUE(oa->isUnmanaged());
    EXPECT_TRUE(ob->isUnmanaged());
    // Both objects are announced in a single event. It carries two ids for a request of three, so
    // the unknown one is left out.
    ASSERT_EQ(sentOf(22).size(), 1u);
    EXPECT_EQ(sentOf(22)[0].ids.size(), 2u);

    EXPECT_EQ(qzwManageObjects(nullptr, mapInfo, &list), -1);
    EXPECT_EQ(_QZwError, 82);
    EXPECT_FALSE(oa->isUnmanaged());
    EXPECT_FALSE(ob->isUnmanaged());
    EXPECT_EQ(sentOf(21).size(), 1u);

    // A null list is no error here: there is nothing to manage and the result is 0.
    EXPECT_EQ(qzwManageObjects(nullptr, mapInfo, nullptr), 0);
    setReadOnly(true);
    // The list still holds the unknown id, yet the error is 92 and not 82: the read-only check
    // comes before the objects are looked up.
    EXPECT_EQ(qzwManageObjects(nullptr, mapInfo, &list), -1);
    EXPECT_EQ(_QZwError, 92);
    setReadOnly(false);
}

TEST_F(Selection, AnInterfaceInsideAnUnmanagedNodeStaysUnmanaged) {
    // The field is created in the database first, since its id is needed below to mark the object
    // as an interface.
    QZwFieldId isInterface = QZwDbCreateField("isInterface", qzwBooleanField, 0);
    ASSERT_NE(isInterface, 0u) << _QZwError;
    MapObject* node = map->createMapObject(newObject("node"));
    QZwSymbolCreateInfo d = iconOn(0, newObject("eth0"));
    // The symbol is placed through its parent object and not through a submap id, which is why the
    // id given to iconOn is 0. It ends up inside the node.
    d.submap_name_style = QZwSubmapByParent;
    d.submap_un.parent_id = node->objectId();
    // The entries of the answer follow the order of the request, so errors[0] belongs to eth0 and
    // not to the node's own icon.
    QZwErrorList* l = create({d, iconOn(root->submapId(), node->objectId())});
    ASSERT_EQ(l->result, 0);
    MapObject* eth0 = symbol(l->errors[0].symbolId)->mapObject();
    QZwFreeErrorList(l);
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    // Without this value eth0 would be an ordinary object, and the rule tested here would not
    // concern it.
    ASSERT_EQ(QZwDbSetFieldValue(eth0->objectId(), isInterface, &yes), 0);
    QZwObjectId both[] = {node->objectId(), eth0->objectId()};
    QZwObjectIdList list{2, both};
    // The node has to be unmanaged too, since its state is what holds the interface back.
    ASSERT_EQ(qzwUnmanageObjects(nullptr, mapInfo, &list), 0);
    ASSERT_TRUE(eth0->isUnmanaged());

    // The pointer is moved on by one, so the list of one holds eth0 and leaves out the node.
    QZwObjectIdList interfaceOnly{1, both + 1};
    // The object is found but refused with 32, as the node around it is still unmanaged. Its own
    // state must not change on the way.
    EXPECT_EQ(qzwManageObjects(nullptr, mapInfo, &interfaceOnly), -1);
    EXPECT_EQ(_QZwError, 32);
    EXPECT_TRUE(eth0->isUnmanaged());
}

TEST_F(Selection, AlertsReachOnlyRegisteredApplications) {
    App* sender = addApp("sender");
    App* listener = addApp("listener");
    addApp("bystander");
    AppInfo* senderInfo = connect(sender, 100);
    AppInfo* listenerInfo = connect(listener, 101);

    // With no application registered there is nobody to deliver to, and that is reported as a
    // failure with error 1.
    EXPECT_EQ(qzwAlertMsg(senderInfo, 7, "nobody hears"), -1);
    EXPECT_EQ(_QZwError, 1);
    // Taking back a registration that was never made succeeds. If the count fell to -1, the
    // registration below would only bring it to 0 and the alert would reach nobody.
    EXPECT_EQ(qzwUnregisterAlertHandler(listenerInfo), 0);
    EXPECT_EQ(listener->broadcastInterest(), 0) << "never below 0";

    EXPECT_EQ(qzwRegisterAlertHandler(listenerInfo), 0);
    EXPECT_EQ(qzwAlertMsg(senderInfo, 9, "disk full"), 0);
    // A single alert was recorded, addressed to the listener, so neither the sender nor the
    // bystander received it.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].to, listener);
    EXPECT_EQ(alerts[0].number, 9u);
    EXPECT_EQ(alerts[0].sender, "sender");
    EXPECT_EQ(alerts[0].text, "disk full");
    // An alert without a connection is still delivered, with a fixed text in place of the
    // application's name.
    EXPECT_EQ(qzwAlertMsg(nullptr, 1, "anonymous"), 0);
    EXPECT_EQ(alerts.back().sender, "<UNKNOWN>");

    // The count drops from 1 back to 0, and the same alert that was delivered before now fails
    // again.
    EXPECT_EQ(qzwUnregisterAlertHandler(listenerInfo), 0);
    EXPECT_EQ(qzwAlertMsg(senderInfo, 9, "again"), -1);
    EXPECT_EQ(qzwRegisterAlertHandler(nullptr), -1);
    EXPECT_EQ(_QZwError, 1);
}

// ---- bringing into view ------------------------------------------------------------

using mapreq::ViewCandidate;
using V = ViewCandidate::View;

// Builds a candidate from the two properties that the choice is tested on; everything else keeps
// its default.
ViewCandidate on(V view, bool generic = false) {
    ViewCandidate c;
    c.view = view;
    c.genericConnection = generic;
    return c;
}

TEST(ViewChoice, ShownBeatsHiddenAndAnythingBeatsAGenericConnection) {
    struct Case {
        const char* what;
        std::vector<ViewCandidate> symbols;
        // Both results are indexes into the symbols, and -1 means none. In these cases at most one
        // of them is set: display names the symbol whose submap is shown or raised, recentre the
        // one to fall back on when no such symbol was found.
        int display;
        int recentre;
    };
    const Case cases[] = {
        {"a shown submap is raised, the hidden one stays", {on(V::notShown), on(V::shown), on(V::notShown)}, 1, -1},
        {"the first shown one stays chosen", {on(V::shown), on(V::shown)}, 0, -1},
        {"a shown one replaces a shown generic connection", {on(V::shown, true), on(V::shown)}, 1, -1},
        {"a hidden one replaces a hidden generic connection", {on(V::notShown, true), on(V::notShown)}, 1, -1},
        {"a hidden one never replaces a shown generic one", {on(V::shown, true), on(V::notShown)}, -1, 0},
        {"only hidden: the first", {on(V::notShown), on(V::notShown)}, 0, -1},
        {"generic only: the last submap without view stands in",
         {on(V::shown, true), on(V::noViewNode), on(V::noViewNode)}, -1, 2},
        {"generic without view is no stand-in", {on(V::noViewNode, true), on(V::notShown, true)}, -1, 0},
        {"nothing viewable: the first symbol's submap", {on(V::noViewNode, true)}, -1, 0},
        {"the first symbol without submap: nothing", {on(V::noSubmap), on(V::noViewNode, true)}, -1, -1},
        {"no symbols", {}, -1, -1},
    };
    for (const Case& c : cases) {
        mapreq::ViewChoice got = mapreq::chooseView(c.symbols);
        EXPECT_EQ(got.display, c.display) << c.what;
        EXPECT_EQ(got.recentre, c.recentre) << c.what;
    }
}

// The window is centred on the symbol at the submap's zoom: origin =
// (window point - half the window) / zoom, never negative; a symbol on an
// axis stays where it is, a connection at 0, 0 centres on its ends' middle.
TEST_F(Selection, RecentringPutsTheSymbolInTheMiddleOfTheWindow) {
    unsigned a = icon(root, "a"), b = icon(root, "b");
    unsigned ab = link(a, b);
    // Half of this window is 100 by 50, the amount taken off the symbol's place before dividing by
    // the zoom.
    root->record_->windowWidth = 200;
    root->record_->windowHeight = 100;
    struct Case {
        const char* what;
        unsigned symbol;
        int x, y;
        float zoom;
        int originX, originY;  // after; 17, 19 untouched
    };
    // Inside: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. Near the corner: (50 - 100) / 2 and
    // (20 - 50) / 2 are negative and become 0. A zoom of 0 cannot be divided by, so the origin
    // stays. The ends of the connection lie at 100, 200 and 301, 401, with their middle at about
    // 200, 300: that gives (200 - 100) / 2 = 50 and again 125.
    const Case cases[] = {
        {"inside", a, 400, 300, 2.0f, 150, 125},
        {"near the corner", a, 50, 20, 2.0f, 0, 0},
        {"on an axis", a, 0, 300, 2.0f, 17, 19},
        {"not zoomed", a, 400, 300, 0.0f, 17, 19},
        {"a connection at 0, 0", ab, 0, 0, 2.0f, 50, 125},
    };
    for (const Case& c : cases) {
        // Both ends are reset in every round because an earlier case may have moved one of them.
        // The case's own position is set last so that it wins over the reset.
        symbol(a)->setPosition(100, 200);
        symbol(b)->setPosition(301, 401);
        symbol(c.symbol)->setPosition(c.x, c.y);
        root->record_->zoomFactor = c.zoom;
        // The old origin of 17, 19 differs from the calculated results and from 0, so an untouched
        // origin cannot be mistaken for a clamped one.
        root->record_->zoomX = 17;
        root->record_->zoomY = 19;
        mapreq::recentreOn(symbol(c.symbol));
        EXPECT_EQ(root->zoomX(), c.originX) << c.what;
        EXPECT_EQ(root->zoomY(), c.originY) << c.what;
        EXPECT_FLOAT_EQ(root->zoomFactor(), c.zoom) << c.what << ": the zoom stays";
    }
}

// Highlighting a single object brings it into view through the same steps;
// with no window system nothing opens, yet its symbol is centred.
TEST_F(Selection, HighlightingOneObjectCentresItsSymbol) {
    unsigned a = icon(root, "a");
    root->record_->windowWidth = 200;
    root->record_->windowHeight = 100;
    // At zoom 1 the origin is the symbol's place less half the window: 500 - 100 = 400 and 250 -
    // 50 = 200.
    root->record_->zoomFactor = 1.0f;
    symbol(a)->setPosition(500, 250);
    QZwObjectId ids[] = {symbol(a)->objectId()};
    QZwObjectIdList one{1, ids};
    // The list holds exactly one object, which is what makes the request move the view. The clear
    // flag is 0, so centring does not depend on clearing the earlier highlights.
    EXPECT_EQ(qzwHighlightObjects(nullptr, mapInfo, &one, 0), 0);
    EXPECT_EQ(root->zoomX(), 400);
    EXPECT_EQ(root->zoomY(), 200);
}

}  // namespace
}  // namespace reqtest
