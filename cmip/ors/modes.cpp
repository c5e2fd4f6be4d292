// The choice of mode and the read-only mode: the database's owner decides;
// a node that does not own its database only watches the file.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "orsfrw.h"
#include "orstrust.h"
#include "orslog.h"
#include "qzdaemon.h"
#include "gc.h"
#include "master.h"
#include "eventbuf.h"
#include "handover.h"
#include "master_requests.h"
#include "pmlink.h"
#include "regsvcd.h"
#include "transactions.h"

namespace {

// What the running mode holds, so that leaving it releases everything.
struct ModeState {
    int mode = -1;
    int inotifyFd = -1;
    QZdTimerId timer = 0;
    QZdTimerId bindTimer = 0;
    int pmFd = -1;
    struct timespec seen {};
    bool seenAny = false;
    std::unique_ptr<OrsLock> modeLock;
    std::unique_ptr<ORSfrw> db;
    std::unique_ptr<ORStrust> trust;
};
ModeState S;

constexpr int kReadOnlyCheckMs = 60 * 1000;

}  // namespace

namespace {

// The database as findMode opened and indexed it, kept for the slave mode
// so that a start reads and indexes the file once.
std::unique_ptr<ORSfrw> G_foundDb;

}  // namespace

std::unique_ptr<ORSfrw> takeFoundDatabase() { return std::move(G_foundDb); }

int findMode() {
    G_foundDb.reset();
    std::string path = orsDatabasePath();
    auto owned = std::make_unique<ORSfrw>(path.c_str());
    ORSfrw& db = *owned;
    ORS_PROC("findMode");
    if (!db.IsOpen()) {
        ORS_LOG(DISASTER, 2, "findMode");
        fatalCleanup(2);
        return -1;
    }
    int rc = db.ClaimOwner(G_MyHostName);
    if (rc == ORS_DUPLICATE) return 2;
    if (rc != 0) {
        ORS_LOG(DISASTER, 2, "findMode");
        fatalCleanup(2);
        return -1;
    }
    int slaves = 0;
    std::vector<QZsOrsEntry> roles;
    rc = db.LiveOfClasses(ORS_MASTER_CLASS, ORS_SLAVE_CLASS, &roles);
    // The entries read before a failure still decide, as a walk would.
    for (const QZsOrsEntry& e : roles) {
        bool mine = namesThisNode(e.hostName);
        if (e.objectClass == ORS_MASTER_CLASS) {
            if (!mine) G_foundDb = std::move(owned);
            return mine ? 0 : 1;
        }
        if (mine) slaves++;
    }
    if (rc != 0) {
        ORS_LOG(DISASTER, 2, "findMode");
        fatalCleanup(2);
        return -1;
    }
    if (slaves) G_foundDb = std::move(owned);
    return slaves ? 1 : 0;
}

void leaveMode() {
    if (S.inotifyFd >= 0) {
        qzdUnwatch(S.inotifyFd);
        close(S.inotifyFd);
    }
    S.inotifyFd = -1;
    if (S.timer) qzdCancelTimer(S.timer);
    S.timer = 0;
    if (S.bindTimer) qzdCancelTimer(S.bindTimer);
    S.bindTimer = 0;
    if (S.pmFd >= 0) qzdUnwatch(S.pmFd);
    S.pmFd = -1;
    if (S.mode == 1 && G_slaveHooks.leave) G_slaveHooks.leave();
    abort_transactions();
    endHandOver();
    delete G_eb;
    G_eb = nullptr;
    close_infrastructure();
    S.trust.reset();
    S.db.reset();
    S.modeLock.reset();
    S.seenAny = false;
    S.mode = -1;
}

void decideMode() {
    leaveMode();
    for (;;) {
        int mode = findMode();
        switch (mode) {
            case 0:
                ORS_LOG(INFO, 32);
                masterMain();
                return;
            case 1:
                ORS_LOG(INFO, 33);
                slaveMain();
                return;
            case 2:
                ORS_LOG(INFO, 34);
                cacheMain();
                return;
            case -1:
                return;  // fatalCleanup has stopped the loop
            default:
                break;
        }
    }
}

namespace {

// One look at the file: when it changed, its owner and the entries that
// name this node.
void readOnlyPass() {
    ORS_PROC("cacheMain");
    std::string path = orsDatabasePath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        ORS_LOG(WARNING, 9, "cacheMain");
        qzdAfter(0, decideMode);
        return;
    }
    if (S.seenAny && st.st_mtim.tv_sec == S.seen.tv_sec && st.st_mtim.tv_nsec == S.seen.tv_nsec) return;
    S.seen = st.st_mtim;
    S.seenAny = true;
    ORSf db(path.c_str());
    std::string owner;
    if (!db.IsOpen() || db.GetGlobalInfo(nullptr, nullptr, nullptr, &owner) != 0) {
        ORS_LOG(WARNING, 9, "cacheMain");
        qzdAfter(0, decideMode);
        return;
    }
    if (namesThisNode(owner)) {
        ORS_LOG(INFO, 29);
        qzdAfter(0, decideMode);
        return;
    }
    QZsOrsEntry e;
    db.Top();
    while (db.Get(&e) == 0) {
        if (!namesThisNode(e.hostName)) continue;
        if (e.objectClass == ORS_MASTER_CLASS) ORS_LOG(ERROR, 11, G_MyHostName);
        if (e.objectClass == ORS_SLAVE_CLASS) ORS_LOG(ERROR, 12, G_MyHostName);
    }
    G_cache.Flush();
}

// One message from the postmaster, handled whole before the next is read.
void onPostmaster(int, short) {
    ORSTrace(ORSTMINE, __FILE__, __LINE__, 45, "masterMain");
    OrsIndication ind;
    int rc = do_QZcReceive(&ind.cntl);
    if (rc == 1) {
        postmasterLost("masterMain");
        return;
    }
    if (rc != 0) return;
    if (ind.cntl.u.msg.primitive != QZC_PRIM_INDICATION) return;
    if (isEventReport(ind)) return;
    masterDispatch(ind, *S.db, *S.trust);
}

}  // namespace

namespace {

// After the postmaster went, the time the bind has waited for the one that
// replaces it (in tenths of a second), and the longest it waits: the process
// manager's delay before it starts a failing postmaster again grows to a
// minute.
bool G_pmLost = false;
int G_lostWaited = 0;
constexpr int kLostWaitTenths = 1800;
constexpr int kLostStepTenths = 50;

}  // namespace

void postmasterLost(const char* who) {
    // The postmaster restarts (the process manager brings it back, and
    // stops this daemon meanwhile when it knows it depends on it): the mode
    // is left and decided again once a postmaster takes the bind, rather
    // than ending with a failure of this daemon's own for a restart of
    // another.
    qzdLog("%s: the postmaster is gone; binding again when it is back", who);
    G_pmLost = true;
    G_lostWaited = 0;
    leaveMode();
    qzdAfter(0, decideMode);
}

void bindPostmasterThen(std::function<void(int)> bound, const char* who, int waitTenths) {
    S.bindTimer = 0;
    int fd = -1, code = 0;
    int rc = open_infrastructure(&fd, &code);
    if (rc == 0) {
        if (G_pmLost) qzdLog("%s: bound to the postmaster again", who);
        G_pmLost = false;
        bound(fd);
        return;
    }
    if (G_pmLost && G_lostWaited < kLostWaitTenths) {
        // Gone, or back and not accepting yet: tried again at growing
        // intervals of at most five seconds.
        int wait = std::min(waitTenths, kLostStepTenths);
        G_lostWaited += wait;
        S.bindTimer = qzdAfter(wait * 100, [bound, who, wait] { bindPostmasterThen(bound, who, wait * 2); });
        return;
    }
    if (rc == -2 && !G_pmLost && waitTenths <= 300) {
        S.bindTimer =
            qzdAfter(waitTenths * 100, [bound, who, waitTenths] { bindPostmasterThen(bound, who, waitTenths * 2); });
        return;
    }
    ORS_LOG(DISASTER, 3, who);
    fatalCleanup(1);
}

void cacheMain() {
    ORS_PROC("cacheMain");
    S.mode = 2;
    // The directory is watched, as the file is replaced by rename; the
    // timer is the old minute's look for a change a watch cannot see (a
    // shared directory of another machine).
    std::string path = orsDatabasePath();
    std::string dir = path.substr(0, path.rfind('/'));
    if (dir.empty()) dir = "/";
    S.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (S.inotifyFd >= 0 &&
        inotify_add_watch(S.inotifyFd, dir.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_DELETE) >=
            0) {
        qzdWatch(S.inotifyFd, POLLIN, [](int fd, short) {
            char buf[4096] __attribute__((aligned(8)));
            while (read(fd, buf, sizeof buf) > 0) {
            }
            readOnlyPass();
        });
    } else if (S.inotifyFd >= 0) {
        close(S.inotifyFd);
        S.inotifyFd = -1;
    }
    S.timer = qzdEvery(kReadOnlyCheckMs, readOnlyPass);
    readOnlyPass();
}

void masterMain() {
    ORS_PROC("masterMain");
    S.mode = 0;
    std::string path = orsDatabasePath();
    S.db.reset(new ORSfrw(path.c_str()));
    if (!S.db->IsOpen()) {
        ORS_LOG(DISASTER, 4, "masterMain");
        fatalCleanup(99);
        return;
    }
    // A writer killed half-way left a line without its header's change, or
    // half a line: mend it from the lines rather than refuse to start.
    int repaired = S.db->Repair();
    if (repaired < 0) {
        ORS_LOG(DISASTER, 2, "masterMain");
        fatalCleanup(1);
        return;
    }
    if (repaired > 0) ORS_LOG(WARNING, 10, "masterMain");
    // The mode lock tells the direct writer of the tools that a daemon runs.
    S.modeLock.reset(new OrsLock);
    if (!S.modeLock->Open(path + ".mode") || !S.modeLock->TryExclusive()) {
        ORS_LOG(DISASTER, 8, "masterMain");
        fatalCleanup(1);
        return;
    }
    int verified = init_verify(*S.db);
    G_cache.Flush();
    if (verified == 1) {
        // Another node is master: decide again, from the loop.
        leaveMode();
        qzdAfter(0, decideMode);
        return;
    }
    if (verified < 0) {
        ORS_LOG(DISASTER, 2, "masterMain");
        fatalCleanup(1);
        return;
    }
    S.trust.reset(new ORStrust("/usr/QZ/conf/orstrhost", [](const char* file) { ORS_LOG(WARNING, 49, file); }));
    G_eb = new ORSeventbuf(G_eventTimeout, G_eventChunkSize);
    init_eventbuf_targets(*S.db);
    onMasterModeEnd([] {
        ORS_LOG(INFO, 28);
        decideMode();
    });
    bindPostmasterThen(
        [](int fd) {
            S.pmFd = fd;
            qzdWatch(fd, POLLIN, onPostmaster);
        },
        "masterMain");
    // The automatic collection: looked at once a minute, run when the
    // interval has passed and the garbage is over the threshold.
    S.timer = qzdEvery(60 * 1000, [] {
        time_t now = std::time(nullptr);
        if (!S.db || updatesPending() || !timeForGarbageCheck(*S.db, 1, now) || !tooMuchGarbage(*S.db, 1, now))
            return;
        collectTheGarbage(*S.db);
    });
}

void slaveMain() {
    ORS_PROC("slaveMain");
    S.mode = 1;
    std::string path = orsDatabasePath();
    S.modeLock.reset(new OrsLock);
    if (!S.modeLock->Open(path + ".mode") || !S.modeLock->TryExclusive()) {
        ORS_LOG(DISASTER, 8, "slaveMain");
        fatalCleanup(2);
        return;
    }
    if (G_slaveHooks.start) G_slaveHooks.start();
}
