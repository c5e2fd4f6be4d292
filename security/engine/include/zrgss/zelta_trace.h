// Trace records, the shared trace information, and the shared/exclusive
// semaphores and shared-memory handles under them.
#pragma once

#include <stdarg.h>
#include <sys/types.h>

#include <string>

#include "zrgss/zelta_types.h"


// ---- trace front end and records --------------------------------------------------

void trunc_chars(char* text);
int TraceUtil(int kind, int line, const char* module, int syserr, int code, const char* format,
              ...) __attribute__((format(printf, 6, 7)));

int gxqtrerr(int line, const char* unit, int syserr, int code, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int vgxqtrerr(int line, const char* unit, int syserr, int code, const char* format,
              va_list args);

// The trace IPC objects are named by this directory (and an id), which only
// the installation (root) creates; a process that cannot reach it traces
// nothing. Root records each object it makes under shex_record_name's name
// (qzownedipc.h), where every other process finds it: "shm", "sem" or "msg",
// then the path and id.
#define GXQ_TRACE_KEY_PATH "/usr/QZ/security/engine/trace"

typedef struct TR_MSG_PROCESS_INFO {
    int32_t uid;
    int32_t gid;
    int32_t pid;
    int32_t ctime;
} TR_MSG_PROCESS_INFO;

typedef struct TR_ERR_TYPE {
    char filename[255];
    char pad;
    int32_t src_line_num;
    char buff[256];
} TR_ERR_TYPE;

typedef struct TR_DATA_TYPE {
    int32_t mtype;
    int32_t tr_entry_id;
    int32_t syserr;
    int32_t funcerr;
    TR_MSG_PROCESS_INFO msg_id;
    union {
        TR_ERR_TYPE err_data;
        char raw[516];
    } entry_data;
} TR_DATA_TYPE;

int gxq_trace(TR_DATA_TYPE* record);

// ---- shared trace information ---------------------------------------------------------

typedef struct tr_base {
    int32_t daemon_pid;
    int32_t tr_fsize;
    int32_t pname_mem_size;
    int32_t tr_pathnm;
    int32_t fname_mem_size;
    int32_t tr_filenm;
    int32_t tr_opts;
} tr_base;

typedef int32_t TRACOPT_TYPE;
enum { TRACOPT_API = 1, TRACOPT_CMD = 2, TRACOPT_PROTOCOL = 4, TRACOPT_AUTHSRV = 8,
       TRACOPT_ERROR = 16 };

typedef struct TRACE_INFO_TYPE {
    int32_t tr_clear;
    int32_t tr_fsize;
    char* tr_pathnm;
    char* tr_filenm;
    TRACOPT_TYPE tr_opts;
} TRACE_INFO_TYPE;

typedef enum { TRINFO_SUCCESS = 0, TRINFO_FAILURE = 4, TRINFO_NO_INFO = 8 } TRINFO_STATUS_TYPE;
typedef enum {
    TRINFO_LOCK_SUCCESS = 0,
    TRINFO_LOCK_FAIL = 4,
    TRINFO_LOCK_NEXIST = 12,
    TRINFO_LOCK_EXIST = 16
} TRINFO_LOCK_STATUS_TYPE;
typedef enum { SHARED = 0, EXCLUSIVE = 1 } LOCK_MODE_TYPE;
typedef enum { PATH_NAME = 0, FILE_NAME = 1 } NAME_TYPE;

int gxq_chktr(int level);
int tr_info_set(const TRACOPT_TYPE* mask, int32_t fsize, const char* directory, const char* name,
                int* reason);
int tr_info_get(TRACE_INFO_TYPE* info, int* reason);
int tr_info_get_finfo(char** path, int32_t* fsize, char** directory, int* reason);
int tr_info_delete(int* reason);
int tr_info_set_daemon_pid(pid_t pid, int* reason);
int tr_info_get_daemon_pid(pid_t* pid, int* reason);
int get_active_path(const char** path);

// ---- shared/exclusive semaphores ---------------------------------------------------------

typedef struct SEMID_TYPE {
    const char* path;
    char id;
} SEMID_TYPE;
typedef SEMID_TYPE SHMID_TYPE;

typedef enum {
    SHEX_SUCCESS = 0,
    SHEX_FAILURE = 4,
    SHEX_NO_EXIST = 8,
    SHEX_EXIST = 12,
    SHEX_REMOVED = 16
} SHEX_COMP_STAT_TYPE;
typedef enum { CLOSE = 0, NO_CLOSE = 1 } SEM_OPEN_TYPE;

enum { GXQ_R_SHM_KEY = 820, GXQ_R_SEM_KEY = 835, GXQ_R_NO_PATH = 838, GXQ_R_NO_NODE = 848 };

std::string shex_record_name(const char* kind, SEMID_TYPE id);
int sem_create_shex(SEMID_TYPE id, int* handle, int* reason);
int sem_open_shex(SEMID_TYPE id, int* handle, SEM_OPEN_TYPE kind, int* reason);
int sem_close_shex(int handle, int* reason);
int sem_rm_shex(int handle, int* reason);
int sem_wait_sh(int handle, int* reason);
int sem_wait_ex(int handle, int* reason);
int sem_sig_sh(int handle, int* reason);
int sem_sig_ex(int handle, int* reason);

// Every wait on a lock gives up after this many milliseconds (result 4,
// reason EAGAIN) so that a wedged holder cannot hang its peers. Default 10 s.
void sem_set_wait_limit(int milliseconds);

// Permissions given to the engine's IPC objects, and the group that owns them.
enum { GXQ_IPC_MODE = 0660 };
#define GXQ_IPC_GROUP "qz"

// ---- shared memory ---------------------------------------------------------------------
// The engine's calls have C++ linkage, so shm_open here never stands in for
// the C library's function of that name in a process that links the engine.

typedef enum {
    SHM_SUCCESS = 0,
    SHM_BAD_ID = 4,
    SHM_NO_EXIST = 8,
    SHM_EXISTS = 12,
    SHM_BAD_MEM_ADDR = 16,
    SHM_NO_ACCESS = 20,
    SHM_LACK_OF_RSRC = 24,
    SHM_UNEXPECTED = 99
} SHM_STATUS_TYPE;
typedef enum { READ_ONLY = 0, READ_WRITE = 1 } ACCESS_TYPE;
typedef enum { GET_EXIST = 0, GET_NEW = 1 } GET_TYPE;
typedef enum { GET = 0, GET_CREATE = 1, ATTACH = 2, DETACH = 3, CTL_REMOVE = 4 } SHMOPS_TYPE;

typedef struct shm_handle_item {
    void* mem_ptr;
    int shm_handle;
    struct shm_handle_item* next;
} SHM_HANDLE_ITEM_TYPE;

extern SHM_HANDLE_ITEM_TYPE* shm_handle_list_first;
extern SHM_HANDLE_ITEM_TYPE* shm_handle_list_last;

int shm_create(SHMID_TYPE id, size_t size, int perms, void** address, int* reason);
int shm_open(SHMID_TYPE id, ACCESS_TYPE access, void** address, int* reason);
int shm_close(void* address, int* reason);
int shm_remove(void* address, int* reason);
int shm_get(GET_TYPE kind, SHMID_TYPE id, size_t size, int perms, ACCESS_TYPE access,
            void** address, int* reason);
int shm_seterr(SHMOPS_TYPE op, int syserr);

