// Process-wide state of the SNMP library that more than one layer reads.
#include "qzsnmp_errno.h"
#include "qzsnmp_session.h"

int QZsnmpErrno = 0;

QZsnmpSessionList* Sessions = nullptr;

QZsnmpInternalSession* QZsnmpFindInternal(const QZsnmpSession* session) {
    for (QZsnmpSessionList* n = Sessions; n; n = n->next)
        if (n->session == session) return n->internal;
    return nullptr;
}
