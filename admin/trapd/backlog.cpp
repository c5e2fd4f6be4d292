#include "backlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qzsafefile.h"
#include "qzsnmp_trapstream.h"
#include "statefile.h"

namespace {

const char kCurrent[] = "trapd.backlog";
const char kPrevious[] = "trapd.backlog.old";

// One frame: the number, then the record. A full disk takes part of it at
// most, which is cut off again: the file ends on a whole frame.
bool writeFrame(int fd, uint64_t seq, const std::string& record) {
    std::string frame(reinterpret_cast<const char*>(&seq), 8);
    frame += record;
    return appendWhole(fd, frame.data(), frame.size());
}

}  // namespace

TrapBacklog::~TrapBacklog() {
    if (fd_ >= 0) close(fd_);
    if (dir_ >= 0) close(dir_);
}

void TrapBacklog::keep(uint64_t seq, std::string record) {
    bytes_ += record.size();
    records_.push_back({seq, std::move(record)});
    next_ = seq + 1;
    while (!records_.empty() && (records_.size() > maxRecords_ || bytes_ > maxBytes_)) {
        bytes_ -= records_.front().record.size();
        records_.pop_front();
    }
}

uint64_t TrapBacklog::heldFrom(uint64_t seq) const {
    auto it = std::lower_bound(records_.begin(), records_.end(), seq,
                               [](const Kept& k, uint64_t s) { return k.seq < s; });
    return it == records_.end() ? next_ : it->seq;
}

const std::string& TrapBacklog::at(uint64_t seq) const {
    // Within one trapd's run the numbers go up by one: the place is found at
    // once but across the gap a restart left.
    const uint64_t first = records_.front().seq;
    if (seq - first < records_.size() && records_[size_t(seq - first)].seq == seq)
        return records_[size_t(seq - first)].record;
    auto it = std::lower_bound(records_.begin(), records_.end(), seq,
                               [](const Kept& k, uint64_t s) { return k.seq < s; });
    return it->record;
}

// Frames of one file: the sequence number (8 bytes, host order), then the
// record. Numbers only grow; anything else, or a frame cut short, ends it.
bool TrapBacklog::readFile(int dir, const char* name, std::string* why, std::vector<std::string>* notes) {
    std::string refused;
    int fd = openOwnState(dir, name, false, &refused);
    if (fd < 0) {
        if (refused.empty()) return true;  // nothing there
        if (errno != EPERM && errno != ELOOP) {
            *why = refused;
            return false;
        }
        // Replaced below by the file written from memory.
        notes->push_back(dirName_ + "/" + refused + "; trapd's own file takes its place");
        return true;
    }
    std::string buf;
    char chunk[1 << 16];
    size_t at = 0;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) buf.append(chunk, size_t(n));
        // Whole frames out of what has come, the rest kept for the next read.
        for (;;) {
            if (buf.size() - at < 8 + sizeof(trap_headerEMS)) break;
            uint64_t seq;
            trap_headerEMS h;
            std::memcpy(&seq, buf.data() + at, 8);
            std::memcpy(&h, buf.data() + at + 8, sizeof h);
            if (h.status != QZ_TRAPSTREAM_TRAP || !QZtrapStreamHeaderValid(h) || seq == 0) {
                close(fd);
                return true;
            }
            const size_t rec = sizeof h + size_t(h.len);
            if (buf.size() - at < 8 + rec) break;
            // A number already read is passed over; a gap (records lost with
            // a file) is kept as it is: the numbers go on from the highest.
            if (seq >= next_) keep(seq, buf.substr(at + 8, rec));
            at += 8 + rec;
        }
        if (n <= 0) break;
        buf.erase(0, at);
        at = 0;
    }
    close(fd);
    return true;
}

bool TrapBacklog::open(const std::string& dir, std::string* why, std::vector<std::string>* notes) {
    dirName_ = dir;
    dir_ = QZopenDirNoFollow(dir.c_str(), true, 0755);
    if (dir_ < 0) {
        *why = dir + ": " + strerror(errno);
        return false;
    }
    uint64_t highest = 0;
    std::string note, markWhy;
    markKept_ = mark_.open(dir_, &highest, &note, &markWhy);
    if (!note.empty()) notes->push_back(dir + "/" + note);
    if (!markKept_)
        notes->push_back(dir + "/" + markWhy + ": a trapd started again may give numbers its readers already took");
    const bool read = readFile(dir_, kPrevious, why, notes) && readFile(dir_, kCurrent, why, notes);
    if (highest >= next_) {
        // The files stopped short of the last number given (the disk was
        // full, or they were lost): those numbers are gone, never given again.
        lostFrom_ = next_;
        lostTo_ = highest;
        next_ = highest + 1;
    }
    if (!read) {
        *why = dir + "/" + *why;
        close(dir_);
        dir_ = -1;
        return false;
    }
    // What was read is written again in one new current file (made aside,
    // then put in place), so that the files never hold a torn frame in the
    // middle; the previous file then goes.
    fd_ = makeState(dir_, kCurrent, why);
    bool ok = fd_ >= 0;
    for (size_t i = 0; ok && i < records_.size(); ++i) ok = writeFrame(fd_, records_[i].seq, records_[i].record);
    if (fd_ >= 0 && !ok) {
        *why = std::string(kCurrent) + ".new: " + strerror(errno);
        (void)unlinkat(dir_, (std::string(kCurrent) + ".new").c_str(), 0);
    }
    ok = ok && placeState(dir_, fd_, kCurrent, why);
    if (!ok) {
        *why = dir + "/" + *why;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    }
    // Appended to from now on.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_APPEND);
    (void)unlinkat(dir_, kPrevious, 0);
    inFile_ = records_.size();
    inFileBytes_ = bytes_;
    return true;
}

// The current file becomes the previous one (the one before goes) and a new
// current file is begun.
bool TrapBacklog::rotate(std::string* why) {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
        if (renameat(dir_, kCurrent, dir_, kPrevious) != 0 && errno != ENOENT) {
            *why = std::string(kCurrent) + ": " + strerror(errno);
            return false;
        }
    }
    // Made afresh: a link or file that appears in between is refused.
    fd_ = openat(dir_, kCurrent, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        *why = std::string(kCurrent) + ": " + strerror(errno);
        return false;
    }
    inFile_ = 0;
    inFileBytes_ = 0;
    return true;
}

uint64_t TrapBacklog::append(const std::string& record, std::string* why, std::string* markWhy) {
    const uint64_t seq = next_;
    keep(seq, record);
    // The mark first: a reader may have this number before the frame is
    // written, or when it never is.
    mark_.given(seq, markWhy);
    if (fd_ < 0 || writeFailed_) return seq;
    // The two files together always hold what memory holds.
    if ((inFile_ >= maxRecords_ || inFileBytes_ + record.size() > maxBytes_) && !rotate(why)) {
        writeFailed_ = true;
        return seq;
    }
    if (!writeFrame(fd_, seq, record)) {
        *why = std::string(kCurrent) + ": " + strerror(errno);
        writeFailed_ = true;
        return seq;
    }
    ++inFile_;
    inFileBytes_ += record.size();
    return seq;
}
