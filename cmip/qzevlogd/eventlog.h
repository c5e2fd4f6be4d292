// One file of qzevlogd's event log: the logged events in the order they
// came, each with its attributes as BER-encoded values (times as their
// records). The values stay on disk; memory holds an index of where each
// kept event's record lies, so what the daemon takes grows with the number
// of events kept and never with the size of their values.
//
// The file is a header and then records, each framed with a magic word, its
// length and a checksum, so a record torn by a crash (or a damaged tail) is
// found at start and cut off; what was whole before it stays. An append is
// durable once flush() returned true: only then is the sender acknowledged.
// The log keeps at most a number of events and a number of bytes of records,
// the oldest leaving first; when the file holds twice the events kept, or as
// many bytes no longer kept as the byte bound, it is written anew with the
// events kept, through a fresh file and a rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qzevlog {

// The attributes a logged event carries, in the order of the record.
enum Attribute : int {
    kEventType = 0,
    kEventTime = 1,
    kLoggedTime = 2,
    kSourceClass = 3,
    kSourceInstance = 4,
    kEventArgument = 5,
    kAttributeCount = 6
};

// The largest attribute value a record may hold: what a peer sends never
// grows a record past this.
constexpr size_t kMaxValueBytes = 32u << 10;
// The largest record (its frame included) the file may hold.
constexpr size_t kMaxRecordBytes = 12 + 8 + kAttributeCount * (4 + kMaxValueBytes);

struct LoggedEvent {
    uint64_t seq = 0;                       // from 1, never reused
    std::string value[kAttributeCount];     // BER of the value (a time: its record); empty: absent
};

class EventLog {
public:
    // Where a kept event's record lies in the file.
    struct Entry {
        uint64_t seq = 0;
        uint64_t offset = 0;
        uint32_t size = 0;
    };

    // path: the log file; bound: events kept (at least 1); group: the group
    // a file made here gets (-1: the process's); byteBound: bytes of records
    // kept (the latest event is kept whatever its size).
    EventLog(std::string path, size_t bound, gid_t group = static_cast<gid_t>(-1), uint64_t byteBound = UINT64_MAX);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();

    // Opens (creating, mode 0640) and reads the file; a torn or damaged tail
    // is cut off and said in *note. False with *why when the file cannot be
    // used.
    bool open(std::string* why, std::string* note);
    // Appends one event: its seq is e.seq when that follows the log's last,
    // else the next one. False when a value is too long (errno EMSGSIZE) or
    // the write failed (*why and errno; the file is left as it was).
    bool append(const LoggedEvent& e, std::string* why);
    // The same under the seq given rather than e's (e is left as it is).
    bool append(const LoggedEvent& e, uint64_t seq, std::string* why);
    // Makes every append so far durable; false when the disk refused.
    bool flush(std::string* why);

    const std::deque<Entry>& entries() const { return index_; }
    size_t size() const { return index_.size(); }
    size_t bound() const { return bound_; }
    uint64_t byteBound() const { return byteBound_; }
    // The bytes of the records kept.
    uint64_t keptBytes() const { return keptBytes_; }
    // The first kept event whose seq is seq or later, or null.
    const Entry* atOrAfter(uint64_t seq) const;
    // The event with that seq read back from the file; false with *why when
    // it has left the log (or is yet to come) or no longer reads whole.
    bool load(uint64_t seq, LoggedEvent* out, std::string* why) const;
    bool load(const Entry& at, LoggedEvent* out, std::string* why) const;
    uint64_t firstSeq() const { return index_.empty() ? next_ : index_.front().seq; }
    uint64_t nextSeq() const { return next_; }

    // The bytes of one record as the file holds it.
    static std::string encodeRecord(const LoggedEvent& e);
    // The same under another seq.
    static std::string encodeRecord(const LoggedEvent& e, uint64_t seq);
    // Reads the record at data (have bytes): its size, 0 when it is not
    // whole, -1 when the bytes are no record.
    static long decodeRecord(const char* data, size_t have, LoggedEvent* out);

private:
    bool rewrite(std::string* why);
    bool readIndex(uint64_t size, std::string* why, uint64_t* whole);
    void keep(const Entry& e);
    std::string path_;
    size_t bound_;
    gid_t group_;
    uint64_t byteBound_;
    int fd_ = -1;
    size_t onFile_ = 0;      // records in the file
    uint64_t end_ = 0;       // where the next record goes
    uint64_t keptBytes_ = 0;
    bool dirty_ = false;
    uint64_t next_ = 1;
    std::deque<Entry> index_;
    mutable std::vector<char> scratch_;  // one record read back
};

}  // namespace qzevlog
