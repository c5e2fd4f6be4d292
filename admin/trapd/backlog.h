// The traps trapd passed on lately, by sequence number, for readers that
// come back after a restart of their own (the RESUME record of the trap
// stream): they name the last number they took and get the rest from here.
//
// The backlog is bounded by a count of records and by bytes; the oldest go
// first. It is kept in memory and written to two files under /usr/QZ/spool
// (the current one and the one before it, root-only, reached without
// following a link), so that a restarted trapd numbers on from where it
// stopped and still holds what it had. A record cut short by a crash is the
// end of what is read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class TrapBacklog {
public:
    TrapBacklog(size_t maxRecords, size_t maxBytes) : maxRecords_(maxRecords), maxBytes_(maxBytes) {}
    ~TrapBacklog();
    TrapBacklog(const TrapBacklog&) = delete;
    TrapBacklog& operator=(const TrapBacklog&) = delete;

    // Reads back what the files hold and opens the current one for
    // appending; false (with why) when they cannot be used: the backlog
    // then lives in memory only, numbering from 1.
    bool open(const std::string& dir, std::string* why);
    // Keeps one whole record (header and message); its sequence number.
    // A failed write is said once in why (the record is still kept in memory).
    uint64_t append(const std::string& record, std::string* why);

    // The newest number given (0 before the first), the oldest still kept
    // (newest + 1 when none is).
    uint64_t newest() const { return next_ - 1; }
    uint64_t oldest() const { return next_ - records_.size(); }
    // The record of number seq, which must be from oldest() to newest().
    const std::string& at(uint64_t seq) const { return records_[size_t(seq - oldest())]; }

    size_t records() const { return records_.size(); }
    size_t bytes() const { return bytes_; }

private:
    void keep(std::string record);
    bool readFile(int dir, const char* name, std::string* why);
    bool rotate(std::string* why);

    const size_t maxRecords_, maxBytes_;
    std::deque<std::string> records_;
    size_t bytes_ = 0;
    uint64_t next_ = 1;
    int dir_ = -1;
    int fd_ = -1;
    size_t inFile_ = 0;       // records in the current file
    size_t inFileBytes_ = 0;
    bool writeFailed_ = false;
};
