// The registration database writer (orsfrw.h).
#include "orsfrw.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

#include "qzwholefile.h"

namespace {

std::string emptyHeader() { return "0000:00000000:00000000:" + std::string(256, ' ') + ":\n"; }

bool isTime(const std::string& t) {
    if (t.size() != 8) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

uint32_t timeOf(const std::string& t) { return static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 16)); }

std::string nowText() {
    char t[16];
    std::snprintf(t, sizeof t, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    return t;
}

// The database and its work files are the station's: root's, readable by
// group qz, like its other databases.
void shareWithGroup(int fd) {
    if (geteuid() != 0) return;
    struct group gr, *res = nullptr;
    char buf[4096];
    if (getgrnam_r("qz", &gr, buf, sizeof buf, &res) == 0 && res) (void)!fchown(fd, 0, res->gr_gid);
}

// The owner as the header holds it, padded to its 256 characters; false for a
// name the header cannot hold.
bool ownerField(const std::string& name, std::string* out) {
    if (name.size() >= 257 || name.find_first_of(std::string(":\n\0", 3)) != std::string::npos) return false;
    *out = name + std::string(256 - name.size(), ' ');
    return true;
}

bool sameInode(const struct stat& a, ino_t ino) { return a.st_ino == ino; }

// Where the line from p on ends (its length with the line end; 0 when no line
// end comes within limit bytes) and the colons before its line end, in one
// pass of 16 bytes a step: a search for the line end and one for every field
// were the larger part of indexing a file.
size_t lineEnd(const char* p, size_t limit, unsigned* colons) {
    unsigned c = 0;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i nl = _mm_set1_epi8('\n'), colon = _mm_set1_epi8(':');
    for (; i + 16 <= limit; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)));
        unsigned cs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, colon)));
        if (ends) {
            unsigned at = static_cast<unsigned>(__builtin_ctz(ends));
            *colons = c + static_cast<unsigned>(__builtin_popcount(cs & ((1u << at) - 1)));
            return i + at + 1;
        }
        c += static_cast<unsigned>(__builtin_popcount(cs));
    }
#endif
    for (; i < limit; i++) {
        if (p[i] == '\n') {
            *colons = c;
            return i + 1;
        }
        c += p[i] == ':';
    }
    return 0;
}

const char* const kRoleClasses[] = {ORS_MASTER_CLASS, ORS_SLAVE_CLASS, nullptr};

bool isRole(const char* line, size_t n) { return ORSf::LineOfClass(line, n, kRoleClasses); }

bool isRoleClass(const char* c) { return c && (!std::strcmp(c, ORS_MASTER_CLASS) || !std::strcmp(c, ORS_SLAVE_CLASS)); }

}  // namespace

ORSfrw::ORSfrw(const char* path) {
    mode_ = "r+";
    if (!openPath(path, O_RDWR | O_CREAT, 0640)) return;
    if (!lock_.Exclusive()) {
        closeFile();
        return;
    }
    struct stat st {};
    bool ok = fstat(fd_, &st) == 0;
    if (ok && st.st_size == 0) {
        shareWithGroup(fd_);
        ok = writeAt(0, emptyHeader()) == 0 && fsync(fd_) == 0;
    }
    if (ok) ok = rebuildIndex();
    lock_.ReleaseExclusive();
    if (!ok) closeFile();
}

ORSfrw::~ORSfrw() = default;

bool ORSfrw::FormatLine(char status, const std::string& time, const QZsOrsEntry& f, std::string* out, int* err) {
    const std::string* fields[] = {&f.objectClass, &f.objectInstance, &f.operations, &f.stack, &f.qos,
                                   &f.agent,       &f.password,       &f.targetHost, &f.hostName};
    if (!isTime(time)) {
        *err = ORS_BAD_ARG;
        return false;
    }
    size_t total = time.size();
    for (const std::string* s : fields) {
        // A colon ends a field and a line end a line: either would split the
        // entry into something else when read back.
        if (s->find_first_of(std::string(":\n\r\0", 4)) != std::string::npos) {
            *err = ORS_BAD_ARG;
            return false;
        }
        total += s->size();
    }
    if (total + 13 > QZS_ORS_MAX_LINE) {
        *err = ORS_TOO_LONG;
        return false;
    }
    out->assign(1, status);
    *out += ":" + time + ":";
    for (const std::string* s : fields) *out += *s + ":";
    *out += "\n";
    return true;
}

void ORSfrw::stamp() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    ino_ = st.st_ino;
}

// What one part of the file's lines gives to the index; the parts are read
// side by side and put together in the file's order.
struct ORSfrw::Part {
    size_t from = 0, to = 0;  // the part's bytes in the body; from is a line's start
    std::vector<uint32_t> hashes;
    std::vector<std::string_view> keys;
    std::vector<off_t> offs, roles;
    std::vector<Stamp> stamps;
    uint16_t sum = 0;
    uint32_t maxTime = 0;
    size_t end = 0;  // where its last whole line ends
    bool ok = true;
};

void ORSfrw::readPart(const char* p, Part* part) {
    // The live lines are summed a batch at a time (SumOfLines).
    constexpr size_t kBatch = 64;
    std::string_view batch[kBatch];
    size_t held = 0;
    size_t at = part->from;
    const size_t to = part->to;
    // Room for lines of about the usual length, so the lists do not move
    // while they grow.
    const size_t guess = (to - at) / 80 + 16;
    part->hashes.reserve(guess);
    part->keys.reserve(guess);
    part->offs.reserve(guess);
    part->stamps.reserve(guess);
    while (at < to) {
        unsigned colons = 0;
        const size_t n = lineEnd(p + at, std::min<size_t>(to - at, ORS_LINE_BUF), &colons);
        // A last line without its line end is not yet a line. A line longer
        // than any entry may be is no entry: passed over as any other line
        // that is not one (a collection leaves it out), never a file the
        // daemon cannot start on.
        if (n == 0) {
            const void* nl = to - at >= ORS_LINE_BUF ? std::memchr(p + at, '\n', to - at) : nullptr;
            if (!nl) break;
            at = static_cast<size_t>(static_cast<const char*>(nl) - p) + 1;
            continue;
        }
        bool live = false;
        uint32_t time = 0;
        if (QZsOrsLineFormCounted(p + at, n, colons, &live, &time)) {
            const off_t off = ORS_HEADER_LEN + static_cast<off_t>(at);
            if (live) {
                std::string_view key(p + at + 10, n - 10);
                part->keys.push_back(key);
                part->hashes.push_back(ORSlineIndex::HashOf(key));
                part->offs.push_back(off);
                batch[held++] = std::string_view(p + at, n);
                if (held == kBatch) {
                    part->sum = static_cast<uint16_t>(part->sum + ORSf::SumOfLines(batch, held));
                    held = 0;
                }
                if (isRole(p + at, n)) part->roles.push_back(off);
            }
            part->maxTime = std::max(part->maxTime, time);
            part->stamps.push_back(Stamp{off, time});
        }
        at += n;
    }
    part->sum = static_cast<uint16_t>(part->sum + ORSf::SumOfLines(batch, held));
    part->end = at;
}

bool ORSfrw::Body::map(int fd, off_t size) {
    reset();
    if (size <= ORS_HEADER_LEN) return false;
    void* m = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m == MAP_FAILED) return false;
    map_ = m;
    mapLen_ = static_cast<size_t>(size);
    text_ = static_cast<char*>(m) + ORS_HEADER_LEN;
    return true;
}

void ORSfrw::Body::copy(size_t n) {
    reset();
    copy_.reset(new char[n ? n : 1]);
    text_ = copy_.get();
}

void ORSfrw::Body::reset() {
    if (map_) munmap(map_, mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
    copy_.reset();
    text_ = nullptr;
}

bool ORSfrw::rebuildIndex() {
    headerKnown_ = false;
    index_.clear();
    roles_.clear();
    stamps_.clear();
    added_.clear();
    body_.reset();
    liveCount_ = 0;
    scan_ = Scan();
    dropBuffer();
    struct stat st {};
    if (fstat(fd_, &st) != 0) return false;
    // The whole file at once: the writers are held off by our lock.
    size_t want = st.st_size > ORS_HEADER_LEN ? static_cast<size_t>(st.st_size - ORS_HEADER_LEN) : 0;
    // A large file is read and its lines taken in parts side by side (the
    // lines' parts each from a line's start on); a small one in one.
    constexpr size_t kPartBytes = 4u << 20;
    size_t parts = std::min<size_t>(std::max<unsigned>(1, std::thread::hardware_concurrency()), 8);
    parts = std::max<size_t>(1, std::min(parts, want / kPartBytes));
    // The bytes [from, to) of the body: how many came (fewer where the file
    // ends sooner), or -1 on a read error.
    auto readBytes = [this](size_t from, size_t to) -> long {
        size_t got = from;
        while (got < to) {
            ssize_t n = pread(fd_, body_.get() + got, to - got, ORS_HEADER_LEN + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        return static_cast<long>(got - from);
    };
    // Signals stay with the daemon's loop, not with the helpers. A helper
    // the system refuses (a process limit, no memory) leaves its part to
    // this thread: slower, never a daemon ended by the exception.
    auto sideBySide = [&parts](const std::function<void(size_t)>& work) {
        sigset_t all, was;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &was);
        std::vector<std::thread> helpers;
        std::vector<size_t> mine = {0};
        for (size_t i = 1; i < parts; i++) {
            try {
                helpers.emplace_back(work, i);
            } catch (const std::system_error&) {
                mine.push_back(i);
            }
        }
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        for (size_t i : mine) work(i);
        for (std::thread& t : helpers) t.join();
    };
    size_t got = 0;
    if (body_.map(fd_, st.st_size)) {
        got = want;
    } else if (body_.copy(want); parts == 1) {
        long n = readBytes(0, want);
        if (n < 0) return false;
        got = static_cast<size_t>(n);
    } else {
        std::vector<long> came(parts);
        sideBySide([&](size_t i) { came[i] = readBytes(want / parts * i, i + 1 == parts ? want : want / parts * (i + 1)); });
        got = want;
        for (size_t i = 0; i < parts; i++) {
            if (came[i] < 0) return false;
            size_t from = want / parts * i, to = i + 1 == parts ? want : want / parts * (i + 1);
            // A file cut short meanwhile (by someone who ignores the lock)
            // ends where the first part came short.
            if (from + static_cast<size_t>(came[i]) < to) {
                got = from + static_cast<size_t>(came[i]);
                break;
            }
        }
    }
    const char* p = body_.get();
    parts = std::max<size_t>(1, std::min(parts, got / kPartBytes));
    std::vector<Part> part(parts);
    size_t from = 0;
    for (size_t i = 0; i < parts; i++) {
        part[i].from = from;
        size_t to = i + 1 == parts ? got : std::max(from, got / parts * (i + 1));
        if (i + 1 < parts) {
            const void* nl = to < got ? std::memchr(p + to, '\n', got - to) : nullptr;
            to = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : got;
        }
        part[i].to = to;
        from = to;
    }
    if (parts == 1) readPart(p, &part[0]);
    else sideBySide([&](size_t i) { readPart(p, &part[i]); });
    // A part that stopped short (a line too long, or the last line without
    // its end) ends the lines there: the parts after it do not count.
    size_t used = 0, live = 0, stamps = 0;
    while (used < parts) {
        const Part& pt = part[used++];
        if (!pt.ok) return false;
        live += pt.keys.size();
        stamps += pt.stamps.size();
        if (pt.end < pt.to) break;
    }
    index_.reserve(live);
    // Room for the lines a slave takes in after its start, so that the
    // first of them does not move the whole list.
    stamps_.reserve(stamps + stamps / 8 + 1024);
    // The keys go into the table side by side too: each is a miss in a
    // table of a million slots, and a fresh table a page fault every 170.
    parts = used;
    if (parts == 1) {
        index_.insertHashed(part[0].hashes.data(), part[0].keys.data(), part[0].offs.data(), part[0].keys.size());
    } else {
        sideBySide([&](size_t i) {
            index_.insertSideBySide(part[i].hashes.data(), part[i].keys.data(), part[i].offs.data(),
                                    part[i].keys.size());
        });
        index_.Counted(live);
    }
    uint16_t sum = 0;
    uint32_t maxTime = 0;
    size_t at = 0;
    for (size_t i = 0; i < used; i++) {
        const Part& pt = part[i];
        liveCount_ += pt.keys.size();
        roles_.insert(roles_.end(), pt.roles.begin(), pt.roles.end());
        stamps_.insert(stamps_.end(), pt.stamps.begin(), pt.stamps.end());
        sum = static_cast<uint16_t>(sum + pt.sum);
        maxTime = std::max(maxTime, pt.maxTime);
        at = pt.end;
    }
    scan_.valid = true;
    scan_.sum = sum;
    scan_.maxTime = maxTime;
    scan_.end = ORS_HEADER_LEN + static_cast<off_t>(at);
    stamp();
    return true;
}

bool ORSfrw::begin() {
    if (error_) return false;
    // Within a hold the file is this object's alone, and as it left it.
    if (depth_ > 0) {
        depth_++;
        return true;
    }
    if (!lock_.Exclusive()) return false;
    // A collection or a download elsewhere renames a new file in: follow it.
    struct stat byPath {};
    if (stat(name_.c_str(), &byPath) == 0 && !sameInode(byPath, ino_)) {
        int fd = ::open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd_);
            fd_ = fd;
            ino_ = 0;
        }
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        lock_.ReleaseExclusive();
        return false;
    }
    if (st.st_ino != ino_ || st.st_size != size_ || st.st_mtim.tv_sec != mtime_.tv_sec ||
        st.st_mtim.tv_nsec != mtime_.tv_nsec) {
        if (!rebuildIndex()) {
            lock_.ReleaseExclusive();
            return false;
        }
    }
    depth_ = 1;
    return true;
}

void ORSfrw::end() {
    if (depth_ > 1) {
        depth_--;
        return;
    }
    depth_ = 0;
    stamp();
    lock_.ReleaseExclusive();
}

int ORSfrw::writeAt(off_t off, const std::string& text) {
    dropBuffer();
    if (off < ORS_HEADER_LEN) headerKnown_ = false;
    if (off + static_cast<off_t>(text.size()) > ORS_HEADER_LEN) scan_.valid = false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = pwrite(fd_, text.data() + done, text.size() - done, off + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ORS_IO_ERROR;
        done += static_cast<size_t>(n);
    }
    // An append inside a hold is where the next one goes before the hold
    // ends and the file's size is taken again.
    if (off + static_cast<off_t>(done) > size_) size_ = off + static_cast<off_t>(done);
    return 0;
}

int ORSfrw::adjustHeader(uint16_t add, uint16_t sub, uint32_t time) {
    // Under the hold the file is as this object left it: the header it
    // wrote last is the file's.
    std::string h;
    if (headerKnown_) h = header_;
    else if (!readHeader(&h)) return ORS_IO_ERROR;
    uint16_t sum = static_cast<uint16_t>(std::strtoul(h.substr(0, 4).c_str(), nullptr, 16));
    uint32_t mod = timeOf(h.substr(14, 8));
    sum = static_cast<uint16_t>(sum + add - sub);
    char text[16];
    std::snprintf(text, sizeof text, "%04x", sum);
    if (writeAt(0, std::string(text, 4)) != 0) return ORS_IO_ERROR;
    h.replace(0, 4, text, 4);
    if (mod < time) {
        std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(time));
        if (writeAt(14, std::string(text, 8)) != 0) return ORS_IO_ERROR;
        h.replace(14, 8, text, 8);
    }
    header_ = std::move(h);
    headerKnown_ = true;
    return 0;
}

int ORSfrw::GetGlobalInfo(std::string* csum, std::string* gcTime, std::string* modTime, std::string* owner) {
    if (!error_ && headerKnown_ && depth_ == 0) {
        struct stat st {};
        if (fstat(fd_, &st) == 0 && st.st_ino == ino_ && st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
            st.st_mtim.tv_nsec == mtime_.tv_nsec) {
            globalInfoOf(header_, csum, gcTime, modTime, owner);
            return 0;
        }
    }
    return ORSf::GetGlobalInfo(csum, gcTime, modTime, owner);
}

off_t ORSfrw::findLive(const std::string& key, const std::string* exact) {
    // The first line added of those that share the key, as the file has them.
    off_t first = -1;
    std::string line;
    index_.forEach(key, [&](off_t off) {
        if (exact && !(readLineAt(off, &line) > 0 && line == *exact)) return;
        if (first < 0 || off < first) first = off;
    });
    return first;
}

int ORSfrw::AddLine(const std::string& line, bool checkDuplicates) {
    if (error_) return ORS_NOT_OPEN;
    QZsOrsEntry e;
    if (line.empty() || line.back() != '\n' || !QZsOrsParseLine(line, &e)) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    if (checkDuplicates && e.live && findLive(line.substr(10), &line) >= 0) {
        end();
        return ORS_DUPLICATE;
    }
    off_t at = size_;
    int rc = writeAt(at, line);
    if (rc == 0) stamps_.push_back(Stamp{at, e.time});
    if (rc == 0 && e.live) rc = adjustHeader(ORSf::calc_csum(line), 0, e.time);
    if (rc == 0 && !e.live) rc = adjustHeader(0, 0, e.time);
    if (rc == 0 && e.live) {
        added_.push_back(line.substr(10));
        index_.insert(std::string_view(added_.back()), at);
        liveCount_++;
        if (isRole(line.data(), line.size())) roles_.push_back(at);
    }
    end();
    return rc;
}

int ORSfrw::AddEntry(const std::string& time, const QZsOrsEntry& fields) {
    if (error_) return ORS_NOT_OPEN;
    int err = 0;
    std::string line;
    if (!FormatLine('0', time, fields, &line, &err)) return err;
    line_ = line;
    return AddLine(line, false);
}

int ORSfrw::Conflict(const QZsOrsEntry& fields) {
    if (error_) return ORS_NOT_OPEN;
    int err = 0;
    std::string line;
    if (!FormatLine('0', "00000000", fields, &line, &err)) return err;
    if (!begin()) return ORS_IO_ERROR;
    bool found = index_.contains(std::string_view(line).substr(10));
    end();
    return found ? ORS_DUPLICATE : 0;
}

int ORSfrw::LiveOfClasses(const char* a, const char* b, std::vector<QZsOrsEntry>* out) {
    if (!isRoleClass(a) || (b && !isRoleClass(b))) return ORSf::LiveOfClasses(a, b, out);
    out->clear();
    if (error_) return ORS_NOT_OPEN;
    if (!begin()) return ORS_IO_ERROR;
    const char* classes[] = {a, b, nullptr};
    std::string line;
    QZsOrsEntry e;
    int rc = 0;
    for (off_t off : roles_) {
        if (readLineAt(off, &line) <= 0) {
            rc = ORS_IO_ERROR;
            break;
        }
        if (QZsOrsParseLine(line, &e) && e.live && LineOfClass(line.data(), line.size(), classes)) out->push_back(e);
    }
    end();
    return rc;
}

int ORSfrw::CreateEntry(const QZsOrsEntry& fields, const ORSfrwCallback& cb) {
    if (error_) return ORS_NOT_OPEN;
    int err = 0;
    std::string time = nowText(), line;
    if (!FormatLine('0', time, fields, &line, &err)) return err;
    // The check and the append under one hold, so two writers cannot both
    // add the same entry.
    if (!begin()) return ORS_IO_ERROR;
    int rc = index_.contains(std::string_view(line).substr(10)) ? ORS_DUPLICATE : AddLine(line, false);
    end();
    if (rc == 0 && cb) cb(line, time, 0, this);
    return rc;
}

int ORSfrw::deleteAt(off_t off, const std::string& time, std::string* lineOut) {
    std::string line;
    if (readLineAt(off, &line) <= 0) return ORS_IO_ERROR;
    QZsOrsEntry e;
    if (!QZsOrsParseLine(line, &e) || !e.live) return ORS_NOT_FOUND;
    int rc = adjustHeader(0, ORSf::calc_csum(line), timeOf(time));
    if (rc == 0) rc = writeAt(off, "1:" + time);
    if (rc != 0) return rc;
    auto st = std::lower_bound(stamps_.begin(), stamps_.end(), off,
                               [](const Stamp& a, off_t b) { return a.off < b; });
    if (st != stamps_.end() && st->off == off) st->time = timeOf(time);
    if (index_.erase(std::string_view(line).substr(10), off)) liveCount_--;
    roles_.erase(std::remove(roles_.begin(), roles_.end(), off), roles_.end());
    line_ = line;
    if (lineOut) *lineOut = line;
    return 0;
}

int ORSfrw::DeleteCurrent(const std::string& time, std::string* lineOut) {
    if (error_) return ORS_NOT_OPEN;
    if (!isTime(time)) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    int rc = deleteAt(cur_, time, lineOut);
    end();
    return rc;
}

int ORSfrw::DeleteLine(const std::string& line, const char* time, std::string* lineOut) {
    if (error_) return ORS_NOT_OPEN;
    if (line.size() < 11 || line.back() != '\n') return ORS_BAD_ARG;
    std::string t = time ? std::string(time) : line.substr(2, 8);
    if (!isTime(t)) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    off_t off = findLive(line.substr(10), nullptr);
    int rc = off < 0 ? ORS_NOT_FOUND : deleteAt(off, t, lineOut);
    if (rc == 0) cur_ = off;
    end();
    return rc;
}

int ORSfrw::DelMgr(const std::string& agent, const std::string& host, const ORSfrwCallback& cb) {
    if (error_) return ORS_NOT_OPEN;
    if (!begin()) return ORS_IO_ERROR;
    std::vector<off_t> hits;
    index_.forAll([&](std::string_view key, off_t off) {
        QZsOrsEntry e;
        if (QZsOrsParseLine("0:00000000" + std::string(key), &e) && e.agent == agent && e.hostName == host)
            hits.push_back(off);
    });
    std::sort(hits.begin(), hits.end());
    int count = 0;
    std::vector<std::pair<std::string, std::string>> done;
    for (off_t off : hits) {
        std::string time = nowText(), line;
        int rc = deleteAt(off, time, &line);
        if (rc != 0) {
            end();
            return rc;
        }
        count++;
        done.emplace_back(line, time);
    }
    end();
    // Callbacks run once the file is consistent and the lock is free: they
    // send events and may read the file.
    if (cb)
        for (const auto& d : done) cb(d.first, d.second, 1, this);
    return count;
}

int ORSfrw::ChangedSince(const char* since, std::vector<std::pair<std::string, bool>>* out) {
    out->clear();
    if (error_) return ORS_NOT_OPEN;
    uint32_t t = 0;
    if (!SinceTime(since, &t)) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    std::string line;
    int rc = 0;
    for (const Stamp& s : stamps_) {
        if (s.time < t) continue;
        // The line as the file holds it decides; the time only found it.
        if (readLineAt(s.off, &line) <= 0) {
            rc = ORS_IO_ERROR;
            break;
        }
        bool live = false;
        uint32_t time = 0;
        if (QZsOrsLineForm(line.data(), line.size(), &live, &time) && time >= t) out->emplace_back(line, live);
    }
    end();
    return rc;
}

int ORSfrw::SetGCTime(const std::string& time) {
    if (error_) return ORS_NOT_OPEN;
    if (time.size() != 8) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    int rc = writeAt(5, time);
    end();
    return rc;
}

int ORSfrw::SetOwner(const std::string& name) {
    if (error_) return ORS_NOT_OPEN;
    std::string field;
    if (!ownerField(name, &field)) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    int rc = writeAt(23, field);
    end();
    return rc;
}

int ORSfrw::StampHeader(int fd, const std::string& gcTime, const std::string& owner) {
    std::string field;
    if (gcTime.size() != 8 || !ownerField(owner, &field)) return ORS_BAD_ARG;
    std::string header;
    header.resize(ORS_HEADER_LEN);
    ssize_t n;
    do n = pread(fd, &header[0], header.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n != ORS_HEADER_LEN || header[4] != ':' || header[13] != ':' || header[22] != ':' || header[279] != ':')
        return ORS_IO_ERROR;
    header.replace(5, 8, gcTime);
    header.replace(23, 256, field);
    do n = pwrite(fd, header.data(), header.size(), 0);
    while (n < 0 && errno == EINTR);
    return n == ORS_HEADER_LEN ? 0 : ORS_IO_ERROR;
}

int ORSfrw::ClaimOwner(const std::string& name) {
    if (error_) return ORS_NOT_OPEN;
    if (name.size() >= 257) return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    std::string owner;
    int rc = GetGlobalInfo(nullptr, nullptr, nullptr, &owner);
    if (rc != 0)
        rc = ORS_NOT_FOUND;
    else if (owner.empty())
        rc = SetOwner(name);
    else
        rc = owner == name ? 0 : ORS_DUPLICATE;
    end();
    return rc;
}

int ORSfrw::Abandon() {
    if (error_) return ORS_NOT_OPEN;
    std::string path = name_.str();
    closeFile();
    return ::unlink(path.c_str()) == 0 ? 0 : ORS_IO_ERROR;
}

int ORSfrw::Repair() {
    if (error_) return ORS_NOT_OPEN;
    if (!begin()) return ORS_IO_ERROR;
    int changed = 0;
    std::string h;
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        end();
        return ORS_IO_ERROR;
    }
    if (!readHeader(&h)) {
        // Nothing of the header can be trusted: keep the lines only if the
        // first line is none of theirs.
        end();
        return ORS_IO_ERROR;
    }
    uint16_t sum = scan_.sum;
    uint32_t maxTime = scan_.maxTime;
    off_t at = scan_.end;
    // A start opens the file and repairs it at once: the index's own pass
    // has read every line, so the file is read once.
    if (!scan_.valid && !scanLines(nullptr, &sum, &maxTime, &at)) {
        end();
        return ORS_IO_ERROR;
    }
    if (at < st.st_size) {
        if (ftruncate(fd_, at) != 0) {
            end();
            return ORS_IO_ERROR;
        }
        changed = 1;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04x", sum);
    uint32_t mod = timeOf(h.substr(14, 8));
    if (h.compare(0, 4, text) != 0) {
        if (writeAt(0, std::string(text, 4)) != 0) {
            end();
            return ORS_IO_ERROR;
        }
        changed = 1;
    }
    if (mod < maxTime) {
        std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(maxTime));
        if (writeAt(14, std::string(text, 8)) != 0) {
            end();
            return ORS_IO_ERROR;
        }
        changed = 1;
    }
    if (changed && fsync(fd_) != 0) changed = ORS_IO_ERROR;
    if (changed) rebuildIndex();
    end();
    return changed;
}

int ORSfrw::WriteWhole(const std::string& path, const std::string& text) {
    QZwholeFile whole;
    if (!whole.begin(path, 0640)) return ORS_IO_ERROR;
    shareWithGroup(whole.fd());
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t n = ::write(whole.fd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    return ok && whole.commit() ? 0 : ORS_IO_ERROR;
}

int ORSfrw::CopyTo(const std::string& path) {
    if (error_) return ORS_NOT_OPEN;
    if (!begin()) return ORS_IO_ERROR;
    ::unlink(path.c_str());
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    bool ok = out >= 0;
    if (ok) shareWithGroup(out);
    struct stat st {};
    ok = ok && fstat(fd_, &st) == 0;
    // In the kernel where it can (no copy through this process); by reads
    // and writes where the file system cannot.
    off_t in = 0, outAt = 0;
    bool kernel = true;
    char buf[1 << 16];
    while (ok && in < st.st_size) {
        if (kernel) {
            ssize_t n = copy_file_range(fd_, &in, out, &outAt, static_cast<size_t>(st.st_size - in), 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                kernel = false;
                continue;
            }
            ok = false;
            break;
        }
        ssize_t n = pread(fd_, buf, std::min<off_t>(sizeof buf, st.st_size - in), in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;  // the file ends earlier than it did: the copy ends there too
            break;
        }
        size_t done = 0;
        while (ok && done < static_cast<size_t>(n)) {
            ssize_t w = pwrite(out, buf + done, static_cast<size_t>(n) - done, outAt);
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) {
                done += static_cast<size_t>(w);
                outAt += w;
            }
        }
        in += n;
    }
    if (out >= 0 && ::close(out) != 0) ok = false;
    end();
    if (!ok) {
        ::unlink(path.c_str());
        return ORS_IO_ERROR;
    }
    return 0;
}

int ORSfrw::CollectGarbage(const std::string& owner, const std::string& gcTime) {
    if (error_) return ORS_NOT_OPEN;
    if (!isTime(gcTime) || owner.size() >= 257 || owner.find_first_of(std::string(":\n\0", 3)) != std::string::npos)
        return ORS_BAD_ARG;
    if (!begin()) return ORS_IO_ERROR;
    std::string h;
    if (!readHeader(&h)) {
        end();
        return ORS_IO_ERROR;
    }
    std::string body;
    uint16_t sum = 0;
    if (!scanLines(&body, &sum, nullptr, nullptr)) {
        end();
        return ORS_IO_ERROR;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04x", sum);
    // The modification time stays: it is the latest change the file has seen.
    std::string header = std::string(text, 4) + ":" + gcTime + ":" + h.substr(14, 8) + ":" + owner +
                         std::string(256 - owner.size(), ' ') + ":\n";
    int rc = WriteWhole(name_.str(), header + body);
    if (rc == 0) {
        int fd = ::open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error_ = 1;
            end();
            return ORS_IO_ERROR;
        }
        ::close(fd_);
        fd_ = fd;
        dropBuffer();
        cur_ = next_ = ORS_HEADER_LEN;
        if (!rebuildIndex()) rc = ORS_IO_ERROR;
    }
    end();
    return rc;
}

bool ORSfrw::scanLines(std::string* liveBody, uint16_t* sum, uint32_t* maxTime, off_t* end) {
    std::string line;
    off_t at = ORS_HEADER_LEN;
    *sum = 0;
    for (;;) {
        long n = readLineAt(at, &line);
        if (n < 0) return false;
        if (n == 0) break;
        bool live = false;
        uint32_t time = 0;
        if (QZsOrsLineForm(line.data(), line.size(), &live, &time)) {
            if (live) {
                *sum = static_cast<uint16_t>(*sum + ORSf::calc_csum(line));
                if (liveBody) *liveBody += line;
            }
            if (maxTime) *maxTime = std::max(*maxTime, time);
        }
        at += n;
    }
    if (end) *end = at;
    return true;
}
