// The security daemon's side of libzrsec: the connection table with one entry
// per client channel, the daemon's credentials and keys, the sealed messages
// on a client's channel, the request handlers that set up and tear down
// security contexts, and the table through which the daemon's main loop
// finds the handler of a request type. Also the single-block DES cipher that
// the library exports.
#pragma once

#include <stdint.h>
#include <time.h>

#include "qzhash.h"
#include "qzwmsgchannel.h"
#include "zrgss/zelta_gss.h"
#include "zrsec.h"

// ---- DES on one 64-bit block ------------------------------------------------------------
// A schedule entry per round: the round's 48 key bits as eight 6-bit groups.
typedef uint32_t zrs_des_keysched[16][2];
// Fills the schedule from the 8-byte key (parity bits ignored); returns 0.
// Not named setkey: that name belongs to the C library.
int zrs_des_setkey(const unsigned char key[8], zrs_des_keysched schedule);
// One block through the 16 rounds; the halves are bits 1-32 and 33-64 of
// the block, most significant bit first, in host order. Returns 0.
int des(const zrs_des_keysched schedule, const uint32_t in[2], uint32_t out[2]);
// Reverses the rounds in place, so that des decrypts; returns 0.
int reverse_key_list(zrs_des_keysched schedule);

// ---- what the daemon's core serves besides zrsec.h's vocabulary -------------------------------
// auth_type, authproto_t and the request types are zrsec.h's.
enum sec_mech_t { ZORVANE_MECH = 0, ZELTA_MECH = 1, DCE_MECH = 2 };
enum { ZRS_REFRESH_LOCK = 33, ZRS_REFRESH_UNLOCK = 34, ZRS_REFRESH_RELOAD = 35 };

// ---- the connection table -------------------------------------------------------------------
class ZRSConnectxn {
public:
    ZRSConnectxn();
    ~ZRSConnectxn();
    ZRSConnectxn(const ZRSConnectxn&) = delete;
    ZRSConnectxn& operator=(const ZRSConnectxn&) = delete;

    // Records the context, takes the channel's id as key and inserts the
    // entry into connectxn_tab: 0, or 66 when the channel has one already,
    // 3 when memory is short (the entry is then not in the table and stays
    // the caller's).
    int addConnectxn(_MsgChannel* ch, gss_ctx_id_t context);
    void dumpData(const char* prefix) const;

    int getnewsock_fd() const { return newsock_fd; }
    gss_ctx_id_t getcontext_handle() const { return initiator_context_handle; }
    ZRUser* getUserProfile() const { return user_prof; }
    const char* getProcessName() const { return process_name; }
    int getProcId() const { return process_id; }
    int getisQZwProc() const { return isQZwChild; }
    void setnewsock_fd(int fd) { newsock_fd = fd; }
    void setZRUser(ZRUser* user) { user_prof = user; }
    // Keeps at most 255 characters.
    void setProcname(const char* name);
    void setcontext_handle(gss_ctx_id_t context) { initiator_context_handle = context; }
    void setProcId(int pid) { process_id = pid; }
    void setisQZwProc(int flag) { isQZwChild = flag; }
    // The principal that the context authenticated (its name part), so that
    // a channel is bound only to that user's session.
    const char* getPeerName() const { return peer_name; }
    void setPeerName(const char* name);

private:
    int newsock_fd;
    gss_ctx_id_t initiator_context_handle;
    ZRUser* user_prof;   // not owned
    char process_name[256];
    int process_id;
    int isQZwChild;
    char peer_name[256];
};

// Keyed by the channel's id; owns its entries (destroying an entry does
// not delete its context: zrs_deleteConnectxns says when that happens).
extern _Hash* connectxn_tab;
// Makes the table when there is none yet; empties and frees it.
void zrs_createConnectxnTable();
void zrs_destroyConnectxnTable();
ZRSConnectxn* zrs_findConnectxn(int sockId);

int zrs_setLoginZRUser(_MsgChannel* ch, ZRUser* user);
gss_ctx_id_t zrs_getClientHandle(_MsgChannel* ch);
void zrs_deleteConnectxns(int type, _MsgChannel* ch, const ZRSLogInfo* info, int sockId);
void zrs_replaceUserConnectxns(_MsgChannel* ch, ZRUser* oldUser, ZRUser* newUser);
// Appends "%d%s" and a NUL per connected process of the record's session;
// entries that would not fit in bufSize are left out.
void zrs_generateProcList(const ZRSLogInfo& info, char* buf, int bufSize, int& count, int& used);

// ---- credentials and keys -------------------------------------------------------------------
// zrs_retrieveAuthProtocol, install_key_credential, zrs_inquireCredentials,
// zrs_deleteSecContext and authproto: zrsec.h.
extern gss_cred_id_t server_cred_handle;
extern int sec_mechtype;

// The daemon's credential, acquired for its principal ("zrsecltd" on a
// client station, else "zrsecd"): 0 or 25.
int zrs_acquireCredentials();
int zrs_releaseCredentials();
// The daemon's deletion of one client context (the handle is then empty):
// 0 or 32.
int zrs_delete_Client_Context(gss_ctx_id_t* context);

// The key seeds: random per installation, root's, readable by root only.
#define ZRS_SERVICE_SEED_FILE "/usr/QZ/security/conf/zrsecd.seed"
#define ZRS_CLIENT_SEED_FILE "/usr/QZ/security/conf/zrsecltd.seed"
#define ZRS_DAEMON_PASSKEY_DIR "/usr/QZ/security/Daemons/"
// The first 8 bytes of the digest of the seed file's bytes: 0, or -1 when
// the file is missing, empty, not a regular file, not the daemon's or open
// to anybody else (a key from such a seed would not be secret).
int zrs_deriveSeedKey(const char* seedFile, unsigned char key[8]);
// What the daemon does at start and at a reload with security on: the
// protocol, the service key (two-party), the credentials. 0, 41, 40 or 25.
int zrs_installDaemonCredentials();

// ---- sealed messages on a client's channel -----------------------------------------------------
int zrs_secSendMsg(const char* msg_buf, int msg_buf_len, _MsgChannel* ch, int msg_id, int conf_req_flag);
int zrs_secRecvMsg(char* msg_buf, int buf_len, int& data_length, _MsgChannel* ch, _APiMsg* msg);

// ---- the daemon's state --------------------------------------------------------------------------
extern time_t zrsec_startTime;
extern int acceptStatus;
extern int SEC_LOCK;
extern TemplateList<ZRUser>* zruser_list;
// The first logged-on profile with the record's login, client id and host.
ZRUser* zrs_isUserOn(const ZRSLogInfo& info);

// ---- request handlers ------------------------------------------------------------------------------
// Each takes the request's channel and message; the return value is 0, or
// negative when the channel was shut.
typedef int (*ZRSHandler)(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecOn(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecAcceptContext(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecProcessContext(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecProcessConnect(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecRefreshContext(_MsgChannel* ch, _APiMsg* msg);

// The table of handlers by request type. Later handlers (login,
// authorization, audit, administration) plug in here.
int zrsd_registerHandler(int type, ZRSHandler handler);
ZRSHandler zrsd_findHandler(int type);
// Registers the context handlers above (and ignores the debug requests),
// then each family's handlers below.
void zrsd_registerCoreHandlers();
// One registration call per family of handlers, each in its own file.
void zrsd_registerLoginHandlers();          // zrsd_login.cpp: 2308, 2311, 2312; the timer
void zrsd_registerQueryHandlers();          // zrsd_query.cpp: 2313, 2315, 2316, 2318, 2319, 2329, 2330, 2331
void zrsd_registerAuditHandlers();          // zrsd_audit.cpp: 2314; 2332, 2333
void zrsd_registerAdminHandlers();          // zrsd_admin.cpp: 2321, 2322
void zrsd_registerDistributionHandlers();   // zrsd_distrib.cpp: 2326, 2327, 2328
void zrsd_registerRestrictedHandlers();     // zrsd_restricted.cpp: 2323, 2325
// Hands the message to its type's handler. A type without one shuts the
// channel (the client waits for an answer that would never come): -1.
int zrsd_dispatch(_MsgChannel* ch, _APiMsg* msg);
// The timer of timed warnings and forced log-offs: the main loop calls the
// hook once the settings' WakeUpTime has come (and clears it first; the hook
// sets the next one). No hook: nothing happens.
typedef void (*ZRSTimerHook)(time_t now);
void zrsd_setTimerHook(ZRSTimerHook hook);
void zrsd_runTimerHook(time_t now);
// How long (seconds) a handler waits for the next token of a context
// exchange before it gives the channel up.
extern int zrsd_exchangeTimeout;
// Logs and shuts the channel for a request that is not what its handler takes.
int zrsd_invalidRequest(_MsgChannel* ch, _APiMsg* msg, const char* text);
