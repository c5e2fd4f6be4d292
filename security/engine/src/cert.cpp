// Certificates from the authentication server: a pair of tickets that gives
// both parties of an exchange the same new session key. One request and one
// reply each, through the authentication-server agent.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"

namespace {

using zelta_internal::newRecord;
using zelta_internal::wipeData;

// A party is named by its ticket for the server when the session has one.
zelta_error_code nameParty(const zelta_ticket* tgt, zelta_principal name, zelta_ticket** ticketOut,
                           zelta_principal* nameOut) {
    return tgt ? zelta_copy_ticket(tgt, ticketOut) : zelta_copy_principal(name, nameOut);
}

struct Texts {
    const char* module;
    const char* compose;
    const char* encode;
    const char* send;
    const char* decode;
    const char* read;
    const char* error;
    const char* other;
};

// Runs one certificate exchange: encode, send, decode, and hand the reply to
// `read` when its type is one of `expected`.
template <class Read>
zelta_error_code exchange(zelta_pointer request, zelta_msgtype requestType,
                          const zelta_msgtype* expected, int expectedCount, zelta_error_code otherType,
                          const Texts& t, Read read) {
    zelta_data encoded = {0, nullptr};
    zelta_error_code rc = encode(request, &encoded, requestType);
    xfree_message(request);
    if (rc) {
        TraceUtil(5, __LINE__, t.module, 0, rc, "%s", t.encode);
        return rc;
    }
    unsigned char* replyBytes = nullptr;
    int replyLength = 0;
    rc = app_AS_request(reinterpret_cast<unsigned char*>(encoded.data),
                        static_cast<int>(encoded.length), &replyBytes, &replyLength);
    free(encoded.data);
    if (rc) {
        TraceUtil(5, __LINE__, t.module, 0, rc, "%s", t.send);
        return rc;
    }
    zelta_data replyData = {static_cast<uint32_t>(replyLength), reinterpret_cast<char*>(replyBytes)};
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    rc = decode(&replyData, &reply, &type);
    free(replyBytes);
    if (rc) {
        TraceUtil(5, __LINE__, t.module, 0, rc, "%s", t.decode);
        return rc;
    }
    for (int i = 0; i < expectedCount; ++i) {
        if (type != expected[i]) continue;
        rc = read(reply);
        if (rc) TraceUtil(5, __LINE__, t.module, 0, rc, "%s", t.read);
        zelta_release_decoded(reply);
        return rc;
    }
    if (type == ZELTA_AUTH_ERROR) {
        rc = static_cast<zelta_auth_error*>(reply)->error_code;
        TraceUtil(5, __LINE__, t.module, 0, rc, "%s", t.error);
        xfree_message(reply);
        return rc;
    }
    TraceUtil(5, __LINE__, t.module, 0, otherType, "%s", t.other);
    zelta_release_decoded(reply);
    return otherType;
}

// Takes the ticket for the initiator of a certificate into the session.
zelta_error_code openInitiatorTicket(zelta_scb* s, const zelta_ticket* ticket) {
    if (!ticket) return GXQ_E_TKT_TOKEN;
    zelta_keyblock key = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc =
        check_and_read_ticket(ticket, nullptr, s->responder, &s->inonce, &s->mkey, &key, &ends);
    if (rc) return rc;
    xfree_keyblock_contents(&s->skey);
    s->skey = key;
    s->skey_expir_time = ends;
    return 0;
}

zelta_error_code keepTicketForResponder(zelta_scb* s, const zelta_ticket* ticket) {
    zelta_ticket* copy = nullptr;
    zelta_error_code rc = zelta_copy_ticket(ticket, &copy);
    if (rc) return rc;
    xfree_ticket(s->tkt_for_resp);
    s->tkt_for_resp = copy;
    zelta_creds stored = {s->skey, s->responder, s->tkt_for_resp};
    return zelta_fcc_store_creds(s->cache, &stored);
}

}  // namespace

void zelta_release_decoded(zelta_pointer record) {
    if (record) zelta_release_record(record, *static_cast<zelta_msgtype*>(record));
}

// ---- requests -------------------------------------------------------------------------------

zelta_error_code compose_req_asab_cert(const zelta_scb* s, zelta_req_asab_cert** record) {
    *record = nullptr;
    zelta_req_asab_cert* r = newRecord<zelta_req_asab_cert>(ZELTA_REQ_ASAB_CERT);
    if (!r) {
        TraceUtil(5, __LINE__, "gtasabc", 0, GXQ_E_NOMEM, "compose_req_asab_cert: malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = nameParty(s->itgt, s->initiator, &r->iticket_for_as, &r->initiator);
    if (!rc) rc = nameParty(s->rtgt, s->responder, &r->rticket_for_as, &r->responder);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (!rc) rc = zelta_copy_data_contents(&s->rnonce, &r->rnonce);
    if (!rc) rc = zelta_copy_data_contents(&s->token, &r->auth_token);
    if (rc) {
        TraceUtil(5, __LINE__, "gtasabc", 0, rc, "compose_req_asab_cert: error\n");
        xfree_req_asab_cert(r);
        return rc;
    }
    r->itimes = s->itimes;
    r->rtimes = s->rtimes;
    *record = r;
    return 0;
}

zelta_error_code compose_req_timed_cert(const zelta_scb* s, const zelta_data* datain,
                                        zelta_req_timed_cert** record) {
    *record = nullptr;
    zelta_req_timed_cert* r = newRecord<zelta_req_timed_cert>(ZELTA_REQ_TIMED_CERT);
    if (!r) {
        TraceUtil(5, __LINE__, "gttimed", 0, GXQ_E_NOMEM, "compose_req_timed_cert malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = nameParty(s->itgt, s->initiator, &r->iticket_for_as, &r->initiator);
    if (!rc) rc = zelta_copy_principal(s->responder, &r->responder);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (!rc && datain) rc = zelta_copy_data_contents(datain, &r->datain);
    if (rc) {
        TraceUtil(5, __LINE__, "gttimed", 0, rc, "compose_req_timed: error\n");
        xfree_req_timed_cert(r);
        return rc;
    }
    r->itimes = s->itimes;
    *record = r;
    return 0;
}

zelta_error_code compose_req_abas_cert(const zelta_scb* s, zelta_req_abas_cert** record) {
    *record = nullptr;
    zelta_req_abas_cert* r = newRecord<zelta_req_abas_cert>(ZELTA_REQ_ABAS_CERT);
    if (!r) {
        TraceUtil(5, __LINE__, "gtabasc", 0, GXQ_E_NOMEM, "compose_req_abas_cert malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = nameParty(s->itgt, s->initiator, &r->iticket_for_as, &r->initiator);
    if (!rc) rc = nameParty(s->rtgt, s->responder, &r->rticket_for_as, &r->responder);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (!rc) rc = zelta_copy_data_contents(&s->rnonce, &r->rnonce);
    if (rc) {
        TraceUtil(5, __LINE__, "gtabasc", 0, rc, "compose_req_abas_cert error\n");
        xfree_req_abas_cert(r);
        return rc;
    }
    r->itimes = s->itimes;
    r->rtimes = s->rtimes;
    *record = r;
    return 0;
}

// ---- readers ------------------------------------------------------------------------------------

zelta_error_code read_rep_asab_cert(zelta_scb* s, const zelta_rep_asab_cert* reply) {
    zelta_error_code rc = openInitiatorTicket(s, reply->ticket_for_initiator);
    if (rc) {
        TraceUtil(5, __LINE__, "gtasabc", 0, rc, "read_rep_asab_cert: check and read ticket error\n");
        return rc;
    }
    zelta_data token = {0, nullptr}, replyToken = {0, nullptr};
    const zelta_keyblock* key = reply->tp == ZELTA_REP_ASAB_CERT2 ? &s->skey : &s->mkey;
    rc = mk_auth_token(&s->inonce, &s->rnonce, s->responder, &token, &replyToken, key, 0, 0);
    if (rc) {
        TraceUtil(5, __LINE__, "gtasabc", 0, rc, "read_rep_asab_cert: mk_auth_token error\n");
        return rc;
    }
    const bool same = zelta_data_compare(&token, &reply->auth_token);
    wipeData(&token);
    wipeData(&replyToken);
    if (!same) return GXQ_E_ASAB_TOKEN;
    wipeData(&s->token);
    wipeData(&s->reply_token);
    if ((rc = keepTicketForResponder(s, reply->ticket_for_responder)))
        TraceUtil(5, __LINE__, "gtasabc", 0, rc, "read_rep_asab_cert: error\n");
    return rc;
}

zelta_error_code read_rep_timed_cert(zelta_scb* s, const zelta_rep_timed_cert* reply) {
    zelta_error_code rc = openInitiatorTicket(s, reply->ticket_for_initiator);
    if (rc) {
        TraceUtil(5, __LINE__, "gttimed", 0, rc, "rep_timed_cert: chk&rdticket error\n");
        return rc;
    }
    if ((rc = keepTicketForResponder(s, reply->ticket_for_responder)))
        TraceUtil(5, __LINE__, "gttimed", 0, rc, "rep_timed_cert: error\n");
    return rc;
}

zelta_error_code read_rep_abas_cert(zelta_scb* s, const zelta_rep_abas_cert* reply) {
    zelta_keyblock key = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc = GXQ_E_TKT_TOKEN;
    if (reply->ticket_for_responder) {
        rc = check_and_read_ticket(reply->ticket_for_responder, nullptr, s->initiator, &s->rnonce,
                                   &s->mkey, &key, &ends);
        if (rc == GXQ_E_TKT_AUTHENTICATOR && s->oldmkey.length && s->oldmkey.contents)
            rc = check_and_read_ticket(reply->ticket_for_responder, nullptr, s->initiator,
                                       &s->rnonce, &s->oldmkey, &key, &ends);
    }
    if (rc) {
        TraceUtil(5, __LINE__, "gtabasc", 0, rc, "read_rep_abas_cert: error\n");
        return rc;
    }
    xfree_keyblock_contents(&s->skey);
    s->skey = key;
    s->skey_expir_time = ends;
    zelta_ticket *forInit = nullptr, *forResp = nullptr;
    rc = zelta_copy_ticket(reply->ticket_for_initiator, &forInit);
    if (!rc) rc = zelta_copy_ticket(reply->ticket_for_responder, &forResp);
    if (rc) {
        xfree_ticket(forInit);
        TraceUtil(5, __LINE__, "gtabasc", 0, rc, "read_rep_abas_cert: error\n");
        return rc;
    }
    xfree_ticket(s->tkt_for_init);
    xfree_ticket(s->tkt_for_resp);
    s->tkt_for_init = forInit;
    s->tkt_for_resp = forResp;
    return 0;
}

// ---- exchanges --------------------------------------------------------------------------------

zelta_error_code get_asab_cert(zelta_scb* s) {
    if (!scan_long(GXQ_CFG_CONNTOAS)) return GXQ_E_NO_CONNTOAS;
    zelta_req_asab_cert* req = nullptr;
    zelta_error_code rc = compose_req_asab_cert(s, &req);
    if (rc) {
        TraceUtil(5, __LINE__, "gtasabc", 0, rc, "get_asab_cert: compose_req_asab_cert error\n");
        return rc;
    }
    static const Texts t = {"gtasabc",
                            nullptr,
                            "get_asab_cert: encode error\n",
                            "get_asab_cert: as send error\n",
                            "get_asab_cert: decode error\n",
                            "get_asab_cert: REP_ASAB_CERT error\n",
                            "get_asab_cert: AUTH_ERROR error\n",
                            "get_asab_cert: wrong message type\n"};
    const zelta_msgtype expected[] = {ZELTA_REP_ASAB_CERT, ZELTA_REP_ASAB_CERT2};
    return exchange(req, ZELTA_REQ_ASAB_CERT, expected, 2, GXQ_E_ASAB_CERT_TYPE, t,
                    [s](zelta_pointer r) {
                        return read_rep_asab_cert(s, static_cast<zelta_rep_asab_cert*>(r));
                    });
}

zelta_error_code get_timed_cert(zelta_scb* s, const zelta_data* datain, zelta_data* dataout) {
    if (dataout) {
        dataout->length = 0;
        dataout->data = nullptr;
    }
    if (!scan_long(GXQ_CFG_CONNTOAS)) return GXQ_E_NO_CONNTOAS;
    zelta_req_timed_cert* req = nullptr;
    zelta_error_code rc = compose_req_timed_cert(s, datain, &req);
    if (rc) {
        TraceUtil(5, __LINE__, "gttimed", 0, rc, "get_timed_cert: compose_req_timed_cert error\n");
        return rc;
    }
    static const Texts t = {"gttimed",
                            nullptr,
                            "get_timed_cert: encode error\n",
                            "get_timed_cert: send_to_as error\n",
                            "get_timed_cert: decode error\n",
                            "get_timed_cert:REP_TIMED_CERT error\n",
                            "get_timed_cert:AUTH_ERROR error\n",
                            "get_timed_cert:AS_REP_NO_REP_TIMED_CERT\n"};
    const zelta_msgtype expected[] = {ZELTA_REP_TIMED_CERT};
    return exchange(req, ZELTA_REQ_TIMED_CERT, expected, 1, GXQ_E_TIMED_CERT_TYPE, t,
                    [s, dataout](zelta_pointer r) {
                        auto* rep = static_cast<zelta_rep_timed_cert*>(r);
                        zelta_error_code code = read_rep_timed_cert(s, rep);
                        if (!code && dataout && rep->dataout.length)
                            code = zelta_copy_data_contents(&rep->dataout, dataout);
                        return code;
                    });
}

zelta_error_code get_abas_cert(zelta_scb* s) {
    if (!scan_long(GXQ_CFG_CONNTOAS)) return GXQ_E_NO_CONNTOAS;
    zelta_req_abas_cert* req = nullptr;
    zelta_error_code rc = compose_req_abas_cert(s, &req);
    if (rc) {
        TraceUtil(5, __LINE__, "gtabasc", 0, rc, "get_abas_cert: compose_req_abas_cert error\n");
        return rc;
    }
    static const Texts t = {"gtabasc",
                            nullptr,
                            "get_abas_cert: encode error\n",
                            "get_abas_cert: as error\n",
                            "get_abas_cert: decode error\n",
                            "get_abas_cert: read_rep_abas_cert error\n",
                            "get_abas_cert: auth_error\n",
                            "get_abas_cert: unknown message\n"};
    const zelta_msgtype expected[] = {ZELTA_REP_ABAS_CERT};
    return exchange(req, ZELTA_REQ_ABAS_CERT, expected, 1, GXQ_E_ABAS_CERT_TYPE, t,
                    [s](zelta_pointer r) {
                        return read_rep_abas_cert(s, static_cast<zelta_rep_abas_cert*>(r));
                    });
}
