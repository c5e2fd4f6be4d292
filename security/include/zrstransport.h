// The process's connection to the security daemon and the state that goes
// with it. Programs normally need only the calls declared in zrsec.h.
#pragma once

#include "qzwmsgchannel.h"
#include "zrgss/zelta_gss.h"
#include "zrsec.h"

class secInfo {
public:
    secInfo();
    ~secInfo();
    secInfo(const secInfo&) = delete;
    secInfo& operator=(const secInfo&) = delete;

    int isConnected;
    _MsgChannel ch;
    _Switchboard sb;
};

extern secInfo* _sec;
extern ZRSContext* sec_context;
extern ZRSLogInfo* sec_loginfo;
extern gss_ctx_id_t client_context_handle;
extern gss_cred_id_t client_cred_handle;
extern gss_name_t target_name;
extern char* defhost;
extern int connectedToQzw;
extern int sock_pid;

#define ZRS_SEC_SOCKET "/usr/QZ/sockets/ZRSEC.s"
#define ZRS_SEC_SERVICE "zrsecd"
enum { ZRS_SEC_PORT_DEFAULT = 1663 };

// Whether a "security off" answer may be believed from the peer at the other
// end of the connected UNIX-domain socket fd: the peer runs as root and the
// socket's directory is root's and writable by nobody else.
int zrs_trustUnixSecOff(int fd, const char* socketDir);
// Whether a "security off" answer over TCP may be believed: the station's own
// settings file is root's, writable by nobody else, and sets security off.
int zrs_trustTcpSecOff(const char* settingsFile);

// The end of receiving a sealed message, on either side of the connection:
// a failed unseal gives 31 (logged with its statuses), clear bytes that do
// not fit the buffer 33; otherwise they are copied and their length set.
// Releases out. fromDaemon names the other side in the log texts.
int zrs_takeUnsealed(OM_uint32 major, OM_uint32 minor, gss_buffer_desc& out, int conf, char* msg_buf, int buf_len,
                     int& data_length, bool fromDaemon);

// A profile request (2334 to 2338) sent unsealed on the connection, as
// local root sends it while security is off, and the answer's bytes; 0, or
// 6 when no answer came.
int zrs_plainProfileExchange(secInfo& conn, int type, const std::string& request, std::string& reply);
