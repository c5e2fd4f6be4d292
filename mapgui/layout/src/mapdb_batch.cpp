// The record files of an open map held under one write lock for a batch.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "layout/MapDbBatch.h"
#include "qzwdb.h"

namespace {

int64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The longest a yield waits for a waiter to take its lock: a waiter that
// does not get to run by then tries again at the next yield.
const int64_t kHandOverMs = 5;

// How /proc/locks names the file of a descriptor: "MAJ:MIN:INODE" in its
// own format (hexadecimal device numbers, decimal inode).
bool lockName(int fd, char* out, size_t size) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    snprintf(out, size, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
             static_cast<unsigned long long>(st.st_ino));
    return true;
}

// Whether a process waits for a lock on one of the named files: the kernel
// lists a blocked request under the lock it waits for, marked "->".
bool awaited(char names[][64], int count) {
    FILE* f = fopen("/proc/locks", "re");
    if (f == nullptr) return false;
    char line[256];
    bool found = false;
    while (!found && fgets(line, sizeof line, f) != nullptr) {
        if (strstr(line, "->") == nullptr) continue;
        for (int i = 0; i < count && !found; ++i) found = strstr(line, names[i]) != nullptr;
    }
    fclose(f);
    return found;
}

}  // namespace

MapDbBatch::MapDbBatch(mapinfo* map) {
    reads_ = QZwDbBeginReads() == 0;
    if (map == nullptr || map->db == nullptr || (map->state & mapInfoReadOnly)) return;
    MapDbHandle* h = map->db;
    // Always in this order, so that two batches never wait for each other.
    // The map record's own files are left out: their writers lock the global
    // map list first.
    for (QZ_dbm_db* f : {h->submapInfo, h->objInfo, h->symInfo}) {
        if (f == nullptr || _QZ_dbm_db_rdonly(f)) continue;
        files_[count_++] = f;
    }
    take();
}

MapDbBatch::~MapDbBatch() {
    release();
    if (reads_) QZwDbEndReads();
}

void MapDbBatch::take() {
    int held = 0;
    for (int i = 0; i < count_; ++i) {
        int state = _QZ_lock_dbm_db(files_[i], 0);
        // A file that cannot be locked is written as without the batch.
        if (state < 0) continue;
        // Held alone, the file is written through gdbm's mapping: each
        // record's key, data and bucket are then copies into memory, where
        // gdbm would otherwise seek and write each (gdbm's file format either
        // way). A batch inside another leaves the outer one's choice.
        if (state < 4) _QZ_dbm_db_map(files_[i], 1);
        files_[held] = files_[i];
        states_[held++] = state;
    }
    count_ = held;
    sinceMs_ = nowMs();
}

void MapDbBatch::release() {
    // Released in the reverse order; each release stamps the file's writes.
    for (int i = count_; i-- > 0;) {
        if (states_[i] < 4) _QZ_dbm_db_map(files_[i], 0);
        _QZ_unlock_dbm_db(files_[i], states_[i]);
    }
}

void MapDbBatch::yield() {
    if (count_ == 0 || nowMs() - sinceMs_ < kHoldMs) return;
    for (int i = 0; i < count_; ++i)
        if (states_[i] >= 4) return;
    char names[kFiles][64];
    int named = 0;
    for (int i = 0; i < count_; ++i)
        if (lockName(_QZ_dbm_db_dirfno(files_[i]), names[named], sizeof names[named])) ++named;
    if (!awaited(names, named)) {
        sinceMs_ = nowMs();
        return;
    }
    release();
    // The kernel wakes the waiters as the locks go, but a lock taken again
    // at once would be ours again before they run: wait until none waits
    // any more (each has its lock, or gave up).
    int64_t start = nowMs();
    while (awaited(names, named) && nowMs() - start < kHandOverMs) {
        timespec pause{0, 100 * 1000};
        nanosleep(&pause, nullptr);
    }
    take();
}
