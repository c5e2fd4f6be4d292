// The informs trapd took lately, so that a copy its sender sends again
// (its answer was late, or trapd went down before answering) is answered
// and not taken a second time. A copy is the same message: from the same
// address and port, with the same community and request id and the same
// content (a digest of the whole datagram), within the window a sender keeps
// retrying in. Another inform under the same request id is a new one.
//
// The record is bounded by a count of entries and by the window (older
// entries are forgotten). At the bound the oldest entry of the sender
// address holding the most goes: a sender that sends many informs pushes
// out its own, never those of a sender that sends few. It is kept in memory
// and in one root-only file under /usr/QZ/spool, reached without following a
// link, so that a trapd restarted after a crash still knows what its
// predecessor took: the copies that waited in the held port meanwhile are
// answered, not logged again. Each frame of the file carries a check; bytes
// that are no frame (a crash cut one short, the file was damaged) are passed
// over and said, and the frames after them are read on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct InformKey {
    uint32_t address = 0;  // network order, as received
    uint16_t port = 0;     // network order
    int32_t requestId = 0;
    std::string community;
    std::string digest;  // of the bindings (kInformDigestBytes)

    bool operator<(const InformKey& o) const;
};

constexpr size_t kInformDigestBytes = 16;

// The digest an inform's bindings are known by.
std::string informDigest(const uint8_t* bytes, size_t n);

// The frames of a key file's bytes: each key with its time goes to take;
// each run of bytes that is no frame is added to damaged as (offset, length).
struct InformFrame {
    InformKey key;
    int64_t at;
};
void readInformFrames(const std::string& bytes, std::vector<InformFrame>* frames,
                      std::vector<std::pair<size_t, size_t>>* damaged);
// One frame of the file.
std::string informFrame(const InformKey& k, int64_t at);

class InformMemory {
public:
    InformMemory(size_t maxEntries, int64_t windowMs);
    ~InformMemory();
    InformMemory(const InformMemory&) = delete;
    InformMemory& operator=(const InformMemory&) = delete;

    // Reads back what the file holds (entries still in the window at nowMs)
    // and writes it again in a new file; false (with why) when no file can
    // be kept: the record then lives in memory only. *notes gets a line for
    // what of the file was passed over, and for a thing at its name that was
    // not trapd's own (not read; a file of trapd's own took its place).
    bool open(const std::string& dir, int64_t nowMs, std::string* why, std::vector<std::string>* notes);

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
    using Place = std::list<Entry>::iterator;
    void keep(const InformKey& key, int64_t at);
    void forget(Place p);
    void expire(int64_t nowMs);
    bool rewrite(std::string* why);
    // The keys the file's bytes hold that are still within the window, kept;
    // what could not be read said in notes, each beginning with shown.
    void takeBack(const std::string& bytes, const std::string& shown, int64_t nowMs,
                  std::vector<std::string>* notes);

    const size_t maxEntries_;
    const int64_t windowMs_;
    std::list<Entry> order_;                          // oldest first
    std::map<uint32_t, std::deque<Place>> bySender_;  // each sender's, oldest first
    // (entries, rank, sender): among senders holding as many, the one to
    // give up goes by a rank nobody outside can foresee, so that no choice
    // of forged addresses puts an agent's entries first.
    std::set<std::tuple<size_t, uint32_t, uint32_t>> shares_;
    uint32_t salt_ = 0;
    uint32_t rank(uint32_t sender) const { return (sender ^ salt_) * 2654435761u; }
    std::map<InformKey, int64_t> taken_;              // the latest time of each key in order_
    int dir_ = -1;
    int fd_ = -1;
    size_t inFile_ = 0;  // frames in the file
    bool writeFailed_ = false;
};
