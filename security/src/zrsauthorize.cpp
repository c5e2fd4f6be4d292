// The question nearly every program asks at start: may the logged-on user use
// this function or object with this permission. Also the permission value of
// the user's group, the passkey change and the login of the command-line
// tools.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "qzlookup.h"
#include "zrslogin.h"
#include "zrsrequest.h"
#include "zrstransport.h"

int isConnected = 0;
int isSecurityOFF = 0;
int isExecChecked = 0;

namespace {

enum { kRequestSize = 1024 };

const char* server() { return defhost ? defhost : ""; }

// The map program's own processes are not started from it; any other program
// is when the map session tells it where it lives.
int decideConnectedToQzw() {
    const char* started = getenv("_");
    if (!started) return 0;
    const char* slash = strrchr(started, '/');
    const char* base = slash ? slash + 1 : started;
    if (!strcmp(base, "qzw")) return 0;
    const char* session = getenv("QZwSessionLoc");
    return session && *session ? 1 : 0;
}

// Steps shared by the two questions: the security level, the login record.
// Returns 1 when security is off (the caller answers at once), 0 to go on,
// or -1 with *status set.
int checkLevel(const char* noRecord, int* status) {
    if (isSecurityOFF) return 1;
    if (!isConnected) {
        const int level = zrs_isSecOn();
        if (level == ZRS_SEC_OFF) {
            secTraceMsg(1, 0, "The Security OFF for server: %s. File: %s, Line: %d.", server(),
                        __FILE__, __LINE__);
            isSecurityOFF = 1;
            return 1;
        }
        if (level != ZRS_SEC_ON) {
            secTraceMsg(1, 0,
                        "Connection to the security server: %s not active or was Lost. File: %s, "
                        "Line: %d.",
                        server(), __FILE__, __LINE__);
            *status = 6;
            return -1;
        }
        secTraceMsg(1, 0, "The Security ON for server: %s. File: %s, Line: %d.\n", server(),
                    __FILE__, __LINE__);
    }
    if (!sec_loginfo) {
        secLogMsg(4, 1, 0, noRecord, __FILE__, __LINE__);
        *status = 36;
        return -1;
    }
    return 0;
}

// Sends the request and reads the answer as one integer.
int ask(const zrs::Request& req, int type, const char* sendError, const char* recvError,
        const char* name, int* value) {
    int rc = zrs_secSendMsg(req.data(), req.size(), type, 1);
    if (rc) {
        secLogMsg(4, 1, 0, sendError, __FILE__, __LINE__);
        return rc;
    }
    secTraceMsg(1, 0, "----------> %s sent from %s to %s. File: %s, Line: %d.", name,
                sec_loginfo->zrlogin, server(), __FILE__, __LINE__);
    char reply[kRequestSize + 1];
    int length = 0;
    rc = zrs_secRecvMsg(reply, kRequestSize, length, type);
    if (rc) {
        secLogMsg(4, 1, 0, recvError, __FILE__, __LINE__);
        return rc;
    }
    secTraceMsg(1, 0, "----------> %s received from %s. File: %s, Line: %d.", name, server(),
                __FILE__, __LINE__);
    // An answer that is not a number grants nothing.
    return zrs::replyInt(reply, length, value) ? 0 : 33;
}

}  // namespace

extern "C" void zrs_isClientAuthorized(const char* tgtid, const char* perms, int* authorized,
                                       int* status) {
    int ignoredAuthorized = 0, ignoredStatus = 0;
    if (!authorized) authorized = &ignoredAuthorized;
    if (!status) status = &ignoredStatus;
    *authorized = 0;
    *status = 0;
    const int level = checkLevel(
        "zrs_isClientAuthorized(). Could not retrieve login cache info.  File: %s,  Line: %d.",
        status);
    if (level == 1) {
        *authorized = 1;
        return;
    }
    if (level < 0) return;

    if (!isExecChecked) {
        isExecChecked = 1;
        connectedToQzw = decideConnectedToQzw();
    }
    // Not only on the first call: a context that could not be made then is
    // tried again rather than sending requests that no context can seal.
    if (!isConnected) {
        const int rc = zrs_initSecContext();
        if (rc) {
            *status = rc;
            return;
        }
        isConnected = 1;
    }

    zrs::Request req(kRequestSize);
    const char* prefix = "zrs_isClientAuthorized().";
    if (!req.accessHeader(*sec_loginfo, prefix, status) ||
        !req.field(tgtid, 256, 255, prefix,
                   "targetid name length is invalid [%s].  File: %s, Line: %d", 48, status) ||
        !req.field(perms, 9, 8, prefix,
                   "permissions name length is invalid [%s].  File: %s, Line: %d", 49, status))
        return;

    int decision = 0;
    const int rc = ask(req, ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED,
                       "zrs_isClientAuthorized(). Error sending isClientAuthorized message. File: "
                       "%s, Line: %d.",
                       "zrs_isClientAuthorized(). Error receiving isClientAuthorized message. "
                       "File: %s, Line: %d.",
                       "_MSG_SEC_IS_CLIENT_AUTHORIZED", &decision);
    if (rc) {
        *status = rc;
        return;
    }
    // The daemon answers 1 or 0; anything else is its refusal's status.
    if (decision != 0 && decision != 1) {
        *status = decision;
        return;
    }
    *authorized = decision;
}

extern "C" void zrs_getClientPerms(const char* tgtid, int* permissions, int* status) {
    int ignoredPermissions = 0, ignoredStatus = 0;
    if (!permissions) permissions = &ignoredPermissions;
    if (!status) status = &ignoredStatus;
    *status = 0;
    if (isSecurityOFF) {
        *permissions = -1;
        return;
    }
    if (!isConnected || !isExecChecked) {
        *status = 5;
        return;
    }
    if (checkLevel(
            "zrs_getClientPerms(). Could not retrieve login cache info.  File: %s, Line: %d.",
            status) != 0) return;

    zrs::Request req(kRequestSize);
    const char* prefix = "zrs_getClientPerms().";
    if (!req.field(sec_loginfo->zrlogin, sizeof sec_loginfo->zrlogin, 8, prefix,
                   "zrlogin name length is invalid [%s].  File: %s, Line: %d.", 30, status) ||
        !req.field(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup, 8, prefix,
                   "zrgroupid name length is invalid [%s].  File: %s, Line: %d.", 28, status) ||
        !req.field(sec_loginfo->client_id, sizeof sec_loginfo->client_id, 8, prefix,
                   "system login id name length is invalid [%s].  File: %s,  Line %d.", 30,
                   status) ||
        !req.field(sec_loginfo->client_host, sizeof sec_loginfo->client_host, 255, prefix,
                   "system login name length is invalid [%s].  File: %s, Line: %d.", 29, status) ||
        !req.field(tgtid, 256, 255, prefix,
                   "targetid name length is invalid [%s].  File: %s, Line: %d.", 48, status))
        return;

    int value = 0;
    const int rc = ask(req, ZRS_MSG_SEC_GET_CLIENT_PERMS,
                       "zrs_getClientPerms(). Error sending getClientPerms message. File: %s, "
                       "Line: %d.",
                       "zrs_getClientPerms(). Error receiving getClientPerms message. File: %s, "
                       "Line: %d.",
                       "_MSG_SEC_GET_CLIENT_PERMS", &value);
    if (rc) {
        *status = rc;
        return;
    }
    *permissions = value;
}

int zrs_chgpw(ZRSLogInfo* info) {
    if (!info) return 36;
    unsigned char record[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(*info, record);
    int rc = zrs_secSendMsg(reinterpret_cast<const char*>(record), ZRS_LOGINFO_SIZE,
                            ZRS_MSG_SEC_CHGPW, 1);
    explicit_bzero(record, sizeof record);
    if (rc) {
        secLogMsg(4, 1, 0, "Error in Change Password request. rc: %i.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "<-------- _MSG_SEC_CHGPW req sent from user: %s to :%s\n", info->zrlogin,
                info->servername);
    char reply[11];
    int length = 0;
    rc = zrs_secRecvMsg(reply, 10, length, ZRS_MSG_SEC_CHGPW);
    if (rc) {
        secLogMsg(4, 1, 0, "Error in Change Password response. rc: %i.\n", rc);
        return rc;
    }
    int result = 0;
    if (!zrs::replyInt(reply, length, &result)) return 33;
    secTraceMsg(1, 0, "--------> _MSG_SEC_CHGPW response: %d recvd from :%s\n", result,
                info->servername);
    return result;
}

// ---- the login of the command-line tools ----------------------------------------------------------

namespace {

// Prints a text of the security catalogue (set 1) with its arguments.
void say(FILE* to, int number, const char* text, ...) __attribute__((format(printf, 3, 4)));
void say(FILE* to, int number, const char* text, ...) {
    va_list ap;
    va_start(ap, text);
    vfprintf(to, _zrsecMsg(1, number, text), ap);
    va_end(ap);
    fflush(to);
}

void sayLoginFailure(int rc, const std::string& user, const std::string& group) {
    say(stderr, 31, "Login Authentication failed: \n");
    switch (rc) {
        case 28: say(stderr, 33, "Group name '%s', not valid.\n", group.c_str()); break;
        case 29: say(stderr, 35, "Login from this client machine not allowed.\n"); break;
        case 30: say(stderr, 32, "User name '%s', not valid.\n", user.c_str()); break;
        case 31: say(stderr, 36, "GSS unseal error on Login.\n"); break;
        case 37: say(stderr, 34, "Password was not valid.\n"); break;
        case 64: say(stderr, 37, "Login not permitted. Server being updated.\n"); break;
        case 71: say(stderr, 38, "Permissible Login verification failed.\n"); break;
        default: say(stderr, 39, "Unknown Login error: %d from server.\n", rc); break;
    }
}

// The daemon answers 34 to a log-on from an account that holds a session on
// this host: the session's own user and group logging on again has it (the
// daemon checked the passkey), anyone else is refused and the session stays.
bool holdsAskedSession(const std::string& user, const std::string& group) {
    if (!sec_loginfo) return false;
    const std::string login(sec_loginfo->zrlogin, strnlen(sec_loginfo->zrlogin, sizeof sec_loginfo->zrlogin));
    const std::string held(sec_loginfo->zrgroup, strnlen(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup));
    return login == user && held == group;
}

void sayHeldSession(const std::string& user, const std::string& group) {
    say(stderr, 31, "Login Authentication failed: \n");
    if (sec_loginfo) {
        say(stderr, 110,
            "This account holds the session of %.*s (group %.*s) on this host; log off first to log on as "
            "%s,%s.\n",
            static_cast<int>(strnlen(sec_loginfo->zrlogin, sizeof sec_loginfo->zrlogin)), sec_loginfo->zrlogin,
            static_cast<int>(strnlen(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup)), sec_loginfo->zrgroup,
            user.c_str(), group.c_str());
    } else {
        say(stderr, 111, "This account holds a session of another user or group on this host; log off first.\n");
    }
}

// The names the daemon takes are of 8 characters at most: a longer one is
// the user's mistake, told before anything is sent.
int checkNames(const std::string& user, const std::string& group) {
    const size_t kMaxName = 8;
    if (user.size() > kMaxName) {
        say(stderr, 31, "Login Authentication failed: \n");
        say(stderr, 112, "User name '%s' is longer than 8 characters.\n", user.c_str());
        return 30;
    }
    if (group.size() > kMaxName) {
        say(stderr, 31, "Login Authentication failed: \n");
        say(stderr, 113, "Group name '%s' is longer than 8 characters.\n", group.c_str());
        return 28;
    }
    return 0;
}

}  // namespace

extern "C" int authenticate_Zorvane(const char* login, const char* password) {
    if (!login || !password) return !login ? 30 : 37;
    // "login" uses the operators' group; "login,group" names the group.
    const std::string text(login);
    std::string user = text, group = "Oper";
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        user = text.substr(0, comma);
        const std::string rest = text.substr(comma + 1);
        group = rest.substr(0, rest.find(','));
    }

    if (const int bad = checkNames(user, group)) return bad;

    if (!defhost) defhost = QZDefaultServerName();
    const authproto_t proto = zrs_retrieveAuthProtocol();
    authproto = proto;
    if (proto == NOPP) {
        const char* msg =
            "The Authentication protocol mechanism could not be determined. Check log for details\n";
        secLogMsg(4, 1, 0, "%s", msg);
        say(stdout, 27, "%s", msg);
        return 41;
    }
    if (proto == THREEPP) {
        char principal[256] = "";
        if (zrs_inquireCredentials(principal) != 0) {
            const char* msg = "Could not obtain security credentials. Authentication login required.\n";
            secLogMsg(4, 1, 0, "%s", msg);
            say(stdout, 28, "%s", msg);
            return 25;
        }
    }

    zrs_deleteSecContext();
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(password),
                      static_cast<unsigned>(strlen(password)), digest);
    unsigned char passkey[8];
    memcpy(passkey, digest, sizeof passkey);
    explicit_bzero(digest, sizeof digest);

    // The credential the user has now (a session's) comes back whenever the
    // daemon does not take this password.
    const ZRSCredentialSnapshot before;
    if (proto == TWOPP) {
        const int rc = install_key_credential(user.c_str(), passkey, 2, 2);
        if (rc != 0) {
            before.restore();
            explicit_bzero(passkey, sizeof passkey);
            secLogMsg(4, 1, 0, "nsm_install_key error, could not create credentials (error=%d). \n", rc);
            say(stderr, 29, "nsm_install_key error, could not create credentials (error=%d). \n", rc);
            // The caller decides whether to end; a library never ends its process.
            return 1;
        }
    }

    // Before the first login there is no login record to announce the
    // process with: the context alone is made, and the login binds it.
    int rc = sec_loginfo ? zrs_initSecContext() : zrs_do_gss_init();
    if (rc == 39 || rc == 30) {
        // The daemon could not open what the key made of this password
        // sealed (39: the password is not the user's), or has no key of the
        // user at all (30): told as the daemon tells a refused password or
        // an unknown user at the log-on, so that the caller can say what
        // follows.
        const int refusal = rc == 39 ? 37 : 30;
        explicit_bzero(passkey, sizeof passkey);
        secLogMsg(4, 1, 0, "Login of %s refused at the security context: %s.\n", user.c_str(),
                  refusal == 37 ? "wrong password" : "no such user");
        sayLoginFailure(refusal, user, group);
        zrs_deleteSecContext();
        before.restore();
        return refusal;
    }
    if (rc) {
        explicit_bzero(passkey, sizeof passkey);
        secLogMsg(4, 1, 0, "\nA Security Context could not be established with server: %s; error %d\n",
                  server(), rc);
        say(stderr, 30, "\nA Security Context could not be established with server: %s, error %d\n",
            server(), rc);
        zrs_deleteSecContext();
        before.restore();
        return 1;
    }
    isConnected = 1;

    rc = zrs_userLogin(&user[0], &group[0], passkey);
    explicit_bzero(passkey, sizeof passkey);
    if (rc == 0 || (rc == 34 && holdsAskedSession(user, group))) return 0;
    before.restore();
    if (rc == 34)
        sayHeldSession(user, group);
    else
        sayLoginFailure(rc, user, group);
    return rc;
}
