#include "gtmdatastorage.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "qzsafefile.h"
#include "zrotgtm.h"
#include "zrotwire.h"

namespace {

// Group qz shares the directory and the files with root; a station without
// the group keeps the owner's.
void giveToQz(int fd, mode_t mode) {
    if (struct group* g = getgrnam("qz")) {
        if (fchown(fd, static_cast<uid_t>(-1), g->gr_gid) != 0) { /* the owner's group stays */ }
    }
    if (fchmod(fd, mode) != 0) { /* the mode through the umask stays */ }
}

int fileError(const char* label) {
    GtmError(gtmCode(DS_FILE_ERROR), label);
    return gtmCode(DS_FILE_ERROR);
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// 1 all n bytes, 0 end of file before the first, -1 cut short, -2 failed.
int readAll(int fd, char* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -2;
        if (r == 0) return got == 0 ? 0 : -1;
        got += static_cast<size_t>(r);
    }
    return 1;
}

}  // namespace

DataStorage::DataStorage(const std::string& d, const char* fileName)
    : dir(d), path(d + "/" + (fileName != nullptr ? fileName : "gtmdb.data")), jpath(path + ".journal") {}

DataStorage::~DataStorage() { close(); }

int DataStorage::open() {
    const char* label = " DataStorage::open";
    if (journalFd >= 0) return 0;
    bool made = false;
    int dfd = QZopenDirNoFollow(dir.c_str(), true, 02770, &made);
    if (dfd < 0) return fileError(label);
    // A directory made here is searchable by the group and keeps it for
    // its files, whatever the umask took away.
    if (made) giveToQz(dfd, 02770);
    ::close(dfd);
    bool created = false;
    int fd = QZopenDbNoFollow(jpath.c_str(), O_RDWR | O_CREAT, 0660, &created);
    if (fd < 0) return fileError(label);
    if (created) giveToQz(fd, 0660);
    if (lockf(fd, F_TLOCK, 0) != 0) {
        ::close(fd);
        return fileError(label);
    }
    if (lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return fileError(label);
    }
    journalFd = fd;
    return 0;
}

void DataStorage::close() {
    if (journalFd < 0) return;
    lseek(journalFd, 0, SEEK_SET);
    if (lockf(journalFd, F_ULOCK, 0) != 0) { /* closing releases it too */ }
    ::close(journalFd);
    journalFd = -1;
}

long DataStorage::journalBytes() const {
    struct stat st;
    if (journalFd < 0 || fstat(journalFd, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int DataStorage::encode(Entry& e, char*& record, unsigned& len) {
    bufferType packed = nullptr;
    gtmReturnCode rc = packEntry(e, packed);
    if (rc != 0) return rc;
    std::unique_ptr<char[]> hold(packed);
    bufferHeaderType h = getBufferHeader(packed);
    record = new (std::nothrow) char[h.size];
    if (record == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), " DataStorage::encode");
        return gtmCode(GTM_MEMORY_ERROR);
    }
    XDR xdrs;
    xdrmem_create(&xdrs, record, h.size, XDR_ENCODE);
    bool ok = XdrBufferHeaderAndEncodedEntry(&xdrs, &packed) != 0;
    len = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    if (!ok) {
        delete[] record;
        record = nullptr;
        GtmError(gtmCode(GTM_INTERNAL_ERROR), " DataStorage::encode");
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return 0;
}

int DataStorage::dataWrite(EntryLst& entries) {
    const char* label = " DataStorage::dataWrite";
    if (journalFd < 0) return fileError(label);
    std::string tmp = path + ".new";
    // A leftover of a write that did not finish is nobody's.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fileError(label);
    int fd = QZopenDbNoFollow(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd < 0) return fileError(label);
    giveToQz(fd, 0660);
    int rc = 0;
    entries.reset();
    for (Entry* e; rc == 0 && (e = entries++) != nullptr;) {
        char* record = nullptr;
        unsigned len = 0;
        rc = encode(*e, record, len);
        if (rc == 0 && !writeAll(fd, record, len)) {
            GtmError(gtmCode(DS_WRITE_ERROR), label);
            rc = gtmCode(DS_WRITE_ERROR);
        }
        delete[] record;
    }
    if (rc == 0 && fsync(fd) != 0) {
        GtmError(gtmCode(DS_WRITE_ERROR), label);
        rc = gtmCode(DS_WRITE_ERROR);
    }
    ::close(fd);
    if (rc == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) rc = fileError(label);
    if (rc != 0) {
        ::unlink(tmp.c_str());
        return rc;
    }
    if (int dfd = QZopenDirNoFollow(dir.c_str()); dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    // The new file holds what the journal told: only now may it go.
    if (ftruncate(journalFd, 0) != 0 || fsync(journalFd) != 0) return fileError(label);
    journaled = 0;
    return 0;
}

int DataStorage::journalAppend(Entry& update) {
    const char* label = " DataStorage::journalAppend";
    if (journalFd < 0) return fileError(label);
    char* record = nullptr;
    unsigned len = 0;
    int rc = encode(update, record, len);
    if (rc != 0) return rc;
    off_t end = lseek(journalFd, 0, SEEK_END);
    bool ok = end >= 0 && writeAll(journalFd, record, len) && fdatasync(journalFd) == 0;
    delete[] record;
    if (!ok) {
        // A record half written would hide every later one: cut it off.
        if (end >= 0 && ftruncate(journalFd, end) != 0) { /* the reader drops a torn tail */ }
        GtmError(gtmCode(DS_WRITE_ERROR), label);
        return gtmCode(DS_WRITE_ERROR);
    }
    journaled++;
    return 0;
}

int DataStorage::dataRetrieve(bool journal, EntryLst& entries) {
    const char* label = " DataStorage::dataRetrieve";
    if (journalFd < 0) return fileError(label);
    if (journal) {
        if (lseek(journalFd, 0, SEEK_SET) < 0) return fileError(label);
        int rc = readRecords(journalFd, entries);
        lseek(journalFd, 0, SEEK_END);
        return rc;
    }
    int fd = QZopenDbNoFollow(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        return fileError(label);
    }
    int rc = readRecords(fd, entries);
    ::close(fd);
    return rc;
}

int DataStorage::readRecords(int fd, EntryLst& entries) {
    const char* label = " DataStorage::dataRetrieve";
    PackHandler packer;
    for (;;) {
        char head[BUFFER_HEADER_SIZE];
        int got = readAll(fd, head, sizeof head);
        if (got == 0) return 0;
        if (got == -2) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        bufferHeaderType h = {0, 0, 0};
        XDR xdrs;
        xdrmem_create(&xdrs, head, sizeof head, XDR_DECODE);
        bool ok = got == 1 && xdr_bufferHeaderType(&xdrs, &h) != 0;
        xdr_destroy(&xdrs);
        // No writer makes a record below the header or above the wire's
        // largest buffer: what follows such a size is not to be trusted.
        if (!ok || h.size < BUFFER_HEADER_SIZE || h.size > MAX_BUFFER_ALLOWED) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        char record[MAX_BUFFER_ALLOWED];
        std::memcpy(record, head, sizeof head);
        if (readAll(fd, record + sizeof head, h.size - sizeof head) != 1) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        char* buffer = nullptr;
        xdrmem_create(&xdrs, record, h.size, XDR_DECODE);
        ok = XdrBufferHeaderAndEncodedEntry(&xdrs, &buffer) != 0;
        xdr_destroy(&xdrs);
        if (!ok) continue;
        Entry* e = nullptr;
        commandType command = gtmNoCommand;
        gtmReturnCode rc = packer.unpack(e, buffer, command);
        delete[] buffer;
        // A record that does not unpack is skipped: the next one is whole.
        if (rc != 0 || e == nullptr || entries.append(e) != ObjectLstOk) {
            GtmForwardError(label);
            delete e;
        }
    }
}
