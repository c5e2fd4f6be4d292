/*
 * A first-in, first-out queue of stream records in one unnamed file, bounded by two offsets:
 * append() writes at writeAt_, front() reads at readAt_. Records are stored back to back without
 * an index, so each one's length comes from its own header. front() notes that size and pop()
 * advances by it, so a pop() belongs after a successful front().
 */
#include "spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsafefile.h"
#include "qzsnmp_trapstream.h"

namespace {

const char kSpoolParent[] = "/usr/QZ/spool";
const char kSpoolDir[] = "/usr/QZ/spool/trapd";

// All n bytes at offset at, written from p or read into it.
bool allAt(int fd, bool writing, char* p, size_t n, uint64_t at) {
    // A transfer may be partial: if 60 of 100 bytes go through, the next round asks for 40 at an
    // offset 60 further on. Zero bytes, such as end of file on a read, counts as failure.
    while (n > 0) {
        ssize_t r = writing ? pwrite(fd, p, n, off_t(at)) : pread(fd, p, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        at += uint64_t(r);
    }
    return true;
}

}  // namespace

ReaderSpool::~ReaderSpool() {
    if (fd_ >= 0) close(fd_);
}

bool ReaderSpool::open(std::string* why) {
    if (fd_ >= 0) return true;
    int parent = QZopenDirNoFollow(kSpoolParent, true, 0755);
    if (parent < 0) {
        *why = std::string(kSpoolParent) + ": " + strerror(errno);
        return false;
    }
    close(parent);
    int dir = QZopenDirNoFollow(kSpoolDir, true, 0700);
    if (dir < 0) {
        *why = std::string(kSpoolDir) + ": " + strerror(errno);
        return false;
    }
    // Only a directory of trapd's own that nobody else may write.
    struct stat st {};
    if (fstat(dir, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022)) {
        *why = std::string(kSpoolDir) + ": not a directory of trapd's owner that only it may write";
        close(dir);
        return false;
    }
    fd_ = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Saved before close(), which may change errno.
    int err = errno;
    close(dir);
    if (fd_ < 0) {
        *why = std::string(kSpoolDir) + ": " + strerror(err);
        return false;
    }
    return true;
}

bool ReaderSpool::append(const std::string& record, std::string* why) {
    if (fd_ < 0 || !allAt(fd_, true, const_cast<char*>(record.data()), record.size(), writeAt_)) {
        *why = fd_ < 0 ? "no spool file" : strerror(errno ? errno : ENOSPC);
        return false;
    }
    // Moved only after the whole record is written, so the next append overwrites whatever a
    // failed one left.
    writeAt_ += record.size();
    ++records_;
    return true;
}

bool ReaderSpool::front(std::string* out, std::string* why) {
    // An empty spool leaves why untouched; a read failure sets it.
    if (records_ == 0) return false;
    trap_headerEMS h;
    // The header must prove valid before its len sizes the buffer.
    if (!allAt(fd_, false, reinterpret_cast<char*>(&h), sizeof h, readAt_) || !QZtrapStreamHeaderValid(h)) {
        *why = "the spool cannot be read back";
        return false;
    }
    out->resize(sizeof h + size_t(h.len));
    std::memcpy(&(*out)[0], &h, sizeof h);
    if (h.len > 0 && !allAt(fd_, false, &(*out)[sizeof h], size_t(h.len), readAt_ + sizeof h)) {
        *why = "the spool cannot be read back";
        return false;
    }
    frontSize_ = out->size();
    return true;
}

void ReaderSpool::pop() {
    if (records_ == 0) return;
    readAt_ += frontSize_;
    frontSize_ = 0;
    // With records of 40 and 60 bytes, the first pop leaves readAt_ at 40 and writeAt_ at 100; the
    // second sets both to 0.
    if (--records_ == 0) {
        // Caught up: the disk is given back.
        readAt_ = writeAt_ = 0;
        (void)!ftruncate(fd_, 0);
    }
}
