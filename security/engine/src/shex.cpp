// Shared/exclusive locks made of System V semaphores, and shared-memory
// segments attached by name, for the trace control.
//
// The objects are created with mode 0660 and handed to the group "qz": only
// the station's own processes may read, change or remove them. Every wait is
// bounded, so a process that holds a lock and hangs cannot hang its peers
// forever; the undo flags still release what a dying holder held.
#include <grp.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "qzownedipc.h"
#include "zrgss/zelta_trace.h"

// One entry for each segment this process has attached through shm_get. The list leads from the
// address a caller holds to the handle that removal needs. Both ends are null when it is empty.
SHM_HANDLE_ITEM_TYPE* shm_handle_list_first = nullptr;
SHM_HANDLE_ITEM_TYPE* shm_handle_list_last = nullptr;

namespace {

// The group id of the station's group, or -1 when the system has none.
long ipcGroup() {
    struct group entry;
    struct group* found = nullptr;
    char buf[4096];
    // getgrnam_r returns 0 with a null result for an unknown group, so both must be tested. An
    // entry too large for the buffer also ends as -1.
    if (getgrnam_r(GXQ_IPC_GROUP, &entry, buf, sizeof buf, &found) != 0 || !found) return -1;
    return static_cast<long>(found->gr_gid);
}


const char* kModule = "gxqshex";
// Applies to every semaphore wait of the process; sem_set_wait_limit changes it.
int waitLimitMs = 10000;

// The semaphores of one set: SEM_SHARED counts shared holders, SEM_EXCL is 1 while the lock is
// held exclusively, SEM_OPENS counts opens, and SEM_CREATE is 1 while a create or a close is under
// way.
enum { SEM_SHARED = 0, SEM_EXCL = 1, SEM_OPENS = 2, SEM_CREATE = 3 };
// SEM_UNDO makes the kernel reverse the raise when the process ends.
const short kRaise = SEM_UNDO;
// Lowering carries SEM_UNDO as well, which cancels the adjustment recorded by the raise; without
// it the exit would lower the semaphore a second time. IPC_NOWAIT makes lowering a zero semaphore
// fail at once with EAGAIN.
const short kLower = SEM_UNDO | IPC_NOWAIT;

// The kernel carries out a list as one unit, all of it or nothing. An operation of 0 waits until
// the semaphore is zero.
struct OpList {
    struct sembuf ops[3];
    size_t count;
};

const OpList kLock = {{{SEM_CREATE, 0, 0}, {SEM_CREATE, 1, kRaise}}, 2};
// The creator is counted as an open in the same step that ends the creation, so the set never
// shows as unlocked with no opens.
const OpList kEndCreate = {{{SEM_OPENS, 1, kRaise}, {SEM_CREATE, -1, kLower}}, 2};
const OpList kOpen = {{{SEM_OPENS, 1, kRaise}}, 1};
// Leaves SEM_CREATE raised, so whoever applies it must then remove the set or apply kUnlock.
const OpList kClose = {{{SEM_CREATE, 0, 0}, {SEM_CREATE, 1, kRaise}, {SEM_OPENS, -1, kLower}}, 3};
const OpList kUnlock = {{{SEM_CREATE, -1, kLower}}, 1};
// Looks at SEM_EXCL alone, so an exclusive waiter does not hold back new shared holders.
const OpList kWaitShared = {{{SEM_EXCL, 0, 0}, {SEM_SHARED, 1, kRaise}}, 2};
const OpList kReleaseShared = {{{SEM_SHARED, -1, kLower}}, 1};
// Waits for both kinds of holder to be gone and takes the lock in the same step, so nobody can
// slip in between.
const OpList kWaitExcl = {{{SEM_EXCL, 0, 0}, {SEM_SHARED, 0, 0}, {SEM_EXCL, 1, kRaise}}, 3};
const OpList kReleaseExcl = {{{SEM_EXCL, -1, kLower}}, 1};

// Applies one list atomically; a wait that lasts longer than the limit fails
// with EAGAIN.
int apply(int handle, const OpList& list) {
    // semtimedop wants a modifiable array, and the lists are constant.
    struct sembuf ops[3];
    for (size_t i = 0; i < list.count; ++i) ops[i] = list.ops[i];
    // The milliseconds are split for timespec: 1500 becomes 1 second and 500000000 nanoseconds.
    struct timespec limit = {waitLimitMs / 1000, (waitLimitMs % 1000) * 1000000L};
    for (;;) {
        if (semtimedop(handle, ops, list.count, &limit) == 0) return 0;
        // A signal merely interrupts the wait, so it is started again; any other error number
        // becomes the result, with 0 for success.
        if (errno != EINTR) return errno;
    }
}

// The objects are found through root's records (qzownedipc.h), one for each
// name (path and id) and kind, never by a key every local user knows and
// could take first: only root makes them, with the station's group and mode.
qzipc::Expect stationObject(qzipc::Kind kind, mode_t mode = GXQ_IPC_MODE, size_t size = 0) {
    // The size stays 0 when an existing object is looked up. Without a station group, the group is
    // given as -1 converted to gid_t.
    qzipc::Expect e{kind, mode};
    const long gid = ipcGroup();
    e.group = gid < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(gid);
    e.owner = 0;
    e.size = size;
    return e;
}

// The path that names an object must be there, as it was when it gave the
// object's key: a name without its path names nothing.
bool namePathThere(const SEMID_TYPE& id) {
    struct stat st;
    return id.path != nullptr && stat(id.path, &st) == 0;
}

// Stores the reason, traces it with the caller's line and hands back the result, so that a caller
// can fail in a single return.
int semFail(int line, int result, int err, int* reason, const char* format, int value) {
    *reason = err;
    gxqtrerr(line, kModule, err, result, format, value);
    return result;
}

// A failure to find or make the set: the set has no key anybody computes,
// so the trace names root's record of it.
int semFailNamed(int line, int result, int err, int* reason, const std::string& name) {
    *reason = err;
    gxqtrerr(line, kModule, err, result, "name= %s", name.c_str());
    return result;
}

}  // namespace

// The record's name of an object: its kind, then its path and id, with every
// byte but letters, digits and dots written as two hex digits.
std::string shex_record_name(const char* kind, SEMID_TYPE id) {
    // Path "/tmp/a_b" with id 'A' and kind "sem" gives "gxq.sem._2ftmp_2fa_5fb.41". The underscore
    // is itself written as hex, so different paths cannot end up with the same name.
    static const char hex[] = "0123456789abcdef";
    std::string name = std::string("gxq.") + kind + ".";
    for (const char* p = id.path ? id.path : ""; *p; ++p) {
        // Without the cast, a byte above 127 could be negative, which neither isalnum nor the
        // index into hex allows.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isalnum(c) || c == '.') {
            name += static_cast<char>(c);
        } else {
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    name += '.';
    name += hex[static_cast<unsigned char>(id.id) >> 4];
    name += hex[static_cast<unsigned char>(id.id) & 15];
    return name;
}

// Zero or less becomes 1 millisecond, because semtimedop rejects a negative time.
void sem_set_wait_limit(int milliseconds) { waitLimitMs = milliseconds > 0 ? milliseconds : 1; }

// Succeeds only for the process that really makes the set; if it is there already the result is
// SHEX_EXIST. The creator counts as an open and gives the handle up with sem_close_shex.
int sem_create_shex(SEMID_TYPE id, int* handle, int* reason) {
    *reason = 0;
    if (!namePathThere(id)) {
        *reason = GXQ_R_SEM_KEY;
        gxqtrerr(__LINE__, kModule, errno, SHEX_FAILURE, "path= %s, id= %c", id.path, id.id);
        return SHEX_FAILURE;
    }
    const std::string name = shex_record_name("sem", id);
    for (int round = 0; round < 20; ++round) {
        bool created = false;
        // The 4 is the number of semaphores in the set, SEM_SHARED to SEM_CREATE.
        int h = qzipc::takeOrMake(name.c_str(), stationObject(qzipc::Kind::sem, GXQ_IPC_MODE, 4), &created);
        // A set that was found instead of made is turned into the EEXIST error, so both cases
        // share the failure path below.
        if (h != -1 && !created) {
            errno = EEXIST;
            h = -1;
        }
        if (h == -1) {
            int err = errno;
            return semFailNamed(__LINE__, err == EEXIST ? SHEX_EXIST : SHEX_FAILURE, err, reason, name);
        }
        int err = apply(h, kLock);
        if (err == EINVAL || err == EIDRM) continue;  // removed meanwhile: start again
        if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", h);
        err = apply(h, kEndCreate);
        if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", h);
        *handle = h;
        return SHEX_SUCCESS;
    }
    return semFailNamed(__LINE__, SHEX_FAILURE, EIDRM, reason, name);
}

// Only kind CLOSE raises the count of opens that sem_close_shex lowers. A handle opened with
// another kind must not be closed that way, or it would take away someone else's open.
int sem_open_shex(SEMID_TYPE id, int* handle, SEM_OPEN_TYPE kind, int* reason) {
    *reason = 0;
    if (!namePathThere(id)) {
        *reason = GXQ_R_SEM_KEY;
        gxqtrerr(__LINE__, kModule, errno, SHEX_FAILURE, "path= %s, id= %c", id.path, id.id);
        return SHEX_FAILURE;
    }
    const std::string name = shex_record_name("sem", id);
    int h = qzipc::findOwned(name.c_str(), stationObject(qzipc::Kind::sem));
    // A missing set is told apart from other failures, so a caller can go on to create it.
    if (h == -1) {
        int err = errno;
        return semFailNamed(__LINE__, err == ENOENT ? SHEX_NO_EXIST : SHEX_FAILURE, err, reason, name);
    }
    if (kind == CLOSE) {
        int err = apply(h, kOpen);
        if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", h);
    }
    *handle = h;
    return SHEX_SUCCESS;
}

// Removes the set at once, whatever its count of opens. Processes waiting on it wake with EIDRM,
// which waitOn reports as SHEX_REMOVED.
int sem_rm_shex(int handle, int* reason) {
    *reason = 0;
    if (semctl(handle, 0, IPC_RMID) != 0) {
        *reason = GXQ_R_SHM_KEY;
        gxqtrerr(__LINE__, kModule, errno, SHEX_FAILURE, "sem_handle= %d", handle);
        return SHEX_FAILURE;
    }
    return SHEX_SUCCESS;
}

// Lowers the count of opens and removes the set when it reaches zero. With a count of 2, the first
// close leaves 1 and unlocks; the second finds 0 and removes.
int sem_close_shex(int handle, int* reason) {
    *reason = 0;
    int err = apply(handle, kClose);
    if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", handle);
    int opens = semctl(handle, SEM_OPENS, GETVAL);
    if (opens == -1) return semFail(__LINE__, SHEX_FAILURE, errno, reason, "sem_handle= %d", handle);
    // SEM_CREATE disappears with the set, so only the other branch has to release it.
    if (opens == 0) return sem_rm_shex(handle, reason);
    err = apply(handle, kUnlock);
    if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", handle);
    return SHEX_SUCCESS;
}

namespace {

int waitOn(int handle, const OpList& list, int* reason) {
    *reason = 0;
    int err = apply(handle, list);
    if (!err) return SHEX_SUCCESS;
    // EINVAL means the handle names no set now, EIDRM that it was removed during the wait. A wait
    // that ran out is SHEX_FAILURE with EAGAIN as the reason.
    int result = err == EINVAL ? SHEX_NO_EXIST : (err == EIDRM ? SHEX_REMOVED : SHEX_FAILURE);
    return semFail(__LINE__, result, err, reason, "sem_handle= %d", handle);
}

int release(int handle, const OpList& list, int* reason) {
    *reason = 0;
    // Releasing a lock whose semaphore is already zero does not wait but fails with EAGAIN.
    int err = apply(handle, list);
    if (err) return semFail(__LINE__, SHEX_FAILURE, err, reason, "sem_handle= %d", handle);
    return SHEX_SUCCESS;
}

}  // namespace

int sem_wait_sh(int handle, int* reason) { return waitOn(handle, kWaitShared, reason); }
int sem_wait_ex(int handle, int* reason) { return waitOn(handle, kWaitExcl, reason); }
int sem_sig_sh(int handle, int* reason) { return release(handle, kReleaseShared, reason); }
int sem_sig_ex(int handle, int* reason) { return release(handle, kReleaseExcl, reason); }

// ---- shared memory ---------------------------------------------------------------------

int shm_seterr(SHMOPS_TYPE op, int err) {
    // The same error number can mean different results by operation: EACCES is SHM_NO_ACCESS for
    // GET and ATTACH but SHM_UNEXPECTED for GET_CREATE.
    switch (op) {
        case GET: return err == ENOENT ? SHM_NO_EXIST : err == EACCES ? SHM_NO_ACCESS : SHM_UNEXPECTED;
        case GET_CREATE:
            if (err == ENOMEM || err == EINVAL || err == ENOSPC) return SHM_LACK_OF_RSRC;
            return err == EEXIST ? SHM_EXISTS : SHM_UNEXPECTED;
        case ATTACH:
            if (err == ENOMEM || err == EMFILE) return SHM_LACK_OF_RSRC;
            return err == EACCES ? SHM_NO_ACCESS : SHM_UNEXPECTED;
        case DETACH: return SHM_BAD_MEM_ADDR;
        case CTL_REMOVE:
            if (err == EPERM) return SHM_NO_ACCESS;
            if (err == ENOMEM) return SHM_LACK_OF_RSRC;
            return err == EFAULT ? SHM_BAD_MEM_ADDR : SHM_UNEXPECTED;
    }
    return SHM_UNEXPECTED;
}

namespace {

SHM_HANDLE_ITEM_TYPE* findNode(const void* address) {
    // A segment attached twice has two addresses and so two entries, each found by its own
    // address.
    for (SHM_HANDLE_ITEM_TYPE* n = shm_handle_list_first; n; n = n->next)
        if (n->mem_ptr == address) return n;
    return nullptr;
}

// Drops the entry only; detaching is the caller's part and comes first. When the last entry goes,
// the tail moves back to its predecessor, or to null if the list is now empty.
void unlinkNode(SHM_HANDLE_ITEM_TYPE* node) {
    SHM_HANDLE_ITEM_TYPE* prev = nullptr;
    for (SHM_HANDLE_ITEM_TYPE* n = shm_handle_list_first; n; prev = n, n = n->next) {
        if (n != node) continue;
        if (prev)
            prev->next = n->next;
        else
            shm_handle_list_first = n->next;
        if (shm_handle_list_last == n) shm_handle_list_last = prev;
        free(n);
        return;
    }
}

}  // namespace

// Finds or makes the segment, attaches it and enters it in the list. The address is set only on
// success. Size and perms matter only for GET_NEW.
int shm_get(GET_TYPE kind, SHMID_TYPE id, size_t size, int perms, ACCESS_TYPE access,
            void** address, int* reason) {
    *reason = 0;
    if (!namePathThere(id)) {
        *reason = GXQ_R_SHM_KEY;
        gxqtrerr(__LINE__, kModule, errno, SHM_BAD_ID, "path= %s, id= %c", id.path, id.id);
        return SHM_BAD_ID;
    }
    const std::string name = shex_record_name("shm", id);
    int h;
    if (kind == GET_NEW) {
        bool created = false;
        h = qzipc::takeOrMake(name.c_str(),
                              stationObject(qzipc::Kind::shm, static_cast<mode_t>(perms) & 0777, size), &created);
        // As with the semaphores, an existing segment is an error for GET_NEW and is not attached.
        if (h != -1 && !created) {
            errno = EEXIST;
            h = -1;
        }
        if (h == -1) {
            int err = errno;
            int result = shm_seterr(GET_CREATE, err);
            *reason = err;
            gxqtrerr(__LINE__, kModule, err, result, "name= %s, size= %zu, perms= %o", name.c_str(), size,
                     static_cast<unsigned>(perms));
            return result;
        }
        // A new segment is attached for writing whatever access was asked for.
        access = READ_WRITE;
    } else {
        h = qzipc::findOwned(name.c_str(), stationObject(qzipc::Kind::shm));
        if (h == -1) {
            int err = errno;
            int result = shm_seterr(GET, err);
            *reason = err;
            gxqtrerr(__LINE__, kModule, err, result, "name= %s", name.c_str());
            return result;
        }
    }
    void* at = shmat(h, nullptr, access == READ_ONLY ? SHM_RDONLY : 0);
    // shmat reports failure as -1 cast to a pointer, not as null.
    if (at == reinterpret_cast<void*>(-1)) {
        int err = errno;
        int result = shm_seterr(ATTACH, err);
        *reason = err;
        gxqtrerr(__LINE__, kModule, err, result, "handle= %d", h);
        return result;
    }
    auto* node = static_cast<SHM_HANDLE_ITEM_TYPE*>(malloc(sizeof(SHM_HANDLE_ITEM_TYPE)));
    if (!node) {
        *reason = GXQ_R_NO_NODE;
        gxqtrerr(__LINE__, kModule, 0, SHM_LACK_OF_RSRC, "size= %d", 12);
        // Without an entry, shm_close would refuse this address, so the mapping has to be undone
        // here.
        shmdt(at);
        return SHM_LACK_OF_RSRC;
    }
    node->mem_ptr = at;
    node->shm_handle = h;
    node->next = nullptr;
    if (shm_handle_list_last)
        shm_handle_list_last->next = node;
    else
        shm_handle_list_first = node;
    shm_handle_list_last = node;
    *address = at;
    return SHM_SUCCESS;
}

int shm_create(SHMID_TYPE id, size_t size, int perms, void** address, int* reason) {
    return shm_get(GET_NEW, id, size, perms, READ_WRITE, address, reason);
}

int shm_open(SHMID_TYPE id, ACCESS_TYPE access, void** address, int* reason) {
    return shm_get(GET_EXIST, id, 0, 0, access, address, reason);
}

// Only addresses attached through this layer are detached; anything else is
// someone else's mapping and is left alone.
int shm_close(void* address, int* reason) {
    *reason = 0;
    SHM_HANDLE_ITEM_TYPE* node = findNode(address);
    if (!node) {
        *reason = GXQ_R_SHM_KEY;
        gxqtrerr(__LINE__, kModule, 0, SHM_BAD_MEM_ADDR, "address= %p", address);
        return SHM_BAD_MEM_ADDR;
    }
    // The entry is dropped only after shmdt has succeeded, so a failed close can be repeated with
    // the same address.
    if (shmdt(address) != 0) {
        int err = errno;
        *reason = err;
        gxqtrerr(__LINE__, kModule, err, SHM_BAD_MEM_ADDR, "address = %p", address);
        return shm_seterr(DETACH, err);
    }
    unlinkNode(node);
    return SHM_SUCCESS;
}

// Takes an address, not a name, so the segment must first be attached through shm_get. If the
// removal fails, the segment stays attached and listed.
int shm_remove(void* address, int* reason) {
    *reason = 0;
    SHM_HANDLE_ITEM_TYPE* node = findNode(address);
    if (!node) {
        *reason = GXQ_R_SHM_KEY;
        gxqtrerr(__LINE__, kModule, 0, SHM_BAD_MEM_ADDR, "address= %p", address);
        return SHM_BAD_MEM_ADDR;
    }
    // Removal comes before the detach, because shm_close frees the entry that holds the handle.
    // The kernel destroys the segment only when its last user has detached, so other processes
    // keep their mapping until then.
    if (shmctl(node->shm_handle, IPC_RMID, nullptr) != 0) {
        int err = errno;
        int result = shm_seterr(CTL_REMOVE, err);
        *reason = err;
        gxqtrerr(__LINE__, kModule, err, result, "shm_handle= %d, address= %p", node->shm_handle,
                 address);
        return result;
    }
    return shm_close(address, reason);
}
