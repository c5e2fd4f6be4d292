/*
 * Reads an audit log record by record and turns the matching ones into display text or raw bytes,
 * a limited number per call. open() checks the file and chooses where to start; slice() or
 * sliceBytes() is then called until it returns false, by which time the file is closed. Both draw
 * on next(), which buffers partial records and, for slice(), advances the offset from which a
 * later open() can continue.
 */
#include "AuditFeed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "ProfileLines.h"

namespace zrsadmin {

namespace {

const size_t kChunk = 1 << 16;

std::string format(const char* fmt, const std::string& path) {
    std::string out(fmt);
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, path);
    return out;
}

}  // namespace

AuditFeed::~AuditFeed() { close(); }

void AuditFeed::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    at_ = 0;
}

AuditFeed::Open AuditFeed::open(const std::string& path, bool fromOffset) {
    close();
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat() then turns away
    // what is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return CannotOpen;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? NotAudit : CannotOpen;
    }
    char head[16];
    // pread() leaves the file position at 0, where reading begins unless lseek() moves it.
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n <= 0 || !isAuditFile(std::string(head, static_cast<size_t>(n)))) {
        ::close(fd);
        return NotAudit;
    }
    const bool same = path == path_;
    path_ = path;
    shown_ = 0;
    ended_ = false;
    // An offset belongs to one path: another file starts at 0 even when fromOffset is set.
    if (!fromOffset || !same) offset_ = 0;
    if (fromOffset) {
        if (offset_ >= st.st_size) {
            ::close(fd);
            return NoNewUpdates;
        }
        if (lseek(fd, offset_, SEEK_SET) != offset_) {
            ::close(fd);
            return SeekError;
        }
    }
    readFrom_ = offset_;
    fd_ = fd;
    return Opened;
}

bool AuditFeed::next(AuditRecord& r) {
    for (;;) {
        AuditRecords records(buffer_, at_);
        const AuditRecords::Next got = records.next(&r);
        if (got == AuditRecords::Record) {
            // The offset moves by whole records, so an unfinished one at the end of the file is
            // read again after a later open(). Saving leaves it unchanged.
            if (!saving_) offset_ += static_cast<off_t>(records.offset() - at_);
            at_ = records.offset();
            return true;
        }
        if (got == AuditRecords::Damaged || ended_) return false;
        // A record not yet whole: read on.
        buffer_.erase(0, at_);
        at_ = 0;
        char chunk[kChunk];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            // The loop tries the buffer once more and then returns false.
            ended_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

// maxRecords counts records read, not matched: 100 read with 3 matches adds 3 and returns true.
// Even a false result can come with new text in out.
bool AuditFeed::slice(const AuditCriteria& criteria, size_t maxRecords, std::string& out) {
    if (fd_ < 0) return false;
    saving_ = false;
    AuditRecord r;
    for (size_t i = 0; i < maxRecords; ++i) {
        if (!next(r)) {
            close();
            return false;
        }
        if (!criteria.matches(r)) continue;
        appendAuditRecordText(r, out);
        ++shown_;
    }
    return true;
}

bool AuditFeed::sliceBytes(const AuditCriteria& criteria, size_t maxRecords, std::string& out) {
    if (fd_ < 0) return false;
    saving_ = true;
    AuditRecord r;
    for (size_t i = 0; i < maxRecords; ++i) {
        if (!next(r)) {
            close();
            return false;
        }
        if (criteria.matches(r)) out += auditRecordBytes(r);
    }
    return true;
}

std::string feedWarning(AuditFeed::Open outcome, const std::string& path) {
    switch (outcome) {
        case AuditFeed::Opened: return "";
        case AuditFeed::CannotOpen: return format(adminText(155, "Unable to open %s!"), path);
        case AuditFeed::NotAudit: return format(adminText(153, "%s is not an audit log!"), path);
        case AuditFeed::NoNewUpdates: return adminText(157, "No new updates.");
        case AuditFeed::StatError: return format(adminText(156, "stat() error: filename %s!"), path);
        case AuditFeed::SeekError: return format(adminText(158, "Seek error: filename %s!"), path);
    }
    return "";
}

}  // namespace zrsadmin
