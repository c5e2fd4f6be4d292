// The traps trapd passed on lately, by sequence number, for readers that
// come back after a restart of their own (the RESUME record of the trap
// stream): they name the last number they took and get the rest from here.
//
// The backlog is bounded by a count of records and by bytes; the oldest go
// first. It is kept in memory and written to two files under /usr/QZ/spool
// (the current one and the one before it, root-only, reached without
// following a link), so that a restarted trapd still holds what it had. A
// record cut short by a crash is the end of what is read back.
//
// Numbers never go back: the highest one given is kept apart (sequencemark.h)
// and a restarted trapd numbers on above it, also when the files stopped
// short of it (a full disk). The numbers between the files' last and that
// mark were given but are no longer held: a reader that comes back for them
// is told how many it missed, and the numbers held need not be contiguous.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sequencemark.h"

class TrapBacklog {
public:
    TrapBacklog(size_t maxRecords, size_t maxBytes) : maxRecords_(maxRecords), maxBytes_(maxBytes) {}
    ~TrapBacklog();
    TrapBacklog(const TrapBacklog&) = delete;
    TrapBacklog& operator=(const TrapBacklog&) = delete;

    // Reads back what the files hold and opens the current one for
    // appending; false (with why) when they cannot be used: the backlog
    // then lives in memory only, numbering on from what was read. *notes
    // gets a line for each thing at a file's name that was not trapd's own
    // (not read, replaced) and for the mark when it cannot be kept.
    bool open(const std::string& dir, std::string* why, std::vector<std::string>* notes);
    // Keeps one whole record (header and message); its sequence number.
    // A failed write is said once in why (the record is still kept in
    // memory), one of the mark once in markWhy.
    uint64_t append(const std::string& record, std::string* why, std::string* markWhy);

    // The newest number given (0 before the first), the oldest still kept
    // (newest + 1 when none is).
    uint64_t newest() const { return next_ - 1; }
    uint64_t oldest() const { return records_.empty() ? next_ : records_.front().seq; }
    // The lowest number held from seq on; newest() + 1 when none is.
    uint64_t heldFrom(uint64_t seq) const;
    // The record of number seq, which must be held (heldFrom(seq) == seq).
    const std::string& at(uint64_t seq) const;
    // Given by an earlier trapd but no longer held (its files stopped short
    // of its last number): the first and last of them, 0 and 0 when none.
    uint64_t lostFrom() const { return lostFrom_; }
    uint64_t lostTo() const { return lostTo_; }
    // What the mark holds goes to disk.
    void sync() { mark_.sync(); }

    size_t records() const { return records_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Kept {
        uint64_t seq;
        std::string record;
    };
    void keep(uint64_t seq, std::string record);
    bool readFile(int dir, const char* name, std::string* why, std::vector<std::string>* notes);
    bool rotate(std::string* why);

    const size_t maxRecords_, maxBytes_;
    std::deque<Kept> records_;  // numbers growing, not always by one
    SequenceMark mark_;
    bool markKept_ = false;
    uint64_t lostFrom_ = 0, lostTo_ = 0;
    size_t bytes_ = 0;
    uint64_t next_ = 1;
    std::string dirName_;
    int dir_ = -1;
    int fd_ = -1;
    size_t inFile_ = 0;       // records in the current file
    size_t inFileBytes_ = 0;
    bool writeFailed_ = false;
};
