// The responder's side of an authentication exchange: reading the request,
// establishing the session key and proving it in the reply, then reading the
// initiator's confirmation.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"
#include "responder.h"

namespace {

using zelta_internal::newRecord;
using zelta_internal::replaceData;
using zelta_internal::wipeData;

const char* kReq = "rdareq";
const char* kCnf = "rdacnf";

// The initiator named by a request: its ticket's third party, else its name
// (none: `unnamed`). A session that already knows its initiator accepts no other.
zelta_error_code takeInitiator(zelta_scb* s, const zelta_ticket* ticket, zelta_principal name,
                               zelta_error_code unnamed = GXQ_E_INITIATOR_MISMATCH) {
    zelta_principal who = ticket ? ticket->third_party : name;
    if (!who) return unnamed;
    if (s->initiator) return zelta_principal_compare(s->initiator, who) ? 0 : GXQ_E_INITIATOR_MISMATCH;
    return zelta_copy_principal(who, &s->initiator);
}

// Opens a ticket sealed for this responder, with the previous master key as
// a second chance when the master key changed since the ticket was made.
zelta_error_code keyFromTicket(zelta_scb* s, const zelta_ticket* ticket) {
    zelta_keyblock key = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc = check_and_read_ticket(ticket, nullptr, s->initiator, nullptr, &s->mkey,
                                                &key, &ends);
    if (rc == GXQ_E_TKT_AUTHENTICATOR && s->oldmkey.length && s->oldmkey.contents)
        rc = check_and_read_ticket(ticket, nullptr, s->initiator, nullptr, &s->oldmkey, &key, &ends);
    if (rc) return rc;
    xfree_keyblock_contents(&s->skey);
    s->skey = key;
    s->skey_expir_time = ends;
    return 0;
}

zelta_error_code keyFromCache(zelta_scb* s) {
    xfree_keyblock_contents(&s->skey);
    xfree_ticket(s->tkt_for_init);
    s->tkt_for_init = nullptr;
    return zelta_fcc_retrieve_simple(s->cache, s->initiator, nullptr, &s->skey, &s->tkt_for_init,
                                     &s->skey_expir_time);
}

zelta_error_code makeToken(zelta_scb* s, const zelta_keyblock* key, int32_t time_req,
                           int32_t time_rec) {
    wipeData(&s->token);
    wipeData(&s->reply_token);
    return mk_auth_token(&s->inonce, &s->rnonce, s->responder, &s->token, &s->reply_token, key,
                         time_req, time_rec);
}

uint32_t offered(zelta_flags requestFlags) {
    return static_cast<uint32_t>(ZELTA_FLAG_CONF) & static_cast<uint32_t>(requestFlags);
}

template <class T>
zelta_error_code fillReply(const zelta_scb* s, T* r) {
    zelta_error_code rc = zelta_copy_data_contents(&s->rnonce, &r->rnonce);
    if (!rc) rc = zelta_copy_data_contents(&s->token, &r->auth_token);
    return rc;
}

}  // namespace

// ---- replies ---------------------------------------------------------------------------------

zelta_error_code compose_rep_2pp_auth(const zelta_scb* s, zelta_rep_2pp_auth** record) {
    *record = nullptr;
    zelta_rep_2pp_auth* r = newRecord<zelta_rep_2pp_auth>(ZELTA_REP_2PP_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_req_2pp_auth: malloc error \n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = fillReply(s, r);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_2pp_auth: error\n");
        xfree_rep_2pp(r);
        return rc;
    }
    *record = r;
    return 0;
}

zelta_error_code compose_rep_abas_auth(const zelta_scb* s, zelta_rep_abas_auth** record) {
    *record = nullptr;
    zelta_rep_abas_auth* r = newRecord<zelta_rep_abas_auth>(ZELTA_REP_ABAS_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_rep_abas_auth:malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = fillReply(s, r);
    if (!rc) rc = zelta_copy_ticket(s->tkt_for_init, &r->ticket_for_initiator);
    if (!rc) rc = zelta_copy_ticket(s->tkt_for_resp, &r->ticket_for_responder);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_abas_auth: error\n");
        xfree_rep_abas(r);
        return rc;
    }
    *record = r;
    return 0;
}

zelta_error_code compose_rep_asab_auth(const zelta_scb* s, zelta_rep_asab_auth** record) {
    *record = nullptr;
    zelta_rep_asab_auth* r = newRecord<zelta_rep_asab_auth>(ZELTA_REP_ASAB_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_rep_asab_auth:malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = fillReply(s, r);
    if (!rc) rc = zelta_copy_ticket(s->rtgt, &r->ticket_for_as);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_asab_auth: error\n");
        xfree_rep_asab(r);
        return rc;
    }
    r->rtimes = s->rtimes;
    *record = r;
    return 0;
}

zelta_error_code compose_rep_tmac_auth(const zelta_scb* s, zelta_rep_tmac_auth** record) {
    *record = nullptr;
    zelta_rep_tmac_auth* r = newRecord<zelta_rep_tmac_auth>(ZELTA_REP_TMAC_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_rep_tmac_auth:malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = fillReply(s, r);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_tmac_auth: error\n");
        xfree_rep_tmac(r);
        return rc;
    }
    *record = r;
    return 0;
}

// ---- request readers -----------------------------------------------------------------------------

zelta_error_code rd_req_2pp(zelta_scb* s, const zelta_req_2pp_auth* req, zelta_pointer* reply) {
    zelta_error_code rc = takeInitiator(s, req->ticket_for_responder, req->initiator);
    if (rc == GXQ_E_INITIATOR_MISMATCH) return rc;
    if (!rc) rc = replaceData(&s->inonce, &req->inonce);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: error\n");
        return rc;
    }
    if (req->ticket_for_responder) {
        if ((rc = keyFromTicket(s, req->ticket_for_responder))) {
            TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: check&rdticket error\n");
            return rc;
        }
    } else if ((rc = keyFromCache(s))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: error\n");
        return rc;
    }
    zelta_timestamp granted = 0;
    if ((rc = get_time_rec(&s->skey_expir_time, req->time_req, &granted))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: get_time_rec error\n");
        return rc;
    }
    if ((rc = makeToken(s, &s->skey, req->time_req, granted))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: mk_auth_token error\n");
        return rc;
    }
    zelta_rep_2pp_auth* r = nullptr;
    if ((rc = compose_rep_2pp_auth(s, &r))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_2pp: error\n");
        return rc;
    }
    r->time_req = req->time_req;
    r->time_rec = granted;
    s->SessionFlags = offered(req->flags);
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    s->state = ZELTA_STATE_REP_2PP;
    *reply = r;
    return 0;
}

zelta_error_code zelta_internal::takeThreePartyRequest(zelta_scb* s, const zelta_req_3pp_auth* req,
                                                      zelta_error_code unnamed, const char* module,
                                                      const char* caller) {
    zelta_error_code rc = takeInitiator(s, req->ticket_for_as, req->initiator, unnamed);
    if (rc == GXQ_E_INITIATOR_MISMATCH || rc == unnamed) return rc;
    if (!rc) rc = replaceData(&s->inonce, &req->inonce);
    s->itimes = req->itimes;
    if (!rc) {
        zelta_ticket* copy = nullptr;
        if (!(rc = zelta_copy_ticket(req->ticket_for_as, &copy))) {
            xfree_ticket(s->itgt);
            s->itgt = copy;
        }
    }
    if (rc) TraceUtil(5, __LINE__, module, 0, rc, "%s: error\n", caller);
    return rc;
}

zelta_error_code zelta_internal::replyAbas(zelta_scb* s, const zelta_req_3pp_auth* req,
                                          const char* module, zelta_pointer* reply) {
    zelta_timestamp granted = 0;
    zelta_error_code rc = get_time_rec(&s->skey_expir_time, req->time_req, &granted);
    if (rc) {
        TraceUtil(5, __LINE__, module, 0, rc, "rd_req_3pp: get_time_rec error\n");
        return rc;
    }
    if ((rc = makeToken(s, &s->skey, req->time_req, granted))) {
        TraceUtil(5, __LINE__, module, 0, rc, "rd_req_3pp: ABAS mk_auth_token err\n");
        return rc;
    }
    zelta_rep_abas_auth* r = nullptr;
    if ((rc = compose_rep_abas_auth(s, &r))) {
        TraceUtil(5, __LINE__, module, 0, rc, "rd_req_3pp: error\n");
        return rc;
    }
    r->time_req = req->time_req;
    r->time_rec = granted;
    s->SessionFlags = offered(req->flags);
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    s->state = ZELTA_STATE_REP_ABAS;
    *reply = r;
    return 0;
}

zelta_error_code rd_req_3pp(zelta_scb* s, const zelta_req_3pp_auth* req, zelta_pointer* reply) {
    zelta_error_code rc = zelta_internal::takeThreePartyRequest(
        s, req, GXQ_E_INITIATOR_MISMATCH, kReq, "rd_req_3pp");
    if (rc) return rc;
    if (scan_long(GXQ_CFG_CONNTOAS)) {
        if ((rc = get_abas_cert(s))) {
            TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_3pp: error\n");
            return rc;
        }
        return zelta_internal::replyAbas(s, req, kReq, reply);
    }
    // The key reaches this side only with the confirmation; prove the master key meanwhile.
    if ((rc = makeToken(s, &s->mkey, 0, 0))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_3pp: ASAB mk_auth_token err\n");
        return rc;
    }
    zelta_rep_asab_auth* r = nullptr;
    if ((rc = compose_rep_asab_auth(s, &r))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_3pp: error\n");
        return rc;
    }
    r->time_req = req->time_req;
    s->SessionFlags = offered(req->flags);
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    s->state = ZELTA_STATE_REP_ASAB;
    *reply = r;
    return 0;
}

zelta_error_code rd_req_tmac(zelta_scb* s, const zelta_req_tmac_auth* req, zelta_pointer* reply) {
    if (s->rtgt) return GXQ_E_TMAC_REFUSED;
    if (!req->ticket_for_responder) return GXQ_E_TKT_TOKEN;
    zelta_error_code rc = takeInitiator(s, req->ticket_for_responder, nullptr);
    if (rc == GXQ_E_INITIATOR_MISMATCH) return rc;
    if (!rc) rc = replaceData(&s->inonce, &req->inonce);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_tmac: error\n");
        return rc;
    }
    if ((rc = keyFromTicket(s, req->ticket_for_responder))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_tmac: check&rdticket err\n");
        return rc;
    }
    zelta_timestamp granted = 0;
    if ((rc = get_time_rec(&s->skey_expir_time, req->time_req, &granted))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_tmac: get_time_rec error\n");
        return rc;
    }
    if ((rc = makeToken(s, &s->skey, req->time_req, granted))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_tmac: mk_auth_token err\n");
        return rc;
    }
    zelta_rep_tmac_auth* r = nullptr;
    if ((rc = compose_rep_tmac_auth(s, &r))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_tmac: error\n");
        return rc;
    }
    r->time_req = req->time_req;
    r->time_rec = granted;
    s->SessionFlags = offered(req->flags);
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    s->state = ZELTA_STATE_REP_TMAC;
    *reply = r;
    return 0;
}

zelta_error_code rd_req_ow(zelta_scb* s, const zelta_req_ow_auth* req) {
    if (s->rtgt) return GXQ_E_OW_REFUSED;
    zelta_error_code rc = takeInitiator(s, req->ticket_for_responder, req->initiator);
    if (rc == GXQ_E_INITIATOR_MISMATCH) return rc;
    if (!rc) rc = replaceData(&s->inonce, &req->inonce);
    if (!rc) rc = check_us_time(req->sec_time, req->usec_time);
    if (!rc) rc = req->ticket_for_responder ? keyFromTicket(s, req->ticket_for_responder) : keyFromCache(s);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_ow: error\n");
        return rc;
    }
    // Both sides stand the request's time stamp in for the responder's nonce.
    wipeData(&s->rnonce);
    if ((rc = zelta_ow_nonce(req->sec_time, req->usec_time, &s->rnonce)) ||
        (rc = makeToken(s, &s->skey, req->time_req, req->time_rec))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_req_ow: mk_auth_token err\n");
        wipeData(&s->rnonce);
        return rc;
    }
    if (!zelta_data_compare(&s->token, &req->auth_token)) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_OW_TOKEN, "rd_req_ow: compare_data mismatch\n");
        wipeData(&s->rnonce);
        return GXQ_E_OW_TOKEN;
    }
    if (req->time_rec > 0) s->skey_expir_time = req->time_rec;
    s->SessionFlags = offered(req->flags);
    return 0;
}

zelta_error_code rd_auth_req(const char* local_name, zelta_principal* initiator,
                             zelta_pointer request, zelta_pointer* reply, zelta_scb** block) {
    *initiator = nullptr;
    *reply = nullptr;
    *block = nullptr;
    zelta_scb* s = nullptr;
    zelta_error_code rc = scb_create(local_name, nullptr, ZELTA_ROLE_RESPONDER, &s);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_auth_req:unable to create scb\n");
        return rc;
    }
    const zelta_msgtype type = request ? *static_cast<zelta_msgtype*>(request) : 0;
    zelta_pointer r = nullptr;
    switch (type) {
        case ZELTA_REQ_2PP_AUTH:
            rc = rd_req_2pp(s, static_cast<zelta_req_2pp_auth*>(request), &r);
            break;
        case ZELTA_REQ_3PP_AUTH: {
            const char* hostas = scan_parm(GXQ_CFG_HOSTAS);
            if (hostas && access(hostas, F_OK) == 0)
                rc = rd_req_3pp(s, static_cast<zelta_req_3pp_auth*>(request), &r);
            else
                rc = rd_req_ZR_2pp(s, static_cast<zelta_req_3pp_auth*>(request), &r);
            break;
        }
        case ZELTA_REQ_TMAC_AUTH:
            rc = rd_req_tmac(s, static_cast<zelta_req_tmac_auth*>(request), &r);
            break;
        case ZELTA_REQ_OW_AUTH:
            rc = rd_req_ow(s, static_cast<zelta_req_ow_auth*>(request));
            break;
        default:
            rc = GXQ_E_NOT_REQUEST;
            break;
    }
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_auth_req:handling inmsg\n");
        xfree_message(r);
        scb_close(&s);
        return rc;
    }
    if ((rc = zelta_copy_principal(s->initiator, initiator))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "rd_auth_req:copy principal\n");
        xfree_message(r);
        scb_close(&s);
        return rc;
    }
    *block = s;
    if (type == ZELTA_REQ_OW_AUTH) return GXQ_R_ONE_WAY_ACCEPTED;
    *reply = r;
    return GXQ_R_MUTUAL_ACCEPTED;
}

// ---- confirmations -------------------------------------------------------------------------------

namespace {

zelta_error_code simpleCnf(zelta_scb* s, zelta_protocol_state state, const zelta_data* token,
                           zelta_flags flags) {
    if (s->state != state) return GXQ_E_CNF_STATE;
    if (!zelta_data_compare(&s->reply_token, token)) return GXQ_E_CNF_TOKEN;
    // The initiator may only narrow what this side offered, never widen it.
    s->SessionFlags &= static_cast<uint32_t>(flags);
    return 0;
}

}  // namespace

zelta_error_code rd_cnf_2pp(zelta_scb* s, const zelta_cnf_2pp_auth* c) {
    return simpleCnf(s, ZELTA_STATE_REP_2PP, &c->auth_token, c->flags);
}

zelta_error_code rd_cnf_abas(zelta_scb* s, const zelta_cnf_abas_auth* c) {
    return simpleCnf(s, ZELTA_STATE_REP_ABAS, &c->auth_token, c->flags);
}

zelta_error_code rd_cnf_tmac(zelta_scb* s, const zelta_cnf_tmac_auth* c) {
    return simpleCnf(s, ZELTA_STATE_REP_TMAC, &c->auth_token, c->flags);
}

zelta_error_code rd_cnf_asab(zelta_scb* s, const zelta_cnf_asab_auth* c) {
    if (s->state != ZELTA_STATE_REP_ASAB) return GXQ_E_CNF_STATE;
    if (!c->ticket_for_responder) return GXQ_E_TKT_TOKEN;
    zelta_keyblock key = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc = check_and_read_ticket(c->ticket_for_responder, nullptr, s->initiator,
                                                &s->rnonce, &s->mkey, &key, &ends);
    if (rc) return rc;
    xfree_keyblock_contents(&s->skey);
    s->skey = key;
    s->skey_expir_time = ends;
    if ((rc = makeToken(s, &s->skey, c->time_req, c->time_rec))) return rc;
    if (!zelta_data_compare(&s->reply_token, &c->auth_token)) return GXQ_E_CNF_TOKEN;
    if (c->time_req > 0 && c->time_rec > 0) s->skey_expir_time = c->time_rec;
    return 0;
}

zelta_error_code rd_auth_cnf(zelta_scb* s, zelta_pointer confirmation) {
    if (!s) return GXQ_E_NO_SESSION;
    const zelta_msgtype type = confirmation ? *static_cast<zelta_msgtype*>(confirmation) : 0;
    zelta_error_code rc = 0;
    switch (type) {
        case ZELTA_CNF_2PP_AUTH:
            if ((rc = rd_cnf_2pp(s, static_cast<zelta_cnf_2pp_auth*>(confirmation))))
                TraceUtil(5, __LINE__, kCnf, 0, rc, "rd_auth_cnf: CNF_2PP_AUTH\n");
            return rc;
        case ZELTA_CNF_ABAS_AUTH:
            if ((rc = rd_cnf_abas(s, static_cast<zelta_cnf_abas_auth*>(confirmation))))
                TraceUtil(5, __LINE__, kCnf, 0, rc, "rd_auth_cnf: CNF_ABAS_AUTH\n");
            return rc;
        case ZELTA_CNF_ASAB_AUTH:
            if ((rc = rd_cnf_asab(s, static_cast<zelta_cnf_asab_auth*>(confirmation))))
                TraceUtil(5, __LINE__, kCnf, 0, rc, "rd_auth_cnf: CNF_ASAB_AUTH\n");
            return rc;
        case ZELTA_CNF_TMAC_AUTH:
            if ((rc = rd_cnf_tmac(s, static_cast<zelta_cnf_tmac_auth*>(confirmation))))
                TraceUtil(5, __LINE__, kCnf, 0, rc, "rd_auth_cnf: CNF_TMAC_AUTH\n");
            return rc;
        default:
            TraceUtil(5, __LINE__, kCnf, 0, type, "rd_auth_cnf: invalid type=\n");
            return GXQ_E_NOT_CONFIRMATION;
    }
}
