// The initiator's side of an authentication exchange: choosing the exchange
// and building the request, then reading the responder's reply and building
// the confirmation that proves the initiator holds the session key too.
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
using zelta_internal::replaceData;
using zelta_internal::wipeData;

const char* kReq = "mkareq";
const char* kOw = "mkowreq";
const char* kRep = "rdarep";

}  // namespace

zelta_error_code zelta_ow_nonce(int32_t seconds, int32_t microseconds, zelta_data* out) {
    zelta_error_code rc = times2data(seconds, microseconds, out);
    return rc == GXQ_E_NOMEM_SHORT ? GXQ_E_NOMEM : rc;
}

// ---- requests -----------------------------------------------------------------------------

zelta_error_code compose_req_2pp_auth(const zelta_scb* s, zelta_req_2pp_auth** record) {
    *record = nullptr;
    zelta_req_2pp_auth* r = newRecord<zelta_req_2pp_auth>(ZELTA_REQ_2PP_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_req_2pp_auth: malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = s->tkt_for_resp ? zelta_copy_ticket(s->tkt_for_resp, &r->ticket_for_responder)
                                          : zelta_copy_principal(s->initiator, &r->initiator);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_2pp_auth: error\n");
        xfree_req_2pp(r);
        return rc;
    }
    *record = r;
    return 0;
}

zelta_error_code compose_req_3pp_auth(const zelta_scb* s, zelta_req_3pp_auth** record) {
    *record = nullptr;
    zelta_req_3pp_auth* r = newRecord<zelta_req_3pp_auth>(ZELTA_REQ_3PP_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_req_3pp_auth: malloc error \n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = s->itgt ? zelta_copy_ticket(s->itgt, &r->ticket_for_as)
                                  : zelta_copy_principal(s->initiator, &r->initiator);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_3pp_auth: error \n");
        xfree_req_3pp(r);
        return rc;
    }
    r->itimes = s->itimes;
    *record = r;
    return 0;
}

zelta_error_code compose_req_tmac_auth(const zelta_scb* s, zelta_req_tmac_auth** record) {
    *record = nullptr;
    zelta_req_tmac_auth* r = newRecord<zelta_req_tmac_auth>(ZELTA_REQ_TMAC_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kReq, 0, GXQ_E_NOMEM, "compose_req_tmac_auth: malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (!rc) rc = zelta_copy_ticket(s->tkt_for_resp, &r->ticket_for_responder);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "compose_req_tmac_auth error\n");
        xfree_req_tmac(r);
        return rc;
    }
    *record = r;
    return 0;
}

zelta_error_code compose_req_ow_auth(const zelta_scb* s, zelta_req_ow_auth** record) {
    *record = nullptr;
    zelta_req_ow_auth* r = newRecord<zelta_req_ow_auth>(ZELTA_REQ_OW_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kOw, 0, GXQ_E_NOMEM, "compose_req_ow_auth: malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = s->tkt_for_resp ? zelta_copy_ticket(s->tkt_for_resp, &r->ticket_for_responder)
                                          : zelta_copy_principal(s->initiator, &r->initiator);
    if (!rc) rc = zelta_copy_data_contents(&s->inonce, &r->inonce);
    if (!rc) rc = zelta_copy_data_contents(&s->token, &r->auth_token);
    if (rc) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "compose_req_ow_auth: error\n");
        xfree_req_ow(r);
        return rc;
    }
    *record = r;
    return 0;
}

zelta_error_code mk_req_2pp(zelta_scb* s, zelta_pointer* message, int32_t time_req) {
    *message = nullptr;
    zelta_req_2pp_auth* r = nullptr;
    zelta_error_code rc = compose_req_2pp_auth(s, &r);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_req_2pp: compose_req_2pp_auth error\n");
        return rc;
    }
    r->time_req = time_req;
    r->flags |= ZELTA_FLAG_CONF;
    s->state = ZELTA_STATE_SENT_2PP;
    *message = r;
    return 0;
}

zelta_error_code mk_req_3pp(zelta_scb* s, zelta_pointer* message, int32_t time_req) {
    *message = nullptr;
    zelta_req_3pp_auth* r = nullptr;
    zelta_error_code rc = compose_req_3pp_auth(s, &r);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_req_3pp: compose_req_3pp_auth error\n");
        return rc;
    }
    r->time_req = time_req;
    r->flags |= ZELTA_FLAG_CONF;
    s->state = ZELTA_STATE_SENT_3PP;
    *message = r;
    return 0;
}

zelta_error_code mk_req_tmac(zelta_scb* s, zelta_pointer* message, int32_t time_req) {
    *message = nullptr;
    zelta_error_code rc = get_timed_cert(s, nullptr, nullptr);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_req_tmac: get_timed_cert error\n");
        return rc;
    }
    zelta_req_tmac_auth* r = nullptr;
    if ((rc = compose_req_tmac_auth(s, &r))) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_req_tmac: compose_req_tmac_auth error\n");
        return rc;
    }
    r->time_req = time_req;
    r->flags |= ZELTA_FLAG_CONF;
    s->state = ZELTA_STATE_SENT_TMAC;
    *message = r;
    return 0;
}

zelta_error_code mk_auth_req(const char* local_name, zelta_principal responder,
                             zelta_pointer* message, zelta_scb** block, int32_t time_req) {
    *message = nullptr;
    *block = nullptr;
    if (!responder) return GXQ_E_NO_TARGET;
    zelta_scb* s = nullptr;
    zelta_error_code rc = scb_create(local_name, responder, ZELTA_ROLE_INITIATOR, &s);
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_ow_req:scb_create error\n");
        return rc;
    }
    rc = zelta_fcc_retrieve_simple(s->cache, s->responder, nullptr, &s->skey, &s->tkt_for_resp,
                                   &s->skey_expir_time);
    zelta_pointer m = nullptr;
    if (rc == 0) {
        rc = mk_req_2pp(s, &m, time_req);
    } else if (rc == GXQ_E_FCC_NO_CREDS) {
        rc = scan_long(GXQ_CFG_ASFIRST) ? mk_req_tmac(s, &m, time_req) : mk_req_3pp(s, &m, time_req);
    } else {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_auth_req:retrieve_simple error\n");
        scb_close(&s);
        return rc;
    }
    if (rc) {
        TraceUtil(5, __LINE__, kReq, 0, rc, "mk_auth_req: error\n");
        xfree_message(m);
        scb_close(&s);
        return rc;
    }
    *message = m;
    *block = s;
    return 0;
}

zelta_error_code mk_req_ow_2pp(zelta_scb* s, zelta_pointer* message, int32_t time_req) {
    *message = nullptr;
    int32_t sec = 0, usec = 0;
    zelta_error_code rc = get_us_time(&sec, &usec);
    if (rc) return rc;
    zelta_timestamp granted = 0;
    // A one-way session has no reply to agree on its end: it always gets one here.
    if ((rc = get_time_rec(&s->skey_expir_time, time_req, &granted))) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_req_ow_2pp: get_time_rec error\n");
        return rc;
    }
    // The time stamp stands in for the responder's nonce on both sides, here
    // and in the keys derived from the session later.
    wipeData(&s->rnonce);
    if ((rc = zelta_ow_nonce(sec, usec, &s->rnonce))) return rc;
    wipeData(&s->token);
    wipeData(&s->reply_token);
    rc = mk_auth_token(&s->inonce, &s->rnonce, s->responder, &s->token, &s->reply_token, &s->skey,
                       time_req, granted);
    if (rc) wipeData(&s->rnonce);
    if (rc) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_req_ow_2pp: mk_auth_token error\n");
        return rc;
    }
    zelta_req_ow_auth* r = nullptr;
    if ((rc = compose_req_ow_auth(s, &r))) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_req_ow_2pp: compose_req_ow_auth error\n");
        return rc;
    }
    r->sec_time = sec;
    r->usec_time = usec;
    r->time_req = time_req;
    r->time_rec = granted;
    r->flags |= ZELTA_FLAG_CONF;
    s->SessionFlags |= ZELTA_FLAG_CONF;
    *message = r;
    return 0;
}

zelta_error_code mk_ow_req(const char* local_name, zelta_principal responder,
                           zelta_pointer* message, zelta_scb** block, int32_t time_req) {
    *message = nullptr;
    *block = nullptr;
    if (!responder) return GXQ_E_NO_TARGET;
    zelta_scb* s = nullptr;
    zelta_error_code rc = scb_create(local_name, responder, ZELTA_ROLE_INITIATOR, &s);
    if (rc) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_ow_req:scb_create error\n");
        return rc;
    }
    rc = zelta_fcc_retrieve_simple(s->cache, s->responder, nullptr, &s->skey, &s->tkt_for_resp,
                                   &s->skey_expir_time);
    if (rc == GXQ_E_FCC_NO_CREDS) {
        if ((rc = get_timed_cert(s, nullptr, nullptr)))
            TraceUtil(5, __LINE__, kOw, 0, rc, "mk_ow_req: get_timed_cert error\n");
    } else if (rc) {
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_ow_req: retrieve simple other errors\n");
    }
    zelta_pointer m = nullptr;
    if (!rc && (rc = mk_req_ow_2pp(s, &m, time_req)))
        TraceUtil(5, __LINE__, kOw, 0, rc, "mk_ow_req: mk_req_ow_2pp error\n");
    if (rc) {
        scb_close(&s);
        return rc;
    }
    *message = m;
    *block = s;
    return 0;
}

// ---- replies and confirmations ----------------------------------------------------------------

namespace {

// Composes a confirmation that carries only the reply token and the flags.
template <class T>
zelta_error_code composeSimpleCnf(const zelta_scb* s, zelta_msgtype type, T** record,
                                  const char* nomem, const char* failed) {
    *record = nullptr;
    T* r = newRecord<T>(type);
    if (!r) {
        TraceUtil(5, __LINE__, kRep, 0, GXQ_E_NOMEM, "%s", nomem);
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = zelta_copy_data_contents(&s->reply_token, &r->auth_token);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "%s", failed);
        xfree_message(r);
        return rc;
    }
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    *record = r;
    return 0;
}

void agreeFlags(zelta_scb* s, zelta_flags peer) {
    s->SessionFlags |= ZELTA_FLAG_CONF;
    s->SessionFlags &= static_cast<uint32_t>(peer);
}

// The steps the two-party, ABAS and TMAC readers share once the session key is known.
zelta_error_code checkReplyToken(zelta_scb* s, const zelta_data* token, int32_t time_req,
                                 int32_t time_rec, const char* tokenTrace) {
    wipeData(&s->token);
    wipeData(&s->reply_token);
    zelta_error_code rc = mk_auth_token(&s->inonce, &s->rnonce, s->responder, &s->token,
                                        &s->reply_token, &s->skey, time_req, time_rec);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "%s", tokenTrace);
        return rc;
    }
    if (!zelta_data_compare(&s->token, token)) return GXQ_E_REP_TOKEN;
    if (time_rec > 0) s->skey_expir_time = time_rec;
    return 0;
}

}  // namespace

zelta_error_code compose_cnf_2pp_auth(const zelta_scb* s, zelta_cnf_2pp_auth** record) {
    return composeSimpleCnf(s, ZELTA_CNF_2PP_AUTH, record, "compose_cnf_2pp_auth malloc error\n",
                            "compose_cnf_2pp_auth error\n");
}

zelta_error_code compose_cnf_abas_auth(const zelta_scb* s, zelta_cnf_abas_auth** record) {
    return composeSimpleCnf(s, ZELTA_CNF_ABAS_AUTH, record, "compose_cnf_abas_auth: malloc error\n",
                            "compose_cnf_abas_auth: error\n");
}

zelta_error_code compose_cnf_tmac_auth(const zelta_scb* s, zelta_cnf_tmac_auth** record) {
    return composeSimpleCnf(s, ZELTA_CNF_TMAC_AUTH, record, "compose_cnf_tmac_auth: malloc error\n",
                            "compose_cnf_tmac_auth: error\n");
}

zelta_error_code compose_cnf_asab_auth(const zelta_scb* s, zelta_cnf_asab_auth** record) {
    *record = nullptr;
    zelta_cnf_asab_auth* r = newRecord<zelta_cnf_asab_auth>(ZELTA_CNF_ASAB_AUTH);
    if (!r) {
        TraceUtil(5, __LINE__, kRep, 0, GXQ_E_NOMEM, "compose_cnf_asab_auth: malloc error\n");
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = zelta_copy_data_contents(&s->reply_token, &r->auth_token);
    if (!rc) rc = zelta_copy_ticket(s->tkt_for_resp, &r->ticket_for_responder);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "compose_cnf_asab_auth: error\n");
        xfree_cnf_asab(r);
        return rc;
    }
    r->flags = static_cast<zelta_flags>(s->SessionFlags);
    *record = r;
    return 0;
}

zelta_error_code rd_rep_2pp(zelta_scb* s, const zelta_rep_2pp_auth* reply,
                            zelta_pointer* confirmation) {
    if (s->state != ZELTA_STATE_SENT_2PP) return GXQ_E_REP_STATE;
    zelta_error_code rc = replaceData(&s->rnonce, &reply->rnonce);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_2pp error\n");
        return rc;
    }
    if ((rc = checkReplyToken(s, &reply->auth_token, reply->time_req, reply->time_rec,
                              "mk_auth_token error\n")))
        return rc;
    agreeFlags(s, reply->flags);
    zelta_cnf_2pp_auth* c = nullptr;
    if ((rc = compose_cnf_2pp_auth(s, &c))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_2pp error\n");
        return rc;
    }
    *confirmation = c;
    return 0;
}

zelta_error_code rd_rep_abas(zelta_scb* s, const zelta_rep_abas_auth* reply,
                             zelta_pointer* confirmation) {
    if (s->state != ZELTA_STATE_SENT_3PP) return GXQ_E_REP_STATE;
    zelta_error_code rc = replaceData(&s->rnonce, &reply->rnonce);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_abas: error\n");
        return rc;
    }
    zelta_keyblock key = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    if (!reply->ticket_for_initiator) {
        rc = GXQ_E_TKT_TOKEN;
    } else {
        rc = check_and_read_ticket(reply->ticket_for_initiator, nullptr, s->responder, &s->inonce,
                                   &s->mkey, &key, &ends);
    }
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_abas:checkandreadticket err\n");
        return rc;
    }
    xfree_keyblock_contents(&s->skey);
    s->skey = key;
    s->skey_expir_time = ends;
    // Remember the key and the responder's ticket, so that the next request
    // to this responder is two-party.
    zelta_creds stored = {s->skey, s->responder, reply->ticket_for_responder};
    if ((rc = zelta_fcc_store_creds(s->cache, &stored))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_abas: error\n");
        return rc;
    }
    if ((rc = checkReplyToken(s, &reply->auth_token, reply->time_req, reply->time_rec,
                              "rd_rep_abas:mk_auth_token err\n")))
        return rc;
    agreeFlags(s, reply->flags);
    zelta_cnf_abas_auth* c = nullptr;
    if ((rc = compose_cnf_abas_auth(s, &c))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_abas: error\n");
        return rc;
    }
    *confirmation = c;
    return 0;
}

zelta_error_code rd_rep_asab(zelta_scb* s, const zelta_rep_asab_auth* reply,
                             zelta_pointer* confirmation) {
    if (s->state != ZELTA_STATE_SENT_3PP) return GXQ_E_REP_STATE;
    if (!scan_long(GXQ_CFG_CONNTOAS)) return GXQ_E_NO_CONNTOAS;
    s->rtimes = reply->rtimes;
    zelta_error_code rc = replaceData(&s->rnonce, &reply->rnonce);
    if (!rc) rc = replaceData(&s->token, &reply->auth_token);
    if (!rc) {
        zelta_ticket* copy = nullptr;
        rc = zelta_copy_ticket(reply->ticket_for_as, &copy);
        if (!rc) {
            xfree_ticket(s->rtgt);
            s->rtgt = copy;
        }
    }
    if (!rc) rc = get_asab_cert(s);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_asab: error\n");
        return rc;
    }
    zelta_timestamp granted = 0;
    if (reply->time_req > 0 && (rc = get_time_rec(&s->skey_expir_time, reply->time_req, &granted))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_asab: get_time_rec error\n");
        return rc;
    }
    wipeData(&s->token);
    wipeData(&s->reply_token);
    if ((rc = mk_auth_token(&s->inonce, &s->rnonce, s->responder, &s->token, &s->reply_token,
                            &s->skey, reply->time_req, granted))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_abas:mk_auth_token err\n");
        return rc;
    }
    agreeFlags(s, reply->flags);
    zelta_cnf_asab_auth* c = nullptr;
    if ((rc = compose_cnf_asab_auth(s, &c))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_asab: error\n");
        return rc;
    }
    c->time_req = reply->time_req;
    c->time_rec = granted;
    *confirmation = c;
    return 0;
}

zelta_error_code rd_rep_tmac(zelta_scb* s, const zelta_rep_tmac_auth* reply,
                             zelta_pointer* confirmation) {
    if (s->state != ZELTA_STATE_SENT_TMAC) return GXQ_E_REP_STATE;
    zelta_error_code rc = replaceData(&s->rnonce, &reply->rnonce);
    if (rc) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_tmac: error\n");
        return rc;
    }
    if ((rc = checkReplyToken(s, &reply->auth_token, reply->time_req, reply->time_rec,
                              "rd_rep_tmac:mk_auth_token err\n")))
        return rc;
    agreeFlags(s, reply->flags);
    zelta_cnf_tmac_auth* c = nullptr;
    if ((rc = compose_cnf_tmac_auth(s, &c))) {
        TraceUtil(5, __LINE__, kRep, 0, rc, "rd_rep_tmac: error\n");
        return rc;
    }
    *confirmation = c;
    return 0;
}

zelta_error_code rd_auth_rep(zelta_scb* s, zelta_pointer reply, zelta_pointer* confirmation) {
    *confirmation = nullptr;
    if (!s) return GXQ_E_NO_SESSION;
    if (!reply) return GXQ_E_NOT_REPLY;
    zelta_error_code rc = 0;
    switch (*static_cast<zelta_msgtype*>(reply)) {
        case ZELTA_REP_2PP_AUTH:
            if ((rc = rd_rep_2pp(s, static_cast<zelta_rep_2pp_auth*>(reply), confirmation)))
                TraceUtil(5, __LINE__, kRep, 0, rc, "rd_auth_rep: REP_2PP_AUTH error\n");
            return rc;
        case ZELTA_REP_ABAS_AUTH:
            if ((rc = rd_rep_abas(s, static_cast<zelta_rep_abas_auth*>(reply), confirmation)))
                TraceUtil(5, __LINE__, kRep, 0, rc, "rd_auth_rep: REP_ABAS_AUTH error\n");
            return rc;
        case ZELTA_REP_ASAB_AUTH:
            if ((rc = rd_rep_asab(s, static_cast<zelta_rep_asab_auth*>(reply), confirmation)))
                TraceUtil(5, __LINE__, kRep, 0, rc, "rd_auth_rep: REP_ASAB_AUTH error\n");
            return rc;
        case ZELTA_REP_TMAC_AUTH:
            if ((rc = rd_rep_tmac(s, static_cast<zelta_rep_tmac_auth*>(reply), confirmation)))
                TraceUtil(5, __LINE__, kRep, 0, rc, "rd_auth_rep: REP_TMAC_AUTH error\n");
            return rc;
        default:
            return GXQ_E_NOT_REPLY;
    }
}
