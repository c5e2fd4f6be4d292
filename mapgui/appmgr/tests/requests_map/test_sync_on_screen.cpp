// The applications' synchronisation brackets on a read-write map whose home
// submap is shown (a bracket needs a window to retitle): the map
// synchronises from the first accepted begin to the last end, whichever
// connections they came from.
#include "WindowStage.h"

#include <memory>

#include "appmgr/Requests.h"
#include "classes/DisplayShell.h"
#include "model/ActiveMap.h"
#include "model/Globals.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/AppInfo.h"

namespace {

// Owns the map it opens and makes it the atlas's current one for the length of a test.
class SyncOnScreen : public windowstage::WindowStage {
protected:
    ActiveMap* active = nullptr;
    QZwMapInfo* info = nullptr;

    void SetUp() override {
        WindowStage::SetUp();
        // A failed assertion in the base SetUp only leaves that function, so this one has to stop
        // by itself before it uses what was not built.
        if (HasFatalFailure()) return;
        atlas = m.atlas;
        active = new ActiveMap(m.atlas, "synced", nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(active->isOpen());
        active->endBatchMode(2);
        m.atlas->currentMap = active;
        info = active->createMapInfo();
        active->rootSubmap()->display(nullptr);
        ASSERT_TRUE(waitShown(active->rootSubmap()));
    }
    void TearDown() override {
        QZwFreeMapInfo(info);
        if (active != nullptr) {
            // The shell is marked as closing while the map goes, and the atlas lets go of the map
            // before it is deleted, so it is not left pointing to a dead one.
            if (ds != nullptr) ds->setClosingMap(true);
            m.atlas->currentMap = nullptr;
            delete active;
            active = nullptr;
            if (ds != nullptr) ds->setClosingMap(false);
        }
        atlas = nullptr;
        WindowStage::TearDown();
    }
};

TEST_F(SyncOnScreen, TheMapSynchronisesFromTheFirstBeginToTheLastEnd) {
    AppInfo* first = new AppInfo;
    AppInfo* second = new AppInfo;
    std::unique_ptr<AppInfo> keepFirst(first), keepSecond(second);

    EXPECT_EQ(qzwBeginMapSync(first, info), 0) << _QZwError;
    EXPECT_EQ(qzwBeginMapSync(second, info), 0) << _QZwError;
    EXPECT_EQ(qzwBeginMapSync(first, info), 0) << _QZwError;
    // Begins are counted per connection: two for the first and one for the second.
    EXPECT_EQ(first->mapSyncs, 2);
    EXPECT_EQ(second->mapSyncs, 1);
    EXPECT_TRUE(active->isSynchronizing());

    EXPECT_EQ(qzwEndMapSync(first, info), 0);
    EXPECT_EQ(qzwEndMapSync(first, info), 0);
    // The extra end is accepted and changes nothing: the first's count stays at 0, and the
    // second's open bracket is not closed in its place.
    EXPECT_EQ(qzwEndMapSync(first, info), 0) << "a third end of the first has nothing to end";
    EXPECT_EQ(first->mapSyncs, 0);
    EXPECT_TRUE(active->isSynchronizing()) << "the second connection's bracket is still open";
    EXPECT_EQ(qzwEndMapSync(second, info), 0);
    EXPECT_FALSE(active->isSynchronizing());
}

}  // namespace
