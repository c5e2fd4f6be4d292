/*
 * Gives each exchange an id that is unique at its receiver and keeps the sender's own id beside
 * it, so that an answer can be led back. An exchange stays in open_ from open until release or
 * dropConnection; the used ids in ids_ and the counts in fromSender_ must change along with it. A
 * sender of 0 is never counted.
 */
#include "transactions.h"

namespace pmd {

int Transactions::freeId(Ids& ids) const {
    if (ids.count >= size_t(kIds)) return -1;
    // Ids rotate, so an answer that comes late for an exchange given up
    // rarely meets a new exchange under the same id.
    for (int i = 0; i < kIds; ++i) {
        int id = (ids.next + i) % kIds;
        if (!ids.used[size_t(id)]) {
            ids.next = (id + 1) % kIds;
            return id;
        }
    }
    return -1;
}

int Transactions::open(Exchange e) {
    Ids& ids = ids_[e.receiver];
    int id = freeId(ids);
    if (id < 0) return -1;
    ids.used[size_t(id)] = true;
    ids.count++;
    e.receiverTid = id;
    if (e.sender != 0) fromSender_[e.sender]++;
    open_[{e.receiver, id}] = e;
    return id;
}

// Marks nothing as used, so nothing needs releasing, yet the rotation moves on. Gives -1 when all
// the receiver's ids are held.
int Transactions::passing(uint64_t receiver) {
    Ids& ids = ids_[receiver];
    return freeId(ids);
}

const Exchange* Transactions::atReceiver(uint64_t receiver, int tid) const {
    auto it = open_.find({receiver, tid});
    return it == open_.end() ? nullptr : &it->second;
}

const Exchange* Transactions::bySender(uint64_t sender, int senderTid, int op) const {
    for (const auto& [key, e] : open_)
        if (e.sender == sender && e.senderTid == senderTid && e.op == op) return &e;
    return nullptr;
}

void Transactions::release(uint64_t receiver, int tid) {
    auto it = open_.find({receiver, tid});
    if (it == open_.end()) return;
    if (it->second.sender != 0) {
        auto s = fromSender_.find(it->second.sender);
        if (s != fromSender_.end() && --s->second == 0) fromSender_.erase(s);
    }
    open_.erase(it);
    auto ids = ids_.find(receiver);
    if (ids != ids_.end() && ids->second.used[size_t(tid)]) {
        ids->second.used[size_t(tid)] = false;
        ids->second.count--;
    }
}

std::vector<Exchange> Transactions::dropConnection(uint64_t conn) {
    std::vector<Exchange> waiting;
    std::vector<std::pair<uint64_t, int>> gone;
    for (const auto& [key, e] : open_) {
        if (e.receiver == conn) {
            // An exchange of a connection with itself is released but not returned, as no other
            // side waits.
            if (e.sender != conn) waiting.push_back(e);
            gone.push_back(key);
        } else if (e.sender == conn) {
            gone.push_back(key);
        }
    }
    // The keys were gathered first because release erases from open_, which the loop above walks.
    // ids_ goes last, since release still clears ids in it.
    for (const auto& key : gone) release(key.first, key.second);
    ids_.erase(conn);
    fromSender_.erase(conn);
    return waiting;
}

size_t Transactions::pendingFrom(uint64_t sender) const {
    auto it = fromSender_.find(sender);
    return it == fromSender_.end() ? 0 : it->second;
}

size_t Transactions::pendingAt(uint64_t receiver) const {
    auto it = ids_.find(receiver);
    return it == ids_.end() ? 0 : it->second.count;
}

}  // namespace pmd
