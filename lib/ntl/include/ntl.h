// The station's trace and log facility (libnettrace).
//
// Any process writes trace records (tagged with a trace kind) and log records
// (tagged with a log class) under one of 128 subsystem ids. Each record lands
// in the ring of fixed-size blocks of a port, a SysV shared-memory segment; a
// reader process drains a port. All shared state lives in SysV IPC objects
// that root makes and records in its run directory (NTL_TABLE_RECORD and the
// others below), so every process that loads the library sees the same
// facility. The library links libc only.
//
// Every layout below is shared between processes and is given field by field
// with its offset; the static_asserts in the library hold them to it.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- paths, keys and sizes --------------------------------------------------

#define NTL_READER_PATH "/usr/QZ/bin/ntl_reader"
// The names of root's records of the facility's objects (qzownedipc.h): the
// control table's segment and semaphore set, and the generation word's
// segment, whose word goes up each time the control table is made, so that a
// process that found no table sees a new one at its next call by reading
// memory alone. The ports of root's readers are recorded as
// NTL_PORT_RECORD, its slot and ".shm" or ".sem", and the ring beside each
// that root's processes alone write (0600, root's) as ".own.shm"; root's own
// settings of the subsystems, which root's writers go by instead of the
// table's words, as "ntl.settings.own".
#define NTL_TABLE_RECORD "ntl.table"
#define NTL_TABLE_SEM_RECORD "ntl.table.sem"
#define NTL_GEN_RECORD "ntl.generation"
#define NTL_PORT_RECORD "ntl.port."
#define NTL_GEN_SIZE 64
#define NTL_LIB_LOG "/tmp/ntl_lib.log"
#define NTL_DAEMON_LOG "/tmp/ntl_daemon.log"
#define NTL_READER_LOG "/tmp/ntl_reader.log"
// The group whose members (with root) may trace and log.
#define NTL_GROUP "qz"
// Permissions of every IPC object of the facility: never world-accessible.
#define NTL_IPC_MODE 0660

#define NTL_TBL_SIZE 7452
#define NTL_MAX_SUBSYS 128
#define NTL_MAX_PORTS 8
#define NTL_LOG_BLOCK_SIZE 256
#define NTL_TRACE_BLOCK_SIZE 512
#define NTL_LOG_PORT_DEFAULT 8192
#define NTL_TRACE_PORT_DEFAULT 32768
#define NTL_BLOCK_HDR_SIZE 8
#define NTL_MSG_HDR_SIZE 64
#define NTL_MAX_VECTOR_BUFS 199
#define NTL_ALL_INDEX (-3)
#define NTL_QZEXTERNAL 84

typedef uint32_t set_of_32;
typedef int err_num;

// ---- masks ------------------------------------------------------------------

// trace kinds (trace_kind_bits_type)
static const set_of_32 hdr_in_bit = 0x80000000u;
static const set_of_32 hdr_out_bit = 0x40000000u;
static const set_of_32 pdu_in_bit = 0x20000000u;
static const set_of_32 pdu_out_bit = 0x10000000u;
static const set_of_32 procedure_trace_bit = 0x08000000u;
static const set_of_32 state_trace_bit = 0x04000000u;
static const set_of_32 error_trace_bit = 0x02000000u;
static const set_of_32 logging_trace_bit = 0x01000000u;
static const set_of_32 loop_back_bit = 0x00800000u;
static const set_of_32 ptop_bit = 0x00400000u;
static const set_of_32 global_reserved = 0x00300000u;
static const set_of_32 subsystem_bits = 0x000FFFFFu;

// log classes (log_class_bits_type)
static const set_of_32 informative_bit = 1u;
static const set_of_32 warning_bit = 2u;
static const set_of_32 error_bit = 4u;
static const set_of_32 disaster_bit = 8u;
static const set_of_32 netmsg_bit = 16u;

// ---- error word -------------------------------------------------------------

#define TLERR_SYSTEM 0x40000000
#define TLERR_NUM_MASK 0x0FFF0000
#define TLERR_TYPE_MASK 0xF0000000u
#define TLERR(n) ((n) << 16)
// The error number of a word (bits 16 to 27).
#define TLERR_NUMBER(w) (((unsigned)(w) & TLERR_NUM_MASK) >> 16)

enum {
    TL_NO_ERROR = 0x000,
    TL_NO_PORT = 0x001,
    TL_BAD_BUFSIZE = 0x002,
    TL_BAD_SUBSYS = 0x003,
    TL_EXCLUSIVE = 0x004,
    TL_NOT_SUPERUSER = 0x005,
    TL_BAD_PORT = 0x006,
    TL_ATTACHED = 0x008,
    TL_NO_DATA = 0x009,
    TL_BUF_TOO_SMALL = 0x00A,
    TL_DATA_BIGGER = 0x00B,
    TL_BAD_CONTROL = 0x00C,
    TL_PORT_STATE = 0x00E,
    TL_PORT_USED = 0x00F,
    TL_NOT_BOUND = 0x011,
    TL_READ_STOPPED = 0x014,
    TL_DATA_TOO_LONG = 0x015,
    TL_BAD_FILE = 0x017,
    TL_BAD_READER = 0x01A,
    TL_READ_ABORTED = 0x01D,
    TL_CLASS_NOT_MATCHED = 0x030,
    TL_KIND_NOT_MATCHED = 0x031,
    TL_NOT_ENABLED = 0x032,
    TL_SEM_INIT = 0x401,
    TL_SEM_CREATE = 0x402,
    TL_SEM_P = 0x403,
    TL_SEM_V = 0x404,
    TL_SEM_REMOVE = 0x405,
    TL_SHM_ATTACH = 0x406,
    TL_SHM_REMOVE = 0x408,
    TL_SHM_DETACH = 0x409,
    TL_SHM_CREATE = 0x40A,
    TL_SHM_GET = 0x40B,
    TL_FORK = 0x40C,
    TL_FTOK = 0x40D,
    TL_DEV_STATUS = 0x40E,
    TL_KILL_DAEMON = 0x415,
    TL_SEM_P_NOUNDO = 0x416,
    TL_SEM_SETVAL = 0x417,
    TL_FOPEN = 0x452,
    TL_FCLOSE = 0x454,
    TL_UNLINK = 0x455,
    TL_MKTEMP = 0x457,
    TL_PORT_FTOK = 0x458,
    TL_EXECL_READER = 0x45C
};

// ---- shared layouts ---------------------------------------------------------

typedef struct {
    unsigned int delete_bit : 1;
    unsigned int kernel_up_bit : 1;
    unsigned int : 30;
} tl_ctl_tbl_flag_type;

typedef struct {
    unsigned int bound_bit : 1;
    unsigned int exclusive_subsys_bit : 1;
    unsigned int enabled_bit : 1;
    unsigned int : 29;
} tl_subsys_flag_type;

typedef struct {
    tl_subsys_flag_type flags;  // 0
    int portnum;                // 4
    set_of_32 kind;             // 8
    set_of_32 class_;           // 12 ("class")
    set_of_32 subclass;         // 16
    int max_data_size;          // 20
    uint32_t ssgroup;           // 24
} tl_subsys_entry_type;         // 28 bytes

typedef struct {
    unsigned int tl_bit : 1;
    unsigned int used_bit : 1;
    unsigned int attached_bit : 1;
    unsigned int : 29;
} tl_port_flag_type;

typedef struct {
    tl_port_flag_type flags;  // 0
    int port_semid;           // 4
    int port_shmid;           // 8
    uint16_t uid;             // 12
    int16_t subsys_ct;        // 14
    int port_size;            // 16
    int ktl_daemon;           // 20
    int reader_pid;           // 24
    int max_msgsize;          // 28
} tl_port_type;               // 32 bytes

typedef struct {
    int port_ct;
    tl_port_type tl_port[NTL_MAX_PORTS];
} tl_port_tbl_type;  // 260 bytes

typedef struct {
    tl_ctl_tbl_flag_type flags;                           // 0
    int tbl_semid;                                        // 4
    int tbl_shmid;                                        // 8
    uint16_t log_instance;                                // 12
    uint16_t pad;                                         // 14
    int trace_pid;                                        // 16
    int log_pid;                                          // 20
    tl_subsys_entry_type tr_subsys_tbl[NTL_MAX_SUBSYS];   // 24
    tl_subsys_entry_type log_subsys_tbl[NTL_MAX_SUBSYS];  // 3608
    tl_port_tbl_type port_tbl;                            // 7192
} tl_ctl_tbl_type;                                        // 7452 bytes

typedef struct {
    unsigned int signal_bit : 1;
    unsigned int : 31;
} tl_portseg_type;

typedef struct {
    tl_portseg_type flags;  // 0
    int block_size;         // 4
    int total_block_num;    // 8
    int total_data_size;    // 12
    int next_write;         // 16
    int dropped_events;     // 20
    int dropped_data;       // 24
    int next_read;          // 28
    int msg_queued;         // 32
    int block_queued;       // 36
    int max_msgsize;        // 40
} seg_hdr_type;             // 44 bytes

typedef struct {
    unsigned int first_block_bit : 1;
    unsigned int last_block_bit : 1;
    unsigned int corrupt_bit : 1;
    unsigned int : 29;
} block_flag_type;

typedef struct {
    int data_size;
    block_flag_type flags;
} block_hdr_type;  // 8 bytes

typedef struct {
    unsigned int trace_log_bit : 1;
    unsigned int user_proc_bit : 1;
    unsigned int : 30;
} tl_msg_flag_type;

// The time of a record: seconds and microseconds, 32 bits each.
typedef struct {
    int32_t tv_sec;
    int32_t tv_usec;
} tl_time_type;

typedef struct {
    uint16_t hdr_len;          // 0
    int16_t subsystemid;       // 2
    int device_id;             // 4
    tl_msg_flag_type flags;    // 8
    set_of_32 kind;            // 12
    set_of_32 class_;          // 16 ("class")
    set_of_32 subclass;        // 20
    uint32_t dropped_events;   // 24
    uint32_t dropped_data;     // 28
    uint32_t data_len;         // 32
    uint32_t orig_data_len;    // 36
    tl_time_type time;         // 40
    int invoke_id;             // 48
    int path_id;               // 52
    uint16_t log_instance;     // 56
    uint16_t uid;              // 58
    uint32_t connection_id;    // 60
} tl_msg_hdr_type;             // 64 bytes

// Declared for the reader's files; the library writes none.
typedef struct {
    int version;
    int flags;
    int maxsize;
    char filename[116];
} trace_log_file_hdr;  // 128 bytes

// ---- flag words of the calls --------------------------------------------------

typedef struct { unsigned int trace_log_bit : 1; unsigned int : 31; } tl_create_type;
typedef struct { unsigned int exclusive_subsys_bit : 1; unsigned int : 31; } tl_bind_type;
typedef tl_bind_type tl_unbind_type;
typedef struct { unsigned int trace_log_bit : 1; unsigned int : 31; } tl_delete_flag_type;
typedef struct {
    unsigned int trace_log_bit : 1;
    unsigned int read_write_bit : 1;
    unsigned int flush_port_bit : 1;
    unsigned int : 29;
} tl_attach_flag_type;
typedef struct { unsigned int read_write_bit : 1; unsigned int : 31; } tl_detach_flag_type;
typedef struct { unsigned int trace_log_bit : 1; unsigned int : 31; } tl_ctl_flag_type;
typedef struct {
    unsigned int trace_log_bit : 1;
    unsigned int force_write_bit : 1;
    unsigned int console_bit : 1;
    unsigned int : 29;
} tl_reader_type;
typedef struct {
    unsigned int no_wait_bit : 1;
    unsigned int stdout_bit : 1;
    unsigned int console_bit : 1;
    unsigned int : 29;
} tlread_flag_type;
typedef struct {
    unsigned int trace_log_bit : 1;
    unsigned int prefilter_bit : 1;
    unsigned int : 30;
} ntlwrt_flag_type;
typedef struct {
    unsigned int trace_log_bit : 1;
    unsigned int user_proc_bit : 1;
    unsigned int vector_buf_bit : 1;
    unsigned int exclusive_subsys_bit : 1;
    unsigned int : 28;
} tlwrt_flag_type;

// ---- write side ---------------------------------------------------------------

typedef struct {
    uint16_t log_instance;
    int invoke_id;
    int cid;
    int uid;
    int pathid;
} ntlwrt_info_type;

typedef struct {
    const char* bufptr;
    int buflen;
} vector_buf_type;

typedef struct {
    int uid;
    int pathid;
    int lpr_mgc;
    int rpr_mgc;
} ul_per_path_info;

typedef struct {
    short info_ct;
    short log_instance;
    int invoke_id;
    int cid;
    ul_per_path_info* ppi;
} tlwrt_info_type;

typedef union {
    const char* single_tlbuf;
    vector_buf_type* vector_tlbuf;
} tlwrt_buf_type;

typedef struct {
    int16_t log_event;           // 0
    int16_t log_location;        // 2
    int16_t log_class;           // 4
    int16_t log_subsys;          // 6
    tl_time_type log_time;       // 8
    int log_error;               // 16
    int log_context;             // 20
    int log_mask;                // 24
    int log_console_mask;        // 28
    int log_pid;                 // 32
    int16_t log_flags;           // 36
    uint16_t log_data_dropped;   // 38
    uint16_t log_dropped;        // 40
    uint16_t log_dlen;           // 42
} ns_log_rec;                    // 44 bytes

typedef struct {
    ns_log_rec rec;
    char data[20];
} nsdiag_event_msg_type;  // 64 bytes

// ---- control and status -------------------------------------------------------

typedef enum {
    enable = 0,
    disable = 1,
    set_kind = 2,
    set_class = 3,
    set_subclass = 4,
    set_data_size = 5,
    get_status = 6
} tl_ctl_req_type;

typedef struct {
    short ss_id;
    int tl_on_off;
    set_of_32 kind_mask;
    set_of_32 class_mask;
} tl_ss_status_type;

typedef struct {
    int port_num;
    int bind_ct;
    int buf_size;
    int msg_dropped;
    int msg_queued;
    short uid;
    tl_ss_status_type tl_ss_status[NTL_MAX_SUBSYS];
} tl_port_status_type;

typedef struct {
    int port_ct;
    tl_port_status_type tl_port_status[NTL_MAX_PORTS];
} tl_status_type;

// 0 when the table's kernel_up_bit is set, -1 otherwise; set by ntl_control.
extern int kernel_up;

// ---- operations ---------------------------------------------------------------

int ntl_init(const char* device_name, err_num* status);
int ntl_create(tl_create_type flags, int buf_size, int* portnum, err_num* status);
int ntl_delete(int portnum, int subsystemid, tl_delete_flag_type flags, err_num* status);
int ntl_attach(int subsystemid, tl_attach_flag_type flags, int* portnum, err_num* status);
int ntl_detach(int portnum, tl_detach_flag_type flags, err_num* status);
int ntl_bind(int portnum, int subsystemid, tl_bind_type flags, err_num* status);
int ntl_unbind(int portnum, int subsystemid, tl_unbind_type flags, err_num* status);

// A record costs no system call and allocates nothing once the process has
// the facility's table and the subsystem's ring attached. Finding them (the
// first call of a process, and the first after the facility or the port was
// made anew) reads root's records and the group database, which allocates
// and takes a lock of the process: a program that writes from a signal
// handler writes a record to each port the handler writes to before it
// installs the handler. A handler that interrupts a write of its own
// thread never finds anything: its record is kept and written when the
// interrupted call ends.
int ntl_check(int subsystemid, set_of_32 kind_class, ntlwrt_flag_type flags);
int ntl_write(int subsystemid, int device_id, set_of_32 kind_class, const ntlwrt_info_type* info,
              ntlwrt_flag_type flags, const vector_buf_type* tl_buf);
int tl_write(int portnum, int subsystemid, int device_id, set_of_32 kind, set_of_32 class_,
             set_of_32 subclass, const tlwrt_info_type* info, tlwrt_flag_type flags,
             tlwrt_buf_type tl_buf, int tl_buf_ct, int* nbytes, err_num* status);
int tl_check(int portnum, int subsystemid, int device_id, set_of_32 kind, set_of_32 class_,
             set_of_32 subclass, const tlwrt_info_type* info, tlwrt_flag_type flags, int msgsize,
             err_num* status);
unsigned short nget_log_instance(void);
int get_log_instance(unsigned short* log_inst);
int ns_log_event(int event, int class_, int subsys, int log_type, const char* data, int count,
                 int a, int b, int c, int d, int e);

int ntl_control(int subsystemid, const char* device_name, tl_ctl_req_type request, void* parm,
                tl_ctl_flag_type flags, int packet_size, err_num* status);
int tl_clean(err_num* status);
int ntl_start_reader(const char* reader_name, int subsystemid, tl_reader_type flags,
                     const char* outputfile, int max_file_size, err_num* status);
int ntl_kill_daemon(set_of_32 tl_flags, err_num* status);
// Makes this process's waiting (or next) ntl_read return with the
// interrupted wait's status, TL_SEM_P_NOUNDO and EINTR: for a reader's signal
// handler, whose stop would otherwise be missed while it comes between the
// reader's look at its flag and its wait. Async-signal-safe.
void ntl_read_wake(void);
int ntl_read(int portnum, char* buffer, int* buflen, tlread_flag_type flags, int* nbytes,
             err_num* status);
// Whether the record this process's last ntl_read returned came from root's
// own ring of the port (1: written by a process of root's, which nobody else
// can reach), or from the port's ring, which every user of the port writes
// (0). Only root's reader has a ring of root's beside its port.
int ntl_read_roots(void);
// Whether this process's attached port has a ring of root's beside it: 1 or 0.
int ntl_read_has_roots(void);
// Notes (set 1) or clears (set 0, when it is this process's) this reader's
// process id as the reader of the log (log 1) or the trace, where
// ntl_kill_daemon looks: in the table this process's ntl_attach attached,
// never in a later one. 0, or -1 with *status set.
int ntl_note_reader(int log, int set, err_num* status);
// Whether a reader reads the port: for root, whether root's reader program
// runs with the segment root recorded for the port attached (what the table
// says, the group may write); for anybody else, the entry's word. 1 or 0.
int ntl_reader_runs(int portnum);
void nerror_report(int fd, err_num err_code);

// The text of an error number (bits 16 to 27 of a word), or null when the
// table has none. Used by nerror_report and by callers that map numbers to
// their own messages.
const char* ntl_error_text(unsigned number);

// ---- steps of the operations, exported for the other parts of the facility ----

int get_tbl_addr(tl_ctl_tbl_type** tbl_addr, err_num* status);
// The id of the table's semaphore set, from root's record (never the id
// written in the table, which the group may write); -1 with *status set.
int get_tbl_semid(err_num* status);
// P gives up after a bound (EAGAIN in the status word); a signal does not
// end its wait.
int p_sem(int semid, int sem_num, err_num* pstatus);
int v_sem(int semid, int sem_num, err_num* pstatus);
int p_sem_noundo(int semid, int sem_num, err_num* pstatus);
int set_semval(int semid, int sem_num, err_num* pstatus);
int tl_shmat(int shmid, void** shmaddr, int shmflg, err_num* pstatus);
int tl_shmdt(const void* shmaddr, err_num* pstatus);
int tl_rel_port(int port_shmid, int port_semid, err_num* status);
err_num tlerr_encode(int type, int tlerr, int sp_code);
int subsysid_range(int subsystemid);
int map_tbl_index(int subsystemid, err_num* status);
int check_ss_bound(int tbl_index, const tl_subsys_entry_type* subsys_tbl_addr, err_num* status);
int get_ss_index(int subsystemid, const tl_subsys_entry_type* subsys_tbl_addr, err_num* status);
int convert_index_to_id(int ss_tbl_ix);
long convert_dev(const char* device_name, err_num* status);

#ifdef __cplusplus
}
#endif
