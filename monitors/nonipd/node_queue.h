// The nodes the topology added that wait for a worker. A node waits once:
// an event for a node already waiting, or being queried, adds nothing. The
// queue is bounded as a whole and per sender, and the senders take turns at
// the workers, so that one sender's burst neither crowds out nor holds up
// another's nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

class NodeQueue {
public:
    enum class Offer { Taken, Duplicate, SenderFull, Full };

    NodeQueue(size_t maxWaiting, size_t maxPerSender) : maxWaiting_(maxWaiting), maxPerSender_(maxPerSender) {}

    // A node-added event of sender (the process trapd saw send it) for node.
    Offer offer(const std::string& node, int64_t sender);
    // The next waiting node: the oldest of the sender whose turn it is. It
    // stays held (its events refused as duplicates) until done() says its
    // query is over. False when none waits.
    bool next(std::string* node);
    void done(const std::string& node) { held_.erase(node); }

    size_t waiting() const { return waiting_; }
    size_t held() const { return held_.size(); }
    // Senders with a node waiting: never more than the nodes waiting.
    size_t senders() const { return bySender_.size(); }

private:
    size_t maxWaiting_;
    size_t maxPerSender_;
    size_t waiting_ = 0;
    std::unordered_map<int64_t, std::deque<std::string>> bySender_;
    std::deque<int64_t> turns_;  // each sender with a node waiting, once
    std::unordered_set<std::string> held_;  // waiting or being queried
};
