#include "gtmdatastorage.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "qzsafefile.h"
#include "qzwholefile.h"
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

constexpr size_t kChunk = 1u << 20;

// Reads through a buffer of its own, not a call per record, and lends
// each record in place rather than copying it out.
class Reader {
public:
    explicit Reader(int f) : fd(f) {}
    // The next n bytes (n at most the buffer's size) at p: 1 all n, 0 end
    // of file before the first, -1 cut short, -2 failed.
    int view(size_t n, const char*& p) {
        if (len - pos < n) {
            std::memmove(buf, buf + pos, len - pos);
            len -= pos;
            pos = 0;
            while (len < n) {
                ssize_t r = ::read(fd, buf + len, sizeof buf - len);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) return -2;
                if (r == 0) return len == 0 ? 0 : -1;
                len += static_cast<size_t>(r);
            }
        }
        p = buf + pos;
        pos += n;
        return 1;
    }

private:
    int fd;
    char buf[64 * 1024];
    size_t pos = 0, len = 0;
};
static_assert(MAX_BUFFER_ALLOWED <= 64 * 1024, "a record fits the reader's buffer");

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

int DataStorage::encode(Entry& e, std::string& out) {
    // The record packEntry and the wire's buffer coding would make, in one
    // pass: the XDR header, then the entry's XDR form.
    char record[MAX_BUFFER_ALLOWED];
    XDR xdrs;
    xdrmem_create(&xdrs, record + BUFFER_HEADER_SIZE, sizeof record - BUFFER_HEADER_SIZE, XDR_ENCODE);
    Entry* p = &e;
    bool ok = xdr_EntryPtr(&xdrs, &p) != 0;
    unsigned used = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    bufferHeaderType h = {gtmNoCommand, FULL_ENTRY, BUFFER_HEADER_SIZE + used};
    if (ok) {
        xdrmem_create(&xdrs, record, BUFFER_HEADER_SIZE, XDR_ENCODE);
        ok = xdr_bufferHeaderType(&xdrs, &h) != 0;
        xdr_destroy(&xdrs);
    }
    if (!ok) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), " DataStorage::encode");
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    out.append(record, h.size);
    return 0;
}

int DataStorage::dataWrite(EntryLst& entries) {
    const char* label = " DataStorage::dataWrite";
    if (journalFd < 0) return fileError(label);
    QZwholeFile whole;
    if (!whole.begin(path, 0660)) return fileError(label);
    const int fd = whole.fd();
    giveToQz(fd, 0660);
    int rc = 0;
    std::string chunk;
    entries.reset();
    for (Entry* e; rc == 0 && (e = entries++) != nullptr;) {
        rc = encode(*e, chunk);
        // Written a chunk at a time, not a call per record.
        if (rc == 0 && chunk.size() >= kChunk) {
            if (!writeAll(fd, chunk.data(), chunk.size())) {
                GtmError(gtmCode(DS_WRITE_ERROR), label);
                rc = gtmCode(DS_WRITE_ERROR);
            }
            chunk.clear();
        }
    }
    if (rc == 0 && !chunk.empty() && !writeAll(fd, chunk.data(), chunk.size())) {
        GtmError(gtmCode(DS_WRITE_ERROR), label);
        rc = gtmCode(DS_WRITE_ERROR);
    }
    if (rc == 0 && !whole.commit()) {
        GtmError(gtmCode(DS_WRITE_ERROR), label);
        rc = gtmCode(DS_WRITE_ERROR);
    }
    if (rc != 0) return rc;
    // The new file holds what the journal told: only now may it go.
    if (ftruncate(journalFd, 0) != 0 || fsync(journalFd) != 0) return fileError(label);
    journaled = 0;
    return 0;
}

int DataStorage::journalAppend(Entry& update, bool sync) {
    const char* label = " DataStorage::journalAppend";
    if (journalFd < 0) return fileError(label);
    std::string record;
    int rc = encode(update, record);
    if (rc != 0) return rc;
    off_t end = lseek(journalFd, 0, SEEK_END);
    bool ok = end >= 0 && writeAll(journalFd, record.data(), record.size()) && (!sync || fdatasync(journalFd) == 0);
    if (!ok) {
        // A record half written would hide every later one: cut it off.
        if (end >= 0 && ftruncate(journalFd, end) != 0) { /* the reader drops a torn tail */ }
        GtmError(gtmCode(DS_WRITE_ERROR), label);
        return gtmCode(DS_WRITE_ERROR);
    }
    journaled++;
    return 0;
}

int DataStorage::journalSync() {
    if (journalFd < 0) return fileError(" DataStorage::journalSync");
    if (fdatasync(journalFd) != 0) {
        GtmError(gtmCode(DS_WRITE_ERROR), " DataStorage::journalSync");
        return gtmCode(DS_WRITE_ERROR);
    }
    return 0;
}

namespace {

// Keeps every record, in order.
class ListSink : public RecordSink {
public:
    explicit ListSink(EntryLst& l) : list(l) {}
    bool take(Entry*& e) override {
        if (list.append(e) != ObjectLstOk) return false;
        e = nullptr;
        return true;
    }

private:
    EntryLst& list;
};

}  // namespace

int DataStorage::dataRetrieve(bool journal, EntryLst& entries) {
    ListSink sink(entries);
    return dataRetrieve(journal, sink);
}

int DataStorage::readRecords(int fd, EntryLst& entries) {
    ListSink sink(entries);
    return readRecords(fd, sink);
}

int DataStorage::dataRetrieve(bool journal, RecordSink& sink) {
    const char* label = " DataStorage::dataRetrieve";
    if (journalFd < 0) return fileError(label);
    if (journal) {
        if (lseek(journalFd, 0, SEEK_SET) < 0) return fileError(label);
        int rc = readRecords(journalFd, sink);
        lseek(journalFd, 0, SEEK_END);
        return rc;
    }
    int fd = QZopenDbNoFollow(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        return fileError(label);
    }
    int rc = readRecords(fd, sink);
    ::close(fd);
    return rc;
}

int DataStorage::readRecords(int fd, RecordSink& sink) {
    const char* label = " DataStorage::dataRetrieve";
    std::unique_ptr<Reader> in(new (std::nothrow) Reader(fd));
    if (in == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    // The entry the sink left to the reader, decoded over by the next record.
    std::unique_ptr<Entry> spare;
    for (;;) {
        const char* head = nullptr;
        int got = in->view(BUFFER_HEADER_SIZE, head);
        if (got == 0) return 0;
        if (got == -2) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        bufferHeaderType h = {0, 0, 0};
        XDR xdrs;
        bool ok = false;
        if (got == 1) {
            xdrmem_create(&xdrs, const_cast<char*>(head), BUFFER_HEADER_SIZE, XDR_DECODE);
            ok = xdr_bufferHeaderType(&xdrs, &h) != 0;
            xdr_destroy(&xdrs);
        }
        // No writer makes a record below the header or above the wire's
        // largest buffer: what follows such a size is not to be trusted.
        if (!ok || h.size < BUFFER_HEADER_SIZE || h.size > MAX_BUFFER_ALLOWED) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        const char* body = nullptr;
        if (in->view(h.size - BUFFER_HEADER_SIZE, body) != 1) {
            GtmError(gtmCode(DS_READ_ERROR), label);
            return gtmCode(DS_READ_ERROR);
        }
        Entry* e = spare.release();
        xdrmem_create(&xdrs, const_cast<char*>(body), h.size - BUFFER_HEADER_SIZE, XDR_DECODE);
        ok = xdr_EntryPtr(&xdrs, &e) != 0;
        xdr_destroy(&xdrs);
        // A record that does not decode is skipped: the next one is whole.
        if (!ok || e == nullptr || !sink.take(e)) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
            delete e;
            e = nullptr;
        }
        spare.reset(e);
    }
}
