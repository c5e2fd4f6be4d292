// The registration requests over the real records (applications, actions,
// menus, items, tools) and the real connection record with its cursors; the
// registry and the work area stay scripted. What the records keep for the
// life of the registry, and the working copy that only the real work area's
// commit or discard would free, are not released here: the leak check passes
// over those alone.
#include <string.h>

#include <string>
#include <vector>

#include "RegWorld.h"
#include "appmgr/Requests.h"
#include "leak_checker.h"
#include "qzwapirecords.h"

// The map requests belong to another family, whose library this program
// does not link; the connection record's end reaches them only while a map
// is open, which no test here has.
int qzwEndMapSync(AppInfo*, QZwMapInfo*) {
    ADD_FAILURE() << "no map is open";
    return -1;
}
int qzwAckMapClose(AppInfo*, QZwMapInfo*, long) {
    ADD_FAILURE() << "no map is open";
    return -1;
}

namespace {

class RealRecords : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        own = addApp("Owner", nullptr, "owner -d");
        // The registered record, its working copy and what they hold live
        // as long as the registry, which the stand-in never ends.
        qztest::keptForLife(own);
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            addAction(own, name);
        holder = connect(own);
        other = connect(own);
        lock(holder);
    }
    void TearDown() override {
        RegWorld::TearDown();
    }
    // The first change under the lock makes the record's working copy.
    template <class F>
    static auto changing(F f) {
        qztest::LeaksIgnored workingCopy;
        return f();
    }
    std::vector<std::string> walk(char* first, char* (*next)(AppInfo*), AppInfo* info) {
        std::vector<std::string> names;
        for (char* n = first; n != nullptr; n = next(info)) {
            names.push_back(n);
            free(n);
        }
        return names;
    }
    App* own = nullptr;
    AppInfo* holder = nullptr;
    AppInfo* other = nullptr;
};

TEST_F(RealRecords, ADeletedActionLeavesTheWalkOfTheUpdate) {
    ASSERT_EQ(0, changing([&] { return qzwDeleteAction(holder, "Beta"); }));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Gamma"}), walk(qzwGetFirstAction(other), qzwGetNextAction, other));
    EXPECT_NE(nullptr, own->findAction("Beta")) << "the registered record keeps it until the save";
    EXPECT_EQ(nullptr, qzwGetNextAction(other));
    EXPECT_EQ(0, _QZwError);
}

TEST_F(RealRecords, SetAppMakesAWorkingCopyOnlyForAChange) {
    QZwAppRegInfo same{};
    same.command = keep("owner -d");
    ASSERT_EQ(0, qzwSetApp(holder, &same));
    EXPECT_EQ(nullptr, own->pendingCopy());
    QZwAppRegInfo changed = same;
    changed.version = keep("4");
    ASSERT_EQ(0, changing([&] { return qzwSetApp(holder, &changed); }));
    ASSERT_NE(nullptr, own->pendingCopy());
    EXPECT_STREQ("4", own->pendingCopy()->version());
    EXPECT_EQ(nullptr, own->version());
    EXPECT_TRUE(own->pendingCopy()->isChanged());
}

TEST_F(RealRecords, CreatedItemsWalkInPrecedenceOrder) {
    QZwMenuItemRegInfo low{keep("Low"), nullptr, nullptr, 10};
    QZwMenuItemRegInfo high{keep("High"), nullptr, keep("Ctrl<Key>h"), 90};
    QZwMenuItemRegInfo popup{keep("Popup"), nullptr, nullptr, 95};
    char* lowId = changing([&] { return qzwCreateMenuItem(holder, &low); });
    char* highId = qzwCreateMenuItem(holder, &high);
    char* popupId = qzwCreateObjMenuItem(holder, &popup);
    ASSERT_NE(nullptr, lowId);
    ASSERT_NE(nullptr, highId);
    ASSERT_NE(nullptr, popupId);
    // An object-menu item not yet placed at the top of the object menu
    // carries none of the marks the walk passes over.
    EXPECT_EQ((std::vector<std::string>{popupId, highId, lowId}),
              walk(qzwGetFirstMenuItem(other, nullptr, 0, nullptr), qzwGetNextMenuItem, other));
    QZwMenuItemRegInfo* read = qzwGetMenuItem(other, highId);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(90, read->precedence);
    EXPECT_STREQ("Ctrl<Key>h", read->accelerator);
    free(lowId);
    free(highId);
    free(popupId);
}

// The end of the lock holder's connection releases the lock through the
// unlock request, which drops the update.
TEST_F(RealRecords, TheHoldersEndReleasesTheLock) {
    QZwAppRegInfo r{};
    ASSERT_EQ(0, changing([&] { return qzwCreateApp(holder, "Fresh", &r); }));
    ASSERT_EQ(0, qzwSetRegContext(holder, "Fresh"));
    infos.erase(infos.begin());
    delete holder;
    EXPECT_EQ(nullptr, work->lockHolder());
    EXPECT_EQ(nullptr, work->appList());
    EXPECT_EQ(0, qzwLockRegUpdates(other, 0));
}

}  // namespace
