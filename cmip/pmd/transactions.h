// The exchanges pmd has forwarded and not yet seen answered. A request gets
// an id at its receiver that no other open exchange there holds (0 to
// 2047, the request ids of the client library); the answer, which comes
// back under that id, finds the sender and the sender's own id again.
#pragma once

#include <netinet/in.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pmd {

struct Exchange {
    uint64_t sender = 0;       // the sender's connection; 0: a datagram's sender
    int senderTid = 0;         // the id the sender gave (or the datagram's own)
    int senderAppId = 0;
    sockaddr_in datagramFrom{};  // for a datagram's sender
    uint64_t receiver = 0;
    int receiverTid = -1;
    int op = 0;                // the request's operation and confirmation, as on the wire
    int conf = 1;
    // A datagram's SNMP version and community, for an answer that is a
    // bare PDU.
    int32_t snmpVersion = 0;
    std::string community;
    // A confirmed report sent to every registration: the exchanges of one
    // such report share a group, and the first answer closes the others.
    uint64_t group = 0;
};

class Transactions {
public:
    static constexpr int kIds = 2048;

    // Opens the exchange under a new id at its receiver: that id, or -1
    // when the receiver has all of them in use.
    int open(Exchange e);
    // An id for a request that gets no answer: free at the receiver now,
    // and left free.
    int passing(uint64_t receiver);

    const Exchange* atReceiver(uint64_t receiver, int tid) const;
    // The open exchange the sender started under its id with this
    // operation (cancel-get names the get it cancels so).
    const Exchange* bySender(uint64_t sender, int senderTid, int op) const;
    void release(uint64_t receiver, int tid);

    // Removes every exchange the connection was in; returns those it was
    // the receiver of, whose senders still wait.
    std::vector<Exchange> dropConnection(uint64_t conn);

    size_t pendingFrom(uint64_t sender) const;
    size_t pendingAt(uint64_t receiver) const;
    size_t size() const { return open_.size(); }

private:
    struct Ids {
        std::bitset<kIds> used;
        int next = 0;
        size_t count = 0;
    };
    int freeId(Ids& ids) const;

    std::map<uint64_t, Ids> ids_;
    std::map<std::pair<uint64_t, int>, Exchange> open_;
    std::map<uint64_t, size_t> fromSender_;
};

}  // namespace pmd
