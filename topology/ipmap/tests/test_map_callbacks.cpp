// The map application's answer to objects the operator deleted: under the
// notification semaphore, those marked for removal go and the others stay;
// without the semaphore nothing goes and the failure is logged.
#include <vector>

#include "MapCallbacks.h"
#include "rows_fixture.h"

namespace {

using namespace ipmaptest;

class DeleteObjects : public Rows {
protected:
    void SetUp() override {
        Rows::SetUp();
        if (HasFatalFailure()) return;
        // The map application's side: removal is not the daemon's marking.
        _isGTM = 0;
        for (const char* n : {"marked-1", "kept", "marked-2"}) {
            QZwObjectId id = object(n);
            if (std::string(n) != "kept") Fields::oSetBoolFieldI(id, 1, Fields::XXMAP_isDeleted_index);
            QZwObjectInfo info{};
            info.object_id = id;
            infos_.push_back(info);
        }
        takeLog();
    }
    void confirm() {
        QZwObjectList list{static_cast<int>(infos_.size()), infos_.data()};
        EXPECT_EQ(0, xxmap_confirmDeleteObjectsCallback(nullptr, 15, nullptr, &list));
    }
    bool exists(size_t i) {
        char* name = QZwDbObjectIdToSelectionName(infos_[i].object_id);
        free(name);
        return name != nullptr;
    }
    std::vector<QZwObjectInfo> infos_;
};

TEST_F(DeleteObjects, MarkedObjectsGoAndTheOthersStay) {
    confirm();
    EXPECT_FALSE(exists(0));
    EXPECT_TRUE(exists(1));
    EXPECT_FALSE(exists(2));
    EXPECT_EQ(std::string::npos, takeLog().find("Error in semaphore handling"));
}

TEST_F(DeleteObjects, WithoutTheSemaphoreNothingGoes) {
    closeNotifySemaphore(_semaphoreAddr);
    _semaphoreAddr = 0;
    confirm();
    for (size_t i = 0; i < infos_.size(); ++i) EXPECT_TRUE(exists(i)) << i;
    EXPECT_NE(std::string::npos, takeLog().find("Error in semaphore handling"));
}

}  // namespace
