// What the parts of libnettrace share among themselves.
#pragma once

#include <stddef.h>
#include <string.h>

#include "ntl.h"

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

// The group that owns the facility's IPC objects, or -1 when the station has
// no such group (the objects then keep the creator's group).
gid_t facilityGroup();
// Gives a freshly created segment or semaphore set the facility's group and
// mode; shm selects the kind of object.
void restrictIpcObject(int id, bool shm);

// The lock of a port's ring: a word in the spare bytes right after the
// segment header, so that taking it brings the counters it guards along in
// the same cache line. 0 when free, else the holder's thread id, with the top
// bit set when somebody may be sleeping for it.
constexpr size_t kRingLockOffset = 44;
static_assert(kRingLockOffset >= sizeof(seg_hdr_type) && kRingLockOffset % 4 == 0, "the lock follows the header");

// What writers and the reader of a port share besides the ring and its lock:
// the reader's "about to sleep" flag. It lives in the spare bytes between the
// segment header and the first block (the block area starts one block size
// into the segment), so the ring's layout is kept.
struct RingSync {
    uint32_t magic;
    uint32_t readerWaiting;  // set by the reader before it sleeps on semaphore 1
};
constexpr size_t kRingSyncOffset = 64;
// Segments of the earlier lock (a mutex in this area) have another mark, so
// that a process of either kind refuses the other's rather than write
// beside it unguarded.
constexpr uint32_t kRingSyncMagic = 0x4e544c32;  // "NTL2"
static_assert(kRingSyncOffset + sizeof(RingSync) <= NTL_LOG_BLOCK_SIZE, "ring sync fits before the blocks");
static_assert(sizeof(block_hdr_type) == sizeof(uint64_t) && offsetof(block_hdr_type, flags) == 4,
              "a block header is one word: size, then flags");

// The ring of a port, validated: every index computed from it stays inside
// the attached segment whatever the shared counters hold.
struct Ring {
    char* seg = nullptr;
    seg_hdr_type* hdr = nullptr;
    RingSync* sync = nullptr;
    uint32_t* lock = nullptr;
    int blockSize = 0;
    int blocks = 0;  // total_block_num
    int maxMsg = 0;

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
// True while the segment header still describes the ring as it was
// validated; a writer that keeps the segment attached checks it per record.
bool ringIntact(const Ring& ring);
// Takes the ring's lock: no system call unless another process holds it. A
// holder that died mid-record leaves the record marked corrupt; the ring is
// taken over as it is. 0 or an error word.
err_num lockRing(const Ring& ring);
void unlockRing(const Ring& ring);
// After a record was added and the lock released: wakes the reader through
// port semaphore 1 only when it said it is going to sleep. 0 or an error word.
err_num wakeReader(const Ring& ring, int semid);
// The reader's wait for a record: flags that it sleeps, then sleeps on port
// semaphore 1 unless a record arrived meanwhile. 0 or an error word.
err_num waitForRecord(const Ring& ring, int semid);

// ---- records filled outside the lock (ntl_ring.cpp) ----
//
// A writer holds the lock only to take its record's blocks: the counters,
// the accounting and every block header are set as the record would leave
// them. It copies the record in after releasing the lock. Until it is done
// the record's first block (marked corrupt, as during any write) names the
// writer where its size and the flag bits above the three defined ones go:
// data_size holds minus the thread id, the spare bits part of the thread's
// start time. Nobody else writes a block so marked, and the reader waits for
// it instead of skipping it as damaged. The block header is one aligned
// 64-bit word, so the real size and flags come back in one store.

// The number of blocks a record of total data bytes fills.
int blocksFor(const Ring& ring, long total);
// The index of the block a counter names.
inline uint32_t blockIndex(const Ring& ring, int counter) {
    return static_cast<unsigned>(counter) % static_cast<unsigned>(ring.blocks);
}
struct Filling {
    uint64_t marked;  // the first block's header while the writer fills
    uint64_t done;    // and once it is done
};
// With the lock held, the record's block headers in place: marks the first
// block as being filled by the calling thread.
Filling markFilling(block_hdr_type* first);
// True when a writer is filling the record that starts in this block.
bool beingFilled(const block_hdr_type* b);
// After the record's bytes are in: the first block's real header.
void finishFilling(block_hdr_type* first, const Filling& f);
// Without the lock: waits until the record is filled, or its writer is gone
// (the record then stays marked corrupt, with no size).
void awaitFilled(block_hdr_type* b);
// The child of a fork is another thread than the one it was forked from.
void forgetThreadIdentity();

// A block's flags as the last writer left them; the word may be changed by a
// writer filling its record outside the lock.
inline block_flag_type flagsOf(const block_hdr_type* b) {
    uint32_t w = __atomic_load_n(reinterpret_cast<const uint32_t*>(&b->flags), __ATOMIC_ACQUIRE);
    block_flag_type f;
    memcpy(&f, &w, sizeof f);
    return f;
}

// True when the word is a system error whose errno says "permission denied":
// the process is not one of the facility's users.
inline bool isAccessRefusal(err_num w) {
    return (static_cast<unsigned>(w) & TLERR_TYPE_MASK) == TLERR_SYSTEM &&
           (w & 0xFFFF) == 13 /* EACCES */;
}

}  // namespace ntl

#include <unistd.h>
inline bool ntl::isSuperuser() { return getuid() == 0; }
