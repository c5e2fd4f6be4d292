// A .pag file a writer left damaged when it died inside a store (its data
// written, gdbm's header not yet): the bytes past gdbm's blocks, copies of
// the file, and gdbm's own recovery, in the file's place or privately.
#include <dirent.h>
#include <fcntl.h>
#include <gdbm.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qzfdio.h"
#include "qzsafefile.h"
#include "qztl.h"
#include "qzunguessable.h"

namespace qzdbm {

namespace {

// gdbm's file header as it begins: magic, block size, then at byte 32 the
// next unallocated block (the standard header of 64-bit offsets).
constexpr uint32_t kGdbmMagic64 = 0x13579acfu;
constexpr uint32_t kGdbmNumsyncMagic64 = 0x13579ad1u;
constexpr off_t kNextBlockAt = 32;

// The rest of that header: the directory's place, size and bits, a
// bucket's size and elements, then the free-space list that fills the rest
// of the first block (its capacity, its count, the next block of the list,
// then entries of a size and a place). An entry of a bucket is 24 bytes, one
// of the free-space list 16.
constexpr size_t kHeaderFields = kHeaderLength;
constexpr size_t kAvailAt = 40;
constexpr size_t kAvailEntriesAt = 56;
constexpr size_t kAvailEntry = 16;
constexpr int kBucketOfOne = 136;  // a bucket of one element: counts, its free list of six, the element
constexpr int kBucketElement = 24;

}  // namespace

bool refusesHeader(int gdbmError) {
    switch (gdbmError) {
    case GDBM_BAD_AVAIL:
    case GDBM_BAD_HEADER:
    case GDBM_BAD_FILE_OFFSET:
    case GDBM_BAD_DIR_ENTRY:
    case GDBM_BAD_BUCKET:
    case GDBM_BAD_HASH_TABLE:
    case GDBM_BAD_HASH_ENTRY:
    case GDBM_MALFORMED_DATA:
    case GDBM_FILE_EOF:
    case GDBM_BLOCK_SIZE_ERROR:
        return true;
    default:
        return false;
    }
}

bool readHeader(int fd, Header* h) {
    unsigned char b[kHeaderFields];
    return pread(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b) && parseHeader(b, h);
}

bool parseHeader(const unsigned char* b, Header* h) {
    uint32_t magic;
    memcpy(&magic, b, 4);
    memcpy(&h->block, b + 4, 4);
    memcpy(&h->dir, b + 8, 8);
    memcpy(&h->dirSize, b + 16, 4);
    memcpy(&h->dirBits, b + 20, 4);
    memcpy(&h->bucketSize, b + 24, 4);
    memcpy(&h->bucketElems, b + 28, 4);
    memcpy(&h->next, b + kNextBlockAt, 8);
    h->numsync = magic == kGdbmNumsyncMagic64;
    h->marked = h->block > 1 && h->next > 0 && (h->next + 1) % h->block == 0;
    if (h->marked) h->next += 1;
    return (magic == kGdbmMagic64 || magic == kGdbmNumsyncMagic64) && h->block > 0 && h->next > 0;
}

// A write that takes fewer bytes than it was given leaves errno as it was:
// the rest is written, and a failure has an errno of its own.
bool markEnd(int fd, int64_t next) {
    const int64_t mark = next - 1;
    return QZpwriteFull(fd, &mark, sizeof mark, kNextBlockAt);
}

bool unmarkEnd(int fd, int64_t next) { return QZpwriteFull(fd, &next, sizeof next, kNextBlockAt); }

bool unmarkCopy(int fd) {
    Header h;
    return !readHeader(fd, &h) || !h.marked || unmarkEnd(fd, h.next);
}

bool structureReads(const Header& h, off_t size) {
    // The limits gdbm itself keeps a file to; sizes checked before any sum.
    if (h.block < 512 || h.block > (1 << 24) || h.block > size) return false;
    if (h.dirBits < 0 || h.dirBits > 30 || h.dirSize != static_cast<int64_t>(8) << h.dirBits) return false;
    if (h.dir < h.block || h.dir > size || h.dirSize > size - h.dir) return false;
    if (h.bucketSize < kBucketOfOne || h.bucketSize > h.block * 64) return false;
    if (h.bucketElems != (h.bucketSize - kBucketOfOne) / kBucketElement + 1) return false;
    return !h.numsync;
}

bool mendHeader(int fd, off_t size) {
    Header h;
    if (!readHeader(fd, &h) || !structureReads(h, size) || h.block < static_cast<int>(kAvailEntriesAt)) return false;
    // Every block up to the file's end counts (recovery reads what the
    // directory reaches, wherever it lies); the free-space list starts empty.
    // A writer killed between its header and gdbm's extending the file to
    // the end that header names leaves a file that ends where its directory
    // ends, or short of it, which gdbm refuses: the copy reaches past both.
    // The header's end is taken only as far as one store can have grown the
    // file past its length (a split's two buckets, a doubled directory, a
    // block of the free-space list): an end a damaged or planted header
    // names far beyond would make gdbm's recovery take entries of any size
    // for real and allocate them. Each of those is of a size the file
    // itself holds (its directory, its buckets, its blocks lie within it):
    // a bucket size the header alone gives, up to 64 blocks of 16 MiB,
    // counts no further than the file's length.
    const int64_t bucket = std::min<int64_t>(h.bucketSize, static_cast<int64_t>(size));
    const int64_t grown =
        std::min<int64_t>(h.next, static_cast<int64_t>(size) + 2 * (h.dirSize + bucket + h.block));
    int64_t end = (std::max<int64_t>(size, grown) + h.block - 1) / h.block * h.block;
    if (h.dir + h.dirSize >= end) end += h.block;
    std::vector<unsigned char> avail(static_cast<size_t>(h.block) - kAvailAt, 0);
    const int32_t capacity = static_cast<int32_t>((h.block - kAvailEntriesAt - kAvailEntry) / kAvailEntry + 1);
    memcpy(avail.data(), &capacity, sizeof capacity);
    return ftruncate(fd, static_cast<off_t>(end)) == 0 &&
           QZpwriteFull(fd, &end, sizeof end, kNextBlockAt) && QZpwriteFull(fd, avail.data(), avail.size(), kAvailAt);
}

long long blocksEnd(int fd, int* block) {
    Header h;
    if (!readHeader(fd, &h)) return -1;
    if (block) *block = h.block;
    return h.next;
}

bool copyBytes(int from, int to, off_t end) {
    char buf[65536];
    for (off_t at = 0; at < end;) {
        off_t data = lseek(from, at, SEEK_DATA);
        if (data < 0 && errno != ENXIO) return false;
        if (data < 0 || data >= end) break;  // only a hole follows
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > end) hole = end;
        for (off_t p = data; p < hole;) {
            size_t want = static_cast<size_t>(hole - p < static_cast<off_t>(sizeof buf) ? hole - p : sizeof buf);
            ssize_t n = pread(from, buf, want, p);
            if (n == 0) errno = EIO;  // the file ends short of where its data said
            if (n <= 0 || !QZpwriteFull(to, buf, static_cast<size_t>(n), p)) return false;
            p += n;
        }
        at = hole;
    }
    return ftruncate(to, end) == 0;
}

namespace {

// The entries of an open directory (not "." nor ".."), listed through a
// copy of its descriptor; *listed false when it could not be read.
std::vector<std::string> entriesOf(int dir, bool* listed = nullptr) {
    std::vector<std::string> names;
    int listing = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (listed) *listed = d != nullptr;
    if (!d) {
        if (listing >= 0) close(listing);
        return names;
    }
    rewinddir(d);
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// An open directory emptied of all but directories, through its
// descriptor, never through a name that may lead elsewhere meanwhile.
void emptyDirectory(int dir) {
    for (const std::string& n : entriesOf(dir)) unlinkat(dir, n.c_str(), 0);
}

// The names in dir that a recovery of the store `last` made with base (as
// QZunguessableName makes them, or as earlier recoveries did: a clock's
// stamp, a counter, mkdtemp's six letters): the base, then letters, digits
// and dashes alone. No other store's files have such a name: each of
// theirs ends in a suffix of its own after a dot.
std::vector<std::string> madeWith(int dir, const std::string& base) {
    const std::string stem = base.substr(0, 200);
    std::vector<std::string> found;
    for (const std::string& n : entriesOf(dir)) {
        if (n.size() <= stem.size() || n.compare(0, stem.size(), stem) != 0) continue;
        bool plain = true;
        for (size_t i = stem.size(); i < n.size() && plain; ++i)
            plain = isalnum(static_cast<unsigned char>(n[i])) || n[i] == '-';
        if (plain) found.push_back(n);
    }
    return found;
}

// Whether an entry of the store's directory of state st was made by a
// recovery of the store file of state `file`: this process's or the
// store owner's, not a link, not a second name.
bool ofTheRecovery(const struct stat& st, const struct stat& file) {
    return (st.st_uid == geteuid() || st.st_uid == file.st_uid) && !S_ISLNK(st.st_mode) &&
           (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1));
}

// A work directory of one recovery: gdbm recovers into a new file beside
// the one it recovers and leaves that new file behind when it fails, so it
// works on a copy alone in a directory of its own, which goes afterwards
// with whatever is in it. One beside the store is made under a name nobody
// can foresee, in the store's directory open at parent; gdbm, which works
// on names, is given one through the work directory's own descriptor. A
// private copy's is made in the temporary directory (see removeUnheldWork).
struct WorkDir {
    // In the temporary directory, by mkdtemp's pattern, held by the lock
    // (flock) of its own descriptor for as long as it is there: one that
    // is not held was left by a process killed inside (or is about to go),
    // and the next private recovery removes it (removeUnheldWork). One that
    // such a recovery took before it was held, or removed meanwhile, is
    // left to it and another made.
    explicit WorkDir(const std::string& pattern) {
        for (int tries = 0; tries < 8 && fd < 0; ++tries) {
            path = pattern;
            if (!mkdtemp(&path[0])) break;
            fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 || !intact())) {
                close(fd);
                fd = -1;
            }
        }
        if (fd < 0) path.clear();
    }
    // Beside the store: in its directory open at dir (the caller's, open
    // for as long as this), whose name is dirPath.
    WorkDir(int dir, const std::string& base, const std::string& dirPath) : parent(dir) {
        for (int tries = 0; tries < 8 && fd < 0; ++tries) {
            if (!QZunguessableName(base, &name)) break;
            if (mkdirat(dir, name.c_str(), 0700) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        }
        if (fd < 0) {
            name.clear();
            return;
        }
        path = "/proc/self/fd/" + std::to_string(fd);
        struct stat viaFd, made;
        if (stat(path.c_str(), &viaFd) != 0 || fstat(fd, &made) != 0 || viaFd.st_dev != made.st_dev ||
            viaFd.st_ino != made.st_ino)
            path = dirPath + "/" + name;  // no /proc: the name, checked before its result is taken
    }
    // Whether the name still stands for the directory made: others who may
    // write the directory beside the database could put something else there.
    bool intact() const {
        struct stat named, made;
        if (path.empty() || fstat(fd, &made) != 0) return false;
        const int got = parent >= 0 ? fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW)
                                    : lstat(path.c_str(), &named);
        return got == 0 && named.st_dev == made.st_dev && named.st_ino == made.st_ino;
    }
    ~WorkDir() {
        if (path.empty()) return;
        emptyDirectory(fd);
        if (intact()) {
            if (parent >= 0)
                unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            else
                rmdir(path.c_str());
        }
        close(fd);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    std::string path;  // gdbm's name of it
    int fd = -1;
    int parent = -1;   // the store's directory, for one beside the store
    std::string name;  // its name there
};

// The work directories of private copies, in the temporary directory: this
// stem and mkdtemp's six letters.
constexpr char kPrivateWork[] = "qzdbm-";

// Every work directory of a private copy that this user's process killed
// inside left in the temporary directory (one no process holds), removed
// with what is in it: each is a copy of a store. Only this user's own
// directories, found and emptied through descriptors opened without
// following a link; one another user made at such a name is left.
void removeUnheldWork() {
    const int tmp = open(P_tmpdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tmp < 0) return;
    const size_t stem = strlen(kPrivateWork);
    for (const std::string& n : entriesOf(tmp)) {
        const auto letter = [](char c) { return isalnum(static_cast<unsigned char>(c)) != 0; };
        if (n.size() != stem + 6 || n.compare(0, stem, kPrivateWork) != 0 ||
            !std::all_of(n.begin() + static_cast<long>(stem), n.end(), letter))
            continue;
        const int work = openat(tmp, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (work < 0) continue;
        struct stat st, named;
        // Held: a live recovery's. Once it is this process's to hold, no
        // other works in it: its maker is gone, or removes it itself (then
        // the name no longer leads to it).
        if (fstat(work, &st) == 0 && st.st_uid == geteuid() && flock(work, LOCK_EX | LOCK_NB) == 0) {
            emptyDirectory(work);
            if (fstatat(tmp, n.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                named.st_ino == st.st_ino)
                unlinkat(tmp, n.c_str(), AT_REMOVEDIR);
        }
        close(work);
    }
    close(tmp);
}

// What one recovery brought back.
struct Outcome {
    gdbm_recovery counts{};  // of gdbm's recovery by the header as it stands
    size_t beyond = 0;       // records only a recovery past the header's end brought back
    std::string torn;        // gdbm's refusal of the header, when its free-space list was rebuilt
    std::string why;         // the failure, when there is one
    std::string restored;    // the key whose value before a replace was put back, when there is one
    bool undone = false;
    bool splitUndone = false;  // a split the store cut short was making, undone on the copy
    bool roomless = false;     // the failure was one of a disk without room
    bool bucketUndone = false; // a bucket a batch store or delete was writing, put back as it was
    // Every bucket and record the directory reaches read, by the header as
    // it stands or past its end, each element as its key, each key back:
    // nothing the last complete store left is missing.
    bool whole = false;
    size_t misread = 0;        // elements that do not read as their key (a bucket torn), left out
    size_t keys = 0;           // the distinct keys the elements read name
    bool checked = false;      // the elements were checked (the structure read)
    size_t recovered = 0;      // the keys the recovered file holds
};

// The keys gdbm's file holds; -1 where it cannot count them.
long long keysIn(GDBM_FILE f) {
    gdbm_count_t n = 0;
    return gdbm_count(f, &n) == 0 ? static_cast<long long>(n) : -1;
}

// Whether a recovery read all the directory reaches: every bucket and
// element gdbm read, none torn, and as many keys back as the elements name.
bool readWhole(GDBM_FILE f, const Outcome& o) {
    return o.counts.failed_keys == 0 && o.counts.failed_buckets == 0 && o.misread == 0 &&
           (!o.checked || keysIn(f) == static_cast<long long>(o.keys));
}

// gdbm's bucket: its free-space list (a count and six entries of 16 bytes),
// its bits and count, then its elements of 24 bytes: the key's hash, its
// first bytes, the place of its key and value, their sizes.
constexpr size_t kBucketElementsAt = 112;
constexpr size_t kKeyStart = 4;

// Every element of every bucket the directory of the copy (of `size` bytes)
// reaches checked before gdbm's recovery reads it: one whose key (at its
// place, of its size) does not hash to its hash or does not begin with its
// first bytes is one a killed writer's copy of the bucket tore (a new hash
// and place beside an older key size, say), which gdbm would take for a
// record of another key, and drop the real one as a duplicate: it is left
// out (its hash made empty) and counted. The distinct keys the others name
// are counted, for the recovered file to hold as many. False where the
// structure does not read (gdbm's recovery says what it makes of it).
bool checkElements(int copy, off_t size, Outcome& out) {
    Header h;
    if (!readHeader(copy, &h) || !structureReads(h, size) || keyHash(datum{const_cast<char*>(""), 0}) == -1)
        return false;
    std::vector<int64_t> dir(static_cast<size_t>(h.dirSize) / 8);
    if (pread(copy, dir.data(), dir.size() * 8, static_cast<off_t>(h.dir)) != static_cast<ssize_t>(dir.size() * 8))
        return false;
    std::sort(dir.begin(), dir.end());
    dir.erase(std::unique(dir.begin(), dir.end()), dir.end());
    std::vector<unsigned char> bucket(static_cast<size_t>(h.bucketSize));
    std::vector<std::string> keys;
    std::string key;
    for (int64_t at : dir) {
        if (at < h.block || at > static_cast<int64_t>(size) - h.bucketSize ||
            pread(copy, bucket.data(), bucket.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bucket.size()))
            continue;  // gdbm's recovery counts it
        for (int32_t i = 0; i < h.bucketElems; ++i) {
            const unsigned char* e = &bucket[kBucketElementsAt + static_cast<size_t>(i) * kBucketElement];
            int32_t hash, keySize;
            int64_t place;
            memcpy(&hash, e, 4);
            memcpy(&place, e + 8, 8);
            memcpy(&keySize, e + 16, 4);
            if (hash == -1) continue;
            bool reads = keySize >= 0 && place >= h.block && place <= static_cast<int64_t>(size) &&
                         keySize <= static_cast<int64_t>(size) - place;
            if (reads) {
                key.resize(static_cast<size_t>(keySize));
                reads = pread(copy, &key[0], key.size(), static_cast<off_t>(place)) == static_cast<ssize_t>(key.size()) &&
                        keyHash(datum{&key[0], keySize}) == hash &&
                        memcmp(e + 4, key.data(), std::min<size_t>(kKeyStart, key.size())) == 0;
            }
            if (reads) {
                keys.push_back(key);
                continue;
            }
            ++out.misread;
            const int32_t none = -1;
            if (!QZpwriteFull(copy, &none, sizeof none,
                              static_cast<off_t>(at) + static_cast<off_t>(kBucketElementsAt) + i * kBucketElement))
                return false;
        }
    }
    std::sort(keys.begin(), keys.end());
    out.keys = static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    return true;
}

// A store cut short wrote its data (and maybe its bucket, a split's new
// buckets and directory) past the end its header names, and not yet the
// header, whose end then stays short of them: gdbm's recovery takes a
// bucket that points past that end for a bad one, and drops every record
// in it. On a second copy the header's end is moved to the file's end (a
// whole block), so that all the store wrote counts.
bool coverTheWholeFile(int copy, off_t size) {
    int block = 0;
    long long next = blocksEnd(copy, &block);
    if (next < 0 || next >= size) return true;
    int64_t end = (static_cast<int64_t>(size) + block - 1) / block * block;
    return ftruncate(copy, static_cast<off_t>(end)) == 0 && QZpwriteFull(copy, &end, sizeof end, kNextBlockAt);
}

// gdbm's recovery of the first `size` bytes of the file open at fd (the
// store `file` at pagPath), on a copy in the work directory under `name`
// (a bucket split cut short undone on it, its header's end moved over the
// whole copy when `wide`): gdbm's handle of the recovered file, left under
// that name, or null with the reason in out.why.
GDBM_FILE recoverOnce(const WorkDir& work, const char* name, const char* pagPath, const struct stat& file, int fd,
                      off_t size, bool wide, Outcome& out) {
    if (work.path.empty()) {
        out.why = std::string("no work directory: ") + strerror(errno);
        return nullptr;
    }
    const std::string path = work.path + "/" + name;
    int copy = openat(work.fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0 || !copyBytes(fd, copy, size)) {
        out.roomless = errno == ENOSPC || errno == EDQUOT;
        out.why = std::string("no copy to recover: ") + strerror(errno);
        if (copy >= 0) close(copy);
        return nullptr;
    }
    // Before anything reads its structure: the bucket and directory a split
    // the store cut short overwrote, as they were (split.cpp).
    if (undoSplit(pagPath, file, copy, size)) out.splitUndone = true;
    else if (undoBucket(pagPath, file, copy, size)) out.bucketUndone = true;
    if (!unmarkCopy(copy) || (wide && !coverTheWholeFile(copy, size)) || lseek(copy, 0, SEEK_SET) != 0) {
        out.roomless = errno == ENOSPC || errno == EDQUOT;
        out.why = std::string("no copy to recover: ") + strerror(errno);
        if (copy >= 0) close(copy);
        return nullptr;
    }
    out.checked = checkElements(copy, size, out);
    // A writer killed while it copied gdbm's header into a mapping leaves a
    // header part new, part old, whose free-space list gdbm may refuse (a
    // count of one, entries of the other). The recovery needs no free-space
    // list: it builds a new file from what the directory reaches. The copy's
    // list is emptied and gdbm opens it again.
    const int flags = GDBM_WRITER | GDBM_NOLOCK | GDBM_NOMMAP | GDBM_CLOERROR;
    int spare = fcntl(copy, F_DUPFD_CLOEXEC, 0);  // for a second open once the header is mended
    // The descriptor is gdbm's from here (closed by it on a failure too).
    GDBM_FILE f = gdbm_fd_open(copy, path.c_str(), 0, flags, nullptr);
    if (!f && spare >= 0 && refusesHeader(gdbm_errno)) {
        const std::string refusal = gdbm_strerror(gdbm_errno);
        out.why = refusal;
        if (mendHeader(spare, size) && lseek(spare, 0, SEEK_SET) == 0) {
            out.torn = refusal;
            f = gdbm_fd_open(spare, path.c_str(), 0, flags, nullptr);
            spare = -1;
            if (!f) out.why = refusal + "; with its free-space list rebuilt: " + gdbm_strerror(gdbm_errno);
        }
    } else if (!f) {
        out.why = gdbm_strerror(gdbm_errno);
    }
    if (spare >= 0) close(spare);
    if (!f) return nullptr;
    // Forced: gdbm's check alone may find a structure it accepts and leave
    // the file as it is, bytes past its blocks and all.
    if (gdbm_recover(f, &out.counts, GDBM_RCVR_FORCE) != 0) {
        // The failure may be the new file's rather than this handle's.
        const int e = errno;
        const int sys = e == ENOSPC || e == EDQUOT ? e : gdbm_last_syserr(f);
        out.roomless = sys == ENOSPC || sys == EDQUOT;
        out.why = gdbm_last_errno(f) != GDBM_NO_ERROR ? gdbm_db_strerror(f)
                  : gdbm_errno != GDBM_NO_ERROR       ? gdbm_strerror(gdbm_errno)
                                                      : strerror(e);
        // gdbm names its own step ("Reorganize failed"), not always the
        // disk's error that stopped it.
        if (out.roomless && out.why.find(strerror(sys)) == std::string::npos)
            out.why += std::string(": ") + strerror(sys);
        gdbm_close(f);
        return nullptr;
    }
    return f;
}

// gdbm's recovery of a copy of the file by its header as it stands: what
// it brings back is what the last complete store left. Where it could not
// read records or buckets, a second recovery past the header's end brings
// back what the store cut short had moved there, and the records only that
// one has are added.
int recoverCopy(const WorkDir& work, const char* pagPath, int fd, const struct stat& file, Outcome& out) {
    const off_t size = file.st_size;
    GDBM_FILE f = recoverOnce(work, "db", pagPath, file, fd, size, false, out);
    if (!f) return -1;
    out.whole = readWhole(f, out);
    if (!out.whole) {
        Outcome past;
        if (GDBM_FILE more = recoverOnce(work, "past", pagPath, file, fd, size, true, past)) {
            // The same directory read past the header's end (a store's data
            // and bucket written, its header not yet): where that reads every
            // bucket and record, all the directory reaches came back.
            out.whole = readWhole(more, past);
            for (datum k = gdbm_firstkey(more); k.dptr;) {
                if (!gdbm_exists(f, k)) {
                    datum d = gdbm_fetch(more, k);
                    if (d.dptr && gdbm_store(f, k, d, GDBM_INSERT) == 0) ++out.beyond;
                    free(d.dptr);
                }
                datum next = gdbm_nextkey(more, k);
                free(k.dptr);
                k = next;
            }
            gdbm_close(more);
        }
    }
    // A writer killed inside a store that replaced a record: the record as
    // it was before, unless it reads as stored.
    UndoRecord undo;
    if (readUndo(pagPath, fd, file, &undo) && applyUndo(f, undo)) {
        out.undone = true;
        out.restored = printable(undo.key);
    }
    const long long held = keysIn(f);
    out.recovered = held > 0 ? static_cast<size_t>(held) : 0;
    int recovered = gdbm_sync(f) == 0 ? fcntl(gdbm_fdesc(f), F_DUPFD_CLOEXEC, 0) : -1;
    if (recovered < 0) {
        out.roomless = errno == ENOSPC || errno == EDQUOT;
        out.why = strerror(errno);
    }
    gdbm_close(f);
    return recovered;
}

// What the log says of a record put back from its undo record.
void logRestored(const char* pagPath, const Outcome& out) {
    if (out.undone)
        QZuLog(QZTL_ERROR, "", 0, 0,
               "database %s: the record of key \"%s\", which the writer that died was replacing, is restored to its "
               "value before that store",
               pagPath, out.restored.c_str());
}

// What the log says of a bucket split undone.
std::string splitNote(const Outcome& out) {
    return out.splitUndone    ? " (inside a bucket split, which is undone)"
           : out.bucketUndone ? " (inside a bucket's write of a batch, which is undone)"
                              : std::string();
}

// What the log says of a header gdbm refused.
std::string tornNote(const Outcome& out) {
    return out.torn.empty() ? std::string()
                            : " (its header torn, which gdbm refused: " + out.torn + "; its free-space list rebuilt)";
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The owner, group and mode of the damaged file for one that takes its
// place or keeps its bytes, as far as this process may give them: true when
// the owner is the file's.
bool likeTheFile(int fd, const struct stat& file) {
    if (fchown(fd, file.st_uid, file.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), file.st_gid);
    (void)!fchmod(fd, file.st_mode & 07777);
    struct stat now {};
    return fstat(fd, &now) == 0 && now.st_uid == file.st_uid;
}

// Whether this process can give a new file the damaged file's owner: the
// owner itself, or one that may give files away.
bool mayKeepTheOwner(const struct stat& file) {
    if (geteuid() == file.st_uid) return true;
    // Asked of the kernel on a file of no consequence: whether a chown to
    // that owner is allowed to this process.
    int probe = memfd_create("qzdbm-owner", MFD_CLOEXEC);
    if (probe < 0) return geteuid() == 0;
    const bool may = fchown(probe, file.st_uid, static_cast<gid_t>(-1)) == 0;
    close(probe);
    return may;
}

// The entries made with base in the store's directory open at dir that a
// recovery of the store file `file` made (work directories, damaged
// copies), removed: those of a recovery killed before it ended, the older
// copy a new one replaces (but the one named `keep`). A directory is
// emptied first; what another put at such a name is left.
void removeMadeWith(int dir, const std::string& base, const struct stat& file, const std::string& keep = "") {
    for (const std::string& n : madeWith(dir, base)) {
        if (n == keep) continue;
        const int fd = openat(dir, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0) continue;
        if (fstat(fd, &st) == 0 && ofTheRecovery(st, file)) {
            if (S_ISDIR(st.st_mode)) emptyDirectory(fd);
            unlinkat(dir, n.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
        }
        close(fd);
    }
}

// The damaged file's bytes kept beside it, for a recovery from which
// records may be lost: copied into the work directory, then named
// "<name>.pag.damaged-" and letters nobody can foresee (a name known
// beforehand is one another can take first), beside the older copy of an
// earlier recovery, which goes once the recovered file is in place (see
// recoverInPlace): one copy a store at most, however often it is
// recovered, and the older one kept while the file is not. Its name as the
// log gives it (by pagPath), or empty.
std::string keepDamaged(const WorkDir& work, int dir, const std::string& last, const char* pagPath, int fd,
                        const struct stat& file) {
    const int copy = work.fd >= 0 ? openat(work.fd, "damaged", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                  : -1;
    if (copy < 0) return std::string();
    const bool ok = copyBytes(fd, copy, file.st_size) && fsync(copy) == 0;
    const int e = errno;
    if (ok) (void)likeTheFile(copy, file);
    close(copy);
    if (!ok) {
        errno = e;
        return std::string();  // goes with the work directory
    }
    const std::string base = last + ".damaged-";
    for (int tries = 0; tries < 8; ++tries) {
        std::string name;
        if (!QZunguessableName(base, &name)) break;
        int rc = renameat2(work.fd, "damaged", dir, name.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) rc = renameat(work.fd, "damaged", dir, name.c_str());
        if (rc == 0) return std::string(pagPath, strlen(pagPath) - last.size()) + name;
        if (errno != EEXIST) break;
    }
    return std::string();
}

}  // namespace

bool recoverInPlace(const char* pagPath, int fd) {
    struct stat file;
    if (fstat(fd, &file) != 0) return false;
    // The recovered file takes the damaged one's place and must be its
    // owner's, or the owner would lose the file to whoever wrote next (a
    // member of the group, who could then change its mode). One that cannot
    // give it that owner leaves the file as it is, for the next writer who
    // can, and reads a private recovered copy meanwhile.
    if (!mayKeepTheOwner(file)) return false;
    // Everything beside the store is made and named through the directory
    // its own open walked to.
    std::string last;
    const int dir = QZopenPlaceNoFollow(pagPath, &last);
    if (dir < 0) {
        QZuLog(QZTL_ERROR, "", 0, 0, "database %s needs recovery; its directory does not open (%s): not recovered",
               pagPath, strerror(errno));
        return false;
    }
    // Under the exclusive lock no other recovery of the store is under way:
    // a work directory beside it is one a killed recovery left.
    const std::string workBase = last + ".recovering-";
    removeMadeWith(dir, workBase, file);
    removeUnheldWork();
    // Until the recovered file is renamed into its place the damaged one is
    // at the store's name: a process that dies before leaves it there, for
    // the next writer to recover again.
    Outcome out;
    bool placed = false, unkept = false;
    std::string kept;
    {
        WorkDir work(dir, workBase, directoryOf(pagPath));
        const int recovered = work.fd >= 0 ? recoverCopy(work, pagPath, fd, file, out) : -1;
        if (work.fd < 0) out.why = std::string("no work directory: ") + strerror(errno);
        if (recovered >= 0) {
            const bool owned = likeTheFile(recovered, file);
            bool ready = owned && fsync(recovered) == 0;
            if (!ready) {
                out.roomless = owned && (errno == ENOSPC || errno == EDQUOT);
                out.why = owned ? strerror(errno) : "its owner cannot be kept";
            }
            // Records may be lost: the damaged bytes stay, before the file
            // whose place they had goes.
            if (ready && !out.whole && (kept = keepDamaged(work, dir, last, pagPath, fd, file)).empty()) {
                QZuLog(QZTL_ERROR, "", 0, 0,
                       "database %s needs recovery, from which records may be lost; no copy of it can be kept beside "
                       "it (%s): not recovered",
                       pagPath, strerror(errno));
                ready = false;
                unkept = true;
            }
            // All but the recovered file goes first: a process killed once
            // that is in place leaves an empty work directory alone, for the
            // next recovery to remove.
            if (ready)
                for (const std::string& n : entriesOf(work.fd))
                    if (n != "db") unlinkat(work.fd, n.c_str(), 0);
            placed = ready && work.intact() && renameat(work.fd, "db", dir, last.c_str()) == 0;
            if (ready && !placed) {
                out.roomless = errno == ENOSPC || errno == EDQUOT;
                out.why = strerror(errno);
            }
            close(recovered);
        }
    }
    const size_t slash = kept.rfind('/');
    const std::string keptName = kept.empty() ? kept : kept.substr(slash == std::string::npos ? 0 : slash + 1);
    // The file is as it was, its bytes at its name: a new copy of them would
    // only take room the next writer needs, and the older copy, of what an
    // earlier recovery met, stays.
    if (!placed && !keptName.empty()) unlinkat(dir, keptName.c_str(), 0);
    if (!placed && out.roomless) {
        close(dir);
        QZuLog(QZTL_ERROR, "", 0, 0,
               "database %s needs recovery; the disk has no room for it (%s): not recovered, the file is left as it is",
               pagPath, out.why.c_str());
        errno = ENOSPC;
        return false;
    }
    if (!placed) {
        if (!unkept)
            QZuLog(QZTL_ERROR, "", 0, 0,
                   "database %s needs recovery; gdbm's recovery failed (%s): the file is left as it is", pagPath,
                   out.why.c_str());
        close(dir);
        return false;
    }
    (void)!fsync(dir);
    if (!keptName.empty()) removeMadeWith(dir, last + ".damaged-", file, keptName);
    close(dir);
    clearUndo(pagPath, file);
    clearSplit(pagPath, file);
    emptyRecordBeside(pagPath, ".bucket", file);
    logRestored(pagPath, out);
    const gdbm_recovery& c = out.counts;
    const std::string torn = tornNote(out) + splitNote(out);
    if (out.whole) {
        QZuLog(QZTL_ERROR, "", 0, 0,
               "database %s was left in need of recovery by a writer that died while writing it%s; recovered: %zu "
               "records, none lost",
               pagPath, torn.c_str(), out.recovered);
    } else {
        // Records may be lost: the damaged file stays for whoever looks.
        QZuLog(QZTL_ERROR, "", 0, 0,
               "database %s was left in need of recovery by a writer that died while writing it%s; recovered: %zu "
               "records (%zu of them from past the end its header names); %zu records and %zu buckets unread by "
               "gdbm's recovery, %zu elements torn (not read as their keys), %zu keys named: records may be lost; "
               "the damaged file is kept as %s",
               pagPath, torn.c_str(), out.recovered, out.beyond, c.failed_keys, c.failed_buckets, out.misread,
               out.keys, kept.c_str());
    }
    return true;
}

void noteUnopenable(const char* pagPath, int fd, int gdbmError) {
    // Not a file's damage: an open refused for the process's own reasons, or
    // a file a writer has just made and not yet written. A header of gdbm's
    // whose recovery failed was said by that recovery.
    Header h;
    if (gdbmError != GDBM_BAD_MAGIC_NUMBER && (!refusesHeader(gdbmError) || readHeader(fd, &h))) return;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return;
    // Said once for the file as it is: every access of every handle meets it
    // again, and each would say it anew.
    struct Seen {
        dev_t dev;
        ino_t ino;
        off_t size;
        struct timespec mtime;
    };
    static std::mutex mutex;
    static std::vector<Seen>* said = new std::vector<Seen>;  // used by handles closed at exit too
    {
        std::lock_guard<std::mutex> hold(mutex);
        Seen* known = nullptr;
        for (Seen& s : *said)
            if (s.dev == st.st_dev && s.ino == st.st_ino) known = &s;
        if (known && known->size == st.st_size && known->mtime.tv_sec == st.st_mtim.tv_sec &&
            known->mtime.tv_nsec == st.st_mtim.tv_nsec)
            return;
        if (!known) {
            said->push_back(Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim});
        } else {
            known->size = st.st_size;
            known->mtime = st.st_mtim;
        }
    }
    QZuLog(QZTL_ERROR, "", 0, 0,
           "database %s is damaged: the file at its name (%lld bytes) is not one gdbm opens (%s), and no handle "
           "reads it; it is left as it is",
           pagPath, static_cast<long long>(st.st_size), gdbm_strerror(gdbmError));
}

GDBM_FILE recoveredCopy(const char* pagPath, int fd) {
    struct stat file;
    if (fstat(fd, &file) != 0) return nullptr;
    removeUnheldWork();
    Outcome out;
    int recovered;
    {
        WorkDir work(std::string(P_tmpdir) + "/" + kPrivateWork + "XXXXXX");
        recovered = recoverCopy(work, pagPath, fd, file, out);
    }
    if (recovered < 0) {
        QZuLog(QZTL_ERROR, "", 0, 0, "database %s needs recovery; a private recovered copy failed (%s)", pagPath,
               out.why.c_str());
        return nullptr;
    }
    if (lseek(recovered, 0, SEEK_SET) != 0) {
        close(recovered);
        return nullptr;
    }
    GDBM_FILE f = gdbm_fd_open(recovered, pagPath, 0, GDBM_READER | GDBM_NOLOCK | GDBM_NOMMAP | GDBM_CLOERROR, nullptr);
    if (f) logRestored(pagPath, out);
    if (f)
        QZuLog(QZTL_WARNING, "", 0, 0,
               "database %s needs recovery%s, which a writer makes; read meanwhile from a private recovered copy: %zu "
               "records (%zu of them from past the end its header names), %zu records and %zu buckets unread, "
               "%zu elements torn",
               pagPath, (tornNote(out) + splitNote(out)).c_str(), out.recovered, out.beyond,
               out.counts.failed_keys, out.counts.failed_buckets, out.misread);
    return f;
}

}  // namespace qzdbm
