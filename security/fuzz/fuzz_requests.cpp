// Fuzz target of the daemon's request parsing: the first byte names the
// request (its number less 2300), the rest is the plaintext the daemon
// would have unsealed. Every parser must refuse or accept without reading
// past the bytes it was given, and what it accepts must be usable as the
// handler uses it: every text field terminated within its width.
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <vector>

#include "fuzz_requests.h"
#include "zrsd_parse.h"
// After zrsd_parse.h, which brings the records these use.
#include "zrsauth.h"
#include "zrsaudit.h"

namespace {

// abort() rather than assert(): the check stays in release builds.
void require(bool condition) {
    // The abort is what makes the fuzzer keep the input as a finding. A refused request must
    // therefore never come here, only an accepted one that breaks a rule.
    if (!condition) abort();
}

// Taking the array by reference gives N its declared width. memchr stops there, so the check
// itself does not run past a field with no terminator.
template <size_t N>
void requireText(const char (&field)[N]) {
    require(memchr(field, '\0', N) != nullptr);
}

// The terminator is checked first, since strlen relies on it. A min of 1 means that the field may
// not be empty.
template <size_t N>
void requireText(const char (&field)[N], size_t min) {
    requireText(field);
    require(strlen(field) >= min);
}

// Empty fields pass here. A request that needs one filled checks that itself, as parseLogin does.
void requireLogInfo(const ZRSLogInfo& info) {
    requireText(info.zrlogin);
    requireText(info.zrgroup);
    requireText(info.client_id);
    requireText(info.client_host);
    requireText(info.display);
    requireText(info.servername);
}

// perms is looked at only for the request that carries it. Without withPerms its content is not
// relied on.
void requireAccess(const ZRSAccessInfo& a, bool withPerms) {
    requireText(a.zrlogin, 1);
    requireText(a.zrgroup, 1);
    requireText(a.client_id, 1);
    requireText(a.client_host, 1);
    requireText(a.tgtid, 1);
    if (withPerms) requireText(a.perms, 1);
}

// zrlogin and client_id must be filled. The other four fields may be empty as long as they are
// terminated.
bool parseLogin(const char* buf, int length) {
    ZRSLogInfo info;
    if (!zrsd_parseLoginRequest(buf, length, info)) return false;
    requireLogInfo(info);
    require(info.zrlogin[0] && info.client_id[0]);
    return true;
}

// current holds up to 8 characters and the terminator, and may not be empty.
bool parseShiftIn(const char* buf, int length) {
    ZRSLogInfo info;
    char current[9];
    if (!zrsd_parseShiftInRequest(buf, length, info, current)) return false;
    requireLogInfo(info);
    requireText(current, 1);
    return true;
}

// Password change and logout share one record. It is accepted only at exactly ZRS_LOGINFO_SIZE
// bytes, so a request one byte short or long must be refused.
bool parseLogInfo(const char* buf, int length, bool chgpw) {
    ZRSLogInfo info;
    const bool ok = chgpw ? zrsd_parseChgPasswordRequest(reinterpret_cast<const unsigned char*>(buf), length, info)
                          : zrsd_parseLogoutRequest(buf, length, info);
    if (ok) {
        require(length == ZRS_LOGINFO_SIZE);
        requireLogInfo(info);
    }
    return ok;
}

bool parseAccess(const char* buf, int length, bool withPerms) {
    ZRSAccessInfo a;
    if (!zrsd_parseAccessRequest(buf, length, withPerms, a)) return false;
    requireAccess(a, withPerms);
    return true;
}

// Half the buffer is the most names that fit if each takes at least two bytes, one character and
// one more. Each name has 1 to 32 characters and is not a lone blank. Of the record itself only
// zrlogin and client_host are checked.
bool parseUnauth(const char* buf, int length) {
    ZRSAccessInfo a;
    std::vector<std::string> names;
    if (!zrsd_parseUnauthRequest(buf, length, a, names)) return false;
    requireText(a.zrlogin, 1);
    requireText(a.client_host, 1);
    require(!names.empty() && names.size() <= ZRS_UNAUTH_BUFSIZE / 2);
    for (const std::string& n : names) require(!n.empty() && n.size() <= 32 && n != " ");
    return true;
}

// "." and ".." hold no slash, so the search for one would let them through. They are compared by
// themselves.
bool parseProfile(const char* buf, int length) {
    char id[9];
    if (!zrsd_parseProfileRequest(buf, length, id)) return false;
    requireText(id, 1);
    // The name is joined to the users' directory: never a path.
    require(!strchr(id, '/') && strcmp(id, ".") != 0 && strcmp(id, "..") != 0);
    return true;
}

bool parseQueryList(const char* buf, int length) {
    long type = 0;
    if (!zrsd_parseQueryListRequest(buf, length, type)) return false;
    require(type == USER_QUERY || type == GROUP_QUERY);
    return true;
}

bool parseQueryUsers(const char* buf, int length) {
    long type = 0;
    std::string id;
    if (!zrsd_parseQueryUsersRequest(buf, length, type, id)) return false;
    // For a group query the id is left unchecked, so an empty one is allowed there.
    if (type == USER_QUERY) require(!id.empty() && id.size() <= 8);
    return true;
}

bool parseAudit(const char* buf, int length) {
    ZrsdAuditRequest r;
    const int status = zrsd_parseAuditRequest(buf, length, r);
    // These three are the only results the parser may give, and any other value is a finding. Just
    // 0 counts as accepted.
    require(status == 0 || status == 38 || status == 54);
    if (status == 0) require(r.headerOk && r.haveIdentity && r.identity.size() <= ZRS_IDENTITY_MAX);
    // The header can be good although the request as a whole is refused, so the type is checked
    // whenever headerOk is set and not only on status 0.
    if (r.headerOk) require(r.type == ZRS_AUDIT_AGENTSET || r.type == ZRS_AUDIT_CONFIG);
    return status == 0;
}

// Both requests name a login, an id and a host, none of them empty. The message text may have any
// content and is not checked.
bool parseForce(const char* buf, int length, bool withText) {
    char login[9], id[9], host[266];
    std::string text;
    const bool ok = withText ? zrsd_parseAdminMessageRequest(buf, length, login, id, host, text)
                             : zrsd_parseForceUserRequest(buf, length, login, id, host);
    if (ok) {
        requireText(login, 1);
        requireText(id, 1);
        requireText(host, 1);
    }
    return ok;
}

// zrlogin, client_id and executable must be filled. The group, host, title and display may be
// empty, and the arguments are not checked.
bool parseRun(const char* buf, int length) {
    strRestrictedInfo info;
    std::vector<std::string> args;
    if (!zrsd_parseRunRequest(buf, length, info, args)) return false;
    requireText(info.zrlogin, 1);
    requireText(info.zrgroup);
    requireText(info.client_id, 1);
    requireText(info.client_host);
    requireText(info.executable, 1);
    requireText(info.title);
    requireText(info.display);
    return true;
}

bool parseSignal(const char* buf, int length) {
    int pid = 0, sig = 0;
    if (!zrsd_parseSignalRequest(buf, length, pid, sig)) return false;
    // The pid must be positive because kill() takes 0 and negative numbers as whole groups of
    // processes. Signal 0 is let through: it sends nothing and only tests for the process.
    require(pid > 0 && sig >= 0);
    return true;
}

// All three texts may be empty here, but each must end within its array. The mask is not checked.
bool parseDistribution(const char* buf, int length) {
    int mask = 0;
    char login[9], id[9], server[256];
    if (!zrsd_parseDistributionRequest(buf, length, mask, login, id, server)) return false;
    requireText(login);
    requireText(id);
    requireText(server);
    return true;
}

bool parseFile(const char* buf, int length) {
    int kind = 0;
    std::string path;
    const char* bytes = nullptr;
    size_t size = 0;
    if (!zrsd_parseDistributedFile(buf, length, kind, path, bytes, size)) return false;
    // bytes points into buf and is not a copy, so it lasts only as long as buf does. Something
    // must come before it, and the content must run exactly to the end: with length 100 and
    // content from byte 20, size is 80. An empty file has bytes at the end and size 0.
    require(kind >= 0 && bytes > buf && bytes <= buf + length && size == static_cast<size_t>(buf + length - bytes));
    return true;
}

// What an accepted profile request holds must be a request the handler can
// serve as it is: a kind it knows and fields within their widths.
bool parseProfileAdmin(const char* buf, int length, bool write) {
    // The strings can hold null bytes, which would cut them short wherever they are used as C
    // strings, so name and password may have none. Only a write may carry a text.
    ZRSProfileRequest r;
    if (!zrsd_parseProfileRequest(buf, length, write, r)) return false;
    require(r.kind >= ZRS_PROFILE_KIND_USER && r.kind <= ZRS_PROFILE_KIND_REGISTRATION);
    require(r.name.size() <= 255 && r.domain.size() <= 255 && r.from.size() <= 8 && r.password.size() <= 256);
    require(r.name.find('\0') == std::string::npos && r.password.find('\0') == std::string::npos);
    require(write || r.text.empty());
    return true;
}

// A settings text the daemon accepts is written in its own layout, which
// must read back into the same settings, accepted again.
bool parseSettings(const char* buf, int length) {
    // The length is given, so null bytes in the input reach the settings parser instead of ending
    // the text early.
    const std::string text(buf, static_cast<size_t>(length));
    ZRSContext settings(text);
    // The constructor reports nothing by itself. A text with even one refused key counts as
    // refused, and the round trip is made only for the others.
    if (!settings.RefusedKeys().empty()) return false;
    const std::string written = settings.SaveText();
    ZRSContext again(written);
    require(again.RefusedKeys().empty());
    require(again.get_sec_level() == settings.get_sec_level());
    require(again.retrieve_audit_mask() == settings.retrieve_audit_mask());
    // Both audit limits must be at least 1 even if the text does not mention them, so the defaults
    // are covered as well.
    require(again.retrieve_audit_spsize() == settings.retrieve_audit_spsize() && again.retrieve_audit_spsize() >= 1);
    require(again.retrieve_audit_spfile() == settings.retrieve_audit_spfile() && again.retrieve_audit_spfile() >= 1);
    require(again.get_login_retry_limit() == settings.get_login_retry_limit());
    // These getters return C strings from two different objects, so the contents are compared and
    // not the pointers.
    require(!strcmp(again.getTestID(), settings.getTestID()));
    require(!strcmp(again.getTestHost(), settings.getTestHost()));
    require(!strcmp(again.retrieve_audit_logname(), settings.retrieve_audit_logname()));
    // The marker of no server name too.
    require(!strcmp(again.getZRSecServerName(), settings.getZRSecServerName()));
    return true;
}

}  // namespace

// Each value is the byte that zrsdFuzzRequest adds to 2300, so 8 stands for request 2308. The list
// is kept by hand: a case added to the switch below needs its byte here too.
const uint8_t kZrsdFuzzRequestTypes[] = {8,  11, 12, 13, 14, 15, 16, 18, 19, 21, 22,
                                         23, 25, 26, 27, 28, 29, 30, 34, 35, 36, 37, 40};
// The elements are single bytes, so the size of the array is also its count.
const size_t kZrsdFuzzRequestTypeCount = sizeof kZrsdFuzzRequestTypes;

int zrsdFuzzRequest(const uint8_t* data, size_t size) {
    // The test for an empty input comes first, since size - 1 would wrap around at 0. The upper
    // bound also keeps the length well within an int.
    if (size < 1 || size - 1 > static_cast<size_t>(ZRS_UNAUTH_BUFSIZE)) return -1;
    const int type = 2300 + data[0];
    // A buffer of exactly the plaintext's size, so that a read past it is
    // seen by the address sanitizer.
    std::vector<char> copy(data + 1, data + size);
    // data() of an empty vector may be null. The parsers get a valid pointer with length 0
    // instead.
    const char* buf = copy.empty() ? "" : copy.data();
    const int length = static_cast<int>(copy.size());
    bool ok = false;
    // A request type with no case here gives -1, the same as a refused request, so the caller
    // cannot tell the two apart.
    switch (type) {
        case ZRS_MSG_SEC_USER_LOGIN: ok = parseLogin(buf, length); break;
        case ZRS_MSG_SEC_USER_LOGOUT: ok = parseLogInfo(buf, length, false); break;
        case ZRS_MSG_SEC_USER_SHIFT_IN: ok = parseShiftIn(buf, length); break;
        case ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED: ok = parseAccess(buf, length, true); break;
        case ZRS_MSG_SEC_XAUDIT: ok = parseAudit(buf, length); break;
        case ZRS_MSG_SEC_SHOW_PROFILE: ok = parseProfile(buf, length); break;
        case ZRS_MSG_SEC_CHGPW: ok = parseLogInfo(buf, length, true); break;
        case ZRS_MSG_SEC_GET_CLIENT_PERMS: ok = parseAccess(buf, length, false); break;
        case ZRS_MSG_SEC_QUERY_USER: ok = parseQueryUsers(buf, length); break;
        case ZRS_MSG_SEC_FORCE_USER: ok = parseForce(buf, length, false); break;
        case ZRS_MSG_SEC_ADMIN_MESSAGE: ok = parseForce(buf, length, true); break;
        case ZRS_MSG_SEC_RUN_RESTRICTED_APPL: ok = parseRun(buf, length); break;
        case ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL: ok = parseSignal(buf, length); break;
        case ZRS_MSG_SEC_ADMIN_DISTRIBUTION:
        case ZRS_MSG_SEC_REQ_DISTRIBUTION: ok = parseDistribution(buf, length); break;
        case ZRS_MSG_SEC_DISTRIBUTE_FILES: ok = parseFile(buf, length); break;
        case ZRS_MSG_SEC_UNAUTH_ELEMENTS: ok = parseUnauth(buf, length); break;
        case ZRS_MSG_SEC_QUERY_LIST: ok = parseQueryList(buf, length); break;
        // These three only name a profile, so they are parsed with write off and must come out
        // without a text.
        case ZRS_MSG_SEC_LIST_PROFILES:
        case ZRS_MSG_SEC_READ_PROFILE:
        case ZRS_MSG_SEC_DELETE_PROFILE: ok = parseProfileAdmin(buf, length, false); break;
        case ZRS_MSG_SEC_WRITE_PROFILE: ok = parseProfileAdmin(buf, length, true); break;
        case ZRS_MSG_SEC_WRITE_SETTINGS: ok = parseSettings(buf, length); break;
        default: return -1;
    }
    return ok ? 0 : -1;
}

// The result is dropped on purpose: a refused input is a normal outcome, and libFuzzer expects 0.
// Findings show only as an abort or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrsdFuzzRequest(data, size);
    return 0;
}
