/*
 * Keeps one 64-bit number in a 32-byte file of two checked slots, the larger valid one being the
 * answer. open() reads what is there, then keeps that file for writing in place or builds a new
 * one carrying the same number. given() overwrites one slot and marks the file dirty; sync()
 * flushes only what was written since the last flush. Until open() succeeds, both do nothing.
 */
#include "sequencemark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "statefile.h"

namespace {

const char kFile[] = "trapd.sequence";
constexpr size_t kSlot = 16;
constexpr uint64_t kCheck = 0x7472617064736571ull;

uint64_t checkOf(uint64_t seq) { return ~seq ^ kCheck; }

void slotBytes(uint64_t seq, char out[kSlot]) {
    const uint64_t check = checkOf(seq);
    std::memcpy(out, &seq, 8);
    std::memcpy(out + 8, &check, 8);
}

}  // namespace

uint64_t markNumber(const char* bytes, size_t n) {
    uint64_t best = 0;
    // A slot cut short is ignored: n = 20 reads only the first. With 6 and 7 stored the result is
    // 7, or 6 when 7's check fails.
    for (size_t at = 0; at + kSlot <= n && at < 2 * kSlot; at += kSlot) {
        uint64_t seq, check;
        std::memcpy(&seq, bytes + at, 8);
        std::memcpy(&check, bytes + at + 8, 8);
        if (check == checkOf(seq) && seq > best) best = seq;
    }
    return best;
}

SequenceMark::~SequenceMark() {
    sync();
    if (fd_ >= 0) close(fd_);
}

bool SequenceMark::open(int dir, uint64_t* highest, std::string* note, std::string* why) {
    *highest = 0;
    note->clear();
    int fd = openOwnState(dir, kFile, true, note);
    if (fd >= 0) {
        char buf[2 * kSlot];
        ssize_t n = pread(fd, buf, sizeof buf, 0);
        *highest = n > 0 ? markNumber(buf, size_t(n)) : 0;
        close(fd);
        // The same file, written in place from now on: a disk that filled
        // up meanwhile still takes its writes.
        fd = openat(dir, kFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // The name was looked up a second time, so owner, mode and links are checked again on the
        // descriptor that will be written. A file shorter than two slots is replaced below.
        if (fd >= 0 && n == ssize_t(sizeof buf) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink == 1 && st.st_uid == geteuid() && (st.st_mode & 077) == 0) {
            fd_ = fd;
            return true;
        }
        if (fd >= 0) close(fd);
    } else if (note->empty() && errno != ENOENT) {
        *why = std::string(kFile) + ": " + strerror(errno);
        return false;
    }
    if (!note->empty()) *note += "; trapd's own file takes its place";
    fd = makeState(dir, kFile, why);
    if (fd < 0) return false;
    char buf[2 * kSlot];
    // Both slots get the number, so a torn first write still leaves it in the other.
    slotBytes(*highest, buf);
    slotBytes(*highest, buf + kSlot);
    if (!appendWhole(fd, buf, sizeof buf)) {
        *why = std::string(kFile) + ".new: " + strerror(errno);
        close(fd);
        return false;
    }
    if (!placeState(dir, fd, kFile, why)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SequenceMark::given(uint64_t seq, std::string* why) {
    if (fd_ < 0 || failed_) return;
    char slot[kSlot];
    slotBytes(seq, slot);
    // The low bit picks the slot: 6 goes to offset 0, 7 to offset 16. The slots alternate only
    // while numbers rise by one.
    const ssize_t w = pwrite(fd_, slot, kSlot, off_t((seq & 1) * kSlot));
    if (w != ssize_t(kSlot)) {
        *why = std::string(kFile) + ": " + (w < 0 ? strerror(errno) : "written in part");
        failed_ = true;
        return;
    }
    dirty_ = true;
}

void SequenceMark::sync() {
    if (fd_ < 0 || !dirty_) return;
    dirty_ = false;
    (void)fdatasync(fd_);
}
