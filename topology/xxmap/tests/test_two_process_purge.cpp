// The mirroring daemon and XX Map at once, each a process with its own
// database connection and its own line to zrlockd: while the daemon mirrors
// rows onto one object, XX Map purges the merged objects as it does when a
// map opens. The purge takes the merged objects and their marks, and the
// daemon's lists keep every element, the parallel lists parallel.
#include <set>

#include "Map.h"
#include "rows_fixture.h"

namespace {

using namespace ipmaptest;
using F = Fields;

bool openOwnSemaphore() {
    _semaphorePhone = nullptr;
    _semaphorePhoneline = nullptr;
    _semaphoreAddr = openNotifySemaphore("/usr/QZ/xxmap");
    return _semaphoreAddr != 0;
}

TEST_F(Rows, APurgeAtMapOpenLosesNothingTheDaemonMirrorsMeanwhile) {
    QZwObjectId shared = object("shared");
    for (int p = 1; p <= 15; ++p) {
        Protocol proto(p);
        F::oSetStringFieldI(shared, "00AD00", F::null_index, proto.ProtocolFieldName(), F::Selection_Name_index);
    }
    std::vector<QZwObjectId> merged, byIp;
    for (int i = 0; i < 40; ++i) {
        merged.push_back(object("merged-" + std::to_string(i)));
        F::oSetBoolFieldI(merged.back(), 1, F::XXMAP_isMerged_index);
    }
    for (int i = 0; i < 5; ++i) {
        byIp.push_back(object("absorber-" + std::to_string(i)));
        F::oSetBoolFieldI(byIp.back(), 1, F::XXMAP_Merged_By_IP_index);
        F::AppendValToList(byIp.back(), static_cast<int>(merged[static_cast<size_t>(i)]), F::XXMAP_Merged_index);
    }
    // Both start together, each when the other is ready.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t daemon = forkDo([&] {
        if (!openOwnSemaphore()) return 31;
        _isGTM = 1;
        char c;
        if (read(go[0], &c, 1) != 1) return 32;
        for (int p = 1; p <= 15; ++p) {
            auto e = entry(vertexTableId, gtmAVC, 0, vertexRow(p, "00AD00"));
            GTMNotifyToRow(e.get());
            if (e->getApplVarId() != shared) return 33;
        }
        return 0;
    });
    pid_t map = forkDo([&] {
        if (!openOwnSemaphore()) return 41;
        _isGTM = 0;
        char c;
        if (read(go[0], &c, 1) != 1) return 42;
        Map(0).resynchronize();
        return 0;
    });
    ASSERT_EQ(2, write(go[1], "xx", 2));
    EXPECT_EQ(0, exitOf(daemon));
    EXPECT_EQ(0, exitOf(map));
    close(go[0]);
    close(go[1]);

    for (QZwObjectId obj : merged) {
        char* name = QZwDbObjectIdToSelectionName(obj);
        EXPECT_EQ(nullptr, name) << "a merged object outlived the purge";
        free(name);
    }
    for (QZwObjectId obj : byIp) {
        EXPECT_NE(1, boolOf(obj, "XXMAP Merged By IP"));
        EXPECT_EQ(nullptr, QZwDbGetFieldValue(obj, field("XXMAP Merged List")));
    }
    QZwFieldValue* protos = QZwDbGetFieldValue(shared, field("XXMAP Protocol List"));
    QZwFieldValue* saps = QZwDbGetFieldValue(shared, field("XXMAP SAPs Used List"));
    ASSERT_NE(nullptr, protos);
    ASSERT_NE(nullptr, saps);
    EXPECT_EQ(15, protos->un.list_val->count);
    EXPECT_EQ(protos->un.list_val->count, saps->un.list_val->count);
    std::set<std::string> seen;
    for (int i = 0; i < protos->un.list_val->count; ++i)
        EXPECT_TRUE(seen.insert(protos->un.list_val->list[i].un.string_val).second);
    QZwDbFreeFieldValue(protos);
    QZwDbFreeFieldValue(saps);
}

}  // namespace
