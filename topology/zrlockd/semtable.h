// The lock daemon's semaphores: numbered by name, each held by at most one
// connection, lock requests queued first come first served.
//
// A semaphore lives while some connection has it open: the open of a name
// nobody uses makes it, and the close (or end) of its last user takes the
// name and its number away again, so a peer that opens ever new names wears
// nothing out. The table is bounded in total and per peer (the daemon says
// who a connection's peer is), and a full table refuses a new name rather
// than make one: numbers go round within their range but never to one that
// is in use.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SemTable {
public:
    using Conn = uint64_t;  // the daemon's connection id

    static constexpr int kMaxSemaphores = 65536;
    static constexpr int kMaxPerPeer = 4096;

    // lastId: the highest number handed out (then it starts again at 1);
    // at least maxSemaphores.
    explicit SemTable(int maxSemaphores = kMaxSemaphores, int maxPerPeer = kMaxPerPeer, int lastId = INT_MAX);

    enum class Refusal { None, TableFull, PeerFull };
    // The number of the semaphore of that name, opened for the connection
    // (from 1), made when nobody uses the name; 0 when the table or the
    // peer's share is full (the reason in *why). Opening it again on the
    // same connection counts once. peer: whom the connection's names are
    // counted against, as the daemon knows it at the first open.
    int open(const std::string& name, Conn who, const std::string& peer, Refusal* why = nullptr);
    bool known(int id) const;

    enum class LockResult { Granted, Queued, Unknown };
    // Granted at once when free or already the caller's; else queued.
    // Unknown for a semaphore the caller has not opened.
    LockResult lock(int id, Conn who);
    // Releases the caller's lock; the connection granted next (0 for none).
    // A caller that does not hold it changes nothing.
    Conn unlock(int id, Conn who);
    // The caller's lock, queued request and use of one semaphore go away
    // (with the semaphore, when it was the last user); the connection
    // granted next, if any.
    Conn close(int id, Conn who);
    // Everything of a connection that went away; the semaphores passed on
    // and the connections they went to.
    std::vector<std::pair<int, Conn>> drop(Conn who);

    Conn holder(int id) const;
    size_t waiting(int id) const;
    size_t count() const { return sems_.size(); }
    size_t locked() const;
    size_t waitingTotal() const;
    // Semaphores open on the peer's connections (one per connection and name).
    size_t openedBy(const std::string& peer) const;

private:
    struct Sem {
        std::string name;
        Conn holder = 0;
        std::deque<Conn> queue;
        std::set<Conn> users;
    };
    struct User {
        std::string peer;
        std::set<int> opened;
    };
    Conn grantNext(Sem& s);
    int freeNumber();
    Sem* find(int id);
    const Sem* find(int id) const;

    int maxSemaphores_;
    int maxPerPeer_;
    int lastId_;
    std::map<std::string, int> byName_;
    std::map<int, Sem> sems_;
    std::map<Conn, User> users_;
    std::map<std::string, size_t> perPeer_;
    int next_ = 1;
};
