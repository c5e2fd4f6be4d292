// Security-manager calls that change a secret: a user's password change
// (direct and relayed), key installation into a credential cache, and a
// server principal's key check and rekey at the authentication server.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"

namespace {

using zelta_internal::wipeData;

const char* kModule = "nsmkeys";

// A password of the interface: 1 to 8 characters passing the string check.
bool validPassword(const char* text) {
    if (!text) return false;
    const size_t n = strlen(text);
    if (n == 0 || n > 8) return false;
    char copy[9] = {0};
    memcpy(copy, text, n);
    const bool ok = check_valid_string(copy, GXQ_CHK_MAX8 | GXQ_CHK_STANDARD) == 0;
    explicit_bzero(copy, sizeof copy);
    return ok;
}

// A password as a key block of type 2: a zero-terminated copy of its text.
zelta_error_code passwordBlock(const char* text, zelta_keyblock* key) {
    const size_t n = strlen(text);
    key->keytype = 2;
    key->length = static_cast<int32_t>(n);
    key->contents = static_cast<unsigned char*>(calloc(n + 1, 1));
    if (!key->contents) return GXQ_E_NOMEM;
    memcpy(key->contents, text, n);
    return 0;
}

// The change with its single clock retry: when the server's time has just
// corrected the clock, the same change goes out once more.
zelta_error_code changeWithRetry(zelta_principal principal, const zelta_keyblock* oldKey,
                                 const zelta_keyblock* newKey, int server) {
    const int32_t before = get_clock_skew();
    zelta_error_code rc = change_password(principal, oldKey, newKey, server);
    if (rc == GXQ_E_TKT_EXPIRED && get_clock_skew() != before)
        rc = change_password(principal, oldKey, newKey, server);
    return rc;
}

nsm_error_code changeMajor(zelta_error_code rc, uint32_t* minor) {
    if (rc >= 602 && rc <= 619) return static_cast<nsm_error_code>(rc);
    *minor = static_cast<uint32_t>(rc);
    return zelta_zero_one_semantic(rc) ? NSM_E_COMM : NSM_E_AUTH;
}

// A server principal with its existing cache and master credentials, for the
// server calls; all of it is released with the holder.
struct ServerCache {
    zelta_principal principal = nullptr;
    char* text = nullptr;
    zelta_ccache* cache = nullptr;
    zelta_creds master = {};
    zelta_creds old = {};
    ~ServerCache() {
        xfree_creds_contents(&master);
        xfree_creds_contents(&old);
        zelta_fcc_free(cache);
        free(text);
        xfree_princ(principal);
    }
};

// Parses the server's name and opens its existing cache and master
// credentials into *server; `prefix` names the call in the trace. Major code,
// minor set on failure.
nsm_error_code openServer(const char* name, ServerCache* server, uint32_t* minor,
                          const char* prefix) {
    zelta_error_code rc = zelta_parse_name(name, &server->principal);
    if (rc) {
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "%s:parsename error\n", prefix);
        return NSM_E_SERVER_NAME;
    }
    if ((rc = zelta_unparse_name(server->principal, &server->text))) {
        *minor = static_cast<uint32_t>(rc);
        return NSM_E_SERVER_NAME;
    }
    if ((rc = zelta_fcc_resolve(0, &server->cache, nullptr, server->text))) {
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "%s:fcc_resolve error\n", prefix);
        return NSM_E_NO_CACHE;
    }
    if ((rc = zelta_fcc_open(server->cache))) {
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "%s:opening credentials cache\n", prefix);
        return NSM_E_CACHE_OPEN;
    }
    rc = zelta_fcc_retrieve_mcreds(server->cache, &server->master, &server->old);
    zelta_fcc_close(server->cache);
    if (rc) {
        *minor = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "%s\n",
                  strcmp(prefix, "server_rekey") == 0 ? "server_rekey:retrieve mcreds"
                                                      : "nsm_server_check:retrieve creds");
        return NSM_E_CACHE_READ;
    }
    return 0;
}

// New master credentials holding `key`, with what the old ones carried.
zelta_error_code renewWith(zelta_ccache* cache, const zelta_creds* current, const zelta_keyblock* key) {
    zelta_creds fresh = {*key, current->reader, current->ticket_fields};
    return zelta_fcc_renew_mkey(cache, &fresh);
}

}  // namespace

nsm_error_code nsm_change_pw(uint32_t* minor_status, const char* username, const char* oldpassword,
                             const char* newpassword) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!username || !*username) return NSM_E_USERNAME;
    zelta_principal principal = nullptr;
    zelta_error_code rc = zelta_parse_name(username, &principal);
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_changepw: parse_name error\n");
        return NSM_E_USERNAME;
    }
    zelta_keyblock oldKey = {0, 0, nullptr}, newKey = {0, 0, nullptr};
    nsm_error_code major = 0;
    if (!validPassword(oldpassword) || !validPassword(newpassword)) {
        major = NSM_E_PASSWORD;
    } else if (passwordBlock(oldpassword, &oldKey) || passwordBlock(newpassword, &newKey)) {
        major = NSM_E_NOMEM;
    } else if (zelta_key_compare(&oldKey, &newKey)) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_PASSWORD,
                  "nsm_change_pw:old and new passwords are the same\n");
        major = NSM_E_PASSWORD;
    } else {
        init_random_number_generators(&oldKey);
        if ((rc = changeWithRetry(principal, &oldKey, &newKey, 0))) {
            major = changeMajor(rc, minor_status);
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_Change_pw:change pw error\n");
        }
    }
    xfree_princ(principal);
    xfree_keyblock_contents(&oldKey);
    xfree_keyblock_contents(&newKey);
    return major;
}

nsm_error_code nsm_compose_cpw_request(uint32_t* minor_status, const char* username,
                                       const char* oldpassword, const char* newpassword,
                                       PNSM_DATA cpwrequest, NSM_Session_Handle* cpwhandle) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!username || !*username) return NSM_E_USERNAME;
    zelta_principal principal = nullptr;
    zelta_error_code rc = zelta_parse_name(username, &principal);
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_cpw_request: parse_name error\n");
        return NSM_E_USERNAME;
    }
    nsm_error_code major = 0;
    zelta_req_NSM_info* h = nullptr;
    zelta_keyblock oldKey = {0, 0, nullptr}, newKey = {0, 0, nullptr};
    zelta_req_cpw* req = nullptr;
    zelta_data encoded = {0, nullptr};
    if (!validPassword(oldpassword) || !validPassword(newpassword)) {
        major = NSM_E_PASSWORD;
    } else if (!cpwrequest || !cpwhandle) {
        major = NSM_E_ARGUMENT;
    } else if (!(h = static_cast<zelta_req_NSM_info*>(calloc(1, sizeof *h)))) {
        *cpwhandle = nullptr;
        major = NSM_E_NOMEM;
    } else {
        *cpwhandle = h;
        if (passwordBlock(oldpassword, &oldKey) || passwordBlock(newpassword, &newKey)) {
            major = NSM_E_NOMEM;
        } else if (zelta_key_compare(&oldKey, &newKey)) {
            TraceUtil(5, __LINE__, kModule, 0, NSM_E_PASSWORD,
                      "nsm_compose_cpw_request:old and new passwords are the same\n");
            major = NSM_E_PASSWORD;
        } else {
            init_random_number_generators(&oldKey);
            if ((rc = compose_req_cpw(principal, &oldKey, &newKey, &req, &h->zdNSMReq,
                                      &h->zdNSMEncReq, 0))) {
                TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_cpw_request:request error\n");
                major = NSM_E_AUTH;
            } else if ((rc = encode(req, &encoded, ZELTA_REQ_CPW))) {
                TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_compose_cpw_request:encode error\n");
                major = NSM_E_AUTH;
            } else {
                cpwrequest->length = encoded.length;
                cpwrequest->data = reinterpret_cast<unsigned char*>(encoded.data);
            }
        }
        if (major) {
            zelta_release_nsm_handle(h);
            *cpwhandle = nullptr;
        }
    }
    xfree_req_cpw(req);
    xfree_princ(principal);
    xfree_keyblock_contents(&oldKey);
    xfree_keyblock_contents(&newKey);
    *minor_status = major;
    return major;
}

nsm_error_code nsm_process_cpw_reply(uint32_t* minor_status, PNSM_DATA cpwreply,
                                     NSM_Session_Handle cpwhandle) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!cpwreply) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_ARGUMENT,
                  "nsm_process_cpw_reply:  the cpw token pointer is not available\n");
        return NSM_E_ARGUMENT;
    }
    if (!cpwhandle) {
        TraceUtil(5, __LINE__, kModule, 0, NSM_E_ARGUMENT,
                  "nsm_process_cpw_reply: NSM_Session_handle is NULL\n");
        return NSM_E_ARGUMENT;
    }
    zelta_req_NSM_info* h = static_cast<zelta_req_NSM_info*>(cpwhandle);
    zelta_data in = {cpwreply->length, reinterpret_cast<char*>(cpwreply->data)};
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &reply, &type);
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_process_cpw_reply: Decode failure\n");
        return NSM_E_AUTH;
    }
    zelta_error_code result = 0;
    if (type == ZELTA_REP_CPW) {
        const zelta_data* token = &static_cast<zelta_rep_cpw*>(reply)->auth_token;
        if (zelta_data_compare(token, &h->zdNSMReq)) {
            result = 0;
        } else if (zelta_data_compare(token, &h->zdNSMEncReq)) {
            TraceUtil(5, __LINE__, kModule, 0, 0,
                      "nsm_process_cpw_reply: This is a retry...password already changed\n");
        } else {
            result = GXQ_E_CPW_REPLY_TOKEN;
        }
    } else if (type == ZELTA_AUTH_ERROR) {
        const zelta_auth_error* e = static_cast<zelta_auth_error*>(reply);
        result = e->error_code;
        if (result == GXQ_E_TKT_EXPIRED) zelta_apply_server_time(&e->msg, kModule);
    } else {
        result = GXQ_E_CPW_REPLY_TYPE;
    }
    zelta_release_decoded(reply);
    free(cpwreply->data);
    cpwreply->data = nullptr;
    cpwreply->length = 0;
    zelta_release_nsm_handle(h);
    *minor_status = static_cast<uint32_t>(result);
    return static_cast<nsm_error_code>(result);
}

nsm_error_code nsm_install_key(uint32_t* minor_status, uint32_t nametype, const char* name,
                               uint32_t keytype, PNSM_DATA mkey, const char* cachename) {
    if (!minor_status) return NSM_E_ARGUMENT;
    if (nametype != 1 && nametype != 2) return NSM_E_NAME_TYPE;
    if (!name || !*name) return NSM_E_SERVER_NAME;
    if (keytype != 1 && keytype != 2) return NSM_E_KEY_TYPE;
    if (!mkey || !mkey->data || mkey->length == 0) return NSM_E_ARGUMENT;
    if (cachename && !*cachename) return NSM_E_ARGUMENT;
    if (mkey->length >= 9) {
        TraceUtil(5, __LINE__, "keyinst", 0, NSM_E_ARGUMENT, "key length too long.\n");
        return NSM_E_ARGUMENT;
    }
    unsigned char secret[9] = {0};
    memcpy(secret, mkey->data, mkey->length);
    *minor_status = 0;
    zelta_principal principal = nullptr;
    zelta_error_code rc = zelta_parse_name(name, &principal);
    if (rc) {
        explicit_bzero(secret, sizeof secret);
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, "keyinst", 0, rc, "keyinst:parsing name: %s\n", name);
        return NSM_E_SERVER_NAME;
    }
    nsm_error_code major = 0;
    zelta_keyblock key = {0, 0, nullptr};
    if (keytype == 2) {
        if (mkey->length != 8) {
            major = NSM_E_RAW_KEY;
        } else if (!(key.contents = static_cast<unsigned char*>(malloc(8)))) {
            major = NSM_E_NOMEM;
        } else {
            key.keytype = ZELTA_KEYTYPE_DES;
            key.length = 8;
            memcpy(key.contents, secret, 8);
        }
    } else {
        zelta_data pw = {mkey->length, reinterpret_cast<char*>(secret)};
        if ((rc = pwd2key(ZELTA_KEYTYPE_DES, &key, &pw, principal))) {
            *minor_status = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, "keyinst", 0, rc, "keyinst:pwd2key error\n");
            major = rc == GXQ_E_NOMEM ? NSM_E_NOMEM : NSM_E_PASSWORD;
        }
    }
    explicit_bzero(secret, sizeof secret);
    zelta_ccache* cache = nullptr;
    if (!major && (rc = zelta_resolve_cache_clean(nametype == 2, principal, &cache))) {
        *minor_status = static_cast<uint32_t>(rc);
        major = NSM_E_CACHE_WRITE;
    }
    if (!major) {
        zelta_creds master = {key, nullptr, nullptr};
        if ((rc = zelta_fcc_initialize(cache, principal, &master, nullptr))) {
            *minor_status = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, "keyinst", 0, rc, "keyinst: fcc_initialize error\n");
            major = NSM_E_CACHE_WRITE;
        }
    }
    zelta_fcc_free(cache);
    xfree_keyblock_contents(&key);
    xfree_princ(principal);
    return major;
}

nsm_error_code nsm_server_check(uint32_t* minor_status, const char* PrincName) {
    if (!minor_status) return NSM_E_ARGUMENT;
    if (!PrincName) return NSM_E_SERVER_NAME;
    *minor_status = 0;
    ServerCache server;
    nsm_error_code major = openServer(PrincName, &server, minor_status, "nsm_server_check");
    if (!major) {
        const zelta_keyblock* key = &server.master.keyblock;
        zelta_error_code rc;
        if ((rc = changeWithRetry(server.principal, key, key, 1))) {
            major = changeMajor(rc, minor_status);
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_server_check:change pw error\n");
        } else if ((rc = renewWith(server.cache, &server.master, key))) {
            *minor_status = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_server_check:fcc_new key error\n");
            major = NSM_E_CACHE_WRITE;
        }
    }
    return major;
}

nsm_error_code nsm_server_rekey(uint32_t* minor_status, const char* servername,
                                const char* cachename, uint32_t keytype, PNSM_DATA newmaster) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!newmaster) return NSM_E_ARGUMENT;
    if (keytype != 1 && keytype != 2) return NSM_E_KEY_TYPE;
    if (cachename && !*cachename) return NSM_E_ARGUMENT;
    if (!servername || !*servername) return NSM_E_SERVER_NAME;
    if (newmaster->length > 8 || (keytype == 2 && newmaster->length != 8 && newmaster->length != 0))
        return NSM_E_RAW_KEY;
    if (newmaster->length && !newmaster->data) return NSM_E_ARGUMENT;
    ServerCache server;
    nsm_error_code major = openServer(servername, &server, minor_status, "server_rekey");
    zelta_keyblock key = {0, 0, nullptr};
    zelta_error_code rc = 0;
    bool cipherUsed = false;
    if (!major) {
        cipherUsed = true;
        init_random_number_generators(&server.master.keyblock);
        if (newmaster->length == 0) {
            if (!(key.contents = static_cast<unsigned char*>(malloc(8)))) {
                TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "server_rekey:malloc error\n");
                major = NSM_E_NOMEM;
            } else if ((rc = genkey(key.contents))) {
                *minor_status = static_cast<uint32_t>(rc);
                TraceUtil(5, __LINE__, kModule, 0, rc, "server_rekey:genkey error\n");
                major = NSM_E_NO_KEY;
            }
            key.keytype = ZELTA_KEYTYPE_DES;
            key.length = 8;
        } else if (keytype == 2) {
            if (!(key.contents = static_cast<unsigned char*>(malloc(8)))) {
                TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "server_rekey:malloc error\n");
                major = NSM_E_NOMEM;
            } else {
                memcpy(key.contents, newmaster->data, 8);
                key.keytype = ZELTA_KEYTYPE_DES;
                key.length = 8;
            }
        } else {
            char pwText[9] = {0};
            memcpy(pwText, newmaster->data, newmaster->length);
            zelta_data pw = {static_cast<uint32_t>(strlen(pwText)), pwText};
            if ((rc = pwd2key(ZELTA_KEYTYPE_DES, &key, &pw, server.principal))) {
                *minor_status = static_cast<uint32_t>(rc);
                TraceUtil(5, __LINE__, kModule, 0, rc, "serverr:pwd2key error\n");
                major = rc == GXQ_E_NOMEM ? NSM_E_NOMEM : NSM_E_PASSWORD;
            }
            explicit_bzero(pwText, sizeof pwText);
        }
    }
    if (!major && zelta_key_compare(&key, &server.master.keyblock)) {
        TraceUtil(5, __LINE__, kModule, 0, 0,
                  "server_rekey:old and new keys or passwords are identical\n");
        major = keytype == 2 ? NSM_E_RAW_KEY : NSM_E_PASSWORD;
    }
    if (!major) {
        rc = changeWithRetry(server.principal, &server.master.keyblock, &key, 1);
        *minor_status = static_cast<uint32_t>(rc);
        if (rc) {
            TraceUtil(5, __LINE__, kModule, 0, rc, "server_rekey:key change_pw not successful\n");
            if (rc >= 222 && rc <= 248) {
                TraceUtil(5, __LINE__, kModule, 0, rc, "server_rekey:communication error\n");
                major = NSM_E_COMM;
            } else {
                TraceUtil(5, __LINE__, kModule, 0, rc, "server_rekey:authenication error\n");
                major = NSM_E_AUTH;
            }
        } else if ((rc = renewWith(server.cache, &server.master, &key))) {
            *minor_status = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, kModule, 0, rc, "server_rekey:fcc_new key error\n");
            major = NSM_E_CACHE_WRITE;
        }
    }
    if (cipherUsed) cleanup_encint();
    xfree_keyblock_contents(&key);
    return major;
}
