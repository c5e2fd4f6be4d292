/*
 * Lets a trap session go on in the daemon's numbered trap stream where an earlier run stopped, by
 * keeping the number of the last finished trap in a small text file. QZsnmpTrapResume loads that
 * number, sends it as a request and attaches a QZtrapResumeState to the session. Nothing is
 * counted until _QZsnmpTrapResumeAnswered has set the starting numbers. After that, taken trails
 * one behind returned as traps are handed out, and save writes taken, or less while the reader
 * holds traps back. Freeing the state makes a last attempt to write it.
 */
#include "qzsnmp_trapresume.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzsafefile.h"
#include "qzsnmp_errno.h"
#include "qzsnmp_trapstream.h"
#include "trapresume_private.h"
#include "qzwholefile.h"

namespace {

// The directory part and the name of a path.
bool splitPath(const char* path, std::string* dir, std::string* name) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    // A bare name and a path ending in a slash are both refused. "/a" splits into "/" and "a".
    if (!slash || !slash[1]) return false;
    *dir = slash == path ? "/" : std::string(path, size_t(slash - path));
    *name = slash + 1;
    return true;
}

// The state file's directory, made owner-only (its parent too) when missing.
int openStateDir(const std::string& dir) {
    int fd = QZopenDirNoFollow(dir.c_str(), false);
    // Creation is tried only for a missing directory; other failures go back to the caller with
    // errno as it stands.
    if (fd >= 0 || errno != ENOENT) return fd;
    std::string parent, name;
    if (splitPath(dir.c_str(), &parent, &name)) {
        int p = QZopenDirNoFollow(parent.c_str(), true, 0755);
        if (p >= 0) close(p);
    }
    return QZopenDirNoFollow(dir.c_str(), true, 0700);
}

// The monotonic clock, so that setting the system time neither holds back nor hurries a write.
long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Under a flood the file is written this often at most; when nothing more
// waits it is written at once.
constexpr long long kSaveEveryMs = 20;

}  // namespace

// A missing file or directory is a normal first start: true, with *last left at
// QZ_TRAPSTREAM_FROM_NOW. False means that something is there but cannot be used, and *why tells
// what.
bool QZtrapResumeLoad(const char* path, uint64_t* last, std::string* why) {
    std::string dir, name;
    *last = QZ_TRAPSTREAM_FROM_NOW;
    if (!splitPath(path, &dir, &name)) {
        *why = std::string(path ? path : "(null)") + ": not a file path";
        return false;
    }
    int d = QZopenDirNoFollow(dir.c_str(), false);
    if (d < 0) {
        if (errno == ENOENT) return true;
        *why = dir + ": " + strerror(errno);
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then turns away.
    // errno is copied next because close may change it.
    int fd = openat(d, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    int err = errno;
    close(d);
    if (fd < 0) {
        if (err == ENOENT) return true;
        *why = std::string(path) + ": " + strerror(err);
        return false;
    }
    struct stat st {};
    char buf[32] = {};
    ssize_t n = -1;
    // Tested on the open descriptor, not the path, so that the file checked is the file read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
        (st.st_mode & 022)) {
        *why = std::string(path) + ": not a file of this reader's own that only it may write";
    } else {
        // At most 31 bytes go into the zeroed buffer, so strtoull finds an ending null. The
        // longest 64-bit number has 20 digits and fits with its newline.
        n = read(fd, buf, sizeof buf - 1);
        if (n < 0) *why = std::string(path) + ": " + strerror(errno);
    }
    close(fd);
    if (n < 0) return false;
    char* end = nullptr;
    // strtoull tells an overflow from a true maximum only through errno, so it must be cleared
    // first. "42" and "42\n" pass; an empty file or "42 x" does not.
    errno = 0;
    unsigned long long v = strtoull(buf, &end, 10);
    if (end == buf || errno || (*end && strcmp(end, "\n") != 0)) {
        *why = std::string(path) + ": holds no trap number";
        return false;
    }
    if (v == QZ_TRAPSTREAM_FROM_NOW) {
        *why = std::string(path) + ": holds no trap number";
        return false;
    }
    *last = v;
    return true;
}

bool QZtrapResumeSave(const char* path, uint64_t last, std::string* why) {
    std::string dir, name;
    if (!splitPath(path, &dir, &name)) {
        *why = std::string(path ? path : "(null)") + ": not a file path";
        return false;
    }
    int d = openStateDir(dir);
    if (d < 0) {
        *why = dir + ": " + strerror(errno);
        return false;
    }
    const std::string text = std::to_string(last) + "\n";
    const bool ok = QZreplaceWholeText(d, name, text, QZwholeMode(0600));
    // The text is made before close, which could overwrite errno.
    if (!ok) *why = std::string(path) + ": " + strerror(errno);
    close(d);
    return ok;
}

std::string QZtrapResumeRequest(uint64_t last) {
    trap_headerEMS h{};
    h.len = QZ_TRAPSTREAM_RESUME_LEN;
    h.status = QZ_TRAPSTREAM_RESUME;
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    // The number travels in the host's byte order, and QZtrapResumedFields copies its two numbers
    // out the same way.
    rec.append(reinterpret_cast<const char*>(&last), 8);
    return rec;
}

void QZtrapResumedFields(const uint8_t* message, uint64_t* next, uint64_t* missed) {
    std::memcpy(next, message, 8);
    std::memcpy(missed, message + 8, 8);
}

// ---- on a trap session -------------------------------------------------------------

namespace {

bool save(QZtrapResumeState* st) {
    // What the reader holds and has not kept counts as not taken.
    const uint64_t last = st->keptBelow != 0 && st->taken >= st->keptBelow ? st->keptBelow - 1 : st->taken;
    // With taken 12 and keptBelow 10 the number to keep is 9; with keptBelow 0 or 15 it is 12. The
    // test is for equality, so the file may also go back to a lower number when a hold is set
    // late.
    if (last == st->saved || last == QZ_TRAPSTREAM_FROM_NOW) return true;
    std::string why;
    if (!QZtrapResumeSave(st->path.c_str(), last, &why)) return false;
    st->saved = last;
    st->savedAtMs = nowMs();
    return true;
}

QZtrapResumeState* stateOf(QZsnmpSession* s) {
    QZsnmpInternalSession* isp = s ? QZsnmpFindInternal(s) : nullptr;
    return isp && (isp->flags & QZSNMP_INT_TRAPSTREAM) ? isp->trapResume : nullptr;
}

}  // namespace

int QZsnmpTrapResume(QZsnmpSession* session, const char* stateFile) {
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp || !(isp->flags & QZSNMP_INT_TRAPSTREAM) || isp->trapResume) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    uint64_t last = QZ_TRAPSTREAM_FROM_NOW;
    std::string why;
    if (!QZtrapResumeLoad(stateFile, &last, &why)) {
        QZsnmpErrno = QZSNMPERR_RECVFROM;
        return -1;
    }
    auto* st = new (std::nothrow) QZtrapResumeState;
    if (!st) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    st->path = stateFile;
    // All three start equal, so nothing is written before a number changes.
    st->returned = st->taken = st->saved = last;
    const std::string rec = QZtrapResumeRequest(last);
    if (send(session->sock_fd, rec.data(), rec.size(), MSG_NOSIGNAL) != ssize_t(rec.size())) {
        delete st;
        QZsnmpErrno = QZSNMPERR_RECVFROM;
        return -1;
    }
    isp->trapResume = st;
    return 0;
}

int QZsnmpTrapResumeSave(QZsnmpSession* session) {
    QZtrapResumeState* st = stateOf(session);
    if (!st) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    if (!st->answered) return 0;
    // An explicit save declares the trap returned last finished as well, without waiting for the
    // next one to arrive.
    st->taken = st->returned;
    return save(st) ? 0 : -1;
}

int QZsnmpTrapResumeHeldFrom(QZsnmpSession* session, uint64_t first) {
    QZtrapResumeState* st = stateOf(session);
    if (!st) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    // Setting 0 lifts the hold, and the save below can then catch up with taken.
    st->keptBelow = first;
    return save(st) ? 0 : -1;
}

uint64_t QZsnmpTrapMissed(QZsnmpSession* session) {
    QZtrapResumeState* st = stateOf(session);
    if (!st) return 0;
    uint64_t m = st->missed;
    st->missed = 0;
    return m;
}

uint64_t QZsnmpTrapSequence(QZsnmpSession* session) {
    QZtrapResumeState* st = stateOf(session);
    return st && st->answered ? st->returned : 0;
}

void _QZsnmpTrapResumeAnswered(QZsnmpSession* s, QZtrapResumeState* st, const uint8_t* message) {
    uint64_t next = 0, missed = 0;
    QZtrapResumedFields(message, &next, &missed);
    st->answered = true;
    st->missed += missed;
    // The answer names the next trap to come: 101 puts both numbers at 100, and the first trap
    // counted becomes 101.
    st->returned = st->taken = next - 1;
    save(st);
    (void)s;
}

void _QZsnmpTrapResumeCounted(QZsnmpSession* s, QZtrapResumeState* st) {
    if (!st->answered) return;
    // The trap returned before this one has had its turn.
    st->taken = st->returned;
    // With returned at 7, this call ends with taken 7 and returned 8: trap 8 is on its way to the
    // reader and is not yet written as done.
    ++st->returned;
    int waiting = 0;
    if (st->taken != st->saved &&
        (nowMs() - st->savedAtMs >= kSaveEveryMs || (ioctl(s->sock_fd, FIONREAD, &waiting) == 0 && waiting == 0)))
        save(st);
}

void _QZsnmpTrapResumeFree(QZtrapResumeState* st) {
    if (!st) return;
    // A program closes its session when it is done with what it read.
    if (st->answered) st->taken = st->returned;
    save(st);
    delete st;
}
