// SNMPv2c notifications as trapd takes them: a Trapv2 or an InformRequest
// becomes the SNMPv1 Trap message of the same notification by the rules of
// RFC 3584 section 3.2, so that every reader of the trap stream, which reads
// SNMPv1 only, sees it; an inform also gets the Response-PDU its sender
// waits for.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

struct V2Notification {
    std::string v1Message;  // the SNMPv1 Trap message
    std::string response;   // an inform's Response message; empty for a trap
    int32_t requestId = 0;  // an inform's, with its community: what a copy sent again repeats
    std::string community;
    std::string bindings;   // an inform's binding list as it came: a copy's is the same
};

enum class V2Result {
    NotV2c,      // the message is not of version 2c: some other reader's business
    Translated,  // *out holds the notification
    Unreadable,  // an SNMPv2c message that is no notification trapd can read (*why)
};

// Reads one datagram from `from`. The v1 form: enterprise and generic and
// specific numbers from snmpTrapOID.0 (the six standard traps as generic 0
// to 5 under snmpTrapEnterprise.0 when it is given, else snmpTraps), the
// agent address from snmpTrapAddress.0 when it is given, else the sender's,
// the time stamp from sysUpTime.0, and the other bindings in their order,
// Counter64 values left out (SNMPv1 has no such type).
V2Result translateV2c(const uint8_t* data, int len, const sockaddr_in& from, V2Notification* out,
                      std::string* why);
