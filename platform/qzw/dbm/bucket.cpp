// The image of the bucket a batch store writes: inside a mapped batch gdbm
// writes a store's (or a delete's) bucket by a copy of the whole bucket into
// its mapping, and a writer killed inside that copy leaves a bucket part new,
// part old: an element with the new record's hash and place but an older
// one's key size, a free-space list gdbm refuses, an element a delete moved
// along its probe chain in neither place. Before gdbm writes, the bucket as
// it is goes into a file beside the store ("<name>.pag.bucket"), complete
// before gdbm begins and emptied once it returned; the recovery of a file
// whose blocks still end where they ended before that store puts it back,
// and the store that had not returned is undone with it.
//
// The file is the handle's, found through the store's directory once a
// batch and mapped for the batch (its blocks reserved first: a disk with no
// room would end the writer with SIGBUS): a record costs two copies in
// memory and no system call. What a killed process wrote there is in the
// kernel's cache, which the next process reads; a kill stops the writer
// between two of its instructions, so the record's mark, set last and
// cleared first, says whether what is before it is whole. The mapping goes
// with the lock: nothing keeps another writer from emptying the file then.
#include <fcntl.h>
#include <gdbm.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qzfdio.h"
#include "qzsafefile.h"

// The handle's bucket image file, as found or made in the store's directory.
struct QZ_dbm_bucket : qzdbm::RecordFile {};

namespace qzdbm {

namespace {

// The record: a mark, the store's inode, where gdbm's blocks ended before
// the store, the bucket's place and length, then the bucket. The mark is
// written last and cleared first: a record without it is none.
constexpr char kMark[8] = {'Q', 'Z', 'B', 'U', 'C', 'K', 'T', '1'};
constexpr size_t kHead = 8 + 8 + 8 + 8 + 4 + 4;

constexpr char kWhat[] = "the image of a bucket a batch writes";

QZ_dbm_bucket* imageFileOf(QZ_dbm_db* db) {
    if (!db->bucket) {
        if (strncmp(db->pag_path, "/proc/self/fd/", 14) == 0) return nullptr;
        db->bucket = new (std::nothrow) QZ_dbm_bucket;
        if (!db->bucket) return nullptr;
        BesideStore at(db->pag_path, ".bucket");
        db->bucket->name = at.name;
        db->bucket->dir = at.fd;
        at.fd = -1;  // the handle's now
    }
    return db->bucket->dir >= 0 ? db->bucket : nullptr;
}

bool parseBucketRecord(const unsigned char* r, size_t size, uint64_t ino, int64_t* end, int64_t* at,
                       uint32_t* length) {
    if (size < kHead || memcmp(r, kMark, sizeof kMark) != 0) return false;
    uint64_t of;
    memcpy(&of, r + 8, 8);
    memcpy(end, r + 16, 8);
    memcpy(at, r + 24, 8);
    memcpy(length, r + 32, 4);
    return of == ino && *length > 0 && kHead + *length <= size;
}

}  // namespace

int keepBucket(QZ_dbm_db* db, int pagFd, const struct stat& store, long long end, datum key) {
    QZ_dbm_bucket* b = imageFileOf(db);
    if (!b) return 0;
    Header h;
    int64_t at = 0;
    if (!bucketPlace(pagFd, store, key, &h, &at)) return 0;
    if (!(b->nameCheckedThisBatch && b->fd >= 0) && !b->current(store) && !b->openOwn(store)) {
        const int e = errno;
        noteNotKept(db->pag_path, store, kWhat, e);
        return e == ENOSPC || e == EDQUOT ? -1 : 0;
    }
    b->nameCheckedThisBatch = true;
    const uint32_t length = static_cast<uint32_t>(h.bucketSize);
    if (!b->mapFor(kHead + length)) {
        const int e = errno;
        b->forget();
        noteNotKept(db->pag_path, store, kWhat, e);
        return e == ENOSPC || e == EDQUOT ? -1 : 0;
    }
    unsigned char* r = b->map;
    memset(r, 0, sizeof kMark);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const uint64_t ino = store.st_ino;
    const int64_t before = end;
    memcpy(r + 8, &ino, 8);
    memcpy(r + 16, &before, 8);
    memcpy(r + 24, &at, 8);
    memcpy(r + 32, &length, 4);
    if (!viewedBytes(pagFd, store, static_cast<off_t>(at), length, r + kHead)) return 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memcpy(r, kMark, sizeof kMark);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return 1;
}

void bucketDone(QZ_dbm_db* db) {
    if (db->bucket && db->bucket->map) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        memset(db->bucket->map, 0, sizeof kMark);
    }
}

void bucketUnlocked(QZ_dbm_db* db) {
    QZ_dbm_bucket* b = db->bucket;
    if (!b) return;
    // The batch is over (its writer still holds the lock): its file goes
    // back to no length, as a store's records beside it are left.
    if (b->map && b->fd >= 0 && ftruncate(b->fd, 0) != 0) {
        b->forget();
        return;
    }
    b->unmap();
}

void closeBucket(QZ_dbm_db* db) {
    if (!db->bucket) return;
    db->bucket->forget();
    if (db->bucket->dir >= 0) close(db->bucket->dir);
    delete db->bucket;
    db->bucket = nullptr;
}

bool undoBucket(const char* pagPath, const struct stat& store, int copy, off_t size) {
    BesideStore at(pagPath, ".bucket");
    const int fd = at.fd >= 0 ? openat(at.fd, at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    struct stat st;
    // The image was of the store's own bytes: no larger than the store.
    const bool fits = likeStore(fd, store) && fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kHead) &&
                      st.st_size <= size + static_cast<off_t>(kHead) + 65536;
    std::vector<unsigned char> r(fits ? static_cast<size_t>(st.st_size) : 0);
    const bool read = fits && pread(fd, r.data(), r.size(), 0) == static_cast<ssize_t>(r.size());
    close(fd);
    int64_t end = 0, place = 0;
    uint32_t length = 0;
    if (!read || !parseBucketRecord(r.data(), r.size(), static_cast<uint64_t>(store.st_ino), &end, &place, &length))
        return false;
    // Only for the file the store left before its header went: its blocks
    // end where they ended before it, its buckets are of the image's size,
    // and its directory still names the bucket.
    Header h;
    if (!readHeader(copy, &h) || !structureReads(h, size) || h.next != end ||
        length != static_cast<uint32_t>(h.bucketSize) || place < h.block ||
        place > static_cast<int64_t>(size) - static_cast<int64_t>(length))
        return false;
    std::vector<int64_t> dir(static_cast<size_t>(h.dirSize) / 8);
    if (pread(copy, dir.data(), dir.size() * 8, static_cast<off_t>(h.dir)) != static_cast<ssize_t>(dir.size() * 8))
        return false;
    bool named = false;
    for (size_t i = 0; i < dir.size() && !named; ++i) named = dir[i] == place;
    return named && QZpwriteFull(copy, r.data() + kHead, length, static_cast<off_t>(place));
}

}  // namespace qzdbm
