// Services a logged-on user obtains from the authentication server: pass
// tickets, LAN-server passwords, the token-card PIN and account information,
// with the calls that release what they hand out.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_files.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"

namespace {

using zelta_internal::newRecord;
using zelta_internal::wipeData;

// One request to the server: encode, send, decode. The reply record is the
// caller's; codes as the steps give them.
zelta_error_code roundTrip(zelta_pointer request, zelta_msgtype type, zelta_pointer* reply,
                           zelta_msgtype* replyType, int* failedStep) {
    zelta_data encoded = {0, nullptr};
    zelta_error_code rc = encode(request, &encoded, type);
    if (rc) {
        *failedStep = 1;
        return rc;
    }
    unsigned char* bytes = nullptr;
    int length = 0;
    rc = app_AS_request(reinterpret_cast<unsigned char*>(encoded.data),
                        static_cast<int>(encoded.length), &bytes, &length);
    wipeData(&encoded);
    if (rc) {
        *failedStep = 2;
        return rc;
    }
    zelta_data in = {static_cast<uint32_t>(length), reinterpret_cast<char*>(bytes)};
    rc = decode(&in, reply, replyType);
    explicit_bzero(bytes, static_cast<size_t>(length));
    free(bytes);
    if (rc) *failedStep = 3;
    return rc;
}

// A counted text argument of 1 to 8 characters: 0, or the trace text.
const char* shortArg(const char* value, const char* whatNull, const char* whatLong,
                     const char* whatEmpty) {
    if (!value) return whatNull;
    const size_t n = strlen(value);
    if (n > 8) return whatLong;
    if (n == 0) return whatEmpty;
    return nullptr;
}

// The user's master credentials from the cache (of the principal, or the
// user's default cache).
struct Master {
    zelta_ccache* cache = nullptr;
    zelta_principal owner = nullptr;
    zelta_creds creds = {};
    zelta_creds old = {};
    ~Master() {
        zelta_fcc_close(cache);
        zelta_fcc_free(cache);
        xfree_princ(owner);
        xfree_creds_contents(&creds);
        xfree_creds_contents(&old);
    }
};

}  // namespace

// ---- pass tickets ------------------------------------------------------------------------------

zelta_error_code get_passtkt(const char* principal, const char* application, const char* userid,
                             char** passticket) {
    const char* module = "getpt";
    if (!scan_long(GXQ_CFG_CONNTOAS)) {
        TraceUtil(5, __LINE__, module, 0, GXQ_E_NO_CONNTOAS, "No connection active with an AS.\n");
        return GXQ_E_NO_CONNTOAS;
    }
    Master m;
    zelta_error_code rc = zelta_fcc_resolve(0, &m.cache, nullptr, principal);
    if (rc) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_fcc_resolve failed.\n");
        return rc;
    }
    if ((rc = zelta_fcc_open(m.cache))) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_fcc_open failed.\n");
        return rc;
    }
    if ((rc = zelta_fcc_get_principal(m.cache, &m.owner))) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_fcc_get_principal failed.\n");
        return rc;
    }
    if ((rc = zelta_fcc_retrieve_mcreds(m.cache, &m.creds, &m.old))) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_fcc_retrieve_mcreds failed.\n");
        return rc;
    }
    zelta_req_passtkt* req = newRecord<zelta_req_passtkt>(ZELTA_REQ_PASSTKT);
    if (!req) return GXQ_E_NOMEM;
    zelta_principal app = nullptr;
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    int step = 0;
    if ((rc = get_nonce(&req->nonce, &m.creds.keyblock))) {
        TraceUtil(5, __LINE__, module, 0, rc, "get_nonce failed.\n");
    } else if ((rc = zelta_parse_name(application, &app))) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_parse_name for application %s failed.\n",
                  application);
    } else {
        const size_t n = strlen(userid) + 1;
        req->user.data = static_cast<char*>(malloc(n));
        if (!req->user.data) rc = GXQ_E_NOMEM;
        if (!rc) {
            memcpy(req->user.data, userid, n);
            req->user.length = static_cast<uint32_t>(n);
            rc = zelta_copy_principal(app, &req->application);
        }
        if (!rc && m.creds.ticket_fields) rc = zelta_copy_ticket(m.creds.ticket_fields, &req->ticket_for_as);
        if (!rc && (rc = roundTrip(req, ZELTA_REQ_PASSTKT, &reply, &type, &step))) {
            static const char* texts[] = {"", "encode failed.\n", "Error sending request to the AS.\n",
                                          "Error decoding reply from the AS.\n"};
            TraceUtil(5, __LINE__, module, 0, rc, "%s", texts[step]);
        }
    }
    if (!rc) {
        if (type == ZELTA_AUTH_ERROR) {
            rc = static_cast<zelta_auth_error*>(reply)->error_code;
        } else if (type == ZELTA_REP_PASSTKT) {
            const zelta_ticket* t = static_cast<zelta_rep_passtkt*>(reply)->ticket_for_principal;
            zelta_keyblock key = {0, 0, nullptr};
            zelta_timestamp ends = 0;
            if (!t || !zelta_principal_compare(t->third_party, app)) {
                rc = NSM_M_PT_APPLICATION;
                TraceUtil(5, __LINE__, module, 0, rc, "Application ID incorrect in passtkt.\n");
            } else if ((rc = check_and_read_ticket(t, nullptr, t->third_party, &req->nonce,
                                                   &m.creds.keyblock, &key, &ends))) {
                TraceUtil(5, __LINE__, module, 0, rc, "Error in check/read ticket routine.\n");
            } else {
                char* text = static_cast<char*>(malloc(static_cast<size_t>(key.length) + 1));
                if (!text) {
                    rc = GXQ_E_NOMEM;
                    TraceUtil(5, __LINE__, module, 0, rc, "Memory shortage during get passtkt.\n");
                } else {
                    memcpy(text, key.contents, static_cast<size_t>(key.length));
                    text[key.length] = '\0';
                    *passticket = text;
                }
            }
            xfree_keyblock_contents(&key);
        } else {
            rc = NSM_M_PT_OTHER_TYPE;
        }
    }
    zelta_release_decoded(reply);
    xfree_princ(app);
    xfree_req_passtkt(req);
    return rc;
}

nsm_error_code nsm_get_passticket(uint32_t* MinorStatus, const char* UserName,
                                  const char* DLOKUserId, const char* DLOKApplName,
                                  const char* DLOKSysName, PNSM_DATA PassTicket) {
    const char* module = "nsmgetkt";
    if (PassTicket) PassTicket->data = nullptr;
    if (!MinorStatus) {
        TraceUtil(5, __LINE__, module, 0, NSM_E_ARGUMENT, "MinorStatus points to NULL.\n");
        return NSM_E_ARGUMENT;
    }
    *MinorStatus = 0;
    struct Check {
        const char* bad;
        uint32_t minor;
    } checks[] = {
        {shortArg(DLOKUserId, "DLOKUserId NULL.\n", "DLOKUserId more than 8 charsi.\n",
                  "DLOKUserId length zero.\n"),
         NSM_M_DLOK_USER},
        {shortArg(DLOKApplName, "DLOKApplName NULL.\n", "DLOKApplName more than 8 chars.\n",
                  "DLOKApplName length zero.\n"),
         NSM_M_DLOK_APPL},
        {shortArg(DLOKSysName, "DLOKSysName NULL.\n", "DLOKSysName more than 8 chars.\n",
                  "DLOKSysName length zero.\n"),
         NSM_M_DLOK_SYS},
        {PassTicket ? nullptr : "PassTicket points to NULL.\n", NSM_M_PASSTICKET},
    };
    for (const auto& c : checks) {
        if (!c.bad) continue;
        *MinorStatus = c.minor;
        TraceUtil(5, __LINE__, module, 0, NSM_E_ARGUMENT, "%s", c.bad);
        return NSM_E_ARGUMENT;
    }
    char* principalText = nullptr;
    if (UserName) {
        zelta_principal p = nullptr;
        zelta_error_code rc = zelta_parse_name(UserName, &p);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, module, 0, rc, "nsmgetkt: unable to parse given name: %s.\n", UserName);
            return NSM_E_USERNAME;
        }
        rc = zelta_unparse_name(p, &principalText);
        xfree_princ(p);
        if (rc) {
            *MinorStatus = static_cast<uint32_t>(rc);
            TraceUtil(5, __LINE__, module, 0, rc, "nsmgetkt:unable to unparse name.\n");
            return NSM_E_USERNAME;
        }
    }
    const std::string application = std::string(DLOKApplName) + "/" + DLOKSysName;
    char* ticket = nullptr;
    zelta_error_code rc = get_passtkt(principalText, application.c_str(), DLOKUserId, &ticket);
    free(principalText);
    if (rc) {
        *MinorStatus = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, module, 0, rc, "get_passtkt() failure.\n");
        return NSM_E_NO_PASSTICKET;
    }
    unsigned char* out = static_cast<unsigned char*>(calloc(9, 1));
    if (!out) {
        free(ticket);
        *MinorStatus = NSM_E_NOMEM;
        TraceUtil(5, __LINE__, module, 0, NSM_E_NOMEM,
                  "get_passticket: cannot get memory for ticket_to_user.\n");
        return NSM_E_NOMEM;
    }
    strncpy(reinterpret_cast<char*>(out), ticket, 8);
    explicit_bzero(ticket, strlen(ticket));
    free(ticket);
    PassTicket->length = 8;
    PassTicket->data = out;
    return 0;
}

nsm_error_code nsm_free_data(uint32_t* MinorStatus, PNSM_DATA buff) {
    if (!MinorStatus) {
        TraceUtil(5, __LINE__, "nsmfree", 0, NSM_E_ARGUMENT, "MinorStatus points to NULL.\n");
        return NSM_E_ARGUMENT;
    }
    *MinorStatus = 0;
    if (!buff) {
        *MinorStatus = NSM_E_ARGUMENT;
        TraceUtil(5, __LINE__, "nsmfree", 0, NSM_E_ARGUMENT, "buff points to NULL, nothing done.");
        return NSM_E_ARGUMENT;
    }
    if (buff->data) explicit_bzero(buff->data, buff->length);
    free(buff->data);
    buff->data = nullptr;
    buff->length = 0;
    return 0;
}

// ---- LAN-server passwords ------------------------------------------------------------------------

zelta_error_code get_lan_password(NSM_LS_INFO ls_info, char** ls_password, char** ls_exitname) {
    const char* module = "getlspw";
    Master m;
    zelta_error_code rc = zelta_fcc_resolve(0, &m.cache, nullptr, nullptr);
    if (rc) {
        TraceUtil(5, __LINE__, module, 0, rc, "get_lan_password: zelta_fcc_resolve error.\n");
        return rc;
    }
    if ((rc = zelta_fcc_open(m.cache))) {
        TraceUtil(5, __LINE__, module, 0, rc, "get_lan_password: zelta_fcc_open error.\n");
        return rc;
    }
    if ((rc = zelta_fcc_retrieve_mcreds(m.cache, &m.creds, &m.old))) {
        TraceUtil(5, __LINE__, module, 0, rc, "get_lan_password: zelta_fcc_retreive_mcreds error.\n");
        return rc;
    }
    zelta_req_lspwd* req = newRecord<zelta_req_lspwd>(ZELTA_REQ_LSPWD);
    if (!req) return GXQ_E_NOMEM;
    auto text = [](const char* s, zelta_data* d) -> zelta_error_code {
        if (!s) return 0;
        zelta_data in = {static_cast<uint32_t>(strlen(s) + 1), const_cast<char*>(s)};
        return zelta_copy_data_contents(&in, d);
    };
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    int step = 0;
    if ((rc = get_nonce(&req->nonce, &m.creds.keyblock))) {
        TraceUtil(5, __LINE__, module, 0, rc, "get_lan_password: get_nonce error.\n");
    } else {
        req->lstype = ls_info.lstype;
        rc = text(ls_info.userid, &req->user);
        if (!rc) rc = text(ls_info.lsname, &req->lsname);
        if (!rc && m.creds.ticket_fields) rc = zelta_copy_ticket(m.creds.ticket_fields, &req->ticket_for_as);
        if (!rc && (rc = roundTrip(req, ZELTA_REQ_LSPWD, &reply, &type, &step))) {
            static const char* texts[] = {"", "get_lan_password: encode error.\n",
                                          "get_lan_password: send_to_as error.\n",
                                          "get_lan_password: decode error.\n"};
            TraceUtil(5, __LINE__, module, 0, rc, "%s", texts[step]);
        }
    }
    if (!rc) {
        if (type == ZELTA_REP_LSPWD) {
            const zelta_rep_lspwd* r = static_cast<zelta_rep_lspwd*>(reply);
            char* results[2] = {nullptr, nullptr};
            const zelta_ticket* tickets[2] = {r->lspwd_ticket_for_principal, r->exitname_ticket_for_principal};
            for (int i = 0; i < 2 && !rc; ++i) {
                zelta_keyblock key = {0, 0, nullptr};
                zelta_timestamp ends = 0;
                if (!tickets[i]) {
                    rc = GXQ_E_TKT_TOKEN;
                } else {
                    rc = check_and_read_ticket(tickets[i], nullptr, tickets[i]->third_party, &req->nonce,
                                               &m.creds.keyblock, &key, &ends);
                }
                if (rc) {
                    TraceUtil(5, __LINE__, module, 0, rc, "get_lan_password: check_and_read_ticket error.\n");
                } else if (!(results[i] = static_cast<char*>(calloc(static_cast<size_t>(key.length) + 1, 1)))) {
                    rc = GXQ_E_NOMEM;
                    TraceUtil(5, __LINE__, module, 0, rc, "%s",
                              i ? "get_lan_password: unable to allocate storage for ls_exitname.\n"
                                : "get_lan_password: unable to allocate storage for ls_password.\n");
                } else {
                    memcpy(results[i], key.contents, static_cast<size_t>(key.length));
                }
                xfree_keyblock_contents(&key);
            }
            if (rc) {
                free(results[0]);
                free(results[1]);
            } else {
                *ls_password = results[0];
                *ls_exitname = results[1];
            }
        } else if (type == ZELTA_AUTH_ERROR) {
            rc = static_cast<zelta_auth_error*>(reply)->error_code;
        } else {
            rc = NSM_M_LAN_TYPE;
        }
    }
    zelta_release_decoded(reply);
    xfree_req_lspwd(req);
    return rc;
}

nsm_error_code nsm_get_lanpwd(uint32_t* minor_status, const char* lan_userid,
                              const char* lan_servername, NSM_LS_TYPE lan_servertype,
                              PNSM_DATA lan_password, PNSM_DATA lan_exitname) {
    if (!minor_status) return NSM_E_ARGUMENT;
    *minor_status = 0;
    if (!lan_password) return NSM_E_ARGUMENT;
    *lan_password = NSM_DATA{0, nullptr};
    if (!lan_exitname) return NSM_E_ARGUMENT;
    *lan_exitname = NSM_DATA{0, nullptr};
    if (lan_servertype >= 6) return NSM_E_LAN_TYPE;
    NSM_LS_INFO info = {nullptr, nullptr, lan_servertype};
    if (lan_userid && !(info.userid = strdup(lan_userid))) {
        TraceUtil(5, __LINE__, "nsmlspw", 0, NSM_E_NOMEM,
                  "nsm_get_lanpwd: unable to allocate storage for ls_info.userid");
        return NSM_E_NOMEM;
    }
    if (lan_servername && !(info.lsname = strdup(lan_servername))) {
        free(info.userid);
        TraceUtil(5, __LINE__, "nsmlspw", 0, NSM_E_NOMEM,
                  "nsm_get_lanpwd: unable to allocate storage for ls_info.lsname");
        return NSM_E_NOMEM;
    }
    char *password = nullptr, *exitname = nullptr;
    zelta_error_code rc = get_lan_password(info, &password, &exitname);
    nsm_error_code major = 0;
    if (rc) {
        *minor_status = static_cast<uint32_t>(rc);
        TraceUtil(5, __LINE__, "nsmlspw", 0, rc, "nsm_get_lanpwd: get_lan_password failed for user <%s>.\n",
                  lan_userid ? lan_userid : "");
        major = NSM_E_LAN_RETRIEVE;
    } else {
        lan_password->data = reinterpret_cast<unsigned char*>(strdup(password));
        lan_exitname->data = reinterpret_cast<unsigned char*>(strdup(exitname));
        if (!lan_password->data || !lan_exitname->data) {
            free(lan_password->data);
            free(lan_exitname->data);
            *lan_password = NSM_DATA{0, nullptr};
            *lan_exitname = NSM_DATA{0, nullptr};
            TraceUtil(5, __LINE__, "nsmlspw", 0, NSM_E_NOMEM,
                      "nsm_get_lanpwd: unable to allocate storage to return password");
            major = NSM_E_NOMEM;
        } else {
            lan_password->length = static_cast<uint32_t>(strlen(password));
            lan_exitname->length = static_cast<uint32_t>(strlen(exitname));
        }
    }
    if (password) explicit_bzero(password, strlen(password));
    free(password);
    free(exitname);
    free(info.userid);
    free(info.lsname);
    return major;
}

// ---- token card ------------------------------------------------------------------------------------

nsm_error_code nsm_sdi_setpin(uint32_t* minor_status, sdi_pin_data* newpin) {
    if (!minor_status || !newpin) {
        if (minor_status) *minor_status = NSM_E_ARGUMENT;
        return NSM_E_PIN;
    }
    *minor_status = 0;
    zelta_data encoded = {0, nullptr};
    zelta_error_code rc = zelta_encode_sdidata(reinterpret_cast<unsigned char*>(newpin),
                                               sizeof *newpin, &encoded, ZELTA_SDI_REQ);
    unsigned char* replyBytes = nullptr;
    int replyLength = 0;
    if (!rc)
        rc = app_AS_request(reinterpret_cast<unsigned char*>(encoded.data),
                            static_cast<int>(encoded.length), &replyBytes, &replyLength);
    wipeData(&encoded);
    unsigned char* block = nullptr;
    uint32_t length = 0;
    zelta_msgtype type = 0;
    if (!rc) {
        zelta_data in = {static_cast<uint32_t>(replyLength), reinterpret_cast<char*>(replyBytes)};
        rc = zelta_decode_sdidata(in, &block, &length, &type);
    }
    if (!rc && type != ZELTA_SDI_REP) {
        TraceUtil(5, __LINE__, "nsmsdi", 0, NSM_M_MSG_TYPE, "SDI: AS return wrong message.\n");
        rc = NSM_M_MSG_TYPE;
    }
    if (!rc && length < 4) rc = GXQ_E_BAD_MESSAGE;
    if (!rc) {
        uint32_t status = 0;
        memcpy(&status, block, 4);
        rc = static_cast<zelta_error_code>(ntohl(status));
    }
    if (!rc) {
        // The PIN in force: a text of at most 11 characters ended by a zero
        // byte inside the answer. Anything longer would run past the field.
        const char* pin = reinterpret_cast<const char*>(block + 4);
        const size_t room = length - 4;
        const void* end = memchr(pin, '\0', room);
        const size_t pinLength = end ? static_cast<size_t>(static_cast<const char*>(end) - pin) : room;
        if (!end || pinLength >= sizeof newpin->acNewPin) {
            TraceUtil(5, __LINE__, "nsmsdi", 0, GXQ_E_BAD_MESSAGE,
                      "SDI: PIN in the answer is too long (%d bytes).\n", static_cast<int>(pinLength));
            rc = GXQ_E_BAD_MESSAGE;
        } else {
            memset(newpin->acNewPin, 0, sizeof newpin->acNewPin);
            memcpy(newpin->acNewPin, pin, pinLength);
        }
    }
    if (block) explicit_bzero(block, length);
    free(block);
    free(replyBytes);
    *minor_status = static_cast<uint32_t>(rc);
    return rc ? NSM_E_PIN : 0;
}

// ---- account information ----------------------------------------------------------------------------

zelta_error_code compose_req_get_info(zelta_principal principal, uint32_t ftype, const char* fname,
                                      uint32_t fversion, zelta_req_get_info** req) {
    *req = nullptr;
    zelta_req_get_info* r = newRecord<zelta_req_get_info>(ZELTA_REQ_GET_INFO);
    if (!r) {
        TraceUtil(5, __LINE__, "nsminfo", 0, GXQ_E_NOMEM, "tmpreq:malloc error\n");
        return GXQ_E_NOMEM;
    }
    r->type_file = ftype;
    r->version_file = fversion;
    zelta_error_code rc = zelta_copy_principal(principal, &r->principal);
    if (!rc && fname && *fname) {
        zelta_data in = {static_cast<uint32_t>(strlen(fname) + 1), const_cast<char*>(fname)};
        rc = zelta_copy_data_contents(&in, &r->name_file);
    }
    if (rc) {
        TraceUtil(5, __LINE__, "nsminfo", 0, rc, "tmpreq:malloc error\n");
        xfree_req_get_info(r);
        return rc;
    }
    *req = r;
    return 0;
}

nsm_error_code nsm_get_info(uint32_t* minor_status, const char* username, uint32_t file_type,
                            const char* file_name, uint32_t file_version_number,
                            NSM_BUFFER_U* buffer) {
    const char* module = "nsminfo";
    const int16_t ftype = static_cast<int16_t>(file_type);
    const int16_t fversion = static_cast<int16_t>(file_version_number);
    nsm_error_code bad = 0;
    if (!minor_status)
        bad = NSM_E_ARGUMENT;
    else if (!username || !*username)
        bad = NSM_E_USERNAME;
    else if (ftype != 1 && ftype != 2 && ftype != 3)
        bad = NSM_E_FILE_TYPE;
    else if (ftype != 2 && (!file_name || !*file_name || strlen(file_name) > 12))
        bad = NSM_E_FILE_NAME;
    else if (fversion < 0 || (ftype != 2 && fversion > 9999) || (ftype == 2 && fversion != 0))
        bad = NSM_E_FILE_VERSION;
    else if (!buffer)
        bad = NSM_E_NO_BUFFER;
    if (bad) {
        TraceUtil(5, __LINE__, module, 0, static_cast<int>(bad), "Invalid parm passed to nsm_get_info.\n");
        return bad;
    }
    zelta_error_code rc = zelta_init_app();
    if (rc) return static_cast<nsm_error_code>(rc);
    *minor_status = 0;
    zelta_principal principal = nullptr;
    if ((rc = zelta_parse_name(username, &principal))) {
        TraceUtil(5, __LINE__, module, 0, rc, "zelta_parse_name failed.\n");
        return static_cast<nsm_error_code>(rc);
    }
    zelta_req_get_info* req = nullptr;
    rc = compose_req_get_info(principal, static_cast<uint32_t>(ftype), ftype == 2 ? nullptr : file_name,
                              static_cast<uint32_t>(fversion), &req);
    xfree_princ(principal);
    if (rc) {
        TraceUtil(5, __LINE__, module, 0, rc, "compose_req_get_info failed.\n");
        return static_cast<nsm_error_code>(rc);
    }
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    int step = 0;
    nsm_error_code major = 0;
    rc = roundTrip(req, ZELTA_REQ_GET_INFO, &reply, &type, &step);
    xfree_req_get_info(req);
    if (rc) {
        if (step == 1) {
            TraceUtil(5, __LINE__, module, 0, rc, "get_info: encode failed.\n");
            return static_cast<nsm_error_code>(rc);
        }
        *minor_status = static_cast<uint32_t>(rc);
        if (step == 2) {
            TraceUtil(5, __LINE__, module, 0, rc, "get_info: AS error\n");
            if (rc == GXQ_E_NOMEM) return NSM_E_NOMEM;
            return rc >= 222 && rc <= 248 ? NSM_E_COMM : NSM_E_INFO_SERVER;
        }
        TraceUtil(5, __LINE__, module, 0, rc, "get_info: decode failed\n");
        return rc == GXQ_E_NOMEM ? NSM_E_NOMEM : NSM_E_INFO_SERVER;
    }
    if (type == ZELTA_AUTH_ERROR) {
        major = static_cast<nsm_error_code>(static_cast<zelta_auth_error*>(reply)->error_code);
        TraceUtil(5, __LINE__, module, 0, static_cast<int>(major), "get_info: ZELTA_AUTH_ERROR.\n");
    } else if (type == ZELTA_REP_GET_INFO) {
        zelta_data** list = static_cast<zelta_rep_get_info*>(reply)->file_info;
        if (ftype == 2) {
            if ((rc = format_accounts(list, buffer)))
                TraceUtil(5, __LINE__, module, 0, rc, "get_info: format_accounts failed.\n");
        } else if ((rc = format_lsf_entries(list, buffer))) {
            TraceUtil(5, __LINE__, module, 0, rc, "get_info: format_lsf_entries failed.\n");
        }
        major = static_cast<nsm_error_code>(rc);
    } else {
        *minor_status = NSM_M_MSG_TYPE;
        major = NSM_E_AUTH;
    }
    zelta_release_decoded(reply);
    return major;
}

nsm_error_code nsm_free_buffer(uint32_t* minor_status, NSM_BUFFER_U* buffer) {
    nsm_error_code bad = 0;
    const char* what = nullptr;
    if (!minor_status) {
        bad = NSM_E_ARGUMENT;
        what = "minor_status points to NULL";
    }
    if (!buffer) {
        bad = NSM_E_NO_BUFFER;
        what = "pointer to buffer was not specified";
    }
    if (bad) {
        TraceUtil(5, __LINE__, "nsmfree", 0, static_cast<int>(bad), "%s.\n", what);
        return bad;
    }
    *minor_status = 0;
    auto release = [](char**& records, uint16_t& count) {
        if (records)
            for (uint16_t i = 0; i < count; ++i) free(records[i]);
        free(records);
        records = nullptr;
        count = 0;
    };
    release(buffer->dlok_info.pprapps_record, buffer->dlok_info.usrapps_counter);
    release(buffer->dlok_info.pprusers_record, buffer->dlok_info.usrusers_counter);
    return 0;
}
