/*
 * Decides, trap by trap, whether a sender may change the topology model, and keeps refusals from
 * flooding the log. admit checks the sender, then its community and, for traps that add, the
 * object cap and a token bucket of the sender's. Each failure goes through refuse, which logs a
 * sender's first refusal and only counts the later ones until report writes the sums and starts
 * over. noteNotification keeps the object count that admit holds against the cap, so it has to see
 * the model's creations and deletions.
 */
#include "gtmtrapgate.h"

#include <arpa/inet.h>
#include <time.h>

#include <cstring>

#include "qzdaemon.h"

namespace {

// Monotonic, so that setting the wall clock can neither empty nor fill a bucket.
int64_t nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string senderText(uint32_t sender) {
    if (sender == 0) return "a sender trapd did not name";
    in_addr a{};
    // The key is the s_addr word as it came, already in network order, so it is not swapped.
    a.s_addr = sender;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

TopoTrapGate::TopoTrapGate(const TopoAgentList& agents, const TopoTrapLimits& limits)
    : agents_(agents), limits_(limits) {}

std::string TopoTrapGate::reasonText(Refusal why) const {
    switch (why) {
    case Refusal::NotListed: return "not a listed agent";
    case Refusal::WrongCommunity: return "not the community its agent line requires";
    case Refusal::OverRate: return "over its rate of " + std::to_string(limits_.addRate) + " adding traps a second";
    case Refusal::ModelFull:
        // Counting those of this pass that it has not told of yet.
        return "the model holds " + std::to_string(objects_ + admittedAdds_) + " objects, the most traps may add to";
    }
    return "refused";
}

bool TopoTrapGate::refuse(uint32_t sender, Refusal why) {
    ++refusedTotal_;
    auto it = counted_.find(sender);
    if (it != counted_.end()) {
        it->second.more++;
        it->second.last = why;
        return false;
    }
    // Past this bound only one shared sum grows, so a crowd of different senders adds neither map
    // entries nor log lines.
    if (counted_.size() >= kMaxCountedSenders) {
        ++others_;
        return false;
    }
    counted_.emplace(sender, Count{0, why});
    qzdLog("refused a topology trap from %s: %s", senderText(sender).c_str(), reasonText(why).c_str());
    return false;
}

bool TopoTrapGate::takeToken(uint32_t sender) {
    const int64_t now = nowMs();
    const double burst = limits_.addRate;
    auto it = buckets_.find(sender);
    if (it == buckets_.end()) {
        // A bucket that has filled up again tells nothing a new one would
        // not; looked for once a second at most, so that a crowd costs no
        // walk of them all per trap.
        if (buckets_.size() >= kMaxBuckets && now - lastSweepMs_ >= 1000) {
            lastSweepMs_ = now;
            for (auto b = buckets_.begin(); b != buckets_.end();) {
                double full = b->second.tokens + double(now - b->second.lastMs) * limits_.addRate / 1000.0;
                b = full >= burst ? buckets_.erase(b) : std::next(b);
            }
        }
        // Past the most, the newcomers share one bucket.
        uint32_t key = buckets_.size() >= kMaxBuckets ? 0 : sender;
        // emplace leaves a bucket already under key 0 as it is: later newcomers get what is left
        // in it, not a fresh burst.
        it = buckets_.emplace(key, Bucket{burst, now}).first;
    }
    Bucket& b = it->second;
    // With a rate of 10, 250 ms add 2.5 tokens: 0.4 left becomes 2.9, and 1.9 after this trap. The
    // fraction is kept, and moving lastMs on keeps the same time from being paid twice.
    b.tokens += double(now - b.lastMs) * limits_.addRate / 1000.0;
    if (b.tokens > burst) b.tokens = burst;
    b.lastMs = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

bool TopoTrapGate::admit(const in_addr* sender, const uint8_t* community, size_t communityLen, bool adds) {
    if (sender == nullptr) return refuse(0, Refusal::NotListed);
    const TopoAgentList::Agent* agent = agents_.find(*sender);
    if (agent == nullptr) return refuse(sender->s_addr, Refusal::NotListed);
    // The lengths are compared first, which bounds the memcmp.
    if (agent->needsCommunity &&
        (communityLen != agent->community.size() ||
         (communityLen > 0 && std::memcmp(community, agent->community.data(), communityLen) != 0)))
        return refuse(sender->s_addr, Refusal::WrongCommunity);
    // Deletions and changes pass even when the model is full or the sender is over its rate.
    if (!adds) return true;
    // The model's count catches up with a pass's traps only after the pass.
    if (objects_ + admittedAdds_ >= limits_.objectCap) return refuse(sender->s_addr, Refusal::ModelFull);
    // Taken last, so that a trap refused for a full model costs its sender no token.
    if (!takeToken(sender->s_addr)) return refuse(sender->s_addr, Refusal::OverRate);
    ++admittedAdds_;
    return true;
}

void TopoTrapGate::noteNotification(const Entry& n) {
    if (n.getNotifId() == gtmCreate) ++objects_;
    else if (n.getNotifId() == gtmDelete && objects_ > 0) --objects_;
}

void TopoTrapGate::report() {
    for (const auto& [sender, c] : counted_)
        if (c.more > 0)
            qzdLog("refused %llu more topology traps from %s (the last: %s)", c.more, senderText(sender).c_str(),
                   reasonText(c.last).c_str());
    if (others_ > 0)
        qzdLog("refused %llu topology traps from senders past the %zu counted one by one", others_,
               kMaxCountedSenders);
    counted_.clear();
    others_ = 0;
}
