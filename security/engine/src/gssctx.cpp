// Security contexts (establishing them on both sides, ending them, their
// remaining time) and the protection of messages on an established context.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kIsc = "gssisc";
const char* kAsc = "gssasc";
const char* kCtx = "gssctx";
const char* kMsg = "gssmsg";

bool emptyToken(const gss_buffer_desc* t) { return !t || t->length == 0 || !t->value; }

zelta_data asData(const gss_buffer_desc* b) {
    return zelta_data{b->length, static_cast<char*>(b->value)};
}

void toBuffer(zelta_data* d, gss_buffer_t out) {
    out->length = d->length;
    out->value = d->data;
    d->length = 0;
    d->data = nullptr;
}

// The token a side sends in place of its next one when it fails.
void errorToken(zelta_error_code code, gss_buffer_t out) {
    zelta_auth_error e = {};
    e.tp = ZELTA_AUTH_ERROR;
    e.error_code = code;
    zelta_data d = {0, nullptr};
    encode(&e, &d, ZELTA_AUTH_ERROR);
    toBuffer(&d, out);
}

int32_t requestedLifetime(OM_uint32 time_req) {
    return time_req > static_cast<OM_uint32>(INT32_MAX) ? 0 : static_cast<int32_t>(time_req);
}

int establishedFlags(const zelta_scb* s) {
    return GSS_C_INTEG_FLAG | ((s->SessionFlags & ZELTA_FLAG_CONF) ? GSS_C_CONF_FLAG : 0);
}

zelta_principal sender(const zelta_scb* s) {
    return s->role == ZELTA_ROLE_INITIATOR ? s->initiator : s->responder;
}

zelta_principal peer(const zelta_scb* s) {
    return s->role == ZELTA_ROLE_INITIATOR ? s->responder : s->initiator;
}

// Expiry of the local credentials and of the context, before any message is
// made or read.
OM_uint32 commonChecks(OM_uint32* minor, const zelta_scb* s) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        return GSS_S_FAILURE;
    }
    if (s->mkey_expir_time != 0 && s->mkey_expir_time < now) return GSS_S_CREDENTIALS_EXPIRED;
    if (s->skey_expir_time != 0 && s->skey_expir_time < now) return GSS_S_CONTEXT_EXPIRED;
    return GSS_S_COMPLETE;
}

// The verdict of the integrity check as a major status.
OM_uint32 verdictStatus(OM_uint32* minor, zelta_error_code verdict, const char* routine) {
    switch (verdict) {
        case 0: return GSS_S_COMPLETE;
        case GXQ_E_SEQ_UNSEQ:
            TraceUtil(5, __LINE__, kMsg, 0, verdict, "%s: SEQ TOO BIG\n", routine);
            return GSS_S_UNSEQ_TOKEN;
        case GXQ_E_SEQ_DUPLICATE:
            TraceUtil(5, __LINE__, kMsg, 0, verdict, "%s: REPEAT LAST\n", routine);
            return GSS_S_DUPLICATE_TOKEN;
        case GXQ_E_SAFE_CHECKSUM:
            TraceUtil(5, __LINE__, kMsg, 0, verdict, "%s: BAD_TOKEN\n", routine);
            return GSS_S_BAD_SIG;
        case GXQ_E_SEQ_OLD:
        case GXQ_E_SEQ_SESSION:
            TraceUtil(5, __LINE__, kMsg, 0, verdict, "%s: OLDSESS or SEQ TOO SMALL\n", routine);
            return GSS_S_OLD_TOKEN;
        default:
            TraceUtil(5, __LINE__, kMsg, 0, verdict, "%s: Invalid return\n", routine);
            *minor = static_cast<OM_uint32>(verdict);
            return GSS_S_FAILURE;
    }
}

}  // namespace

// ---- establishing ------------------------------------------------------------------------------

OM_uint32 gss_init_sec_context(OM_uint32* minor, gss_cred_id_t claimant_cred,
                               gss_ctx_id_t* context, gss_name_t target_name, gss_OID,
                               int req_flags, OM_uint32 time_req,
                               gss_channel_bindings_t bindings, gss_buffer_t input_token,
                               gss_OID* actual_mech, gss_buffer_t output_token, int* ret_flags,
                               OM_uint32* time_rec) {
    if (bindings) return GSS_S_BAD_BINDINGS;
    if (!target_name) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_BAD_NAME;
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!minor || !actual_mech || !ret_flags || !output_token) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *minor = 0;
    *ret_flags = 0;
    output_token->length = 0;
    output_token->value = nullptr;

    if (!*context && emptyToken(input_token)) {
        const bool mutual = (req_flags & GSS_C_MUTUAL_FLAG) != 0;
        zelta_pointer request = nullptr;
        zelta_scb* s = nullptr;
        zelta_error_code rc =
            mutual ? mk_auth_req(claimant_cred, target_name, &request, &s, requestedLifetime(time_req))
                   : mk_ow_req(claimant_cred, target_name, &request, &s, requestedLifetime(time_req));
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kIsc, 0, rc,
                      mutual ? "gss_init_context: mk_auth_req error\n" : "gss_init_context: mk_ow_req error\n");
            return rc == GXQ_E_FCC_NOT_FOUND ? GSS_S_NO_CRED
                   : rc == GXQ_E_FCC_MAGIC   ? GSS_S_DEFECTIVE_CREDENTIAL
                                             : GSS_S_FAILURE;
        }
        zelta_data out = {0, nullptr};
        rc = encode(request, &out, *static_cast<zelta_msgtype*>(request));
        xfree_message(request);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kIsc, 0, rc, "gss_init_context: encoding auth. request\n");
            scb_close(&s);
            return GSS_S_FAILURE;
        }
        toBuffer(&out, output_token);
        *context = s;
        *actual_mech = get_zelta_mech();
        if (mutual) return GSS_S_CONTINUE_NEEDED;
        *ret_flags = req_flags | establishedFlags(s);
        if (time_rec) {
            OM_uint32 m = 0, major = gss_context_time(&m, s, time_rec);
            if (major != GSS_S_COMPLETE) {
                *minor = m;
                return GSS_S_FAILURE;
            }
        }
        return GSS_S_COMPLETE;
    }

    if (!*context) {
        errorToken(0, output_token);
        return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    }
    if (!input_token || emptyToken(input_token)) {
        scb_close(context);
        errorToken(0, output_token);
        return input_token ? GSS_S_CALL_BAD_STRUCTURE | GSS_S_DEFECTIVE_TOKEN
                           : GSS_S_CALL_INACCESSIBLE_READ;
    }
    zelta_data in = asData(input_token);
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &reply, &type);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kIsc, 0, rc, "gss_init_context: decoding auth. request\n");
        errorToken(rc, output_token);
        scb_close(context);
        return GSS_S_DEFECTIVE_TOKEN;
    }
    if (type == ZELTA_AUTH_ERROR) {
        *minor = static_cast<OM_uint32>(static_cast<zelta_auth_error*>(reply)->error_code);
        zelta_release_decoded(reply);
        scb_close(context);
        return GSS_S_FAILURE;
    }
    zelta_pointer cnf = nullptr;
    rc = rd_auth_rep(*context, reply, &cnf);
    zelta_release_decoded(reply);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kIsc, 0, rc, "gss_init_context: rd_auth_rep\n");
        errorToken(rc, output_token);
        scb_close(context);
        return rc == GXQ_E_TKT_THIRD_PARTY ? GSS_S_BAD_NAME : GSS_S_FAILURE;
    }
    zelta_data out = {0, nullptr};
    rc = encode(cnf, &out, *static_cast<zelta_msgtype*>(cnf));
    xfree_message(cnf);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kIsc, 0, rc, "gss_init_context: encoding auth. cnf\n");
        errorToken(rc, output_token);
        scb_close(context);
        return GSS_S_FAILURE;
    }
    toBuffer(&out, output_token);
    *actual_mech = get_zelta_mech();
    if (time_rec) {
        OM_uint32 m = 0, major = gss_context_time(&m, *context, time_rec);
        if (major != GSS_S_COMPLETE) {
            *minor = m;
            return GSS_S_FAILURE;
        }
    }
    *ret_flags = req_flags | establishedFlags(*context);
    return GSS_S_COMPLETE;
}

OM_uint32 gss_accept_sec_context(OM_uint32* minor, gss_ctx_id_t* context,
                                 gss_cred_id_t verifier_cred, gss_buffer_t input_token,
                                 gss_channel_bindings_t bindings, gss_name_t* src_name,
                                 gss_OID* mech_type, gss_buffer_t output_token, int* ret_flags,
                                 OM_uint32* time_rec, gss_cred_id_t*) {
    if (!minor || !ret_flags) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *minor = 0;
    *ret_flags = 0;
    if (output_token) {
        output_token->length = 0;
        output_token->value = nullptr;
    }
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!input_token) return GSS_S_CALL_INACCESSIBLE_READ;
    if (bindings) return GSS_S_BAD_BINDINGS;
    if (emptyToken(input_token)) return GSS_S_CALL_BAD_STRUCTURE | GSS_S_DEFECTIVE_TOKEN;
    if (src_name) *src_name = nullptr;

    // What the caller learns of an established context.
    auto complete = [&](zelta_scb* s, int flags) -> OM_uint32 {
        if (mech_type) *mech_type = get_zelta_mech();
        *ret_flags = flags | establishedFlags(s);
        if (src_name) {
            zelta_error_code rc = zelta_copy_principal(s->initiator, src_name);
            if (rc) {
                *minor = static_cast<OM_uint32>(rc);
                return GSS_S_FAILURE;
            }
        }
        if (time_rec) {
            OM_uint32 m = 0, major = gss_context_time(&m, s, time_rec);
            if (major != GSS_S_COMPLETE) {
                *minor = m;
                return GSS_S_FAILURE;
            }
        }
        return GSS_S_COMPLETE;
    };

    zelta_data in = asData(input_token);
    zelta_pointer record = nullptr;
    zelta_msgtype type = 0;
    if (*context) {
        zelta_error_code rc = decode(&in, &record, &type);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kAsc, 0, rc, "gss_accept: decoding auth cnf\n");
            scb_close(context);
            return GSS_S_DEFECTIVE_TOKEN;
        }
        if (type == ZELTA_AUTH_ERROR) {
            *minor = static_cast<OM_uint32>(static_cast<zelta_auth_error*>(record)->error_code);
            zelta_release_decoded(record);
            scb_close(context);
            return GSS_S_FAILURE;
        }
        rc = rd_auth_cnf(*context, record);
        zelta_release_decoded(record);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kAsc, 0, rc, "gss_accept: in rd_auth_cnf\n");
            scb_close(context);
            return GSS_S_FAILURE;
        }
        return complete(*context, GSS_C_MUTUAL_FLAG);
    }

    if (!mech_type || !output_token) return GSS_S_CALL_INACCESSIBLE_WRITE;
    zelta_error_code rc = decode(&in, &record, &type);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kAsc, 0, rc, "gss_accept_context: decoding auth reply\n");
        errorToken(rc, output_token);
        return GSS_S_DEFECTIVE_TOKEN;
    }
    zelta_principal initiator = nullptr;
    zelta_pointer reply = nullptr;
    zelta_scb* s = nullptr;
    rc = rd_auth_req(verifier_cred, &initiator, record, &reply, &s);
    zelta_release_decoded(record);
    xfree_princ(initiator);
    if (rc == GXQ_R_ONE_WAY_ACCEPTED) {
        *context = s;
        return complete(s, 0);
    }
    if (rc == GXQ_R_MUTUAL_ACCEPTED) {
        *context = s;
        zelta_data out = {0, nullptr};
        rc = encode(reply, &out, *static_cast<zelta_msgtype*>(reply));
        xfree_message(reply);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kAsc, 0, rc, "gss_accept_context: encoding auth reply\n");
            errorToken(rc, output_token);
            return GSS_S_FAILURE;
        }
        toBuffer(&out, output_token);
        *mech_type = get_zelta_mech();
        return GSS_S_CONTINUE_NEEDED;
    }
    *minor = static_cast<OM_uint32>(rc);
    TraceUtil(5, __LINE__, kAsc, 0, rc, "gss_accept: invalid auth_type\n");
    // A one-way initiator waits for nothing, so it gets no error token.
    if (type != ZELTA_REQ_OW_AUTH) errorToken(rc, output_token);
    return rc == GXQ_E_FCC_NOT_FOUND ? GSS_S_NO_CRED
           : rc == GXQ_E_FCC_MAGIC   ? GSS_S_DEFECTIVE_CREDENTIAL
                                     : GSS_S_FAILURE;
}

// ---- ending ----------------------------------------------------------------------------------------

OM_uint32 gss_delete_sec_context(OM_uint32* minor, gss_ctx_id_t* context, gss_buffer_t output_token) {
    if (!context || !*context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!minor || !output_token) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *minor = 0;
    output_token->length = 0;
    output_token->value = nullptr;
    zelta_delete_session* record = nullptr;
    zelta_error_code rc = compose_delete_session(*context, &record);
    OM_uint32 major = GSS_S_COMPLETE;
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kCtx, 0, rc, "gss_delete_context: compose_delete_sess err\n");
        major = GSS_S_FAILURE;
    } else {
        zelta_data out = {0, nullptr};
        rc = encode(record, &out, ZELTA_DELETE_SESSION);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kCtx, 0, rc, "gss_delete_context: encoding delete sess\n");
            free(out.data);
            major = GSS_S_FAILURE;
        } else {
            toBuffer(&out, output_token);
        }
    }
    xfree_delete_session(record);
    scb_close(context);
    return major;
}

OM_uint32 gss_process_context_token(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t token) {
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!minor || !token) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (emptyToken(token)) return GSS_S_CALL_BAD_STRUCTURE | GSS_S_DEFECTIVE_TOKEN;
    *minor = 0;
    zelta_data in = asData(token);
    zelta_pointer record = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &record, &type);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kCtx, 0, rc, "gss_process_context_token: decoding msg\n");
        return GSS_S_FAILURE;
    }
    if (type != ZELTA_DELETE_SESSION) {
        TraceUtil(5, __LINE__, kCtx, 0, 0, "gss_process_context_token: not DELETE SESSION\n");
        zelta_release_decoded(record);
        return GSS_S_FAILURE;
    }
    // The sender computed the token over its own name first, then ours.
    zelta_data first = {0, nullptr}, second = {0, nullptr};
    rc = princ2string(peer(context), &first);
    if (!rc) rc = princ2string(sender(context), &second);
    OM_uint32 major = GSS_S_COMPLETE;
    zelta_data computed = {0, nullptr}, reply = {0, nullptr};
    if (rc) {
        TraceUtil(5, __LINE__, kCtx, 0, rc, "gss_process_token: princ2string error\n");
    } else {
        zelta_data* names[3] = {&first, &second, nullptr};
        rc = mk_auth_token(&context->inonce, &context->rnonce, names, &computed, &reply,
                           &context->skey, 0, 0);
        if (rc) TraceUtil(5, __LINE__, kCtx, 0, rc, "gss_process_token: mk_auth_token error\n");
    }
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        major = GSS_S_FAILURE;
    } else if (!zelta_data_compare(&computed, &static_cast<zelta_delete_session*>(record)->token)) {
        major = GSS_S_DEFECTIVE_TOKEN;
    }
    free(first.data);
    free(second.data);
    free(computed.data);
    free(reply.data);
    zelta_release_decoded(record);
    // Only a delete token that proves the session key ends the context; anybody
    // can put bytes on the wire, and they must not tear down a live context.
    if (major == GSS_S_COMPLETE) scb_close(&context);
    return major;
}

OM_uint32 gss_context_time(OM_uint32* minor, gss_ctx_id_t context, OM_uint32* time_rec) {
    if (!minor || !time_rec) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    *minor = 0;
    *time_rec = 0;
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        return GSS_S_FAILURE;
    }
    if (context->mkey_expir_time != 0 && context->mkey_expir_time < now)
        return GSS_S_CREDENTIALS_EXPIRED;
    if (context->skey_expir_time != 0 && now >= context->skey_expir_time) return GSS_S_CONTEXT_EXPIRED;
    *time_rec = context->skey_expir_time == 0
                    ? GSS_C_INDEFINITE
                    : static_cast<OM_uint32>(context->skey_expir_time - now);
    return GSS_S_COMPLETE;
}

// ---- per-message protection ---------------------------------------------------------------------

OM_uint32 gss_sign(OM_uint32* minor, gss_ctx_id_t context, int qop_req, gss_buffer_t message,
                   gss_buffer_t token) {
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!message) return GSS_S_CALL_INACCESSIBLE_READ;
    if (!minor || !token) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (qop_req != 0) {
        *minor = GXQ_E_GSS_QOP;
        return GSS_S_FAILURE;
    }
    OM_uint32 major = commonChecks(minor, context);
    if (major != GSS_S_COMPLETE) return major;
    *minor = 0;
    token->length = 0;
    token->value = nullptr;
    zelta_signed_msg rec = {};
    rec.tp = ZELTA_SIGNED_MSG;
    zelta_data m = asData(message);
    zelta_error_code rc = zelta_copy_principal(sender(context), &rec.princ_name);
    if (!rc && (rc = zelta_make_safe(context, &m, &rec.message_token)))
        TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_sign: make_safe_error\n");
    if (!rc) {
        zelta_data out = {0, nullptr};
        if ((rc = encode(&rec, &out, ZELTA_SIGNED_MSG)))
            TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_sign: encoding sealed request\n");
        else
            toBuffer(&out, token);
    }
    xfree_signed_msg(&rec);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        return GSS_S_FAILURE;
    }
    return GSS_S_COMPLETE;
}

OM_uint32 gss_verify(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t message,
                     gss_buffer_t token, int* qop_state) {
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!message || !token) return GSS_S_CALL_INACCESSIBLE_READ;
    if (!minor || !qop_state) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (emptyToken(token)) return GSS_S_CALL_BAD_STRUCTURE | GSS_S_DEFECTIVE_TOKEN;
    *qop_state = 0;
    OM_uint32 major = commonChecks(minor, context);
    if (major != GSS_S_COMPLETE) return major;
    *minor = 0;
    zelta_data in = asData(token);
    zelta_pointer record = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &record, &type);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_sign: decoding signed request\n");
        return GSS_S_DEFECTIVE_TOKEN;
    }
    if (type != ZELTA_SIGNED_MSG) {
        major = GSS_S_DEFECTIVE_TOKEN;
    } else {
        zelta_signed_msg* rec = static_cast<zelta_signed_msg*>(record);
        if (!zelta_principal_compare(rec->princ_name, peer(context))) {
            *minor = GXQ_E_GSS_SENDER;
            major = GSS_S_BAD_SIG;
        } else {
            zelta_data m = asData(message);
            major = verdictStatus(minor, zelta_read_safe(context, &m, &rec->message_token),
                                  "gss_verify");
        }
    }
    zelta_release_decoded(record);
    return major;
}

OM_uint32 gss_seal(OM_uint32* minor, gss_ctx_id_t context, int conf_req, int qop_req,
                   gss_buffer_t input_message, int* conf_state, gss_buffer_t output_message) {
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!input_message) return GSS_S_CALL_INACCESSIBLE_READ;
    if (!minor || !output_message || !conf_state) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (qop_req != 0) {
        *minor = GXQ_E_GSS_QOP;
        return GSS_S_FAILURE;
    }
    *conf_state = 0;
    *minor = 0;
    OM_uint32 major = commonChecks(minor, context);
    if (major != GSS_S_COMPLETE) return major;
    output_message->length = 0;
    output_message->value = nullptr;
    zelta_sealed_msg rec = {};
    zelta_data m = asData(input_message);
    zelta_error_code rc = zelta_make_safe(context, &m, &rec.message_token);
    if (rc) TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_seal: make_safe_error\n");
    rec.tp = ZELTA_SEALED_MSG;
    if (!rc) rc = zelta_copy_principal(sender(context), &rec.princ_name);
    if (!rc && (rc = zelta_copy_data_contents(&m, &rec.message_buffer)))
        TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_seal: memory error.\n");
    if (!rc && conf_req == 1 && (context->SessionFlags & ZELTA_FLAG_CONF)) {
        if ((rc = zelta_make_private(context, &rec))) {
            TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_seal: make private error.\n");
        } else {
            rec.conf_state = 1;
        }
    }
    if (!rc) {
        zelta_data out = {0, nullptr};
        if ((rc = encode(&rec, &out, ZELTA_SEALED_MSG))) {
            TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_seal: encoding sealed request\n");
        } else {
            toBuffer(&out, output_message);
            *conf_state = rec.conf_state;
        }
    }
    xfree_sealed_msg(&rec);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        return GSS_S_FAILURE;
    }
    return GSS_S_COMPLETE;
}

OM_uint32 gss_unseal(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t input_message,
                     gss_buffer_t output_message, int* conf_state, int* qop_state) {
    if (!context) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT;
    if (!input_message || !output_message) return GSS_S_CALL_INACCESSIBLE_READ;
    if (!minor || !qop_state || !conf_state) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *qop_state = 0;
    *conf_state = 0;
    if (emptyToken(input_message)) return GSS_S_CALL_BAD_STRUCTURE | GSS_S_DEFECTIVE_TOKEN;
    *minor = 0;
    OM_uint32 major = commonChecks(minor, context);
    if (major != GSS_S_COMPLETE) return major;
    zelta_data in = asData(input_message);
    zelta_pointer record = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = decode(&in, &record, &type);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_unseal: decoding auth. request\n");
        return GSS_S_DEFECTIVE_TOKEN;
    }
    if (type != ZELTA_SEALED_MSG) {
        zelta_release_decoded(record);
        return GSS_S_DEFECTIVE_TOKEN;
    }
    zelta_sealed_msg* rec = static_cast<zelta_sealed_msg*>(record);
    if (!zelta_principal_compare(rec->princ_name, peer(context))) {
        *minor = GXQ_E_GSS_SENDER;
        zelta_release_decoded(record);
        return GSS_S_BAD_SIG;
    }
    int privateState = 0;
    if (rec->message_buffer.length == 0 && rec->conf_state == 1) {
        if ((rc = zelta_read_private(context, &rec->message_token, &rec->message_buffer))) {
            *minor = static_cast<OM_uint32>(rc);
            TraceUtil(5, __LINE__, kMsg, 0, rc, "gss_seal: make private error.\n");
            zelta_release_decoded(record);
            return GSS_S_FAILURE;
        }
        privateState = 1;
    }
    const zelta_error_code verdict = zelta_read_safe(context, &rec->message_buffer, &rec->message_token);
    major = verdictStatus(minor, verdict, "gss_unseal");
    *conf_state = privateState;
    if ((verdict == 0 || verdict == GXQ_E_SEQ_UNSEQ) && rec->message_buffer.length) {
        zelta_data copy = {0, nullptr};
        if (zelta_copy_data_contents(&rec->message_buffer, &copy)) {
            *minor = GXQ_E_NOMEM;
            major = GSS_S_FAILURE;
        } else {
            toBuffer(&copy, output_message);
        }
    }
    zelta_release_decoded(record);
    return major;
}
