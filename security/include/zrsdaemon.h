// The security daemon's side of libzrsec: the connection table with one entry
// per client channel, the daemon's credentials and keys, the sealed messages
// on a client's channel, the request handlers that set up and tear down
// security contexts, and the table through which the daemon's main loop
// finds the handler of a request type. Also the single-block DES cipher that
// the library exports.
#pragma once

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

#include "qzhash.h"
#include "qzwmsgchannel.h"
#include "zrgss/zelta_gss.h"
#include "zrsec.h"

// ---- DES on one 64-bit block ------------------------------------------------------------
// A schedule entry per round: the round's 48 key bits as eight 6-bit groups,
// laid out as the credential engine's key tables hold them.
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
    // Whether the process id is the kernel's (the station's socket) rather
    // than what a network peer said of itself: only such a process is ever
    // signalled from here.
    bool getPidVerified() const { return pid_verified; }
    void setPidVerified(bool verified) { pid_verified = verified; }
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
    bool pid_verified = false;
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
// entries that would not fit in bufSize are left out. verifiedOnly: only the
// processes whose id the kernel gave (those this station may signal).
void zrs_generateProcList(const ZRSLogInfo& info, char* buf, int bufSize, int& count, int& used,
                          bool verifiedOnly = false);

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
// Frees the bytes a received ZRSNetMsg owns and clears it.
void zrsd_freeNetMsg(ZRSNetMsg& net);
int zrs_secRecvMsg(char* msg_buf, int buf_len, int& data_length, _MsgChannel* ch, _APiMsg* msg);

// ---- the daemon's state --------------------------------------------------------------------------
extern time_t zrsec_startTime;
extern int acceptStatus;
extern int SEC_LOCK;
extern TemplateList<ZRUser>* zruser_list;
// The first logged-on profile with the record's login, client id and host.
ZRUser* zrs_isUserOn(const ZRSLogInfo& info);
// A log-in record naming the session: its login, group, client id and host.
ZRSLogInfo zrsd_sessionRecord(const ZRUser* user);

// ---- who is at the other end of a client's channel (zrsd_peer.cpp) ---------------------------
struct ZRSPeer {
    bool local = false;            // the station's UNIX-domain socket
    uid_t uid = static_cast<uid_t>(-1);   // when userKnown
    gid_t gid = static_cast<gid_t>(-1);
    pid_t pid = 0;
    std::string address;           // TCP: the peer's address as text
    bool loopback = false;         // TCP from this station
    // The uid is the kernel's: SO_PEERCRED, or for loopback TCP the owner of
    // the peer's socket while a process still holds it. Such a peer is a
    // user of this station whichever door it came by.
    bool userKnown = false;
    // Root or a member of group qz, as the kernel tells: a local peer by its
    // credentials, a loopback peer by the owner of its socket.
    bool trusted = false;
};
// What the kernel says of the channel's peer: what the main loop noted for
// the channel's id at accept, else asked of the descriptor itself; false
// when nothing is known.
bool zrsd_peerOf(int fd, ZRSPeer& peer);
// The main loop's note of a channel's peer (its handlers' channel may be a
// socket of the daemon's own), and its end when the channel closes.
void zrsd_notePeer(int channelId, const ZRSPeer& peer);
void zrsd_forgetPeer(int channelId);
// The process id the daemon may record for the channel: the peer's on the
// station's socket, 0 over TCP (a message header's pid is a claim).
pid_t zrsd_verifiedPid(_MsgChannel* ch);
// This station's name as the library's clients give it.
std::string zrsd_stationName();
// Puts into the record's client id and client host what the daemon verified
// of the channel's peer (a user of this station, on the socket or over
// loopback TCP: the uid's account and this station; a remote peer: its
// address, or the claimed name when it resolves to that address). 0, or 29
// when the peer cannot be told or a remote peer claims root's account.
int zrsd_verifyClientFields(_MsgChannel* ch, ZRSLogInfo& info);
// The settings' test-mode answer (58 not test mode, 59 the test user at the
// test host, 60 anybody else) with the host compared as a host, not as a
// spelling: the short name and the official name of one host are one host.
int zrsd_verifyTestMode(const char* login, const char* host);

// ---- settings that decide what others may do -----------------------------------------------------
// Reads a file whose contents only root may have decided: a regular file of
// root, opened without following links, with none of the forbidden mode
// bits and at most maxSize bytes. 0 read whole; 1 it cannot be opened; 2 it
// is not trusted or too large; 3 it could not be read whole.
int zrsd_readRootFile(const char* path, unsigned forbiddenMode, size_t maxSize, std::string& text);
// A directory (not a link) of root's that nobody else may write.
bool zrsd_rootsDirectory(const char* path);
// Replaces a file of root's alone whole (mode 0600; a temporary file, fsync
// and a rename): anything else in its place, a link or another's file, is
// removed first, never written through. 1 written, 0 not.
int zrsd_rewriteRootFile(const char* path, const std::string& text);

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
void zrsd_registerProfileHandlers();        // zrsd_profiles.cpp: 2334 to 2338
void zrsd_registerSettingsHandlers();       // zrsd_settings.cpp: 2339, 2340
// Hands the message to its type's handler. A type without one shuts the
// channel (the client waits for an answer that would never come): -1.
int zrsd_dispatch(_MsgChannel* ch, _APiMsg* msg);
// The timer of timed warnings and forced log-offs: the main loop calls the
// hook once the settings' WakeUpTime has come (and clears it first; the hook
// sets the next one). No hook: nothing happens.
typedef void (*ZRSTimerHook)(time_t now);
void zrsd_setTimerHook(ZRSTimerHook hook);
void zrsd_runTimerHook(time_t now);
// A context exchange is served one token per request: the channel keeps
// its exchange between them. Whether one is in progress on the channel; and
// the end of a channel (its descriptor), which abandons an exchange in
// progress (a user's counts as a failed log-on). The main loop calls
// zrsd_channelClosed for every channel that closes.
bool zrsd_exchangePending(_MsgChannel* ch);
void zrsd_channelClosed(int fd);
// The administrator's update lock (2317, code 33) refuses every log-on while
// it is held, so it must not outlive its holder: it goes when the channel
// that took it closes (the main loop calls zrsd_lockChannelClosed for every
// channel that closes), and once it has been held for
// zrsd_lockDeadlineSeconds (ZRSECD_LOCK_TIMEOUT; 600), checked by the loop
// each second through zrsd_checkLockDeadline. Either is logged with its
// reason.
void zrsd_lockChannelClosed(int fd);
void zrsd_checkLockDeadline();
extern int zrsd_lockDeadlineSeconds;
// A user's exchange that failed after the user was named: counted against
// the retry limit and audited as a failed log-on, under the client id and
// host that were verified of its channel.
void zrsd_loginFailedAtContext(const char* login, const char* clientId, const char* clientHost);
// Logs and shuts the channel for a request that is not what its handler takes.
int zrsd_invalidRequest(_MsgChannel* ch, _APiMsg* msg, const char* text);

// ---- audit trail (the daemon's writer and handler) -------------------------------------------------
// The daemon's own audit record for the session of the login record (its
// zrlogin, client_id and client_host) with the texts given, ended by a null
// pointer. Types 11, 12, 13 (LOGIN), 21 (FACCESS), 41 (CONFIG); each is
// written only when its own category is in the audit mask. 0 written; 23
// security off (or test mode and not the test user); 50 the category is not
// audited; 54 another type; 3 the record would exceed 2048 bytes; 33 no
// record or no settings; the writer's status (51, 53) otherwise.
int zrs_iAudit(const ZRSLogInfo* info, int type, const char* text, ...) __attribute__((sentinel));
// Appends one record to the current audit file: checks that the file is
// the size the daemon wrote (else moves it aside and begins a new one),
// rotates it into an archive at the size limit and trims the archives to
// the configured count. 0, 51 (cannot open), 52 (the full file cannot be
// archived; the record is not written), 53 (cannot write), 33.
int zrs_updAuditlog(const char* record, int length);
// The handler of 2314 and the conversion of its request into a record.
int CB_iSecAudit(_MsgChannel* ch, _APiMsg* msg);
int zrs_xAudit(_MsgChannel* ch, const char* request, int length);
// The handler of the dump requests 2332 and 2333: only from root on the
// local socket; never answered.
int CB_iSecDumpData(_MsgChannel* ch, _APiMsg* msg);
// Names of moved files: name + "." + time stamp "%Y%m%d%H%M%S", name +
// ".renamed." + stamp, and altdir + "/" + base name + ".corrupted." + stamp.
void get_timestamp(char* buffer, size_t size);
std::string generate_archive_logname(const char* path);
std::string setup_new_filename(const char* path);
std::string setup_corrupted_filename(const char* path, const char* altdir);
// Renames the current audit file to its archive name and appends it to the
// archive list with the current size: 0, or 52 when it cannot be renamed.
int insert_archiveX();
// Appends an existing file to the archive list without moving it.
int insert_archiveX(const char* path, int size, ZRSContext* settings);
// While more files are in use than the settings keep, moves the oldest
// archive into the audit temporary directory and forgets it.
void vfy_numlogX(ZRSContext* settings);
// Moves a file that is not what the daemon wrote into the audit temporary
// directory; newName gets where it went. 0, or 52.
int handle_corrupted_file(const char* path, std::string* newName);
// Makes the missing directories of path with mode; list gets the paths of
// those it made, each with its NUL (first made first), count their number.
// 0, or -1 with everything made removed again and count 0.
int create_tmpdir(const char* path, mode_t mode, std::string* list, int* count);
// Removes the directories of such a list, last made first.
void free_tmpdir(const std::string& list, int count);

// ---- administrator messages and forced log-off (zrsd_admin.cpp) ----------------------------
class secInfo;
// The notice on a logged-on user's display: the message-box program
// /usr/QZ/bin/qzxnote, run under the user's own account (HOME, XAUTHORITY and
// DISPLAY of that user), on the display of the user's login cache.
class ZRSAdminMsg {
public:
    ZRSAdminMsg(const char* login, const char* clientId, const char* host, const char* title, const char* message);
    ~ZRSAdminMsg();
    ZRSAdminMsg(const ZRSAdminMsg&) = delete;
    ZRSAdminMsg& operator=(const ZRSAdminMsg&) = delete;
    // 0 shown, 35 no login cache for the user and host, 69 not started,
    // 38 a text too long for its field.
    int sendAdminMsg();
    int _echoAdminMsg(const char* display);

private:
    char _zrid[9];
    char _user_client_id[9];
    char _user_server_host[265];
    char _message_title[512];
    char* _message;   // 65536 bytes
    bool ok;
};
// Connections to the client daemon (service "zrsecltd", 1667) and to the
// security daemon (service "zrsecd", 1663) of a host: 0 with out open, 3, 4.
int zrs_open_client_connection(const char* host, secInfo*& out);
int zrs_open_server_connection(const char* host, secInfo*& out);
// The forced log-off of a session: 0, 36 no such session, 35 no login cache
// (local session), or for a session on a client station the client
// daemon's answer (4 or 3 not reached, 19 not authenticated, 6, 75).
int zrs_forceUserOff(_MsgChannel* ch, const char* login, const char* clientId, const char* clientHost);
int CB_iSecAdminForceUser(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecAdminMessage(_MsgChannel* ch, _APiMsg* msg);
// How long (seconds) the daemon waits for each message of a client daemon.
extern int zrsd_clientdTimeout;
// Conversations with client daemons run aside (the daemon turns this on):
// each in a process of its own that the daemon skeleton's loop watches, so
// that a slow station holds none of the daemon's other clients. While one
// runs, zrs_forceUserOff and zrsd_sendAdminMessage answer ZRSD_PENDING; the
// administrator's status follows on its connection once the station has
// answered or the time is over. Off, they wait for the station's answer
// (and those in flight aside are stopped unanswered, as the daemon ends).
void zrsd_runClientdCallsAside(bool on);
const int ZRSD_PENDING = -2;

// ---- stations that reach the daemon over the network (zrsd_stations.cpp) ----------------------
// The client stations whose users' programs use this daemon: a root-owned
// file that nobody else may write, one numeric address a line (qzpeers.h).
// No file, or an empty one: no client station.
#define ZRS_CLIENT_STATIONS "/usr/QZ/conf/zrsecd.clients"
// Reads the client stations and the distribution servers (ZRS_DISTRIB_PEERS)
// anew; what is wrong with either file goes to the daemon's log.
void zrsd_loadNetworkPeers();
// Whether any station other than this one may reach the daemon: without
// one the daemon listens on loopback alone.
bool zrsd_anyNetworkPeer();
// The loopback addresses the service listens on while no station is listed:
// 127.0.0.1 and those of 127/8 that the station's own name resolves to (as
// 127.0.1.1 often is), since programs of the station call it by that name.
std::vector<std::string> zrsd_loopbackAddresses();
// Whether a peer at the address may connect: this station (loopback), a
// client station or a distribution server.
bool zrsd_networkPeerAdmitted(const sockaddr* sa);

// ---- refusals of peers without a context (zrsd_refusals.cpp) ------------------------------------
// Anybody who can reach the daemon can have a request refused, as often as it
// likes: what such refusals put into the audit trail is bounded, so that no
// stranger turns the trail over. A channel with a security context is
// somebody the daemon knows and is audited whole.
//
// Whether the refusal of a record type on the channel is written now: always
// for a channel with a context; without one, the first refusal of the type
// while none is counted, the others counted and written as one count per
// interval (zrsd_reportRefusals).
bool zrsd_auditRefusal(_MsgChannel* ch, int type);
// Writes the count of each type whose interval has ended with refusals
// counted (the loop calls it every second, and once as the daemon ends).
// With ending set every count is written.
void zrsd_reportRefusals(bool ending = false);
// The interval of the counts in seconds (ZRSECD_REFUSAL_INTERVAL; 300).
extern int zrsd_refusalInterval;
// A request on the channel would come from a TCP peer without a context (a
// remote station, or a local program that made none): its administration
// requests are refused before anything is read, audited or written.
bool zrsd_tcpPeerWithoutContext(_MsgChannel* ch);

// ---- restricted applications (zrsd_restricted.cpp) ---------------------------------------------
// The administrator's table of the programs that may be started for a user:
// root's, mode 0600 (otherwise nothing runs). One program per line:
//     name  /absolute/path  group[,group...]
// name is the base name the client asks for, the path what runs, the
// groups those whose sessions may ask (each must also grant "x" on name).
// Blank lines and text from "#" on are ignored; malformed lines are logged
// and skipped; the first line of a name counts. No table: nothing runs.
#define ZRS_RESTRICTED_TABLE "/usr/QZ/security/conf/restricted.conf"
struct ZRSRestrictedEntry {
    std::string name;
    std::string path;
    std::vector<std::string> groups;
};
// 0 found; 1 not listed; -1 the table is missing or not root's alone.
int zrs_findRestrictedAppl(const char* table, const char* name, ZRSRestrictedEntry& out);
int CB_runRestrictedAppl(_MsgChannel* ch, _APiMsg* msg);
int CB_signalRestrictedAppl(_MsgChannel* ch, _APiMsg* msg);

// ---- login, shift-in and logout; the timer of permitted login windows (zrsd_login.cpp, zrsd_timer.cpp) ----
// Every login and shift-in compares the passkey with the profile's, whatever
// the prompt-for-login setting says (it has no effect on verification), and
// no answer carries the stored passkey.
int CB_iSecLogin(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecShiftIn(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecLogout(_MsgChannel* ch, _APiMsg* msg);
// Checks the record's login and records the session; answers on the channel.
// The status sent (0 or the refusal), or 3 when nothing could be answered.
int zrs_verifyUserLogin(_MsgChannel* ch, ZRSLogInfo& info);
// Audit the outcome and answer it (2308 for login and shift-in, 2311 for
// logout); each returns the status it was given (cb_logout_exit: the send's).
int cb_login_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status);
int cb_shiftin_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status);
int cb_logout_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status);
// Ends the session of the record (login, client id, client host): with a
// channel (a logout) the session's other connections go and the channel's
// own entry stays, unbound; without one (a forced log-off) all of them go.
// The session's group use is given back. 0, or 36 when there is no session.
int zrs_doServerLogout(const ZRSLogInfo& info, _MsgChannel* ch);
// Failed logins (wrong passkey) per user, kept by the daemon (zrsd_lockout.cpp):
// once a user has as many in a row as the settings' login retry limit (a
// limit of 0 or less: no limit), every login of that user is refused with 37
// until zrsd_loginLockoutSeconds have passed since the last failure. A
// successful login clears the count. The counts survive a restart in the
// root-only file /usr/QZ/security/conf/lockout, rewritten at each change
// and read by zrsd_loadFailedLogins at start-up.
extern int zrsd_loginLockoutSeconds;
void zrsd_loadFailedLogins();
bool zrsd_loginLockedOut(const char* login, time_t now);
void zrsd_countFailedLogin(const char* login, time_t now);
void zrsd_loginSucceeded(const char* login);
int zrsd_failedLogins(const char* login);
void zrsd_clearFailedLogins();
// A "web" login is checked and audited like any other but is no session of
// the logged-on list: its profile is bound to the login's channel only, and
// goes with that channel's entry.
int zrsd_webSessionCount();
// Ends every session (and web login) without telling anybody: the daemon's
// last act before it frees its lists. The saved sessions stay as they are.
void zrsd_endAllSessions();
// The sessions outlive a restart (zrsd_sessions.cpp): the root-only file
// /usr/QZ/security/conf/sessions is rewritten whole whenever a session
// begins or ends, and read at start-up by zrsd_resumeSessions, which takes
// each session again that zrsd_resumeSession admits (a session of this
// station's user also only while its login cache names it and the run, and
// while the map program that logged it on, if one did, runs), sets zrsec_startTime
// (the earlier run's when a session was kept, else now) and answers how many
// were kept. zrsd_holdSessions(true) keeps the file from changing.
void zrsd_saveSessions();
int zrsd_resumeSessions(time_t now);
void zrsd_holdSessions(bool hold);
// A session of the earlier run, logged on at loginTime, taken again at now:
// 0, or why not (44/30 no usable profile, 71 its user may not be logged on
// now or its permitted time ended since the login, 28 its group, 29 its
// client, 34 the client has a session already).
int zrsd_resumeSession(const ZRSLogInfo& info, time_t loginTime, time_t now);

// The timer: the main loop's hook (zrsd_registerLoginHandlers installs it).
// Warns each logged-on user whose permitted window has closed, forces the
// user off zrsd_forceOffDelay seconds after a delivered warning, and, when
// no warning could be delivered, zrsd_warnGraceSeconds after the first
// attempt all the same. Sets the next wake-up time.
extern int zrsd_forceOffDelay;      // 300
extern int zrsd_warnGraceSeconds;   // 600
extern int zrsd_warnRetrySeconds;   // 60: how soon an undelivered warning is tried again
void zrsd_loginTimer(time_t now);
// One check at now: next gets the time of the next check (0: none). The
// status of the last warning tried (0 when none).
int zrs_getTimeAt(time_t now, time_t* next);
int zrs_getTime(int* time_return);
int do_warnMsg(ZRUser* user);
void do_setTime(ZRUser* user, time_t* forceOffTime, time_t now);
void do_forceOff(ZRUser* user, time_t now);
// When the session of the profile must next be checked (its window's end, or
// the next midnight when not every day is permitted): 0 when never.
time_t zrsd_sessionEndAfter(const ZRUser* user, time_t now);
// The administrator message of the daemon itself to a logged-on user (the
// timer's warning): 0 delivered, else a status. The login handlers' file
// holds a weak stand-in that answers 69 until the administrator-message
// family defines it.
int zrsd_sendAdminMessage(const char* login, const char* clientId, const char* clientHost, const char* title,
                          const char* text);
// The station's late answer (at now) to a timer's warning that
// zrsd_sendAdminMessage left ZRSD_PENDING: a delivered warning starts the
// force-off delay, one that was not is tried again.
void zrsd_warningAnswered(const ZRSLogInfo& session, int status, time_t now);

// ---- administrator client calls ---------------------------------------------------------------------
// Requests of the administration over the process's connection to the
// daemon (the one zrs_isSecOn opened): 5 without a connection record, 6
// when it is not established or the exchange fails, else the daemon's status.
// Lock (33), unlock (34) or reload (35) the daemon. A process without an
// established connection (security off, or not asked yet) sends the plain
// request on a connection of its own, so that local root can switch
// security on; the daemon decides whether to accept it.
int zrs_refreshContext(int code);
// A message to a logged-on user's display (2322) and a forced log-off
// (2321): login 1 to 8 characters (else 30), client id 1 to 8 and client
// host 1 to 265 (else 29); a message that does not fit the 1024-byte
// request is refused with 33.
int zrs_AdminMessageUser(const char* zrlogin, const char* client_id, const char* client_host,
                         const char* message);
int zrs_AdminForceUser(const char* zrlogin, const char* client_id, const char* client_host);
// Distributes the kinds of files of the mask (2 users, 4 groups, 8 domains;
// 63 without any of them) to the target server (2326); result_mask gets the
// kinds that were distributed. 36 without a login record of the caller, 33
// for a target name of more than 255 characters.
int zrs_AdminDistributeFiles(const char* target_server, int mask, int* result_mask);

// ---- authorization, permissions and profile queries (zrsd_query.cpp) ------------------------------
// A parsed authorization request. The group that decides is the one of the
// session bound to the channel; the request's group must name it.
struct ZRSAccessInfo {
    char zrlogin[9];
    char zrgroup[9];
    char client_id[9];
    char client_host[256];
    char tgtid[256];
    char perms[9];
    stringArray permissions;   // not used by the handlers
};
// The group's decision for the target and letters: 1 or 0 (0 for a group
// without a profile). No audit record.
int checkAuthorization(const ZRSAccessInfo& info);
// The group's permission value for the target; 0 for a group without a profile.
zrAccess getPermissions(const ZRSAccessInfo& info);
// Gives each of the count lists a copy of its name and the elements that the
// group lacks: 0, or 1 when the group has no profile (the lists then hold
// only their names).
int BuildUnauthElements(const ZRSAccessInfo& info, const char* const* names, int count, ListPerm* lists);

int CB_isClientAuthorized(_MsgChannel* ch, _APiMsg* msg);        // 2313
int CB_iSecRetrieveProfile(_MsgChannel* ch, _APiMsg* msg);       // 2315
int CB_iSecChgPassword(_MsgChannel* ch, _APiMsg* msg);           // 2316
int CB_iSecClientPerms(_MsgChannel* ch, _APiMsg* msg);           // 2318
int CB_iSecQueryUsers(_MsgChannel* ch, _APiMsg* msg);            // 2319
int CB_iSecUnauthElements(_MsgChannel* ch, _APiMsg* msg);        // 2329
int CB_iSecResolveProfileList(_MsgChannel* ch, _APiMsg* msg);    // 2330
int CB_iSecGetGroupsList(_MsgChannel* ch, _APiMsg* msg);         // 2331

// The session bound to the channel's accepted context (by process connect
// or by the login on that channel), or null.
ZRUser* zrsd_channelSession(_MsgChannel* ch);
// 1 when the channel has an accepted context and a bound session whose group
// grants "zrsec_admin" "x": what every state-changing request needs.
int zrsd_isAdminChannel(_MsgChannel* ch);
// Drops the cached groups that no logged-on user holds, so that a reload
// reads edited permissions afresh.
void zrsd_flushUnusedGroups();

// ---- distribution of security files (zrsd_distrib.cpp) -----------------------------------------
// The peers from which this server accepts distributed security files: root's,
// writable by nobody else (otherwise nobody is accepted). One peer per line:
//     address  principal
// address is the numeric IPv4 or IPv6 address from which the distribution
// server connects, principal the name its context authenticates (the
// service principal "zrsecd", whose key comes from the service seed that
// every distribution peer shares). Text from "#" on is ignored. No file:
// no distribution is accepted.
#define ZRS_DISTRIB_PEERS "/usr/QZ/security/conf/distrib.peers"
int CB_iSecDistributeFiles(_MsgChannel* ch, _APiMsg* msg);         // 2326, distribution server
int CB_iSecReqDistributions(_MsgChannel* ch, _APiMsg* msg);        // 2327, target
int CB_iSecRecvDistributionFiles(_MsgChannel* ch, _APiMsg* msg);   // 2328, target
