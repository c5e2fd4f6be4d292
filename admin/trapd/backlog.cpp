#include "backlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsafefile.h"
#include "qzsnmp_trapstream.h"

namespace {

const char kCurrent[] = "trapd.backlog";
const char kPrevious[] = "trapd.backlog.old";

// One frame: the number, then the record. A regular file takes a write
// whole unless it fails (a full disk), and then the backlog stops writing.
bool writeFrame(int fd, uint64_t seq, const std::string& record) {
    std::string frame(reinterpret_cast<const char*>(&seq), 8);
    frame += record;
    return write(fd, frame.data(), frame.size()) == ssize_t(frame.size());
}

// A file of ours: regular, one link, trapd's owner, nobody else may read it.
bool ours(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
}

}  // namespace

TrapBacklog::~TrapBacklog() {
    if (fd_ >= 0) close(fd_);
    if (dir_ >= 0) close(dir_);
}

void TrapBacklog::keep(std::string record) {
    bytes_ += record.size();
    records_.push_back(std::move(record));
    ++next_;
    while (!records_.empty() && (records_.size() > maxRecords_ || bytes_ > maxBytes_)) {
        bytes_ -= records_.front().size();
        records_.pop_front();
    }
}

// Frames of one file: the sequence number (8 bytes, host order), then the
// record. Numbers only grow; anything else, or a frame cut short, ends it.
bool TrapBacklog::readFile(int dir, const char* name, std::string* why) {
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        *why = std::string(name) + ": " + strerror(errno);
        return false;
    }
    if (!ours(fd)) {
        close(fd);
        *why = std::string(name) + ": not a file of trapd's own";
        return false;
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
            // a file) is taken as it is: the numbers go on from the highest.
            if (seq >= next_) {
                if (seq > next_) {
                    records_.clear();
                    bytes_ = 0;
                }
                next_ = seq;
                keep(buf.substr(at + 8, rec));
            }
            at += 8 + rec;
        }
        if (n <= 0) break;
        buf.erase(0, at);
        at = 0;
    }
    close(fd);
    return true;
}

bool TrapBacklog::open(const std::string& dir, std::string* why) {
    dir_ = QZopenDirNoFollow(dir.c_str(), true, 0755);
    if (dir_ < 0) {
        *why = dir + ": " + strerror(errno);
        return false;
    }
    if (!readFile(dir_, kPrevious, why) || !readFile(dir_, kCurrent, why)) {
        *why = dir + "/" + *why;
        close(dir_);
        dir_ = -1;
        return false;
    }
    // What was read is written again in one new current file (made aside,
    // then put in place), so that the files never hold a torn frame in the
    // middle; the previous file then goes.
    const char kNew[] = "trapd.backlog.new";
    if (unlinkat(dir_, kNew, 0) != 0 && errno != ENOENT) {
        *why = dir + "/" + kNew + ": " + strerror(errno);
        return false;
    }
    fd_ = openat(dir_, kNew, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd_ >= 0;
    for (uint64_t s = oldest(); ok && s <= newest(); ++s) ok = writeFrame(fd_, s, at(s));
    ok = ok && renameat(dir_, kNew, dir_, kCurrent) == 0;
    if (!ok) {
        *why = dir + "/" + kNew + ": " + strerror(errno);
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    }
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

uint64_t TrapBacklog::append(const std::string& record, std::string* why) {
    const uint64_t seq = next_;
    keep(record);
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
