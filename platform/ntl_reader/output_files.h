// The reader's output: one pair of files that take turns (BASE.LOG00 and
// BASE.LOG01 for the log, BASE.TRC0 and BASE.TRC1 for the trace), or
// standard output without a base name. A line goes in whole or not at all;
// what the disk cannot take is held, in order and within the line log's
// bound, and written once there is room, followed by one line that says how
// many lines were held and how many were lost.
#pragma once

#include <string>

#include "qzlinelog.h"

class ReaderOutput {
public:
    ReaderOutput(std::string base, bool log, long maxBytes);
    ~ReaderOutput();
    ReaderOutput(const ReaderOutput&) = delete;
    ReaderOutput& operator=(const ReaderOutput&) = delete;

    // The file of the pair (0 or 1).
    std::string name(int i) const;
    // Empties and takes the first file of the pair; false with errno.
    bool start() { return open(0); }
    // One line, ending in a newline: written, held or lost (see QZlineLog).
    QZlineLog::Took put(const std::string& line) { return lines_.add(line); }
    // Writes what is held as far as the disk takes it; true once nothing is.
    bool flush() { return lines_.flush(); }
    bool holding() const { return lines_.holding(); }
    size_t heldLines() const { return lines_.heldLines(); }

private:
    bool open(int i);
    // Switches to the other file (emptied) when the line would take this one
    // past the size, then appends the line whole.
    bool write(const std::string& line);

    std::string base_;
    bool log_;
    long maxBytes_;
    int index_ = 0;
    int fd_ = 1;
    long size_ = 0;
    QZlineLog lines_;
};
