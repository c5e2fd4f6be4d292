// Administration and the read side: switching subsystems on and off, the
// status report, removing the facility, starting and signalling readers, and
// taking records out of a port.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ntl_private.h"
#include "qzsafefile.h"

using ntl::libErr;
using ntl::sysErr;

namespace {

inline void bump(int& field, long delta) {
    field = static_cast<int>(static_cast<unsigned>(field) + static_cast<unsigned>(delta));
}

tl_subsys_entry_type* subsysTable(tl_ctl_tbl_type* tbl, bool log) {
    return log ? tbl->log_subsys_tbl : tbl->tr_subsys_tbl;
}

// ---- read-side state of the process: what its ntl_attach took ----
ntl::Attachment& g_r = ntl::attachment();
// Set by ntl_read_wake, from a reader's signal handler: a stop asked between
// the reader's look at its own flag and its wait must still end the wait.
volatile sig_atomic_t g_wakeAsked = 0;
// Whether the last record read came from root's own ring.
bool g_readRoots = false;

// A read that ends without a record: the ring let go, the attachment kept
// for the reader's detach.
int readFail(err_num* status, err_num word) {
    if (g_r.locked) {
        const ntl::Ring* locked = g_r.locked;
        g_r.locked = nullptr;
        ntl::unlockRing(*locked);
    }
    *status = word;
    return -1;
}

// What ends a reader's reads besides its records.
enum class Stop { none, port, facility };

// Root's reader takes a stop from root's records alone: the table's record
// no longer names the table it attached (the facility was removed), or the
// port's no longer names its port as live (root deleted it). The words of
// the table and the segment, which the group may write, stop only a reader
// of the group's; for root's they are a reason to ask the records (root's
// stop sets them too), as is a wait that failed (root removed the port's set).
Stop stopAsked(const seg_hdr_type* h, bool waitFailed = false) {
    const bool portWord = !g_r.tbl->port_tbl.tl_port[g_r.port].flags.used_bit || h->flags.signal_bit;
    if (!g_r.root) {
        if (g_r.tbl->flags.delete_bit) return Stop::facility;
        return portWord ? Stop::port : Stop::none;
    }
    if (!portWord && !g_r.tbl->flags.delete_bit && !waitFailed) return Stop::none;
    if (qzipc::findOwned(NTL_TABLE_RECORD, ntl::tableObject(qzipc::Kind::shm)) != g_r.tableShm)
        return Stop::facility;
    return ntl::rootPortLive(g_r.port, g_r.ids) ? Stop::none : Stop::port;
}

// The facility is being removed: the reader lets go of its port and the
// objects it attached, whatever the entry or the records name by now, and
// of the table.
int abandon(err_num* status) {
    tl_port_type& port = g_r.tbl->port_tbl.tl_port[g_r.port];
    port.flags.attached_bit = 0;
    port.flags.used_bit = 0;
    g_r.tbl->port_tbl.port_ct -= 1;
    port.port_shmid = -1;
    port.port_semid = -1;
    const int slot = g_r.port;
    const ntl::PortIds ids = g_r.ids;
    ntl::dropAttachment();
    ntl::releaseOwnPort(slot, ids);
    *status = libErr(TL_READ_ABORTED);
    return -1;
}

// A read's end for a stop taken, wherever the reader waits.
int endForStop(Stop stop, err_num* status) {
    return stop == Stop::facility ? abandon(status) : readFail(status, libErr(TL_READ_STOPPED));
}

// Writes all of [p, p+n) to standard output without touching the flags of the
// descriptor, which other processes may share: when it does not take the
// bytes at once, wait until it can.
void writeAllStdout(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd pfd = {1, POLLOUT, 0};
            poll(&pfd, 1, 1000);
            continue;
        }
        int err = w < 0 ? errno : 0;
        if (err == EBADF || err == EPIPE) return;  // nobody will ever take it
        sleep(1);
    }
}

// Whether a ring holds a record to read (or something that looks like one).
bool hasRecord(const ntl::Ring& r) {
    return r.hdr && __atomic_load_n(&r.hdr->next_read, __ATOMIC_RELAXED) !=
                        __atomic_load_n(&r.hdr->next_write, __ATOMIC_RELAXED);
}

// The ring's lock for a read. Any user of the facility can hold the group's
// for ever, or write into its word what it likes (its own reader's thread
// named as the holder), so the reader waits in turns and, between them,
// takes the stops its wait for a record takes (a wake from its signal
// handler, its port deleted, the facility removed): the lock never keeps
// the reader from ending, and never ends it. Nor does it keep root's reader
// from root's own ring: when that has a record, the wait ends with 1.
// 0 with the lock, 1, or -1 with *status set.
int lockForRead(const ntl::Ring& ring, err_num* status) {
    for (;;) {
        // A turn of waiting, or the lock.
        const bool glance = &ring != &g_r.ownRing && g_r.ownRing.hdr;
        if (ntl::lockRing(ring, glance ? ntl::RingWait::readerGlance : ntl::RingWait::readerTurn) == 0) {
            g_r.locked = &ring;
            return 0;
        }
        if (g_wakeAsked) {
            g_wakeAsked = 0;
            return readFail(status, ntl::sysErr(TL_SEM_P_NOUNDO, EINTR));
        }
        // The same stops as the wait for a record: root's reader takes them
        // from root's records, never from the words of a segment whose lock
        // a member may be the one keeping.
        if (const Stop stop = stopAsked(g_r.ring.hdr); stop != Stop::none) return endForStop(stop, status);
        if (&ring != &g_r.ownRing && hasRecord(g_r.ownRing)) return 1;
    }
}

// Adds what a read skipped to the ring's drop counts.
void countSkipped(seg_hdr_type* h, int records, long bytes) {
    bump(h->dropped_events, records);
    bump(h->dropped_data, bytes);
}

// Takes one record out of the ring (process_read), whose lock the reader
// holds. Copies are bounded by the record's length, each block's trusted
// size and the caller's buffer; the search for a whole record and the copy
// look at each block of the ring once at most, whatever its counters and
// marks say: a ring that has no whole record within one pass is damaged,
// and what the search passed over is counted dropped.
int processRead(const ntl::Ring& ring, char* buffer, int* buflen, tlread_flag_type flags, int* nbytes,
                err_num* status) {
    seg_hdr_type* h = ring.hdr;
    char* spill = nullptr;
    size_t spillLen = 0;
    if (h->next_read < h->next_write) {
        bool found = false;
        int skippedRecords = 0;
        long skippedBytes = 0;
        for (int looked = 0;; ++looked) {
            if (looked >= ring.blocks) {
                // One pass without a whole record: the ring is taken as empty.
                if (skippedRecords == 0) skippedRecords = 1;
                h->next_read = h->next_write;
                break;
            }
            block_hdr_type* b = ring.block(h->next_read);
            if (!b->flags.corrupt_bit && b->flags.first_block_bit) {
                const auto* mh = reinterpret_cast<const tl_msg_hdr_type*>(ring.payload(b));
                // A header that cannot be right is skipped like a damaged record.
                if (mh->hdr_len == NTL_MSG_HDR_SIZE && mh->data_len <= static_cast<uint32_t>(ring.maxMsg) &&
                    ring.dataSize(b) >= NTL_MSG_HDR_SIZE) {
                    found = true;
                    break;
                }
            }
            if (b->flags.first_block_bit) ++skippedRecords;
            skippedBytes += ring.dataSize(b);
            if (h->block_queued > 0) bump(h->block_queued, -1);
            bump(h->next_read, 1);
            if (h->next_read >= h->next_write) break;
        }
        if (skippedRecords || skippedBytes) countSkipped(h, skippedRecords, skippedBytes);
        if (found) {
            block_hdr_type* b = ring.block(h->next_read);
            auto* mh = reinterpret_cast<tl_msg_hdr_type*>(ring.payload(b));
            int length = NTL_MSG_HDR_SIZE + static_cast<int>(mh->data_len);
            *nbytes = length;
            if (!flags.stdout_bit && length > *buflen) {
                *buflen = length;
                return readFail(status, libErr(TL_BUF_TOO_SMALL));
            }
            mh->dropped_events = static_cast<uint32_t>(h->dropped_events);
            mh->dropped_data = static_cast<uint32_t>(h->dropped_data);
            h->dropped_events = 0;
            h->dropped_data = 0;
            int remaining = length;
            int copied = 0;
            int room = flags.stdout_bit ? INT_MAX : *buflen;
            for (int k = 0; k < ring.blocks && remaining > 0 && h->next_read < h->next_write; ++k) {
                block_hdr_type* blk = ring.block(h->next_read);
                int c = ring.dataSize(blk);
                if (c > remaining) c = remaining;
                if (c > room - copied) c = room - copied;
                const char* src = ring.payload(blk);
                if (!flags.stdout_bit) {
                    memcpy(buffer + copied, src, static_cast<size_t>(c));
                } else if (!spill) {
                    ssize_t w = write(1, src, static_cast<size_t>(c));
                    if (w < 0) w = 0;
                    if (w < c) {
                        // Standard output does not take it now; keep the rest of
                        // the record and write it once the ring is released.
                        spill = static_cast<char*>(malloc(static_cast<size_t>(remaining - w)));
                        if (!spill) return readFail(status, sysErr(0x460, ENOMEM));
                        memcpy(spill, src + w, static_cast<size_t>(c - w));
                        spillLen = static_cast<size_t>(c - w);
                    }
                } else {
                    memcpy(spill + spillLen, src, static_cast<size_t>(c));
                    spillLen += static_cast<size_t>(c);
                }
                copied += c;
                remaining -= c;
                bump(h->next_read, 1);
                if (h->block_queued > 0) bump(h->block_queued, -1);
                if (blk->flags.last_block_bit) break;
            }
            *nbytes = copied;
            if (h->msg_queued > 0) bump(h->msg_queued, -1);
        }
    } else {
        h->next_read = h->next_write;
    }
    if (h->next_read >= h->next_write) {
        h->msg_queued = 0;
        h->block_queued = 0;
        h->next_write = 0;
        h->next_read = 0;
    }
    g_r.locked = nullptr;
    ntl::unlockRing(ring);
    if (spill) {
        writeAllStdout(spill, spillLen);
        free(spill);
    }
    return 0;
}

}  // namespace

extern "C" {

// ---- ntl_control ------------------------------------------------------------------

static int processStatus(tl_ctl_tbl_type* tbl, tl_status_type* out, bool log, err_num* status) {
    out->port_ct = 0;
    tl_subsys_entry_type* ss = subsysTable(tbl, log);
    for (int pn = 0; pn < NTL_MAX_PORTS; ++pn) {
        tl_port_type port = tbl->port_tbl.tl_port[pn];
        if (!port.flags.used_bit || port.flags.tl_bit != (log ? 1u : 0u)) continue;
        tl_port_status_type& ps = out->tl_port_status[out->port_ct++];
        ps.port_num = pn;
        ps.bind_ct = port.subsys_ct;
        ps.uid = static_cast<short>(port.uid);
        ps.buf_size = port.port_size;
        void* seg = nullptr;
        if (tl_shmat(port.port_shmid, &seg, SHM_RDONLY, status) != 0) return -1;
        const auto* h = static_cast<const seg_hdr_type*>(seg);
        ps.msg_dropped = static_cast<int>(static_cast<unsigned>(h->dropped_events) +
                                          static_cast<unsigned>(ntl::lostNotCounted(seg)));
        ps.msg_queued = h->msg_queued;
        if (tl_shmdt(seg, status) != 0) return -1;
        // Root's own ring of the port counts beside the group's.
        const int own = ntl::isSuperuser() ? ntl::ownRingOf(pn) : -1;
        void* ownSeg = nullptr;
        err_num ignored = 0;
        if (own >= 0 && tl_shmat(own, &ownSeg, SHM_RDONLY, &ignored) == 0) {
            const auto* oh = static_cast<const seg_hdr_type*>(ownSeg);
            ps.msg_dropped = static_cast<int>(static_cast<unsigned>(ps.msg_dropped) +
                                              static_cast<unsigned>(oh->dropped_events) +
                                              static_cast<unsigned>(ntl::lostNotCounted(ownSeg)));
            ps.msg_queued += oh->msg_queued;
            tl_shmdt(ownSeg, &ignored);
        }
        int want = ps.bind_ct < 0 ? 0 : ps.bind_ct > NTL_MAX_SUBSYS ? NTL_MAX_SUBSYS : ps.bind_ct;
        int filled = 0;
        for (int i = 0; i < NTL_MAX_SUBSYS && filled < want; ++i) {
            if (!ss[i].flags.bound_bit || ss[i].portnum != pn) continue;
            tl_ss_status_type& s = ps.tl_ss_status[filled++];
            s.ss_id = static_cast<short>(convert_index_to_id(i));
            s.tl_on_off = ss[i].flags.enabled_bit ? 1 : 0;
            s.kind_mask = ss[i].kind;
            s.class_mask = ss[i].class_;
        }
    }
    return 0;
}

int ntl_control(int subsystemid, const char* /*device_name*/, tl_ctl_req_type request, void* parm,
                tl_ctl_flag_type flags, int /*packet_size*/, err_num* status) {
    *status = 0;
    if (!subsysid_range(subsystemid)) {
        *status = libErr(TL_BAD_SUBSYS);
        return -1;
    }
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    kernel_up = tbl->flags.kernel_up_bit ? 0 : -1;
    bool log = flags.trace_log_bit;
    tl_subsys_entry_type* ss = subsysTable(tbl, log);
    int rc = 0;
    err_num ignored = 0;
    auto done = [&](int r) {
        err_num st = 0;
        if (tl_shmdt(tbl, &st) != 0 && r == 0) {
            *status = st;
            return -1;
        }
        return r;
    };
    if (request == get_status) {
        if (!parm) {
            *status = libErr(TL_BAD_CONTROL);
            return done(-1);
        }
        return done(processStatus(tbl, static_cast<tl_status_type*>(parm), log, status));
    }
    if (request != enable && request != disable && request != set_kind && request != set_class) {
        *status = libErr(TL_BAD_CONTROL);
        return done(-1);
    }
    int ix = get_ss_index(subsystemid, ss, status);
    if (ix == -1) return done(-1);
    int pn = ss[ix == NTL_ALL_INDEX ? 0 : ix].portnum;
    if (pn < 0 || pn >= NTL_MAX_PORTS) {
        *status = libErr(TL_BAD_PORT);
        return done(-1);
    }
    const tl_port_type& port = tbl->port_tbl.tl_port[pn];
    if (!ntl::isSuperuser() && port.uid != static_cast<uint16_t>(getuid())) {
        *status = libErr(TL_NOT_SUPERUSER);
        return done(-1);
    }
    if ((request == set_kind || request == set_class) && !parm) {
        *status = libErr(TL_BAD_CONTROL);
        return done(-1);
    }
    set_of_32 mask = (request == set_kind || request == set_class) ? *static_cast<const set_of_32*>(parm) : 0;
    ntl::TableTurn turn(status);
    if (!turn.held()) return done(-1);
    // Root's change goes into root's own settings too, which root's writers
    // go by.
    ntl::OwnSettingsTurn own;
    tl_subsys_entry_type* mine = own.table(log);
    auto apply = [&](tl_subsys_entry_type& e, bool skip) {
        switch (request) {
            case enable:
                if (!skip) e.flags.enabled_bit = 1;
                break;
            case disable:  // ALL clears 24 and 25 as well
                e.flags.enabled_bit = 0;
                e.kind = 0;
                e.class_ = 0;
                break;
            case set_kind:
                if (!skip) e.kind = mask;
                break;
            case set_class:
                if (!skip) e.class_ = mask;
                break;
            default:
                break;
        }
    };
    for (int i = 0; i < NTL_MAX_SUBSYS; ++i) {
        bool all = ix == NTL_ALL_INDEX;
        if (!all && i != ix) continue;
        bool skip = all && (i == 24 || i == 25);
        apply(ss[i], skip);
        if (mine) apply(mine[i], skip);
    }
    if (turn.release(status) != 0) rc = -1;
    (void)ignored;
    return done(rc);
}

// ---- tl_clean ------------------------------------------------------------------------

int tl_clean(err_num* status) {
    *status = 0;
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    int rc = 0;
    tbl->flags.delete_bit = 1;
    // The table's own objects go first, by root's records, never by the ids
    // written in the table: root's readers take the table's record gone for
    // the stop when they wake.
    if (!qzipc::removeOwned(NTL_TABLE_SEM_RECORD, ntl::tableObject(qzipc::Kind::sem))) {
        *status = sysErr(TL_SEM_REMOVE, errno);
        rc = -1;
    }
    if (!qzipc::removeOwned(NTL_TABLE_RECORD, ntl::tableObject(qzipc::Kind::shm))) {
        *status = sysErr(TL_SHM_REMOVE, errno);
        rc = -1;
    }
    ntl::forgetKeptSet();
    ntl::removeOwnSettings();
    // Root wakes and removes the ports its own reader recorded as it made
    // them, and nothing an entry of the table names: the group may write
    // there ids of objects that are not root's reader's.
    for (int slot = 0; slot < NTL_MAX_PORTS; ++slot) {
        const ntl::PortIds ids = ntl::portIds(slot, tbl->port_tbl.tl_port[slot]);
        err_num st = 0;
        if (ids.semid >= 0 && v_sem(ids.semid, 1, &st) != 0) {
            *status = st;
            rc = -1;
        }
        if (!ntl::removeRootPort(slot, &st)) {
            *status = st;
            rc = -1;
        }
    }
    for (auto& port : tbl->port_tbl.tl_port) {
        if (!port.flags.used_bit && !port.flags.attached_bit) continue;
        if (port.flags.used_bit) tbl->port_tbl.port_ct -= 1;
        port.flags.used_bit = 0;
        port.flags.attached_bit = 0;
        port.port_shmid = -1;
        port.port_semid = -1;
    }
    err_num st = 0;
    if (tl_shmdt(tbl, &st) != 0) {
        *status = st;
        rc = -1;
    }
    return rc;
}

// ---- ntl_start_reader ----------------------------------------------------------------

int ntl_start_reader(const char* reader_name, int subsystemid, tl_reader_type flags, const char* outputfile,
                     int max_file_size, err_num* status) {
    int logfd = QZopenNoFollow(NTL_LIB_LOG, QZ_SAFE_APPEND, 0644);
    auto fail = [&](err_num w) {
        if (w) *status = w;
        if (logfd >= 0) close(logfd);
        return -1;
    };
    // The absolute output name, made in a fixed area and never beyond it.
    char outname[256];
    outname[0] = '\0';
    if (outputfile) {
        if (outputfile[0] == '/') {
            if (strlen(outputfile) >= sizeof outname) return fail(libErr(TL_BAD_FILE));
            ntl::strcpy_new(outname, outputfile);
        } else {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) return fail(0);
            int n = snprintf(outname, sizeof outname, "%s/%s", cwd, outputfile);
            if (n < 0 || static_cast<size_t>(n) >= sizeof outname) return fail(libErr(TL_BAD_FILE));
        }
    }
    if (!subsysid_range(subsystemid)) return fail(libErr(TL_BAD_SUBSYS));
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    const char* program = reader_name ? reader_name : NTL_READER_PATH;
    struct stat st;
    if (stat(program, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0111)
        return fail(libErr(TL_BAD_READER));

    char a_ss[16], a_tl[4], a_fw[4], a_con[4], a_max[16];
    snprintf(a_ss, sizeof a_ss, "%d", subsystemid);
    snprintf(a_tl, sizeof a_tl, "%d", flags.trace_log_bit ? 1 : 0);
    snprintf(a_fw, sizeof a_fw, "%d", flags.force_write_bit ? 1 : 0);
    snprintf(a_con, sizeof a_con, "%d", flags.console_bit ? 1 : 0);
    snprintf(a_max, sizeof a_max, "%d", max_file_size);

    pid_t pid = fork();
    if (pid < 0) return fail(sysErr(TL_FORK, errno));
    if (pid > 0) {
        if (logfd >= 0) close(logfd);
        return 0;
    }
    // The child.
    if (outputfile) {
        // Leave the terminal and the caller for good: a session of its own, a
        // second fork, and no hold on the caller's standard streams.
        setsid();
        pid_t again = fork();
        if (again != 0) _exit(again < 0 ? 1 : 0);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (devnull > 2) close(devnull);
        }
        execl(program, program, a_ss, a_tl, a_fw, a_con, a_max, outname, static_cast<char*>(nullptr));
    } else {
        execl(program, program, a_ss, a_tl, a_fw, a_con, a_max, static_cast<char*>(nullptr));
    }
    nerror_report(logfd, tlerr_encode(0, TLERR(TL_EXECL_READER), 0));
    _exit(1);
}

// ---- ntl_kill_daemon -----------------------------------------------------------------

// True when pid is a running reader program of the facility: a process id read
// from shared memory may be stale or planted.
static bool isOurReader(pid_t pid) {
    char link[64];
    snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char exe[PATH_MAX];
    ssize_t n = readlink(link, exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    char want[PATH_MAX];
    if (!realpath(NTL_READER_PATH, want)) return false;
    return strcmp(exe, want) == 0;
}

int ntl_kill_daemon(set_of_32 tl_flags, err_num* status) {
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    int& field = tl_flags == 0 ? tbl->trace_pid : tbl->log_pid;
    int pid = field;
    err_num ignored = 0;
    if (pid > 0) {
        if (!isOurReader(pid)) {
            // Not our reader (gone, or never was): forget it, signal nobody.
            field = 0;
        } else if (kill(pid, SIGUSR1) != 0) {
            *status = sysErr(TL_KILL_DAEMON, errno);
            tl_shmdt(tbl, &ignored);
            return -1;
        } else {
            field = 0;
        }
    }
    err_num st = 0;
    if (tl_shmdt(tbl, &st) != 0) {
        *status = st;
        return -1;
    }
    return 0;
}

int ntl_note_reader(int log, int set, err_num* status) {
    const ntl::Attachment& held = ntl::attachment();
    if (!held.tbl) {
        *status = libErr(TL_PORT_STATE);
        return -1;
    }
    ntl::TableTurn turn(held.tableSem, status);
    if (!turn.held()) return -1;
    int& field = log ? held.tbl->log_pid : held.tbl->trace_pid;
    if (set)
        field = getpid();
    else if (field == getpid())
        field = 0;
    return turn.release(status);
}

// Whether pid runs as root with the segment shmid attached.
static bool rootMapping(pid_t pid, int shmid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d", static_cast<int>(pid));
    struct stat st;
    if (stat(path, &st) != 0 || st.st_uid != 0) return false;
    snprintf(path, sizeof path, "/proc/%d/maps", static_cast<int>(pid));
    FILE* maps = fopen(path, "re");
    if (!maps) return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, maps)) {
        unsigned long inode = 0;
        char name[16] = "";
        // A System V segment's mapping carries its id where a file's inode
        // would be.
        if (sscanf(line, "%*s %*s %*s %*s %lu %15s", &inode, name) == 2 && strncmp(name, "/SYSV", 5) == 0 &&
            inode == static_cast<unsigned long>(shmid))
            found = true;
    }
    fclose(maps);
    return found;
}

int ntl_reader_runs(int portnum) {
    if (portnum < 0 || portnum >= NTL_MAX_PORTS) return 0;
    if (!ntl::isSuperuser()) {
        tl_ctl_tbl_type* tbl = nullptr;
        err_num ignored = 0;
        if (get_tbl_addr(&tbl, &ignored) != 0) return 0;
        const bool attached = tbl->port_tbl.tl_port[portnum].flags.attached_bit;
        shmdt(tbl);
        return attached ? 1 : 0;
    }
    const ntl::PortIds ids = ntl::portIds(portnum, tl_port_type{});
    char want[PATH_MAX];
    if (ids.shmid < 0 || !realpath(NTL_READER_PATH, want)) return 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    bool runs = false;
    while (struct dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        char link[64];
        snprintf(link, sizeof link, "/proc/%ld/exe", pid);
        char exe[PATH_MAX];
        const ssize_t n = readlink(link, exe, sizeof exe - 1);
        if (n <= 0) continue;
        exe[n] = '\0';
        if (strcmp(exe, want) == 0 && rootMapping(static_cast<pid_t>(pid), ids.shmid)) {
            runs = true;
            break;
        }
    }
    closedir(proc);
    return runs ? 1 : 0;
}

// ---- ntl_read -----------------------------------------------------------------------

// Only a system call and two words: safe in a signal handler. The post lets a
// wait already begun return; the flag covers a handler that ran before it.
void ntl_read_wake(void) {
    const int saved = errno;
    g_wakeAsked = 1;
    const int semid = g_r.ids.semid;
    if (semid >= 0) {
        struct sembuf post {};
        post.sem_num = 1;
        post.sem_op = 1;
        semop(semid, &post, 1);
    }
    // Root's reader sleeps on the flag of root's own ring instead.
    if (g_r.ownSeg && g_r.ownRing.hdr) ntl::wakeOwnReader(g_r.ownSeg);
    errno = saved;
}

int ntl_read(int portnum, char* buffer, int* buflen, tlread_flag_type flags, int* nbytes, err_num* status) {
    *nbytes = 0;
    // Only what this process's ntl_attach took: never a table or a port
    // found again through the records, which may name the next start's.
    if (!g_r.tbl || !g_r.seg || portnum != g_r.port) {
        *status = libErr(TL_PORT_STATE);
        return -1;
    }
    if (!g_r.ring.hdr || g_r.ownRefused) return readFail(status, libErr(TL_PORT_STATE));
    if (!buflen || (!flags.stdout_bit && !buffer)) return readFail(status, libErr(TL_BUF_TOO_SMALL));
    seg_hdr_type* h = g_r.ring.hdr;
    const ntl::Ring* own = g_r.ownRing.hdr ? &g_r.ownRing : nullptr;
    bool waitFailed = false;
    for (;;) {
        const bool ownHas = own && hasRecord(*own);
        const bool groupHas = hasRecord(g_r.ring);
        if (!ownHas && !groupHas) {
            if (const Stop stop = stopAsked(h, waitFailed); stop != Stop::none) return endForStop(stop, status);
            if (flags.no_wait_bit) return readFail(status, libErr(TL_NO_DATA));
            if (g_wakeAsked) {
                g_wakeAsked = 0;
                return readFail(status, ntl::sysErr(TL_SEM_P_NOUNDO, EINTR));
            }
            const err_num w = ntl::waitForRecord(g_r.ring, g_r.ids.semid, own);
            if (g_wakeAsked) {
                g_wakeAsked = 0;
                return readFail(status, ntl::sysErr(TL_SEM_P_NOUNDO, EINTR));
            }
            // A wait cut short by a signal nobody asked to wake the reader with
            // (a stop and a continue, say) is no wake: the reader looks again.
            waitFailed = w != 0 && (w & 0xFFFF) != EINTR;
            if (waitFailed && stopAsked(h, true) == Stop::none) return readFail(status, w);
            continue;
        }
        // Root's ring first whenever it holds a record: the group's takes
        // the reader's time that is left, so that no rate of the members'
        // makes root's ring overflow; what the group's ring drops meanwhile
        // is the group's.
        const ntl::Ring* ring = ownHas ? own : &g_r.ring;
        int locked = lockForRead(*ring, status);
        if (locked > 0) {
            // The group's lock is kept from us and root's own ring has a
            // record meanwhile: that one is read now.
            ring = own;
            locked = lockForRead(*ring, status);
        }
        if (locked < 0) return -1;
        g_readRoots = ring == own;
        return processRead(*ring, buffer, buflen, flags, nbytes, status);
    }
}

int ntl_read_roots(void) { return g_readRoots ? 1 : 0; }

int ntl_read_has_roots(void) { return g_r.tbl && g_r.ownRing.hdr ? 1 : 0; }

}  // extern "C"

ntl::Attachment& ntl::attachment() {
    static Attachment held;
    return held;
}

void ntl::dropAttachment() {
    Attachment& held = attachment();
    if (held.locked) unlockRing(*held.locked);
    if (held.tbl) shmdt(held.tbl);
    if (held.seg) shmdt(held.seg);
    if (held.ownSeg) shmdt(held.ownSeg);
    held = Attachment();
}
