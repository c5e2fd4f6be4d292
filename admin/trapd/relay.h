// What trapd makes of a trap datagram before it passes it on: the decoded
// PDU, and the message that goes to the stream.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// The result of preparing one datagram.
struct PreparedTrap {
    std::string message;  // the message for the stream
    bool rewritten = false;  // relay bindings were found and removed
    // When the datagram is refused: why, in words fit for the daemon's
    // refusal log (the same words for every datagram of the kind).
    const char* refused = nullptr;
};

// Decodes a datagram from `from`. A trap's origin named by the security
// package's relay bindings is believed only when the datagram came from the
// relay itself (127.0.0.1 and relayPort, when relayPort is not 0); from any
// other sender the bindings are removed and the trap keeps the agent address
// it was sent with. A trap of the station's own enterprise (generic 6) is
// no event of the station when it comes this way: its agent address becomes
// the sender's. Other messages without relay bindings pass unchanged.
// False when the datagram is not a well-formed SNMPv1 Trap message; then
// out->refused says why.
bool prepareTrap(const uint8_t* data, int len, const sockaddr_in& from, uint16_t relayPort,
                 PreparedTrap* out);
