// The station's programs against local users who take System V keys first:
// eight creators as nobody, or as a member of qz, loop at every key by which
// the station's objects were once found (the trace facility's, the process
// manager's set, the paging queue's, the security lock's and the credential
// engine's), taking each key back the moment it is free. The station starts
// all the same, traces, queues a page, takes its locks, stops and starts
// again: its objects are found through root's records, never at a key.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "installed_station.h"
#include "ntl.h"
#include "page_q.h"
#include "qztest.h"
#include "qztl.h"
#include "squatter.h"
#include "zrgss/zelta_trace.h"
#include "zrslogin.h"

namespace {

using installed::kRoot;
using installed::tool;
using qztest::IpcKind;

// Every key the station's objects were found by before root recorded them,
// as ftok made them from the station's files, by the part of the station
// that used them.
struct OldKeys {
    const char* part;
    std::vector<qztest::KeyToTake> keys;
};

std::vector<OldKeys> oldKeys() {
    auto at = [](IpcKind kind, const std::string& path, int project, size_t size) {
        return qztest::KeyToTake{kind, ftok(path.c_str(), project), size};
    };
    const std::string bin = kRoot + "/bin/";
    return {
        {"the trace facility",
         {at(IpcKind::shm, bin + "ntl_reader", 'A', NTL_TBL_SIZE), at(IpcKind::sem, bin + "ntl_reader", 'A', 2),
          at(IpcKind::shm, bin + "ntl_reader", 'G', NTL_GEN_SIZE), at(IpcKind::shm, bin + "tracectl", 'A', 512)}},
        {"the process manager", {{IpcKind::sem, 0x013D8483, 2}}},
        {"the paging queue",
         {at(IpcKind::shm, bin + "zrpagerd", 110, sizeof(PAGE_Q) + sizeof(PAGE_Q_ENTRY) * 500),
          at(IpcKind::sem, bin + "zrpagerd", 110, 1)}},
        {"the security lock", {at(IpcKind::sem, bin + "zrauth", 109, 1)}},
        {"the credential engine",
         {at(IpcKind::sem, GXQ_TRACE_KEY_PATH, '1', 4), at(IpcKind::shm, GXQ_TRACE_KEY_PATH, '3', 4096),
          at(IpcKind::shm, GXQ_TRACE_KEY_PATH, '4', 4096), at(IpcKind::shm, GXQ_TRACE_KEY_PATH, '5', 4096),
          at(IpcKind::msg, GXQ_TRACE_KEY_PATH, 6, 0)}},
    };
}

// What fn returns in a child of its own (the libraries keep what they found
// for the process), -1 when the child died.
int inChild(const std::function<int()>& fn) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A page queued and listed: 0, or which step failed.
int queueAPage() {
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    if (q == nullptr) return 1;
    PAGE_Q_PERSON who{};
    snprintf(who.person, sizeof who.person, "%s", "ann");
    const int id = page_q_enq(__LINE__, "test", q, &who, "the station pages", 3, "root", 0, 0);
    if (id <= 0) return 2;
    const qztest::RunResult listed = tool("zrepq");
    if (listed.exitCode() != 0 || listed.out.find("the station pages") == std::string::npos) return 3;
    page_q_destroy(q);
    return 0;
}

// The security lock taken and given back, and the credential engine's trace
// information made, read and removed: 0, or which step failed.
int takeTheLocks() {
    if (lockZrSecSemaphore() != 0) return 1;
    if (unlockZrSecSemaphore() != 0) return 2;
    TRACOPT_TYPE mask = 31;
    int reason = 0;
    if (tr_info_set(&mask, 1, "/tmp", "engine", &reason) != TRINFO_SUCCESS) return 3;
    TRACE_INFO_TYPE info;
    if (tr_info_get(&info, &reason) != TRINFO_SUCCESS) return 4;
    if (tr_info_delete(&reason) != TRINFO_SUCCESS) return 5;
    return 0;
}

// The process manager's pid while it runs, 0 when it runs not.
pid_t managerPid() {
    const pid_t pid = static_cast<pid_t>(std::atoi(qztest::readFile(kRoot + "/pids/qzspmd.pid").c_str()));
    return pid > 0 && kill(pid, 0) == 0 ? pid : 0;
}

}  // namespace

TEST(StationKeys, CreatorsLoopingAtEveryOldKeyNeverKeepTheStationFromStarting) {
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    const struct group* qz = getgrnam("qz");
    ASSERT_NE(nullptr, qz);
    // The process manager with nothing to start but itself, the engine's
    // trace directory as the installation makes it.
    qztest::writeFile(kRoot + "/conf/qzsuf", "");
    ASSERT_EQ(0, system("mkdir -p " GXQ_TRACE_KEY_PATH));
    const struct {
        const char* what;
        std::vector<gid_t> groups;
    } makers[] = {{"nobody", {}}, {"a member of qz", {qz->gr_gid}}};
    // Eight creators at each part's keys: a key root frees is taken back
    // before root can make its object there.
    for (const OldKeys& part : oldKeys()) {
        for (const auto& m : makers) {
            SCOPED_TRACE(std::string(part.part) + ", " + m.what);
            for (const qztest::KeyToTake& k : part.keys)
                ASSERT_NE(-1, k.key) << "no file the old key was made from";
            qztest::LoopingCreators creators(8, m.groups, part.keys);
            ASSERT_TRUE(qztest::eventually([&] { return creators.allTaken(); }, 20000));
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round == 0 ? "first start" : "start again");
                const qztest::RunResult trace = tool("tracectl", {"-st"});
                ASSERT_EQ(0, trace.exitCode()) << trace.out << trace.err;
                const qztest::RunResult start = tool("qzstart");
                ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
                EXPECT_GT(managerPid(), 0);
                EXPECT_EQ(1, inChild([] {
                              return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", "a record of the station's");
                          }));
                EXPECT_EQ(0, inChild(queueAPage));
                EXPECT_EQ(0, inChild(takeTheLocks));
                const qztest::RunResult stop = tool("qzstop");
                EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
                const qztest::RunResult traceStop = tool("tracectl", {"-sp"});
                EXPECT_EQ(0, traceStop.exitCode()) << traceStop.out << traceStop.err;
                ASSERT_TRUE(qztest::eventually([] { return managerPid() == 0; }, 30000));
            }
            EXPECT_TRUE(creators.allTaken()) << "root removed an object another user made at an old key";
        }
    }
    tool("qzstop");
    tool("tracectl", {"-sp"});
}
