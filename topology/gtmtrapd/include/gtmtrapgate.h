// What of the network's topology traps the manager applies. A trap counts by
// where trapd saw it come from, never by the agent address it names: it is
// applied only from an agent of the list (with the community its entry asks
// for), and a trap that may add objects (any but a deletion) only while the
// model holds fewer objects than the cap and within its sender's rate.
//
// Refusals are counted per sender: the first of an interval is logged at
// once, the rest as one count when report() is called (each interval, and at
// the end). The counters are bounded: senders past the most kept one by one
// share one count.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "gtmagentlist.h"
#include "zrotentry.h"

struct TopoTrapLimits {
    size_t objectCap = 20000;  // the model's objects past which no trap adds one
    unsigned addRate = 100;    // adding traps a second from one sender, and as many at once
};

class TopoTrapGate {
public:
    enum class Refusal { NotListed, WrongCommunity, OverRate, ModelFull };

    TopoTrapGate(const TopoAgentList& agents, const TopoTrapLimits& limits);

    // Whether a topology trap may be applied. sender null: trapd did not say
    // where it came from. adds: the trap is no deletion.
    bool admit(const in_addr* sender, const uint8_t* community, size_t communityLen, bool adds);
    // The model's creations and deletions, as its notifications tell them.
    void noteNotification(const Entry& notification);
    // A pass of the daemon's loop begins: the notifications of the traps
    // admitted in the last one have been told by now.
    void startPass() { admittedAdds_ = 0; }
    // Logs the refusals counted since each sender's first of the interval,
    // and starts a new interval.
    void report();

    size_t modelObjects() const { return objects_; }
    unsigned long long refusedTotal() const { return refusedTotal_; }
    // The senders the gate keeps a record of now (rate buckets and counts).
    size_t trackedSenders() const { return buckets_.size() + counted_.size(); }

    // Senders counted one by one, and rate buckets kept, at most.
    static constexpr size_t kMaxCountedSenders = 1024;
    static constexpr size_t kMaxBuckets = 4096;

private:
    struct Bucket {
        double tokens = 0;
        int64_t lastMs = 0;
    };
    struct Count {
        unsigned long long more = 0;
        Refusal last = Refusal::NotListed;
    };

    bool refuse(uint32_t sender, Refusal why);
    std::string reasonText(Refusal why) const;
    bool takeToken(uint32_t sender);

    TopoAgentList agents_;
    TopoTrapLimits limits_;
    size_t objects_ = 0;
    size_t admittedAdds_ = 0;
    std::unordered_map<uint32_t, Bucket> buckets_;
    int64_t lastSweepMs_ = INT64_MIN / 2;
    std::unordered_map<uint32_t, Count> counted_;
    unsigned long long others_ = 0;
    unsigned long long refusedTotal_ = 0;
};
