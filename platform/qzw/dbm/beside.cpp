// The records a writer keeps beside its store (the value a replace
// overwrites, the bucket a split overwrites): found and made in the store's
// directory, which the station's group may make names in, through the
// directory's descriptor alone.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qztl.h"
#include "qzsafefile.h"
#include "qzunguessable.h"

namespace qzdbm {

uint64_t recordSum(const void* data, size_t n, uint64_t h) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}

bool likeStore(const struct stat& st, const struct stat& store) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == store.st_uid && st.st_gid == store.st_gid &&
           (st.st_mode & 07777 & ~(store.st_mode & 07777)) == 0;
}

bool likeStore(int fd, const struct stat& store) {
    struct stat st;
    return fstat(fd, &st) == 0 && likeStore(st, store);
}

BesideStore::BesideStore(const char* pagPath, const char* suffix) {
    // The directory the store's own open walked to, however the store is
    // named (a bare name, ".", "..", a link of root's on the way): its
    // records are wherever the store is.
    std::string last;
    fd = QZopenPlaceNoFollow(pagPath, &last);
    name = last + suffix;
}

BesideStore::~BesideStore() {
    if (fd >= 0) close(fd);
}

int openRecordAt(int dir, const std::string& name, const struct stat& store) {
    int fd = openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && likeStore(fd, store)) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

int openOwnRecord(int dir, const std::string& name, const struct stat& store) {
    if (dir < 0) return -1;
    int fd = openRecordAt(dir, name, store);
    if (fd >= 0) return fd;
    for (int tries = 0; tries < 8; ++tries) {
        std::string made;
        if (!QZunguessableName(name + ".", &made)) return -1;
        fd = openat(dir, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        if (fchown(fd, store.st_uid, store.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), store.st_gid);
        (void)!fchmod(fd, store.st_mode & 07777);
        if (likeStore(fd, store) && renameat(dir, made.c_str(), dir, name.c_str()) == 0) return fd;
        close(fd);
        unlinkat(dir, made.c_str(), 0);
        return -1;
    }
    return -1;
}

void emptyRecordAt(int dir, const std::string& name, const struct stat& store) {
    const int fd = openRecordAt(dir, name, store);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) (void)!ftruncate(fd, 0);
    close(fd);
}

void emptyRecordBeside(const char* pagPath, const char* suffix, const struct stat& store) {
    BesideStore at(pagPath, suffix);
    const int fd = at.fd >= 0 ? openat(at.fd, at.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return;
    if (likeStore(fd, store)) (void)!ftruncate(fd, 0);
    close(fd);
}

void RecordFile::unmap() {
    if (map) munmap(map, mapLength);
    map = nullptr;
    mapLength = 0;
    nameCheckedThisBatch = false;
}

void RecordFile::forget() {
    unmap();
    if (fd >= 0) close(fd);
    fd = -1;
}

bool RecordFile::current(const struct stat& store) const {
    struct stat named;
    return fd >= 0 && fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
           named.st_ino == st.st_ino && likeStore(named, store);
}

bool RecordFile::openOwn(const struct stat& store) {
    forget();
    const int made = openOwnRecord(dir, name, store);
    if (made < 0 || fstat(made, &st) != 0) {
        if (made >= 0) close(made);
        return false;
    }
    fd = made;
    return true;
}

bool RecordFile::mapFor(size_t total) {
    if (map && mapLength >= total) return true;
    const bool checked = nameCheckedThisBatch;
    unmap();
    nameCheckedThisBatch = checked;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t unit = page > 0 ? static_cast<size_t>(page) : 4096;
    const size_t length = (total + unit - 1) / unit * unit;
    int e;
    while ((e = posix_fallocate(fd, 0, static_cast<off_t>(length))) == EINTR) {
    }
    if (e != 0) {
        errno = e;
        return false;
    }
    void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return false;
    map = static_cast<unsigned char*>(m);
    mapLength = length;
    return true;
}

void noteNotKept(const char* pagPath, const struct stat& store, const char* what, int err) {
    // A disk without room fails the store itself, which says so: no line
    // of its own. The caller's errno is the failure's either way.
    struct KeepErrno {
        int e;
        ~KeepErrno() { errno = e; }
    } keep{err};
    if (err == ENOSPC || err == EDQUOT) return;
    // Once for the store file and the kind of record: every store of a
    // daemon's would meet it again.
    struct Said {
        dev_t dev;
        ino_t ino;
        const char* what;
    };
    static std::mutex mutex;
    static std::vector<Said>* said = new std::vector<Said>;  // used by handles closed at exit too
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (const Said& s : *said)
            if (s.dev == store.st_dev && s.ino == store.st_ino && strcmp(s.what, what) == 0) return;
        said->push_back(Said{store.st_dev, store.st_ino, what});
    }
    QZuLog(QZTL_ERROR, "", 0, 0,
           "database %s: %s cannot be kept beside it (%s): a writer killed inside such a store may lose records",
           pagPath, what, strerror(err));
}

}  // namespace qzdbm
