// The parsing of the plaintext of each sealed request the daemon serves,
// apart from the unsealing and the answering, so that it can be exercised
// with arbitrary bytes (the request fuzz target) without a security
// context. Each reads at most length bytes of buf and never trusts a
// terminator it has not found; the handlers answer a false (or non-zero)
// result with the status they always gave a malformed request.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "zrsdaemon.h"

// ---- the fields of a request ----
// The NUL-terminated field at `at`, of min to max characters and terminated
// within the length bytes; `at` then moves past its NUL. out holds max + 1
// bytes.
bool zrsd_takeField(const char* buf, int length, int& at, char* out, size_t max, size_t min = 0);
bool zrsd_takeText(const char* buf, int length, int& at, std::string& out, size_t max = SIZE_MAX, size_t min = 0);
// The words of a settings line, between blanks, tabs and carriage returns.
std::vector<std::string> zrsd_splitWords(const std::string& line);

// 2308: login, group, client id, client host (each NUL-terminated), the 8
// passkey bytes, and nothing after them.
bool zrsd_parseLoginRequest(const char* buf, int length, ZRSLogInfo& info);
// 2312: the login fields, then the login being left (1 to 8 characters).
bool zrsd_parseShiftInRequest(const char* buf, int length, ZRSLogInfo& info, char current[9]);
// 2311: a packed log-in record of exactly its size.
bool zrsd_parseLogoutRequest(const char* buf, int length, ZRSLogInfo& info);

// 2313 (withPerms) and 2318: login, group, client id, client host, target.
bool zrsd_parseAccessRequest(const char* buf, int length, bool withPerms, ZRSAccessInfo& a);
// 2329: the access header, a count and that many element names.
bool zrsd_parseUnauthRequest(const char* buf, int length, ZRSAccessInfo& a, std::vector<std::string>& names);
// 2315: a user profile name, within the first 9 bytes.
bool zrsd_parseProfileRequest(const char* buf, int length, char id[9]);
// 2330: USER_QUERY or GROUP_QUERY.
bool zrsd_parseQueryListRequest(const char* buf, int length, long& type);
// 2319: a query type, and the login when it is USER_QUERY.
bool zrsd_parseQueryUsersRequest(const char* buf, int length, long& type, std::string& id);
// 2316: a packed log-in record of exactly its size.
bool zrsd_parseChgPasswordRequest(const unsigned char* buf, int length, ZRSLogInfo& info);

// 2314: a record that a process sends to the audit trail.
struct ZrsdAuditRequest {
    bool headerOk = false;       // the length, the separators and the type
    int type = 0;
    std::string stamp;
    bool haveIdentity = false;   // read before any later failure
    std::string identity;
    std::vector<std::string> texts;
};
// 0, 38 (malformed) or 54 (a type that processes may not send).
int zrsd_parseAuditRequest(const char* request, int length, ZrsdAuditRequest& out);

// 2321 and 2322: login, client id, client host (none empty); 2322 adds the
// text.
bool zrsd_parseForceUserRequest(const char* buf, int length, char login[9], char id[9], char host[266]);
bool zrsd_parseAdminMessageRequest(const char* buf, int length, char login[9], char id[9], char host[266],
                                   std::string& text);

// A restricted application's run request.
struct strRestrictedInfo {
    char zrlogin[9];
    char zrgroup[9];
    char client_id[9];
    char client_host[256];
    char executable[256];
    char title[256];
    char display[256];
};

// 2323: the run request and its arguments; 2325: "pid signal".
bool zrsd_parseRunRequest(const char* buf, int length, strRestrictedInfo& info, std::vector<std::string>& args);
bool zrsd_parseSignalRequest(const char* buf, int length, int& pid, int& sig);

// 2326 and 2327: mask, login, client id, server name.
bool zrsd_parseDistributionRequest(const char* buf, int length, int& mask, char login[9], char clientId[9],
                                   char server[256]);
// 2328: the kind's digits, the path, NUL, then the file's bytes.
bool zrsd_parseDistributedFile(const char* buf, int length, int& kind, std::string& path, const char*& bytes,
                               size_t& size);

// 2334 to 2337: the kind, the name and the domain; a write (2336) adds the
// password, the login whose passkey is kept and the text.
bool zrsd_parseProfileRequest(const char* buf, int length, bool write, ZRSProfileRequest& r);
