// A reader's records on disk while it is too far behind for memory: trapd
// never drops a local root reader (zrcorrd, the topology and alarm daemons)
// for being slow as long as its spool has room.
//
// The spool is a file without a name (O_TMPFILE) in /usr/QZ/spool/trapd, a
// directory of trapd's owner that nobody else may write, reached without
// following a link: nobody can plant a link at its place or read what it
// holds, and it is gone with the connection (or with trapd). Records leave in
// the order they came; the file is emptied each time the reader catches up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ReaderSpool {
public:
    ReaderSpool() = default;
    ~ReaderSpool();
    ReaderSpool(const ReaderSpool&) = delete;
    ReaderSpool& operator=(const ReaderSpool&) = delete;

    // Makes the file; false with why.
    bool open(std::string* why);
    bool isOpen() const { return fd_ >= 0; }
    // Appends one record; false (with why) when it cannot be written.
    bool append(const std::string& record, std::string* why);
    // The oldest record into out (false when none, or unreadable: why).
    bool front(std::string* out, std::string* why);
    // Forgets the record front() gave.
    void pop();

    bool empty() const { return records_ == 0; }
    uint64_t records() const { return records_; }
    size_t bytes() const { return size_t(writeAt_ - readAt_); }

private:
    int fd_ = -1;
    uint64_t readAt_ = 0, writeAt_ = 0;
    uint64_t records_ = 0;
    size_t frontSize_ = 0;
};
