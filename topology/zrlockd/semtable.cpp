/*
 * Four maps are kept in step here: names to numbers, numbers to semaphores, connections to what
 * they have opened, and peers to a count of those opens. An open adds to them and a close takes
 * the same entries out again, while a lock or unlock touches only the semaphore's holder and
 * queue. Dropping a connection is a close of each number it has open. Connection id 0 stands for
 * nobody, so a real connection needs another id.
 */
#include "semtable.h"

#include <algorithm>

SemTable::SemTable(int maxSemaphores, int maxPerPeer, int lastId)
    : maxSemaphores_(std::max(1, maxSemaphores)),
      maxPerPeer_(std::max(1, maxPerPeer)),
      // A free number must always be there for a table that is not full.
      lastId_(std::max(lastId, maxSemaphores_)) {}

int SemTable::freeNumber() {
    // The table is not full, so a turn of the range finds one; a number
    // still in use is passed over however long it has been held.
    for (;;) {
        const int id = next_;
        // Wrapping before the increment keeps next_ from overflowing when lastId_ is INT_MAX; with
        // lastId_ 6 the numbers run 5, 6, 1.
        next_ = next_ >= lastId_ ? 1 : next_ + 1;
        if (sems_.find(id) == sems_.end()) return id;
    }
}

int SemTable::open(const std::string& name, Conn who, const std::string& peer, Refusal* why) {
    if (why) *why = Refusal::None;
    auto it = byName_.find(name);
    auto user = users_.find(who);
    // A repeated open returns before the share is checked, so it succeeds even for a peer at its
    // limit and is not counted twice.
    if (it != byName_.end() && user != users_.end() && user->second.opened.count(it->second)) return it->second;
    // The peer recorded at the first open wins over the argument for as long as the connection has
    // something open, so close takes the count from the peer that open added it to.
    const std::string& owner = user != users_.end() ? user->second.peer : peer;
    if (openedBy(owner) >= static_cast<size_t>(maxPerPeer_)) {
        if (why) *why = Refusal::PeerFull;
        return 0;
    }
    int id;
    if (it != byName_.end()) {
        id = it->second;
    } else {
        // Both refusals come before any map is changed, so a refused open leaves nothing to undo.
        if (static_cast<int>(sems_.size()) >= maxSemaphores_) {
            if (why) *why = Refusal::TableFull;
            return 0;
        }
        id = freeNumber();
        byName_[name] = id;
        sems_[id].name = name;
    }
    sems_[id].users.insert(who);
    User& u = users_[who];
    if (u.opened.empty()) u.peer = owner;
    u.opened.insert(id);
    ++perPeer_[owner];
    return id;
}

SemTable::Sem* SemTable::find(int id) {
    auto it = sems_.find(id);
    return it == sems_.end() ? nullptr : &it->second;
}

const SemTable::Sem* SemTable::find(int id) const {
    auto it = sems_.find(id);
    return it == sems_.end() ? nullptr : &it->second;
}

bool SemTable::known(int id) const {
    return find(id) != nullptr;
}

SemTable::LockResult SemTable::lock(int id, Conn who) {
    Sem* s = find(id);
    if (s == nullptr || s->users.count(who) == 0) return LockResult::Unknown;
    if (s->holder == 0 || s->holder == who) {
        s->holder = who;
        return LockResult::Granted;
    }
    // One queued request per connection: its line carries one at a time.
    if (std::find(s->queue.begin(), s->queue.end(), who) == s->queue.end()) s->queue.push_back(who);
    return LockResult::Queued;
}

// Whoever is at the front becomes holder at once, with no moment in which the semaphore is free
// and a later request could overtake the queue.
SemTable::Conn SemTable::grantNext(Sem& s) {
    s.holder = 0;
    if (s.queue.empty()) return 0;
    s.holder = s.queue.front();
    s.queue.pop_front();
    return s.holder;
}

SemTable::Conn SemTable::unlock(int id, Conn who) {
    Sem* s = find(id);
    if (s == nullptr || s->holder != who) return 0;
    return grantNext(*s);
}

SemTable::Conn SemTable::close(int id, Conn who) {
    Sem* s = find(id);
    if (s == nullptr || s->users.erase(who) == 0) return 0;
    // Leaving the queue here keeps every waiter a user, so grantNext cannot pass the lock to a
    // connection that has closed.
    s->queue.erase(std::remove(s->queue.begin(), s->queue.end(), who), s->queue.end());
    const Conn next = s->holder == who ? grantNext(*s) : 0;
    auto user = users_.find(who);
    if (user != users_.end()) {
        auto count = perPeer_.find(user->second.peer);
        if (count != perPeer_.end() && --count->second == 0) perPeer_.erase(count);
        user->second.opened.erase(id);
        if (user->second.opened.empty()) users_.erase(user);
    }
    // Whoever is granted next still has it open, so a name that nobody uses
    // is free of holders and waiters too.
    if (s->users.empty()) {
        // The name is read from the semaphore itself, so byName_ must be cleared before sems_
        // destroys it.
        byName_.erase(s->name);
        sems_.erase(id);
    }
    return next;
}

std::vector<std::pair<int, SemTable::Conn>> SemTable::drop(Conn who) {
    std::vector<std::pair<int, Conn>> granted;
    auto user = users_.find(who);
    if (user == users_.end()) return granted;
    // A copy is needed, since close erases from this set and, with the last number, the whole user
    // entry.
    const std::set<int> opened = user->second.opened;
    for (int id : opened) {
        Conn next = close(id, who);
        if (next != 0) granted.emplace_back(id, next);
    }
    return granted;
}

SemTable::Conn SemTable::holder(int id) const {
    const Sem* s = find(id);
    return s == nullptr ? 0 : s->holder;
}

size_t SemTable::waiting(int id) const {
    const Sem* s = find(id);
    return s == nullptr ? 0 : s->queue.size();
}

size_t SemTable::locked() const {
    size_t n = 0;
    for (const auto& [id, s] : sems_)
        if (s.holder != 0) ++n;
    return n;
}

size_t SemTable::waitingTotal() const {
    size_t n = 0;
    for (const auto& entry : sems_) n += entry.second.queue.size();
    return n;
}

size_t SemTable::openedBy(const std::string& peer) const {
    auto it = perPeer_.find(peer);
    return it == perPeer_.end() ? 0 : it->second;
}
