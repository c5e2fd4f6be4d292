// Trace records to the collector's message queue, and the trace information
// (mask, trace file, collector pid) shared by all processes in three
// segments under one shared/exclusive lock.
//
// All of these objects are keyed on a directory that only the installation
// creates, and are open to the station's group only. A process that may not
// use them (or finds no collector) traces nothing and says nothing: tracing
// must never be the reason an engine call fails.
#include <dirent.h>
#include <grp.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "qzownedipc.h"
#include "zrgss/zelta_trace.h"

// Records leave the process as raw bytes, and gxq_trace copies them by fixed sizes. A changed
// field or a different alignment must therefore stop the build rather than shift what the receiver
// reads.
static_assert(sizeof(TR_DATA_TYPE) == 548, "trace record layout");
static_assert(offsetof(TR_DATA_TYPE, entry_data) == 32, "trace record layout");
static_assert(offsetof(TR_DATA_TYPE, entry_data.err_data.src_line_num) == 288, "trace record layout");
static_assert(offsetof(TR_DATA_TYPE, entry_data.err_data.buff) == 292, "trace record layout");
// The control segment is mapped by several processes at once, so they must agree on its layout
// too.
static_assert(sizeof(tr_base) == 28, "trace control layout");

namespace {

const char* kModule = "gxqtrace";
// These ids are combined with the key path to name the IPC objects, so each must stay distinct and
// equal in all processes that share them. This one is the number 6, while the others are digit
// characters.
const char kQueueId = 6;
const char kLockId = '1';
const char kControlId = '3';
const char kDirId = '4';
const char kNameId = '5';

// Set once the system has refused this process the trace queue.
bool queueRefused = false;

// State of this process between tr_info_lock and the matching unlock. The three pointers are set
// only while the segments are attached, and tr_info_close sets them back to null.
int lockHandle = -1;
tr_base* control = nullptr;
char* dirText = nullptr;
char* nameText = nullptr;

// The result of get_active_path can be ignored because it stores the path before testing the
// directory. path is therefore set even when the directory cannot be opened.
const char* activePath() {
    const char* path = nullptr;
    get_active_path(&path);
    return path;
}

SEMID_TYPE lockId() { return SEMID_TYPE{activePath(), kLockId}; }
SHMID_TYPE segId(char id) { return SHMID_TYPE{activePath(), id}; }

// The real size of an attached segment, which bounds every read of its text.
size_t segmentSize(const void* address) {
    // Finds the handle that belongs to the mapped address and asks the kernel for the size,
    // instead of relying on the sizes recorded in the control segment. An unknown address or a
    // failed query gives 0.
    for (SHM_HANDLE_ITEM_TYPE* n = shm_handle_list_first; n; n = n->next)
        if (n->mem_ptr == address) {
            struct shmid_ds ds;
            if (shmctl(n->shm_handle, IPC_STAT, &ds) == 0) return ds.shm_segsz;
        }
    return 0;
}

// Returns a malloc'ed copy that ends at the first zero byte or at the end of the segment,
// whichever comes first. An unknown size gives an empty text; null means only that memory ran out.
char* copyText(const char* address) {
    size_t size = segmentSize(address);
    return strndup(address, size ? strnlen(address, size) : 0);
}

// Opens the lock afresh and waits for it. A lock that does not exist has its own result, because
// the callers treat it differently: tr_info_set creates it, and the getters report that there is
// no information.
int tr_info_lock(LOCK_MODE_TYPE mode, int* reason) {
    int rc = sem_open_shex(lockId(), &lockHandle, NO_CLOSE, reason);
    if (rc == SHEX_NO_EXIST) return TRINFO_LOCK_NEXIST;
    if (rc) {
        // The lock is part of the trace information, so a failure to build its key is reported
        // under the same reason as one for the segments.
        if (*reason == GXQ_R_SEM_KEY) *reason = GXQ_R_SHM_KEY;
        return TRINFO_LOCK_FAIL;
    }
    rc = mode == EXCLUSIVE ? sem_wait_ex(lockHandle, reason) : sem_wait_sh(lockHandle, reason);
    // The lock can vanish while this process waits, since tr_info_delete removes it while holding
    // it. That counts as a lock that was never there. Tracing from here cannot recurse, as
    // gxq_trace does not take this lock.
    if (rc == SHEX_NO_EXIST || rc == SHEX_REMOVED) {
        gxqtrerr(__LINE__, kModule, *reason, TRINFO_LOCK_NEXIST, "lock gone while waiting");
        return TRINFO_LOCK_NEXIST;
    }
    if (rc) {
        gxqtrerr(__LINE__, kModule, *reason, TRINFO_LOCK_FAIL, "lock wait failed");
        return TRINFO_LOCK_FAIL;
    }
    return TRINFO_LOCK_SUCCESS;
}

// mode must be the one given to tr_info_lock, because the shared and exclusive releases are
// different operations on the semaphores.
int tr_info_unlock(LOCK_MODE_TYPE mode, int* reason) {
    int rc = mode == EXCLUSIVE ? sem_sig_ex(lockHandle, reason) : sem_sig_sh(lockHandle, reason);
    if (rc) {
        gxqtrerr(__LINE__, kModule, *reason, TRINFO_LOCK_FAIL, "unlock failed");
        return TRINFO_LOCK_FAIL;
    }
    return TRINFO_LOCK_SUCCESS;
}

// TRINFO_LOCK_EXIST is not an error for tr_info_set: another process created the lock first, and
// waiting for it is enough.
int tr_info_lock_create(int* reason) {
    int rc = sem_create_shex(lockId(), &lockHandle, reason);
    if (rc == SHEX_SUCCESS) return TRINFO_LOCK_SUCCESS;
    if (rc == SHEX_EXIST) return TRINFO_LOCK_EXIST;
    if (*reason == GXQ_R_SEM_KEY) *reason = GXQ_R_SHM_KEY;
    return TRINFO_LOCK_FAIL;
}

int tr_info_lock_rm(int* reason) {
    return sem_rm_shex(lockHandle, reason) ? TRINFO_LOCK_FAIL : TRINFO_LOCK_SUCCESS;
}

// Detaches whatever is attached, so it also serves after a partly failed open and may be called
// twice. It uses its own reason so that the caller's earlier one survives.
void tr_info_close() {
    int reason = 0;
    if (control) shm_close(control, &reason);
    if (dirText) shm_close(dirText, &reason);
    if (nameText) shm_close(nameText, &reason);
    control = nullptr;
    dirText = nameText = nullptr;
}

// Call with the lock held, and pair it with tr_info_close. Only a missing control segment means
// that there is no information; a missing text segment beside an existing control segment is a
// failure, and what was attached is detached again.
int tr_info_open(ACCESS_TYPE access, int* reason) {
    void* a = nullptr;
    int rc = shm_open(segId(kControlId), access, &a, reason);
    if (rc == SHM_NO_EXIST) return TRINFO_NO_INFO;
    if (rc) return TRINFO_FAILURE;
    control = static_cast<tr_base*>(a);
    if (shm_open(segId(kDirId), access, &a, reason) != 0) {
        tr_info_close();
        return TRINFO_FAILURE;
    }
    dirText = static_cast<char*>(a);
    if (shm_open(segId(kNameId), access, &a, reason) != 0) {
        tr_info_close();
        return TRINFO_FAILURE;
    }
    nameText = static_cast<char*>(a);
    return TRINFO_SUCCESS;
}

int tr_info_create(const char* directory, const char* name, int* reason) {
    void* a = nullptr;
    // A null text still gets one byte for its terminator, so each segment has a size of at least
    // 1. For "/var/tmp" the size is 8 + 1 = 9.
    const size_t dirSize = (directory ? strlen(directory) : 0) + 1;
    const size_t nameSize = (name ? strlen(name) : 0) + 1;
    if (shm_create(segId(kControlId), sizeof(tr_base), GXQ_IPC_MODE, &a, reason) != 0)
        return TRINFO_FAILURE;
    control = static_cast<tr_base*>(a);
    // The clean-up writes its reason here, so *reason keeps the cause of the failed creation.
    int r = 0;
    if (shm_create(segId(kDirId), dirSize, GXQ_IPC_MODE, &a, reason) != 0) {
        shm_remove(control, &r);
        control = nullptr;
        return TRINFO_FAILURE;
    }
    dirText = static_cast<char*>(a);
    if (shm_create(segId(kNameId), nameSize, GXQ_IPC_MODE, &a, reason) != 0) {
        shm_remove(dirText, &r);
        shm_remove(control, &r);
        control = nullptr;
        dirText = nullptr;
        return TRINFO_FAILURE;
    }
    nameText = static_cast<char*>(a);
    memset(control, 0, sizeof(tr_base));
    control->pname_mem_size = static_cast<int32_t>(dirSize);
    control->fname_mem_size = static_cast<int32_t>(nameSize);
    // Only the sizes come from the arguments; the texts start out empty. tr_info_set stores them
    // afterwards through tr_info_modify_name, which finds the segments large enough.
    dirText[0] = nameText[0] = '\0';
    return TRINFO_SUCCESS;
}

int tr_info_modify_name(NAME_TYPE kind, const char* text, int* reason) {
    // References, so that replacing a segment below also updates the static pointer and the size
    // in shared memory.
    char*& segment = kind == PATH_NAME ? dirText : nameText;
    int32_t& stored = kind == PATH_NAME ? control->pname_mem_size : control->fname_mem_size;
    const size_t needed = strlen(text) + 1;
    // Both the recorded and the real size must be sufficient. A segment of 5 bytes made for "/tmp"
    // takes "/a" (3 bytes) in place, but "/var/tmp" needs 9 and gets a new segment. Segments do
    // not shrink.
    if (static_cast<size_t>(stored) < needed || segmentSize(segment) < needed) {
        if (shm_remove(segment, reason) != 0) return TRINFO_FAILURE;
        // Cleared at once, so that tr_info_close does not try to detach a removed segment if the
        // creation fails.
        segment = nullptr;
        void* a = nullptr;
        if (shm_create(segId(kind == PATH_NAME ? kDirId : kNameId), needed, GXQ_IPC_MODE, &a,
                       reason) != 0)
            return TRINFO_FAILURE;
        segment = static_cast<char*>(a);
        stored = static_cast<int32_t>(needed);
    }
    memcpy(segment, text, needed);
    return TRINFO_SUCCESS;
}

// The collector's queue is found through root's record alone, and is the
// station's only when root made and owns it, closed to others (root's alone,
// or the station's group's with the station's mode). -1 with errno otherwise.
int stationQueue() {
    const std::string name = shex_record_name("msg", SEMID_TYPE{activePath(), kQueueId});
    // The value -1 marks a group that could not be looked up. In that case only the queue that is
    // root's alone is considered.
    gid_t group = static_cast<gid_t>(-1);
    struct group entry;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r(GXQ_IPC_GROUP, &entry, buf, sizeof buf, &found) == 0 && found) group = found->gr_gid;
    // The private form is tried first; the form shared with the group is tried only when that
    // fails and the group is known.
    const int own = qzipc::findOwned(name.c_str(), qzipc::Expect{qzipc::Kind::msg, 0600});
    if (own != -1 || group == static_cast<gid_t>(-1)) return own;
    // The second lookup may change errno. A refusal in the first one must stay visible as EACCES,
    // because gxq_trace uses it to decide whether to stop trying.
    const int err = errno;
    const int shared = qzipc::findOwned(name.c_str(), qzipc::Expect{qzipc::Kind::msg, GXQ_IPC_MODE, group, 0});
    if (shared == -1 && err == EACCES) errno = EACCES;
    return shared;
}

}  // namespace

// The path is stored in any case; the return value tells only whether the directory can be opened
// now.
int get_active_path(const char** path) {
    *path = GXQ_TRACE_KEY_PATH;
    DIR* d = opendir(GXQ_TRACE_KEY_PATH);
    if (!d) return GXQ_R_NO_PATH;
    closedir(d);
    return 0;
}

// Returns 0 whatever happens, so callers cannot see that a record was lost. The sender fields are
// filled into the caller's record.
int gxq_trace(TR_DATA_TYPE* record) {
    if (queueRefused) return 0;
    // A queue anyone else made would read every record sent.
    const int queue = stationQueue();
    if (queue == -1) {
        // Only a refusal is remembered for the life of the process. Other errors, such as no queue
        // yet, are tried again with the next record, so a collector started later is still found.
        if (errno == EACCES) queueRefused = true;
        return 0;
    }
    record->mtype = 1;
    record->msg_id.uid = static_cast<int32_t>(getuid());
    record->msg_id.gid = static_cast<int32_t>(getgid());
    record->msg_id.pid = static_cast<int32_t>(getpid());
    record->msg_id.ctime = static_cast<int32_t>(time(nullptr));

    // msgsnd wants a long in front of the data, which can be wider than 4 bytes. The message is
    // therefore built separately instead of sending the record itself.
    struct {
        long mtype;
        char text[548];
    } message;
    message.mtype = 1;
    // Leaves out the first 4 bytes of the record: 548 - 4 = 544 bytes are copied, and the last 4
    // bytes of the 548-byte text are zeroed so that no stack contents are sent.
    memcpy(message.text, reinterpret_cast<const char*>(record) + 4, sizeof(TR_DATA_TYPE) - 4);
    memset(message.text + sizeof(TR_DATA_TYPE) - 4, 0, 4);
    // The size passed excludes mtype, as msgsnd requires. With IPC_NOWAIT a full queue loses the
    // record instead of blocking the engine call.
    if (msgsnd(queue, &message, sizeof message.text, IPC_NOWAIT) != 0 && errno == EACCES)
        queueRefused = true;
    return 0;
}

int vgxqtrerr(int line, const char* unit, int syserr, int code, const char* format,
              va_list args) {
    TR_DATA_TYPE record;
    // The whole record is sent whatever the length of the texts, so unused bytes must be zero and
    // not old stack contents.
    memset(&record, 0, sizeof record);
    record.tr_entry_id = 5;
    record.syserr = syserr;
    record.funcerr = code;
    TR_ERR_TYPE& err = record.entry_data.err_data;
    // snprintf cuts a long name and still terminates it; the same holds for the message text
    // below.
    snprintf(err.filename, sizeof err.filename, "%s", unit ? unit : "");
    err.src_line_num = line;
    if (format) vsnprintf(err.buff, sizeof err.buff, format, args);
    return gxq_trace(&record);
}

int gxqtrerr(int line, const char* unit, int syserr, int code, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vgxqtrerr(line, unit, syserr, code, format, ap);
    va_end(ap);
    return 0;
}

// The result is inverted: 0 means that the level is traced, and 1 that it is not or that the
// information cannot be read. Level n uses bit n - 1, so a mask of 20 (16 + 4) turns on levels 3
// and 5.
int gxq_chktr(int level) {
    if (level < 1 || level > 5) return 1;
    TRACE_INFO_TYPE info;
    int reason = 0;
    if (tr_info_get(&info, &reason) != TRINFO_SUCCESS) return 1;
    free(info.tr_pathnm);
    free(info.tr_filenm);
    return (info.tr_opts & (1 << (level - 1))) ? 0 : 1;
}

// A null mask, directory or name and a size of 0 leave the stored value as it is. The exclusive
// lock is held from the open to the close, so readers do not see a half-made change.
int tr_info_set(const TRACOPT_TYPE* mask, int32_t fsize, const char* directory, const char* name,
                int* reason) {
    *reason = 0;
    int rc = tr_info_lock(EXCLUSIVE, reason);
    // Creating the lock does not take it, so the wait is repeated afterwards. The loop also covers
    // another process creating the lock first, or deleting it between the two steps.
    while (rc == TRINFO_LOCK_NEXIST) {
        int created = tr_info_lock_create(reason);
        if (created != TRINFO_LOCK_SUCCESS && created != TRINFO_LOCK_EXIST) {
            rc = created;
            break;
        }
        rc = tr_info_lock(EXCLUSIVE, reason);
    }
    if (rc) return TRINFO_FAILURE;

    int result = tr_info_open(READ_WRITE, reason);
    if (result == TRINFO_NO_INFO) result = tr_info_create(directory, name, reason);
    if (result == TRINFO_SUCCESS) {
        if (mask) control->tr_opts = *mask;
        if (fsize) control->tr_fsize = fsize;
        if (directory && tr_info_modify_name(PATH_NAME, directory, reason) != TRINFO_SUCCESS)
            result = TRINFO_FAILURE;
        if (name && tr_info_modify_name(FILE_NAME, name, reason) != TRINFO_SUCCESS)
            result = TRINFO_FAILURE;
    }
    if (result != TRINFO_SUCCESS) gxqtrerr(__LINE__, kModule, *reason, result, "tr_info_set failed");
    // The segments are detached while the lock is still held, and the unlock gets its own reason
    // so that the first failure stays in *reason.
    tr_info_close();
    int r = 0;
    if (tr_info_unlock(EXCLUSIVE, &r) != TRINFO_LOCK_SUCCESS) result = TRINFO_FAILURE;
    return result;
}

// Returns copies, so the caller can use them after the lock is released and must free both texts.
// On any failure both pointers are null.
int tr_info_get(TRACE_INFO_TYPE* info, int* reason) {
    *reason = 0;
    memset(info, 0, sizeof *info);
    int rc = tr_info_lock(SHARED, reason);
    if (rc == TRINFO_LOCK_NEXIST) return TRINFO_NO_INFO;
    if (rc) return TRINFO_FAILURE;
    int result = tr_info_open(READ_ONLY, reason);
    if (result == TRINFO_SUCCESS) {
        info->tr_fsize = control->tr_fsize;
        info->tr_opts = control->tr_opts;
        info->tr_pathnm = copyText(dirText);
        info->tr_filenm = copyText(nameText);
        if (!info->tr_pathnm || !info->tr_filenm) {
            free(info->tr_pathnm);
            free(info->tr_filenm);
            info->tr_pathnm = info->tr_filenm = nullptr;
            result = TRINFO_FAILURE;
        }
    }
    tr_info_close();
    int r = 0;
    // A failed unlock turns success into failure, so the copies are released here; the caller
    // frees nothing after an error.
    if (tr_info_unlock(SHARED, &r) != TRINFO_LOCK_SUCCESS && result == TRINFO_SUCCESS) {
        free(info->tr_pathnm);
        free(info->tr_filenm);
        info->tr_pathnm = info->tr_filenm = nullptr;
        result = TRINFO_FAILURE;
    }
    return result;
}

int tr_info_get_finfo(char** path, int32_t* fsize, char** directory, int* reason) {
    TRACE_INFO_TYPE info;
    int rc = tr_info_get(&info, reason);
    if (rc) return rc;
    // Counts the slash and the terminator: "/tmp" and "trc" need 4 + 1 + 3 + 1 = 9 bytes for
    // "/tmp/trc".
    size_t size = strlen(info.tr_pathnm) + 1 + strlen(info.tr_filenm) + 1;
    *path = static_cast<char*>(malloc(size));
    if (!*path) {
        free(info.tr_pathnm);
        free(info.tr_filenm);
        return TRINFO_FAILURE;
    }
    snprintf(*path, size, "%s/%s", info.tr_pathnm, info.tr_filenm);
    *fsize = info.tr_fsize;
    *directory = info.tr_pathnm;
    // Only the file name is freed. The directory text has been handed to the caller, who must free
    // both it and *path.
    free(info.tr_filenm);
    return TRINFO_SUCCESS;
}

int tr_info_delete(int* reason) {
    *reason = 0;
    if (tr_info_lock(EXCLUSIVE, reason) != TRINFO_LOCK_SUCCESS) return TRINFO_FAILURE;
    int result = tr_info_open(READ_WRITE, reason);
    if (result == TRINFO_SUCCESS) {
        // All three removals are attempted even if one fails, so as little as possible stays
        // behind. The pointers are then cleared, which leaves tr_info_close nothing to detach.
        if (shm_remove(control, reason) != 0) result = TRINFO_FAILURE;
        if (shm_remove(dirText, reason) != 0) result = TRINFO_FAILURE;
        if (shm_remove(nameText, reason) != 0) result = TRINFO_FAILURE;
        control = nullptr;
        dirText = nameText = nullptr;
    }
    tr_info_close();
    int r = 0;
    // Removing the lock takes the place of unlocking it, and it happens even when no segments were
    // found. A tr_info_set that is waiting sees the lock gone and creates a new one.
    if (tr_info_lock_rm(&r) != TRINFO_LOCK_SUCCESS) result = TRINFO_FAILURE;
    return result;
}

// Attaches only the control segment, through a local pointer, so the shared pointers and the text
// segments are not involved. It does not create anything: without a lock it fails, and without a
// control segment it returns TRINFO_NO_INFO.
int tr_info_set_daemon_pid(pid_t pid, int* reason) {
    *reason = 0;
    if (tr_info_lock(EXCLUSIVE, reason) != TRINFO_LOCK_SUCCESS) return TRINFO_FAILURE;
    void* a = nullptr;
    int rc = shm_open(segId(kControlId), READ_WRITE, &a, reason);
    int result = rc == SHM_NO_EXIST ? TRINFO_NO_INFO : (rc ? TRINFO_FAILURE : TRINFO_SUCCESS);
    if (result == TRINFO_SUCCESS) {
        static_cast<tr_base*>(a)->daemon_pid = static_cast<int32_t>(pid);
        int r = 0;
        shm_close(a, &r);
    }
    int r = 0;
    if (tr_info_unlock(EXCLUSIVE, &r) != TRINFO_LOCK_SUCCESS) result = TRINFO_FAILURE;
    return result;
}

// *pid is written only when the control segment could be read, so the caller must check the result
// before using it. Unlike the setter, a missing lock is reported as TRINFO_NO_INFO.
int tr_info_get_daemon_pid(pid_t* pid, int* reason) {
    *reason = 0;
    int rc = tr_info_lock(SHARED, reason);
    if (rc == TRINFO_LOCK_NEXIST) return TRINFO_NO_INFO;
    if (rc) return TRINFO_FAILURE;
    void* a = nullptr;
    rc = shm_open(segId(kControlId), READ_ONLY, &a, reason);
    int result = rc == SHM_NO_EXIST ? TRINFO_NO_INFO : (rc ? TRINFO_FAILURE : TRINFO_SUCCESS);
    if (result == TRINFO_SUCCESS) {
        *pid = static_cast<tr_base*>(a)->daemon_pid;
        int r = 0;
        shm_close(a, &r);
    }
    int r = 0;
    if (tr_info_unlock(SHARED, &r) != TRINFO_LOCK_SUCCESS) result = TRINFO_FAILURE;
    return result;
}
