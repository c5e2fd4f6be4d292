#include "qzlinelog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Whether the file holds these bytes at this place, read through the
// descriptor or, when it is open for writing only, through another of the
// same file.
bool holdsAt(int fd, off_t at, const char* data, size_t n) {
    char buf[4096];
    int from = fd;
    if (pread(fd, buf, 0, at) < 0) {
        from = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (from < 0) return false;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t r = pread(from, buf, std::min(sizeof buf, n - done), at + off_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || std::memcmp(buf, data + done, size_t(r)) != 0) break;
        done += size_t(r);
    }
    if (from != fd) close(from);
    return done == n;
}

}  // namespace

// Where the write began is found only when it fails: a line that goes in
// costs its one write.
bool QZappendLines(int fd, const char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        const int why = w < 0 ? errno : ENOSPC;
        if (done > 0) {
            // The part that went in would glue the next line written to it:
            // it is cut off again while it ends the file. What another
            // writer of the file appended after it meanwhile (a daemon's
            // standard output and error are one file, its children write
            // there too) is never cut: the part is then left. A file
            // written at its offset has the next write begin where this one
            // did (no hole before it).
            struct stat st {};
            const int flags = fcntl(fd, F_GETFL);
            const off_t here = flags >= 0 && !(flags & O_APPEND) ? lseek(fd, 0, SEEK_CUR) : off_t(-1);
            if (fstat(fd, &st) == 0) {
                const off_t end = here >= 0 ? here : st.st_size;
                const off_t start = end - off_t(done);
                if (end >= st.st_size && start >= 0 && holdsAt(fd, start, data, done))
                    (void)!ftruncate(fd, start);
                if (here >= 0) (void)lseek(fd, start, SEEK_SET);
            }
        }
        errno = why;
        return false;
    }
    return true;
}

QZlineLog::QZlineLog(Put put, size_t maxBytes, size_t maxLines)
    : put_(std::move(put)), notice_(plainNotice), maxBytes_(maxBytes), maxLines_(maxLines) {}

void QZlineLog::setBound(size_t maxBytes, size_t maxLines) {
    maxBytes_ = maxBytes;
    maxLines_ = maxLines;
}

void QZlineLog::setNotice(Notice notice) { notice_ = notice ? std::move(notice) : Notice(plainNotice); }

QZlineLog::Took QZlineLog::add(const std::string& line) {
    if (spell_) flush();
    if (!spell_) {
        if (put_(line)) return Took::Written;
        spell_ = true;
        why_ = errno;
        from_ = time(nullptr);
        heldCount_ = 0;
        lost_ = 0;
    }
    if (held_.size() >= maxLines_ || line.size() > maxBytes_ - std::min(maxBytes_, heldBytes_)) {
        ++lost_;
        errno = why_;
        return Took::Lost;
    }
    held_.push_back(line);
    heldBytes_ += line.size();
    ++heldCount_;
    return Took::Held;
}

bool QZlineLog::flush() {
    while (!held_.empty()) {
        if (!put_(held_.front())) return false;
        heldBytes_ -= held_.front().size();
        held_.pop_front();
    }
    if (!spell_) return true;
    if (!put_(notice_(why_, from_, time(nullptr), heldCount_, lost_))) return false;
    spell_ = false;
    return true;
}

std::string QZlineLog::plainNotice(int why, time_t from, time_t to, unsigned long long held,
                                   unsigned long long lost) {
    auto clock = [](time_t t) {
        char text[32];
        struct tm tm {};
        localtime_r(&t, &tm);
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(text);
    };
    std::string line = why == ENOSPC || why == EDQUOT
                           ? std::string("the disk was full")
                           : std::string("the file could not be written (") + std::strerror(why) + ")";
    line += " from " + clock(from) + " to " + clock(to) + ": " + std::to_string(held) +
            (held == 1 ? " line was" : " lines were") + " held and written late";
    if (lost > 0) line += ", " + std::to_string(lost) + (lost == 1 ? " was" : " were") + " lost";
    return line + "\n";
}
