// The event log of qzevlogd: the logged events in the order they came, each
// with its attributes as BER-encoded values (times as their records), kept in
// memory up to a bound and
// in one append-only file that survives a crash.
//
// The file is a header and then records, each framed with a magic word, its
// length and a checksum, so a record torn by a crash (or a damaged tail) is
// found at start and cut off; what was whole before it stays. An append is
// durable once flush() returned true: only then is the sender acknowledged.
// When the file holds twice the bound it is written anew with the events
// kept, through a fresh file and a rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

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

struct LoggedEvent {
    uint64_t seq = 0;                       // from 1, never reused
    std::string value[kAttributeCount];     // BER of the value (a time: its record); empty: absent
};

class EventLog {
public:
    // path: the log file; bound: events kept (at least 1); group: the group
    // a file made here gets (-1: the process's).
    EventLog(std::string path, size_t bound, gid_t group = static_cast<gid_t>(-1));
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();

    // Opens (creating, mode 0640) and reads the file; a torn or damaged tail
    // is cut off and said in *note. False with *why when the file cannot be
    // used.
    bool open(std::string* why, std::string* note);
    // Appends one event (its seq is given here); false when a value is too
    // long or the write failed (*why).
    bool append(LoggedEvent e, std::string* why);
    // Makes every append so far durable; false when the disk refused.
    bool flush(std::string* why);

    const std::deque<LoggedEvent>& events() const { return events_; }
    size_t bound() const { return bound_; }
    // The event with that seq, or null when it has left the log (or is yet to come).
    const LoggedEvent* find(uint64_t seq) const;
    uint64_t firstSeq() const { return events_.empty() ? next_ : events_.front().seq; }
    uint64_t nextSeq() const { return next_; }

    // The bytes of one record as the file holds it.
    static std::string encodeRecord(const LoggedEvent& e);
    // Reads the record at data (have bytes): its size, 0 when it is not
    // whole, -1 when the bytes are no record.
    static long decodeRecord(const char* data, size_t have, LoggedEvent* out);

private:
    bool rewrite(std::string* why);
    std::string path_;
    size_t bound_;
    gid_t group_;
    int fd_ = -1;
    size_t onFile_ = 0;      // records in the file
    bool dirty_ = false;
    uint64_t next_ = 1;
    std::deque<LoggedEvent> events_;
};

}  // namespace qzevlog
