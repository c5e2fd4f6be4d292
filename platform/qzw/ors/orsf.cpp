// The registration database reader (orsf.h).
#include "orsf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

ORSf::ORSf() = default;

ORSf::ORSf(const char* path) { openPath(path, O_RDONLY, 0); }

ORSf::~ORSf() { closeFile(); }

std::string ORSf::LockPath(const std::string& path) { return path + ".lck"; }

bool ORSf::openPath(const char* path, int flags, mode_t mode) {
    closeFile();
    name_ = charstr(path ? path : QZS_ORS_FILE);
    fd_ = ::open(name_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) return false;
    struct stat st {};
    // A reader creates nothing: without a lock file no writer has run yet.
    bool reader = (flags & O_ACCMODE) == O_RDONLY;
    if (reader) lock_.OpenExisting(LockPath(name_.str()));
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || (!reader && !lock_.Open(LockPath(name_.str())))) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    error_ = 0;
    cur_ = next_ = ORS_HEADER_LEN;
    return true;
}

void ORSf::closeFile() {
    EndPass();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = 1;
    lock_.Close();
    dropBuffer();
}

long ORSf::readLineAt(off_t off, std::string* out) {
    out->clear();
    for (;;) {
        if (off >= bufStart_ && static_cast<size_t>(off - bufStart_) < bufLen_) {
            size_t at = static_cast<size_t>(off - bufStart_);
            const char* p = buf_.data() + at;
            const void* nl = std::memchr(p, '\n', bufLen_ - at);
            if (nl) {
                size_t n = static_cast<const char*>(nl) - p + 1;
                if (n > ORS_LINE_BUF) return passOverLongLine(off, out);
                out->assign(p, n);
                return static_cast<long>(n);
            }
            // The line runs past the buffer: read again from its start, unless
            // the buffer already held all a line may be.
            if (bufLen_ - at >= ORS_LINE_BUF) return passOverLongLine(off, out);
            if (bufLen_ < kChunk && at == 0) return 0;  // the file ends inside the line
        }
        buf_.resize(kChunk);
        ssize_t n;
        do n = pread(fd_, &buf_[0], kChunk, off);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            bufLen_ = 0;
            return ORS_IO_ERROR;
        }
        bufStart_ = off;
        bufLen_ = static_cast<size_t>(n);
        if (n == 0) return 0;
        const void* nl = std::memchr(buf_.data(), '\n', bufLen_);
        if (!nl) return bufLen_ >= ORS_LINE_BUF ? passOverLongLine(off, out) : 0;
    }
}

long ORSf::passOverLongLine(off_t off, std::string* out) {
    // Longer than any entry: no entry, so its length alone is given (with an
    // empty text, which no reader takes for one) and the walk goes on after
    // it, as after any other line that is not an entry. Only its end is
    // looked for; none of it is kept.
    out->clear();
    dropBuffer();
    std::string chunk(kChunk, '\0');
    off_t at = off;
    for (;;) {
        ssize_t n;
        do n = pread(fd_, &chunk[0], kChunk, at);
        while (n < 0 && errno == EINTR);
        if (n < 0) return ORS_IO_ERROR;
        if (n == 0) return 0;  // the file ends inside it: a line not yet written whole
        const void* nl = std::memchr(chunk.data(), '\n', static_cast<size_t>(n));
        if (nl) return static_cast<long>(at - off + (static_cast<const char*>(nl) - chunk.data()) + 1);
        at += n;
    }
}

bool ORSf::readHeader(std::string* out) {
    char h[ORS_HEADER_LEN];
    ssize_t n;
    do n = pread(fd_, h, sizeof h, 0);
    while (n < 0 && errno == EINTR);
    if (n != ORS_HEADER_LEN || h[ORS_HEADER_LEN - 1] != '\n') return false;
    out->assign(h, sizeof h);
    return (*out)[4] == ':' && (*out)[13] == ':' && (*out)[22] == ':' && (*out)[279] == ':';
}

int ORSf::Top() {
    if (error_) return ORS_NOT_OPEN;
    if (!inPass_) {
        if (lock_.IsOpen() && !lock_.Shared()) return ORS_IO_ERROR;
        inPass_ = true;
    }
    dropBuffer();
    cur_ = next_ = ORS_HEADER_LEN;
    return 0;
}

void ORSf::EndPass() {
    if (!inPass_) return;
    inPass_ = false;
    lock_.ReleaseShared();
}

int ORSf::nextLine(QZsOrsEntry* out, bool liveOnly, bool* liveOut, uint32_t* timeOut, const char* const* classes) {
    if (error_) return ORS_NOT_OPEN;
    for (;;) {
        long n = readLineAt(next_, &line_);
        if (n < 0) return ORS_IO_ERROR;
        if (n == 0) {
            EndPass();
            return ORS_NOT_FOUND;
        }
        cur_ = next_;
        next_ += n;
        // A line that is not an entry is passed over, as every reader does.
        // Its fields are taken apart only for a caller that wants them.
        bool live = false;
        uint32_t t = 0;
        if (!QZsOrsLineForm(line_.data(), line_.size(), &live, &t)) continue;
        if (liveOnly && !live) continue;
        if (classes && !LineOfClass(line_.data(), line_.size(), classes)) continue;
        if (out && !QZsOrsParseLine(line_, out)) continue;
        if (liveOut) *liveOut = live;
        if (timeOut) *timeOut = t;
        return static_cast<int>(n);
    }
}

int ORSf::Get(QZsOrsEntry* out) {
    int n = nextLine(out, true);
    return n > 0 ? 0 : n;
}

bool ORSf::LineOfClass(const char* line, size_t n, const char* const* classes) {
    for (const char* const* c = classes; *c; c++) {
        size_t k = std::strlen(*c);
        if (n > 11 + k && std::memcmp(line + 11, *c, k) == 0 && line[11 + k] == ':') return true;
    }
    return false;
}

int ORSf::LiveOfClasses(const char* a, const char* b, std::vector<QZsOrsEntry>* out) {
    out->clear();
    const char* classes[] = {a, b, nullptr};
    int rc = Top();
    QZsOrsEntry e;
    while (rc == 0 && (rc = nextLine(&e, true, nullptr, nullptr, classes)) > 0) {
        out->push_back(e);
        rc = 0;
    }
    if (rc == ORS_NOT_FOUND) return 0;
    EndPass();
    return rc;
}

int ORSf::GetAll(QZsOrsEntry* out) { return nextLine(out, false); }

bool ORSf::SinceTime(const char* since, uint32_t* out) {
    if (!since) return false;
    size_t len = std::strlen(since);
    if (len > 11) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long t = std::strtoul(since, &end, 16);
    if (len == 0 || *end || errno || since[0] == '-' || since[0] == '+' || t > 0xffffffffUL) return false;
    *out = static_cast<uint32_t>(t);
    return true;
}

int ORSf::GetRaw(std::string* line, const char* since) {
    uint32_t t = 0;
    if (!SinceTime(since, &t)) return ORS_BAD_ARG;
    for (;;) {
        bool live = false;
        uint32_t time = 0;
        int n = nextLine(nullptr, false, &live, &time);
        if (n < 0) return n;
        // A change in the same second as the since-time is sent again:
        // applying an entry twice changes nothing.
        if (time >= t) {
            *line = line_;
            return live ? 0 : 1;
        }
    }
}

int ORSf::GetGlobalInfo(std::string* csum, std::string* gcTime, std::string* modTime, std::string* owner) {
    if (error_) return ORS_NOT_OPEN;
    if (lock_.IsOpen() && !lock_.Shared()) return ORS_IO_ERROR;
    std::string h;
    bool ok = readHeader(&h);
    lock_.ReleaseShared();
    if (!ok) return ORS_IO_ERROR;
    globalInfoOf(h, csum, gcTime, modTime, owner);
    return 0;
}

void ORSf::globalInfoOf(const std::string& h, std::string* csum, std::string* gcTime, std::string* modTime,
                        std::string* owner) {
    if (csum) *csum = h.substr(0, 4);
    if (gcTime) *gcTime = h.substr(5, 8);
    if (modTime) *modTime = h.substr(14, 8);
    if (owner) {
        std::string o = h.substr(23, 256);
        size_t e = o.find_last_not_of(' ');
        *owner = e == std::string::npos ? "" : o.substr(0, e + 1);
    }
}

charstr ORSf::MasterName() {
    std::string owner;
    if (GetGlobalInfo(nullptr, nullptr, nullptr, &owner) != 0) return charstr();
    return charstr(owner);
}

namespace {

// A line's checksum: the 32-bit FNV-1a hash of its bytes folded to 16 bits,
// never 0. One place for the seed, the step and the fold, which the file's
// headers depend on, for the line-by-line sum and the side-by-side one.
constexpr uint32_t kLineSeed = 2166136261u;

inline uint32_t lineStep(uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 16777619u; }

inline uint16_t lineFold(uint32_t h) {
    uint16_t v = static_cast<uint16_t>(h ^ (h >> 16));
    return v ? v : 1;
}

}  // namespace

uint16_t ORSf::calc_csum(const char* line, size_t len) {
    uint32_t h = kLineSeed;
    for (size_t i = 0; i < len; i++) h = lineStep(h, line[i]);
    return lineFold(h);
}

uint16_t ORSf::SumOfLines(const std::string_view* lines, size_t n) {
    constexpr size_t kLanes = 8;
    uint16_t sum = 0;
    size_t at = 0;
    for (; at + kLanes <= n; at += kLanes) {
        const std::string_view* l = lines + at;
        size_t common = l[0].size();
        for (size_t k = 1; k < kLanes; k++) common = std::min(common, l[k].size());
        uint32_t h[kLanes];
        for (size_t k = 0; k < kLanes; k++) h[k] = kLineSeed;
        for (size_t i = 0; i < common; i++)
            for (size_t k = 0; k < kLanes; k++) h[k] = lineStep(h[k], l[k][i]);
        for (size_t k = 0; k < kLanes; k++) {
            for (size_t i = common; i < l[k].size(); i++) h[k] = lineStep(h[k], l[k][i]);
            sum = static_cast<uint16_t>(sum + lineFold(h[k]));
        }
    }
    for (; at < n; at++) sum = static_cast<uint16_t>(sum + calc_csum(lines[at].data(), lines[at].size()));
    return sum;
}

charstr ORSf::CsumFile() {
    if (error_) return charstr();
    off_t keepCur = cur_, keepNext = next_;
    std::string keepLine = line_;
    bool wasInPass = inPass_;
    if (Top() != 0) return charstr();
    uint16_t sum = 0;
    int n;
    // The lines in batches, for SumOfLines to hash side by side.
    constexpr size_t kBatch = 64;
    std::vector<std::string> batch(kBatch);
    std::string_view views[kBatch];
    size_t held = 0;
    while ((n = nextLine(nullptr, true)) > 0) {
        batch[held].swap(line_);
        views[held] = batch[held];
        if (++held == kBatch) {
            sum = static_cast<uint16_t>(sum + SumOfLines(views, held));
            held = 0;
        }
    }
    sum = static_cast<uint16_t>(sum + SumOfLines(views, held));
    if (!wasInPass) EndPass();
    cur_ = keepCur;
    next_ = keepNext;
    line_ = keepLine;
    if (n != ORS_NOT_FOUND) return charstr();
    char text[8];
    std::snprintf(text, sizeof text, "%04x", sum);
    return charstr(text);
}

int ORSf::Conflict(const QZsOrsEntry& f) {
    if (error_) return ORS_NOT_OPEN;
    off_t keepCur = cur_, keepNext = next_;
    bool wasInPass = inPass_;
    if (Top() != 0) return ORS_IO_ERROR;
    int rc, result = 0;
    QZsOrsEntry e;
    while ((rc = Get(&e)) == 0) {
        if (e.objectClass == f.objectClass && e.objectInstance == f.objectInstance && e.operations == f.operations &&
            e.stack == f.stack && e.qos == f.qos && e.agent == f.agent && e.password == f.password &&
            e.targetHost == f.targetHost && e.hostName == f.hostName) {
            result = ORS_DUPLICATE;
            break;
        }
    }
    if (!wasInPass) EndPass();
    cur_ = keepCur;
    next_ = keepNext;
    if (result) return result;
    if (rc == ORS_NOT_FOUND) return 0;
    EndPass();
    return rc;
}
