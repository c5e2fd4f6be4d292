// The daemon's answers to the questions about permissions and profiles: may
// the channel's user use a target (2313), the permission value (2318), the
// elements a group lacks (2329); the administration's queries of a profile's
// text (2315), a user's groups (2331), the profile names (2330) and the
// logged-on users (2319); and the passkey change (2316).
//
// The decisions rest on the session bound to the channel's authenticated
// context, never on the group or login that the request names: those travel
// in the request only so that a request meant for another session is
// refused rather than answered for the wrong one.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zrsaudit.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"

namespace {

// The %d takes a process id. The two texts differ only in the closing full stop, and each handler
// passes the one it reports with.
const char kInvalidDot[] = "Invalid APiMsg from process id %d, channel shutdown.\n";
const char kInvalid[] = "Invalid APiMsg from process id %d, channel shutdown\n";
const char kAdminTarget[] = "zrsec_admin";
const char kAdminPerm[] = "x";

// The longest access request, 9 + 9 + 9 + 256 + 256 + 9 = 548 bytes with its NULs, fits
// kRequestSize. kMaxGroups caps the names that one 2331 answer carries.
enum { kRequestSize = 1024, kLogInfoSize = ZRS_LOGINFO_SIZE, kQueryUserSize = 13, kMaxGroups = 12 };

// Reads the NUL-terminated fields of an unsealed request, each checked
// against the width of the record field that receives it.
class Fields {
public:
    // A negative length becomes 0, so that no field can be taken. The bytes are borrowed and must
    // outlive the reader.
    Fields(const char* data, int length) : data_(data), length_(length > 0 ? length : 0) {}
    // A field of min to max characters into out (max + 1 bytes).
    bool take(char* out, size_t min, size_t max) { return zrsd_takeField(data_, length_, at_, out, max, min); }
    // Both forms take min before max, while the functions below them take max first: keep the swap
    // when changing either side.
    bool take(std::string& out, size_t min, size_t max) { return zrsd_takeText(data_, length_, at_, out, max, min); }

private:
    const char* data_;
    int length_;
    // The shared position: each successful take moves it past the field's NUL, so fields must be
    // taken in the order of the request.
    int at_ = 0;
};

// Decimal text within min to max; value is left alone on failure. The whole text must be used up:
// "12" gives 12, "12x" and "" are refused. strtol itself lets a leading blank or sign through.
bool parseNumber(const std::string& text, long min, long max, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this call's.
    errno = 0;
    const long v = strtol(text.c_str(), &end, 10);
    if (errno || *end || v < min || v > max) return false;
    value = v;
    return true;
}

// The size is sent rather than found by a terminator, so the text may hold NULs, and they travel
// too. error must have one %d, for the send's result. A failure is logged and becomes -1; the
// channel is not shut down here.
int sendText(_MsgChannel* ch, int type, const std::string& text, int conf, const char* error) {
    const int rc = zrs_secSendMsg(text.data(), static_cast<int>(text.size()), ch, type, conf);
    if (rc) secLogMsg(4, 1, 0, error, rc);
    return rc ? -1 : 0;
}

// "%d" and its NUL, sealed.
int sendStatus(_MsgChannel* ch, int type, int value, int conf, const char* error) {
    // Room for the longest int, "-2147483648", and its NUL (12 bytes). The + 1 below keeps the NUL
    // in the message: 36 is sent as the three bytes '3', '6', NUL.
    char text[16];
    const int n = snprintf(text, sizeof text, "%d", value);
    return sendText(ch, type, std::string(text, static_cast<size_t>(n) + 1), conf, error);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // A longer result is cut to 639 characters and still terminated.
    char buf[640];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A catalogue text with one %s filled in; the default's form is kept when
// the catalogue's text would not take the argument.
std::string catalogue(int number, const char* fallback, const char* arg) {
    // The catalogue's text becomes a format for exactly one string, so it is accepted only when
    // its first '%' starts "%s" and no other '%' follows. "Target: %s." passes; "%d", "100% of %s"
    // and a text without any '%' give way to the default.
    std::string fmt = _zrsecMsg(1, number, fallback);
    const size_t first = fmt.find('%');
    if (first == std::string::npos || fmt.compare(first, 2, "%s") != 0 ||
        fmt.find('%', first + 2) != std::string::npos)
        fmt = fallback;
    char buf[640];
    snprintf(buf, sizeof buf, fmt.c_str(), arg);
    return buf;
}

// The audit record's user: the session's values where there is one.
ZRSLogInfo auditRecord(const ZRUser* user, const char* login, const char* group, const char* id, const char* host) {
    // With a session the four texts passed in are ignored, so a record names who is bound to the
    // channel and not who the request says it is. Without one, each text is cut to the width of
    // its field.
    if (user) return zrsd_sessionRecord(user);
    ZRSLogInfo r;
    memset(&r, 0, sizeof r);
    snprintf(r.zrlogin, sizeof r.zrlogin, "%s", login);
    snprintf(r.zrgroup, sizeof r.zrgroup, "%s", group);
    snprintf(r.client_id, sizeof r.client_id, "%s", id);
    snprintf(r.client_host, sizeof r.client_host, "%s", host);
    return r;
}

// Checks the request's user and group against the channel's session and
// puts the session's values in their place: 0, 36 (no session), 30 (another
// login) or 28 (another group).
int bindToSession(_MsgChannel* ch, ZRSAccessInfo& a, ZRUser*& user) {
    // The user is set before the comparisons, so a caller refused with 30 or 28 still holds the
    // session and audits under it; after 36 it is null.
    user = zrsd_channelSession(ch);
    if (!user) return 36;
    if (strcmp(user->retrieveUserid(), a.zrlogin) != 0) return 30;
    if (strcmp(user->retrieve_actual_group_id(), a.zrgroup) != 0) return 28;
    // Login and group have just been found equal, so only the client id and host are replaced. A
    // request naming another client id or host is therefore not refused: its values are simply
    // dropped.
    const ZRSLogInfo session = zrsd_sessionRecord(user);
    memcpy(a.client_id, session.client_id, sizeof a.client_id);
    memcpy(a.client_host, session.client_host, sizeof a.client_host);
    return 0;
}

// The fields in the order they travel, none of them empty; the && stops at the first bad one. At
// its longest the header takes 9 + 9 + 9 + 256 = 283 bytes.
bool takeAccessHeader(Fields& f, ZRSAccessInfo& a) {
    return f.take(a.zrlogin, 1, 8) && f.take(a.zrgroup, 1, 8) && f.take(a.client_id, 1, 8) &&
           f.take(a.client_host, 1, 255);
}

// The verdict, the target and the permissions go into one record, with the refusal as a fourth
// text when there is one. The argument list ends at a null pointer, so a null refusal needs a call
// of its own or must come last.
void auditDecision(const ZRUser* user, const ZRSAccessInfo& a, bool granted, const char* refusal) {
    ZRSLogInfo r = auditRecord(user, a.zrlogin, a.zrgroup, a.client_id, a.client_host);
    const std::string verdict = granted ? _zrsecMsg(1, 6, "SUCCEEDED") : _zrsecMsg(1, 0, "FAILED");
    const std::string t1 = catalogue(5, "Is_client_authorized %s.", verdict.c_str());
    const std::string t2 = catalogue(7, "Target function: %s.", a.tgtid);
    const std::string t3 = catalogue(8, "Target permissions: %s.", a.perms);
    if (refusal)
        zrs_iAudit(&r, ZRS_AUDIT_FACCESS, t1.c_str(), t2.c_str(), t3.c_str(), refusal, static_cast<const char*>(nullptr));
    else
        zrs_iAudit(&r, ZRS_AUDIT_FACCESS, t1.c_str(), t2.c_str(), t3.c_str(), static_cast<const char*>(nullptr));
}

// The login or group shown is the one the request named, since bindToSession leaves both as they
// came. That tells the reader of the trail what was asked for, next to the session the record
// stands under.
std::string refusalText(int status, const ZRSAccessInfo& a) {
    switch (status) {
        case 36: return "Refused: no session is bound to the channel.";
        case 30: return format("Refused: the request names the login %s.", a.zrlogin);
        case 28: return format("Refused: the request names the group %s.", a.zrgroup);
        default: return format("Refused: status %d.", status);
    }
}

}  // namespace

// ---- the channel's session and the administrator ----------------------------------------------

ZRUser* zrsd_channelSession(_MsgChannel* ch) {
    // Null when the channel is null, when no connection is recorded under its id, when that
    // connection has no security context, or when no profile is attached to it. Callers treat
    // these alike, as "no session". The profile is borrowed from the connection.
    ZRSConnectxn* e = ch ? zrs_findConnectxn(ch->id()) : nullptr;
    if (!e || e->getcontext_handle() == GSS_C_NO_CONTEXT) return nullptr;
    return e->getUserProfile();
}

int zrsd_isAdminChannel(_MsgChannel* ch) {
    ZRUser* user = zrsd_channelSession(ch);
    // A session without an actual group cannot be an administrator's, so the lookup is skipped.
    // The right comes from the group's profile, by the same check that serves 2313, and not from
    // the login's name.
    if (!user || !user->retrieve_actual_group_id()[0]) return 0;
    ZRGroup* g = groupFind(user->retrieve_actual_group_id(), 0);
    return g && g->IsClientAuthorized(kAdminTarget, kAdminPerm) ? 1 : 0;
}

void zrsd_flushUnusedGroups() {
    if (!_theGroupsList) return;
    // A group that only a query loaded holds the one use of its load.
    std::vector<std::string> unused;
    // The ++ below moves a position kept in the list itself, so it has to be put back to the start
    // before each walk.
    _theGroupsList->reset();
    for (theGroupsStr* e; (e = (*_theGroupsList)++) != nullptr;)
        if (e->provisional || e->use <= 0) unused.push_back(e->name);
    // The discarding waits until the walk is over, and works from copied names, so that no entry
    // is removed while the list's own position may stand on it.
    for (const std::string& name : unused) groupDiscard(name.c_str());
}

// ---- the decisions ------------------------------------------------------------------------------

int checkAuthorization(const ZRSAccessInfo& info) {
    // The group is taken from info as it stands, so a handler must have passed bindToSession
    // first: only then is it the session's group. A group that is not found grants nothing.
    ZRGroup* g = groupFind(info.zrgroup, 0);
    return g && g->IsClientAuthorized(info.tgtid, info.perms) ? 1 : 0;
}

zrAccess getPermissions(const ZRSAccessInfo& info) {
    ZRGroup* g = groupFind(info.zrgroup, 0);
    // A missing group and a target without permissions both give 0, and the caller cannot tell
    // them apart.
    return g ? g->GetClientPerms(info.tgtid) : 0;
}

// names and lists both hold count entries. 0 means the group was asked; 1 means it was not found,
// and then each list has its permission's name and no elements. Either way the caller releases the
// lists with zrs_freeListPerm.
int BuildUnauthElements(const ZRSAccessInfo& info, const char* const* names, int count, ListPerm* lists) {
    ZRGroup* g = groupFind(info.zrgroup, 0);
    if (g) {
        g->GetUnauthElements(names, count, lists);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // A copy of the name, so that the entry owns its text and is released like a filled one.
        lists[i].permission = strdup(names[i]);
        lists[i].ElmList = lists[i].TailList = nullptr;
    }
    return 1;
}

// ---- 2313 ---------------------------------------------------------------------------------------

// The answer is 1 or 0; a request that is refused is answered with its
// status instead (28, 30, 36; 33 for a malformed one), which is neither.
int CB_isClientAuthorized(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED) return zrsd_invalidRequest(ch, msg, kInvalidDot);
    char buf[kRequestSize];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    // The parameters are dropped before the result is looked at, so every path below leaves the
    // message empty.
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving _MSG_SEC_IS_CLIENT_AUTHORIZED request.\n", rc);
        // The caller would otherwise wait for an answer that never comes.
        ch->shutdown();
        return -1;
    }
    ZRSAccessInfo a;
    int answer = 0;
    // The parser clears the record before it reads, so it needs no initialising above. A malformed
    // request gets 33 and no audit record.
    if (!zrsd_parseAccessRequest(buf, length, true, a)) {
        answer = 33;
    } else {
        ZRUser* user = nullptr;
        const int status = bindToSession(ch, a, user);
        if (status) {
            answer = status;
            // The user is null for status 36, and the record then falls back on the request's own
            // fields.
            auditDecision(user, a, false, refusalText(status, a).c_str());
        } else {
            // By now the group in the record is known to be the session's, which the check relies
            // on.
            answer = checkAuthorization(a);
            auditDecision(user, a, answer == 1, nullptr);
        }
    }
    return sendStatus(ch, ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, answer, 1,
                      ">_MSG_SEC_IS_CLIENT_AUTHORIZED request response: %d\n");
}

// ---- 2318 ---------------------------------------------------------------------------------------

// The answer is a permission value, which has no room for a status: a
// refused or malformed request is answered 0, no permission at all.
int CB_iSecClientPerms(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_GET_CLIENT_PERMS) return zrsd_invalidRequest(ch, msg, kInvalidDot);
    char buf[kRequestSize];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving getClientPerms request.\n", rc);
        ch->shutdown();
        return -1;
    }
    ZRSAccessInfo a;
    // Stays 0 unless the request parses and the session matches, so each failure ends as "no
    // permission".
    zrAccess value = 0;
    if (zrsd_parseAccessRequest(buf, length, false, a)) {
        ZRUser* user = nullptr;
        const int status = bindToSession(ch, a, user);
        // Built after the binding, so that it carries the session's values when there is a
        // session, even if the request is refused.
        ZRSLogInfo r = auditRecord(user, a.zrlogin, a.zrgroup, a.client_id, a.client_host);
        if (!status) value = getPermissions(a);
        const std::string t1 = format(_zrsecMsg(1, 0, "Get_client_permissions returned: %d"), static_cast<int>(value));
        const std::string t2 = catalogue(7, "Target function: %s.", a.tgtid);
        const std::string t3 = status ? refusalText(status, a) : std::string();
        // When nothing was refused the third text is null and ends the list early, so the record
        // has two texts instead of three.
        zrs_iAudit(&r, ZRS_AUDIT_FACCESS, t1.c_str(), t2.c_str(), status ? t3.c_str() : nullptr,
                   static_cast<const char*>(nullptr));
    }
    return sendStatus(ch, ZRS_MSG_SEC_GET_CLIENT_PERMS, static_cast<int>(value), 1,
                      "Error %d returning getClientPerms request.\n");
}

// ---- 2329 ---------------------------------------------------------------------------------------

// The answer lists per permission the elements the group lacks. A request
// that is refused, or whose group has no profile, is answered with a status
// alone: empty lists would read as "nothing is lacking".
int CB_iSecUnauthElements(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_UNAUTH_ELEMENTS) return zrsd_invalidRequest(ch, msg, kInvalidDot);
    // As large as the client's request may be.
    std::vector<char> buf(ZRS_UNAUTH_BUFSIZE);
    int length = 0;
    const int rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving _MSG_SEC_UNAUTH_ELEMENTS request.\n", rc);
        ch->shutdown();
        return -1;
    }
    const char* kSendError = "Error %d sending _MSG_SEC_UNAUTH_ELEMENTS response.\n";
    ZRSAccessInfo a;
    std::vector<std::string> names;
    if (!zrsd_parseUnauthRequest(buf.data(), length, a, names))
        return sendStatus(ch, ZRS_MSG_SEC_UNAUTH_ELEMENTS, 33, 1, kSendError);
    const long count = static_cast<long>(names.size());
    ZRUser* user = nullptr;
    // Must come before the group is asked: BuildUnauthElements uses the group in the record.
    if (const int status = bindToSession(ch, a, user))
        return sendStatus(ch, ZRS_MSG_SEC_UNAUTH_ELEMENTS, status, 1, kSendError);

    // These point into names, which must not change or go away before BuildUnauthElements has
    // returned.
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    std::vector<ListPerm> lists(names.size());
    const int missing = BuildUnauthElements(a, ptrs.data(), static_cast<int>(count), lists.data());
    std::string reply;
    if (!missing) {
        // The reply is a run of NUL-terminated texts: the count, a single blank, then for each
        // permission its name, the elements lacking and a closing blank. One permission "read"
        // lacking "a" gives "1", " ", "read", "a", " ". The blank marks the end of a list, which
        // is why the parser refuses a permission named " ".
        reply = std::to_string(count) + '\0' + " " + '\0';
        for (const ListPerm& l : lists) {
            reply.append(l.permission ? l.permission : "").push_back('\0');
            for (StringList* e = l.ElmList; e; e = e->next) reply.append(e->element ? e->element : "").push_back('\0');
            reply.append(" ").push_back('\0');
        }
    }
    // Released ahead of the three returns below; the reply already holds copies of the texts.
    zrs_freeListPerm(lists.data(), static_cast<int>(count));
    if (missing) return sendStatus(ch, ZRS_MSG_SEC_UNAUTH_ELEMENTS, 28, 1, kSendError);
    // The reply can outgrow the request, as each permission brings its elements. One larger than
    // the buffer size is replaced by status 33 rather than cut.
    if (reply.size() > ZRS_UNAUTH_BUFSIZE) return sendStatus(ch, ZRS_MSG_SEC_UNAUTH_ELEMENTS, 33, 1, kSendError);
    return sendText(ch, ZRS_MSG_SEC_UNAUTH_ELEMENTS, reply, 1, kSendError);
}

// ---- 2315 ---------------------------------------------------------------------------------------

namespace {

// Overwrites the secret values of a profile's text: exactly the 8 raw
// passkey bytes after "PASSKEY =" (they may hold a line feed or a NUL), and
// the rest of a "SNMPV2KEY" line.
void maskSecrets(std::string& text) {
    // p stands at the start of a line on each turn, so the keywords count only there. A keyword
    // whose line has no '=' is left as it is.
    for (size_t p = 0; p < text.size();) {
        // The character after the word must be a blank or '=', so that a longer word beginning
        // with PASSKEY is not taken for it.
        const bool passkey = text.compare(p, 7, "PASSKEY") == 0 && p + 7 < text.size() &&
                             (text[p + 7] == ' ' || text[p + 7] == '=');
        const bool snmpKey = text.compare(p, 9, "SNMPV2KEY") == 0;
        size_t next = text.find('\n', p);
        if (passkey || snmpKey) {
            const size_t eq = text.find('=', p);
            if (eq != std::string::npos && (next == std::string::npos || eq < next)) {
                if (passkey) {
                    // A text that ends early may have fewer than 8 bytes left; eight x still
                    // replace them, which keeps the position used next within the text.
                    const size_t n = std::min<size_t>(8, text.size() - eq - 1);
                    text.replace(eq + 1, n, std::string(8, 'x'));
                    // The line's end is searched for behind the eight bytes, because one of them
                    // may be a line feed. With '=' at 8 they fill 9 to 16 and the search starts at
                    // 17.
                    next = text.find('\n', eq + 1 + 8);
                } else {
                    const size_t end = next == std::string::npos ? text.size() : next;
                    // Eight x whatever the value's length, so the length does not show. The text
                    // may have shrunk or grown, so the line's end is looked up again.
                    text.replace(eq + 1, end - eq - 1, "xxxxxxxx");
                    next = text.find('\n', eq + 1);
                }
            }
        }
        if (next == std::string::npos) break;
        p = next + 1;
    }
}

// The file's bytes, read without following a link; false when it is not a
// regular file that can be read whole into the reply.
bool readProfile(const std::string& path, std::string& out) {
    // O_NONBLOCK keeps the open from waiting on a FIFO put in the profile's place. O_NOFOLLOW
    // concerns the last part of the path only.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Checked on the open descriptor, so the answer is about the very file that is read, even if
    // the name is replaced meanwhile.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < ZRS_PROFILE_BUFSIZE;
    out.clear();
    char chunk[4096];
    while (ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(chunk, static_cast<size_t>(n));
        // The size is checked again while reading, since the file may grow after the fstat. On a
        // false result out can hold part of the text and must not be used.
        if (out.size() >= ZRS_PROFILE_BUFSIZE) ok = false;
    }
    close(fd);
    return ok;
}

}  // namespace

int CB_iSecRetrieveProfile(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_SHOW_PROFILE) {
        if (ch) ch->shutdown();
        if (msg) msg->deleteParameters();
        return -1;
    }
    std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
    int length = 0;
    const int rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        ch->shutdown();
        return -1;
    }
    const char* kSendError = "Error %d sending APiMsg.\n";
    char id[9] = {0};
    std::string text;
    // The name is checked before it is joined to the path; the || below then skips the read for a
    // bad one. A bad name and an unreadable profile get the same answer, "11" padded with NULs to
    // 4 bytes.
    const bool named = zrsd_parseProfileRequest(buf.data(), length, id);
    if (!named || !readProfile(std::string(zrs_getNlsPath(ZRS_USERS_ROOT)) + "/" + id, text))
        return sendText(ch, ZRS_MSG_SEC_SHOW_PROFILE, std::string("11\0\0", 4), 0, kSendError);
    // Done on the whole text, before the cutting: a passkey holding a line feed would otherwise be
    // spread over two pieces and not be recognised.
    maskSecrets(text);
    // Line by line, each of at most 511 characters, each with its NUL.
    std::string reply;
    // A piece keeps its line feed. A line of 600 characters and its line feed, 601 bytes, goes out
    // as pieces of 511 and 90, each followed by a NUL.
    for (size_t p = 0; p < text.size();) {
        size_t nl = text.find('\n', p);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        if (end - p > 511) end = p + 511;
        reply.append(text, p, end - p).push_back('\0');
        p = end;
    }
    // The added NULs can take a text that fitted the buffer over its size, so the limit is checked
    // again here.
    if (reply.size() > ZRS_PROFILE_BUFSIZE)
        return sendText(ch, ZRS_MSG_SEC_SHOW_PROFILE, std::string("8\0\0\0", 4), 0, kSendError);
    return sendText(ch, ZRS_MSG_SEC_SHOW_PROFILE, reply, 0, kSendError);
}

// ---- 2331 ---------------------------------------------------------------------------------------

// Plain and open to anybody: a login program asks it before any session exists.
int CB_iSecGetGroupsList(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_QUERY_GROUPS) return zrsd_invalidRequest(ch, msg, kInvalid);
    std::string id;
    const char* text = nullptr;
    msg->rewindParameters();
    // The id is copied into a string because the parameters are deleted on the next line. A
    // missing parameter leaves it empty.
    if (msg->getFirstParameter(text) >= 0 && text) id = text;
    msg->deleteParameters();
    std::vector<std::string> groups;
    // The answer for a bad name, a user without a regular profile file and a profile that does not
    // parse alike; only a profile that was read turns it into 0.
    int status = 29;
    if (id.size() <= 8 && zrs_validProfileName(id.c_str(), ZRS_NAME_USER)) {
        struct stat st;
        const std::string path = std::string(zrs_getNlsPath(ZRS_USERS_ROOT)) + "/" + id;
        // Asking about a user who has no profile must not make one.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ZRUser user(id.c_str());
            if (!user.IsNewUser() && !user.ParserError()) {
                status = 0;
                // Names beyond the twelfth are left out. A profile without groups still answers
                // status 0, with a count of 0.
                for (char* g = user.GetFirstGroup(); g && *g && groups.size() < kMaxGroups; g = user.GetCurGroup())
                    groups.emplace_back(g);
            }
        }
    }
    // The request's message, emptied above, carries the first answer: the status, then the number
    // of names.
    msg->setParameter(status);
    msg->setParameter(static_cast<int>(groups.size()));
    if (msg->send(ch) < 0) {
        ch->shutdown();
        msg->deleteParameters();
        return -1;
    }
    msg->deleteParameters();
    // The caller reads a second message only when there are names.
    if (status || groups.empty()) return 0;
    _APiMsg names(ZRS_MSG_SEC_QUERY_GROUPS);
    for (const std::string& g : groups) names.setParameter(g.c_str());
    if (names.send(ch) < 0) {
        ch->shutdown();
        return -1;
    }
    return 0;
}

// ---- 2330 ---------------------------------------------------------------------------------------

namespace {

// nftw gives its callback no argument of the caller's, so the walk's results are kept here. The
// handler clears all three before a walk, and two walks must not overlap.
std::string qmsg_buf;   // the names found by the walk, each with its NUL
int p_count = 0;
bool p_overflow = false;

// Takes files and links but not directories, so the root of the walk adds no name. A non-zero
// return stops the walk and becomes nftw's result.
int processList(const char* path, const struct stat*, int flag, struct FTW* ftw) {
    if (flag != FTW_F && flag != FTW_SL && flag != FTW_SLN) return 0;
    // base is the offset of the last part: 5 in "/a/b/joe", which gives "joe". A file in a
    // subdirectory is therefore listed by its bare name.
    const char* base = path + ftw->base;
    if (qmsg_buf.size() + strlen(base) + 1 > ZRS_PROFILE_BUFSIZE) {
        p_overflow = true;
        return 1;
    }
    qmsg_buf.append(base).push_back('\0');
    ++p_count;
    return 0;
}

// The first message is 20 bytes, such as "0 3" padded with NULs. The names follow in a second one
// only for status 0 and a count above 0; after an error the count may still be above 0, but no
// names are sent.
int query_list_exit(_MsgChannel* ch, int status) {
    const char* kSendError = "Error %d sending APiMsg.\n";
    std::string first(20, '\0');
    snprintf(&first[0], first.size(), "%d %d", status, p_count);
    if (sendText(ch, ZRS_MSG_SEC_QUERY_LIST, first, 0, kSendError)) return -1;
    if (status || p_count == 0) return 0;
    return sendText(ch, ZRS_MSG_SEC_QUERY_LIST, qmsg_buf, 0, kSendError);
}

}  // namespace

int CB_iSecResolveProfileList(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_QUERY_LIST) {
        if (ch) ch->shutdown();
        if (msg) msg->deleteParameters();
        return -1;
    }
    qmsg_buf.clear();
    p_count = 0;
    p_overflow = false;
    std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
    int length = 0;
    const int rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg\n", rc);
        // With a negative id there is no channel left to answer on.
        if (ch->id() < 0) return -1;
        return query_list_exit(ch, 38);
    }
    long type = 0;
    if (!zrsd_parseQueryListRequest(buf.data(), length, type)) return query_list_exit(ch, 8);
    const std::string root = zrs_getNlsPath(type == USER_QUERY ? ZRS_USERS_ROOT : ZRS_GROUPS_ROOT);
    struct stat st;
    // No directory yet is no profile yet.
    if (lstat(root.c_str(), &st) != 0 && errno == ENOENT) return query_list_exit(ch, 0);
    // At most 3 directories are held open at once, and FTW_PHYS reports links instead of following
    // them.
    const int walked = nftw(root.c_str(), processList, 3, FTW_PHYS);
    // Has to be tested before the walk's result: an overflow stops the walk with 1, which would
    // otherwise be reported as a failure to read, 73.
    if (p_overflow) return query_list_exit(ch, 8);
    if (walked != 0) {
        secLogMsg(4, 1, 0, "ERROR: ftw subroutine failed: errno = %d - %s\n", errno, strerror(errno));
        return query_list_exit(ch, 73);
    }
    return query_list_exit(ch, 0);
}

// ---- 2319 ---------------------------------------------------------------------------------------

namespace {

int query_err_exit(_MsgChannel* ch, int status) {
    _APiMsg reply;   // the channel class's default type
    reply.setParameter(status);
    if (reply.send(ch) < 0) {
        ch->shutdown();
        return -1;
    }
    return 0;
}

// Two profiles count as one session when login, client id and client host agree; the group is not
// compared. A connection without a profile matches nothing.
bool sameSession(const ZRUser* a, const ZRUser* b) {
    return a && b && !strcmp(a->retrieveUserid(), b->retrieveUserid()) &&
           !strcmp(a->retrieve_actual_client_id(), b->retrieve_actual_client_id()) &&
           !strcmp(a->retrieve_actual_client_host(), b->retrieve_actual_client_host());
}

}  // namespace

int CB_iSecQueryUsers(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_QUERY_USER) {
        if (ch) ch->shutdown();
        if (msg) msg->deleteParameters();
        return -1;
    }
    char buf[kQueryUserSize];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving QueryUsers message\n", rc);
        if (ch->id() < 0) return -1;
        return query_err_exit(ch, 38);
    }
    std::string id;
    long type = 0;
    if (!zrsd_parseQueryUsersRequest(buf, length, type, id)) return query_err_exit(ch, 38);
    // Borrowed pointers: the list of users must stay unchanged until the last record below is
    // sent.
    std::vector<ZRUser*> matching;
    if (zruser_list) {
        // For USER_QUERY only the sessions of that login are kept; another type keeps every
        // session.
        TemplateListIt<ZRUser> it(*zruser_list);
        for (ZRUser* u; (u = it++) != nullptr;)
            if (type != USER_QUERY || id == u->retrieveUserid()) matching.push_back(u);
    }
    if (matching.empty()) return query_err_exit(ch, 36);
    // The first message has the status and the number of records, and one record per session
    // follows, so the count must be that of the same vector the loop below walks.
    msg->setParameter(0);
    msg->setParameter(static_cast<int>(matching.size()));
    const int sent = msg->send(ch);
    msg->deleteParameters();
    if (sent < 0) {
        ch->shutdown();
        return -1;
    }
    for (ZRUser* u : matching) {
        std::string names;
        unsigned int count = 0;
        if (connectxn_tab) {
            _HashIter it(connectxn_tab);
            for (_HashItem* item = it(); item; item = ++it) {
                const ZRSConnectxn* c = static_cast<const ZRSConnectxn*>(item->data());
                if (!sameSession(c->getUserProfile(), u)) continue;
                const size_t n = strlen(c->getProcessName());
                // Keeps the names, each followed by a blank, within 1023 characters. The walk
                // stops at the first that does not fit, so the count sent is that of the names
                // listed and can be below the session's connections.
                if (names.size() + n + 1 > 1023) break;
                names.append(c->getProcessName()).push_back(' ');
                ++count;
            }
        }
        _APiMsg record(ZRS_MSG_SEC_QUERY_USER);
        record.setParameter(u->retrieveUserid());
        record.setParameter(u->retrieve_actual_group_id());
        record.setParameter(u->retrieve_actual_client_id());
        record.setParameter(u->retrieve_actual_client_host());
        record.setParameter(static_cast<long>(u->retrieve_actual_login_time()));
        record.setParameter(names.c_str());
        record.setParameter(count);
        if (record.send(ch) < 0) {
            ch->shutdown();
            return -1;
        }
    }
    return 0;
}

// ---- 2316 ---------------------------------------------------------------------------------------

// A user changes the passkey of the session bound to the channel; only an
// administrator's session changes somebody else's.
int CB_iSecChgPassword(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_CHGPW) return zrsd_invalidRequest(ch, msg, kInvalidDot);
    // Holds a passkey once received, so both ways out of the parsing below wipe it.
    unsigned char buf[kLogInfoSize];
    int length = 0;
    const int rc = zrs_secRecvMsg(reinterpret_cast<char*>(buf), sizeof buf, length, ch, msg);
    msg->deleteParameters();
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving Change Password request.\n", rc);
        ch->shutdown();
        return -1;
    }
    const char* kSendError = "Error %d returning Change Password request.\n";
    ZRSLogInfo info;
    if (!zrsd_parseChgPasswordRequest(buf, length, info)) {
        explicit_bzero(buf, sizeof buf);
        return sendStatus(ch, ZRS_MSG_SEC_CHGPW, 33, 0, kSendError);
    }
    explicit_bzero(buf, sizeof buf);
    ZRUser* user = zrsd_channelSession(ch);
    // The answer when the channel has no session, or when the login is somebody else's and the
    // session is not an administrator's.
    int status = 46;
    bool other = false;
    // Administrators naming their own login take this path too, and not the one for changing
    // another's.
    if (user && !strcmp(user->retrieveUserid(), info.zrlogin)) {
        unsigned char kept[8];
        status = user->getPasskey(info, kept);
        // The profile in memory is changed first and the file second, each step only if the one
        // before gave 0. The earlier passkey is kept so that a failed write can be undone in
        // memory.
        if (!status) status = user->setPasskey(info);
        if (!status) {
            status = zrs_ChgUserfilePasskey(info);
            // The profile in memory keeps agreeing with the file.
            if (status) {
                // A copy, because info must keep the new passkey's record for the steps below;
                // only the passkey is put back to the earlier one.
                ZRSLogInfo old = info;
                memcpy(old.passkey, kept, sizeof kept);
                user->setPasskey(old);
                explicit_bzero(&old, sizeof old);
            }
        }
        explicit_bzero(kept, sizeof kept);
    } else if (user && zrsd_isAdminChannel(ch)) {
        other = true;
        status = zrs_ChgUserfilePasskey(info);
    }
    // Every logged-on session of that user now logs on with the new passkey.
    if (!status && zruser_list) {
        // Skips the channel's own session, which was updated above. It runs only once the file has
        // been changed, so no session takes a passkey that was not stored.
        TemplateListIt<ZRUser> it(*zruser_list);
        for (ZRUser* u; (u = it++) != nullptr;)
            if (u != user && !strcmp(u->retrieveUserid(), info.zrlogin)) u->setPasskey(info);
    }
    // Made before info is wiped, since without a session it is filled from the request. Successes
    // and refusals are recorded alike.
    ZRSLogInfo r = auditRecord(user, info.zrlogin, info.zrgroup, info.client_id, info.client_host);
    const std::string t1 = format("Change_password of %s%s: status %d.", info.zrlogin,
                                  other ? " by the administrator" : "", status);
    zrs_iAudit(&r, ZRS_AUDIT_CONFIG, t1.c_str(), static_cast<const char*>(nullptr));
    explicit_bzero(&info, sizeof info);
    return sendStatus(ch, ZRS_MSG_SEC_CHGPW, status, 0, kSendError);
}

// ---- registration ---------------------------------------------------------------------------------

void zrsd_registerQueryHandlers() {
    // Each handler checks the message's type again, so a type registered with the wrong handler is
    // turned away instead of being served.
    zrsd_registerHandler(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, CB_isClientAuthorized);
    zrsd_registerHandler(ZRS_MSG_SEC_SHOW_PROFILE, CB_iSecRetrieveProfile);
    zrsd_registerHandler(ZRS_MSG_SEC_CHGPW, CB_iSecChgPassword);
    zrsd_registerHandler(ZRS_MSG_SEC_GET_CLIENT_PERMS, CB_iSecClientPerms);
    zrsd_registerHandler(ZRS_MSG_SEC_QUERY_USER, CB_iSecQueryUsers);
    zrsd_registerHandler(ZRS_MSG_SEC_UNAUTH_ELEMENTS, CB_iSecUnauthElements);
    zrsd_registerHandler(ZRS_MSG_SEC_QUERY_LIST, CB_iSecResolveProfileList);
    zrsd_registerHandler(ZRS_MSG_SEC_QUERY_GROUPS, CB_iSecGetGroupsList);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseAccessRequest(const char* buf, int length, bool withPerms, ZRSAccessInfo& a) {
    // Cleared as a whole, so that without withPerms the permissions are an empty text. Bytes after
    // the last field are ignored.
    memset(&a, 0, sizeof a);
    Fields f(buf, length);
    return takeAccessHeader(f, a) && f.take(a.tgtid, 1, 255) && (!withPerms || f.take(a.perms, 1, 8));
}

bool zrsd_parseUnauthRequest(const char* buf, int length, ZRSAccessInfo& a, std::vector<std::string>& names) {
    memset(&a, 0, sizeof a);
    names.clear();
    Fields f(buf, length);
    std::string countText;
    long count = 0;
    // A name takes at least one character and its NUL, so no more than half the buffer size can
    // ever arrive. The limit also bounds the resize below, which happens before a single name is
    // seen.
    if (!takeAccessHeader(f, a) || !f.take(countText, 1, 6) || !parseNumber(countText, 1, ZRS_UNAUTH_BUFSIZE / 2, count))
        return false;
    names.resize(static_cast<size_t>(count));
    // The first missing or overlong name refuses the request; names may then be partly filled and
    // must not be used.
    for (std::string& n : names)
        if (!f.take(n, 1, 32) || n == " ") return false;
    return true;
}

bool zrsd_parseProfileRequest(const char* buf, int length, char id[9]) {
    memset(id, 0, 9);
    // Eight characters and their NUL: a name whose NUL is not within the first 9 bytes is refused,
    // whatever follows.
    Fields f(buf, length < 9 ? length : 9);
    // Only a plain profile name: nothing outside the users' directory.
    return f.take(id, 1, 8) && zrs_validProfileName(id, ZRS_NAME_USER);
}

bool zrsd_parseQueryListRequest(const char* buf, int length, long& type) {
    Fields f(buf, length);
    std::string typeText;
    type = 0;
    // Eleven characters hold the longest number allowed, "-2147483647". A number that is neither
    // of the two types is refused as well, but type then keeps it.
    return f.take(typeText, 1, 11) && parseNumber(typeText, -2147483647L, 2147483647L, type) &&
           (type == USER_QUERY || type == GROUP_QUERY);
}

bool zrsd_parseQueryUsersRequest(const char* buf, int length, long& type, std::string& id) {
    Fields f(buf, length);
    std::string typeText;
    type = 0;
    id.clear();
    if (!f.take(typeText, 1, 11) || !parseNumber(typeText, -2147483647L, 2147483647L, type)) return false;
    // For another type the login is neither needed nor looked at, and id stays empty.
    return type != USER_QUERY || f.take(id, 1, 8);
}

bool zrsd_parseChgPasswordRequest(const unsigned char* buf, int length, ZRSLogInfo& info) {
    memset(&info, 0, sizeof info);
    // The length is compared first because zrs_unpackLogInfo is not told it and relies on a
    // complete record.
    return length == kLogInfoSize && zrs_unpackLogInfo(buf, info) == 0;
}
