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
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

class ResultBacklog {
public:
    ResultBacklog(std::string dir, std::string name, size_t capBytes)
        : dir_(std::move(dir)), name_(std::move(name)), cap_(capBytes) {}
    ~ResultBacklog();
    ResultBacklog(const ResultBacklog&) = delete;
    ResultBacklog& operator=(const ResultBacklog&) = delete;

    // Opens the file (made when missing: root's alone) and finds the last
    // number kept. False with the reason when the directory or file cannot be
    // used or is not to be trusted (a link, another owner, open to others).
    bool open(std::string* why);
    // The record of result seq; false (errno set) when it could not be kept.
    bool append(uint64_t seq, const std::string& bytes);
    // The number of the last result kept (0: none).
    uint64_t last() const { return last_; }

    // Where a client stands in the files while it is given what it missed.
    struct Cursor {
        int fd = -1;
        uint64_t generation = 0;
        std::string buffered;
        ~Cursor();
    };
    // From the oldest record kept on.
    void rewind(Cursor* c) const;
    // 1 with the next record, 0 once every record kept has been read, -1
    // when a file could not be read (errno set).
    int next(Cursor* c, uint64_t* seq, std::string* bytes) const;

private:
    bool openCurrent(std::string* why);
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
};
