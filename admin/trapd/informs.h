// The informs trapd took lately, so that a copy its sender sends again
// (its answer was late, or trapd went down before answering) is answered
// and not taken a second time. An inform is the same one when it comes from
// the same address and port with the same community and request id within
// the window a sender keeps retrying in.
//
// The record is bounded by a count of entries (the oldest go first) and by
// the window (older entries are forgotten). It is kept in memory and in one
// root-only file under /usr/QZ/spool, reached without following a link, so
// that a trapd restarted after a crash still knows what its predecessor
// took: the copies that waited in the held port meanwhile are answered, not
// logged again. A frame cut short by a crash is the end of what is read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

struct InformKey {
    uint32_t address = 0;  // network order, as received
    uint16_t port = 0;     // network order
    int32_t requestId = 0;
    std::string community;

    bool operator<(const InformKey& o) const;
};

class InformMemory {
public:
    InformMemory(size_t maxEntries, int64_t windowMs) : maxEntries_(maxEntries), windowMs_(windowMs) {}
    ~InformMemory();
    InformMemory(const InformMemory&) = delete;
    InformMemory& operator=(const InformMemory&) = delete;

    // Reads back what the file holds (entries still in the window at nowMs)
    // and writes it again in a new file; false (with why) when the file
    // cannot be used: the record then lives in memory only.
    bool open(const std::string& dir, int64_t nowMs, std::string* why);

    // True when an inform of this key was taken within the window before nowMs.
    bool seen(const InformKey& key, int64_t nowMs);
    // Keeps the key of an inform just taken. A failed write is said once in
    // why (the key is still kept in memory).
    void remember(const InformKey& key, int64_t nowMs, std::string* why);

    size_t size() const { return order_.size(); }

private:
    struct Entry {
        InformKey key;
        int64_t at;
    };
    void keep(const InformKey& key, int64_t at);
    void expire(int64_t nowMs);
    bool rewrite(std::string* why);

    const size_t maxEntries_;
    const int64_t windowMs_;
    std::deque<Entry> order_;            // oldest first
    std::map<InformKey, int64_t> taken_;  // the latest time of each key in order_
    int dir_ = -1;
    int fd_ = -1;
    size_t inFile_ = 0;  // frames in the file
    bool writeFailed_ = false;
};
