// Certificates made by the security daemon itself when no authentication
// server is configured: both tickets of a three-party exchange are sealed
// under the passkeys kept in the security profiles, so that each party can
// open its own ticket only with the passkey installed as its master key.
//
// Principal names arrive from the network and become file names here, so
// every name passes zrs_valid_profile_name before any path is built, and the
// profile files are opened without following links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "responder.h"

namespace {

const char* kModule = "zr2pp";

// Letters, digits and the punctuation the security administration accepts
// in names, without "/" and "=" (a path separator and the profile's key
// separator).
bool profileChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && strchr(".;()'-_+%<>", c) != nullptr;
}

// A profile bigger than this is not a profile.
const size_t kMaxProfileSize = 64 * 1024;

// Reads the whole file `name` in directory `dir` without following a link at
// either end; false when it is missing, not a regular file or too large.
bool readProfile(const std::string& dir, const char* name, std::string* content) {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    close(dfd);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<size_t>(st.st_size) <= kMaxProfileSize;
    content->clear();
    char buf[4096];
    while (ok) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            content->append(buf, static_cast<size_t>(n));
            ok = content->size() <= kMaxProfileSize;
        }
    }
    explicit_bzero(buf, sizeof buf);
    close(fd);
    return ok;
}

// The passkey line: the first line (not empty, not a comment) that holds
// "PASSKEY"; the key is the 8 bytes after its first "=".
int passkeyFrom(const std::string& text, const char* name, unsigned char passkey[8]) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] != '#' && line.find("PASSKEY") != std::string::npos) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) {
                TraceUtil(5, __LINE__, kModule, 0, -1, "PASSKEY syntax invalid for %s.\n", name);
                return -1;
            }
            const size_t key = pos + eq + 1;
            if (text.size() - key < 8) return -1;
            memcpy(passkey, text.data() + key, 8);
            return ZRS_PASSKEY_FOUND;
        }
        pos = end + 1;
    }
    return -1;
}

zelta_timestamp systemTime() { return static_cast<zelta_timestamp>(time(nullptr)); }

}  // namespace

int zrs_valid_profile_name(const char* name, int kind) {
    if (!name) return 0;
    const size_t max = kind == ZRS_PROFILE_DAEMON ? ZRS_DAEMON_NAME_MAX : ZRS_USER_NAME_MAX;
    const size_t length = strlen(name);
    if (length == 0 || length > max) return 0;
    if (!strcmp(name, ".") || !strcmp(name, "..")) return 0;
    for (const char* p = name; *p; ++p)
        if (!profileChar(*p)) return 0;
    return 1;
}

zelta_error_code zrs_principal_profile_name(zelta_principal principal, char** name) {
    *name = nullptr;
    // Exactly a realm and one name component.
    if (!principal || !principal[0] || !principal[1] || principal[2]) return GXQ_E_BAD_NAME;
    const zelta_data* c = principal[1];
    if (!c->data || c->length == 0 || c->length > 64 || memchr(c->data, '\0', c->length))
        return GXQ_E_BAD_NAME;
    std::string text(c->data, c->length);
    if (!zrs_valid_profile_name(text.c_str(), ZRS_PROFILE_USER) &&
        !zrs_valid_profile_name(text.c_str(), ZRS_PROFILE_DAEMON))
        return GXQ_E_BAD_NAME;
    *name = strdup(text.c_str());
    return *name ? 0 : static_cast<zelta_error_code>(GXQ_E_NOMEM);
}

const char* zrs_getNlsPath(const char* root) {
    static std::string result;
    std::string last = root ? root : "";
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    last = last.substr(last.rfind('/') + 1);
    const char* lang = getenv("LANG");
    std::string language = lang && *lang ? lang : "C";
    // The language becomes a directory name: one plain component only.
    if (language.size() > 64 || language.find('/') != std::string::npos || language == "." ||
        language == "..")
        language = "C";
    result = std::string(ZRS_SECURITY_ROOT) + "/" + language + "/" + last;
    if (language != "C" && access(result.c_str(), R_OK | X_OK) != 0)
        result = std::string(ZRS_SECURITY_ROOT) + "/C/" + last;
    return result.c_str();
}

int zrs_retrieve_User_Passkey(const char* name, unsigned char passkey[8]) {
    std::string content;
    bool found = false;
    if (zrs_valid_profile_name(name, ZRS_PROFILE_USER))
        found = readProfile(zrs_getNlsPath(ZRS_USERS_DIR), name, &content);
    if (!found && zrs_valid_profile_name(name, ZRS_PROFILE_DAEMON))
        found = readProfile(ZRS_DAEMONS_DIR, name, &content);
    int rc = found ? passkeyFrom(content, name, passkey) : -1;
    explicit_bzero(&content[0], content.size());
    return rc;
}

zelta_data* key2tok(const zelta_keyblock* key) {
    static zelta_data view;
    view.length = key->length > 0 ? static_cast<uint32_t>(key->length) : 0;
    view.data = reinterpret_cast<char*>(key->contents);
    return &view;
}

namespace {

// Fills one ticket of the certificate and seals the shared key into it.
zelta_error_code makeTicket(zelta_ticket* t, zelta_principal issuer, zelta_principal thirdParty,
                            const zelta_data& readerNonce, zelta_timestamp ends,
                            const zelta_keyblock& readerKey, const zelta_keyblock& shared) {
    if (zelta_copy_principal(thirdParty, &t->third_party)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "AS: Memory Allocation Error. \n");
        return GXQ_E_NOMEM;
    }
    t->times.endtime = ends;
    if (zelta_copy_data_contents(&readerNonce, &t->reader_nonce)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "ZR: Memory Allocation Error. \n");
        return GXQ_E_NOMEM;
    }
    zelta_data reply = {0, nullptr};
    zelta_error_code rc = mk_auth_token(&t->reader_nonce, key2tok(&shared), issuer, &t->issuer_nonce,
                                        &reply, &readerKey, 0, 0);
    free(reply.data);
    if (rc) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "ZR: mk_auth_token error (get_zr_tickets). \n");
        return rc;
    }
    if ((rc = mk_ticket(issuer, t, &readerKey, &shared)))
        TraceUtil(5, __LINE__, kModule, 0, rc, "ZR: mk_ticket error (get_zr_tickets). \n");
    return rc;
}

}  // namespace

zelta_error_code get_zr_tickets(const zelta_req_abas_cert* req, zelta_rep_abas_cert** cert) {
    *cert = nullptr;
    unsigned char ikey[8], rkey[8], skey[8];
    zelta_keyblock ipass = {ZELTA_KEYTYPE_DES, 8, ikey};
    zelta_keyblock rpass = {ZELTA_KEYTYPE_DES, 8, rkey};
    zelta_keyblock shared = {ZELTA_KEYTYPE_DES, 8, skey};
    char *iname = nullptr, *rname = nullptr;
    zelta_principal asprinc = nullptr;
    zelta_rep_abas_cert* c = nullptr;
    zelta_error_code rc = 0;
    auto done = [&](zelta_error_code code) {
        explicit_bzero(ikey, sizeof ikey);
        explicit_bzero(rkey, sizeof rkey);
        explicit_bzero(skey, sizeof skey);
        free(iname);
        free(rname);
        xfree_princ(asprinc);
        if (code) xfree_rep_abas_cert(c);
        return code;
    };
    int found = -1;
    if (zrs_principal_profile_name(req->initiator, &iname) == 0)
        found = zrs_retrieve_User_Passkey(iname, ikey);
    if (found != ZRS_PASSKEY_FOUND) {
        TraceUtil(5, __LINE__, kModule, 0, found, "ZR: Unknown principal: Initiator. \n");
        return done(GXQ_E_ZR_UNKNOWN_INITIATOR);
    }
    found = -1;
    if (zrs_principal_profile_name(req->responder, &rname) == 0)
        found = zrs_retrieve_User_Passkey(rname, rkey);
    if (found != ZRS_PASSKEY_FOUND) {
        TraceUtil(5, __LINE__, kModule, 0, found, "ZR: Unknown principal: Responder. \n");
        return done(GXQ_E_ZR_UNKNOWN_RESPONDER);
    }
    if ((rc = get_AS_name(&asprinc))) return done(rc);
    const zelta_timestamp ends = static_cast<zelta_timestamp>(
        systemTime() + static_cast<int64_t>(scan_long(GXQ_CFG_DEFKEYLIFE) > 0
                                                ? scan_long(GXQ_CFG_DEFKEYLIFE)
                                                : 8) * 3600);
    c = static_cast<zelta_rep_abas_cert*>(calloc(1, sizeof *c));
    if (!c || compose_empty_ticket(&c->ticket_for_initiator) ||
        compose_empty_ticket(&c->ticket_for_responder)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "ZR: Memory Allocation Error. \n");
        return done(GXQ_E_NOMEM);
    }
    c->tp = ZELTA_REP_ABAS_CERT;
    if ((rc = init_random_number_generators(&rpass)) || (rc = genkey(skey))) return done(rc);
    des_fixup_key_parity(skey);
    if ((rc = makeTicket(c->ticket_for_initiator, asprinc, req->responder, req->inonce, ends, ipass,
                         shared)))
        return done(rc);
    if ((rc = makeTicket(c->ticket_for_responder, asprinc, req->initiator, req->rnonce, ends, rpass,
                         shared)))
        return done(rc);
    *cert = c;
    return done(0);
}

zelta_error_code rd_req_ZR_2pp(zelta_scb* s, const zelta_req_3pp_auth* req, zelta_pointer* reply) {
    *reply = nullptr;
    zelta_principal asprinc = nullptr;
    zelta_error_code rc = get_AS_name(&asprinc);
    if (rc) return rc;
    xfree_princ(asprinc);

    if ((rc = zelta_internal::takeThreePartyRequest(s, req, GXQ_E_ZR_UNKNOWN_INITIATOR, kModule,
                                                    "rd_req_ZR_2pp")))
        return rc;
    zelta_req_abas_cert* creq = nullptr;
    if ((rc = compose_req_abas_cert(s, &creq))) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "get_abas_cert: compose_req_abas_cert error\n");
        return rc;
    }
    // The passkeys are found by name: name both parties even where a ticket
    // for the server stands in for the name.
    if (!creq->initiator) rc = zelta_copy_principal(s->initiator, &creq->initiator);
    if (!rc && !creq->responder) rc = zelta_copy_principal(s->responder, &creq->responder);
    zelta_rep_abas_cert* cert = nullptr;
    if (!rc) rc = get_zr_tickets(creq, &cert);
    xfree_req_abas_cert(creq);
    if (rc) return rc;
    rc = read_rep_abas_cert(s, cert);
    xfree_rep_abas_cert(cert);
    if (rc) return rc;
    return zelta_internal::replyAbas(s, req, kModule, reply);
}
