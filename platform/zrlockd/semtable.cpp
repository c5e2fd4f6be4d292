/*
 * Decides which connection holds each semaphore and who comes next, without ever blocking. A
 * Queued answer is followed up later: unlock(), close() and drop() return the connection that has
 * just been granted the lock, and the caller has to tell it. Connection 0 stands for nobody, so
 * real ids must be nonzero. Releases go through grantNext(), so a free semaphore has no one
 * waiting. There is no mutex; calls must not overlap.
 */
#include "semtable.h"

#include <algorithm>

int SemTable::open(const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) return it->second;
    // Semaphores are not removed, so numbers are not reused; a full table still finds the names it
    // knows.
    if (static_cast<int>(sems_.size()) >= kMaxSemaphores) return 0;
    int id = next_++;
    byName_[name] = id;
    sems_[id].name = name;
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
    if (s == nullptr) return LockResult::Unknown;
    // Repeated locks by the holder are not counted: one unlock() releases them all.
    if (s->holder == 0 || s->holder == who) {
        s->holder = who;
        return LockResult::Granted;
    }
    // One queued request per connection: its line carries one at a time.
    if (std::find(s->queue.begin(), s->queue.end(), who) == s->queue.end()) s->queue.push_back(who);
    return LockResult::Queued;
}

SemTable::Conn SemTable::grantNext(Sem& s) {
    s.holder = 0;
    if (s.queue.empty()) return 0;
    s.holder = s.queue.front();
    s.queue.pop_front();
    return s.holder;
}

SemTable::Conn SemTable::unlock(int id, Conn who) {
    Sem* s = find(id);
    // 0 is also the answer when the lock was released with nobody waiting.
    if (s == nullptr || s->holder != who) return 0;
    return grantNext(*s);
}

SemTable::Conn SemTable::close(int id, Conn who) {
    Sem* s = find(id);
    if (s == nullptr) return 0;
    s->queue.erase(std::remove(s->queue.begin(), s->queue.end(), who), s->queue.end());
    return s->holder == who ? grantNext(*s) : 0;
}

std::vector<std::pair<int, SemTable::Conn>> SemTable::drop(Conn who) {
    std::vector<std::pair<int, Conn>> granted;
    for (auto& entry : sems_) {
        // close() leaves the semaphore in the map, so the iteration stays valid.
        Conn next = close(entry.first, who);
        if (next != 0) granted.emplace_back(entry.first, next);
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
