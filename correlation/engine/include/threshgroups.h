// The storage of a threshold node's groups: the events each holds, its two
// places in the node's orders (made, and last given an event) and the table
// that finds a group by its key.
//
// A threshold never passes a held event on: it counts held events by their
// times, and only a status dump, a handover to a new version of the rule
// set and the held-state file read them again, as the trap with its
// correlation id and times. So an event of one instance is held as those
// (the trap shared with the instance, which goes when the event has been
// passed on), not as the instance with its attribute records and the event
// data around it: a hundred thousand agents hold a few hundred thousand
// events. An event of more instances (joined upstream) is held whole.
//
// The table is open addressing over the groups' hashes, so a lookup costs
// one probe of a flat array and, where the hashes agree, one key compare;
// it holds no node per group, and it shrinks again once a flood's groups
// are gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct SNMPPdu;
typedef struct SNMPPdu QZsnmpPdu;
class EventData;

// One held event: move-only, as it may hold a reference.
class ThreshHeld {
public:
    // What the node needs of e (e and its first instance not null).
    explicit ThreshHeld(EventData* e);
    ThreshHeld(ThreshHeld&& other) noexcept;
    ThreshHeld& operator=(ThreshHeld&& other) noexcept;
    ThreshHeld(const ThreshHeld&) = delete;
    ThreshHeld& operator=(const ThreshHeld&) = delete;
    ~ThreshHeld();

    // The first instance's time, the window's measure.
    time_t when() const { return when_; }
    // The event as it was counted, with one reference for the caller: the
    // held one itself, or one made again with its id, times and trap.
    EventData* event() const;

private:
    void release();

    time_t when_ = 0;
    time_t stamped_ = 0;  // the event data's own time
    uint32_t cid_ = 0;
    std::shared_ptr<QZsnmpPdu> pdu_;
    EventData* whole_ = nullptr;  // an event of more instances, or of no trap
};

struct ThreshGroup;

struct ThreshLink {
    ThreshGroup* prev = nullptr;
    ThreshGroup* next = nullptr;
};

struct ThreshGroup {
    std::string key;
    size_t hash = 0;
    time_t last = 0;               // the time of its latest event
    std::vector<ThreshHeld> held;  // oldest first
    ThreshLink made, used;
};

// A list of groups through one of their links, oldest first.
template <ThreshLink ThreshGroup::*Link>
class ThreshOrder {
public:
    ThreshGroup* front() const { return head_; }
    static ThreshGroup* next(const ThreshGroup* g) { return (g->*Link).next; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void pushBack(ThreshGroup* g) {
        ThreshLink& l = g->*Link;
        l.prev = tail_;
        l.next = nullptr;
        if (tail_)
            (tail_->*Link).next = g;
        else
            head_ = g;
        tail_ = g;
        ++size_;
    }
    void erase(ThreshGroup* g) {
        ThreshLink& l = g->*Link;
        if (l.prev)
            (l.prev->*Link).next = l.next;
        else
            head_ = l.next;
        if (l.next)
            (l.next->*Link).prev = l.prev;
        else
            tail_ = l.prev;
        l.prev = l.next = nullptr;
        --size_;
    }
    void moveToBack(ThreshGroup* g) {
        if (g == tail_) return;
        erase(g);
        pushBack(g);
    }

private:
    ThreshGroup* head_ = nullptr;
    ThreshGroup* tail_ = nullptr;
    size_t size_ = 0;
};

// Finds groups by key; it does not own them.
class ThreshGroupTable {
public:
    ThreshGroupTable() = default;
    ThreshGroupTable(const ThreshGroupTable&) = delete;
    ThreshGroupTable& operator=(const ThreshGroupTable&) = delete;

    static size_t hashOf(const std::string& key);
    ThreshGroup* find(const std::string& key, size_t hash) const;
    // g's key and hash set, and no group of that key in the table.
    void insert(ThreshGroup* g);
    void erase(ThreshGroup* g);
    size_t size() const { return count_; }
    size_t slotCount() const { return slots_.size(); }

private:
    struct Slot {
        ThreshGroup* group = nullptr;
        size_t hash = 0;
    };
    void rehash(size_t slots);
    void place(ThreshGroup* g);

    std::vector<Slot> slots_;  // a power of two, at most half used; empty when nothing is held
    size_t count_ = 0;
};
