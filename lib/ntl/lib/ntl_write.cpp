// The write side: whether a record is wanted, and writing one into the ring
// of its subsystem's port, overwriting the oldest records when it is full.
#include <signal.h>
#include <sys/shm.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ntl_private.h"

using ntl::libErr;
using ntl::sysErr;

namespace {

// The write side's attachment of the control table, kept from the first call
// until the facility is removed.
tl_ctl_tbl_type* g_wtbl = nullptr;
// Fallback log instance numbers when there is no table.
unsigned g_fallback = 256;

// Counters in shared memory are changed with wrapping arithmetic: a corrupted
// or very old value must not make the writer's own arithmetic undefined.
inline void bump(int& field, long delta) {
    field = static_cast<int>(static_cast<unsigned>(field) + static_cast<unsigned>(delta));
}

err_num writeTable() {
    if (g_wtbl && g_wtbl->flags.delete_bit) {
        shmdt(g_wtbl);
        g_wtbl = nullptr;
    }
    if (!g_wtbl) {
        err_num st = 0;
        tl_ctl_tbl_type* t = nullptr;
        if (get_tbl_addr(&t, &st) != 0) return st;
        g_wtbl = t;
    }
    return 0;
}

const tl_subsys_entry_type& entryOf(int subsystemid, ntlwrt_flag_type flags) {
    return flags.trace_log_bit ? g_wtbl->log_subsys_tbl[subsystemid] : g_wtbl->tr_subsys_tbl[subsystemid];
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

}  // namespace

extern "C" {

int ntl_check(int subsystemid, set_of_32 kind_class, ntlwrt_flag_type flags) {
    err_num w = writeTable();
    // A process refused by the facility's permissions traces and logs nothing,
    // just as if nothing were enabled for it.
    if (w != 0) return ntl::isAccessRefusal(w) ? libErr(TL_NOT_ENABLED) : w;
    if (subsystemid < 0 || subsystemid >= NTL_MAX_SUBSYS) return libErr(TL_BAD_SUBSYS);
    int e = entryWants(entryOf(subsystemid, flags), kind_class, flags.trace_log_bit);
    return e ? libErr(e) : 0;
}

int ntl_write(int subsystemid, int device_id, set_of_32 kind_class, const ntlwrt_info_type* info,
              ntlwrt_flag_type flags, const vector_buf_type* tl_buf) {
    err_num w = writeTable();
    if (w != 0) return ntl::isAccessRefusal(w) ? 0 : w;
    if (subsystemid < 0 || subsystemid >= NTL_MAX_SUBSYS) return libErr(TL_BAD_SUBSYS);
    const tl_subsys_entry_type& entry = entryOf(subsystemid, flags);
    if (!flags.prefilter_bit && entryWants(entry, kind_class, flags.trace_log_bit) != 0) return 0;
    int portnum = entry.portnum;
    if (portnum < 0 || portnum >= NTL_MAX_PORTS) return libErr(TL_BAD_PORT);
    tl_port_type port = g_wtbl->port_tbl.tl_port[portnum];
    if (!port.flags.used_bit) return libErr(TL_PORT_STATE);

    // Walk the buffer list before touching the ring.
    long total = 0;
    int count = 0;
    if (tl_buf) {
        for (; tl_buf[count].bufptr; ++count) {
            if (count >= NTL_MAX_VECTOR_BUFS) return libErr(TL_DATA_BIGGER);
            if (tl_buf[count].buflen > 0) total += tl_buf[count].buflen;
        }
    }
    if (total > port.max_msgsize) return libErr(TL_DATA_TOO_LONG);

    err_num st = 0;
    void* seg = nullptr;
    if (tl_shmat(port.port_shmid, &seg, 0, &st) != 0) return ntl::isAccessRefusal(st) ? 0 : st;
    ntl::Ring ring;
    if (!ntl::validateRing(seg, port.port_shmid, port, &ring)) {
        shmdt(seg);
        return libErr(TL_PORT_STATE);
    }
    if (total > ring.maxMsg) {
        shmdt(seg);
        return libErr(TL_DATA_TOO_LONG);
    }

    sigset_t all, saved;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
    int rc = 0;
    if (p_sem(port.port_semid, 0, &st) != 0) {
        rc = ntl::isAccessRefusal(st) ? 0 : st;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        shmdt(seg);
        return rc;
    }
    if (g_wtbl->port_tbl.tl_port[portnum].port_shmid != port.port_shmid) {
        // The port was deleted and its slot reused while we got here.
        rc = libErr(TL_PORT_STATE);
    } else if (total > 0) {
        RecordInfo r{subsystemid, device_id, kind_class, flags.trace_log_bit != 0, info, static_cast<int>(total)};
        seg_hdr_type* h = ring.hdr;
        long queued = static_cast<long>(static_cast<unsigned>(h->next_write) - static_cast<unsigned>(h->next_read));
        if (static_cast<int>(queued) < 0) queued = 0;
        h->block_queued = queued > ring.blocks ? ring.blocks : static_cast<int>(queued);
        block_hdr_type* first = ring.block(h->next_write);
        first->flags.corrupt_bit = 1;
        block_hdr_type* written = nullptr;
        vectorBufWrite(ring, tl_buf, r, &written);
        first->flags.corrupt_bit = 0;
        if (written && written != first) written->flags.corrupt_bit = 0;
        if (set_semval(port.port_semid, 1, &st) != 0) rc = st;
    }
    if (v_sem(port.port_semid, 0, &st) != 0 && rc == 0) rc = st;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (tl_shmdt(seg, &st) != 0 && rc == 0) rc = st;
    return rc;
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
    err_num st = 0;
    if (writeTable() == 0 && p_sem(g_wtbl->tbl_semid, 1, &st) == 0) {
        unsigned short v = g_wtbl->log_instance & 0x3FFF;
        g_wtbl->log_instance = static_cast<uint16_t>(v + 1);
        v_sem(g_wtbl->tbl_semid, 1, &st);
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
