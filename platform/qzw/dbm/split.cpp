// The image of a bucket split: before gdbm stores a new key into a bucket
// that is full, the bucket and the directory as they are, in a file beside
// the store's ("<name>.pag.split"), complete before gdbm begins and emptied
// once it returned.
//
// gdbm splits a full bucket into two new ones at new places, then writes the
// directory over itself (or a doubled one elsewhere, freeing the old), then
// its header. A writer killed in between leaves a directory that names
// buckets past the end the header names, or a header that names a directory
// whose room the store took again: gdbm's recovery by that header then reads
// part of the file's structure, or none. Where the header still reads as it
// did before the store, the store had not ended, and the bucket and the
// directory put back as they were make the file the one the last complete
// store left, which gdbm's recovery reads whole.
//
// The fault is a process killed, not the machine stopped: nothing here is
// synced (see undo.cpp).
#include <fcntl.h>
#include <gdbm.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qzfdio.h"
#include "qzsafefile.h"

// gdbm's hash of a key, which places it in the directory (exported by the
// library, not declared by its header): without it no split is foreseen.
extern "C" int _gdbm_hash(datum key) __attribute__((weak));

namespace qzdbm {

namespace {

// The record: a mark, the store's inode, a sum of gdbm's header block as it
// was before the store, the bucket's place and the directory's, their
// lengths, the two images, and a sum of all before it. One cut short or
// mixed with an older one fails the length or the sum: its store had not
// begun.
constexpr char kMark[8] = {'Q', 'Z', 'S', 'P', 'L', 'I', 'T', '1'};
constexpr size_t kHead = 8 + 8 + 8 + 8 + 8 + 4 + 4;
// In gdbm's bucket: its bits and its count of elements after its free-space
// table of six entries.
constexpr off_t kBucketBitsAt = 104;

// What the log calls the record where it cannot be kept.
constexpr char kWhat[] = "the image of a bucket split";

bool readAll(int fd, void* to, size_t n, off_t at) { return pread(fd, to, n, at) == static_cast<ssize_t>(n); }

// The sum of the header block of the file open at fd, of h.block bytes.
bool headerSum(int fd, const Header& h, uint64_t* sum) {
    std::vector<unsigned char> block(static_cast<size_t>(h.block));
    if (!readAll(fd, block.data(), block.size(), 0)) return false;
    *sum = recordSum(block.data(), block.size());
    return true;
}

// A read-only mapping of a store's file, kept from one store of a new key
// to the next: the header, the key's entry of the directory and its
// bucket's count read as memory, where three reads would each cost a system
// call (a bulk load stores little else); the header again as a store is
// marked and unmarked (viewedHeader) and as a mapped batch makes its room
// (viewHeader). Read only by a writer under the exclusive lock, within a
// length it knows the file to have (one it looked at or made itself): no
// other process changes the file meanwhile, so no access meets a page the
// file no longer has, and the page cache shows the mapping the bytes a read
// would. A few files' mappings are kept; one of a file no longer at its
// name goes with the next one mapped.
struct View {
    dev_t dev = 0;
    ino_t ino = 0;
    const unsigned char* base = nullptr;
    size_t length = 0;
};
std::mutex viewsMutex;
View views[4];
unsigned nextView = 0;

// The mapping of the file (of state st) open at fd, reaching `need` bytes
// at least; null where none can be made. Under viewsMutex.
const unsigned char* viewOf(int fd, const struct stat& st, size_t need) {
    if (need > static_cast<size_t>(st.st_size)) return nullptr;
    View* v = nullptr;
    for (View& each : views)
        if (each.base && each.dev == st.st_dev && each.ino == st.st_ino) v = &each;
    if (v && v->length >= need) return v->base;
    if (!v) v = &views[nextView++ % (sizeof views / sizeof views[0])];
    if (v->base) munmap(const_cast<unsigned char*>(v->base), v->length);
    *v = View{};
    // Twice the file's length, so that a file that grows is mapped again
    // now and then only; what lies past its end is never read.
    const size_t length = 2 * static_cast<size_t>(st.st_size);
    void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    *v = View{st.st_dev, st.st_ino, static_cast<const unsigned char*>(base), length};
    return v->base;
}

// The place of the bucket gdbm keeps key in, by the directory of the file
// open at fd (of state st, its header h), and that bucket's count; false
// when none reads.
bool bucketOf(int fd, const struct stat& st, datum key, Header* h, int64_t* at, int32_t* count, int32_t* bits = nullptr) {
    std::lock_guard<std::mutex> hold(viewsMutex);
    const unsigned char* file = viewOf(fd, st, kHeaderLength);
    if (!file || !parseHeader(file, h) || !structureReads(*h, st.st_size)) return false;
    const uint32_t hash = static_cast<uint32_t>(_gdbm_hash(key)) & 0x7fffffffu;
    const size_t entry = static_cast<size_t>(h->dir) + 8 * static_cast<size_t>(hash >> (31 - h->dirBits));
    if (!(file = viewOf(fd, st, entry + 8))) return false;
    memcpy(at, file + entry, 8);
    if (*at < h->block || *at > static_cast<int64_t>(st.st_size) - h->bucketSize ||
        !(file = viewOf(fd, st, static_cast<size_t>(*at) + kBucketBitsAt + 8)))
        return false;
    memcpy(count, file + *at + kBucketBitsAt + 4, 4);
    if (bits) memcpy(bits, file + *at + kBucketBitsAt, 4);
    return true;
}

}  // namespace

bool viewedBytes(int fd, const struct stat& st, off_t at, size_t n, unsigned char* to) {
    if (at < 0 || n > static_cast<size_t>(st.st_size) || static_cast<size_t>(at) > static_cast<size_t>(st.st_size) - n)
        return false;
    {
        std::lock_guard<std::mutex> hold(viewsMutex);
        if (const unsigned char* file = viewOf(fd, st, static_cast<size_t>(at) + n)) {
            memcpy(to, file + at, n);
            return true;
        }
    }
    return readAll(fd, to, n, at);
}

int32_t keyHash(datum key) { return _gdbm_hash ? _gdbm_hash(key) : -1; }

bool bucketPlace(int fd, const struct stat& st, datum key, Header* h, int64_t* at) {
    int32_t count = 0;
    return _gdbm_hash && key.dptr && key.dsize >= 0 && bucketOf(fd, st, key, h, at, &count);
}

long long splitReach(int pagFd, const struct stat& store, datum key) {
    if (!_gdbm_hash || !key.dptr || key.dsize < 0) return 0;
    Header h;
    int64_t bucketAt = 0;
    int32_t count = 0, bits = 0;
    if (!bucketOf(pagFd, store, key, &h, &bucketAt, &count, &bits) || count < h.bucketElems) return 0;
    // Two new buckets, and a split of those where every key went to one of
    // them, each in blocks; a directory of twice the size where the bucket
    // is as deep as the directory.
    const long long block = h.block;
    const long long bucket = (h.bucketSize + block - 1) / block * block;
    const long long dir = (2LL * h.dirSize + block - 1) / block * block;
    return 4 * bucket + (bits >= h.dirBits ? 2 * dir : 0) + block;
}

bool viewedHeader(const struct stat& st, off_t length, Header* h) {
    if (length < static_cast<off_t>(kHeaderLength)) return false;
    std::lock_guard<std::mutex> hold(viewsMutex);
    for (const View& each : views)
        if (each.base && each.dev == st.st_dev && each.ino == st.st_ino && each.length >= kHeaderLength)
            return parseHeader(each.base, h);
    return false;
}

bool viewHeader(int fd, const struct stat& st, Header* h) {
    {
        std::lock_guard<std::mutex> hold(viewsMutex);
        const unsigned char* file = viewOf(fd, st, kHeaderLength);
        if (file) return parseHeader(file, h);
    }
    return readHeader(fd, h);
}

int keepSplit(const char* pagPath, int pagFd, const struct stat& store, datum key) {
    if (!_gdbm_hash || key.dsize < 0) return -1;
    Header h;
    int64_t bucketAt = 0;
    int32_t count = 0;
    // Only a full bucket splits.
    if (!bucketOf(pagFd, store, key, &h, &bucketAt, &count) || count < h.bucketElems) return -1;
    uint64_t before = 0;
    if (!headerSum(pagFd, h, &before)) return -1;
    const uint32_t bucketLen = static_cast<uint32_t>(h.bucketSize), dirLen = static_cast<uint32_t>(h.dirSize);
    const size_t total = kHead + bucketLen + dirLen + 8;
    std::vector<unsigned char> b(total);
    const uint64_t ino = store.st_ino;
    memcpy(&b[0], kMark, 8);
    memcpy(&b[8], &ino, 8);
    memcpy(&b[16], &before, 8);
    memcpy(&b[24], &bucketAt, 8);
    memcpy(&b[32], &h.dir, 8);
    memcpy(&b[40], &bucketLen, 4);
    memcpy(&b[44], &dirLen, 4);
    if (!readAll(pagFd, &b[kHead], bucketLen, static_cast<off_t>(bucketAt)) ||
        !readAll(pagFd, &b[kHead + bucketLen], dirLen, static_cast<off_t>(h.dir)))
        return -1;
    const uint64_t sum = recordSum(b.data(), total - 8);
    memcpy(&b[total - 8], &sum, 8);
    BesideStore at(pagPath, ".split");
    const int fd = openOwnRecord(at.fd, at.name, store);
    // Short of room for the images: said to the store, which fails its
    // store rather than split the bucket without them; any other failure is
    // noted once and the store goes on without the image.
    if (fd < 0) {
        const int e = errno;
        noteNotKept(pagPath, store, kWhat, e);
        return e == ENOSPC || e == EDQUOT ? -2 : -1;
    }
    if (!QZpwriteFull(fd, b.data(), total, 0) || ftruncate(fd, static_cast<off_t>(total)) != 0) {
        const int e = errno;
        (void)!ftruncate(fd, 0);
        close(fd);
        noteNotKept(pagPath, store, kWhat, e);
        return e == ENOSPC || e == EDQUOT ? -2 : -1;
    }
    return fd;
}

void splitDone(int fd) {
    if (fd < 0) return;
    (void)!ftruncate(fd, 0);
    close(fd);
}

bool parseSplit(const unsigned char* b, size_t size, uint64_t ino, SplitRecord* r) {
    if (size < kHead + 8 || memcmp(b, kMark, 8) != 0) return false;
    uint64_t recorded, sum;
    memcpy(&recorded, b + 8, 8);
    memcpy(&r->before, b + 16, 8);
    memcpy(&r->bucketAt, b + 24, 8);
    memcpy(&r->dirAt, b + 32, 8);
    memcpy(&r->bucketLen, b + 40, 4);
    memcpy(&r->dirLen, b + 44, 4);
    memcpy(&sum, b + size - 8, 8);
    if (recorded != ino || static_cast<uint64_t>(r->bucketLen) + r->dirLen + kHead + 8 != size ||
        sum != recordSum(b, size - 8))
        return false;
    r->bucket = b + kHead;
    r->dir = b + kHead + r->bucketLen;
    return true;
}

bool undoSplit(const char* pagPath, const struct stat& store, int copy, off_t size) {
    BesideStore at(pagPath, ".split");
    const int fd = at.fd >= 0 ? openat(at.fd, at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    struct stat st;
    // The images were of the store's own bytes: no larger than the store.
    const bool fits = likeStore(fd, store) && fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kHead + 8) &&
                      st.st_size <= size + static_cast<off_t>(kHead + 8);
    std::vector<unsigned char> b(fits ? static_cast<size_t>(st.st_size) : 0);
    const bool read = fits && readAll(fd, b.data(), b.size(), 0);
    close(fd);
    SplitRecord r;
    if (!read || !parseSplit(b.data(), b.size(), static_cast<uint64_t>(store.st_ino), &r)) return false;
    // Only for the file in the state the record was written for: its header
    // as it was before the store, which names the directory and the bucket's
    // size the images have, and a directory that names the bucket.
    Header h;
    uint64_t now = 0;
    if (!readHeader(copy, &h) || !structureReads(h, size) || !headerSum(copy, h, &now) || now != r.before ||
        r.dirAt != h.dir || r.dirLen != static_cast<uint32_t>(h.dirSize) ||
        r.bucketLen != static_cast<uint32_t>(h.bucketSize) || r.bucketAt < h.block ||
        r.bucketAt > static_cast<int64_t>(size) - r.bucketLen)
        return false;
    const unsigned char* dir = r.dir;
    bool named = false;
    for (uint32_t i = 0; i + 8 <= r.dirLen && !named; i += 8) named = memcmp(dir + i, &r.bucketAt, 8) == 0;
    return named &&
           QZpwriteFull(copy, r.bucket, r.bucketLen, static_cast<off_t>(r.bucketAt)) &&
           QZpwriteFull(copy, dir, r.dirLen, static_cast<off_t>(r.dirAt));
}

void dropStaleSplit(int dir, const std::string& name, const struct stat& store) { emptyRecordAt(dir, name, store); }

void clearSplit(const char* pagPath, const struct stat& store) { emptyRecordBeside(pagPath, ".split", store); }

}  // namespace qzdbm
