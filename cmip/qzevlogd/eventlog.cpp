#include "eventlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qzsafefile.h"

namespace qzevlog {

namespace {

const char kHeader[8] = {'Q', 'Z', 'E', 'V', 'L', 'O', 'G', '1'};
constexpr uint32_t kMagic = 0x45564c52;  // "EVLR"
constexpr size_t kFrame = 12;            // magic, length, checksum
constexpr size_t kMaxPayload = 8 + kAttributeCount * (4 + kMaxValueBytes);

uint32_t checksum(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
uint32_t get32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string err(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

EventLog::EventLog(std::string path, size_t bound, gid_t group)
    : path_(std::move(path)), bound_(bound ? bound : 1), group_(group) {}

EventLog::~EventLog() {
    if (fd_ >= 0) close(fd_);
}

std::string EventLog::encodeRecord(const LoggedEvent& e) {
    std::string payload;
    payload.append(reinterpret_cast<const char*>(&e.seq), 8);
    for (const std::string& v : e.value) {
        put32(payload, static_cast<uint32_t>(v.size()));
        payload += v;
    }
    std::string r;
    put32(r, kMagic);
    put32(r, static_cast<uint32_t>(payload.size()));
    put32(r, checksum(payload.data(), payload.size()));
    return r + payload;
}

long EventLog::decodeRecord(const char* data, size_t have, LoggedEvent* out) {
    if (have < kFrame) return 0;
    if (get32(data) != kMagic) return -1;
    uint32_t len = get32(data + 4);
    if (len < 8 + 4 * kAttributeCount || len > kMaxPayload) return -1;
    if (have < kFrame + len) return 0;
    const char* p = data + kFrame;
    if (checksum(p, len) != get32(data + 8)) return -1;
    LoggedEvent e;
    std::memcpy(&e.seq, p, 8);
    size_t at = 8;
    for (std::string& v : e.value) {
        if (len - at < 4) return -1;
        uint32_t n = get32(p + at);
        at += 4;
        if (n > kMaxValueBytes || n > len - at) return -1;
        v.assign(p + at, n);
        at += n;
    }
    if (at != len || e.seq == 0) return -1;
    *out = std::move(e);
    return static_cast<long>(kFrame + len);
}

bool EventLog::open(std::string* why, std::string* note) {
    bool created = false;
    fd_ = QZopenDbNoFollow(path_.c_str(), O_RDWR | O_CREAT, 0640, &created);
    if (fd_ < 0) {
        *why = err(path_);
        return false;
    }
    if (created) {
        if (group_ != static_cast<gid_t>(-1) && fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
            *why = err(path_);
            return false;
        }
        fchmod(fd_, 0640);
        if (!writeAll(fd_, std::string(kHeader, sizeof kHeader)) || fsync(fd_) != 0) {
            *why = err(path_);
            return false;
        }
        return true;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        *why = err(path_);
        return false;
    }
    std::vector<char> all(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < all.size()) {
        ssize_t n = pread(fd_, all.data() + got, all.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != all.size()) {
        *why = err(path_);
        return false;
    }
    if (all.size() < sizeof kHeader || std::memcmp(all.data(), kHeader, sizeof kHeader) != 0) {
        *why = path_ + ": not an event log";
        return false;
    }
    size_t at = sizeof kHeader;
    while (at < all.size()) {
        LoggedEvent e;
        long n = decodeRecord(all.data() + at, all.size() - at, &e);
        if (n <= 0 || e.seq < next_) break;
        next_ = e.seq + 1;
        events_.push_back(std::move(e));
        if (events_.size() > bound_) events_.pop_front();
        onFile_++;
        at += static_cast<size_t>(n);
    }
    if (at < all.size()) {
        // Whatever follows the last whole record is what a crash left half
        // written, or damage: nothing after it can be trusted to be framed.
        *note = path_ + ": " + std::to_string(all.size() - at) + " bytes after the last whole event cut off";
        if (ftruncate(fd_, static_cast<off_t>(at)) != 0 || fsync(fd_) != 0) {
            *why = err(path_);
            return false;
        }
    }
    if (lseek(fd_, 0, SEEK_END) < 0) {
        *why = err(path_);
        return false;
    }
    return true;
}

const LoggedEvent* EventLog::find(uint64_t seq) const {
    if (events_.empty() || seq < events_.front().seq || seq > events_.back().seq) return nullptr;
    const LoggedEvent& e = events_[static_cast<size_t>(seq - events_.front().seq)];
    return e.seq == seq ? &e : nullptr;
}

bool EventLog::append(LoggedEvent e, std::string* why) {
    for (const std::string& v : e.value)
        if (v.size() > kMaxValueBytes) {
            *why = "an attribute value of " + std::to_string(v.size()) + " bytes";
            return false;
        }
    e.seq = next_;
    if (!writeAll(fd_, encodeRecord(e))) {
        *why = err(path_);
        return false;
    }
    next_++;
    onFile_++;
    dirty_ = true;
    events_.push_back(std::move(e));
    if (events_.size() > bound_) events_.pop_front();
    return true;
}

bool EventLog::flush(std::string* why) {
    if (!dirty_) return true;
    if (fdatasync(fd_) != 0) {
        *why = err(path_);
        return false;
    }
    dirty_ = false;
    if (onFile_ >= 2 * bound_) return rewrite(why);
    return true;
}

bool EventLog::rewrite(std::string* why) {
    const std::string fresh = path_ + ".new";
    unlink(fresh.c_str());
    int fd = QZopenDbNoFollow(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL, 0640);
    if (fd < 0) {
        *why = err(fresh);
        return false;
    }
    if (group_ != static_cast<gid_t>(-1)) (void)!fchown(fd, static_cast<uid_t>(-1), group_);
    fchmod(fd, 0640);
    std::string out(kHeader, sizeof kHeader);
    bool ok = true;
    for (const LoggedEvent& e : events_) {
        out += encodeRecord(e);
        if (out.size() > (1u << 20)) {
            ok = ok && writeAll(fd, out);
            out.clear();
        }
    }
    ok = ok && writeAll(fd, out) && fsync(fd) == 0 && rename(fresh.c_str(), path_.c_str()) == 0;
    if (!ok) {
        *why = err(fresh);
        close(fd);
        unlink(fresh.c_str());
        return false;
    }
    // The directory entry too, so the rename itself survives a crash.
    const std::string dir = path_.substr(0, path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/'));
    int d = QZopenDirNoFollow(dir.empty() ? "." : dir.c_str());
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    close(fd_);
    fd_ = fd;
    lseek(fd_, 0, SEEK_END);
    onFile_ = events_.size();
    return true;
}

}  // namespace qzevlog
