/*
 * Keeps a bounded log in one file that is appended to, with an index of the kept records in
 * memory. Opening scans the file and rebuilds the index, the next seq and the end offset; an
 * append writes at that end and then updates all three. A flush syncs the file and, once enough
 * dropped records lie in it, copies the kept ones to a new file. Reads go through the index to an
 * offset and check the record again. open must have succeeded before events are appended, flushed
 * or loaded.
 */
#include "eventlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "qzsafefile.h"
#include "qzwholefile.h"

namespace qzevlog {

namespace {

const char kHeader[8] = {'Q', 'Z', 'E', 'V', 'L', 'O', 'G', '1'};
constexpr uint32_t kMagic = 0x45564c52;  // "EVLR"
constexpr size_t kFrame = 12;            // magic, length, checksum
// The largest payload is 196640 bytes: an 8-byte seq and six values of 32768 bytes, each after a
// 4-byte length.
constexpr size_t kMaxPayload = kMaxRecordBytes - kFrame;
// What the file is read and written in at once.
constexpr size_t kChunk = 1u << 20;

// This is 32-bit FNV-1a. The cast keeps a byte of 0x80 or more from being sign-extended into the
// upper bits.
uint32_t checksum(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

// Integers are stored in the byte order of the host, and get32 reads them the same way.
void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
uint32_t get32(const char* p) {
    uint32_t v;
    // The copy is needed because a record may start at any offset, so p need not be aligned.
    std::memcpy(&v, p, 4);
    return v;
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. A write of
// nothing is given an errno, since callers report errno on failure.
bool writeAll(int fd, const std::string& s, uint64_t at) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = pwrite(fd, s.data() + done, s.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A file that ends before n bytes is a failure too, never a short result.
bool readAll(int fd, char* to, size_t n, uint64_t at) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, to + got, n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// Call it before anything else can change errno.
std::string err(const std::string& what) { return what + ": " + std::strerror(errno); }

// The file read front to back in chunks, so that opening a large log never
// holds more than a chunk and a record of it.
class ChunkReader {
public:
    ChunkReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
    // The n bytes at `at`, or null when the file ends before them (*failed
    // when it could not be read).
    const char* view(uint64_t at, size_t n, bool* failed) {
        if (at + n > size_) return nullptr;
        // The buffer holds the file from start_ on. A view outside it refills the buffer, so a
        // pointer returned earlier is good only until the next call.
        if (at < start_ || at + n > start_ + buf_.size()) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kChunk), size_ - at));
            buf_.resize(want);
            if (!readAll(fd_, buf_.data(), want, at)) {
                *failed = true;
                return nullptr;
            }
            start_ = at;
        }
        return buf_.data() + (at - start_);
    }
    // How much of the file from `at` there is, at most n.
    size_t avail(uint64_t at, size_t n) const { return at >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(n, size_ - at)); }

private:
    int fd_;
    uint64_t size_;
    uint64_t start_ = 0;
    std::vector<char> buf_;
};

}  // namespace

EventLog::EventLog(std::string path, size_t bound, gid_t group, uint64_t byteBound)
    : path_(std::move(path)), bound_(bound ? bound : 1), group_(group), byteBound_(byteBound) {}

EventLog::~EventLog() {
    // Closing does not sync: appends since the last successful flush are not known to be durable.
    if (fd_ >= 0) close(fd_);
}

std::string EventLog::encodeRecord(const LoggedEvent& e) { return encodeRecord(e, e.seq); }

// Frame, seq, then each value after its length. An event with all six values absent has a payload
// of 8 + 6 * 4 = 32 bytes and a record of 44.
std::string EventLog::encodeRecord(const LoggedEvent& e, uint64_t seq) {
    std::string payload;
    payload.append(reinterpret_cast<const char*>(&seq), 8);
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
    // The length is checked before it is used, so a damaged one is refused at once instead of
    // being taken for a record still to be completed.
    if (len < 8 + 4 * kAttributeCount || len > kMaxPayload) return -1;
    if (have < kFrame + len) return 0;
    const char* p = data + kFrame;
    if (checksum(p, len) != get32(data + 8)) return -1;
    // Decoded into a local event, so *out is untouched unless the whole record is good.
    LoggedEvent e;
    std::memcpy(&e.seq, p, 8);
    size_t at = 8;
    for (std::string& v : e.value) {
        if (len - at < 4) return -1;
        uint32_t n = get32(p + at);
        at += 4;
        // Comparing with what is left, rather than adding n to at, cannot overflow.
        if (n > kMaxValueBytes || n > len - at) return -1;
        v.assign(p + at, n);
        at += n;
    }
    // The values must fill the payload exactly, and seq 0 is refused because numbering starts at
    // 1.
    if (at != len || e.seq == 0) return -1;
    *out = std::move(e);
    return static_cast<long>(kFrame + len);
}

// Drops the oldest entries until both bounds hold, but never the one just added, even if it alone
// exceeds byteBound_. Only the index shrinks here; the bytes stay in the file until rewrite.
void EventLog::keep(const Entry& e) {
    index_.push_back(e);
    keptBytes_ += e.size;
    while (index_.size() > 1 && (index_.size() > bound_ || keptBytes_ > byteBound_)) {
        keptBytes_ -= index_.front().size;
        index_.pop_front();
    }
}

// Indexes the records of a file of `size` bytes; *whole is where the last
// whole one ends.
bool EventLog::readIndex(uint64_t size, std::string* why, uint64_t* whole) {
    ChunkReader in(fd_, size);
    bool failed = false;
    const char* header = in.view(0, sizeof kHeader, &failed);
    if (!header || std::memcmp(header, kHeader, sizeof kHeader) != 0) {
        *why = failed ? err(path_) : path_ + ": not an event log";
        return false;
    }
    uint64_t at = sizeof kHeader;
    LoggedEvent e;
    while (at < size) {
        const char* frame = in.view(at, kFrame, &failed);
        if (!frame) break;
        // The length is copied out now because the next view may refill the buffer that frame
        // points into.
        const uint32_t len = get32(frame + 4);
        // The length is still unchecked, so it is capped: a damaged one cannot ask for more than
        // the largest record.
        const size_t have = in.avail(at, kFrame + std::min<size_t>(len, kMaxPayload));
        const char* record = in.view(at, have, &failed);
        if (!record) break;
        long n = decodeRecord(record, have, &e);
        // Seqs must rise but may have gaps. A seq below next_ ends the scan just as a torn record
        // does.
        if (n <= 0 || e.seq < next_) break;
        next_ = e.seq + 1;
        keep(Entry{e.seq, at, static_cast<uint32_t>(n)});
        // Counts the records that keep has already dropped as well, since they still take room in
        // the file.
        onFile_++;
        at += static_cast<uint64_t>(n);
    }
    // A read error must not pass for a torn tail, or open would cut off records that are still
    // there.
    if (failed) {
        *why = err(path_);
        return false;
    }
    *whole = at;
    return true;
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
        // The process's umask may have taken bits off the mode given at creation.
        fchmod(fd_, 0640);
        if (!writeAll(fd_, std::string(kHeader, sizeof kHeader), 0) || fsync(fd_) != 0) {
            *why = err(path_);
            return false;
        }
        end_ = sizeof kHeader;
        return true;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        *why = err(path_);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t at = 0;
    if (!readIndex(size, why, &at)) return false;
    if (at < size) {
        // Whatever follows the last whole record is what a crash left half
        // written, or damage: nothing after it can be trusted to be framed.
        *note = path_ + ": " + std::to_string(size - at) + " bytes after the last whole event cut off";
        if (ftruncate(fd_, static_cast<off_t>(at)) != 0 || fsync(fd_) != 0) {
            *why = err(path_);
            return false;
        }
    }
    end_ = at;
    return true;
}

const EventLog::Entry* EventLog::atOrAfter(uint64_t seq) const {
    // The index rises by seq, which the binary search needs. With 3, 5 and 9 kept, asking for 6
    // finds 9 and asking for 10 finds nothing.
    auto it = std::lower_bound(index_.begin(), index_.end(), seq,
                               [](const Entry& e, uint64_t s) { return e.seq < s; });
    return it == index_.end() ? nullptr : &*it;
}

bool EventLog::load(uint64_t seq, LoggedEvent* out, std::string* why) const {
    const Entry* e = atOrAfter(seq);
    if (!e || e->seq != seq) {
        *why = "event " + std::to_string(seq) + " is not in the log";
        return false;
    }
    return load(*e, out, why);
}

bool EventLog::load(const Entry& at, LoggedEvent* out, std::string* why) const {
    // The scratch buffer is shared by all loads of this log, so two of them must not run at once
    // although the method is const.
    scratch_.resize(at.size);
    if (!readAll(fd_, scratch_.data(), at.size, at.offset)) {
        *why = err(path_);
        return false;
    }
    // An Entry copied before a rewrite has an old offset; size and seq must both match, so another
    // event is not returned in its place.
    if (decodeRecord(scratch_.data(), at.size, out) != static_cast<long>(at.size) || out->seq != at.seq) {
        *why = path_ + ": event " + std::to_string(at.seq) + " no longer reads whole";
        return false;
    }
    return true;
}

bool EventLog::append(const LoggedEvent& e, std::string* why) { return append(e, e.seq, why); }

bool EventLog::append(const LoggedEvent& e, uint64_t asSeq, std::string* why) {
    // Checked before writing because decodeRecord refuses longer values, and the next start would
    // end its scan at such a record.
    for (const std::string& v : e.value)
        if (v.size() > kMaxValueBytes) {
            *why = "an attribute value of " + std::to_string(v.size()) + " bytes";
            errno = EMSGSIZE;
            return false;
        }
    // With next_ at 10, a request for 7 becomes 10, while 15 is taken as it is and the next event
    // gets 16.
    const uint64_t seq = asSeq < next_ ? next_ : asSeq;
    const std::string record = encodeRecord(e, seq);
    if (!writeAll(fd_, record, end_)) {
        // Saved because the calls below may change errno, which the caller is to see.
        const int failed = errno;
        *why = err(path_);
        // A record half written would hide every later one at the next
        // start: the file ends where it did.
        (void)!ftruncate(fd_, static_cast<off_t>(end_));
        errno = failed;
        return false;
    }
    next_ = seq + 1;
    onFile_++;
    dirty_ = true;
    // The entry needs the offset the record was written at, so end_ moves on only afterwards.
    keep(Entry{seq, end_, static_cast<uint32_t>(record.size())});
    end_ += record.size();
    return true;
}

bool EventLog::flush(std::string* why) {
    if (!dirty_) return true;
    if (fdatasync(fd_) != 0) {
        *why = err(path_);
        return false;
    }
    dirty_ = false;
    // Bytes of dropped records still in the file: with end_ at 1000 and 600 bytes kept, 1000 - 8 -
    // 600 = 392.
    const uint64_t gone = end_ - sizeof kHeader - keptBytes_;
    // With a bound of 1000 the file is rewritten once it holds 2000 records, so the cost of
    // copying is spread over many appends.
    if (onFile_ >= 2 * bound_ || gone >= byteBound_) return rewrite(why);
    return true;
}

bool EventLog::rewrite(std::string* why) {
    QZwholeFile whole;
    // Kept open past the commit: the log goes on in the new file.
    const int fd = whole.begin(path_, 0640) ? dup(whole.fd()) : -1;
    if (fd < 0) {
        *why = err(path_);
        return false;
    }
    if (group_ != static_cast<gid_t>(-1)) (void)!fchown(fd, static_cast<uid_t>(-1), group_);
    fchmod(fd, 0640);
    // The kept records are copied as the file holds them, a chunk at a time.
    std::string out(kHeader, sizeof kHeader);
    // New offsets are held aside until the commit: the loop still reads by the old ones, and after
    // a failure the index must go on matching the old file.
    std::vector<uint64_t> moved;
    moved.reserve(index_.size());
    uint64_t written = 0;
    bool ok = true;
    for (const Entry& e : index_) {
        // Bytes already written plus those waiting in out. Records of 44 and 60 bytes get offsets
        // 8 and 52, and the end is 112.
        moved.push_back(written + out.size());
        const size_t at = out.size();
        out.resize(at + e.size);
        ok = ok && readAll(fd_, &out[at], e.size, e.offset);
        if (ok && out.size() > kChunk) {
            ok = writeAll(fd, out, written);
            written += out.size();
            out.clear();
        }
        if (!ok) break;
    }
    ok = ok && writeAll(fd, out, written) && whole.commit();
    if (!ok) {
        *why = err(path_);
        close(fd);
        return false;
    }
    written += out.size();
    // Only after the commit do the descriptor, offsets and end change, all together, so they
    // describe the same file.
    close(fd_);
    fd_ = fd;
    for (size_t i = 0; i < index_.size(); i++) index_[i].offset = moved[i];
    end_ = written;
    onFile_ = index_.size();
    return true;
}

}  // namespace qzevlog
