// The postmaster client of libqzc: one stream connection to pmd per
// registered application, the open, close and control exchanges, the
// operation requests and the reading of what pmd sends back.
//
// All of it is process-wide state without locks: the application table, the
// transaction-id bitmap, the two message buffers and the decoder pool that a
// received message is decoded into. One call at a time per process.
#pragma once

#include <netinet/in.h>
#include <sys/un.h>

#include "qzc_pserver.h"
#include "qzcaddr.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- records ------------------------------------------------------------------------

typedef struct sockaddr_in IPAddress;
typedef struct sockaddr_un UNIXAddress;

typedef struct FU_T {
  int type;     // 0 request, 1 indication, 2 response, 3 confirmation
  int cnfmode;  // 0 unconfirmed, 1 confirmed
  int op;       // 0 get .. 6 get-next, 8 SNMP response, 9 cancel-get; 7 only received
} FU_T;

enum { ADDR_REMOTE = 0, ADDR_LOCAL = 1 };
enum { RM_NODENAME = 0, RM_ADDR = 1, RM_PADDR = 2, RM_AETITLE = 3 };
enum { LC_INET = 0, LC_UNIX = 1, LC_LADDR = 2 };

typedef struct remoteaddr_t {
  int t;
  union {
    char* nodename;
    IPAddress addr;
    _Paddr_type paddr;
    PSERVERAETitle* aetitle;
  } u;
} remoteaddr_t;

typedef struct localaddr_t {
  int t;
  union {
    IPAddress inet;
    UNIXAddress unx;
    short laddr;
  } u;
} localaddr_t;

typedef struct ADDR_T {
  int t;
  union {
    remoteaddr_t rm_addr;
    localaddr_t lc_addr;
  } u;
} ADDR_T;

typedef struct ERROR_T {
  int source;  // 0 postmaster, 1 stack interface, 2 CMOT, 3 ROSE, 4 ACSE, 5 LPP, 6 SNMP
  int reason;
  int id;
  int log_instance_supplied;
  int log_instance;
  struct {
    int length;
    unsigned char value[512];
  } data, coded;
} ERROR_T;

typedef struct Snmpinfo {
  int mask;  // 1: community_name present
  int version;
  octstgv community_name;
} Snmpinfo;

typedef enum Pei_types { PEI_QZCAPI = 1, PEI_CMASNMP = 2, PEI_CMACMIS = 3 } Pei_types;
typedef enum API_Version { Version_QZcAPI = 2, Version_CMAPI = 3 } API_Version;

typedef struct P_OP_REQ {
  FU_T fu;
  ADDR_T* destination_address;
  int transactid_supplied;
  int transactid;
  int linked;
  int scope_supplied;
  int filter_supplied;
  char* destination_name;
  int cancelGetId;
  Pei_types pei_type;
  Snmpinfo snmp_info;
  PSERVERConnectionParms* connectparms;
  PSERVEREnvironmentParms* environparms;
  int fwd_evt_to_laddr;
} P_OP_REQ;

typedef struct P_OP_RSP {
  int transactid;
  int length;
  FU_T fu;
  int qos;
  int stack;
  int t;
  ADDR_T source_address;
  int error_supplied;
  ERROR_T error;
  int linked;
  int cancelGetId;
  Pei_types pei_type;
  Snmpinfo snmp_info;
  // A sender of this station: its user as the postmaster verified it.
  int sender_uid_supplied;
  uint32_t sender_uid;
} P_OP_RSP;

// The argument of the one control request built (kind 5, special). The first
// word receives the postmaster's reply value.
typedef struct psc_special {
  int reply;
  char* passwd;
  int command;
  unsigned char* otherinfo;
  int otherlen;
} psc_special;

typedef struct psc_profile {
  char* passwd;
  struct {
    int stacks;
    char version[80];
  } val;
} psc_profile;

typedef struct psc_reconfig {
  char* passwd;
  char* configfile;
} psc_reconfig;

enum { PSC_SPECIAL = 5 };

// ---- codes ----------------------------------------------------------------------------

enum {
  PM_NORESPONSE = -101,
  PM_BADCONTROL = -102,
  PM_TABLEFULL = -103,
  PM_BADLADDR = -104,
  PM_NOTRID = -105,
  PM_ENCODEREQ = -106,
  PM_DECODERSP = -107,
  PM_NOTRSP = -108,
  PM_NOTOPENRSP = -109,
  PM_NOSERVER = -112,
  PM_NOSERVICE = -113,
  PM_SOCKET = -114,
  PM_CONNECT = -115,
  PM_NOTREGISTERED = -116,
  PM_PREVIEW = -118,
  PM_SENDRECV = -119,
  PM_ENCODEOP = -120,
  PM_APPLREFUSED = -121,
  PM_OMREFUSED = -122,
  PM_BADTYPE = -123,
  PM_NOUNCONFIRMED = -124,
  PM_BADCNFMODE = -125,
  PM_BADOP = -126,
  PM_BADLOCAL = -127,
  PM_BADREMOTE = -128,
  PM_BADADDRKIND = -129,
  PM_RSPUNCONFIRMED = -130,
  PM_SENDFAILED = -131,
  PM_CLOSESEND = -132,
  PM_AETITLE = -134,
  PM_OWNFORWARD = -135,
  PM_NOMEMORY = -136,
};

// The largest message either side accepts: at most 4 length octets, 16 MiB.
enum { PM_MAX_MESSAGE = 16 * 1024 * 1024 };
// A message shorter than this is no postmaster message.
enum { PM_PREVIEW_OCTETS = 17 };

// ---- exported calls -------------------------------------------------------------------

int p_open(const char* mgmt_node, const char* psname, const char* app_name, const char* passwd,
           const char* nmcharname, int version, PSERVERConnectionParms* connect_in,
           PSERVERConnectionParms** connect_out);
int p_close(short laddr, PSERVERConnectionParms* connect_info);
int p_control(short laddr, int request, void* arg);
int p_free(void);
int p_operation(short laddr, P_OP_REQ* p_cntl, PSERVERObjectClass* obcp, PSERVERObjectInstance* obip,
                unsigned char* peip, int n, int* fd);
int p_receive(int sd, P_OP_RSP* p_cntl, void* objp, unsigned char* peip, int n, int mode);
void p_error(const P_OP_RSP* p_cntl);
short ins_pw(char* dest, const char* src);

// ---- shared inside the client (sessions, raw SNMP) ------------------------------------

int _p_connect(const char* mgmt_node, const char* psname);
int _p_open(int sock, const char* name, const char* passwd, const char* nmc, short* laddr, int version,
            PSERVERConnectionParms* connect_in, PSERVERConnectionParms** connect_out);
int _p_close(int sock, short laddr, PSERVERConnectionParms* connect_info);
int _send_p_req(int sock, int l);
int _recv_p_rsp(int sock);
int _generate_transactionid(void);
void _clear_trid(int id);
int _find_appl(void);
void _save_applicationid(int slot, int sock, short laddr);
int _get_appladdr(int sock);
int _get_applsd(short laddr);
int _rm_applicationid(short laddr);
// The message length of the next message on sd, without taking it: > 0, or
// -107 (no SEQUENCE, more than 4 length octets, over 16 MiB), -115 (the peer
// closed), -118 (an error, or the octets did not come within the bound).
int preview_len(int sd);
int getlenlen(const unsigned char* ad);

#ifdef __cplusplus
}
#endif
