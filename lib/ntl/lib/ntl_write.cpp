// The write side: whether a record is wanted, and writing one into the ring
// of its subsystem's port, overwriting the oldest records when it is full.
//
// A process keeps the control table and each port segment attached from its
// first write on, so that a record costs no system call: the ring's lock is
// taken in user space, the reader is woken only when it sleeps, and signals
// are kept out of a write without touching the signal mask (a record written
// by a signal handler that interrupts a write of the same thread is held
// back and written when the interrupted call ends).
#include <pthread.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "ntl_private.h"

using ntl::libErr;
using ntl::sysErr;

namespace {

// Fallback log instance numbers when there is no table.
unsigned g_fallback = 256;

// Counters in shared memory are changed with wrapping arithmetic: a corrupted
// or very old value must not make the writer's own arithmetic undefined.
inline void bump(int& field, long delta) {
    field = static_cast<int>(static_cast<unsigned>(field) + static_cast<unsigned>(delta));
}

// ---- attachments kept across calls ----

// A port segment as this process has it attached.
struct PortView {
    int shmid;
    int semid;
    ntl::Ring ring;
    bool own;    // root's own ring of the port, found by root's records
    bool roots;  // chosen by a process of root's (its own ring, or the group's of an older build's port)
};

// Whether a view kept from an earlier record still serves: root's own ring
// while its header (root's alone) does not say it was let go, the group's
// while the table's entry names its segment.
inline bool viewServes(const PortView* v, const tl_port_type& port) {
    if (!v || !ntl::ringIntact(v->ring)) return false;
    return v->own ? !v->ring.hdr->flags.signal_bit : v->shmid == port.port_shmid;
}

// The write side's attachment of the control table and of the ports' segments.
// They are replaced (never changed) when the facility or a port is made anew;
// a replaced attachment is detached only when no call of any thread of the
// process is inside the write side, so no thread ever touches an unmapped
// segment. Keeping, replacing and reaping them allocates nothing (the slots
// are static, the deferred records' buffers mapped); finding the table and a
// ring (writeTable, viewOf) reads root's records and the group database,
// which allocates, and takes g_attachMu: a handler that interrupted a call of
// its own thread never finds anything (t_depth > 1), and one that may be the
// first writer of its process is what ntl.h tells programs to avoid.
std::atomic<tl_ctl_tbl_type*> g_wtbl{nullptr};
// For a process of root's: root's own settings, attached with the table and
// let go with it; they, not the table's words, say what root's records are
// wanted and where they go, and whether the facility was removed.
std::atomic<ntl::OwnSettings*> g_wown{nullptr};
// The table's semaphore set as its key gave it when the table was attached.
std::atomic<int> g_wsem{-1};
std::atomic<PortView*> g_views[NTL_MAX_PORTS];
std::atomic<int> g_active{0};
// Guards the slots below and replacing attachments.
alignas(std::mutex) char g_attachMuRoom[sizeof(std::mutex)];
std::mutex& g_attachMu = *new (g_attachMuRoom) std::mutex;
constexpr int kViewSlots = 4 * NTL_MAX_PORTS;
PortView g_viewSlots[kViewSlots];
bool g_viewUsed[kViewSlots];
// Replaced attachments waiting to be detached: segments and view slots.
void* g_retiredSegs[kViewSlots + 8];
int g_retiredCount = 0;

// Depth of write-side calls on this thread: above 1 only in a signal handler
// that interrupted a call of this thread.
thread_local int t_depth = 0;

// Records written by signal handlers while this thread was inside a call.
// Appended by the handler, taken by the interrupted call when it ends; the
// fill mark moves with single atomic instructions, which a signal cannot split.
struct Deferred {
    int subsystemid;
    int device_id;
    set_of_32 kc;
    ntlwrt_flag_type flags;
    ntlwrt_info_type info;
    int hasInfo;
    int len;       // data bytes following, or -1 for a record that did not fit
    int lostLen;   // for -1: the record's length, header included
};
constexpr size_t kDeferredRoom = 8192;
struct DeferredBuf {
    char* buf;
    size_t fill;
};
thread_local DeferredBuf t_deferred;  // trivially destroyed: see g_deferredKey

size_t roundUp(size_t n) { return (n + alignof(Deferred) - 1) & ~(alignof(Deferred) - 1); }

// The deferred-record buffer of a thread is mapped (not allocated) and
// unmapped when the thread ends.
void dropDeferredBuf(void* p) { munmap(p, kDeferredRoom); }
pthread_key_t g_deferredKey;
[[maybe_unused]] const int g_deferredKeyMade = pthread_key_create(&g_deferredKey, dropDeferredBuf);

void retire(void* seg) {
    if (seg && g_retiredCount < static_cast<int>(sizeof g_retiredSegs / sizeof g_retiredSegs[0]))
        g_retiredSegs[g_retiredCount++] = seg;
}

void retireView(PortView* v) {
    retire(v->ring.seg);
    // The slot is reused only after the reaping below, when nobody can hold it.
    v->shmid = -2;
}

void reapRetired() {
    // Only the caller is inside the write side: nobody can hold a replaced one.
    if (g_active.load() != 1) return;
    for (int i = 0; i < g_retiredCount; ++i) shmdt(g_retiredSegs[i]);
    g_retiredCount = 0;
    for (int i = 0; i < kViewSlots; ++i)
        if (g_viewUsed[i] && g_viewSlots[i].shmid == -2) g_viewUsed[i] = false;
}

PortView* freeViewSlot() {
    for (int i = 0; i < kViewSlots; ++i)
        if (!g_viewUsed[i]) {
            g_viewUsed[i] = true;
            return &g_viewSlots[i];
        }
    return nullptr;
}

void forgetAttachments() {
    for (auto& v : g_views) {
        PortView* old = v.exchange(nullptr);
        if (old) retireView(old);
    }
    retire(g_wtbl.exchange(nullptr));
    retire(g_wown.exchange(nullptr));
}

// Whether the attached table was removed: for root's processes by root's
// own settings, for anybody else by the table's word.
inline bool tableRemoved(const tl_ctl_tbl_type* t) {
    const ntl::OwnSettings* o = g_wown.load(std::memory_order_acquire);
    return o ? __atomic_load_n(&o->retired, __ATOMIC_ACQUIRE) != 0 : t->flags.delete_bit != 0;
}

// A child of fork inherits the attachments but not the other threads.
void afterFork() {
    new (g_attachMuRoom) std::mutex;
    g_active.store(t_depth > 0 ? 1 : 0);
}
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, afterFork);

// Where there is no control table (the facility is not started, or this
// process may not use it), asking the kernel again means a stat of the key
// file and a shmget on every trace call, which in a daemon that traces at
// every step costs more than its own work. The answer is kept for as long as
// the table's generation word stays where it was when the table was looked
// for: a table made since moves it, and the next call looks again. Besides,
// the table is looked for again after a second (a process that cannot have
// the word, one the facility's permissions refuse; a key file put anew).
constexpr long kNoTableRecheckNs = 1000000000L;
std::atomic<long long> g_noTableUntil{0};
std::atomic<err_num> g_noTableErr{0};
std::atomic<uint32_t> g_noTableGeneration{0};
std::atomic<const volatile uint32_t*> g_generationSeen{nullptr};
std::atomic<bool> g_noTableKnown{false};

long long monotonicNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

uint32_t generationNow(const volatile uint32_t* g) { return __atomic_load_n(g, __ATOMIC_ACQUIRE); }

// Whether an earlier "no table" still holds: reads of memory alone (the
// clock is read in user space), but for a process that found no word at all
// (see ntl_generation.cpp).
bool noTableStill() {
    const volatile uint32_t* g = g_generationSeen.load(std::memory_order_acquire);
    if (g) {
        if (generationNow(g) != g_noTableGeneration.load(std::memory_order_relaxed)) return false;
    } else if (ntl::generationAppeared()) {
        return false;
    }
    return monotonicNs() < g_noTableUntil.load(std::memory_order_relaxed);
}

}  // namespace

void ntl::tableMade() {
    g_noTableKnown.store(false, std::memory_order_release);
    ntl::bumpTableGeneration();
}

namespace {

// The control table for this call; null with the error word in *err.
tl_ctl_tbl_type* writeTable(err_num* err) {
    tl_ctl_tbl_type* t = g_wtbl.load(std::memory_order_acquire);
    if (t && !tableRemoved(t)) return t;
    if (!t && g_noTableKnown.load(std::memory_order_acquire) && noTableStill()) {
        *err = g_noTableErr.load(std::memory_order_relaxed);
        return nullptr;
    }
    // Inside a signal handler the interrupted call may hold the lock.
    if (t_depth > 1) {
        *err = libErr(TL_NOT_ENABLED);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_attachMu);
    t = g_wtbl.load();
    if (t && tableRemoved(t)) {
        forgetAttachments();
        t = nullptr;
    }
    if (!t) {
        // The word is read before the table is looked for: a table made
        // after this read moves it past what is kept below.
        const volatile uint32_t* g = ntl::tableGeneration();
        const uint32_t before = g ? generationNow(g) : 0;
        err_num st = 0;
        if (get_tbl_addr(&t, &st) != 0) {
            *err = st;
            g_noTableErr.store(st, std::memory_order_relaxed);
            g_noTableGeneration.store(before, std::memory_order_relaxed);
            g_noTableUntil.store(monotonicNs() + kNoTableRecheckNs, std::memory_order_relaxed);
            g_generationSeen.store(g, std::memory_order_release);
            g_noTableKnown.store(true, std::memory_order_release);
            reapRetired();
            return nullptr;
        }
        g_noTableKnown.store(false, std::memory_order_relaxed);
        g_wsem.store(ntl::tableSem(), std::memory_order_relaxed);
        g_wown.store(ntl::attachOwnSettings(), std::memory_order_release);
        g_wtbl.store(t, std::memory_order_release);
    }
    reapRetired();
    return t;
}

// The older build's facility had no ring of root's own beside a port; said
// once a process, the first time root's records go into the group's ring.
std::atomic<bool> g_olderLayoutSaid{false};
void sayOlderLayout() {
    if (g_olderLayoutSaid.exchange(true)) return;
    static const char said[] =
        "libnettrace: the trace facility was started by an older build and has no ring of root's own: "
        "root's records go into the group's ring, not yet protected from the group's writers, until "
        "the facility is started anew (tracectl -sp, then tracectl -st)\n";
    ssize_t ignored = write(2, said, sizeof said - 1);
    (void)ignored;
}

// The attached ring of the port in slot that this process's records go
// into; null with the error word in *err. For a process of root's (roots):
// root's own ring of the port, found by root's records alone and kept while
// its header (which only root writes) does not say it was let go; a port
// that is not root's reader's has no ring of root's, and root's records
// never go where the group writes, but for a port of an older build's
// facility, which has no own ring: then the group's ring that root's record
// of the port names (never the table's ids), until the facility is made
// anew. For anybody else: the segment the table's entry names, kept while
// the entry names it.
PortView* viewOf(int portnum, const tl_port_type& port, bool roots, err_num* err) {
    PortView* v = g_views[portnum].load(std::memory_order_acquire);
    if (v && v->roots == roots && viewServes(v, port)) return v;
    if (t_depth > 1) {
        *err = libErr(TL_PORT_STATE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_attachMu);
    v = g_views[portnum].load();
    if (v && v->roots == roots && viewServes(v, port)) return v;
    // The slot holds another segment now (or its header was overwritten): let
    // the old attachment go and look at the segment afresh.
    if (v) {
        g_views[portnum].store(nullptr);
        retireView(v);
    }
    reapRetired();
    tl_port_type geometry = port;
    bool own = false;
    if (roots) {
        const ntl::PortIds ids = ntl::portIds(portnum, tl_port_type{});
        own = ids.ownShmid >= 0;
        if (ids.semid < 0 || (!own && ids.shmid < 0)) {
            *err = libErr(TL_PORT_STATE);
            return nullptr;
        }
        geometry.port_shmid = own ? ids.ownShmid : ids.shmid;
        geometry.port_semid = ids.semid;
    } else if (!ntl::portObjectsUsable(port)) {
        // The ids are the table's, which the group may write: only a port's
        // objects are written to or woken.
        *err = libErr(TL_PORT_STATE);
        return nullptr;
    }
    err_num st = 0;
    void* seg = nullptr;
    if (tl_shmat(geometry.port_shmid, &seg, 0, &st) != 0) {
        *err = roots ? libErr(TL_PORT_STATE) : ntl::isAccessRefusal(st) ? 0 : st;
        return nullptr;
    }
    PortView* nv = freeViewSlot();
    ntl::Ring ring;
    const bool opened = nv && (own ? ntl::openOwnRing(seg, geometry.port_shmid, &ring) && !ring.hdr->flags.signal_bit
                                   : ntl::openRing(seg, geometry.port_shmid, geometry, &ring));
    if (!opened) {
        if (nv) nv->shmid = -2;
        shmdt(seg);
        *err = libErr(TL_PORT_STATE);
        return nullptr;
    }
    if (roots && !own) sayOlderLayout();
    nv->shmid = geometry.port_shmid;
    nv->semid = geometry.port_semid;
    nv->ring = ring;
    nv->own = own;
    nv->roots = roots;
    g_views[portnum].store(nv, std::memory_order_release);
    return nv;
}

const tl_subsys_entry_type& entryOf(const tl_ctl_tbl_type* t, int subsystemid, ntlwrt_flag_type flags) {
    if (ntl::OwnSettings* o = g_wown.load(std::memory_order_acquire)) return o->of(flags.trace_log_bit)[subsystemid];
    return flags.trace_log_bit ? t->log_subsys_tbl[subsystemid] : t->tr_subsys_tbl[subsystemid];
}

// 0 when the entry wants a record of this mask, else the error number.
int entryWants(const tl_subsys_entry_type& e, set_of_32 kc, bool log) {
    tl_subsys_flag_type f = e.flags;
    if (!f.bound_bit) return TL_NOT_BOUND;
    if (!f.enabled_bit) return TL_NOT_ENABLED;
    if (log) {
        if (kc != 0 && (kc & e.class_) == 0) return TL_CLASS_NOT_MATCHED;
    } else if (kc != 0 && (kc & e.kind) == 0) {
        return TL_KIND_NOT_MATCHED;
    }
    return 0;
}

struct RecordInfo {
    int subsystemid;
    int device_id;
    set_of_32 kc;
    bool log;
    const ntlwrt_info_type* info;
    int total;
};

void fillHeader(char* at, const RecordInfo& r) {
    tl_msg_hdr_type h;
    memset(&h, 0, sizeof h);
    h.hdr_len = NTL_MSG_HDR_SIZE;
    h.subsystemid = static_cast<int16_t>(r.subsystemid);
    h.device_id = r.device_id;
    h.flags.trace_log_bit = r.log ? 1 : 0;
    h.kind = r.log ? 0 : r.kc;
    h.class_ = r.log ? r.kc : 0;
    h.data_len = static_cast<uint32_t>(r.total);
    h.orig_data_len = h.data_len;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    h.time.tv_sec = static_cast<int32_t>(tv.tv_sec);
    h.time.tv_usec = static_cast<int32_t>(tv.tv_usec);
    if (r.info) {
        h.invoke_id = r.info->invoke_id;
        h.path_id = r.info->pathid;
        h.log_instance = r.info->log_instance;
        h.uid = static_cast<uint16_t>(r.info->uid);
        h.connection_id = static_cast<uint32_t>(r.info->cid);
    }
    memcpy(at, &h, sizeof h);
}

// Spreads the record over the blocks from next_write on (the port semaphore
// is held). All positions come from the validated ring, so whatever the
// shared counters hold the copy stays inside the segment.
void vectorBufWrite(const ntl::Ring& ring, const vector_buf_type* bufs, const RecordInfo& r,
                    block_hdr_type** firstOut) {
    seg_hdr_type* h = ring.hdr;
    const int bs = ring.blockSize;
    const int n = ring.blocks;
    const int firstRoom = bs - NTL_BLOCK_HDR_SIZE - NTL_MSG_HDR_SIZE;
    const int fullRoom = bs - NTL_BLOCK_HDR_SIZE;
    bool written = false;
    int room = 0;
    block_hdr_type* cur = nullptr;
    bool overwrote = false;
    block_flag_type lastOver{};
    auto advance = [&] {
        bump(h->next_write, 1);
        if (h->block_queued != n) bump(h->block_queued, 1);
    };
    for (int i = 0; bufs[i].bufptr; ++i) {
        const char* p = bufs[i].bufptr;
        int left = bufs[i].buflen;
        if (left <= 0) continue;
        if (written && room) {
            int c = left < room ? left : room;
            memcpy(ring.payload(cur) + (fullRoom - room), p, static_cast<size_t>(c));
            cur->data_size = fullRoom - room + c;
            room -= c;
            left -= c;
            p += c;
            if (!room) advance();
        }
        while (left > 0) {
            block_hdr_type* blk = ring.block(h->next_write);
            if (h->block_queued == n) {
                // The ring is full: this block holds the oldest data.
                bump(h->next_read, 1);
                if (blk->flags.first_block_bit) {
                    bump(h->dropped_events, 1);
                    bump(h->msg_queued, -1);
                }
                bump(h->dropped_data, ring.dataSize(blk));
                lastOver = blk->flags;
                overwrote = true;
            }
            int c;
            if (!written) {
                c = left <= firstRoom ? left : firstRoom;
                blk->data_size = c + NTL_MSG_HDR_SIZE;
                blk->flags.first_block_bit = 1;
                blk->flags.last_block_bit = left <= firstRoom ? 1 : 0;
                fillHeader(ring.payload(blk), r);
                memcpy(ring.payload(blk) + NTL_MSG_HDR_SIZE, p, static_cast<size_t>(c));
                room = firstRoom - c;
                written = true;
                *firstOut = blk;
            } else {
                c = left <= fullRoom ? left : fullRoom;
                blk->data_size = c;
                blk->flags.first_block_bit = 0;
                blk->flags.last_block_bit = left <= fullRoom ? 1 : 0;
                memcpy(ring.payload(blk), p, static_cast<size_t>(c));
                room = fullRoom - c;
            }
            cur = blk;
            if (room)
                blk->flags.last_block_bit = 0;
            else
                advance();
            left -= c;
            p += c;
        }
    }
    if (written) {
        // The next record starts in a fresh block.
        cur->flags.last_block_bit = 1;
        if (room) advance();
    }
    if (h->msg_queued < h->block_queued) bump(h->msg_queued, 1);
    if (overwrote && h->block_queued == n && !lastOver.last_block_bit) {
        // The tail of a record was overwritten: move next_read past the rest of
        // it so that the reader starts at a whole record.
        for (int k = 0; k < n; ++k) {
            block_hdr_type* b = ring.block(h->next_read);
            if (b->flags.first_block_bit) break;
            bump(h->next_read, 1);
            bump(h->dropped_data, ring.dataSize(b));
            if (b->flags.last_block_bit) break;
        }
    }
    // The counters grow without wrapping until a read empties the ring; keep
    // them far from overflow on a ring that is never emptied. Moving both by a
    // multiple of the ring size names the same blocks.
    if (h->next_read >= (1 << 30) && h->next_write >= h->next_read) {
        int k = (h->next_read / n) * n;
        h->next_read -= k;
        h->next_write -= k;
    }
}


// The number of buffers in a list and their bytes; 0 or the error word of a
// list that is too long.
err_num measure(const vector_buf_type* bufs, long* total, int* count) {
    *total = 0;
    *count = 0;
    if (!bufs) return 0;
    for (; bufs[*count].bufptr; ++*count) {
        if (*count >= NTL_MAX_VECTOR_BUFS) return libErr(TL_DATA_BIGGER);
        if (bufs[*count].buflen > 0) *total += bufs[*count].buflen;
    }
    return 0;
}

// Writes one record into the port of its subsystem (or, with data lost in a
// signal handler, only adds that loss to the port's drop counts).
err_num writeRecord(int subsystemid, int device_id, set_of_32 kind_class, const ntlwrt_info_type* info,
                    ntlwrt_flag_type flags, const vector_buf_type* tl_buf, int lostLen = 0) {
    err_num w = 0;
    tl_ctl_tbl_type* tbl = writeTable(&w);
    if (!tbl) return ntl::isAccessRefusal(w) ? 0 : w;
    if (subsystemid < 0 || subsystemid >= NTL_MAX_SUBSYS) return libErr(TL_BAD_SUBSYS);
    const tl_subsys_entry_type& entry = entryOf(tbl, subsystemid, flags);
    if (!flags.prefilter_bit && entryWants(entry, kind_class, flags.trace_log_bit) != 0) return 0;
    int portnum = entry.portnum;
    if (portnum < 0 || portnum >= NTL_MAX_PORTS) return libErr(TL_BAD_PORT);
    // Root's processes write into root's own ring of the port, and take
    // nothing but the slot from the table's entry (on a facility of an older
    // build, the group's ring root's record names). Which ring a process
    // writes is chosen as it attaches one (its view keeps the choice), so
    // that a record asks the kernel nothing.
    tl_port_type port = tbl->port_tbl.tl_port[portnum];
    PortView* view = g_views[portnum].load(std::memory_order_acquire);
    const bool serves = viewServes(view, port);
    const bool rootsChoice = serves ? view->roots : ntl::isSuperuser();
    if (!rootsChoice && !port.flags.used_bit) return libErr(TL_PORT_STATE);

    // Walk the buffer list before touching the ring.
    long total = 0;
    int count = 0;
    if (err_num e = measure(tl_buf, &total, &count)) return e;
    if (!rootsChoice && total > port.max_msgsize) return libErr(TL_DATA_TOO_LONG);

    if (!serves) view = viewOf(portnum, port, rootsChoice, &w);
    if (!view) return w;
    const bool own = view->own;
    const ntl::Ring& ring = view->ring;
    if (total > ring.maxMsg) return libErr(TL_DATA_TOO_LONG);

    if (err_num st = ntl::lockRing(ring, own ? ntl::RingWait::ownWriter : ntl::RingWait::writer)) {
        if (!ntl::ringBusy(st)) return st;
        // Held past the writer's wait: the record is given up and counted as
        // dropped, and the caller told it was not written.
        if (lostLen > 0 || total > 0) ntl::countLost(ring, lostLen > 0 ? lostLen : total + NTL_MSG_HDR_SIZE);
        return st;
    }
    int rc = 0;
    bool added = false;
    seg_hdr_type* h = ring.hdr;
    if (own ? h->flags.signal_bit != 0 : tbl->port_tbl.tl_port[portnum].port_shmid != view->shmid) {
        // The port was deleted and its slot reused while we got here.
        rc = libErr(TL_PORT_STATE);
    } else if (lostLen > 0) {
        bump(h->dropped_events, 1);
        bump(h->dropped_data, lostLen);
    } else if (total > 0) {
        RecordInfo r{subsystemid, device_id, kind_class, flags.trace_log_bit != 0, info, static_cast<int>(total)};
        long queued = static_cast<long>(static_cast<unsigned>(h->next_write) - static_cast<unsigned>(h->next_read));
        if (static_cast<int>(queued) < 0) queued = 0;
        h->block_queued = queued > ring.blocks ? ring.blocks : static_cast<int>(queued);
        block_hdr_type* first = ring.block(h->next_write);
        first->flags.corrupt_bit = 1;
        block_hdr_type* written = nullptr;
        vectorBufWrite(ring, tl_buf, r, &written);
        first->flags.corrupt_bit = 0;
        if (written && written != first) written->flags.corrupt_bit = 0;
        added = true;
    }
    ntl::unlockRing(ring);
    if (added) rc = ntl::wakeReader(ring, view->semid, view->own);
    return rc;
}

// In a signal handler that interrupted a call of this thread: keeps the
// record for the interrupted call to write when it ends.
err_num deferRecord(int subsystemid, int device_id, set_of_32 kind_class, const ntlwrt_info_type* info,
                    ntlwrt_flag_type flags, const vector_buf_type* tl_buf) {
    long total = 0;
    int count = 0;
    if (err_num e = measure(tl_buf, &total, &count)) return e;
    DeferredBuf& d = t_deferred;
    if (!d.buf || total == 0) return 0;
    size_t at = __atomic_load_n(&d.fill, __ATOMIC_RELAXED);
    // Room for a loss mark is always kept, so a lost record is still counted.
    size_t need = roundUp(sizeof(Deferred) + static_cast<size_t>(total));
    bool fits = at + need + sizeof(Deferred) <= kDeferredRoom;
    if (!fits && at + sizeof(Deferred) > kDeferredRoom) return 0;
    Deferred rec{subsystemid, device_id, kind_class, flags, {}, info != nullptr, fits ? static_cast<int>(total) : -1,
                 fits ? 0 : static_cast<int>(total) + NTL_MSG_HDR_SIZE};
    if (info) rec.info = *info;
    memcpy(d.buf + at, &rec, sizeof rec);
    size_t end = at + sizeof rec;
    if (fits) {
        for (int i = 0; i < count; ++i) {
            if (tl_buf[i].buflen <= 0) continue;
            memcpy(d.buf + end, tl_buf[i].bufptr, static_cast<size_t>(tl_buf[i].buflen));
            end += static_cast<size_t>(tl_buf[i].buflen);
        }
        end = at + need;
    }
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    __atomic_store_n(&d.fill, end, __ATOMIC_RELAXED);
    return 0;
}

// Writes what signal handlers left while this thread was inside a call.
void writeDeferred() {
    DeferredBuf& d = t_deferred;
    size_t taken = 0;
    for (;;) {
        size_t fill = __atomic_load_n(&d.fill, __ATOMIC_RELAXED);
        if (taken == fill) {
            // Empty the buffer unless a handler added a record just now.
            size_t expected = taken;
            if (__atomic_compare_exchange_n(&d.fill, &expected, 0, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                return;
            continue;
        }
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        Deferred rec;
        memcpy(&rec, d.buf + taken, sizeof rec);
        if (rec.len < 0) {
            writeRecord(rec.subsystemid, rec.device_id, rec.kc, nullptr, rec.flags, nullptr, rec.lostLen);
            taken += sizeof rec;
        } else {
            vector_buf_type one[2] = {{d.buf + taken + sizeof rec, rec.len}, {nullptr, 0}};
            writeRecord(rec.subsystemid, rec.device_id, rec.kc, rec.hasInfo ? &rec.info : nullptr, rec.flags, one);
            taken += roundUp(sizeof rec + static_cast<size_t>(rec.len));
        }
    }
}

void makeDeferredBuf() {
    void* p = mmap(nullptr, kDeferredRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    if (g_deferredKeyMade != 0 || pthread_setspecific(g_deferredKey, p) != 0) {
        munmap(p, kDeferredRoom);
        return;
    }
    t_deferred.buf = static_cast<char*>(p);
}

// Every write-side call runs inside one: it counts the call as inside the
// write side and, for the outermost call of the thread, writes at its end what
// signal handlers deferred meanwhile.
class Inside {
public:
    Inside() {
        if (t_depth++ == 0) {
            g_active.fetch_add(1);
            if (!t_deferred.buf) makeDeferredBuf();
        }
    }
    ~Inside() {
        if (t_depth > 1) {
            --t_depth;
            return;
        }
        writeDeferred();
        g_active.fetch_sub(1);
        t_depth = 0;
        // A handler that ran after the last look left its record behind.
        if (__atomic_load_n(&t_deferred.fill, __ATOMIC_RELAXED) != 0) {
            Inside again;
        }
    }
    bool nested() const { return t_depth > 1; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

}  // namespace

extern "C" {

int ntl_check(int subsystemid, set_of_32 kind_class, ntlwrt_flag_type flags) {
    Inside inside;
    err_num w = 0;
    tl_ctl_tbl_type* tbl = writeTable(&w);
    // A process refused by the facility's permissions traces and logs nothing,
    // just as if nothing were enabled for it.
    if (!tbl) return ntl::isAccessRefusal(w) ? libErr(TL_NOT_ENABLED) : w;
    if (subsystemid < 0 || subsystemid >= NTL_MAX_SUBSYS) return libErr(TL_BAD_SUBSYS);
    int e = entryWants(entryOf(tbl, subsystemid, flags), kind_class, flags.trace_log_bit);
    return e ? libErr(e) : 0;
}

int ntl_write(int subsystemid, int device_id, set_of_32 kind_class, const ntlwrt_info_type* info,
              ntlwrt_flag_type flags, const vector_buf_type* tl_buf) {
    Inside inside;
    if (inside.nested()) return deferRecord(subsystemid, device_id, kind_class, info, flags, tl_buf);
    return writeRecord(subsystemid, device_id, kind_class, info, flags, tl_buf);
}

int tl_write(int /*portnum*/, int subsystemid, int device_id, set_of_32 kind, set_of_32 class_,
             set_of_32 /*subclass*/, const tlwrt_info_type* info, tlwrt_flag_type flags, tlwrt_buf_type tl_buf,
             int tl_buf_ct, int* /*nbytes*/, err_num* status) {
    set_of_32 mask = flags.trace_log_bit ? class_ : kind;
    ntlwrt_flag_type wf{};
    wf.trace_log_bit = flags.trace_log_bit;
    vector_buf_type list[NTL_MAX_VECTOR_BUFS + 2];
    if (flags.vector_buf_bit) {
        if (tl_buf_ct > NTL_MAX_VECTOR_BUFS + 1 || tl_buf_ct < 0 || (tl_buf_ct > 0 && !tl_buf.vector_tlbuf)) {
            *status = libErr(TL_DATA_BIGGER);
            return -1;
        }
        for (int i = 0; i < tl_buf_ct; ++i) list[i] = tl_buf.vector_tlbuf[i];
        list[tl_buf_ct] = {nullptr, 0};
    } else {
        list[0] = {tl_buf.single_tlbuf, tl_buf_ct};
        list[1] = {nullptr, 0};
    }
    ntlwrt_info_type wi{};
    if (info) {
        wi.log_instance = static_cast<uint16_t>(info->log_instance);
        wi.invoke_id = info->invoke_id;
        wi.cid = info->cid;
        if (info->ppi) {
            wi.uid = info->ppi->uid;
            wi.pathid = info->ppi->pathid;
        }
    }
    *status = ntl_write(subsystemid, device_id, mask, &wi, wf, list);
    return *status == 0 ? 0 : -1;
}

int tl_check(int /*portnum*/, int subsystemid, int /*device_id*/, set_of_32 kind, set_of_32 class_,
             set_of_32 /*subclass*/, const tlwrt_info_type* /*info*/, tlwrt_flag_type flags, int /*msgsize*/,
             err_num* status) {
    ntlwrt_flag_type wf{};
    wf.trace_log_bit = flags.trace_log_bit;
    *status = ntl_check(subsystemid, flags.trace_log_bit ? class_ : kind, wf);
    return *status == 0 ? 0 : -1;
}

unsigned short nget_log_instance(void) {
    Inside inside;
    err_num st = 0;
    tl_ctl_tbl_type* tbl = writeTable(&st);
    const int semid = g_wsem.load(std::memory_order_relaxed);
    if (tbl && p_sem(semid, 1, &st) == 0) {
        unsigned short v = tbl->log_instance & 0x3FFF;
        tbl->log_instance = static_cast<uint16_t>(v + 1);
        v_sem(semid, 1, &st);
        return v;
    }
    unsigned r = g_fallback + (static_cast<unsigned>(getpid()) & 255);
    g_fallback = g_fallback >= 16128 ? 256 : g_fallback + 256;
    return static_cast<unsigned short>(r);
}

int get_log_instance(unsigned short* log_inst) {
    *log_inst = nget_log_instance();
    return 0;
}

int ns_log_event(int event, int class_, int subsys, int log_type, const char* /*data*/, int count, int a,
                 int b, int c, int d, int e) {
    set_of_32 mask;
    switch (class_) {
        case 1: mask = disaster_bit; break;
        case 2: mask = error_bit; break;
        case 3: mask = warning_bit; break;
        case 5: mask = informative_bit; break;
        default: return -1;
    }
    ntlwrt_flag_type wf{};
    wf.trace_log_bit = 1;
    if (ntl_check(subsys, mask, wf) != 0) return -1;
    nsdiag_event_msg_type msg;
    memset(&msg, 0, sizeof msg);
    msg.rec.log_event = static_cast<int16_t>(event);
    msg.rec.log_class = static_cast<int16_t>(class_);
    msg.rec.log_subsys = static_cast<int16_t>(subsys);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    msg.rec.log_time.tv_sec = static_cast<int32_t>(tv.tv_sec);
    msg.rec.log_time.tv_usec = static_cast<int32_t>(tv.tv_usec);
    if (log_type == 2) {
        msg.rec.log_error = a;
        msg.rec.log_context = b;
    }
    msg.rec.log_mask = -1;
    msg.rec.log_console_mask = -1;
    msg.rec.log_pid = getpid();
    msg.rec.log_flags = static_cast<int16_t>(log_type);
    // The length claims only what the message carries: a text is not copied
    // (type 4), and the data area holds at most five ints (type 8).
    if (log_type == 2) {
        msg.rec.log_dlen = static_cast<uint16_t>(count < 0 ? 0 : count);
    } else if (log_type == 8) {
        int vals[5] = {a, b, c, d, e};
        memcpy(msg.data, vals, sizeof vals);
        int n = count < 0 ? 0 : count > 5 ? 5 : count;
        msg.rec.log_dlen = static_cast<uint16_t>(n * 4);
    }
    ntlwrt_info_type wi{};
    vector_buf_type list[2] = {{reinterpret_cast<const char*>(&msg), static_cast<int>(sizeof msg)}, {nullptr, 0}};
    return ntl_write(subsys, 0, mask, &wi, wf, list) == 0 ? 0 : -1;
}

}  // extern "C"
