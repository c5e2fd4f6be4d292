// The daemon and a map application at once, each a process with its own
// database connection and its own line to zrlockd: the semaphore holds a row
// back while the other holds it, and rows on one object processed in both
// leave the parallel lists parallel.
#include <poll.h>

#include <cstdlib>
#include <set>

#include "rows_fixture.h"

namespace {

using namespace ipmaptest;
using F = Fields;

// A pipe that carries one byte at a time between the test and a child.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(0, pipe(fd)); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    bool put() {
        char c = 1;
        return write(fd[1], &c, 1) == 1;
    }
    bool get(int timeoutMs) {
        pollfd p{fd[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

// A child's own line to the lock daemon.
bool openOwnSemaphore() {
    _semaphorePhone = nullptr;
    _semaphorePhoneline = nullptr;
    _semaphoreAddr = openNotifySemaphore("/usr/QZ/xxmap");
    return _semaphoreAddr != 0;
}

TEST_F(Rows, AHolderOfTheSemaphoreHoldsARowBackUntilItLetsGo) {
    Pipe granted, release;
    pid_t holder = forkDo([&] {
        if (!openOwnSemaphore() || lockNotifySemaphore(_semaphoreAddr) != 1) return 11;
        if (!granted.put() || !release.get(60000)) return 12;
        return unlockNotifySemaphore(_semaphoreAddr) == 1 ? 0 : 13;
    });
    ASSERT_TRUE(granted.get(20000));
    pid_t daemon = forkDo([&] {
        if (!openOwnSemaphore()) return 21;
        _isGTM = 1;
        auto e = entry(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00AB00"));
        GTMNotifyToRow(e.get());
        return e->getApplVarId() > 0 && e->getApplVarId() != static_cast<uint32_t>(-1) ? 0 : 22;
    });
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 1; }, 20000));
    EXPECT_EQ(0u, byName("ethernet-csmacd Address", "00AB00")) << "the row ran while the semaphore was held";
    ASSERT_TRUE(release.put());
    EXPECT_EQ(0, exitOf(holder));
    EXPECT_EQ(0, exitOf(daemon));
    EXPECT_NE(0u, byName("ethernet-csmacd Address", "00AB00"));
}

TEST_F(Rows, RowsOnOneObjectInTwoProcessesKeepTheListsParallel) {
    // One object that every vertex protocol of the daemon's rows names.
    QZwObjectId obj = object("shared");
    std::vector<int> daemonProtocols, mapProtocols;
    for (int p = 1; p <= 15; ++p) daemonProtocols.push_back(p);
    for (int p = 16; p <= 30; ++p) mapProtocols.push_back(p);
    for (int p : daemonProtocols) {
        Protocol proto(p);
        F::oSetStringFieldI(obj, "00AC00", F::null_index, proto.ProtocolFieldName(), F::Selection_Name_index);
    }
    Pipe go1, go2;
    pid_t daemon = forkDo([&] {
        if (!openOwnSemaphore()) return 31;
        _isGTM = 1;
        if (!go1.get(60000)) return 32;
        for (int p : daemonProtocols) {
            auto e = entry(vertexTableId, gtmAVC, 0, vertexRow(p, "00AC00"));
            GTMNotifyToRow(e.get());
            if (e->getApplVarId() != obj) return 33;
        }
        return 0;
    });
    // The map application edits the same lists under the semaphore, as
    // its classes do.
    pid_t map = forkDo([&] {
        if (!openOwnSemaphore()) return 41;
        _isGTM = 0;
        if (!go2.get(60000)) return 42;
        for (int p : mapProtocols) {
            Protocol proto(p);
            if (holdNotifySemaphore() != 1) return 43;
            TableRow::addProtocol(obj, proto, p + 100);
            if (releaseNotifySemaphore() != 1) return 44;
        }
        return 0;
    });
    ASSERT_TRUE(go1.put());
    ASSERT_TRUE(go2.put());
    EXPECT_EQ(0, exitOf(daemon));
    EXPECT_EQ(0, exitOf(map));

    QZwFieldValue* protos = QZwDbGetFieldValue(obj, field("XXMAP Protocol List"));
    QZwFieldValue* saps = QZwDbGetFieldValue(obj, field("XXMAP SAPs Used List"));
    ASSERT_NE(nullptr, protos);
    ASSERT_NE(nullptr, saps);
    ASSERT_EQ(protos->un.list_val->count, saps->un.list_val->count);
    EXPECT_EQ(static_cast<int>(daemonProtocols.size() + mapProtocols.size()), protos->un.list_val->count);
    std::set<std::string> seen;
    for (int i = 0; i < protos->un.list_val->count; ++i) {
        std::string name = protos->un.list_val->list[i].un.string_val;
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
        Protocol proto(_VERTEX_NAME_BINDING, name.c_str());
        int number = static_cast<vertexProtocol7603Type>(proto);
        int want = number >= 16 ? number + 100 : 0;
        EXPECT_EQ(want, saps->un.list_val->list[i].un.int_val) << name;
    }
    QZwDbFreeFieldValue(protos);
    QZwDbFreeFieldValue(saps);
}

}  // namespace
