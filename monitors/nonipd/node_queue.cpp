/*
 * Keeps one deque of nodes per sender and hands them out in turn: with a1 and a2 from A, then b1
 * from B, next gives a1, b1, a2.
 */
#include "node_queue.h"

NodeQueue::Offer NodeQueue::offer(const std::string& node, int64_t sender) {
    if (held_.count(node)) return Offer::Duplicate;
    if (waiting_ >= maxWaiting_) return Offer::Full;
    auto it = bySender_.find(sender);
    if (it != bySender_.end() && it->second.size() >= maxPerSender_) return Offer::SenderFull;
    if (it == bySender_.end()) {
        it = bySender_.emplace(sender, std::deque<std::string>()).first;
        turns_.push_back(sender);
    }
    it->second.push_back(node);
    held_.insert(node);
    ++waiting_;
    return Offer::Taken;
}

bool NodeQueue::next(std::string* node) {
    if (turns_.empty()) return false;
    int64_t sender = turns_.front();
    turns_.pop_front();
    std::deque<std::string>& q = bySender_[sender];
    *node = std::move(q.front());
    q.pop_front();
    --waiting_;
    // A drained sender loses its deque and gets no new turn, so turns_ and bySender_ keep naming
    // the same senders.
    if (q.empty()) bySender_.erase(sender);
    else turns_.push_back(sender);
    return true;
}
