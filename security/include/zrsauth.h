// Client authorization and permission calls of the security library, the
// restricted applications that the daemon starts for a user, and the
// profile queries.
#pragma once

#include <sys/types.h>

// ---- process-wide state of the client calls ------------------------------------------------------
// Set once this process has established its security context with the daemon
// (by the authorization call or the restricted-application call).
extern int isConnected;
// Set once the service has answered that security is off: every later
// authorization is granted without a request.
extern int isSecurityOFF;
// Set by the first authorization call of the process.
extern int isExecChecked;

// ---- authorization -----------------------------------------------------------------------------------
// Exported under their plain names: programs look them up by name.
extern "C" {
// May the logged-on user use the target with the permission letters?
// authorized 1 or 0; status 0 or a security status code.
void zrs_isClientAuthorized(const char* tgtid, const char* perms, int* authorized, int* status);
// The permission value of the user's group for the target; set only on
// success (-1 when security is off). Needs zrs_isClientAuthorized first (else 5).
void zrs_getClientPerms(const char* tgtid, int* permissions, int* status);
// Logs the user on with a login text ("login" or "login,group") and a
// password: 0 or a status code.
int authenticate_Zorvane(const char* login, const char* password);
}

// Sends the record (its passkey field holding the new passkey) as a passkey
// change; the daemon's status or the transport's code.
int zrs_chgpw(ZRSLogInfo* info);

// ---- restricted applications ---------------------------------------------------------------------------
// Asks the daemon to start executable on the user's behalf with the window
// title and the arguments (args and the texts after it, ended by a null
// pointer; args null for none). status 0 (authorization then holds the
// verdict and applPid the started process) or a status code.
void zrs_runRestrictedAppl(const char* executable, const char* title, int* status,
                           int* authorization, pid_t* applPid, const char* args, ...);
// Asks the daemon to send signal to a program it started: status 0, 5 when
// no context was established, or the transport's code.
void zrs_signalRestrictedAppl(int signal, pid_t appPid, int* status);
void zrs_killRestrictedAppl(pid_t appPid, int* status);

// ---- profile queries -----------------------------------------------------------------------------------------
struct stringArray {
    int count;
    char** string;
};
enum { ZRS_PROFILE_BUFSIZE = 32664, ZRS_UNAUTH_BUFSIZE = 122880, ZRS_GROUPLIST_SIZE = 256 };

// The text of a user's profile: its lines, each with its NUL, into msg_buf
// (at least ZRS_PROFILE_BUFSIZE bytes); 0, the daemon's status (11 when it has
// no such profile) or the transport's code.
int zrs_retrieveProfile(const char* zrid, char* msg_buf, int& profile_len);
// The groups of a user: grp_list becomes a new ZRS_GROUPLIST_SIZE-byte text of
// the names each followed by a blank (the caller frees it with free()), made
// only when list_count is above 0. 0 or a status code.
int zrs_getUserGroupList(const char* u_name, int& list_count, char*& grp_list);
// Per asked permission, the elements that the logged-on user lacks: a new
// array of perms->count entries (free with zrs_freeListPerm, then free()), or
// null on failure and when security is off.
void zrs_getUnauthPermissionsElements(const stringArray* perms, int* status,
                                      ListPerm** UnauthElements);

// ---- the administration's lists ---------------------------------------------------------------------
// Query types of the user and profile-list queries.
enum queryType { USER_QUERY = 4, USER_QUERY_ALL = 5, GROUP_QUERY = 6 };

struct ZRSQueryUser {
    char zruserid[9];
    char zrgroup[9];
    char zrclient_id[9];
    char zrclient_host[265];
    long login_time;
    unsigned int process_cnt;
    char zrprocs[1024];   // the names of the user's connected processes, each followed by a blank
};
// The logged-on users: count records in user_ptr (the caller releases the
// array with delete[]), errval 0 or a status code.
struct ZRSQuser {
    int count;
    int errval;
    ZRSQueryUser* user_ptr;
};
// USER_QUERY for the named user (1 to 8 characters), any other type for all.
ZRSQuser zrs_queryUsers(int type, const char* zrid);
// The names of the user (USER_QUERY) or group (GROUP_QUERY) profiles: list
// becomes a new buffer of count NUL-terminated names (free() it), or null.
// 0, the daemon's status or the transport's code.
int zrs_resolveProfileList(int type, int& count, char*& list);
