// Security-manager log-on: the single-sign-on exchange with the
// authentication server (direct, or relayed by the caller), the cache it
// writes, credential deletion and log-off, and the status texts.
//
// The server's time in an error reply moves the process clock; an unbounded
// correction would let anyone who can answer in the server's place shift all
// later time checks of the process, so the correction is bounded, logged, and
// taken at most once per exchange.
#include <cstdlib>
#include <cstring>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_files.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"



namespace {

using zelta_internal::newRecord;
using zelta_internal::wipeData;

const char* kModule = "nsmgtsky";
int32_t maxCorrection = 3600;

nsm_error_code memOr(zelta_error_code rc, nsm_error_code other) {
    return rc == GXQ_E_NOMEM ? static_cast<nsm_error_code>(NSM_E_NOMEM) : other;
}

nsm_error_code exchangeMajor(zelta_error_code rc) {
    if (rc == GXQ_E_NOMEM) return NSM_E_NOMEM;
    return rc >= 222 && rc <= 248 ? NSM_E_COMM : NSM_E_AUTH;
}

// The password proper (or token PIN) as a key, with the passcode mixed in.
zelta_error_code passwordKey(const char* password, zelta_principal principal, zelta_keyblock* key) {
    char pin[9] = {0}, passcode[9] = {0};
    zelta_error_code rc = parse_SDI_password(password, pin, passcode);
    if (!rc) {
        zelta_data pw = {static_cast<uint32_t>(strlen(pin)), pin};
        rc = pwd2key(ZELTA_KEYTYPE_DES, key, &pw, principal);
    }
    if (!rc && passcode[0]) add_passcode_to_key(key, passcode);
    explicit_bzero(pin, sizeof pin);
    explicit_bzero(passcode, sizeof passcode);
    return rc;
}

// Steps shared by both forms: the request for the principal, encoded.
// On success *req holds the record (nonce, token) and *encoded its image.
nsm_error_code buildRequest(zelta_principal principal, int32_t lifetime, const char* password,
                            zelta_keyblock* key, zelta_req_sso** req, zelta_data* encoded,
                            uint32_t* minor, bool relayed) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) {
        *minor = static_cast<uint32_t>(rc);
        return memOr(rc, NSM_E_REQUEST);
    }
    if ((rc = passwordKey(password, principal, key))) {
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: pwd2key failed with rc = %d.\n", rc);
        return memOr(rc, NSM_E_PASSWORD);
    }
    init_random_number_generators(key);
    zelta_ticket_times times = {static_cast<zelta_timestamp>(now + lifetime)};
    if ((rc = compose_req_sso(principal, key, now, times, req))) {
        *minor = static_cast<uint32_t>(rc);
        if (relayed)
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_login_request:sso err\n");
        else
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: compose_req_sso failed with rc = %d.\n", rc);
        return memOr(rc, NSM_E_REQUEST);
    }
    if ((rc = encode(*req, encoded, ZELTA_REQ_SSO))) {
        *minor = static_cast<uint32_t>(rc);
        if (relayed)
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_login_request:encode error\n");
        else
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: encode failed with rc = %d.\n", rc);
        return memOr(rc, NSM_E_REQUEST);
    }
    return 0;
}

// The verdict on a decoded reply to a single-sign-on request.
nsm_error_code judgeReply(zelta_pointer reply, zelta_msgtype type, int defaultCache,
                          zelta_principal principal, const zelta_data* nonce,
                          const zelta_keyblock* key, uint32_t* minor, bool* clockCorrected,
                          const char* module) {
    if (type == ZELTA_REP_SSO) {
        zelta_error_code rc =
            proc_rep_sso(defaultCache, static_cast<zelta_rep_sso*>(reply), principal, nonce, key);
        if (!rc) return 0;
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, module, 0, rc, "create_credential: proc_rep_sso with rc = %d.\n", rc);
        if (rc == GXQ_E_NOMEM) return NSM_E_NOMEM;
        return rc == NSM_M_TOKEN ? NSM_E_AUTH : NSM_E_REQUEST;
    }
    if (type == ZELTA_AUTH_ERROR) {
        const zelta_auth_error* e = static_cast<zelta_auth_error*>(reply);
        *minor = static_cast<uint32_t>(e->error_code);
        if (e->error_code == NSM_M_SERVER_CLOCK && clockCorrected)
            *clockCorrected = zelta_apply_server_time(&e->msg, module) != 0;
        TraceUtil(5, __LINE__, module, 0, e->error_code, "create_credential: error rc from AS = %d.\n",
                  e->error_code);
        return e->error_code == GXQ_E_NOMEM ? NSM_E_NOMEM : NSM_E_AUTH;
    }
    *minor = NSM_M_MSG_TYPE;
    TraceUtil(5, __LINE__, module, 0, NSM_M_MSG_TYPE,
              "create_credential: rcvd unknown msg type = %d from AS.\n", type);
    return NSM_E_AUTH;
}

// Copies a counted password into a 9-byte zero-filled buffer; false when its
// text is not exactly `length` characters.
bool copyPassword(const NSM_DATA* pw, char out[9]) {
    memset(out, 0, 9);
    memcpy(out, pw->data, pw->length);
    return strlen(out) == pw->length;
}

}  // namespace

// ---- clock corrections ------------------------------------------------------------------------

void nsm_set_max_clock_correction(int32_t seconds) { maxCorrection = seconds >= 0 ? seconds : 0; }

int32_t nsm_max_clock_correction(void) { return maxCorrection; }

int zelta_apply_server_time(const zelta_data* server_time, const char* module) {
    const zelta_timestamp server = data2time(server_time);
    zelta_timestamp local = 0;
    if (server <= 0 || get_local_time(&local) != 0) return 0;
    const int64_t correction = static_cast<int64_t>(server) - local;
    if (correction > maxCorrection || correction < -static_cast<int64_t>(maxCorrection)) {
        TraceUtil(5, __LINE__, module, 0, NSM_M_SERVER_CLOCK,
                  "clock correction of %ld seconds from the server refused (limit %d).\n",
                  static_cast<long>(correction), maxCorrection);
        return 0;
    }
    TraceUtil(5, __LINE__, module, 0, 0, "clock skew set to %ld seconds from the server's time.\n",
              static_cast<long>(correction));
    set_clock_skew(static_cast<int32_t>(correction));
    return 1;
}

// ---- direct form ---------------------------------------------------------------------------------

nsm_error_code nsm_login(uint32_t* MinorStatus, const char* UserName, PNSM_DATA Password,
                         uint32_t LifeTime) {
    return zelta_get_session_key(MinorStatus, UserName, Password, LifeTime, 1);
}

nsm_error_code nsm_get_session_key(uint32_t* MinorStatus, const char* UserName, PNSM_DATA Password,
                                   uint32_t LifeTime) {
    return zelta_get_session_key(MinorStatus, UserName, Password, LifeTime, 0);
}

nsm_error_code zelta_get_session_key(uint32_t* MinorStatus, const char* UserName,
                                     PNSM_DATA Password, uint32_t LifeTime, int DefCache) {
    if (!MinorStatus) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_ARGUMENT, "MinorStatus points to NULL.\n");
        return NSM_E_ARGUMENT;
    }
    *MinorStatus = 0;
    if (!UserName) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_USERNAME, "UserName points to NULL not allowed.\n");
        return NSM_E_USERNAME;
    }
    const size_t nameLength = strlen(UserName);
    if (nameLength > 255) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_USERNAME, "User Name is too long.\n");
        return NSM_E_USERNAME;
    }
    if (nameLength == 0) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_USERNAME, "UserName length zero.\n");
        return NSM_E_USERNAME;
    }
    const char* bad = nullptr;
    if (!Password)
        bad = "Password points to NULL.\n";
    else if (Password->length > 8)
        bad = "Password  length is too long.\n";
    else if (Password->length == 0)
        bad = "Password has length zero encountered.\n";
    else if (!Password->data)
        bad = "Password->data NULL.\n";
    char password[9];
    if (!bad && !copyPassword(Password, password))
        bad = "Password->length is not the same as actual password length.\n";
    if (bad) {
        *MinorStatus = GXQ_E_INVALID_STRING;
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_PASSWORD, "%s", bad);
        return NSM_E_PASSWORD;
    }
    if (LifeTime > static_cast<uint32_t>(scan_long(GXQ_CFG_MAXKEYLIFE))) {
        explicit_bzero(password, sizeof password);
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_LIFETIME, "LifeTime value is bad.\n");
        return NSM_E_LIFETIME;
    }
    if (LifeTime == 0) LifeTime = static_cast<uint32_t>(scan_long(GXQ_CFG_DEFKEYLIFE));
    zelta_error_code rc = zelta_init_app();
    if (rc) {
        explicit_bzero(password, sizeof password);
        return static_cast<nsm_error_code>(rc);
    }
    zelta_principal principal = nullptr;
    if ((rc = zelta_parse_name(UserName, &principal))) {
        explicit_bzero(password, sizeof password);
        *MinorStatus = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: unable to parse given name: %s.\n", UserName);
        return NSM_E_USERNAME;
    }
    zelta_data pw = {static_cast<uint32_t>(strlen(password)), password};
    const int32_t seconds = static_cast<int32_t>(LifeTime) * 3600;
    const int32_t skewBefore = get_clock_skew();
    nsm_error_code major = create_credential(DefCache, principal, seconds, &pw, MinorStatus);
    // A clock error of the server has just corrected the clock (when the
    // correction was acceptable): one more try with the corrected time.
    if (major && *MinorStatus == NSM_M_SERVER_CLOCK && get_clock_skew() != skewBefore) {
        zelta_init_app();
        major = create_credential(DefCache, principal, seconds, &pw, MinorStatus);
    }
    if (major)
        TraceUtil(5, __LINE__, kModule, 0, static_cast<int>(*MinorStatus),
                  "nsmgtsky: create credential failed for user %s.\n", UserName);
    explicit_bzero(password, sizeof password);
    xfree_princ(principal);
    return major;
}

nsm_error_code create_credential(int DefaultCache, zelta_principal princ_name, int32_t LifeTime,
                                 zelta_data* Password, uint32_t* MinorStatus) {
    *MinorStatus = 0;
    zelta_keyblock key = {0, 0, nullptr};
    zelta_req_sso* req = nullptr;
    zelta_data encoded = {0, nullptr};
    char password[9] = {0};
    memcpy(password, Password->data, Password->length > 8 ? 8 : Password->length);
    nsm_error_code major =
        buildRequest(princ_name, LifeTime, password, &key, &req, &encoded, MinorStatus, false);
    explicit_bzero(password, sizeof password);
    unsigned char* replyBytes = nullptr;
    int replyLength = 0;
    if (!major) {
        zelta_error_code rc = app_AS_request(reinterpret_cast<unsigned char*>(encoded.data),
                                             static_cast<int>(encoded.length), &replyBytes, &replyLength);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: send_to_as failed with rc = %d.\n", rc);
            major = exchangeMajor(rc);
        }
    }
    xFreeDataOnly(&encoded);
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    if (!major) {
        zelta_data in = {static_cast<uint32_t>(replyLength), reinterpret_cast<char*>(replyBytes)};
        zelta_error_code rc = decode(&in, &reply, &type);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsmgtsky: decode failed with rc = %d.\n", rc);
            major = memOr(rc, NSM_E_REQUEST);
        }
    }
    free(replyBytes);
    if (!major) {
        bool corrected = false;
        major = judgeReply(reply, type, DefaultCache, princ_name, &req->nonce, &key, MinorStatus,
                           &corrected, kModule);
    }
    zelta_release_decoded(reply);
    xfree_keyblock_contents(&key);
    xfree_req_sso(req);
    return major;
}

zelta_error_code compose_req_sso(zelta_principal principal, const zelta_keyblock* princ_key,
                                 zelta_int32 auth_time, zelta_ticket_times times,
                                 zelta_req_sso** req) {
    *req = nullptr;
    zelta_req_sso* r = newRecord<zelta_req_sso>(ZELTA_REQ_SSO);
    if (!r) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "compose_req_sso:malloc error\n");
        return GXQ_E_NOMEM;
    }
    r->times = times;
    r->auth_time = auth_time;
    r->flags = ZELTA_FLAG_CONF;
    zelta_data when = {0, nullptr}, reply = {0, nullptr};
    zelta_error_code rc = get_nonce(&r->nonce, princ_key);
    if (!rc) rc = times2data(auth_time, 0, &when);
    if (!rc) rc = mk_auth_token(&r->nonce, &when, principal, &r->pa_token, &reply, princ_key, 0, 0);
    if (!rc) rc = zelta_copy_principal(principal, &r->principal);
    wipeData(&when);
    wipeData(&reply);
    if (rc) {
        xfree_req_sso(r);
        return rc;
    }
    *req = r;
    return 0;
}

zelta_error_code proc_rep_sso(int DefaultCache, const zelta_rep_sso* rep_sso,
                              zelta_principal princ_name, const zelta_data* nonce,
                              const zelta_keyblock* pwdkey) {
    const zelta_ticket* forPrincipal = rep_sso->ticket_for_principal;
    if (!forPrincipal) return GXQ_E_TKT_TOKEN;
    zelta_principal server = forPrincipal->third_party;
    zelta_keyblock master = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc =
        check_and_read_ticket(forPrincipal, server, server, nonce, pwdkey, &master, &ends);
    if (rc) {
        TraceUtil(5, __LINE__, "prrepsso", 0, rc,
                  "proc_rep_sso: bad rc = %d from check_and_read_ticket.\n", rc);
        return rc;
    }
    zelta_data token = {0, nullptr}, reply = {0, nullptr};
    rc = mk_auth_token(nonce, &rep_sso->asnonce, server, &token, &reply, &master, 0, 0);
    if (rc) {
        TraceUtil(5, __LINE__, "prrepsso", 0, rc, "proc_rep_sso: bad rc = %d from mk_auth_token.\n", rc);
    } else if (!zelta_data_compare(&token, &rep_sso->auth_token)) {
        rc = NSM_M_TOKEN;
        TraceUtil(5, __LINE__, "prrepsso", 0, rc, "proc_rep_sso: tokens do not match.\n");
    }
    zelta_ccache* cache = nullptr;
    if (!rc) rc = zelta_resolve_cache_clean(DefaultCache, princ_name, &cache);
    if (!rc) {
        zelta_creds creds = {master, server, rep_sso->ticket_for_as};
        if ((rc = zelta_fcc_initialize(cache, princ_name, &creds, nullptr)))
            TraceUtil(5, __LINE__, "prrepsso", 0, rc, "proc_rep_sso: zelta_fcc_initialize error.\n");
    }
    zelta_fcc_free(cache);
    wipeData(&token);
    wipeData(&reply);
    xfree_keyblock_contents(&master);
    return rc;
}

void add_passcode_to_key(zelta_keyblock* key, const char* Passcode) {
    char padded[9] = {0};
    strncpy(padded, Passcode, 8);
    for (int32_t i = 0; i < key->length && i < 9; ++i)
        key->contents[i] = static_cast<unsigned char>(key->contents[i] ^ padded[i]);
    explicit_bzero(padded, sizeof padded);
}

zelta_boolean is_zelta_fcc_default(const zelta_ccache* cache_id) {
    if (!cache_id || !cache_id->filename) return 0;
    const char* slash = strrchr(cache_id->filename, '/');
    const char* base = slash ? slash + 1 : cache_id->filename;
    return base[0] == 'U';
}

zelta_error_code zelta_resolve_cache_clean(int DefaultCache, zelta_principal princ_name,
                                           zelta_ccache** pcache) {
    *pcache = nullptr;
    char* text = nullptr;
    zelta_error_code rc = zelta_unparse_name(princ_name, &text);
    if (rc) {
        TraceUtil(5, __LINE__, "rescache", 0, rc, "zelta_unparse_name error.\n");
        return rc;
    }
    zelta_ccache* cache = nullptr;
    rc = zelta_fcc_resolve(ZELTA_FCC_CREATE, &cache, nullptr, text);
    if (!rc && (is_zelta_fcc_default(cache) != 0) != (DefaultCache != 0)) {
        // A cache of the other kind holds this principal: it goes, and the
        // right kind is chosen anew.
        uint32_t ignored = 0;
        nsm_delete_credential(&ignored, text);
        zelta_fcc_free(cache);
        cache = nullptr;
        rc = zelta_fcc_resolve(DefaultCache ? ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT : ZELTA_FCC_CREATE,
                               &cache, nullptr, text);
    }
    free(text);
    if (rc) {
        TraceUtil(5, __LINE__, "rescache", 0, rc, "zelta_fcc_resolve error.\n");
        return rc;
    }
    *pcache = cache;
    return 0;
}

// ---- relayed form --------------------------------------------------------------------------------

namespace {

void releaseHandle(zelta_req_NSM_info* h) {
    if (!h) return;
    xfree_princ(h->zpNSMPrincipal);
    wipeData(&h->znNSMNonce);
    wipeData(&h->ztNSMToken);
    xfree_keyblock_contents(&h->zkNSMKey);
    wipeData(&h->zdNSMReq);
    wipeData(&h->zdNSMEncReq);
    free(h);
}

}  // namespace

void zelta_release_nsm_handle(NSM_Session_Handle handle) {
    releaseHandle(static_cast<zelta_req_NSM_info*>(handle));
}

nsm_error_code nsm_compose_login_request(uint32_t* minor_status, const char* username,
                                         PNSM_DATA password, uint32_t lifetime,
                                         PNSM_DATA ssorequest, NSM_Session_Handle* ssohandle) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!password) return NSM_E_PASSWORD;
    if (!username || !*username) return NSM_E_USERNAME;
    if (password->length > 8 || password->length == 0 || !password->data) return NSM_E_PASSWORD;
    if (lifetime > static_cast<uint32_t>(scan_long(GXQ_CFG_MAXKEYLIFE))) return NSM_E_LIFETIME;
    if (lifetime == 0) lifetime = static_cast<uint32_t>(scan_long(GXQ_CFG_DEFKEYLIFE));
    if (!ssorequest || !ssohandle) return NSM_E_ARGUMENT;
    ssorequest->length = 0;
    ssorequest->data = nullptr;
    zelta_req_NSM_info* h = static_cast<zelta_req_NSM_info*>(calloc(1, sizeof *h));
    *ssohandle = h;
    if (!h) return NSM_E_NOMEM;
    auto fail = [&](nsm_error_code major) {
        releaseHandle(h);
        *ssohandle = nullptr;
        return major;
    };
    zelta_error_code rc = zelta_init_app();
    if (rc) return fail(static_cast<nsm_error_code>(rc));
    zelta_principal principal = nullptr;
    if ((rc = zelta_parse_name(username, &principal))) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_login_request:parse name error: %s\n",
                  username);
        return fail(NSM_E_USERNAME);
    }
    char text[9];
    if (!copyPassword(password, text)) {
        explicit_bzero(text, sizeof text);
        xfree_princ(principal);
        *minor_status = NSM_E_PASSWORD;
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_PASSWORD, "Invalid password length.\n");
        return fail(NSM_E_PASSWORD);
    }
    nsm_error_code major = get_initial_request(h, principal, static_cast<int32_t>(lifetime) * 3600,
                                               text, ssorequest, minor_status);
    explicit_bzero(text, sizeof text);
    xfree_princ(principal);
    *minor_status = major ? *minor_status : 0;
    if (major) {
        TraceUtil(5, __LINE__, kModule, 0, static_cast<int>(major),
                  "nsm_compose_login_request:get_initial_ticket\n");
        return fail(major);
    }
    if (ssorequest->length == 0) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_NO_KEY,
                  "nsm_compose_login_request: get_initial_ticket failure\n");
        return fail(NSM_E_NO_KEY);
    }
    return 0;
}

nsm_error_code get_initial_request(NSM_Session_Handle SessionIDptr, zelta_principal princ_name,
                                   int32_t lifetime, const char* ppassword, PNSM_DATA new_request,
                                   uint32_t* minor_status) {
    zelta_req_NSM_info* h = static_cast<zelta_req_NSM_info*>(SessionIDptr);
    zelta_keyblock key = {0, 0, nullptr};
    zelta_req_sso* req = nullptr;
    zelta_data encoded = {0, nullptr};
    nsm_error_code major =
        buildRequest(princ_name, lifetime, ppassword, &key, &req, &encoded, minor_status, true);
    if (!major) {
        zelta_error_code rc = zelta_copy_principal(princ_name, &h->zpNSMPrincipal);
        if (rc) {
            *minor_status = static_cast<uint32_t>(rc);
            major = NSM_E_NOMEM;
        }
    }
    if (major) {
        xfree_keyblock_contents(&key);
        xFreeDataOnly(&encoded);
        xfree_req_sso(req);
        return major;
    }
    h->zkNSMKey = key;
    h->znNSMNonce = req->nonce;
    h->ztNSMToken = req->pa_token;
    req->nonce = zelta_data{0, nullptr};
    req->pa_token = zelta_data{0, nullptr};
    xfree_req_sso(req);
    new_request->length = encoded.length;
    new_request->data = reinterpret_cast<unsigned char*>(encoded.data);
    return 0;
}

nsm_error_code nsm_forward_to_AS(uint32_t* minor_status, PNSM_DATA request_to_AS,
                                 PNSM_DATA reply_from_AS) {
    if (!minor_status || !request_to_AS || !reply_from_AS) return NSM_E_ARGUMENT;
    *minor_status = 0;
    reply_from_AS->length = 0;
    reply_from_AS->data = nullptr;
    unsigned char* reply = nullptr;
    int length = 0;
    zelta_error_code rc = app_AS_request(request_to_AS->data, static_cast<int>(request_to_AS->length),
                                         &reply, &length);
    free(request_to_AS->data);
    request_to_AS->data = nullptr;
    request_to_AS->length = 0;
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        return exchangeMajor(rc);
    }
    reply_from_AS->length = static_cast<uint32_t>(length);
    reply_from_AS->data = reply;
    return 0;
}

nsm_error_code nsm_process_login_reply(uint32_t* minor_status, PNSM_DATA ssoreply,
                                       NSM_Session_Handle ssohandle) {
    if (!minor_status || !ssoreply || !ssohandle) return NSM_E_ARGUMENT;
    *minor_status = 0;
    zelta_req_NSM_info* h = static_cast<zelta_req_NSM_info*>(ssohandle);
    zelta_data in = {ssoreply->length, reinterpret_cast<char*>(ssoreply->data)};
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &reply, &type);
    free(ssoreply->data);
    ssoreply->data = nullptr;
    ssoreply->length = 0;
    nsm_error_code major = 0;
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_process_login_reply: decode error\n");
        major = memOr(rc, NSM_E_REQUEST);
    } else {
        major = judgeReply(reply, type, 1, h->zpNSMPrincipal, &h->znNSMNonce, &h->zkNSMKey,
                           minor_status, nullptr, "nsmlgrep");
        if (type == ZELTA_AUTH_ERROR && *minor_status == NSM_M_SERVER_CLOCK)
            zelta_apply_server_time(&static_cast<zelta_auth_error*>(reply)->msg, "nsmlgrep");
    }
    zelta_release_decoded(reply);
    releaseHandle(h);
    return major;
}

// ---- deletion, log-off, texts ----------------------------------------------------------------------

nsm_error_code nsm_delete_credential(uint32_t* MinorStatus, const char* UserName) {
    const char* module = "nsmdcred";
    if (!MinorStatus) {
        TraceUtil(5, __LINE__, module, 0, NSM_E_ARGUMENT, "MinorStatus points to NULL.\n");
        return NSM_E_ARGUMENT;
    }
    *MinorStatus = 0;
    char* text = nullptr;
    if (UserName) {
        const size_t n = strlen(UserName);
        if (n >= 256 || n == 0) {
            *MinorStatus = NSM_M_DELETE_NAME;
            TraceUtil(5, __LINE__, module, 0, NSM_E_ARGUMENT, "%s",
                      n ? "User Name is too long.\n" : "UserName length zero.\n");
            return NSM_E_ARGUMENT;
        }
        zelta_principal principal = nullptr;
        zelta_error_code rc = zelta_parse_name(UserName, &principal);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, module, 0, rc, "nsmdcred: unable to parse name: %s.\n", UserName);
            return NSM_E_USERNAME;
        }
        rc = zelta_unparse_name(principal, &text);
        xfree_princ(principal);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, module, 0, rc, "nsmdcred:unable to unparse name: %s.\n", UserName);
            return NSM_E_USERNAME;
        }
    }
    zelta_ccache* cache = nullptr;
    zelta_error_code rc = zelta_fcc_resolve(0, &cache, nullptr, text);
    free(text);
    if (rc) {
        *MinorStatus = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, module, 0, rc, "nsmdcred: zelta_fcc_resolve failed.\n");
        return NSM_E_NO_CACHE;
    }
    nsm_error_code major = 0;
    if ((rc = zelta_fcc_destroy(cache))) {
        *MinorStatus = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, module, 0, rc, "nsmdcred: zelta_fcc_destroy error.\n");
        major = rc == GXQ_E_FCC_NOT_FOUND ? NSM_E_NO_CACHE : NSM_E_REQUEST;
    }
    if (is_zelta_fcc_default(cache)) delete_Rx_files();
    zelta_fcc_free(cache);
    return major;
}

nsm_error_code nsm_logoff(void) {
    uint32_t minor = 0;
    return nsm_delete_credential(&minor, nullptr);
}

char* nsm_display_str(uint32_t rc) {
    if (rc == 0) return nullptr;
    const char* text = gxqmsgstr(rc);
    if (!text) {
        TraceUtil(5, __LINE__, "nsmdisp", 0, static_cast<int>(rc), "gxqmsgstr return NULL.\n");
        return nullptr;
    }
    char* copy = strdup(text);
    if (!copy) TraceUtil(5, __LINE__, "nsmdisp", 0, GXQ_E_NOMEM, "Out of Memory.\n");
    return copy;
}

void nsm_free_str(char* string) { free(string); }
