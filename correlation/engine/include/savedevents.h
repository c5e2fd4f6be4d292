// The saved events of a join half or a delay: oldest first, each held with
// one reference, and found by key as well as by age.
//
// A join's scan visits its saved events oldest first, removing the ones too
// old against the arriving event and matching the rest by value. While the
// saved events' times never go back (the usual case: they are arrival
// times), the too-old ones are a prefix of the list and the ones that can
// match are those of one key, so a scan costs the events it removes or
// matches, not the events the list holds. `ordered` tells the nodes when the
// clock went back and they must walk the whole list as the scan is written.
#pragma once

#include <string>
#include <unordered_map>

class EventData;

// One cap for every event a process's delays and joins hold and every group
// its thresholds keep: what agents send can grow them, and a forged agent
// address is a new key. At the cap the node that is to hold one more lets
// its own oldest go first (saying so in the engine log), so a flood in one
// rule set costs its own state, not that of the others; a node that holds
// nothing still takes one, so the cap is passed by one per node at most.
struct HeldBudget {
    static long held;     // now
    static long limit;    // 0 or less: no cap (the daemon sets one)
    static long dropped;  // at the cap, since the process began
    static bool full() { return limit > 0 && held >= limit; }
};

class SavedEvents {
public:
    struct Bucket;
    struct Entry {
        EventData* event;
        long time;
        Entry* prev;
        Entry* next;
        Entry* keyPrev;
        Entry* keyNext;
        Bucket* bucket;  // null: saved without a key
    };
    struct Bucket {
        Entry* head = nullptr;
        Entry* tail = nullptr;
        const std::string* key = nullptr;
    };

    SavedEvents() = default;
    ~SavedEvents() { clear(); }
    SavedEvents(const SavedEvents&) = delete;
    SavedEvents& operator=(const SavedEvents&) = delete;

    // Appends e (one reference taken), under key when there is one; form
    // names how the key was made (see keyedBy).
    Entry* add(EventData* e, const std::string* key, long form = 0);
    // Unlinks the entry and drops its reference.
    void remove(Entry* entry);
    void clear();

    Entry* oldest() const { return head_; }
    Entry* firstWithKey(const std::string& key) const;
    const std::string* keyOf(const Entry* entry) const { return entry->bucket ? entry->bucket->key : nullptr; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // False once an event was saved with a time before the newest one's,
    // until the list is empty again.
    bool ordered() const { return ordered_; }
    // True when every event saved was saved under a key of this form (or
    // none is saved): only then are the events of a key all found by it.
    bool keyedBy(long form) const { return size_ == 0 || form_ == form; }

private:
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
    int size_ = 0;
    bool ordered_ = true;
    long form_ = -1;  // the form of every key saved; -1 once one was saved without or by another
    std::unordered_map<std::string, Bucket> buckets_;
};
