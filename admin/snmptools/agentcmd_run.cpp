// Sending the request of an SNMP command, printing the answer, the walk.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "agentcmd_run.h"
#include "qzmib.h"
#include "qzsnmp_errors.h"
#include "qzstr.h"
#include "snmpcmds_msg.h"

namespace {

int countBindings(const QZsnmpPdu* p) {
    int n = 0;
    for (const QZsnmpVarBind* v = p->variables; v; v = v->next_variable) ++n;
    return n;
}

[[noreturn]] void noSuchName(const QZsnmpPdu* answer) {
    int index = answer->error_index;
    if (index > 0 && index <= countBindings(answer)) {
        const QZsnmpVarBind* v = answer->variables;
        for (int i = 1; i < index; ++i) v = v->next_variable;
        fprintf(stderr, _snmpCmdsMsg(1, 16, "%s: This variable does not exist: %s.\n"), progname,
                QZmib_get_objid_name(v->oid, static_cast<int>(v->oid_length)));
    } else {
        fprintf(stderr, _snmpCmdsMsg(1, 17, "%s: The agent reported that a variable doesn't exist.\n"), progname);
        fprintf(stderr, "%s", _snmpCmdsMsg(1, 18, "The agent didn't indicate which variable doesn't exist.\n"));
    }
    quit(1);
}

void walkOutput(const QZsnmpVarBind* v) {
    if (html) fputs("<TR>\n", stdout);
    if (!fulloid) {
        QZmib_print_variable(v, 0);
    } else {
        static char buf[32768];
        QZmib_sprint_variable(buf, sizeof buf, v, 0);
        const char* rest = _QZstrstr(buf, " : ");
        if (rest)
            printf("%s%s\n", QZmib_get_objid_name(v->oid, static_cast<int>(v->oid_length)), rest);
        else
            printf("%s\n", buf);
    }
    if (html) fputs("</TR>\n", stdout);
}

// -1, 0, 1 as a is before, equal to or after b in the MIB's order.
int compareOids(const ObjectID* a, uint32_t an, const ObjectID* b, uint32_t bn) {
    for (uint32_t i = 0; i < an && i < bn; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

[[noreturn]] void walk(QZsnmpSession* session, QZsnmpPdu* request, QZsnmpPdu* templ, const ObjectID* root,
                       int rootLength) {
    // A walk prints thousands of lines: into a file or a pipe they go out in
    // large writes, not one per few lines; a terminal still sees each line.
    static char outBuf[1 << 16];
    if (!isatty(STDOUT_FILENO)) setvbuf(stdout, outBuf, _IOFBF, sizeof outBuf);
    std::vector<ObjectID> previous;
    bool printed = false;
    for (;;) {
        QZsnmpPdu* answer = QZsnmpBlockingSend(session, request);
        if (!answer) snmpErrorExit(QZsnmpErrno);
        if (answer->error_status != 0) {
            if (answer->error_status == QZSNMP_NOSUCHNAME) {
                printf("%s", _snmpCmdsMsg(1, 15, "End of MIB.\n"));
                quit(0);
            }
            snmpErrorExit(answer->error_status);
        }
        const QZsnmpVarBind* v = answer->variables;
        if (!v) {
            printf("%s", _snmpCmdsMsg(1, 12, "Abort: Null Varbind with noError status from agent.\n"));
            quit(0);
        }
        bool same = printed && v->oid_length == previous.size() &&
                    memcmp(v->oid, previous.data(), previous.size() * sizeof(ObjectID)) == 0;
        bool outside = v->oid_length < static_cast<uint32_t>(rootLength) ||
                       memcmp(v->oid, root, static_cast<size_t>(rootLength) * sizeof(ObjectID)) != 0;
        if (outside || same) {
            if (!printed) printf("%s", _snmpCmdsMsg(1, 13, "no MIB objects contained under subtree.\n"));
            else if (same) printf("%s", _snmpCmdsMsg(1, 14, "Abort: Agent returned same result for GetNext.\n"));
            quit(0);
        }
        // An agent that answers with an identifier before the one asked would
        // send the walk round in circles.
        if (printed && compareOids(v->oid, v->oid_length, previous.data(), static_cast<uint32_t>(previous.size())) < 0) {
            printf("%s", _snmpCmdsMsg(1, 19, "Abort: Agent returned an earlier object id for GetNext.\n"));
            quit(0);
        }
        printed = true;
        QZsnmpPdu* next = QZsnmpCreatePdu(QZSNMP_GETNEXT_REQ);
        if (!next) snmpErrorExit(QZsnmpErrno);
        for (const QZsnmpVarBind* b = answer->variables; b; b = b->next_variable) {
            walkOutput(b);
            if (!QZsnmpAddNullVarBind(next, b->oid, static_cast<int>(b->oid_length))) snmpErrorExit(QZsnmpErrno);
        }
        previous.assign(v->oid, v->oid + v->oid_length);
        // The next request goes to the session's destination, not back to
        // where the answer came from.
        next->address = templ->address;
        QZsnmpFreePdu(answer);
        request = next;
    }
}

}  // namespace

void runRequest(QZsnmpSession* session, QZsnmpPdu* pdu, QZsnmpPdu* templ, const ObjectID* root, int rootLength) {
    if (cmdType == 3) {
        if (QZsnmpSend(session, pdu) < 0) snmpErrorExit(QZsnmpErrno);
        quit(0);
    }
    if (cmdType == 4) walk(session, pdu, templ, root, rootLength);
    QZsnmpPdu* answer = QZsnmpBlockingSend(session, pdu);
    if (!answer) snmpErrorExit(QZsnmpErrno);
    if (answer->error_status == 0) {
        for (const QZsnmpVarBind* v = answer->variables; v; v = v->next_variable) QZmib_print_variable(v, 0);
        quit(0);
    }
    if (answer->error_status == QZSNMP_NOSUCHNAME) noSuchName(answer);
    snmpErrorExit(answer->error_status);
}
