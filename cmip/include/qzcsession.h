// CMIP sessions: an application registers with the postmaster (QZcOpen),
// ends its registration (QZcClose) and takes what arrives for it off the
// connection into the receive control block (QZcReceive). These sit on the
// postmaster client (qzc_pmclient.h) and give its codes shifted by -1000.
//
// QZcReceive in mode 0 of a message longer than the caller's buffer takes
// the message off the connection and returns 0 with cntl->u.msg.error -99
// and subsysid 2: callers that cannot bound a message look at it first
// (mode 1, which reports len_read) and then read it with room enough.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#include "qzc_pmclient.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t QZcOpen(const char* node_name, const char* appl_name, const char* passwd, const char* nmchar_name,
                QZcRcvHandle* sd);
int32_t QZcClose(int32_t bind_id);
int32_t QZcReceive(QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len, unsigned char* msgbuff);
// Whether the message QZcReceive took came from a sender of this station
// whose user the postmaster verified, with that uid in *uid. A sender of
// another station, or a message without it, is no user of this station.
bool QZcSenderUid(const QZcPDUCntl* cntl, uint32_t* uid);
int32_t QZcRcvCleanup(int32_t retcode, QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len,
                      unsigned char* msgbuff, int cntl_valid);

// The code of the mapped failure: the client's -101 .. -136 become -1101 .. -1136.
int QZc_translate_pserver_error(int sm_error);
int QZc_nm_lookup_pserver_names(const char* node_name, char* pserver_name);
int32_t QZc_generate_uid(int fd, int laddr);
QZcRcvHandle QZc_convert_uid_to_handle(int32_t bindid);
int32_t QZc_generate_reqid_from_handle(QZcRcvHandle handle, int pservertid);
int QZc_search_bind_table_for_entry(int32_t bindid);
int QZc_search_bind_table_for_handle(QZcRcvHandle handle);
int QZc_clear_bind_table_for_entry(int32_t uid);
int QZc_fill_bind_table(const char* node_name, const char* passwd, const char* appl_name, int fd);
int QZc_cp2usr_destaddr(const ADDR_T* psaddr, QZcAddress* usraddr);

// The first character of cp equal to el, or null.
char* i_find(char* cp, int el);
// malloc, with a log record when it fails.
unsigned char* o_malloc(size_t size);

// The highest socket a receive handle holds.
enum { QZC_MAX_HANDLE = 2000 };
// The control-block error of a message longer than the caller's buffer.
enum { QZC_RCV_TOO_LONG = -99 };

#ifdef __cplusplus
}
#endif
