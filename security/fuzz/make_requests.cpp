// Writes the seed corpus of the request fuzz target: one valid request of
// each type, the first byte naming it (its number less 2300), laid out as
// the client library sends it.
//
// usage: zrsd_make_requests CORPUS_DIR
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

#include "zrsec.h"
// zrsec.h first: the others use its records.
#include "zrsauth.h"
#include "zrsaudit.h"

namespace {

// Ends one field with its NUL, so that fields can be joined with + and still be told apart; z("")
// gives a lone NUL, a field that is present but empty. The builders below chain such fields into
// request bodies, and main hands each body to write, which puts the type byte in front.
std::string z(const std::string& s) { return s + '\0'; }

std::string loginFields() {
    // The last field is eight raw bytes with no NUL of their own, so whatever a caller appends
    // starts right after them. The explicit 8 is needed because the literal holds a NUL, at which
    // a plain conversion would stop after "k3y".
    return z("alice") + z("ops") + z("alice") + z("station1") + std::string("k3y\0\x01\x02\xff\n", 8);
}

// The four names of loginFields without the eight bytes; callers append their own fields, such as
// a target and its letters.
std::string accessHeader() { return z("alice") + z("ops") + z("alice") + z("station1"); }

std::string logInfo() {
    ZRSLogInfo info;
    // Clears the fields not set below and the bytes after each short string, so that the packed
    // seed does not vary with what was on the stack.
    memset(&info, 0, sizeof info);
    strcpy(info.zrlogin, "alice");
    strcpy(info.zrgroup, "ops");
    strcpy(info.client_id, "alice");
    strcpy(info.client_host, "station1");
    memcpy(info.passkey, "n3wpass!", 8);
    info.status = ZRLOGIN;
    strcpy(info.display, "station1:0");
    strcpy(info.servername, "server1");
    unsigned char out[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(info, out);
    // Taken by size, as the packed bytes may hold NULs that would cut a C string short.
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}

std::string auditRequest() {
    char head[64];
    // The "  2" is the number of texts in the loop below and must change with that list.
    std::string body = z("alice@station1") + z("  2");
    for (const char* t : {"Agent set changed", "by the test"}) {
        char len[8];
        // The length leaves out the text's NUL: "by the test" goes out as "  11", NUL, the text,
        // NUL, 17 bytes in all.
        snprintf(len, sizeof len, "%4d", static_cast<int>(strlen(t)));
        body += z(len) + z(t);
    }
    const std::string stamp = "2026-12-17 10:00:00     ";   // 24 characters
    // The total covers the whole request, its own field included: 6 for "%5d" and 3 for "%2d",
    // each with its NUL, then the stamp with its NUL and the body. Here 6 + 3 + 24 + 1 + 59 = 93,
    // sent as "   93".
    const size_t total = 6 + 3 + stamp.size() + 1 + body.size();
    snprintf(head, sizeof head, "%5d", static_cast<int>(total));
    char type[4];
    snprintf(type, sizeof type, "%2d", static_cast<int>(ZRS_AUDIT_CONFIG));
    return z(head) + z(type) + z(stamp) + body;
}

bool write(const std::string& dir, int type, const char* what, const std::string& body) {
    // The replay picks its must-pass seeds by the "valid-" prefix; the type number keeps the names
    // of different requests apart.
    const std::string path = dir + "/valid-" + std::to_string(type) + "-" + what + ".bin";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The offset has to fit one byte: 2314 becomes 14.
    out.put(static_cast<char>(type - 2300));
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string distribution = z("6") + z("admin") + z("admin") + z("server1");
    // Pads the 22 bytes of fields with NULs to a fixed 1024; both distribution requests send this
    // same block.
    distribution.resize(1024, '\0');
    // The chain stops at the first write that fails, leaving the seeds already written in place.
    // File, profile and settings texts come last in their bodies and carry no closing NUL.
    const bool ok =
        write(dir, ZRS_MSG_SEC_USER_LOGIN, "login", loginFields()) &&
        write(dir, ZRS_MSG_SEC_USER_LOGOUT, "logout", logInfo()) &&
        write(dir, ZRS_MSG_SEC_USER_SHIFT_IN, "shiftin", loginFields() + z("bob")) &&
        write(dir, ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, "authorized", accessHeader() + z("topology.map") + z("rw")) &&
        write(dir, ZRS_MSG_SEC_XAUDIT, "audit", auditRequest()) &&
        write(dir, ZRS_MSG_SEC_SHOW_PROFILE, "profile", z("alice")) &&
        write(dir, ZRS_MSG_SEC_CHGPW, "chgpw", logInfo()) &&
        write(dir, ZRS_MSG_SEC_GET_CLIENT_PERMS, "perms", accessHeader() + z("topology.map")) &&
        write(dir, ZRS_MSG_SEC_QUERY_USER, "queryuser", z(std::to_string(USER_QUERY)) + z("alice")) &&
        write(dir, ZRS_MSG_SEC_FORCE_USER, "force", z("alice") + z("alice") + z("station1")) &&
        write(dir, ZRS_MSG_SEC_ADMIN_MESSAGE, "message",
              z("alice") + z("alice") + z("station1") + z("The server stops at noon.\nSave your work.")) &&
        write(dir, ZRS_MSG_SEC_RUN_RESTRICTED_APPL, "run",
              z("alice") + z("ops") + z("alice") + z("station1") + z("dbtool") + z("Database tool") +
                  z("station1:0") + z("002") + z("-v") + z("--read-only") + z("")) &&
        write(dir, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, "signal", z("1234 15")) &&
        write(dir, ZRS_MSG_SEC_ADMIN_DISTRIBUTION, "distribute", distribution) &&
        write(dir, ZRS_MSG_SEC_REQ_DISTRIBUTION, "prepare", distribution) &&
        write(dir, ZRS_MSG_SEC_DISTRIBUTE_FILES, "file",
              z("2/usr/QZ/security/C/Users/alice") + "LOGIN = alice\nGROUP = ops\n") &&
        write(dir, ZRS_MSG_SEC_UNAUTH_ELEMENTS, "unauth",
              accessHeader() + z("3") + z("map.open") + z("map.edit") + z("alarm.ack")) &&
        write(dir, ZRS_MSG_SEC_QUERY_LIST, "querylist", z(std::to_string(GROUP_QUERY))) &&
        write(dir, ZRS_MSG_SEC_LIST_PROFILES, "listprofiles", z("3") + z("ops") + z("")) &&
        write(dir, ZRS_MSG_SEC_READ_PROFILE, "readprofile", z("1") + z("alice") + z("")) &&
        write(dir, ZRS_MSG_SEC_WRITE_PROFILE, "writeprofile",
              z("3") + z("ops") + z("app") + z("") + z("") +
                  "DOMAIN_ID = app\nDESCRIPTION = \"Tools\"\nSEPARATORS = .\nVALID_PERMISSIONS = rx\nELEMENTS =\n"
                  "    \"viewer\" rx TRUE 0\n") &&
        write(dir, ZRS_MSG_SEC_DELETE_PROFILE, "deleteprofile", z("2") + z("ops") + z("")) &&
        write(dir, ZRS_MSG_SEC_WRITE_SETTINGS, "writesettings",
              "ZRSEC_SERVER_NAME = server1\nSECURITY_LEVEL_FLAG = TESTMODE\nPROMPT_FOR_LOGIN = YES\n"
              "ZRCC_DISTRIBUTION_FLAG = NO\nAUDITLOG_MASK = CONFIG,LOGIN\nAUDITLOG_NAME = /usr/QZ/log/zrsecd.audit\n"
              "AUDITLOG_SIZE = 30\nAUDITLOG_NUM_FILE = 3\nAUDITLOG_TMPDIR = /usr/QZ/security/tmp\n"
              "LOGIN_RETRY_LIMIT = 3\nTEST_MODE_ID = alice\nTEST_MODE_HOSTNAME = station1.example\n");
    if (!ok) {
        // Names the directory, whichever seed failed.
        perror(dir.c_str());
        return 1;
    }
    return 0;
}
