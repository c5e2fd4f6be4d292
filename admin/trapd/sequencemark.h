// The highest sequence number trapd gave a trap, kept in a file of its own
// (/usr/QZ/spool/trapd.sequence) so that a trapd started again numbers on
// above anything a reader was ever given, even when the backlog's files
// stopped short of it (a full disk: the backlog kept traps in memory only).
//
// The file is made once, then written in place: it never needs a block the
// disk may no longer have. It holds two slots, each the number and a check
// of it; a new number goes to the slot the one before did not use, so that a
// slot torn by a crash of the machine leaves the other whole. It is written
// as each number is given (a killed trapd loses nothing) and put on disk by
// sync().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The highest number the bytes of a mark file hold; 0 when no slot is whole.
uint64_t markNumber(const char* bytes, size_t n);

class SequenceMark {
public:
    SequenceMark() = default;
    ~SequenceMark();
    SequenceMark(const SequenceMark&) = delete;
    SequenceMark& operator=(const SequenceMark&) = delete;

    // Opens the mark in the directory dir (a descriptor): *highest is the
    // number it holds (0: none). *note says what was at its name when that
    // was not trapd's own (not read; a new file took its place). False (with
    // why) when the file cannot be used: numbers then last as long as trapd.
    bool open(int dir, uint64_t* highest, std::string* note, std::string* why);
    // seq was given; a failed write is said once in why.
    void given(uint64_t seq, std::string* why);
    // What was written goes to disk.
    void sync();

private:
    int fd_ = -1;
    bool dirty_ = false;
    bool failed_ = false;
};
