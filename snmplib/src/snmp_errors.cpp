// Texts of the library's error codes, through the catalogue "qzsnmp".
#include "qzcat.h"
#include "qzsnmp_errors.h"

// QZsnmpErrString calls _qzsnmpMsg, named here, with 1, a message number and the English text from
// the table.
QZ_DEFINE_MSG_CATALOG(_qzsnmpMsg, "qzsnmp", Tools)

namespace {

// A row is found by its position: the error code is the index, so inserting or dropping a row
// shifts the meaning of the codes after it. The array takes its size from QZSNMPERR_COUNT; one row
// too many does not compile, but one too few quietly leaves a last row with msg 0 and a null text.
struct ErrorRow {
    // The number in the catalogue, which is not the code. It is the code plus one, as in code 2
    // with message 3, except in the row of code 8, which repeats 8. It is therefore stored and
    // cannot be worked out from the index.
    int msg;
    // The English wording handed along with the number. The texts of codes 10 and 17 hold a line
    // break, so printing one gives two lines.
    const char* text;
};

// Codes 0 to 5 are the SNMPv1 error statuses, so a response's error status
// reads as a code. 7 and 8 share one message.
const ErrorRow errors[QZSNMPERR_COUNT] = {
    {1, "The operation completed successfully"},
    {2, "Response message would have been too large"},
    {3, "The variable does not exist or is read only"},
    {4, "The value given has incorrect type or length"},
    {5, "This variable is read only"},
    {6, "A general failure occured on the agent"},
    {7, "No response arrived before timeout"},
    {8, "Could not bind to specified local port"},
    {8, "Could not bind to specified local port"},
    {10, "The session parameter was not created by QZsnmpOpen"},
    {11, "The type for out bound PDU is not valid\nMust be GET, SET, GET_NEXT or TRAP"},
    {12, "An error occurred in parsing in bound data"},
    {13, "An error occurred in building out bound data"},
    {14, "Unrecognized type of PDU arrived"},
    {15, "A trap arrived and the session does not accept traps"},
    {16, "A duplicate response was received"},
    {17, "Received PDU with unknown type"},
    {18, "Invalid number of sub-identifiers in object ID\nMust be >= 1 and <= MAX_SUBID_LEN"},
    {19, "A pdu parameter must be provided to QZsnmpSend"},
    {20, "There were no variables with errors in the PDU"},
    {21, "There are no SNMP variables in the PDU"},
    {22, "The PDU type field is invalid"},
    {23, "Invalid destination: gethostbyname failed"},
    {24, "Invalid destination: Not in hosts data base"},
    {25, "Invalid callback: NULL callback function"},
    {26, "Invalid context: NULL application context"},
    {27, "SNMP Configuration Database is corrupted"},
    {28, "SNMP Configuration Database version mismatch"},
    {29, "SNMP Configuration Cache is corrupted"},
    {30, "SNMP Configuration Cache version mismatch"},
    {31, "Permission denied: cannot read SNMP Configuration Database"},
    {32, "Permission denied: cannot create SNMP Configuration Database"},
    {33, "Permission denied: cannot write SNMP Configuration Database"},
    {34, "SNMP Configuration Database does not exist"},
    {35, "Error writing SNMP Configuration entry"},
    {36, "Error reading SNMP Configuration entry"},
    {37, "Error replacing SNMP Configuration entry"},
    {38, "SNMP Configuration Database is not open"},
    {39, "Invalid SNMP Configuration target name"},
    {40, "Invalid SNMP Configuration parameter: colons are not allowed."},
    {41, "Invalid SNMP Configuration wildcard"},
    {42, "Invalid SNMP Configuration community name: too long"},
    {43, "Invalid SNMP Configuration retry count"},
    {44, "Invalid SNMP Configuration timeout value"},
    {45, "Invalid SNMP Configuration poll interval"},
    {46, "Invalid SNMP Configuration remote port"},
    {47, "Invalid SNMP Configuration IP Address age limit"},
    {48, "Invalid SNMP Configuration caching options"},
    {49, "Invalid SNMP Configuration compatability options"},
    {50, "Invalid SNMP Configuration node down"},
    {51, "Invalid SNMP Configuration discovery poll"},
    {52, "Invalid SNMP Configuration auto adjust"},
    {53, "Invalid SNMP Configuration fixed interval"},
    {54, "Invalid SNMP Configuration configuration interval"},
    {55, "Invalid SNMP Configuration route entries"},
    {56, "Invalid SNMP Configuration discover manage"},
    {57, "An error occurred during a system call"},
    {58, "The bind(2) system call failed"},
    {59, "The malloc(3) system call failed"},
    {60, "The recvfrom(2) system call failed"},
    {61, "The socket(2) system call failed"},
    {62, "The sendto(2) system call failed"},
    {63, "The select(2) system call failed"},
    {64, "The connect(2) system call failed"},
    {65, "Lost connection to trapd; can no longer receive traps"},
};

}  // namespace

const char* QZsnmpErrString(int error) {
    // The argument is signed and may be a status taken from an agent's response, so both ends are
    // checked before it becomes an index: -1 would read before the table, and QZSNMPERR_COUNT is
    // one past the last row.
    if (error < 0 || error >= QZSNMPERR_COUNT) return _qzsnmpMsg(1, 65, "Unknown Error");
    // Code 4 takes the fifth row and asks for message 5 with "This variable is read only".
    return _qzsnmpMsg(1, errors[error].msg, errors[error].text);
}
