// The lock daemon's semaphores: numbered by name, each held by at most one
// connection, lock requests queued first come first served.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SemTable {
public:
    using Conn = uint64_t;  // the daemon's connection id

    // The number of the semaphore of that name, made on first use (from 1;
    // 0 when the table is full).
    int open(const std::string& name);
    bool known(int id) const;

    enum class LockResult { Granted, Queued, Unknown };
    // Granted at once when free or already the caller's; else queued.
    LockResult lock(int id, Conn who);
    // Releases the caller's lock; the connection granted next (0 for none).
    // A caller that does not hold it changes nothing.
    Conn unlock(int id, Conn who);
    // The caller's lock and queued request of one semaphore go away; the
    // connection granted next, if any.
    Conn close(int id, Conn who);
    // Everything of a connection that went away; the semaphores passed on
    // and the connections they went to.
    std::vector<std::pair<int, Conn>> drop(Conn who);

    Conn holder(int id) const;
    size_t waiting(int id) const;
    size_t count() const { return sems_.size(); }
    size_t locked() const;
    size_t waitingTotal() const;

    static constexpr int kMaxSemaphores = 65536;

private:
    struct Sem {
        std::string name;
        Conn holder = 0;
        std::deque<Conn> queue;
    };
    Conn grantNext(Sem& s);
    Sem* find(int id);
    const Sem* find(int id) const;

    std::map<std::string, int> byName_;
    std::map<int, Sem> sems_;
    int next_ = 1;
};
