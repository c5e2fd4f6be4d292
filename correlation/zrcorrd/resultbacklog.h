// zrcorrd's results, numbered, for the clients that resume: each result is
// appended, as the numbered message a resuming client gets, to a file of
// root's beside the held events before any client is sent it. A client that
// was away, or whose zrcorrd was killed and started again, names the last
// number it kept and is given from here every result after it.
//
// At its size the file becomes ".1" (the one before goes), so what is kept
// is bounded: a client that asks from further back gets what is still there
// and is told how many it missed. A record cut short (a crash while writing)
// ends the file and is cut off when the file is opened again.
//
// What the file cannot take (a full disk) is held in memory, in order, up to
// a bound, and written by flush() once there is room: a reader is given the
// held records after the file's, so no result kept is missed for the disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class ResultBacklog {
public:
    static constexpr size_t kHeldBytes = size_t(64) << 20;
    // heldBytes: the most the records held in memory may come to.
    ResultBacklog(std::string dir, std::string name, size_t capBytes, size_t heldBytes = kHeldBytes)
        : dir_(std::move(dir)), name_(std::move(name)), cap_(capBytes), heldCap_(heldBytes) {}
    ~ResultBacklog();
    ResultBacklog(const ResultBacklog&) = delete;
    ResultBacklog& operator=(const ResultBacklog&) = delete;

    // Opens the file (made when missing: root's alone) and finds the last
    // number kept. False with the reason when the directory or file cannot be
    // used or is not to be trusted (a link, another owner, open to others).
    bool open(std::string* why);
    // The record of result seq, written, or held while the file cannot take
    // it (and whatever is held before it); false (errno set) when it could
    // be neither (past the bound of what is held).
    bool append(uint64_t seq, const std::string& bytes);
    // Writes what is held, oldest first, as far as the file takes it; true
    // once nothing is held.
    bool flush();
    bool holding() const { return !held_.empty(); }
    size_t heldRecords() const { return held_.size(); }
    // The number of the last result in the file (0: none).
    uint64_t last() const { return last_; }

    // Where a client stands in the files while it is given what it missed.
    struct Cursor {
        int fd = -1;
        uint64_t generation = 0;
        std::string buffered;
        // The last number given: a held record given from memory is in the
        // file once written, and is not given again.
        uint64_t given = 0;
        ~Cursor();
    };
    // From the oldest record kept on.
    void rewind(Cursor* c) const;
    // 1 with the next record, 0 once every record kept has been read, -1
    // when a file could not be read (errno set).
    int next(Cursor* c, uint64_t* seq, std::string* bytes) const;

private:
    bool openCurrent(std::string* why);
    bool put(uint64_t seq, const std::string& bytes);
    // Whole records at the start of the file's bytes: their end, and the
    // last number among them.
    static size_t wholeRecords(const std::string& bytes, uint64_t* last);

    std::string dir_;
    std::string name_;
    size_t cap_;
    int dirFd_ = -1;
    int fd_ = -1;
    size_t size_ = 0;
    uint64_t last_ = 0;
    // Counts the switches to a new file: a cursor's file is the current one,
    // or the one before (".1"), or gone.
    uint64_t generation_ = 1;
    bool opened_ = false;
    size_t heldCap_;
    std::deque<std::pair<uint64_t, std::string>> held_;
    size_t heldBytes_ = 0;
};
