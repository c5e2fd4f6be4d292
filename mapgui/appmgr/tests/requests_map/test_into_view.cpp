// Highlighting one object brings it into the operator's view: on the whole
// window framework on a private X server, with the fixture map's home
// submap shown in the main window.
#include "WindowStage.h"

#include "appmgr/Requests.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"

namespace {

class IntoView : public windowstage::WindowStage {
protected:
    QZwMapInfo* info = nullptr;

    void SetUp() override {
        WindowStage::SetUp();
        if (HasFatalFailure()) return;
        atlas = m.atlas;
        m.atlas->currentMap = m.map;
        info = m.map->createMapInfo();
        ASSERT_NE(info, nullptr);
    }
    void TearDown() override {
        QZwFreeMapInfo(info);
        if (m.atlas != nullptr) m.atlas->currentMap = nullptr;
        atlas = nullptr;
        WindowStage::TearDown();
    }

    int highlightOnly(MapObject* object) {
        QZwObjectId ids[] = {object->objectId()};
        QZwObjectIdList one{1, ids};
        return qzwHighlightObjects(nullptr, info, &one, 1);
    }
};

TEST_F(IntoView, AnObjectOnASubmapNotShownYetHasItOpened) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_EQ(m.subA->window(), nullptr);
    EXPECT_EQ(highlightOnly(m.objA1), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_TRUE(waitShown(m.subA)) << "the submap holding the object's symbol";
    EXPECT_TRUE(m.objA1->isHighlighted());
}

TEST_F(IntoView, AShownSubmapIsPreferredAndNothingNewOpens) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    // A1 also on the home submap, which is shown: that one is raised.
    MapSymbol* onHome = m.icon(m.root, m.objA1, "A1-at-home");
    ASSERT_NE(onHome, nullptr);
    pumpPending();
    EXPECT_EQ(highlightOnly(m.objA1), 0);
    pumpPending();
    EXPECT_TRUE(waitShown(m.root));
    EXPECT_EQ(m.subA->window(), nullptr) << "the submap not shown stays closed";
    EXPECT_TRUE(m.objA1->isHighlighted());
}

TEST_F(IntoView, SeveralObjectsAreHighlightedWithoutMovingTheView) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    QZwObjectId ids[] = {m.objA1->objectId(), m.objB->objectId()};
    QZwObjectIdList two{2, ids};
    EXPECT_EQ(qzwHighlightObjects(nullptr, info, &two, 1), 0);
    pumpPending();
    EXPECT_EQ(m.subA->window(), nullptr);
    EXPECT_TRUE(m.objA1->isHighlighted());
    EXPECT_TRUE(m.objB->isHighlighted());
}

}  // namespace
