// Building PDUs field by field, copying and repairing them, and the blocking
// send for programs without an event loop of their own.
#include <errno.h>
#include <netinet/in.h>
#include <sys/select.h>

#include <cstdlib>
#include <cstring>

#include "qzsnmp_api.h"
#include "session_private.h"
#include "varbind_private.h"

QZsnmpPdu* QZsnmpCreatePdu(int command) {
    if (command != QZSNMP_GET_REQ && command != QZSNMP_GETNEXT_REQ && command != QZSNMP_SET_REQ &&
        command != QZSNMP_TRAP) {
        QZsnmpErrno = QZSNMPERR_BAD_PDU_TYPE;
        return nullptr;
    }
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (!pdu) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    // Markers that the send replaces with the session's defaults.
    pdu->command = command;
    pdu->address.sin_family = AF_INET;
    pdu->address.sin_port = 0xFFFF;
    pdu->address.sin_addr.s_addr = 0xFFFFFFFFu;
    pdu->agent_addr = 0xFFFFFFFFu;
    pdu->time = 0xFFFFFFFFu;
    pdu->generic_type = -1;
    pdu->specific_type = -1;
    return pdu;
}

QZsnmpVarBind* QZsnmpAddTypedVarBind(QZsnmpPdu* pdu, const ObjectID* oid, int oid_length, int type,
                                     const QZsnmpVal* value, int val_len) {
    if (oid_length < 1 || oid_length > QZSNMP_MAX_SUBID_LEN || !oid) {
        QZsnmpErrno = QZSNMPERR_BAD_OID_LEN;
        return nullptr;
    }
    size_t bytes;
    switch (type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_IPADDRESS:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        bytes = 4;
        val_len = 1;
        break;
    case QZASN_OCTET_STR:
    case QZASN_OPAQUE:
        if (val_len < 0) val_len = 0;
        bytes = static_cast<size_t>(val_len);
        break;
    case QZASN_OBJECT_ID:
        if (val_len < 0 || val_len > QZSNMP_MAX_SUBID_LEN) {
            QZsnmpErrno = QZSNMPERR_BAD_OID_LEN;
            return nullptr;
        }
        bytes = static_cast<size_t>(val_len) * sizeof(ObjectID);
        break;
    case QZASN_NULL:
        bytes = 0;
        val_len = 0;
        break;
    default:
        QZsnmpErrno = QZSNMPERR_BAD_VAL_TYPE;
        return nullptr;
    }
    if (bytes && (!value || !value->string)) {
        QZsnmpErrno = QZSNMPERR_BAD_VAL_TYPE;
        return nullptr;
    }
    QZsnmpVarBind* vb = _QZsnmpNewBinding(oid, oid_length, static_cast<uint8_t>(type), bytes);
    if (!vb) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    if (bytes) memcpy(vb->val.string, value->string, bytes);
    vb->val_len = static_cast<uint32_t>(val_len);
    QZsnmpVarBind** tail = &pdu->variables;
    while (*tail) tail = &(*tail)->next_variable;
    *tail = vb;
    return vb;
}

QZsnmpVarBind* QZsnmpAddNullVarBind(QZsnmpPdu* pdu, const ObjectID* oid, int oid_length) {
    return QZsnmpAddTypedVarBind(pdu, oid, oid_length, QZASN_NULL, nullptr, 0);
}

QZsnmpPdu* QZsnmpCopyPdu(const QZsnmpPdu* pdu) {
    if (!pdu) {
        QZsnmpErrno = QZSNMPERR_NO_PDU;
        return nullptr;
    }
    QZsnmpPdu* c = static_cast<QZsnmpPdu*>(malloc(sizeof *c));
    if (!c) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    *c = *pdu;
    c->enterprise = nullptr;
    c->community = nullptr;
    c->variables = nullptr;
    if (pdu->enterprise && pdu->enterprise_length) {
        c->enterprise = static_cast<ObjectID*>(malloc(pdu->enterprise_length * sizeof(ObjectID)));
        if (!c->enterprise) goto nomem;
        memcpy(c->enterprise, pdu->enterprise, pdu->enterprise_length * sizeof(ObjectID));
    } else {
        c->enterprise_length = 0;
    }
    if (pdu->community && pdu->community_length) {
        c->community = static_cast<uint8_t*>(malloc(pdu->community_length));
        if (!c->community) goto nomem;
        memcpy(c->community, pdu->community, pdu->community_length);
    } else {
        c->community_length = 0;
    }
    for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) {
        if (!QZsnmpAddTypedVarBind(c, v->oid, static_cast<int>(v->oid_length), v->type, &v->val,
                                   static_cast<int>(v->val_len))) {
            QZsnmpFreePdu(c);
            return nullptr;
        }
    }
    return c;
nomem:
    QZsnmpFreePdu(c);
    QZsnmpErrno = QZSNMPERR_MALLOC;
    return nullptr;
}

QZsnmpPdu* QZsnmpFixPdu(QZsnmpPdu* response, int command) {
    if (!response || response->command != QZSNMP_GET_RSP) {
        QZsnmpErrno = QZSNMPERR_NO_PDU;
        return nullptr;
    }
    if (response->error_status == 0 || response->error_index < 1) {
        QZsnmpErrno = QZSNMPERR_NO_ERROR_VARS;
        return nullptr;
    }
    if (command != QZSNMP_GET_REQ && command != QZSNMP_GETNEXT_REQ && command != QZSNMP_SET_REQ &&
        command != QZSNMP_TRAP) {
        QZsnmpErrno = QZSNMPERR_BAD_PDU_TYPE;
        return nullptr;
    }
    int count = 0;
    for (QZsnmpVarBind* v = response->variables; v; v = v->next_variable) ++count;
    if (response->error_index == 1 && count <= 1) {
        QZsnmpErrno = QZSNMPERR_NO_VARS;
        return nullptr;
    }
    // An index past the bindings names nothing to remove: the response cannot
    // be repaired.
    if (response->error_index > count) {
        QZsnmpErrno = QZSNMPERR_NO_ERROR_VARS;
        return nullptr;
    }
    QZsnmpPdu* fixed = static_cast<QZsnmpPdu*>(malloc(sizeof *fixed));
    if (!fixed) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    *fixed = *response;
    fixed->command = command;
    fixed->request_id = 0;
    fixed->error_status = 0;
    fixed->error_index = 0;
    // Unlink the failing binding; everything else moves to the new PDU.
    QZsnmpVarBind** link = &fixed->variables;
    for (int i = 1; i < response->error_index; ++i) link = &(*link)->next_variable;
    QZsnmpVarBind* bad = *link;
    *link = bad->next_variable;
    bad->next_variable = nullptr;
    response->variables = bad;
    response->enterprise = nullptr;
    response->enterprise_length = 0;
    response->community = nullptr;
    response->community_length = 0;
    QZsnmpFreePdu(response);
    return fixed;
}

namespace {

struct BlockingState {
    int waiting;
    int request_id;
    QZsnmpPdu* response;
};

void bsend_callback(int reason, QZsnmpSession* session, QZsnmpPdu* pdu, void* data) {
    BlockingState* st = static_cast<BlockingState*>(data);
    if (reason == QZSNMP_REASON_TIMEOUT) {
        st->waiting = 0;
        QZsnmpErrno = QZSNMPERR_TIMEOUT;
        return;
    }
    if (!pdu) return;
    if (pdu->command == QZSNMP_GET_RSP) {
        if (pdu->request_id == st->request_id && st->waiting) {
            st->response = pdu;
            st->waiting = 0;
        } else {
            QZsnmpFreePdu(pdu);
        }
        return;
    }
    if (pdu->command == QZSNMP_TRAP && session->callback && session->callback != bsend_callback) {
        session->callback(reason, session, pdu, session->callback_data);
        return;
    }
    QZsnmpFreePdu(pdu);
}

}  // namespace

// The blocking send that also tells whether the request went out (after
// which it belongs to the session), for callers that must free it otherwise.
QZsnmpPdu* _QZsnmpBlockingSendEx(QZsnmpSession* session, QZsnmpPdu* pdu, bool* sent) {
    *sent = false;
    QZsnmpErrno = 0;
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return nullptr;
    }
    if (pdu && pdu->command == QZSNMP_TRAP) {
        // Nothing answers a trap: send it and return at once.
        if (QZsnmpSend(session, pdu) >= 0) {
            *sent = true;
            QZsnmpErrno = 0;
        }
        return nullptr;
    }
    bool setInterval = isp->interval == 0 && isp->retries == 0;
    if (setInterval) isp->interval = 50;
    bool setCallback = session->callback == nullptr;
    if (setCallback) session->callback = bsend_callback;
    BlockingState st{0, 0, nullptr};
    int id = QZsnmpSend(session, pdu);
    if (id >= 0) {
        *sent = true;
        for (QZsnmpRequestList* r = isp->requests; r; r = r->next_request)
            if (r->request_id == id) {
                r->callback = bsend_callback;
                r->callback_data = &st;
            }
        st.waiting = 1;
        st.request_id = id;
        while (st.waiting) {
            if (QZsnmpFindInternal(session) != isp) {  // closed by a callback meanwhile
                QZsnmpErrno = QZSNMPERR_BAD_SESSION;
                return nullptr;
            }
            if (_QZsnmpWaitAlone(session, isp) >= 0) continue;
            fd_set fds;
            FD_ZERO(&fds);
            timeval tv;
            int n = QZsnmpGetRetryInfo(&fds, &tv);
            int r = select(n, &fds, nullptr, nullptr, &tv);
            if (r > 0) {
                QZsnmpRead(&fds);
            } else if (r == 0) {
                QZsnmpDoRetry();
            } else if (errno != EINTR) {
                QZsnmpErrno = QZSNMPERR_SELECT;
                break;
            }
        }
    }
    if (QZsnmpFindInternal(session) == isp) {
        // A wait that failed leaves its request behind: it must not call
        // back into this call's state once the call has returned.
        if (st.waiting)
            for (QZsnmpRequestList* r = isp->requests; r; r = r->next_request)
                if (r->callback_data == &st) {
                    _QZsnmpDeleteReqPtr(isp, session, r);
                    break;
                }
        if (setInterval) isp->interval = 0;
        if (setCallback) session->callback = nullptr;
    }
    return st.response;
}

QZsnmpPdu* QZsnmpBlockingSend(QZsnmpSession* session, QZsnmpPdu* pdu) {
    bool sent;
    return _QZsnmpBlockingSendEx(session, pdu, &sent);
}
