// The event-management client routines that cmistest and evlogreport share:
// the session with the postmaster, reading one message, decoding received
// primitives into buffers that grow on demand, responses and CMIS error
// replies, descriptor masks and the wait on them, hexadecimal text, and the
// one error reporter (catalogue "qze.cat", set 1) that logs every failure
// and, in the interactive run modes, prints it.
//
// Routines answer 0 on success and otherwise the message number of the
// last error they reported. Buffers they hand out belong to the caller and
// are released with ems_free.
#ifndef QZECLIENT_H
#define QZECLIENT_H

#include <nl_types.h>
#include <stddef.h>
#include <stdint.h>

#include "qzcerrors.h"
#include "qzcmapi.h"
#include "qzerecords.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// The catalogue messages of set 1; the numbers are the routines' results.
enum {
    QZE_MSG_OPEN = 200,
    QZE_MSG_CLOSE = 201,
    QZE_MSG_READ_LENGTH = 202,
    QZE_MSG_READ = 203,
    QZE_MSG_NO_MEMORY = 204,
    QZE_MSG_DECODE_EVENT_IND = 205,
    QZE_MSG_SEND_EVENT_RSP = 206,
    QZE_MSG_DECODE_CREATE_IND = 207,
    QZE_MSG_SEND_CREATE_RSP = 208,
    QZE_MSG_DECODE_DELETE_IND = 209,
    QZE_MSG_SEND_DELETE_RSP = 210,
    QZE_MSG_SEND_EVENT_REQ = 211,
    QZE_MSG_EVENT_REQ_STATUS = 212,
    QZE_MSG_TERMINATED = 213,
    QZE_MSG_SEND_ACTION_RSP = 215,
    QZE_MSG_SEND_GET_RSP = 216,
    QZE_MSG_SEND_SET_RSP = 217,
    QZE_MSG_DECODE_EVENT_CNF = 218,
    QZE_MSG_ERRNO = 300,
    QZE_MSG_COMM = 301,
    QZE_MSG_RECEIVE = 302,
    QZE_MSG_SUBSYSTEM = 303,
    QZE_MSG_EMS = 304,
    QZE_MSG_SQL = 305
};

// The built-in text of message number of set 1, or null.
const char* ems_builtin_text(int number);

// Kinds of a report.
enum { EMS_KIND_NONE = 0, EMS_KIND_SYSTEM = 1, EMS_KIND_SYSTEM2 = 2, EMS_KIND_COMM = 3, EMS_KIND_EMS = 6, EMS_KIND_SQL = 7 };

// Process-wide state of the calling program.
extern int ems_state;               // 20, 30 and 50 print reports on standard output
extern nl_catd msg_cat_fd;          // (nl_catd)-1 until the first report opens it
extern uint16_t qzc_log_instance;   // stamped on the next error log record; 0 none
extern char log_msg[256];
extern char assoc_msg[256];
extern char specific_msg[256];
extern const char* magnet_stack;    // characteristics name given to QZcOpen

// The error reporter: logs the report, prints it in modes 20, 30 and 50,
// keeps errno; answers number.
int ems_error(int state, int set, int number, int kind, int status, const char* default_text);
int ems_open_catalog(void);
int ems_close_catalog(void);

int ems_open_connection(const char* application, const char* password, int32_t* bind_id, QZcRcvHandle* rcv);
int ems_close_connection(int32_t bind_id);
// Reads one whole message into a new buffer (*buffer, *size).
int ems_read_message(QZcRcvHandle rcv, QZcPDUCntl* cntl, unsigned char** buffer, int* size);
void ems_free(void* pointer_to_pointer);

// Decoders: *decode_buffer is released and replaced; on success the outputs
// point into it. *reason is the CMIS error to answer with on failure.
int ems_decode_event_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer, QZcObject** object,
                         QZcEventType** type, QZcGenTime** time, QZcEventInfo** info, int* mode, int* reason);
int ems_decode_event_cnf(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer, QZcObject** object,
                         QZcEventType** type, QZcGenTime** time, QZcEventResultInfo** reply, QZcErrors** error,
                         int* reason);
int ems_decode_create_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer,
                          QZcCreateObject** object, QZcAttrList** attributes, QZcObjectInstance** reference,
                          QZcExternal** access, int* reason);
int ems_decode_delete_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer, QZcObject** object,
                          QZcScope** scope, int32_t** sync, QZcFilter** filter, QZcExternal** access, int* reason);

// Sends one M-EVENT-REPORT: the request id, or 211 / 212.
int ems_send_event_req(int32_t bind_id, QZcObject* object, QZcEventType* type, QZcGenTime* time,
                       QZcEventInfo* info, int mode, QZcAddress* destination);
void ems_send_event_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason, QZcObject* object,
                        QZcEventType* type, QZcGenTime* time, QZcEventResultInfo* reply, QZcErrors* prepared);
void ems_send_create_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason, QZcCreateObject* object,
                         QZcAttrList* attributes, QZcAttribute* attribute, QZcObjectInstance* reference);
void ems_send_delete_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason, QZcObject* object);
// kind: 0 get, 2 set, 4 action; other kinds send nothing.
int ems_send_reply(int32_t bind_id, int32_t req_id, int kind, QZcErrors* error);
void ems_send_error_rsp(int32_t bind_id, int32_t req_id, int kind, int reason);

QZcErrors* ems_make_error(int reason, QZcObject* object, QZcAttribute* attribute, QZcObjectInstance* reference);
void ems_free_error(QZcErrors** error);
// list: a QZcGetListError or QZcSetListError (the same layout) whose status
// entries lie in one block starting at the first.
void ems_free_list_error(void* list);

void ems_current_time(QZcGenTime* time);
void ems_trace_enter(const char* name);
void ems_trace_leave(const char* name);
int ems_same_id(const QZcObjectClass* a, const QZcObjectClass* b);
int ems_same_oid(const QZcOIdType* a, int count_a, const QZcOIdType* b, int count_b);

// A descriptor mask of any size: grows as descriptors are set.
typedef struct {
    int words;
    uint32_t* bits;
} ems_fdmask;
enum { EMS_FD_TEST = 0, EMS_FD_SET = 1, EMS_FD_CLEAR = 2 };
// Test answers 1 when set, else 0; set and clear answer 0, or 204 when the
// mask cannot grow.
int ems_fd_bit(int operation, ems_fdmask* mask, int descriptor);
void ems_fd_free(ems_fdmask* mask);
// Waits for input on the mask's descriptors (seconds 0: without limit);
// *ready becomes the lowest ready one (unchanged after a time-out). 0, 250
// when interrupted by a signal, otherwise the errno value.
int ems_wait_input(const ems_fdmask* mask, int* ready, int seconds);

char* ems_trim(char* text);
// The number of bytes written, or -1 for a character that is no hex digit.
// bytes must hold (strlen(text) + 1) / 2 bytes.
int ems_hex_to_bytes(char* text, unsigned char* bytes);
// text must hold 2 * count + 1 characters (at least 18).
char* ems_bytes_to_hex(char* text, int count, const unsigned char* bytes);

#ifdef __cplusplus
}
#endif

#endif
