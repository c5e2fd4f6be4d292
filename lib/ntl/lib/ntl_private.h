// What the parts of libnettrace share among themselves.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "ntl.h"
#include "qzownedipc.h"

extern "C" {
// Steps of ntl_create, ntl_bind and ntl_unbind, exported under these names.
int create_port(int size, int* shmid, err_num* status);
int create_semaphores(int* semid, err_num* status);
int init_seg_hdr(int shmid, int log_port, err_num* status);
int update_port_info(tl_ctl_tbl_type* tbl, int log_port, int shmid, int semid, int size,
                     int* portnum, err_num* status);
void create_free_resources(tl_ctl_tbl_type* tbl, int shmid, int semid);
int check_bind_parm(int portnum, int subsystemid, tl_bind_type flags, err_num* status);
int add_subsys_entry(tl_ctl_tbl_type* tbl, int portnum, int tbl_index, tl_bind_type flags,
                     err_num* status);
int check_unbind_parm(int portnum, int subsystemid, tl_unbind_type flags, err_num* status);
int delete_subsys_entry(tl_ctl_tbl_type* tbl, int portnum, int tbl_index, err_num* status);
}

namespace ntl {

// Own copies of the base library's null-safe helpers: libnettrace links
// nothing of the system. Hidden so that they never stand in for libqz's.
__attribute__((visibility("hidden"))) char* strcpy_new(char* dst, const char* src);
__attribute__((visibility("hidden"))) char* strcat_new(char* dst, const char* src);

inline err_num sysErr(int number, int err) { return tlerr_encode(TLERR_SYSTEM, TLERR(number), err); }
inline err_num libErr(int number) { return tlerr_encode(0, TLERR(number), 0); }
inline bool isSuperuser();

// This process has just made the control table: its writers look for it at
// their next call rather than trusting an earlier "none", and so do those of
// every other process (the generation word moves on).
void tableMade();

// The generation word of the control table (NTL_GEN_RECORD), attached
// read-only and made when missing; null when this process cannot have it
// (outside the facility's group, or no record of root's). Attached once and kept.
const volatile uint32_t* tableGeneration();
// Moves the generation word on: for the maker of the table.
void bumpTableGeneration();

// The group that owns the facility's IPC objects, or -1 when the station has
// no such group (the objects then keep the creator's group).
gid_t facilityGroup();

// The table's semaphore set as root's record gives it (get_tbl_semid), or
// -1: the semaphore operations then fail as on a removed set.
inline int tableSem() {
    err_num ignored = 0;
    return get_tbl_semid(&ignored);
}

// The control table as root's record names it, attached; its id in *shmid.
// -1 with *status set.
int attachTable(tl_ctl_tbl_type** tbl, int* shmid, err_num* status);

// How long a P on a semaphore waits before it gives up: the group may hold
// the facility's semaphores, and no process of the facility's waits for ever
// on what another user can keep.
constexpr int kSemWaitMs = 1000;

// One turn on semaphore 0 of the table's set: P when made, V on the very same
// set when released, whatever the record names by then. Made without a set,
// on the set root's record names now. A root process that finds that set
// held past the bound makes a new one, takes it before anybody can find it,
// records it in place of the held one and keeps it to its end (saying so
// once on its standard error): root's start and stop finish whatever a
// member holds.
class TableTurn {
public:
    explicit TableTurn(err_num* status);
    TableTurn(int semid, err_num* status);
    ~TableTurn();
    TableTurn(const TableTurn&) = delete;
    TableTurn& operator=(const TableTurn&) = delete;
    bool held() const { return held_; }
    int semid() const { return semid_; }
    // The V; 0, or -1 with *status set. Once.
    int release(err_num* status);

private:
    int semid_ = -1;
    bool held_ = false;
    bool kept_ = false;
};
// A set this process took over as above is no longer the facility's: the
// facility was made anew or removed.
void forgetKeptSet();

// What the facility's object of the kind is: root's, of the facility's
// group and mode, of size bytes (shm) or size semaphores.
qzipc::Expect facilityObject(qzipc::Kind kind, size_t size);
inline qzipc::Expect tableObject(qzipc::Kind kind) {
    return facilityObject(kind, kind == qzipc::Kind::shm ? NTL_TBL_SIZE : 2);
}

// A port's two objects, and for a port of root's reader the ring that root's
// processes alone write (own): a segment of root's, closed to the group, beside
// the group's ring and read by the same reader, so that nothing a member
// writes is on the way of root's records or in their counts.
struct PortIds {
    int shmid = -1;
    int semid = -1;
    int ownShmid = -1;
    bool operator==(const PortIds& o) const {
        return shmid == o.shmid && semid == o.semid && ownShmid == o.ownShmid;
    }
};

// Root's own settings of the subsystems: what root's calls set in the
// control table (bound, enabled, kind, class and port of each subsystem),
// set by root's calls alone in a segment closed to everybody else, and what
// root's writers take for whether a record is wanted and where it goes. The
// table's words are the group's to write; a member's change of them never
// reaches root's records. Made by ntl_init, recorded as NTL_OWN_SETTINGS,
// let go (retired) and removed by tl_clean.
struct OwnSettings {
    uint32_t magic;
    uint32_t retired;
    tl_subsys_entry_type tr[NTL_MAX_SUBSYS];
    tl_subsys_entry_type log[NTL_MAX_SUBSYS];
    tl_subsys_entry_type* of(bool isLog) { return isLog ? log : tr; }
};
constexpr const char* kOwnSettingsRecord = "ntl.settings.own";
constexpr uint32_t kOwnSettingsMagic = 0x4e544c53;  // "NTLS"
qzipc::Expect ownSettingsObject();
// For root's ntl_init: makes and records the settings anew (every subsystem
// unbound); false with *status set.
bool makeOwnSettings(err_num* status);
// For root's tl_clean: marks them let go and removes them.
void removeOwnSettings();
// Root's settings attached for one change by a root process, or none (for
// anybody else, or when there are none); detached at the end of the scope.
class OwnSettingsTurn {
public:
    OwnSettingsTurn();
    ~OwnSettingsTurn();
    OwnSettingsTurn(const OwnSettingsTurn&) = delete;
    OwnSettingsTurn& operator=(const OwnSettingsTurn&) = delete;
    // The subsystem table of the kind, or null.
    tl_subsys_entry_type* table(bool isLog) { return s_ ? s_->of(isLog) : nullptr; }

private:
    OwnSettings* s_ = nullptr;
};
// For root's writers: the settings attached and kept, or null.
OwnSettings* attachOwnSettings();

// What root's own ring of a port is: root's, closed to everybody else, of a
// port's size at least.
qzipc::Expect ownRingObject();
// Makes root's own ring of a port of size bytes, of ringSize bytes when that
// is more, with the segment header and lock of a fresh port; root's records
// in it are held to the port's largest record. -1 with *status set.
int createOwnRing(int size, int ringSize, bool log, err_num* status);
// Root's ring beside a port is of this size, or of the port's when that is
// more, whatever size the port was asked for (the station's log port is
// asked at 8 KB): root's processes write bursts of thousands of records a
// second, which a ring of 8 KB holds for a few milliseconds of a loaded
// reader's time.
constexpr int kOwnRingBytes = 128 * 1024;
// The own ring root recorded for slot, or -1: what root's writers and
// reader find it by, never an id of the table's.
int ownRingOf(int slot);
// Marks root's own ring shmid as let go (its header's stop bit, which only
// root writes): root's writers that keep it attached look for the slot's
// ring afresh at their next record.
void retireOwnRing(int shmid);

// What an id kept in the table names for this process.
enum class PortObject {
    port,    // a port's object made and owned by one user (this one, unless the caller is root), of the facility's group, mode and a port's size
    gone,    // no object at that id
    foreign  // something else, never to be touched on the table's word
};
PortObject portObject(int id, bool shm);

// The ids a process acts on for the port in slot: root's, from its own record
// of the port its reader made (the entry's ids are the group's to write),
// -1 for each that is not recorded or no longer the port's; anybody
// else's, the entry's.
PortIds portIds(int slot, const tl_port_type& entry);
// Root's record of the port its reader made in slot (NTL_PORT_RECORD):
// written by ntl_create in a root process. Without every one of its records
// the port is none of root's (its stop could not find it, root's writers
// would not find root's ring): false with *status set (TL_FOPEN and the
// errno), the records written removed with their objects and every other
// object of ids removed.
bool recordRootPort(int slot, const PortIds& ids, err_num* status);
// Root deleted the port in slot while a reader was attached: its record
// moves aside, so that the reader, which takes a stop from root's records
// alone, sees the deletion, and the objects stay recorded for the stop.
void markRootPortDeleted(int slot, const PortIds& ids);
// Whether root's record still names ids as the live port of slot.
bool rootPortLive(int slot, const PortIds& ids);
// Removes the objects root recorded for slot, deleted or not, and their
// records; false with *status set when an object could not be removed.
bool removeRootPort(int slot, err_num* status);
// A deleted port's objects released: root's by its records of slot
// (removeRootPort), anybody else's by the entry's ids when it made them.
bool releasePort(int slot, const tl_port_type& entry, err_num* status);
// A reader lets go of the port it attached: root removes the objects ids
// names while a record of slot still names them (each in one turn of the
// makers' lock), anybody else the ones it made.
void releaseOwnPort(int slot, const PortIds& ids);
// Whether both ids of a port entry name a port's objects, whoever of the
// facility's users made them: for writing and reading records through them.
bool portObjectsUsable(const PortIds& ids);
inline bool portObjectsUsable(const tl_port_type& port) { return portObjectsUsable(PortIds{port.port_shmid, port.port_semid}); }

// Whether a process that found no generation word should look for the table
// again: the word has appeared since (root made it). Asks the kernel only
// while the word was missing at the last look and this process is one of the
// facility's users.
bool generationAppeared();

// What writers and the reader of a port share besides the ring: the lock of
// the ring and the reader's "about to sleep" flag. It lives in the spare
// bytes between the segment header and the first block (the block area
// starts one block size into the segment), so the ring's layout is kept.
// The flag has a cache line of its own: every writer reads it after each
// record, and beside the lock it would move the lock's line between the
// writers once more per record; alone it stays shared until the reader sleeps.
// Every user of the facility may attach a port's segment and write any of
// these bytes, so nothing here is ever taken for an address: the lock is a
// word that names its holder's thread (and kLockWaiters while somebody
// sleeps on it), and no holder keeps a taker waiting past a bound. What
// writers gave up on a lock held too long is counted beside the lock
// (lostRecords, lostBytes) without taking it, and moved into the ring's drop
// counts by the next holder, which the marks tell: that a writer waited its
// whole wait out (the next ones then do not wait until somebody has had the
// lock), and that records were given up and counted. The lock's word and the
// counts keep the places they had when a larger lock stood here.
struct RingSync {
    uint32_t magic;
    uint32_t spare;                      // root's own ring: its port's largest record
    uint32_t lock;                       // the holder's thread id | kLockWaiters; 0 when free
    uint32_t lockStart;                  // the holder's start time, taken with the lock in one step
    unsigned char spareOfLock[32];       // the rest of the bytes a larger lock took
    uint32_t lostRecords;                // records given up, not yet in dropped_events
    uint32_t lostBytes;                  // their bytes, not yet in dropped_data
    uint32_t marks;                      // kOverheld, kLostToCount
    alignas(64) uint32_t readerWaiting;  // set by the reader before it sleeps on semaphore 1
};
constexpr uint32_t kLockWaiters = 0x80000000;  // a taker sleeps, or is about to, on the lock's word
constexpr uint32_t kLockHolder = 0x3fffffff;   // the holder's thread id in the lock's word
constexpr uint32_t kOverheld = 1;     // a writer waited its whole wait out
constexpr uint32_t kLostToCount = 2;  // lostRecords holds records to count
constexpr size_t kRingSyncOffset = 64;
// Says which lock the segment's words are: a library that takes the ring
// another way does not take this segment's.
constexpr uint32_t kRingSyncMagic = 0x4e544c57;  // "NTLW"
static_assert(kRingSyncOffset + sizeof(RingSync) <= NTL_LOG_BLOCK_SIZE, "ring sync fits before the blocks");
static_assert(kRingSyncOffset % 64 == 0, "the flag's line is a line of the segment");
static_assert(offsetof(RingSync, lock) == 8 && offsetof(RingSync, lockStart) == 12 && offsetof(RingSync, lostRecords) == 48 &&
                  offsetof(RingSync, marks) == 56 && offsetof(RingSync, readerWaiting) == 64,
              "the lock, the counts and the flag stay where every user of a segment finds them");

// How long a writer waits for a ring's lock that another process holds
// before it gives its record up and counts it dropped: many times what a
// record takes to write, far less than a log line may keep its caller.
constexpr long kRingWaitNs = 250 * 1000;
// A lock that changes hands while a writer waits (in use, not kept), or a
// holder that is running or waiting for a CPU, as a writer preempted in the
// middle of its record is, is waited for up to this in all.
constexpr long kRingWorkWaitNs = 100 * 1000 * 1000;
// The reader waits for the lock in turns of this length and looks between
// them whether it is asked to stop.
constexpr long kReadTurnNs = 20 * 1000 * 1000;

// The ring of a port, validated: every index computed from it stays inside
// the attached segment whatever the shared counters hold.
struct Ring {
    char* seg = nullptr;
    seg_hdr_type* hdr = nullptr;
    RingSync* sync = nullptr;
    int blockSize = 0;
    int blocks = 0;  // total_block_num
    int maxMsg = 0;  // the largest record taken (root's ring: its port's, which may be less than its own)
    int ringMax = 0;  // the largest record as the header says it

    block_hdr_type* block(int counter) const {
        unsigned i = static_cast<unsigned>(counter) % static_cast<unsigned>(blocks);
        return reinterpret_cast<block_hdr_type*>(seg + static_cast<size_t>(blockSize) * (1 + i));
    }
    char* payload(block_hdr_type* b) const { return reinterpret_cast<char*>(b) + NTL_BLOCK_HDR_SIZE; }
    // A block's data_size as far as it can be trusted.
    int dataSize(const block_hdr_type* b) const {
        int n = b->data_size;
        return n < 0 ? 0 : n > blockSize - NTL_BLOCK_HDR_SIZE ? blockSize - NTL_BLOCK_HDR_SIZE : n;
    }
};

// Checks the header of the attached port segment shmid against the segment's
// real size and the port entry's size; fills ring when the geometry holds.
bool validateRing(void* seg, int shmid, const tl_port_type& port, Ring* ring);

// ---- the ring's lock and the reader's wake-up (ntl_ring.cpp) ----

// Makes the lock and flag of a fresh segment.
bool initRingSync(void* seg);
// validateRing, and the segment must carry a lock made by initRingSync.
bool openRing(void* seg, int shmid, const tl_port_type& port, Ring* ring);
// openRing for root's own ring of a port, whose geometry is its own.
bool openOwnRing(void* seg, int shmid, Ring* ring);
// True while the segment header still describes the ring as it was
// validated; a writer that keeps the segment attached checks it per record.
bool ringIntact(const Ring& ring);
// Takes the ring's lock: no system call unless another process holds it
// for longer than a record takes to write. A holder that died mid-record
// leaves the record marked corrupt; a taker that waited its wait out and
// finds the thread the word names gone takes the ring over as it is. A
// writer waits kRingWaitNs (up to kRingWorkWaitNs while the lock changes
// hands or its holder is at work on a CPU), and not at all while a writer
// waited its whole wait out (kOverheld) and nobody has had the lock since;
// the reader waits one turn of kReadTurnNs. 0, the word ringBusy knows, or
// another error word.
// Root's writers on root's own ring (ownWriter) wait on while its holder is
// at work (running, waiting for a CPU or a page), take it over from one that
// is gone, and give a record up only to a holder that makes no progress
// (stopped or asleep on two looks kRingWaitNs apart, the lock in the same
// hands): a writer of root's holds it for a record's time, so a running
// holder lets go soon. kOwnWaitNs bounds even that.
// Root's reader with root's own ring beside the group's waits for the
// group's lock in short turns (readerGlance, kReadGlanceNs) and looks at
// root's ring between them: root's ring holds a few milliseconds of root's
// records, and members that take the group's lock all the time must not
// keep the reader from it for longer.
enum class RingWait { writer, ownWriter, readerTurn, readerGlance };
constexpr long kReadGlanceNs = 2 * kRingWaitNs;
constexpr long kOwnWaitNs = 10L * 1000 * 1000 * 1000;
err_num lockRing(const Ring& ring, RingWait wait = RingWait::writer);
void unlockRing(const Ring& ring);
// Whether lockRing's word says that the lock was held past the wait.
bool ringBusy(err_num w);
// Counts a record of bytes that a writer gave up without the lock; the next
// holder moves it into the ring's drop counts.
void countLost(const Ring& ring, long bytes);
// The records given up and not yet moved into dropped_events: what the
// ring has dropped in all is that and dropped_events.
int lostNotCounted(const void* seg);
// After a record was added and the lock released: wakes the reader only
// when it said it is going to sleep, through the ring's flag (own: root's own
// ring, whose flag alone root's reader sleeps on) and for the group's ring
// through port semaphore 1 as well. 0 or an error word.
err_num wakeReader(const Ring& ring, int semid, bool own = false);
// Ends a sleep of root's reader on root's own ring attached at seg: for
// root's stop and the reader's own wake.
void wakeOwnReader(void* seg);
// The reader's wait for a record: flags that it sleeps, then sleeps on port
// semaphore 1 unless a record arrived meanwhile. 0 or an error word. With
// root's own ring beside the group's (own), it sleeps on the flags of both
// rings instead, at most kOwnPollMs: a wake of root's writers is one that
// no member can reach or take.
err_num waitForRecord(const Ring& ring, int semid, const Ring* own = nullptr);
constexpr long kOwnPollMs = 100;

// What this process's reader attached in ntl_attach and holds until
// ntl_detach or the facility's end: the table and its set, the port's slot
// and objects. Its reads, its detach and its note of its pid act on these
// alone, never on what the records or the table name later.
struct Attachment {
    tl_ctl_tbl_type* tbl = nullptr;
    int tableShm = -1;
    int tableSem = -1;
    int port = -1;
    PortIds ids;
    bool root = false;  // a stop is root's records' word alone
    void* seg = nullptr;  // the port's segment
    Ring ring;
    void* ownSeg = nullptr;  // root's own ring of the port, for root's reader
    Ring ownRing;
    bool ownRefused = false;  // root recorded an own ring that cannot be read
    const Ring* locked = nullptr;  // the ring whose lock the reader holds
};
Attachment& attachment();
// Lets go of what the attachment holds (the ring's lock, the segments), and
// forgets it.
void dropAttachment();

// True when the word is a system error whose errno says "permission denied":
// the process is not one of the facility's users.
inline bool isAccessRefusal(err_num w) {
    return (static_cast<unsigned>(w) & TLERR_TYPE_MASK) == TLERR_SYSTEM &&
           (w & 0xFFFF) == 13 /* EACCES */;
}

}  // namespace ntl

#include <unistd.h>
inline bool ntl::isSuperuser() { return getuid() == 0; }
