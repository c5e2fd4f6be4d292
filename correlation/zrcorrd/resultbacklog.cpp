// The numbered results kept for resuming clients.
#include "resultbacklog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qzsafefile.h"

namespace {

// A record: the result's number (8 bytes) and the length of its message (4
// bytes), in host order, then the message. No result message comes near the
// limit; a length past it is no record.
constexpr size_t kHead = 12;
constexpr uint32_t kMostBytes = 1u << 24;

bool readAll(int fd, std::string* out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        out->append(buf, size_t(n));
    }
}

// One of the daemon's own that nobody else may read or write.
bool trusted(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

ResultBacklog::~ResultBacklog() {
    if (fd_ >= 0) close(fd_);
    if (dirFd_ >= 0) close(dirFd_);
}

ResultBacklog::Cursor::~Cursor() {
    if (fd >= 0) close(fd);
}

size_t ResultBacklog::wholeRecords(const std::string& bytes, uint64_t* last) {
    size_t at = 0;
    while (bytes.size() - at >= kHead) {
        uint64_t seq;
        uint32_t n;
        std::memcpy(&seq, bytes.data() + at, 8);
        std::memcpy(&n, bytes.data() + at + 8, 4);
        if (n > kMostBytes || bytes.size() - at - kHead < n || seq == 0) break;
        *last = seq;
        at += kHead + n;
    }
    return at;
}

bool ResultBacklog::openCurrent(std::string* why) {
    fd_ = openat(dirFd_, name_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        *why = dir_ + "/" + name_ + ": " + std::strerror(errno);
        return false;
    }
    if (!trusted(fd_)) {
        *why = dir_ + "/" + name_ + ": not a regular file of this user's alone; not used";
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool ResultBacklog::open(std::string* why) {
    // Its parent (the station's spool) may not be there yet on a new station.
    const size_t slash = dir_.rfind('/');
    if (slash != std::string::npos && slash > 0) (void)mkdir(dir_.substr(0, slash).c_str(), 0755);
    dirFd_ = QZopenDirNoFollow(dir_.c_str(), true, 0700);
    if (dirFd_ < 0) {
        *why = dir_ + ": " + std::strerror(errno);
        return false;
    }
    if (!openCurrent(why)) return false;
    std::string bytes;
    if (lseek(fd_, 0, SEEK_SET) != 0 || !readAll(fd_, &bytes)) {
        *why = dir_ + "/" + name_ + ": " + std::strerror(errno);
        return false;
    }
    size_ = wholeRecords(bytes, &last_);
    // What a crash cut short is no result anyone was given.
    if (size_ != bytes.size() && ftruncate(fd_, off_t(size_)) != 0) {
        *why = dir_ + "/" + name_ + ": " + std::strerror(errno);
        return false;
    }
    if (last_ == 0) {
        const int old = openat(dirFd_, (name_ + ".1").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        std::string before;
        if (old >= 0 && trusted(old) && readAll(old, &before)) (void)wholeRecords(before, &last_);
        if (old >= 0) close(old);
    }
    opened_ = true;
    return true;
}

bool ResultBacklog::append(uint64_t seq, const std::string& bytes) {
    // A backlog that could not be opened has no file to write later.
    if (!opened_ || bytes.size() > kMostBytes) {
        errno = !opened_ ? EBADF : EMSGSIZE;
        return false;
    }
    if ((holding() && !flush()) || !put(seq, bytes)) {
        const int why = errno;
        if (bytes.size() > heldCap_ - std::min(heldCap_, heldBytes_)) {
            errno = why;
            return false;
        }
        held_.emplace_back(seq, bytes);
        heldBytes_ += bytes.size();
    }
    return true;
}

bool ResultBacklog::flush() {
    while (!held_.empty()) {
        if (!put(held_.front().first, held_.front().second)) return false;
        heldBytes_ -= held_.front().second.size();
        held_.pop_front();
    }
    return true;
}

bool ResultBacklog::put(uint64_t seq, const std::string& bytes) {
    // A file the switch could not make is made now.
    std::string why;
    if (fd_ < 0 && (dirFd_ < 0 || !openCurrent(&why))) {
        if (dirFd_ < 0) errno = EBADF;
        return false;
    }
    if (size_ > 0 && size_ + kHead + bytes.size() > cap_) {
        // Readers holding the old file go on reading it as ".1".
        if (renameat(dirFd_, name_.c_str(), dirFd_, (name_ + ".1").c_str()) != 0) return false;
        close(fd_);
        fd_ = -1;
        ++generation_;
        size_ = 0;
        if (!openCurrent(&why)) return false;
    }
    std::string rec(kHead, '\0');
    const uint32_t n = uint32_t(bytes.size());
    std::memcpy(&rec[0], &seq, 8);
    std::memcpy(&rec[8], &n, 4);
    rec += bytes;
    // One write: a kill between two never leaves half a record.
    size_t at = 0;
    while (at < rec.size()) {
        const ssize_t w = write(fd_, rec.data() + at, rec.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // What did go in is cut off again, so the file stays whole.
            const int saved = errno;
            (void)!ftruncate(fd_, off_t(size_));
            errno = saved;
            return false;
        }
        at += size_t(w);
    }
    size_ += rec.size();
    last_ = seq;
    return true;
}

void ResultBacklog::rewind(Cursor* c) const {
    if (c->fd >= 0) close(c->fd);
    c->buffered.clear();
    c->given = 0;
    c->fd = openat(dirFd_, (name_ + ".1").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (c->fd >= 0 && !trusted(c->fd)) {
        close(c->fd);
        c->fd = -1;
    }
    c->generation = generation_ - 1;
    if (c->fd < 0) {
        c->fd = openat(dirFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        c->generation = generation_;
    }
}

int ResultBacklog::next(Cursor* c, uint64_t* seq, std::string* bytes) const {
    for (;;) {
        if (c->buffered.size() >= kHead) {
            uint64_t s;
            uint32_t n;
            std::memcpy(&s, c->buffered.data(), 8);
            std::memcpy(&n, c->buffered.data() + 8, 4);
            if (n <= kMostBytes && c->buffered.size() >= kHead + n) {
                if (s <= c->given) {
                    c->buffered.erase(0, kHead + n);
                    continue;
                }
                *seq = c->given = s;
                bytes->assign(c->buffered, kHead, n);
                c->buffered.erase(0, kHead + n);
                return 1;
            }
        }
        if (c->fd >= 0) {
            char buf[65536];
            const ssize_t n = read(c->fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n > 0) {
                c->buffered.append(buf, size_t(n));
                continue;
            }
        }
        // The end of a file: of the current one, everything in the files was
        // read (only the loop writes, and not while this reads); what is
        // held comes after it.
        if (c->generation >= generation_) {
            const auto after = std::upper_bound(
                held_.begin(), held_.end(), c->given,
                [](uint64_t given, const std::pair<uint64_t, std::string>& r) { return given < r.first; });
            if (after == held_.end()) return 0;
            *seq = c->given = after->first;
            *bytes = after->second;
            return 1;
        }
        close(c->fd);
        c->buffered.clear();
        // The file after the one read: ".1" when the current one switched
        // once since, the current one otherwise (those in between are gone).
        c->generation = c->generation + 1 == generation_ ? generation_ : generation_ - 1;
        const std::string name = c->generation == generation_ ? name_ : name_ + ".1";
        c->fd = openat(dirFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (c->fd < 0 && c->generation == generation_) return -1;
    }
}
