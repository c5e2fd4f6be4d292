// The control table and the ports: initialising the facility, creating and
// deleting ports, binding subsystems to them, and a reader's attachment.
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ntl_private.h"
#include "qzsafefile.h"

using ntl::libErr;
using ntl::sysErr;

namespace {

bool isExclusiveSkip(int i) { return i == 24 || i == 25; }

// The entries a bind or unbind at ix concerns: the one, or for all of them
// every entry but the two that only an exclusive bind takes.
template <class Fn>
void forEachSubsys(tl_subsys_entry_type* ss, int ix, Fn fn) {
    if (ix != NTL_ALL_INDEX) {
        fn(ss[ix]);
        return;
    }
    for (int i = 0; i < NTL_MAX_SUBSYS; ++i)
        if (!isExclusiveSkip(i)) fn(ss[i]);
}

template <class Pred>
bool anySubsys(tl_subsys_entry_type* ss, int ix, Pred pred) {
    bool any = false;
    forEachSubsys(ss, ix, [&](const tl_subsys_entry_type& e) { any = any || pred(e); });
    return any;
}

// Takes back a bind at ix (the caller holds the table's semaphore).
void unbindSubsys(tl_port_type& port, tl_subsys_entry_type* ss, int ix) {
    forEachSubsys(ss, ix, [](tl_subsys_entry_type& e) { e.flags.bound_bit = 0; });
    port.subsys_ct -= ix == NTL_ALL_INDEX ? NTL_MAX_SUBSYS - 2 : 1;
}

tl_subsys_entry_type* subsysTable(tl_ctl_tbl_type* tbl, bool log) {
    return log ? tbl->log_subsys_tbl : tbl->tr_subsys_tbl;
}

bool ownerOrSuperuser(const tl_port_type& port) {
    return ntl::isSuperuser() || port.uid == static_cast<uint16_t>(getuid());
}

// Detaches the table at the end of an operation; a failure is the caller's
// result although the change stands.
int finishTable(tl_ctl_tbl_type* tbl, int rc, err_num* status) {
    err_num st = 0;
    if (tl_shmdt(tbl, &st) != 0) {
        if (rc == 0) *status = st;
        return -1;
    }
    return rc;
}

// The table, for a bind or an unbind on portnum; null with *status set (and
// the table let go) when it cannot be had or the port is not in use.
tl_ctl_tbl_type* tableOfUsedPort(int portnum, err_num* status) {
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return nullptr;
    if (!tbl->port_tbl.tl_port[portnum].flags.used_bit) {
        *status = libErr(TL_PORT_STATE);
        finishTable(tbl, -1, status);
        return nullptr;
    }
    return tbl;
}

// Gives the slot of a deleted port back, under the table's semaphore.
void freeSlot(tl_ctl_tbl_type* tbl, tl_port_type& port) {
    tbl->port_tbl.port_ct -= 1;
    port.port_shmid = -1;
    port.port_semid = -1;
}

// Gives back a deleted port's slot and its objects, under the table's
// semaphore; false when the objects could not be released (the slot is
// given back all the same).
bool releaseSlot(tl_ctl_tbl_type* tbl, tl_port_type& port, err_num* status) {
    const int slot = static_cast<int>(&port - tbl->port_tbl.tl_port);
    const bool released = ntl::releasePort(slot, port, status);
    freeSlot(tbl, port);
    return released;
}

// Ends a change made in a turn of the table's semaphore: the semaphore, then
// the table, let go; either one failing fails the call unless it already
// failed.
int endTableChange(tl_ctl_tbl_type* tbl, ntl::TableTurn& turn, int rc, err_num* status) {
    err_num st = 0;
    if (turn.release(&st) != 0 && rc == 0) {
        *status = st;
        rc = -1;
    }
    return finishTable(tbl, rc, status);
}

}  // namespace

extern "C" {

// ---- ntl_init -------------------------------------------------------------------

int ntl_init(const char* /*device_name*/, err_num* status) {
    *status = 0;
    if (!ntl::isSuperuser()) {
        *status = libErr(TL_NOT_SUPERUSER);
        return -1;
    }
    for (const char* path : {NTL_LIB_LOG, NTL_DAEMON_LOG, NTL_READER_LOG}) {
        int fd = QZopenNoFollow(path, QZ_SAFE_TRUNCATE, 0644);
        if (fd >= 0) close(fd);
    }
    // Root's earlier table is cleaned as a stop cleans it; the objects are
    // then made afresh and recorded, at keys nobody knows beforehand.
    ntl::forgetKeptSet();
    const qzipc::Expect tblShm = ntl::tableObject(qzipc::Kind::shm);
    const qzipc::Expect tblSem = ntl::tableObject(qzipc::Kind::sem);
    if (qzipc::findOwned(NTL_TABLE_RECORD, tblShm) != -1) {
        err_num ignored = 0;
        tl_clean(&ignored);
    }

    int shmid = qzipc::makeFresh(NTL_TABLE_RECORD, tblShm);
    if (shmid == -1) {
        *status = sysErr(TL_SHM_CREATE, errno);
        return -1;
    }
    int semid = qzipc::makeFresh(NTL_TABLE_SEM_RECORD, tblSem);
    bool ok = true;
    if (semid == -1) {
        *status = sysErr(TL_SEM_CREATE, errno);
        ok = false;
    } else {
        unsigned short init[2] = {1, 1};
        if (semctl(semid, 0, SETALL, init) != 0) {
            *status = sysErr(TL_SEM_INIT, errno);
            ok = false;
        }
    }
    void* p = nullptr;
    if (ok && tl_shmat(shmid, &p, 0, status) != 0) ok = false;
    if (ok) {
        auto* tbl = static_cast<tl_ctl_tbl_type*>(p);
        memset(tbl, 0, NTL_TBL_SIZE);
        tbl->tbl_shmid = shmid;
        tbl->tbl_semid = semid;
        for (auto& port : tbl->port_tbl.tl_port) {
            port.port_semid = -1;
            port.port_shmid = -1;
        }
        for (int i = 0; i < NTL_MAX_SUBSYS; ++i) {
            uint32_t group = i <= 63 ? 5 : (i >= 95 && i <= 100) ? 6 : 2;
            tbl->tr_subsys_tbl[i].ssgroup = group;
            tbl->log_subsys_tbl[i].ssgroup = group;
        }
        if (tl_shmdt(tbl, status) != 0) ok = false;
    }
    if (ok && tl_shmat(shmid, &p, 0, status) != 0) ok = false;
    if (ok) {
        static_cast<tl_ctl_tbl_type*>(p)->flags.kernel_up_bit = 0;
        if (tl_shmdt(p, status) != 0) ok = false;
    }
    // Root's own settings, which root's writers go by, start with nothing bound.
    if (ok && !ntl::makeOwnSettings(status)) ok = false;
    if (!ok) {
        qzipc::removeOwned(NTL_TABLE_RECORD, tblShm);
        qzipc::removeOwned(NTL_TABLE_SEM_RECORD, tblSem);
        return -1;
    }
    ntl::tableMade();
    return 0;
}

// ---- ntl_create -----------------------------------------------------------------

// A port's objects are made at keys drawn at random: their ids travel in
// the table, and for root's reader in root's own record too.
int create_port(int size, int* shmid, err_num* status) {
    *shmid = qzipc::makeUnkeyed(ntl::facilityObject(qzipc::Kind::shm, static_cast<size_t>(size)));
    if (*shmid != -1) return 0;
    *status = sysErr(TL_SHM_CREATE, errno);
    return -1;
}

int create_semaphores(int* semid, err_num* status) {
    *semid = qzipc::makeUnkeyed(ntl::facilityObject(qzipc::Kind::sem, 2));
    if (*semid == -1) {
        *status = sysErr(TL_SEM_CREATE, errno);
        return -1;
    }
    unsigned short init[2] = {1, 0};
    if (semctl(*semid, 0, SETALL, init) != 0) {
        *status = sysErr(TL_SEM_INIT, errno);
        return -1;
    }
    return 0;
}

int init_seg_hdr(int shmid, int log_port, err_num* status) {
    void* p = nullptr;
    if (tl_shmat(shmid, &p, 0, status) != 0) return -1;
    struct shmid_ds ds;
    if (shmctl(shmid, IPC_STAT, &ds) != 0) {
        *status = sysErr(TL_SHM_ATTACH, errno);
        tl_shmdt(p, status);
        return -1;
    }
    auto* h = static_cast<seg_hdr_type*>(p);
    int size = static_cast<int>(ds.shm_segsz);
    h->block_size = log_port ? NTL_LOG_BLOCK_SIZE : NTL_TRACE_BLOCK_SIZE;
    h->total_block_num = size / h->block_size - 1;
    h->total_data_size = h->block_size * h->total_block_num;
    h->max_msgsize = (h->block_size - NTL_BLOCK_HDR_SIZE) * h->total_block_num - NTL_MSG_HDR_SIZE;
    h->next_write = 0;
    h->next_read = 0;
    if (!ntl::initRingSync(p)) {
        *status = sysErr(TL_SEM_INIT, errno ? errno : EINVAL);
        tl_shmdt(p, status);
        return -1;
    }
    return tl_shmdt(p, status);
}

int update_port_info(tl_ctl_tbl_type* tbl, int log_port, int shmid, int semid, int size, int* portnum,
                     err_num* status) {
    ntl::TableTurn turn(status);
    if (!turn.held()) return -1;
    int slot = -1;
    for (int i = 0; i < NTL_MAX_PORTS; ++i) {
        const tl_port_flag_type& f = tbl->port_tbl.tl_port[i].flags;
        if (!f.used_bit && !f.attached_bit) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        *status = libErr(TL_NO_PORT);
        return -1;
    }
    void* p = nullptr;
    if (tl_shmat(shmid, &p, 0, status) != 0) return -1;
    int maxmsg = static_cast<seg_hdr_type*>(p)->max_msgsize;
    if (tl_shmdt(p, status) != 0) return -1;
    tl_port_type& port = tbl->port_tbl.tl_port[slot];
    port.max_msgsize = maxmsg;
    port.flags.used_bit = 1;
    port.flags.tl_bit = log_port ? 1 : 0;
    port.port_shmid = shmid;
    port.port_semid = semid;
    port.uid = static_cast<uint16_t>(getuid());
    port.subsys_ct = 0;
    port.port_size = size;
    port.ktl_daemon = 0;
    port.reader_pid = 0;
    tbl->port_tbl.port_ct += 1;
    // The newest port of a kind receives the records of every subsystem of it.
    tl_subsys_entry_type* ss = subsysTable(tbl, log_port);
    for (int i = 0; i < NTL_MAX_SUBSYS; ++i) ss[i].portnum = slot;
    ntl::OwnSettingsTurn own;
    if (tl_subsys_entry_type* o = own.table(log_port))
        for (int i = 0; i < NTL_MAX_SUBSYS; ++i) o[i].portnum = slot;
    if (turn.release(status) != 0) {
        port.flags.used_bit = 0;
        port.port_shmid = -1;
        port.port_semid = -1;
        tbl->port_tbl.port_ct -= 1;
        return -1;
    }
    *portnum = slot;
    return 0;
}

void create_free_resources(tl_ctl_tbl_type* tbl, int shmid, int semid) {
    if (shmid >= 0) shmctl(shmid, IPC_RMID, nullptr);
    if (semid >= 0) semctl(semid, 0, IPC_RMID);
    err_num ignored = 0;
    if (tbl) tl_shmdt(tbl, &ignored);
}

int ntl_create(tl_create_type flags, int buf_size, int* portnum, err_num* status) {
    *status = 0;
    int log_port = flags.trace_log_bit;
    int size;
    if (buf_size == 0)
        size = log_port ? NTL_LOG_PORT_DEFAULT : NTL_TRACE_PORT_DEFAULT;
    else if (buf_size >= 1 && buf_size <= 512)
        size = buf_size * 1024;
    else {
        *status = libErr(TL_BAD_BUFSIZE);
        return -1;
    }
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    if (tbl->port_tbl.port_ct >= NTL_MAX_PORTS) {
        *status = libErr(TL_NO_PORT);
        err_num ignored = 0;
        tl_shmdt(tbl, &ignored);
        return -1;
    }
    int shmid = -1, semid = -1, slot = -1, own = -1;
    // Root's port has a ring of root's own beside the group's, for root's
    // processes' records.
    if (create_port(size, &shmid, status) != 0 || create_semaphores(&semid, status) != 0 ||
        init_seg_hdr(shmid, log_port, status) != 0 ||
        (ntl::isSuperuser() &&
         (own = ntl::createOwnRing(size, ntl::kOwnRingBytes, log_port != 0, status)) < 0) ||
        update_port_info(tbl, log_port, shmid, semid, size, &slot, status) != 0) {
        if (own >= 0) shmctl(own, IPC_RMID, nullptr);
        create_free_resources(tbl, shmid, semid);
        return -1;
    }
    // Root's stop wakes and removes what root's reader made by this record
    // alone; root's writers find the own ring by it. A port that cannot be
    // recorded is given up: root's records would otherwise go where the
    // group writes.
    if (ntl::isSuperuser() && !ntl::recordRootPort(slot, ntl::PortIds{shmid, semid, own}, status)) {
        err_num ignored = 0;
        ntl::TableTurn turn(&ignored);
        tl_port_type& port = tbl->port_tbl.tl_port[slot];
        port.flags.used_bit = 0;
        freeSlot(tbl, port);
        if (turn.held()) turn.release(&ignored);
        return finishTable(tbl, -1, status);
    }
    *portnum = slot;
    return finishTable(tbl, 0, status);
}

// ---- ntl_delete -------------------------------------------------------------------

int ntl_delete(int portnum, int subsystemid, tl_delete_flag_type flags, err_num* status) {
    if (portnum == -1) {
        if (!subsysid_range(subsystemid)) {
            *status = libErr(TL_BAD_SUBSYS);
            return -1;
        }
    } else if (portnum < 0 || portnum >= NTL_MAX_PORTS) {
        *status = libErr(TL_BAD_PORT);
        return -1;
    }
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    tl_subsys_entry_type* ss = subsysTable(tbl, flags.trace_log_bit);
    if (portnum == -1) {
        int ix = get_ss_index(subsystemid, ss, status);
        if (ix == -1) return finishTable(tbl, -1, status);
        portnum = ss[ix == NTL_ALL_INDEX ? 0 : ix].portnum;
        if (portnum < 0 || portnum >= NTL_MAX_PORTS) {
            *status = libErr(TL_BAD_PORT);
            return finishTable(tbl, -1, status);
        }
    }
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    if (!port.flags.used_bit) {
        *status = libErr(TL_PORT_STATE);
        return finishTable(tbl, -1, status);
    }
    if (!ownerOrSuperuser(port)) {
        *status = libErr(TL_NOT_SUPERUSER);
        return finishTable(tbl, -1, status);
    }
    ntl::TableTurn turn(status);
    if (!turn.held()) return finishTable(tbl, -1, status);
    for (int i = 0; i < NTL_MAX_SUBSYS && port.subsys_ct >= 1; ++i) {
        if (ss[i].flags.bound_bit && ss[i].portnum == portnum) {
            ss[i].flags.bound_bit = 0;
            port.subsys_ct -= 1;
        }
    }
    {
        ntl::OwnSettingsTurn own;
        if (tl_subsys_entry_type* o = own.table(flags.trace_log_bit))
            for (int i = 0; i < NTL_MAX_SUBSYS; ++i)
                if (o[i].portnum == portnum) o[i].flags.bound_bit = 0;
    }
    port.flags.used_bit = 0;
    int rc = 0;
    if (port.flags.attached_bit) {
        // The reader drains what is queued and lets go; the slot stays until
        // then. Root signals only the reader its own record names, and moves
        // the record aside: root's reader takes that for the deletion.
        const ntl::PortIds ids = ntl::portIds(portnum, port);
        void* p = nullptr;
        if (ids.shmid < 0 || ids.semid < 0) {
            // Not root's reader's: nothing of it is root's to signal.
        } else if (tl_shmat(ids.shmid, &p, 0, status) != 0) {
            rc = -1;
        } else {
            if (ntl::isSuperuser()) ntl::markRootPortDeleted(portnum, ids);
            static_cast<seg_hdr_type*>(p)->flags.signal_bit = 1;
            if (set_semval(ids.semid, 1, status) != 0) rc = -1;
            if (tl_shmdt(p, status) != 0) rc = -1;
        }
    } else if (!releaseSlot(tbl, port, status)) {
        rc = -1;
    }
    return endTableChange(tbl, turn, rc, status);
}

// ---- ntl_attach / ntl_detach ---------------------------------------------------------

int ntl_attach(int subsystemid, tl_attach_flag_type flags, int* portnum, err_num* status) {
    if (!subsysid_range(subsystemid)) {
        *status = libErr(TL_BAD_SUBSYS);
        return -1;
    }
    ntl::Attachment& held = ntl::attachment();
    if (held.tbl) {
        // One reader's attachment a process; one to a facility that was
        // removed since is let go.
        if (qzipc::findOwned(NTL_TABLE_RECORD, ntl::tableObject(qzipc::Kind::shm)) == held.tableShm) {
            *status = libErr(TL_ATTACHED);
            return -1;
        }
        ntl::dropAttachment();
    }
    tl_ctl_tbl_type* tbl = nullptr;
    int tableShm = -1;
    if (ntl::attachTable(&tbl, &tableShm, status) != 0) return -1;
    tl_subsys_entry_type* ss = subsysTable(tbl, flags.trace_log_bit);
    int ix = get_ss_index(subsystemid, ss, status);
    if (ix == -1) return finishTable(tbl, -1, status);
    int pn = ss[ix == NTL_ALL_INDEX ? 0 : ix].portnum;
    if (pn < 0 || pn >= NTL_MAX_PORTS) {
        *status = libErr(TL_BAD_PORT);
        return finishTable(tbl, -1, status);
    }
    *portnum = pn;
    tl_port_type& port = tbl->port_tbl.tl_port[pn];
    if (!ownerOrSuperuser(port)) {
        *status = libErr(TL_NOT_SUPERUSER);
        return finishTable(tbl, -1, status);
    }
    ntl::TableTurn turn(status);
    if (!turn.held()) return finishTable(tbl, -1, status);
    if (port.flags.attached_bit) {
        *status = libErr(TL_ATTACHED);
        return endTableChange(tbl, turn, -1, status);
    }
    // The table and the set belong together: the set is taken only while the
    // record still names the table attached. The port's ids are taken once,
    // here, and read from nowhere again.
    const ntl::PortIds ids = ntl::portIds(pn, port);
    if (qzipc::findOwned(NTL_TABLE_RECORD, ntl::tableObject(qzipc::Kind::shm)) != tableShm ||
        !ntl::portObjectsUsable(ids)) {
        *status = libErr(TL_PORT_STATE);
        return endTableChange(tbl, turn, -1, status);
    }
    void* seg = nullptr;
    if (tl_shmat(ids.shmid, &seg, 0, status) != 0) return endTableChange(tbl, turn, -1, status);
    tl_port_type geometry = port;
    geometry.port_shmid = ids.shmid;
    geometry.port_semid = ids.semid;
    // A ring whose header cannot be right is attached all the same: its
    // reads are refused.
    if (!ntl::openRing(seg, ids.shmid, geometry, &held.ring)) held.ring = ntl::Ring();
    // Root's reader reads root's own ring beside the group's.
    void* ownSeg = nullptr;
    err_num ignored = 0;
    held.ownRefused = false;
    if (ntl::isSuperuser() && ids.ownShmid >= 0 &&
        (tl_shmat(ids.ownShmid, &ownSeg, 0, &ignored) != 0 || !ntl::openOwnRing(ownSeg, ids.ownShmid, &held.ownRing))) {
        // Its reads are refused, as those of a group's ring that cannot be right.
        held.ownRing = ntl::Ring();
        held.ownRefused = true;
    }
    held.ownSeg = ownSeg;
    port.flags.attached_bit = 1;
    held.tbl = tbl;
    held.tableShm = tableShm;
    held.tableSem = turn.semid();
    held.port = pn;
    held.ids = ids;
    held.root = ntl::isSuperuser();
    held.seg = seg;
    if (turn.release(status) != 0) {
        port.flags.attached_bit = 0;
        ntl::dropAttachment();
        return -1;
    }
    // Taken only after the table semaphore is released: never both at once.
    for (const ntl::Ring* r : {&held.ring, &held.ownRing}) {
        if (!flags.flush_port_bit || !r->hdr || ntl::lockRing(*r) != 0) continue;
        seg_hdr_type* h = r->hdr;
        h->next_read = h->next_write;
        h->msg_queued = 0;
        h->block_queued = 0;
        ntl::unlockRing(*r);
    }
    return 0;
}

namespace {

// Whether the port a reader holds was deleted: for root's reader, root's
// records alone say so; for anybody else's, the entry.
bool heldPortDeleted(const ntl::Attachment& held) {
    if (held.root) return !ntl::rootPortLive(held.port, held.ids);
    return !held.tbl->port_tbl.tl_port[held.port].flags.used_bit;
}

// The detach of the reader that holds the attachment: on its table and its
// set alone. A set that is gone took the table with it: nothing is left to
// change there.
int detachHeld(err_num* status) {
    ntl::Attachment& held = ntl::attachment();
    tl_port_type& port = held.tbl->port_tbl.tl_port[held.port];
    const int slot = held.port;
    const ntl::PortIds ids = held.ids;
    int rc = 0;
    {
        ntl::TableTurn turn(held.tableSem, status);
        if (!turn.held()) {
            // The table stays as it is; a port root deleted goes all the same.
            if (heldPortDeleted(held)) ntl::releaseOwnPort(slot, ids);
            rc = -1;
        } else {
            port.flags.attached_bit = 0;
            if (heldPortDeleted(held)) {
                freeSlot(held.tbl, port);
                ntl::releaseOwnPort(slot, ids);
            }
            if (turn.release(status) != 0) rc = -1;
        }
    }
    ntl::dropAttachment();
    return rc;
}

}  // namespace

int ntl_detach(int portnum, tl_detach_flag_type /*flags*/, err_num* status) {
    const ntl::Attachment& held = ntl::attachment();
    if (held.tbl) {
        if (portnum != held.port) {
            *status = libErr(TL_PORT_STATE);
            return -1;
        }
        return detachHeld(status);
    }
    tl_ctl_tbl_type* tbl = nullptr;
    if (get_tbl_addr(&tbl, status) != 0) return -1;
    if (portnum < 0 || portnum >= NTL_MAX_PORTS || !tbl->port_tbl.tl_port[portnum].flags.attached_bit) {
        *status = libErr(TL_PORT_STATE);
        return finishTable(tbl, -1, status);
    }
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    if (!ownerOrSuperuser(port)) {
        *status = libErr(TL_NOT_SUPERUSER);
        return finishTable(tbl, -1, status);
    }
    ntl::TableTurn turn(status);
    if (!turn.held()) return finishTable(tbl, -1, status);
    port.flags.attached_bit = 0;
    int rc = 0;
    // Deleted while we read: the slot and its objects are ours to release.
    if (!port.flags.used_bit && !releaseSlot(tbl, port, status)) rc = -1;
    return endTableChange(tbl, turn, rc, status);
}

// ---- ntl_bind / ntl_unbind ------------------------------------------------------------

int check_bind_parm(int portnum, int subsystemid, tl_bind_type flags, err_num* status) {
    if (portnum < 0 || portnum >= NTL_MAX_PORTS) {
        *status = libErr(TL_BAD_PORT);
        return -1;
    }
    int ix = map_tbl_index(subsystemid, status);
    if (ix == -1) return -1;
    if (flags.exclusive_subsys_bit && !ntl::isSuperuser()) {
        *status = libErr(TL_NOT_SUPERUSER);
        return -1;
    }
    return ix;
}

int check_unbind_parm(int portnum, int subsystemid, tl_unbind_type flags, err_num* status) {
    return check_bind_parm(portnum, subsystemid, flags, status);
}

int add_subsys_entry(tl_ctl_tbl_type* tbl, int portnum, int ix, tl_bind_type flags, err_num* status) {
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    tl_subsys_entry_type* ss = subsysTable(tbl, port.flags.tl_bit);
    ntl::TableTurn turn(status);
    if (!turn.held()) return -1;
    auto bindOne = [&](tl_subsys_entry_type& e) {
        e.flags.bound_bit = 1;
        e.flags.exclusive_subsys_bit = flags.exclusive_subsys_bit;
        e.portnum = portnum;
        e.kind = 0;
        e.class_ = 0;
    };
    forEachSubsys(ss, ix, bindOne);
    ntl::OwnSettingsTurn own;
    tl_subsys_entry_type* o = own.table(port.flags.tl_bit);
    if (o) forEachSubsys(o, ix, bindOne);
    if (ix == NTL_ALL_INDEX)
        port.subsys_ct = NTL_MAX_SUBSYS - 2;
    else
        port.subsys_ct += 1;
    if (turn.release(status) != 0) {
        unbindSubsys(port, ss, ix);
        if (o) forEachSubsys(o, ix, [](tl_subsys_entry_type& e) { e.flags.bound_bit = 0; });
        return -1;
    }
    return 0;
}

int delete_subsys_entry(tl_ctl_tbl_type* tbl, int portnum, int ix, err_num* status) {
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    tl_subsys_entry_type* ss = subsysTable(tbl, port.flags.tl_bit);
    ntl::TableTurn turn(status);
    if (!turn.held()) return -1;
    unbindSubsys(port, ss, ix);
    ntl::OwnSettingsTurn own;
    if (tl_subsys_entry_type* o = own.table(port.flags.tl_bit))
        forEachSubsys(o, ix, [](tl_subsys_entry_type& e) { e.flags.bound_bit = 0; });
    return turn.release(status);
}

int ntl_bind(int portnum, int subsystemid, tl_bind_type flags, err_num* status) {
    *status = 0;
    int ix = check_bind_parm(portnum, subsystemid, flags, status);
    if (ix == -1) return -1;
    tl_ctl_tbl_type* tbl = tableOfUsedPort(portnum, status);
    if (!tbl) return -1;
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    if (port.uid != static_cast<uint16_t>(getuid())) {
        *status = libErr(TL_PORT_USED);
        return finishTable(tbl, -1, status);
    }
    tl_subsys_entry_type* ss = subsysTable(tbl, port.flags.tl_bit);
    if (anySubsys(ss, ix, [](const tl_subsys_entry_type& e) { return e.flags.bound_bit != 0; })) {
        *status = libErr(TL_EXCLUSIVE);
        return finishTable(tbl, -1, status);
    }
    int rc = add_subsys_entry(tbl, portnum, ix, flags, status);
    return finishTable(tbl, rc, status);
}

int ntl_unbind(int portnum, int subsystemid, tl_unbind_type flags, err_num* status) {
    *status = 0;
    int ix = check_unbind_parm(portnum, subsystemid, flags, status);
    if (ix == -1) return -1;
    tl_ctl_tbl_type* tbl = tableOfUsedPort(portnum, status);
    if (!tbl) return -1;
    tl_port_type& port = tbl->port_tbl.tl_port[portnum];
    if (!ownerOrSuperuser(port)) {
        *status = libErr(TL_PORT_USED);
        return finishTable(tbl, -1, status);
    }
    tl_subsys_entry_type* ss = subsysTable(tbl, port.flags.tl_bit);
    if (check_ss_bound(ix, ss, status) != 0) return finishTable(tbl, -1, status);
    // Only what is bound to this very port may be unbound from it; otherwise
    // the other port's count of subsystems would go wrong.
    if (anySubsys(ss, ix, [&](const tl_subsys_entry_type& e) { return e.portnum != portnum; })) {
        *status = libErr(TL_NOT_BOUND);
        return finishTable(tbl, -1, status);
    }
    int rc = delete_subsys_entry(tbl, portnum, ix, status);
    return finishTable(tbl, rc, status);
}

}  // extern "C"
