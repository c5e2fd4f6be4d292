/*
 * Asks one node over SNMP for each requested variable and runs the commands tied to the variables
 * it answers. queryNode picks the community, opens one session and sends the requests one at a
 * time; an answer without an error status has its variables passed to runMatchingCommands, which
 * compares them with matchLines through matches. The mode decides the wording of the log and
 * whether an unanswered request ends the loop. knownSnmpNodes stands apart: it draws node names
 * from the object database, which the catch-up process then passes to queryNode one by one.
 */
#include "node_query.h"

#include <arpa/inet.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "command_runner.h"
#include "node_community.h"
#include "nonipd_log.h"
#include "qzsnmp_api.h"
#include "qzsnmp_errors.h"
#include "qzwdb.h"

namespace {

// The library's text for low codes, the fixed text for the rest.
std::string snmpFailure(const char* withText, const char* plain) {
    // withText must hold one %s and nothing else to fill; the result is cut at 511 characters.
    // From code 57 up, plain is returned as it stands.
    if (QZsnmpErrno < 57) {
        char buf[512];
        snprintf(buf, sizeof buf, withText, QZsnmpErrString(QZsnmpErrno));
        return buf;
    }
    return plain;
}

bool matches(const OidCommandRecord& line, const QZsnmpVarBind* vb) {
    // The sign is tested before the cast, which would turn -1 into 4294967295. Lengths must be
    // equal, so a line of 8 components does not match an answer of 9 that begins with the same 8.
    if (line.oidLength < 0 || static_cast<uint32_t>(line.oidLength) != vb->oid_length) return false;
    for (int i = 0; i < line.oidLength; ++i)
        if (line.oid[i] != vb->oid[i]) return false;
    return true;
}

void runMatchingCommands(const QZsnmpVarBind* vb, const std::vector<OidCommandRecord>& lines,
                         const std::string& address, QueryMode mode) {
    for (const OidCommandRecord& line : lines) {
        if (!matches(line, vb)) continue;
        std::vector<std::string> argv = startArgv(line, address);
        int status = runCommand(argv);
        if (!isLocal(line) || mode == QueryMode::OnTheFly) continue;
        // -1 is tested first because it is no wait status for the macros to take apart. A local
        // command that exits with 3 is logged, one that exits with 0 is not.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            nonipdLog((mode == QueryMode::Main ? "Could not restart command " + commandText(argv) + ": "
                                                : "Could not restart command :" + commandText(argv)));
    }
}

}  // namespace

void queryNode(const std::string& node, const std::vector<OidCommandRecord>& requests,
               const std::vector<OidCommandRecord>& matchLines, QueryMode mode) {
    const bool catchUp = mode == QueryMode::CatchUp;
    // Every mode waits as the node's SNMP configuration says: half a second
    // and no retry loses the answers of a busy agent, and each node has a
    // worker of its own, so a slow one holds up no other. The requests go to
    // the address the community was chosen for.
    NodeCommunity own = nodeCommunity(node);
    if (own.community.empty()) {
        nonipdLog("Node " + node + " is not queried: " + own.why);
        return;
    }
    QZsnmpSession* s = QZsnmpOpen(own.community.c_str(), own.address.c_str(), -1, -1, 0xffff, 0xffff, nullptr, nullptr);
    if (!s) {
        nonipdLog(catchUp ? snmpFailure("Unable to initialize SNMP session for catchup: %s\n",
                                        "agentget: Unable to initialize SNMP session for CatchUp")
                          : snmpFailure("Unable to initialize SNMP session: %s\n",
                                        "agentget: Unable to initialize SNMP session"));
        return;
    }
    for (const OidCommandRecord& line : requests) {
        QZsnmpPdu* pdu = QZsnmpCreatePdu(QZSNMP_GET_REQ);
        if (!pdu) {
            nonipdLog(catchUp ? snmpFailure("><Unable to create SNMP PDU for catchup: %s\n",
                                            "><agentget: Unable to create SNMP PDU for catchup")
                              : snmpFailure("Unable to create SNMP PDU: %s\n", "agentget: Unable to create SNMP PDU"));
            break;
        }
        if (!QZsnmpAddNullVarBind(pdu, line.oid, line.oidLength)) {
            nonipdLog(catchUp ? snmpFailure("Could not add variable in catchup : %s", "Could not add variable in catchup")
                              : snmpFailure("Could not add variable : %s", "Could not add variable"));
            QZsnmpFreePdu(pdu);
            break;
        }
        bool sent = false;
        QZsnmpPdu* answer = _QZsnmpBlockingSendEx(s, pdu, &sent);
        // sent tells who owns pdu after the call: unless it is set, the request is still this
        // function's to free.
        if (!sent) QZsnmpFreePdu(pdu);
        if (!answer) {
            // Testing sent as well keeps a request that never went out from counting as
            // unanswered; that one is logged and ends the loop in every mode.
            if (sent && QZsnmpErrno == 6) {
                // An agent that does not answer: in the main mode the other
                // lines are still asked, elsewhere the node is given up.
                if (mode == QueryMode::Main) continue;
                if (catchUp) nonipdLog("No response from the agent in catchup");
                break;
            }
            nonipdLog(catchUp ? snmpFailure("Error sending request: %s \n", "Error sending request for catchup")
                              : snmpFailure("Error sending request: %s \n", "Error sending request"));
            break;
        }
        // An answer with an error status runs nothing, but the loop goes on to the next line.
        if (answer->error_status == 0) {
            char address[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &answer->address.sin_addr, address, sizeof address);
            for (const QZsnmpVarBind* vb = answer->variables; vb; vb = vb->next_variable)
                runMatchingCommands(vb, matchLines, address, mode);
        }
        QZsnmpFreePdu(answer);
    }
    // The failures in the loop break rather than return, so the session is closed after them too.
    QZsnmpClose(s);
}

bool knownSnmpNodes(std::vector<std::string>* nodes, bool catchUp) {
    const std::string purpose = catchUp ? " to catch up" : "";
    if (QZwDbInit() != 0 && QZwDbInit() != 2) {
        nonipdLog("\nERROR: Could NOT establish session with QZwDb");
        nonipdLog(catchUp ? "\nCannot check QZwDb for already discovered nodes/interfaces"
                          : "\nCannot check appended line against already discovered interfaces");
        return false;
    }
    QZwFieldId snmp = QZwDbFieldNameToFieldId("isSNMPSupported");
    QZwFieldId isNode = QZwDbFieldNameToFieldId("isNode");
    QZwFieldValue yes1{}, yes2{};
    yes1.field_type = yes2.field_type = qzwBooleanField;
    yes1.un.bool_val = yes2.un.bool_val = 1;
    QZwFieldBinding fields[2] = {{snmp, &yes1}, {isNode, &yes2}};
    QZwFieldBindList filter{2, fields};
    // An id of 0 for either field skips the database query, and the null list then takes the same
    // way out as a failed one.
    QZwObjectIdList* objects = snmp && isNode ? QZwDbListObjectsByFieldValues(&filter) : nullptr;
    if (!objects) {
        nonipdLog("\nERROR: Cannot filter Objects in QZwDb" + purpose);
        return false;
    }
    QZwFieldId host = QZwDbFieldNameToFieldId("IP Hostname");
    if (!host) {
        nonipdLog("\nERROR: Cannot retrieve IP Address field id" + purpose);
        QZwDbFreeObjectIdList(objects);
        return false;
    }
    for (int i = 0; i < objects->count; ++i) {
        char* name = QZwDbGetFieldStringValue(objects->object_ids[i], host);
        // push_back copies the name, so it can be freed right after; null and empty names are
        // passed over, and nodes keeps whatever it held before.
        if (name && *name) nodes->push_back(name);
        free(name);
    }
    QZwDbFreeObjectIdList(objects);
    return true;
}
