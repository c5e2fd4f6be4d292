// The correlation client API: an application registers with the correlation
// daemon zrcorrd for rule sets and receives the daemon's notifications (a
// forwarded, resolved or overridden event) through its callback.
//
// zrCorrelationOpen registers and waits for the daemon's answer (10 s at
// most): a session only when the daemon accepted (reply 111); a refusal
// (16, or 17 for another code or a reply without one) or no answer (2) gives
// null with the code in zrCorrelationErrno. The application then calls
// zrCorrelationRead, which blocks until a message arrives. zrCorrelationXOpen registers without waiting and hands the
// session's socket to the X toolkit loop: the reply and every notification
// are read as they arrive, without blocking the loop on a message that has
// come only in part. Failures set zrCorrelationErrno (texts:
// zrCorrelationErrorMsg).
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

#include "qzsnmp_pdu.h"

class _MsgChannel;

enum {
    CORR_SESSION_NEW = 0,
    CORR_SESSION_CONNECTED = 1,
    CORR_SESSION_REFUSED = 2,
    CORR_SESSION_CLOSED = 3,
    CORR_SESSION_PENDING = 4
};

enum { CORR_MSG_NOTIFY = 5001, CORR_MSG_REGISTER = 5002, CORR_MSG_REGISTER_REPLY = 101 };
enum { CORR_RC_OK = 111, CORR_RC_BAD_RULESET = 113 };

// What the daemon sent. kind: -1 the connection failed or closed, or the
// registration was refused; 1 forwarded, 2 resolved, 4 override (others
// unchanged). pdu and causedCID are the record's, null when absent. zrcorrd
// sends the trap of the event cid names with each of the three kinds; of
// the events a rule related it to, causingCID is the earliest and
// *causedCID the latest, each 0 when it would be the event itself. A
// severity or status of 99 is not set.
struct zrCorrelationNotification {
    int32_t kind;
    uint32_t cid;
    QZsnmpPdu* pdu;
    int32_t severity;
    int32_t status;
    uint32_t causingCID;
    uint32_t* causedCID;
    uint32_t primeTime;
};

// The callback owns the record and frees it with zrCorrelationFreeNotification.
using zrCorrelationCallback = void (*)(zrCorrelationNotification* notification, void* userData);

struct zrCorrelationSessionInput;

struct zrCorrelationSession {
    int fd;
    _MsgChannel* channel;
    zrCorrelationCallback callback;
    void* userData;
    int state;
    int xInputActive;
    XtAppContext appContext;
    XtInputId inputId;
    zrCorrelationSessionInput* input;  // bytes of a message not yet whole (X sessions)
};

extern "C" {
extern int zrCorrelationErrno;
extern const char* zrCorrelationErrStrings[19];
extern const char* zrCorrelationErrUnknownString;
}

// ruleSets: ended by the first null or empty entry.
zrCorrelationSession* zrCorrelationOpen(zrCorrelationCallback callback, void* userData, const char* const* ruleSets,
                                        int registerArg);
zrCorrelationSession* zrCorrelationXOpen(XtAppContext appContext, zrCorrelationCallback callback, void* userData,
                                         const char* const* ruleSets, int registerArg);
// Reads one message and delivers it: 0, or -1.
int zrCorrelationRead(zrCorrelationSession* session);
// The X input procedure (client data: the session).
void _zrCorrelationXRead(XtPointer session, int* source, XtInputId* id);
zrCorrelationNotification* CorrelateReceive(zrCorrelationSession* session);
int zrCorrelationFreeNotification(zrCorrelationNotification* notification);
void zrCorrelationClose(zrCorrelationSession* session);
void zrCorrelationXClose(zrCorrelationSession* session);
const char* zrCorrelationErrorMsg(int code);
// The channel's shutdown hook: the session's state becomes closed.
void CorrelationChannelShutdown(void* session);
