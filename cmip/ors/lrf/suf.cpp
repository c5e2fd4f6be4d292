#include "suf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qzfdio.h"
#include "qzlookup.h"
#include "startup_file.h"
#include "qzshost.h"

std::string SUF_filename;

namespace {

struct State {
    int fd = -1;
    bool writable = false;
    std::string path;
    off_t pos = 0;       // where the next line begins
    off_t lastLine = 0;  // where the line last read began
};

State& st() {
    static State s;
    return s;
}

bool writeAll(int fd, const std::string& text, off_t at) {
    return lseek(fd, at, SEEK_SET) == at && QZwriteFull(fd, text.data(), text.size());
}

// The line at *pos without its line end, *pos moved past it: false at the
// end. A line longer than the limit is read to its end and marked.
bool readLine(int fd, off_t* pos, std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    char buf[4096];
    bool any = false;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, *pos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return any;
        any = true;
        const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(n)));
        size_t take = nl ? static_cast<size_t>(nl - buf) : static_cast<size_t>(n);
        if (line->size() + take > kSufLineMax) *tooLong = true;
        else line->append(buf, take);
        *pos += static_cast<off_t>(take + (nl ? 1 : 0));
        if (nl) return true;
    }
}

class Lock {
public:
    explicit Lock(int fd) : fd_(fd) {
        struct flock l{};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        while ((ok_ = fcntl(fd_, F_SETLKW, &l) == 0) == false && errno == EINTR) {
        }
    }
    ~Lock() {
        struct flock l{};
        l.l_type = F_UNLCK;
        l.l_whence = SEEK_SET;
        fcntl(fd_, F_SETLK, &l);
    }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

bool plainField(const std::string& s) { return s.find_first_of(":\n\r") == std::string::npos; }

}  // namespace

std::string SUF_Path() {
    if (!SUF_filename.empty()) return SUF_filename;
    if (st().path.empty()) {
        char buf[4096];
        std::snprintf(buf, sizeof buf, "%s", _QZconfDirName());
        st().path = _QZConcatPath(buf, "qzsuf");
    }
    return st().path;
}

int SUF_Open(const char* mode) {
    bool rw;
    if (std::strcmp(mode, "r+") == 0) rw = true;
    else if (std::strcmp(mode, "r") == 0) rw = false;
    else return -1;
    SUF_Close();
    std::string path = SUF_Path();
    int fd;
    if (rw) {
        // The file is created 0644 whatever the umask; a link in its place is
        // never followed.
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) fchmod(fd, 0644);
        else if (errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    } else {
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return -1;
    struct stat sb{};
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        return -1;
    }
    st().fd = fd;
    st().writable = rw;
    st().pos = st().lastLine = 0;
    return 0;
}

int SUF_Reset() {
    if (st().fd < 0 || !st().writable) {
        if (SUF_Open("r+") != 0) return -4;
    }
    st().pos = 0;
    return 0;
}

int SUF_Rewind() {
    if (st().fd < 0 && SUF_Open("r") != 0) return -4;
    st().pos = 0;
    return 0;
}

void SUF_Close() {
    if (st().fd >= 0) close(st().fd);
    st().fd = -1;
    st().writable = false;
}

int SUF_Next(SufLine* out) {
    if (st().fd < 0 && SUF_Open("r") != 0) return -4;
    std::string line;
    bool tooLong;
    for (;;) {
        st().lastLine = st().pos;
        if (!readLine(st().fd, &st().pos, &line, &tooLong)) return -1;
        if (tooLong) continue;
        std::vector<std::string> f = splitStartupFields(line);
        if (f.empty() || f[0] == "1") continue;
        SufLine s;
        std::string* to[9] = {&s.name, &s.path, &s.flag, &s.f[0], &s.f[1], &s.f[2], &s.f[3], &s.f[4], &s.f[5]};
        for (size_t k = 0; k < 9; k++)
            if (k + 1 < f.size()) *to[k] = f[k + 1];
        *out = s;
        return 0;
    }
}

int SUF_Append(const SufLine& l) {
    std::string text = "0";
    for (const std::string* s : {&l.name, &l.path, &l.flag, &l.f[0], &l.f[1], &l.f[2], &l.f[3], &l.f[4], &l.f[5]}) {
        if (!plainField(*s)) return -3;
        text += ":" + *s;
    }
    text += ":";
    if (text.size() > kSufLineMax) return -3;
    text += "\n";
    if (SUF_Reset() != 0) return -4;
    Lock lock(st().fd);
    if (!lock.ok()) return -4;
    struct stat sb{};
    if (fstat(st().fd, &sb) != 0) return -4;
    off_t end = sb.st_size;
    // A line cut short by a crash is closed first, so the new one stands on
    // its own line.
    char last = '\n';
    if (end > 0 && pread(st().fd, &last, 1, end - 1) != 1) return -4;
    if (last != '\n') text = "\n" + text;
    if (!writeAll(st().fd, text, end) || fsync(st().fd) != 0) return -4;
    st().pos = 0;
    return 0;
}

int SUF_Delete(const std::string& name) {
    if (SUF_Reset() != 0) return -4;
    Lock lock(st().fd);
    if (!lock.ok()) return -4;
    SufLine l;
    bool changed = false;
    while (SUF_Next(&l) == 0) {
        if (QZsmatches(l.name.c_str(), name.c_str()) != 0) continue;
        if (!writeAll(st().fd, "1", st().lastLine)) return -4;
        changed = true;
    }
    if (changed && fsync(st().fd) != 0) return -4;
    st().pos = 0;
    return 0;
}
