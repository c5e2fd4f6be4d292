// Sessions in the X toolkit's event loop: the session socket is a toolkit
// input and every request has a toolkit timer that retransmits it, so an X
// program needs neither select nor QZsnmpDoRetry.
#include <X11/Intrinsic.h>

#include <cstdlib>

#include "qzsnmp_api.h"

namespace {

// Compares by address and leaves the freeing to the caller. Walking the links instead of the
// records lets the head be removed like any other entry.
void unlinkInfo(QZsnmpInternalSession* isp, QZsnmpXInfo* info) {
    for (QZsnmpXInfo** link = &isp->xinfo; *link; link = &(*link)->next)
        if (*link == info) {
            *link = info->next;
            return;
        }
}

}  // namespace

static void _QZsnmpXRetry(XtPointer client_data, XtIntervalId* id);

// In the session code: called when any session is freed.
extern void (*_QZsnmpXForgetHook)(QZsnmpInternalSession* isp);

// Detaches the first record with this request id and hands it to the caller, who has to remove its
// timer and free it. Null means that no timer record carries that id.
QZsnmpXInfo* del_from_list(QZsnmpInternalSession* isp, int request_id) {
    for (QZsnmpXInfo** link = &isp->xinfo; *link; link = &(*link)->next)
        if ((*link)->request_id == request_id) {
            QZsnmpXInfo* found = *link;
            *link = found->next;
            found->next = nullptr;
            return found;
        }
    return nullptr;
}

// Also reached through _QZsnmpXForgetHook for sessions that were not opened here, hence the flag
// test before the input is touched. inputID goes back to 0 and the list to null, so that a second
// call on the same session removes nothing twice.
void _QZsnmpXForget(QZsnmpInternalSession* isp) {
    for (QZsnmpXInfo* x = isp->xinfo; x;) {
        QZsnmpXInfo* next = x->next;
        // The timer holds x as its client data, so it is removed before x is freed; left behind,
        // it would fire on freed memory.
        XtRemoveTimeOut(x->intervalID);
        free(x);
        x = next;
    }
    isp->xinfo = nullptr;
    if ((isp->flags & QZSNMP_INT_X) && isp->inputID) {
        XtRemoveInput(isp->inputID);
        isp->inputID = 0;
    }
}

static void _QZsnmpXRead(XtPointer client_data, int* /*source*/, XtInputId* /*id*/) {
    QZsnmpSession* s = static_cast<QZsnmpSession*>(client_data);
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    if (!isp) return;
    QZsnmpPdu* pdu = QZsnmpRecv(s);
    if (!pdu) {
        if (QZsnmpErrno == QZSNMPERR_LOST_TRAPD && s->callback)
            s->callback(QZSNMP_REASON_LOST_TRAPD, s, nullptr, s->callback_data);
        return;
    }
    if (pdu->command == QZSNMP_TRAP) {
        if (s->callback)
            s->callback(QZSNMP_TRAP, s, pdu, s->callback_data);
        else
            QZsnmpFreePdu(pdu);
        return;
    }
    // A response to a request sent without QZsnmpXSend has no timer record
    // and so no command of its own: it is reported as the response it is.
    int reason = QZSNMP_GET_RSP;
    if (QZsnmpXInfo* x = del_from_list(isp, pdu->request_id)) {
        // The pending retransmission is cancelled before its record goes. The reason passed on is
        // the command that QZsnmpXSend saved, so the callback learns which kind of request was
        // answered.
        XtRemoveTimeOut(x->intervalID);
        reason = x->type;
        free(x);
    }
    // The callback comes last and nothing of the session is read after it. A PDU handed to the
    // callback is not freed here.
    if (s->callback)
        s->callback(reason, s, pdu, s->callback_data);
    else
        QZsnmpFreePdu(pdu);
}

// Runs when the timer of a request expires: it resends and rearms while tries are left, otherwise
// it drops the request and reports a timeout. An Xt timeout fires once, so the paths that free x
// have no timer to remove.
static void _QZsnmpXRetry(XtPointer client_data, XtIntervalId* /*id*/) {
    QZsnmpXInfo* x = static_cast<QZsnmpXInfo*>(client_data);
    QZsnmpSession* s = x->session;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    if (!isp) return;
    QZsnmpRequestList* r = isp->requests;
    while (r && r->request_id != x->request_id) r = r->next_request;
    if (!r) {
        // Answered or gone some other way: a record kept now would only pile
        // up for the life of the session.
        unlinkInfo(isp, x);
        free(x);
        return;
    }
    // The old count is compared: with isp->retries at 2 and a count starting at 0, two expiries
    // resend and the third gives up. A failed send falls through to the timeout too, without using
    // the remaining tries.
    int sent = r->retries++;
    if (sent < isp->retries) {
        // The wait doubles until it exceeds 50 and then grows by a fixed step, the value it had at
        // that moment. From 8 it goes to 16, 32 and 64, which sets ceiling to 64, then to 128 and
        // 192.
        x->interval = x->ceiling ? x->interval + x->ceiling : x->interval * 2;
        if (x->interval > 50 && x->ceiling == 0) x->ceiling = x->interval;
        r->interval = x->interval;
        r->ceiling = x->ceiling;
        timeval tv;
        if (_QZsnmpSendPdu(isp, s, r->pdu, &tv) >= 0) {
            r->time = tv;
            XtAppContext app = static_cast<XtAppContext>(isp->app_context);
            // Intervals count tenths of a second and Xt takes milliseconds, so 16 becomes 1600.
            // The new id replaces the spent one, or an answer could not cancel this timer.
            x->intervalID = XtAppAddTimeOut(app, x->interval * 100, _QZsnmpXRetry, x);
            return;
        }
    }
    // The id is kept before the request is deleted, because the callback gets a null PDU and has
    // only QZsnmpNoRspID to tell which request went unanswered.
    QZsnmpNoRspID = r->request_id;
    _QZsnmpDeleteReqPtr(isp, s, r);
    unlinkInfo(isp, x);
    free(x);
    if (s->callback) s->callback(QZSNMP_REASON_TIMEOUT, s, nullptr, s->callback_data);
}

QZsnmpSession* QZsnmpXOpen(XtAppContext app, const char* community, const char* peername,
                           int retries, int interval, int local_port, int remote_port,
                           QZsnmpCallback callback, void* callback_data) {
    if (!callback) {
        QZsnmpErrno = QZSNMPERR_NULL_CALLBACK;
        return nullptr;
    }
    QZsnmpSession* s = QZsnmpOpen(community, peername, retries, interval, local_port, remote_port,
                                  callback, callback_data);
    if (!s) return nullptr;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    isp->inputID = XtAppAddInput(app, s->sock_fd, reinterpret_cast<XtPointer>(XtInputReadMask | XtInputExceptMask),
                                 _QZsnmpXRead, s);
    isp->flags = QZSNMP_INT_X;
    isp->app_context = app;
    _QZsnmpXForgetHook = _QZsnmpXForget;
    return s;
}

QZsnmpSession* QZsnmpXTrapOpen(XtAppContext app, QZsnmpCallback callback, void* callback_data) {
    if (!app) {
        QZsnmpErrno = QZSNMPERR_NULL_CONTEXT;
        return nullptr;
    }
    if (!callback) {
        QZsnmpErrno = QZSNMPERR_NULL_CALLBACK;
        return nullptr;
    }
    QZsnmpSession* s = QZsnmpTrapOpen(callback, callback_data);
    if (!s) return nullptr;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    isp->inputID = XtAppAddInput(app, s->sock_fd, reinterpret_cast<XtPointer>(XtInputReadMask), _QZsnmpXRead, s);
    isp->flags |= QZSNMP_INT_X;
    isp->app_context = app;
    _QZsnmpXForgetHook = _QZsnmpXForget;
    return s;
}

int QZsnmpXSend(QZsnmpSession* session, QZsnmpPdu* pdu) {
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp || !(isp->flags & QZSNMP_INT_X)) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    if (pdu && pdu->command == QZSNMP_TRAP) {
        // Nothing answers a trap and nothing retransmits it: no timer record,
        // so sending traps does not pile records up on the session.
        return QZsnmpSend(session, pdu);
    }
    // Allocated before the send, so that running out of memory is reported while nothing has gone
    // out yet.
    QZsnmpXInfo* x = static_cast<QZsnmpXInfo*>(calloc(1, sizeof *x));
    if (!x) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    x->type = pdu ? static_cast<uint8_t>(pdu->command & 0xFF) : 0;
    int id = QZsnmpSend(session, pdu);
    if (id < 0) {
        free(x);
        return -1;
    }
    x->request_id = id;
    x->session = session;
    x->interval = static_cast<unsigned long>(isp->interval);
    x->ceiling = 0;
    x->intervalID = XtAppAddTimeOut(static_cast<XtAppContext>(isp->app_context), x->interval * 100,
                                    _QZsnmpXRetry, x);
    x->next = isp->xinfo;
    isp->xinfo = x;
    return id;
}

int QZsnmpXClose(QZsnmpSession* session) {
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp || !(isp->flags & QZSNMP_INT_X)) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    // Timers and input go first, while isp is still valid, since their client data points at the
    // session and its records.
    _QZsnmpXForget(isp);
    return QZsnmpClose(session);
}
