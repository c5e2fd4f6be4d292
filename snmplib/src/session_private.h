// Calls the session layer offers the blocking send only.
#pragma once

#include "qzsnmp_session.h"

// One step of a wait for the session's answers done on its own socket: a
// receive bounded by the earliest request's time-out, the datagram handed to
// the callbacks, or the time-outs run when none came. 1 after a receive, 0
// after the time-outs, -1 when this session cannot wait so (other sessions
// are open, it is no plain datagram session, or its socket does not block):
// the caller waits on every session instead.
int _QZsnmpWaitAlone(QZsnmpSession* session, QZsnmpInternalSession* isp);
