// What gdbm writes over in place in one store or delete, kept before it
// writes, for a store that fails on the way to be undone.
//
// gdbm does not stop at a write that fails: it goes on to write its
// directory and header, which then name a bucket or data that never reached
// the file. Besides room past its blocks (which the writer reserves, and
// cuts off again), a store writes over its header block, the key's bucket,
// the directory (a split), the first block of the free-space list, whose
// room gdbm takes once it read that block in, and the key's record, whose
// room a replace frees and may write the new value into. With those put back
// the file is as the last complete store left it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbm_private.h"
#include "qzfdio.h"

namespace qzdbm {

namespace {

// In gdbm's header: the free-space list, its capacity and count, its next
// block, then its entries. In a block of that list: its capacity, count and next block,
// then entries of a size and a place.
constexpr off_t kAvailAt = 40;
constexpr off_t kAvailNextAt = 48;
constexpr size_t kAvailBlockHead = 16;
constexpr size_t kAvailEntry = 16;
// In a bucket: its table of elements after its counts and free-space
// table, each a hash, the key's first bytes, the record's place, the key's
// and the value's sizes.
constexpr size_t kBucketTable = 112;
constexpr size_t kBucketElement = 24;

bool keep(int fd, const struct stat& st, off_t at, size_t n, InPlace* kept) {
    const size_t from = kept->parts.empty() ? 0 : kept->parts.back().from + kept->parts.back().length;
    if (kept->bytes.size() < from + n) kept->bytes.resize(from + n);
    if (!viewedBytes(fd, st, at, n, kept->bytes.data() + from)) return false;
    kept->parts.push_back(InPlace::Part{at, from, n});
    return true;
}

const unsigned char* bytesOf(const InPlace& kept, size_t part) { return kept.bytes.data() + kept.parts[part].from; }

// The record of key the bucket (its bytes) names, kept; true too where it
// names none.
bool keepRecord(int fd, const struct stat& st, const Header& h, size_t bucketPart, datum key, InPlace* kept) {
    const int32_t want = keyHash(key);
    for (int32_t i = 0; i < h.bucketElems; ++i) {
        const size_t at = kBucketTable + kBucketElement * static_cast<size_t>(i);
        if (at + kBucketElement > kept->parts[bucketPart].length) break;
        const unsigned char* bucket = bytesOf(*kept, bucketPart);
        int32_t hash, keySize, dataSize;
        int64_t where;
        memcpy(&hash, &bucket[at], 4);
        memcpy(&where, &bucket[at + 8], 8);
        memcpy(&keySize, &bucket[at + 16], 4);
        memcpy(&dataSize, &bucket[at + 20], 4);
        if (hash == -1 || hash != want || keySize != key.dsize || dataSize < 0 || where < h.block || where > st.st_size)
            continue;
        const size_t length = static_cast<size_t>(keySize) + static_cast<size_t>(dataSize);
        if (!keep(fd, st, static_cast<off_t>(where), length, kept)) return false;
        if (memcmp(bytesOf(*kept, kept->parts.size() - 1), key.dptr, static_cast<size_t>(keySize)) == 0) return true;
        kept->parts.pop_back();
    }
    return true;
}

}  // namespace

bool keepInPlace(int fd, const struct stat& store, datum key, bool directory, InPlace* kept) {
    kept->parts.clear();
    Header h;
    int64_t bucket = 0;
    if (!bucketPlace(fd, store, key, &h, &bucket) && !readHeader(fd, &h)) return false;
    if (!structureReads(h, store.st_size)) return false;
    // The header block first, put back last: its fields and the entries of
    // its free-space list in use (what lies past them nobody reads).
    int32_t list[2] = {0, 0};  // the list's capacity and count
    int64_t avail = 0;
    if (!viewedBytes(fd, store, kAvailAt, sizeof list, reinterpret_cast<unsigned char*>(list)) ||
        !viewedBytes(fd, store, kAvailNextAt, sizeof avail, reinterpret_cast<unsigned char*>(&avail)))
        return false;
    const size_t used = kAvailNextAt + 8 + kAvailEntry * static_cast<size_t>(list[1] >= 0 && list[1] <= list[0] ? list[1] : 0);
    if (!keep(fd, store, 0, used < static_cast<size_t>(h.block) ? used : static_cast<size_t>(h.block), kept))
        return false;
    int32_t block[2] = {0, 0};
    if (avail >= h.block && avail < store.st_size &&
        viewedBytes(fd, store, static_cast<off_t>(avail), sizeof block, reinterpret_cast<unsigned char*>(block)) &&
        block[0] > 0 && block[0] <= h.block && block[1] >= 0 && block[1] <= block[0]) {
        const size_t length = kAvailBlockHead + kAvailEntry * static_cast<size_t>(block[1]);
        if (!keep(fd, store, static_cast<off_t>(avail), length, kept)) return false;
    }
    if (bucket > 0 && !keep(fd, store, static_cast<off_t>(bucket), static_cast<size_t>(h.bucketSize), kept)) return false;
    // The key's record, whose room a replace or delete frees and a store
    // may write the new value into.
    if (bucket > 0 && !keepRecord(fd, store, h, kept->parts.size() - 1, key, kept)) return false;
    if (directory && !keep(fd, store, static_cast<off_t>(h.dir), static_cast<size_t>(h.dirSize), kept)) return false;
    return true;
}

bool putBackInPlace(int fd, const InPlace& kept) {
    bool all = !kept.parts.empty();
    for (size_t i = kept.parts.size(); i-- > 0;) {
        const InPlace::Part& p = kept.parts[i];
        all = QZpwriteFull(fd, bytesOf(kept, i), p.length, p.at) && all;
    }
    return all;
}

}  // namespace qzdbm
