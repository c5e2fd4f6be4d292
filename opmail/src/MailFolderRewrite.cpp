// Writing the folder back. Mail delivery appends to the folder while the tool
// runs, so the rewrite holds the delivery's dot-lock and an fcntl lock on the
// folder, checks that the folder still holds the messages it knows, and
// copies back whatever was appended after the last known message.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "MailFolder.h"
#include "qzfdio.h"

namespace {

// The delivery's lock "<folder>.lock". A directory the user may not write
// (the system's mail spool) leaves only the fcntl lock; a lock older than
// five minutes was left by a delivery that died.
class DotLock {
public:
    DotLock(const std::string& folder, long waitMs) : path_(folder + ".lock") {
        for (long waited = 0;; waited += 50) {
            int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
                held_ = true;
                ok_ = true;
                return;
            }
            if (errno != EEXIST) {
                ok_ = errno == EACCES || errno == EPERM || errno == EROFS;
                return;
            }
            struct stat st;
            if (lstat(path_.c_str(), &st) == 0 && time(nullptr) - st.st_mtime > 300) {
                unlink(path_.c_str());
                continue;
            }
            if (waited >= waitMs) return;
            poll(nullptr, 0, 50);
        }
    }
    ~DotLock() {
        if (held_) unlink(path_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool held_ = false;
    bool ok_ = false;
};

bool copyRange(int from, long offset, long len, int to) {
    char buf[65536];
    while (len > 0) {
        ssize_t n =
            pread(from, buf, static_cast<size_t>(len < static_cast<long>(sizeof buf) ? len : sizeof buf), offset);
        if (n <= 0) return false;
        if (!QZwriteFull(to, buf, static_cast<size_t>(n))) return false;
        offset += n;
        len -= n;
    }
    return true;
}

// Copies one message with its status line set: the first header line
// starting "Status: " is replaced, or the line is put before the blank line
// that ends the header.
bool copyMessage(const std::string& text, char status, int to) {
    size_t pos = 0;
    bool inHeader = true;
    std::string out;
    out.reserve(text.size() + 12);
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(pos, end - pos);
        if (inHeader && pos > 0 && (line == "\n" || line.compare(0, 8, "Status: ") == 0)) {
            out += "Status: ";
            out += status;
            out += "\n";
            if (line == "\n") out += "\n";
            inHeader = false;
        } else {
            out += line;
        }
        pos = end;
    }
    return QZwriteFull(to, out.data(), out.size());
}

}  // namespace

int MailFolder::rewrite() {
    DotLock dot(path_, lockWaitMs_);
    if (!dot.ok()) return rewriteWriteFailed;
    int fd = open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // A user who never had mail has no folder, and nothing was read from it
    // to write back: there is nothing to do, and nothing failed.
    if (fd < 0 && errno == ENOENT && records_.empty()) {
        textCount_ = 0;
        return rewritten;
    }
    if (fd < 0) return rewriteReadFailed;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLKW, &fl) != 0) {
        close(fd);
        return rewriteWriteFailed;
    }
    struct stat st;
    long known = records_.empty() ? 0 : records_.back().seekNumber + records_.back().nChar;
    char head[5];
    if (fstat(fd, &st) != 0 || st.st_size < known ||
        (!records_.empty() && (pread(fd, head, 5, records_.back().seekNumber) != 5 || memcmp(head, "From ", 5) != 0))) {
        close(fd);
        return rewriteChanged;
    }
    std::string tmpl = workDir_ + "/folderXXXXXX";
    int tmp = mkostemp(&tmpl[0], O_CLOEXEC);
    if (tmp < 0) {
        close(fd);
        return rewriteTempFailed;
    }
    bool ok = true;
    if (!records_.empty()) ok = copyRange(fd, 0, records_.front().seekNumber, tmp);
    for (MessageRecord& m : records_) {
        if (!ok) break;
        if (m.status == 'D') continue;
        if (m.status == 'N') m.status = 'U';
        std::string text(static_cast<size_t>(m.nChar), '\0');
        ok = m.nChar == 0 || pread(fd, &text[0], text.size(), m.seekNumber) == static_cast<ssize_t>(text.size());
        ok = ok && copyMessage(text, m.status, tmp);
    }
    // What was delivered since the last load.
    if (ok) ok = copyRange(fd, known, st.st_size - known, tmp);
    off_t size = ok ? lseek(tmp, 0, SEEK_END) : -1;
    if (size < 0) ok = false;
    // The folder is rewritten in place (keeping its owner, group and mode)
    // and synced before the working copy goes.
    if (!ok) {
        close(tmp);
        unlink(tmpl.c_str());
        close(fd);
        return rewriteTempFailed;
    }
    // A failure once the folder is truncated leaves the working copy in
    // place: it then holds the only whole copy of the mail.
    bool back = ftruncate(fd, 0) == 0 && copyRange(tmp, 0, static_cast<long>(size), fd) && fsync(fd) == 0;
    close(tmp);
    if (back) unlink(tmpl.c_str());
    close(fd);
    if (!back) return rewriteWriteFailed;
    records_.clear();
    textCount_ = 0;
    return rewritten;
}
