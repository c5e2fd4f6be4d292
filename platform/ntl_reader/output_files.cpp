/*
 * Appends whole lines to one of two files that take turns, emptying the other when the current one
 * is full. Lines enter through the line log, which calls write() back.
 */
#include "output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "qzsafefile.h"

ReaderOutput::ReaderOutput(std::string base, bool log, long maxBytes)
    : base_(std::move(base)), log_(log), maxBytes_(maxBytes),
      lines_([this](const std::string& line) { return write(line); }) {}

ReaderOutput::~ReaderOutput() {
    if (fd_ > 2) close(fd_);
}

std::string ReaderOutput::name(int i) const {
    char suffix[16];
    snprintf(suffix, sizeof suffix, log_ ? ".LOG0%d" : ".TRC%d", i);
    return base_ + suffix;
}

// Root writes the files, so none is opened through a link or taken over
// from another user.
bool ReaderOutput::open(int i) {
    if (base_.empty()) return true;
    const int nfd = QZopenNoFollow(name(i).c_str(), QZ_SAFE_TRUNCATE, 0640);
    if (nfd < 0) return false;
    if (fd_ > 2) close(fd_);
    fd_ = nfd;
    index_ = i;
    size_ = 0;
    return true;
}

bool ReaderOutput::write(const std::string& line) {
    // Testing size_ > 0 lets a line above the limit into an empty file. With maxBytes_ 1000 and
    // size_ 990, a 20-byte line switches files, since 1010 > 1000.
    if (!base_.empty() && maxBytes_ > 0 && size_ > 0 && size_ + static_cast<long>(line.size()) > maxBytes_ &&
        !open(1 - index_))
        return false;
    if (!QZappendLines(fd_, line.data(), line.size())) return false;
    size_ += static_cast<long>(line.size());
    return true;
}
