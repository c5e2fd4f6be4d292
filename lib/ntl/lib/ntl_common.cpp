// The ground the facility stands on: the error word and its texts, the
// semaphore and segment primitives, the control table's key and the checks
// of subsystem ids.
#include <fcntl.h>
#include <grp.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "ntl_private.h"

// The layouts are shared with every other process of the station; hold them to
// their offsets.
static_assert(sizeof(tl_ctl_tbl_flag_type) == 4, "flag word");
static_assert(sizeof(tl_subsys_entry_type) == 28, "subsystem entry");
static_assert(sizeof(tl_port_type) == 32, "port entry");
static_assert(sizeof(tl_port_tbl_type) == 260, "port table");
static_assert(sizeof(tl_ctl_tbl_type) == NTL_TBL_SIZE, "control table");
static_assert(offsetof(tl_ctl_tbl_type, log_instance) == 12, "log_instance");
static_assert(offsetof(tl_ctl_tbl_type, trace_pid) == 16, "trace_pid");
static_assert(offsetof(tl_ctl_tbl_type, tr_subsys_tbl) == 24, "trace table");
static_assert(offsetof(tl_ctl_tbl_type, log_subsys_tbl) == 3608, "log table");
static_assert(offsetof(tl_ctl_tbl_type, port_tbl) == 7192, "port table offset");
static_assert(offsetof(tl_port_type, uid) == 12 && offsetof(tl_port_type, subsys_ct) == 14 &&
                  offsetof(tl_port_type, max_msgsize) == 28,
              "port entry fields");
static_assert(sizeof(seg_hdr_type) == 44 && offsetof(seg_hdr_type, max_msgsize) == 40, "segment header");
static_assert(sizeof(block_hdr_type) == NTL_BLOCK_HDR_SIZE, "block header");
static_assert(sizeof(tl_msg_hdr_type) == NTL_MSG_HDR_SIZE, "record header");
static_assert(offsetof(tl_msg_hdr_type, time) == 40 && offsetof(tl_msg_hdr_type, log_instance) == 56 &&
                  offsetof(tl_msg_hdr_type, connection_id) == 60,
              "record header fields");
static_assert(sizeof(ns_log_rec) == 44 && sizeof(nsdiag_event_msg_type) == 64, "event message");
static_assert(sizeof(trace_log_file_hdr) == 128, "file header");
static_assert(sizeof(ntlwrt_flag_type) == 4 && sizeof(tlread_flag_type) == 4, "call flags");

namespace {

struct ErrText {
    unsigned number;
    const char* text;
};

const ErrText kErrTexts[] = {
    {0x000, "No Error\n"},
    {0x001, "No port available\n"},
    {0x002, "Buffer size out of range (0-512)\n"},
    {0x003, "Invalid subsystem id given\n"},
    {0x004, "Subsystem has T/L enabled exclusively\n"},
    {0x005, "Must be superuser to request this operation\n"},
    {0x006, "Port out of supported range\n"},
    {0x008, "Server port has already been attached\n"},
    {0x009, "No data to be read\n"},
    {0x00A, "Buffer allocated is too small\n"},
    {0x00B, "Data size specified is bigger than allocated buffer\n"},
    {0x00C, "Unsupported tl_control request\n"},
    {0x00E, "Port not in right operating state\n"},
    {0x00F, "Port is used by another subsystem/user\n"},
    {0x011, "Subsystem has not been bound\n"},
    {0x014, "Reading stopped at port\n"},
    {0x015, "Data too long for tl write\n"},
    {0x017, "Logging file or reader file is invalid\n"},
    {0x018, "Error returned from IPC Interface\n"},
    {0x01A, "Invalid reader program\n"},
    {0x01B, "Signal caught and process terminated\n"},
    {0x01C, "Fail to start TL daemon(s)\n"},
    {0x01D, "Reading aborted at port\n"},
    {0x030, "Log class not matched\n"},
    {0x031, "Trace kind not matched\n"},
    {0x032, "Subsystem has not been enabled\n"},
    {0x033, "Subsystem was not enabled exclusively\n"},
    {0x101, "Fail to start KTL daemon\n"},
    {0x201, "Error returned from Subsystem Management Interface request\n"},
    {0x202, "Error returned from Subsystem Management Interface reply\n"},
    {0x301, "Error returned from Card Management Subsystem\n"},
    {0x401, "Fail to initialize semaphore\n"},
    {0x402, "Fail to create semaphore\n"},
    {0x403, "Fail to P semaphore\n"},
    {0x404, "Fail to V semaphore\n"},
    {0x405, "Fail to remove semaphore\n"},
    {0x406, "Fail to attach to shared memory\n"},
    {0x407, "Fail to lock shared memory\n"},
    {0x408, "Fail to remove shared memory\n"},
    {0x409, "Fail to detach from shared memory\n"},
    {0x40A, "Fail to create shared memory\n"},
    {0x40B, "Fail to get shared memory id\n"},
    {0x40C, "Fail to fork TL daemon\n"},
    {0x40D, "Fail to ftok\n"},
    {0x40E, "Fail to get card device status\n"},
    {0x40F, "Fail to get ktl dev status\n"},
    {0x410, "Fail to open ktl device\n"},
    {0x411, "Fail on ioctl start\n"},
    {0x412, "Fail on ioctl setmask\n"},
    {0x413, "Fail on ioctl resetmask\n"},
    {0x414, "Fail on ioctl stop\n"},
    {0x415, "Fail to kill TL daemon\n"},
    {0x416, "Fail to P semaphore without UNDO\n"},
    {0x417, "Fail to set semaphore value\n"},
    {0x451, "Fail to open file\n"},
    {0x452, "Fail to fopen file\n"},
    {0x453, "Fail to close file\n"},
    {0x454, "Fail to fclose file\n"},
    {0x455, "Fail to unlink file\n"},
    {0x456, "Fail to dup in using fcntl\n"},
    {0x457, "Fail to mktemp\n"},
    {0x458, "Fail to ftok\n"},
    {0x459, "Fail to open reader output file\n"},
    {0x45A, "Fail to open reader tmp file\n"},
    {0x45B, "Fail to execl TL daemon\n"},
    {0x45C, "Fail to execl TL reader\n"},
    {0x460, "System error has occured\n"},
};

const char kNoMatch[] = "No matchinhg message for this error\n";

int semop1(int semid, int sem_num, int op, short flg) {
    struct sembuf b;
    b.sem_num = static_cast<unsigned short>(sem_num);
    b.sem_op = static_cast<short>(op);
    b.sem_flg = flg;
    return semop(semid, &b, 1);
}

long long monotonicMs() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The semaphores this process once found held past the bound, each with the
// process that last took it then (the holder): from then on it only tries
// them while that process is still the last to have taken it, so that a
// holder costs each of its calls (a log line's instance number, say) nothing
// more than a look. Once another process has had it, it is in use, not
// kept: it is waited for again, up to the bound.
constexpr int kHeldKept = 8;
struct HeldSem {
    std::atomic<long long> key{0};
    std::atomic<int> holder{0};
};
HeldSem g_heldSems[kHeldKept];
std::atomic<unsigned> g_heldNext{0};

long long semKey(int semid, int sem_num) { return (static_cast<long long>(semid) << 16) | (sem_num & 0xFFFF); }

HeldSem* foundHeld(int semid, int sem_num) {
    const long long k = semKey(semid, sem_num) + 1;
    for (auto& h : g_heldSems)
        if (h.key.load(std::memory_order_relaxed) == k) return &h;
    return nullptr;
}

void noteHeld(int semid, int sem_num) {
    const int holder = semctl(semid, sem_num, GETPID);
    HeldSem* h = foundHeld(semid, sem_num);
    if (!h) h = &g_heldSems[g_heldNext.fetch_add(1) % kHeldKept];
    h->holder.store(holder, std::memory_order_relaxed);
    h->key.store(semKey(semid, sem_num) + 1, std::memory_order_relaxed);
}

// A P that gives up after kSemWaitMs (EAGAIN). A signal is no wake: the
// wait goes on for what is left of the bound.
int boundedP(int semid, int sem_num, short flg) {
    struct sembuf b;
    b.sem_num = static_cast<unsigned short>(sem_num);
    b.sem_op = -1;
    b.sem_flg = flg;
    if (HeldSem* h = foundHeld(semid, sem_num)) {
        b.sem_flg = static_cast<short>(flg | IPC_NOWAIT);
        if (semop(semid, &b, 1) == 0) return 0;
        if (errno != EAGAIN) return -1;
        const int holder = semctl(semid, sem_num, GETPID);
        if (holder >= 0 && holder == h->holder.load(std::memory_order_relaxed)) {
            errno = EAGAIN;
            return -1;
        }
        // Another process had it since: ordinary use, waited for.
        h->key.store(0, std::memory_order_relaxed);
        b.sem_flg = flg;
    }
    const long long until = monotonicMs() + ntl::kSemWaitMs;
    for (;;) {
        const long long left = until - monotonicMs();
        if (left <= 0) {
            noteHeld(semid, sem_num);
            errno = EAGAIN;
            return -1;
        }
        struct timespec wait {};
        wait.tv_sec = static_cast<time_t>(left / 1000);
        wait.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
        if (semtimedop(semid, &b, 1, &wait) == 0) return 0;
        // The kernel's timeout says EAGAIN: held past the bound all the same.
        if (errno == EAGAIN) {
            noteHeld(semid, sem_num);
            errno = EAGAIN;
            return -1;
        }
        if (errno != EINTR) return -1;
    }
}

// The set this process made when the recorded one was held past the bound,
// and holds to its end.
std::atomic<int> g_keptSet{-1};
std::atomic<bool> g_keptTold{false};

}  // namespace

extern "C" {

int kernel_up = -1;

const char* ntl_error_text(unsigned number) {
    for (const auto& e : kErrTexts)
        if (e.number == number) return e.text;
    return nullptr;
}

void nerror_report(int fd, err_num err_code) {
    if (fd < 0) return;
    const char* text = ntl_error_text(TLERR_NUMBER(err_code));
    if (!text) text = kNoMatch;
    // Every text goes out with its terminating zero.
    ssize_t r = write(fd, text, strlen(text) + 1);
    (void)r;
}

err_num tlerr_encode(int type, int tlerr, int sp_code) {
    return type | tlerr | (type != 0 ? (sp_code & 0xFFFF) : 0);
}

int p_sem(int semid, int sem_num, err_num* pstatus) {
    if (boundedP(semid, sem_num, SEM_UNDO) == 0) return 0;
    *pstatus = ntl::sysErr(TL_SEM_P, errno);
    return -1;
}

int v_sem(int semid, int sem_num, err_num* pstatus) {
    if (semop1(semid, sem_num, 1, SEM_UNDO) == 0) return 0;
    *pstatus = ntl::sysErr(TL_SEM_V, errno);
    return -1;
}

int p_sem_noundo(int semid, int sem_num, err_num* pstatus) {
    if (semop1(semid, sem_num, -1, 0) == 0) return 0;
    *pstatus = ntl::sysErr(TL_SEM_P_NOUNDO, errno);
    return -1;
}

int set_semval(int semid, int sem_num, err_num* pstatus) {
    if (semctl(semid, sem_num, SETVAL, 1) == 0) return 0;
    *pstatus = ntl::sysErr(TL_SEM_SETVAL, errno);
    return -1;
}

int tl_shmat(int shmid, void** shmaddr, int shmflg, err_num* pstatus) {
    void* p = shmat(shmid, nullptr, shmflg);
    if (p == reinterpret_cast<void*>(-1)) {
        *pstatus = ntl::sysErr(TL_SHM_ATTACH, errno);
        return -1;
    }
    *shmaddr = p;
    return 0;
}

int tl_shmdt(const void* shmaddr, err_num* pstatus) {
    if (shmdt(shmaddr) == 0) return 0;
    *pstatus = ntl::sysErr(TL_SHM_DETACH, errno);
    return -1;
}

int get_tbl_addr(tl_ctl_tbl_type** tbl_addr, err_num* status) {
    int ignored = -1;
    return ntl::attachTable(tbl_addr, &ignored, status);
}

int get_tbl_semid(err_num* status) {
    int id = qzipc::findOwned(NTL_TABLE_SEM_RECORD, ntl::tableObject(qzipc::Kind::sem));
    if (id == -1) *status = ntl::sysErr(TL_SHM_GET, errno);
    return id;
}

// A port's owner removes its segments as it ends, which can come between a
// stop's read of the port table and its removal: a segment already gone
// (EINVAL, EIDRM) is what the removal wanted, not a failure. The ids come
// from the table, which the whole group may write: an id that does not name
// a port's object is not the facility's and is left alone.
int tl_rel_port(int port_shmid, int port_semid, err_num* status) {
    *status = 0;
    int rc = 0;
    auto gone = [] { return errno == EINVAL || errno == EIDRM; };
    if (port_shmid >= 0 && ntl::portObject(port_shmid, true) == ntl::PortObject::port &&
        shmctl(port_shmid, IPC_RMID, nullptr) != 0 && !gone()) {
        *status = ntl::sysErr(TL_SHM_REMOVE, errno);
        rc = -1;
    }
    if (port_semid >= 0 && ntl::portObject(port_semid, false) == ntl::PortObject::port &&
        semctl(port_semid, 0, IPC_RMID) != 0 && !gone()) {
        *status = ntl::sysErr(TL_SEM_REMOVE, errno);
        rc = -1;
    }
    return rc;
}

int subsysid_range(int subsystemid) {
    return (subsystemid >= -3 && subsystemid <= -1) || (subsystemid >= 0 && subsystemid < NTL_MAX_SUBSYS);
}

int map_tbl_index(int subsystemid, err_num* status) {
    if (subsystemid >= -3 && subsystemid <= -1) {
        if (!ntl::isSuperuser()) {
            *status = ntl::libErr(TL_NOT_SUPERUSER);
            return -1;
        }
        return NTL_ALL_INDEX;
    }
    if (subsystemid >= 0 && subsystemid < NTL_MAX_SUBSYS) return subsystemid;
    *status = ntl::libErr(TL_BAD_SUBSYS);
    return -1;
}

int check_ss_bound(int tbl_index, const tl_subsys_entry_type* tbl, err_num* status) {
    if (tbl_index == NTL_ALL_INDEX) {
        for (int i = 0; i < NTL_MAX_SUBSYS; ++i) {
            if (i == 24 || i == 25) continue;
            if (!tbl[i].flags.bound_bit) {
                *status = ntl::libErr(TL_NOT_BOUND);
                return -1;
            }
        }
        return 0;
    }
    if (tbl_index < 0 || tbl_index >= NTL_MAX_SUBSYS || !tbl[tbl_index].flags.bound_bit) {
        *status = ntl::libErr(TL_NOT_BOUND);
        return -1;
    }
    return 0;
}

int get_ss_index(int subsystemid, const tl_subsys_entry_type* tbl, err_num* status) {
    int ix = map_tbl_index(subsystemid, status);
    if (ix == -1) return -1;
    if (check_ss_bound(ix, tbl, status) != 0) return -1;
    return ix;
}

int convert_index_to_id(int ss_tbl_ix) { return ss_tbl_ix; }

long convert_dev(const char* device_name, err_num* status) {
    char path[256];
    if (!device_name || snprintf(path, sizeof path, "/dev/%s", device_name) >= static_cast<int>(sizeof path)) {
        *status = ntl::sysErr(TL_DEV_STATUS, ENAMETOOLONG);
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        *status = ntl::sysErr(TL_DEV_STATUS, errno);
        return -1;
    }
    return static_cast<long>(st.st_rdev);
}

}  // extern "C"

namespace ntl {

char* strcpy_new(char* dst, const char* src) {
    if (!dst) return nullptr;
    if (!src) {
        *dst = '\0';
        return dst;
    }
    return strcpy(dst, src);
}

char* strcat_new(char* dst, const char* src) {
    if (!dst || !src) return nullptr;
    return strcat(dst, src);
}

gid_t facilityGroup() {
    struct group grp;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r(NTL_GROUP, &grp, buf, sizeof buf, &found) != 0 || !found) return static_cast<gid_t>(-1);
    return found->gr_gid;
}

qzipc::Expect facilityObject(qzipc::Kind kind, size_t size) {
    qzipc::Expect e{kind, NTL_IPC_MODE};
    e.group = facilityGroup();
    e.owner = 0;
    e.size = size;
    return e;
}

namespace {

// The maker of an object, or -1 with errno.
long makerOf(int id, bool shm) {
    ipc_perm perm{};
    if (!qzipc::permissions(id, shm ? qzipc::Kind::shm : qzipc::Kind::sem, &perm)) return -1;
    return static_cast<long>(perm.cuid);
}

// Whether id is of a port's kind, made and owned by maker.
bool portKind(int id, bool shm, uid_t maker) {
    // The smallest port holds its header block and one block of records.
    qzipc::Expect e = facilityObject(shm ? qzipc::Kind::shm : qzipc::Kind::sem, shm ? 2 * NTL_LOG_BLOCK_SIZE : 2);
    e.owner = maker;
    return qzipc::isExpected(id, e);
}

}  // namespace

namespace {

// A port of root's reader: the smallest port holds its header block and one
// block of records.
qzipc::Expect rootPort(bool shm) {
    return facilityObject(shm ? qzipc::Kind::shm : qzipc::Kind::sem, shm ? 2 * NTL_LOG_BLOCK_SIZE : 2);
}

// The record of slot's port object: the live port's, or the one root
// deleted while its reader was attached.
std::string portRecord(int slot, bool shm, bool deleted = false) {
    return std::string(NTL_PORT_RECORD) + std::to_string(slot) + (deleted ? ".deleted" : "") + (shm ? ".shm" : ".sem");
}

// The record of slot's own ring, root's alone.
std::string ownRecord(int slot, bool deleted = false) {
    return std::string(NTL_PORT_RECORD) + std::to_string(slot) + (deleted ? ".deleted" : "") + ".own.shm";
}

PortIds recordedIds(int slot, bool deleted) {
    return PortIds{qzipc::findOwned(portRecord(slot, true, deleted).c_str(), rootPort(true)),
                   qzipc::findOwned(portRecord(slot, false, deleted).c_str(), rootPort(false)),
                   qzipc::findOwned(ownRecord(slot, deleted).c_str(), ownRingObject())};
}

}  // namespace

qzipc::Expect ownRingObject() {
    qzipc::Expect e{qzipc::Kind::shm, 0600};
    e.owner = 0;
    e.size = 2 * NTL_LOG_BLOCK_SIZE;
    return e;
}

qzipc::Expect ownSettingsObject() {
    qzipc::Expect e{qzipc::Kind::shm, 0600};
    e.owner = 0;
    e.size = sizeof(OwnSettings);
    return e;
}

bool makeOwnSettings(err_num* status) {
    removeOwnSettings();
    const int id = qzipc::makeFresh(kOwnSettingsRecord, ownSettingsObject());
    void* p = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) {
        *status = sysErr(TL_SHM_CREATE, errno);
        return false;
    }
    auto* o = static_cast<OwnSettings*>(p);
    memset(o, 0, sizeof *o);
    __atomic_store_n(&o->magic, kOwnSettingsMagic, __ATOMIC_RELEASE);
    shmdt(p);
    return true;
}

void removeOwnSettings() {
    const int id = qzipc::findOwned(kOwnSettingsRecord, ownSettingsObject());
    void* p = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (p != reinterpret_cast<void*>(-1)) {
        __atomic_store_n(&static_cast<OwnSettings*>(p)->retired, 1u, __ATOMIC_RELEASE);
        shmdt(p);
    }
    qzipc::removeOwned(kOwnSettingsRecord, ownSettingsObject());
}

namespace {

OwnSettings* attachSettings() {
    const int id = qzipc::findOwned(kOwnSettingsRecord, ownSettingsObject());
    void* p = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) return nullptr;
    auto* o = static_cast<OwnSettings*>(p);
    if (__atomic_load_n(&o->magic, __ATOMIC_ACQUIRE) != kOwnSettingsMagic || o->retired) {
        shmdt(p);
        return nullptr;
    }
    return o;
}

}  // namespace

OwnSettingsTurn::OwnSettingsTurn() {
    if (isSuperuser()) s_ = attachSettings();
}

OwnSettingsTurn::~OwnSettingsTurn() {
    if (s_) shmdt(s_);
}

OwnSettings* attachOwnSettings() { return isSuperuser() ? attachSettings() : nullptr; }

int createOwnRing(int size, int ringSize, bool log, err_num* status) {
    qzipc::Expect e = ownRingObject();
    e.size = static_cast<size_t>(ringSize > size ? ringSize : size);
    const int id = qzipc::makeUnkeyed(e);
    if (id < 0) {
        *status = sysErr(TL_SHM_CREATE, errno);
        return -1;
    }
    if (init_seg_hdr(id, log ? 1 : 0, status) != 0) {
        shmctl(id, IPC_RMID, nullptr);
        return -1;
    }
    // Root's records stay within what the port itself takes.
    void* p = shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) {
        *status = sysErr(TL_SHM_ATTACH, errno);
        shmctl(id, IPC_RMID, nullptr);
        return -1;
    }
    const int block = log ? NTL_LOG_BLOCK_SIZE : NTL_TRACE_BLOCK_SIZE;
    const int portMax = (block - NTL_BLOCK_HDR_SIZE) * (size / block - 1) - NTL_MSG_HDR_SIZE;
    __atomic_store_n(&reinterpret_cast<RingSync*>(static_cast<char*>(p) + kRingSyncOffset)->spare,
                     static_cast<uint32_t>(portMax), __ATOMIC_RELEASE);
    shmdt(p);
    return id;
}

int ownRingOf(int slot) { return qzipc::findOwned(ownRecord(slot).c_str(), ownRingObject()); }

void retireOwnRing(int shmid) {
    if (shmid < 0 || !qzipc::isExpected(shmid, ownRingObject())) return;
    void* p = shmat(shmid, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) return;
    __atomic_fetch_or(reinterpret_cast<unsigned*>(&static_cast<seg_hdr_type*>(p)->flags), 1u, __ATOMIC_RELEASE);
    // Root's reader sleeps on this ring's flag: it wakes to the stop.
    wakeOwnReader(p);
    shmdt(p);
}

PortIds portIds(int slot, const tl_port_type& entry) {
    if (isSuperuser()) return recordedIds(slot, false);
    return PortIds{entry.port_shmid, entry.port_semid};
}

bool recordRootPort(int slot, const PortIds& ids, err_num* status) {
    const bool shm = qzipc::recordObject(portRecord(slot, true).c_str(), ids.shmid, rootPort(true));
    const bool sem = shm && qzipc::recordObject(portRecord(slot, false).c_str(), ids.semid, rootPort(false));
    const bool own =
        sem && (ids.ownShmid < 0 || qzipc::recordObject(ownRecord(slot).c_str(), ids.ownShmid, ownRingObject()));
    if (own) return true;
    *status = sysErr(TL_FOPEN, errno);
    if (!shm || !qzipc::removeIfNamed(portRecord(slot, true).c_str(), ids.shmid, rootPort(true)))
        shmctl(ids.shmid, IPC_RMID, nullptr);
    if (!sem || !qzipc::removeIfNamed(portRecord(slot, false).c_str(), ids.semid, rootPort(false)))
        semctl(ids.semid, 0, IPC_RMID);
    if (ids.ownShmid >= 0) shmctl(ids.ownShmid, IPC_RMID, nullptr);
    return false;
}

void markRootPortDeleted(int slot, const PortIds& ids) {
    // Root's writers let go of the own ring first: they find it by its record.
    retireOwnRing(ids.ownShmid);
    qzipc::renameIfNamed(ownRecord(slot).c_str(), ownRecord(slot, true).c_str(), ids.ownShmid, ownRingObject());
    qzipc::renameIfNamed(portRecord(slot, true).c_str(), portRecord(slot, true, true).c_str(), ids.shmid,
                         rootPort(true));
    qzipc::renameIfNamed(portRecord(slot, false).c_str(), portRecord(slot, false, true).c_str(), ids.semid,
                         rootPort(false));
}

bool rootPortLive(int slot, const PortIds& ids) { return ids.shmid >= 0 && recordedIds(slot, false) == ids; }

bool removeRootPort(int slot, err_num* status) {
    bool ok = true;
    for (bool deleted : {false, true}) {
        retireOwnRing(qzipc::findOwned(ownRecord(slot, deleted).c_str(), ownRingObject()));
        if (!qzipc::removeOwned(ownRecord(slot, deleted).c_str(), ownRingObject())) {
            *status = sysErr(TL_SHM_REMOVE, errno);
            ok = false;
        }
        if (!qzipc::removeOwned(portRecord(slot, true, deleted).c_str(), rootPort(true))) {
            *status = sysErr(TL_SHM_REMOVE, errno);
            ok = false;
        }
        if (!qzipc::removeOwned(portRecord(slot, false, deleted).c_str(), rootPort(false))) {
            *status = sysErr(TL_SEM_REMOVE, errno);
            ok = false;
        }
    }
    return ok;
}

bool releasePort(int slot, const tl_port_type& entry, err_num* status) {
    if (isSuperuser()) return removeRootPort(slot, status);
    return tl_rel_port(entry.port_shmid, entry.port_semid, status) == 0;
}

void releaseOwnPort(int slot, const PortIds& ids) {
    if (!isSuperuser()) {
        err_num ignored = 0;
        tl_rel_port(ids.shmid, ids.semid, &ignored);
        return;
    }
    for (bool deleted : {false, true}) {
        if (ids.ownShmid >= 0 && qzipc::findOwned(ownRecord(slot, deleted).c_str(), ownRingObject()) == ids.ownShmid) {
            retireOwnRing(ids.ownShmid);
            qzipc::removeIfNamed(ownRecord(slot, deleted).c_str(), ids.ownShmid, ownRingObject());
        }
        qzipc::removeIfNamed(portRecord(slot, true, deleted).c_str(), ids.shmid, rootPort(true));
        qzipc::removeIfNamed(portRecord(slot, false, deleted).c_str(), ids.semid, rootPort(false));
    }
}

bool portObjectsUsable(const PortIds& ids) {
    const long shmMaker = makerOf(ids.shmid, true);
    const long semMaker = makerOf(ids.semid, false);
    return shmMaker >= 0 && semMaker >= 0 && portKind(ids.shmid, true, static_cast<uid_t>(shmMaker)) &&
           portKind(ids.semid, false, static_cast<uid_t>(semMaker));
}

PortObject portObject(int id, bool shm) {
    const long maker = makerOf(id, shm);
    if (maker < 0) return errno == EINVAL || errno == EIDRM ? PortObject::gone : PortObject::foreign;
    if (!isSuperuser() && static_cast<uid_t>(maker) != geteuid()) return PortObject::foreign;
    return portKind(id, shm, static_cast<uid_t>(maker)) ? PortObject::port : PortObject::foreign;
}

int attachTable(tl_ctl_tbl_type** tbl, int* shmid, err_num* status) {
    // Only the table root recorded is the facility's: a segment anyone else
    // made names whatever ids its maker chose, and is as no table at all. A
    // process outside the group is refused with EACCES.
    const int id = qzipc::findOwned(NTL_TABLE_RECORD, tableObject(qzipc::Kind::shm));
    if (id == -1) {
        *status = sysErr(TL_SHM_GET, errno);
        return -1;
    }
    void* p = nullptr;
    if (tl_shmat(id, &p, 0, status) != 0) return -1;
    *tbl = static_cast<tl_ctl_tbl_type*>(p);
    *shmid = id;
    return 0;
}

TableTurn::TableTurn(err_num* status) : TableTurn(tableSem(), status) {
    // The set went while we waited on it: another process of root's put a
    // set of its own in its place (or the facility was removed). The set
    // root's record names now is taken in turn, as the one found first.
    for (int again = 0; !held_ && semid_ >= 0 && again < 4 && ((*status & 0xFFFF) == EIDRM || (*status & 0xFFFF) == EINVAL);
         ++again) {
        const int now = tableSem();
        if (now < 0 || now == semid_) return;
        semid_ = now;
        *status = 0;
        if (semid_ == g_keptSet.load()) {
            held_ = kept_ = true;
            return;
        }
        held_ = p_sem(semid_, 0, status) == 0;
    }
    if (held_ || !isSuperuser() || semid_ < 0 || (*status & 0xFFFF) != EAGAIN) return;
    // Held past the bound: a set of root's own, taken before it is recorded.
    bool made = false;
    const int fresh = qzipc::replaceIfNamed(NTL_TABLE_SEM_RECORD, semid_, tableObject(qzipc::Kind::sem), [&](int id) {
        unsigned short init[2] = {1, 1};
        made = semctl(id, 0, SETALL, init) == 0 && semop1(id, 0, -1, SEM_UNDO | IPC_NOWAIT) == 0;
        return made;
    });
    if (fresh < 0) {
        *status = sysErr(TL_SEM_P, errno);
        return;
    }
    semid_ = fresh;
    if (!made) {
        // Another process of root's replaced it first: its set, in turn.
        held_ = p_sem(semid_, 0, status) == 0;
        return;
    }
    *status = 0;
    held_ = kept_ = true;
    g_keptSet.store(fresh);
    if (!g_keptTold.exchange(true)) {
        char line[200];
        const int n = snprintf(line, sizeof line,
                               "trace facility: the table's semaphore was held by another process for %d ms; root "
                               "made a new one\n",
                               kSemWaitMs);
        if (n > 0 && write(2, line, static_cast<size_t>(n)) < 0) {
            // Nowhere to say it: the new set serves all the same.
        }
    }
}

TableTurn::TableTurn(int semid, err_num* status) : semid_(semid) {
    if (semid_ < 0) {
        *status = sysErr(TL_SEM_P, EINVAL);
        return;
    }
    if (semid_ == g_keptSet.load()) {
        held_ = kept_ = true;
        return;
    }
    held_ = p_sem(semid_, 0, status) == 0;
}

int TableTurn::release(err_num* status) {
    if (!held_) return 0;
    held_ = false;
    if (kept_) return 0;
    return v_sem(semid_, 0, status);
}

TableTurn::~TableTurn() {
    err_num ignored = 0;
    release(&ignored);
}

void forgetKeptSet() {
    g_keptSet.store(-1);
    g_keptTold.store(false);
}

bool validateRing(void* seg, int shmid, const tl_port_type& port, Ring* ring) {
    struct shmid_ds ds;
    if (shmctl(shmid, IPC_STAT, &ds) != 0) return false;
    const seg_hdr_type* h = static_cast<const seg_hdr_type*>(seg);
    // Read each field once: another process may be changing them.
    int bs = h->block_size;
    int n = h->total_block_num;
    int tds = h->total_data_size;
    int mm = h->max_msgsize;
    size_t segsz = ds.shm_segsz;
    if (port.port_size <= 0 || static_cast<size_t>(port.port_size) > segsz) return false;
    int want_bs = port.flags.tl_bit ? NTL_LOG_BLOCK_SIZE : NTL_TRACE_BLOCK_SIZE;
    if (bs != want_bs || n < 1 || n != port.port_size / bs - 1) return false;
    if (tds != bs * n || mm != (bs - NTL_BLOCK_HDR_SIZE) * n - NTL_MSG_HDR_SIZE || mm <= 0) return false;
    if (static_cast<size_t>(bs) * (static_cast<size_t>(n) + 1) > segsz) return false;
    ring->seg = static_cast<char*>(seg);
    ring->hdr = static_cast<seg_hdr_type*>(seg);
    ring->blockSize = bs;
    ring->blocks = n;
    ring->maxMsg = mm;
    ring->ringMax = mm;
    return true;
}

bool openOwnRing(void* seg, int shmid, Ring* ring) {
    struct shmid_ds ds;
    if (shmctl(shmid, IPC_STAT, &ds) != 0 || ds.shm_segsz > 0x7fffffff) return false;
    tl_port_type geometry{};
    geometry.port_size = static_cast<int>(ds.shm_segsz);
    geometry.flags.tl_bit = static_cast<const seg_hdr_type*>(seg)->block_size == NTL_LOG_BLOCK_SIZE ? 1 : 0;
    geometry.port_shmid = shmid;
    if (!openRing(seg, shmid, geometry, ring)) return false;
    // The largest record of the port the ring stands beside, as root wrote
    // it at the ring's making (a ring of an earlier build of this one's
    // geometry leaves it 0: the ring's own).
    const uint32_t portMax = __atomic_load_n(&ring->sync->spare, __ATOMIC_ACQUIRE);
    if (portMax > 0 && portMax < static_cast<uint32_t>(ring->maxMsg)) ring->maxMsg = static_cast<int>(portMax);
    return true;
}

}  // namespace ntl
