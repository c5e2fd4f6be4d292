// The credential cache file: reading, appending, rewriting and destroying.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzfd.h"
#include "qzwholefile.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kModule = "fcc";

zelta_error_code traced(int line, zelta_error_code rc, int syserr, const char* format,
                        const char* path = nullptr) {
    if (path)
        TraceUtil(5, line, kModule, syserr, rc, format, path);
    else
        TraceUtil(5, line, kModule, syserr, rc, "%s", format);
    return rc;
}

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A directory holding caches must belong to the calling user and be closed to
// everybody else, so nobody else can plant, swap or remove files in it.
bool privateDirectory(const std::string& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A cache is trusted only when it is a regular file of the calling user,
// private to them, in a private directory of theirs; its header says nothing
// about who wrote it.
zelta_error_code checkTrusted(int fd, const char* path) {
    struct stat st;
    if (fstat(fd, &st) != 0) return zelta_fcc_interpret(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0 ||
        !privateDirectory(dirOf(path))) {
        return traced(__LINE__, GXQ_E_FCC_PERMISSION, 0,
                      "untrusted cache file %s: not a private file of its user in a private directory.\n",
                      path);
    }
    return 0;
}

// Opens a cache file that must exist, never following a link.
zelta_error_code openExisting(const char* path, int flags, int* out) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        const int err = errno;
        return traced(__LINE__, err == ENOENT ? GXQ_E_FCC_NOT_FOUND : zelta_fcc_interpret(err), err,
                      "access error. Unable to access cache file %s\n", path);
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            zelta_error_code rc = checkTrusted(fd, path);
            if (rc) {
                close(fd);
                return rc;
            }
            *out = fd;
            return 0;
        }
        if (errno != EBUSY)
            return traced(__LINE__, zelta_fcc_interpret(errno), errno,
                          "open failed.  Unable to open cachefile %s\n", path);
    }
    return GXQ_E_FCC_PERMISSION;
}

// Takes an exclusive lock on the open cache. A rewrite replaces the file by
// rename while others may wait for the lock on the old one: after the lock is
// granted, the path must still name the same file, or the new one is opened.
zelta_error_code lockExclusive(zelta_ccache* h) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = fileno(h->fd);
        if (flock(fd, LOCK_EX) != 0) return zelta_fcc_interpret(errno);
        struct stat held, named;
        if (fstat(fd, &held) != 0) return zelta_fcc_interpret(errno);
        if (lstat(h->filename, &named) != 0) return GXQ_E_FCC_NOT_FOUND;   // destroyed meanwhile
        if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return 0;
        zelta_fcc_close(h);
        zelta_error_code rc = zelta_fcc_open(h);
        if (rc) return rc;
    }
    return GXQ_E_FCC_BAD_USE;
}

uint64_t fileSize(zelta_ccache* h) {
    struct stat st;
    return fstat(fileno(h->fd), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A length stored in the file must fit in what the file still holds; a
// corrupt length therefore ends the records instead of asking for gigabytes.
bool fitsInFile(zelta_ccache* h, uint64_t bytes) {
    const uint64_t size = fileSize(h);
    return h->ulCursor <= size && bytes <= size - h->ulCursor;
}

// Creates a new private file next to `beside` (O_EXCL: never an existing
// file or a planted link) and returns an open handle on it.
zelta_error_code createBeside(const std::string& path, zelta_ccache* h) {
    QZfd fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return traced(__LINE__, zelta_fcc_interpret(errno), errno,
                      "open failed.  Unable to open cachefile %s\n", path.c_str());
    // The mode must be exactly 0600 whatever the umask.
    if (fchmod(fd.get(), 0600) != 0) {
        int err = errno;
        unlink(path.c_str());
        return traced(__LINE__, zelta_fcc_interpret(err), err,
                      "chmod failed.  Unable to change protection on  cachefile %s\n", path.c_str());
    }
    h->fd = fdopen(fd.get(), "r+");
    if (!h->fd) {
        unlink(path.c_str());
        return GXQ_E_NOMEM;
    }
    fd.release();  // the stream owns it now
    setvbuf(h->fd, nullptr, _IONBF, 0);
    h->ulCursor = 0;
    return 0;
}

std::string tmpBeside(const char* cacheFile) {
    return dirOf(cacheFile) + "/" + std::to_string(getpid()) + [] {
        char hexCount[16];
        snprintf(hexCount, sizeof hexCount, "%x", get_tmp_file_count());
        return std::string(hexCount);
    }();
}

int64_t looseSkew() { return scan_long(GXQ_CFG_LOOSESKEW); }

const zelta_creds kNullCreds = {};

zelta_error_code writeRecord(zelta_ccache* h, const zelta_creds* c) {
    zelta_error_code rc = zelta_fcc_store_keyblock(h, &c->keyblock);
    if (!rc) rc = zelta_fcc_store_principal(h, c->reader);
    if (!rc) rc = zelta_fcc_store_bool(h, c->ticket_fields ? 1 : 0);
    if (!rc && c->ticket_fields) {
        const zelta_ticket* t = c->ticket_fields;
        rc = zelta_fcc_store_principal(h, t->third_party);
        if (!rc) rc = zelta_fcc_store_data(h, &t->reader_nonce);
        if (!rc) rc = zelta_fcc_store_data(h, &t->issuer_nonce);
        if (!rc) rc = zelta_fcc_store_times(h, &t->times);
        if (!rc) rc = zelta_fcc_store_data(h, &t->token);
    }
    return rc;
}

// Reads the record at ulCursor of an open handle; on failure nothing stays allocated.
zelta_error_code readRecord(zelta_ccache* h, zelta_creds* c) {
    memset(c, 0, sizeof *c);
    zelta_octet present = 0;
    zelta_error_code rc = zelta_fcc_read_keyblock(h, &c->keyblock);
    if (!rc) rc = zelta_fcc_read_principal(h, &c->reader);
    if (!rc) rc = zelta_fcc_read_bool(h, &present);
    if (!rc && present) {
        rc = compose_empty_ticket(&c->ticket_fields);
        zelta_ticket* t = c->ticket_fields;
        if (!rc) rc = zelta_fcc_read_principal(h, &t->third_party);
        if (!rc) rc = zelta_fcc_read_data(h, &t->reader_nonce);
        if (!rc) rc = zelta_fcc_read_data(h, &t->issuer_nonce);
        if (!rc) rc = zelta_fcc_read_times(h, &t->times);
        if (!rc) rc = zelta_fcc_read_data(h, &t->token);
    }
    if (rc) xfree_creds_contents(c);
    return rc;
}

// Reads magic, skew and owner of an open handle from offset 0.
zelta_error_code readHeader(zelta_ccache* h, int32_t* skew, zelta_principal* owner) {
    h->ulCursor = 0;
    zelta_error_code rc = zelta_fcc_read_magic_number(h);
    int32_t s = 0;
    if (!rc) rc = zelta_fcc_read_int32(h, &s);
    if (!rc && skew) *skew = s;
    zelta_principal p = nullptr;
    if (!rc) rc = zelta_fcc_read_principal(h, &p);
    if (!rc && owner)
        *owner = p;
    else
        xfree_princ(p);
    return rc;
}

struct Records {
    std::vector<zelta_creds> list;
    ~Records() {
        for (zelta_creds& c : list) xfree_creds_contents(&c);
    }
};

// Reads every record after the header of an open handle, up to the end.
zelta_error_code readAll(zelta_ccache* h, Records* out) {
    for (;;) {
        zelta_creds c;
        zelta_error_code rc = readRecord(h, &c);
        if (rc == GXQ_E_FCC_EOF) return 0;
        if (rc) return rc;
        out->list.push_back(c);
    }
}

// Writes a complete cache into a new file next to the cache, then renames it
// over the cache: readers see the old file or the new one, never a mixture.
zelta_error_code replaceCache(const char* path, zelta_principal owner,
                              const std::vector<const zelta_creds*>& records) {
    zelta_ccache tmp = {};
    std::string tmpName = tmpBeside(path);
    tmp.filename = const_cast<char*>(tmpName.c_str());
    zelta_error_code rc = createBeside(tmpName, &tmp);
    if (rc) return rc;
    rc = zelta_fcc_store_magic_number(&tmp);
    if (!rc) rc = zelta_fcc_store_int32(&tmp, get_clock_skew());
    if (!rc) rc = zelta_fcc_store_principal(&tmp, owner);
    for (const zelta_creds* c : records)
        if (!rc) rc = writeRecord(&tmp, c ? c : &kNullCreds);
    // Synced when it is put in place.
    if (fclose(tmp.fd) != 0 && !rc) rc = zelta_fcc_interpret(errno);
    if (!rc && fcc_update_cache(tmpName.c_str(), path) != 0) {
        rc = traced(__LINE__, zelta_fcc_interpret(errno), errno, "fcc_update_cache failed.\n");
    }
    if (rc) unlink(tmpName.c_str());
    return rc;
}

zelta_error_code requireOpen(zelta_ccache* h) { return h->fd ? 0 : GXQ_E_FCC_BAD_USE; }

}  // namespace

// ---- handles -------------------------------------------------------------------------

zelta_error_code zelta_fcc_resolve(uint16_t usFlag, zelta_ccache** handle, const char* cache_name,
                                   const char* principal_name) {
    zelta_ccache* h = static_cast<zelta_ccache*>(calloc(1, sizeof(zelta_ccache)));
    if (!h)
        return traced(__LINE__, GXQ_E_NOMEM, 0,
                      "malloc failed trying to allocate memory for cache object id.\n");
    if (cache_name) {
        h->filename = strdup(cache_name);
        if (!h->filename) {
            free(h);
            return traced(__LINE__, GXQ_E_NOMEM, 0,
                          "malloc failed trying to allocate memory for cachename.\n");
        }
    } else {
        // Room for a ticket root of 247 characters, the user's directory and a name.
        char name[320];
        zelta_error_code rc = zelta_fcc_default_name(usFlag, principal_name, name, sizeof name);
        if (rc) {
            free(h);
            return rc;
        }
        h->filename = strdup(name);
        if (!h->filename) {
            free(h);
            return traced(__LINE__, GXQ_E_NOMEM, 0,
                          "malloc failed trying to allocate memory for default cachename.\n");
        }
    }
    *handle = h;
    return 0;
}

zelta_error_code zelta_fcc_open(zelta_ccache* h) {
    if (h->fd) return 0;
    int fd = -1;
    zelta_error_code rc = openExisting(h->filename, O_RDWR | O_APPEND, &fd);
    if (rc) return rc;
    h->fd = fdopen(fd, "a+");
    if (!h->fd) {
        close(fd);
        return GXQ_E_NOMEM;
    }
    setvbuf(h->fd, nullptr, _IONBF, 0);
    // Readers share the file; writers take it exclusively.
    if (flock(fd, LOCK_SH) != 0) {
        int err = errno;
        zelta_fcc_close(h);
        return zelta_fcc_interpret(err);
    }
    h->ulCursor = 0;
    return 0;
}

void zelta_fcc_close(zelta_ccache* h) {
    if (h && h->fd) {
        fclose(h->fd);   // also drops the lock
        h->fd = nullptr;
    }
}

void zelta_fcc_free(zelta_ccache* h) {
    if (!h) return;
    zelta_fcc_close(h);
    free(h->filename);
    free(h);
}

zelta_error_code zelta_fcc_set_flags(zelta_ccache* h, zelta_flags flags) {
    h->flags = flags;
    return 0;
}

zelta_error_code zelta_fcc_interpret(int e) {
    switch (e) {
        case EPERM: case EACCES: case EBUSY: case ENOTDIR: case EISDIR: case ETXTBSY: case EROFS:
        case ELOOP:
            return GXQ_E_FCC_PERMISSION;
        case ENOENT: return GXQ_E_FCC_NOT_FOUND;
        case EBADF: case EAGAIN: case EFAULT: case EEXIST: case EINVAL: case ENAMETOOLONG:
            return GXQ_E_FCC_BAD_USE;
        default: return GXQ_E_FCC_SYSTEM;
    }
}

zelta_boolean creds_outdated(const zelta_creds* c, zelta_timestamp now) {
    if (!c->ticket_fields || c->ticket_fields->times.endtime == 0) return 0;
    return static_cast<int64_t>(now) > c->ticket_fields->times.endtime + looseSkew();
}

// ---- primitives ------------------------------------------------------------------------

zelta_error_code zelta_fcc_read(zelta_ccache* h, void* buffer, uint32_t count) {
    if (zelta_error_code rc = requireOpen(h)) return rc;
    if (count == 0) return 0;
    ssize_t n = pread(fileno(h->fd), buffer, count, h->ulCursor);
    if (n == static_cast<ssize_t>(count)) {
        h->ulCursor += count;
        return 0;
    }
    if (n >= 0) return GXQ_E_FCC_EOF;
    return traced(__LINE__, zelta_fcc_interpret(errno), errno,
                  "read failed.  Unable to read cachefile %s\n", h->filename);
}

zelta_error_code zelta_fcc_write(zelta_ccache* h, const void* buffer, uint32_t count) {
    if (zelta_error_code rc = requireOpen(h)) return rc;
    const char* p = static_cast<const char*>(buffer);
    uint32_t left = count;
    while (left) {
        // An append handle (O_APPEND) writes at the end whatever the offset.
        ssize_t n = pwrite(fileno(h->fd), p, left, h->ulCursor + (count - left));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return traced(__LINE__, zelta_fcc_interpret(n < 0 ? errno : EIO), errno,
                          "write failed.  unable to write to credential cache.\n");
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    h->ulCursor += count;
    h->cache_updated = 1;
    return 0;
}

zelta_error_code zelta_fcc_read_int32(zelta_ccache* h, int32_t* v) { return zelta_fcc_read(h, v, 4); }
zelta_error_code zelta_fcc_read_int(zelta_ccache* h, int32_t* v) { return zelta_fcc_read(h, v, 4); }
zelta_error_code zelta_fcc_read_time(zelta_ccache* h, zelta_timestamp* v) { return zelta_fcc_read(h, v, 4); }
zelta_error_code zelta_fcc_read_times(zelta_ccache* h, zelta_ticket_times* v) {
    return zelta_fcc_read(h, &v->endtime, 4);
}
zelta_error_code zelta_fcc_read_ui_2(zelta_ccache* h, uint16_t* v) { return zelta_fcc_read(h, v, 2); }
zelta_error_code zelta_fcc_read_keytype(zelta_ccache* h, zelta_keytype* v) { return zelta_fcc_read(h, v, 2); }
zelta_error_code zelta_fcc_read_bool(zelta_ccache* h, zelta_octet* v) { return zelta_fcc_read(h, v, 1); }
zelta_error_code zelta_fcc_store_int32(zelta_ccache* h, int32_t v) { return zelta_fcc_write(h, &v, 4); }
zelta_error_code zelta_fcc_store_int(zelta_ccache* h, int32_t v) { return zelta_fcc_write(h, &v, 4); }
zelta_error_code zelta_fcc_store_time(zelta_ccache* h, zelta_timestamp v) { return zelta_fcc_write(h, &v, 4); }
zelta_error_code zelta_fcc_store_times(zelta_ccache* h, const zelta_ticket_times* v) {
    return zelta_fcc_write(h, &v->endtime, 4);
}
zelta_error_code zelta_fcc_store_ui_2(zelta_ccache* h, uint16_t v) { return zelta_fcc_write(h, &v, 2); }
zelta_error_code zelta_fcc_store_keytype(zelta_ccache* h, zelta_keytype v) { return zelta_fcc_write(h, &v, 2); }
zelta_error_code zelta_fcc_store_bool(zelta_ccache* h, zelta_octet v) { return zelta_fcc_write(h, &v, 1); }

zelta_error_code zelta_fcc_read_magic_number(zelta_ccache* h) {
    uint16_t magic = 0;
    zelta_error_code rc = zelta_fcc_read_ui_2(h, &magic);
    if (rc) return rc;
    return magic == ZELTA_FCC_MAGIC ? 0 : GXQ_E_FCC_MAGIC;
}

zelta_error_code zelta_fcc_store_magic_number(zelta_ccache* h) {
    return zelta_fcc_store_ui_2(h, ZELTA_FCC_MAGIC);
}

zelta_error_code zelta_fcc_read_data(zelta_ccache* h, zelta_data* d) {
    d->length = 0;
    d->data = nullptr;
    uint32_t length = 0;
    zelta_error_code rc = zelta_fcc_read(h, &length, 4);
    if (rc) return rc;
    if (length == 0) return 0;
    if (!fitsInFile(h, length)) return GXQ_E_FCC_EOF;
    char* bytes = static_cast<char*>(malloc(length));
    if (!bytes) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "Malloc failed.  Bytes requested: %d\n",
                  static_cast<int>(length));
        return GXQ_E_NOMEM;
    }
    if ((rc = zelta_fcc_read(h, bytes, length)) != 0) {
        free(bytes);
        return rc;
    }
    d->length = length;
    d->data = bytes;
    return 0;
}

zelta_error_code zelta_fcc_store_data(zelta_ccache* h, const zelta_data* d) {
    zelta_error_code rc = zelta_fcc_write(h, &d->length, 4);
    if (!rc && d->length) rc = zelta_fcc_write(h, d->data, d->length);
    return rc;
}

zelta_error_code zelta_fcc_read_principal(zelta_ccache* h, zelta_principal* principal) {
    *principal = nullptr;
    int32_t count = 0;
    zelta_error_code rc = zelta_fcc_read_int32(h, &count);
    if (rc) return rc;
    if (count == 0) return 0;
    // Each element takes at least its length word.
    if (count < 0 || !fitsInFile(h, static_cast<uint64_t>(count) * 4)) return GXQ_E_FCC_EOF;
    zelta_principal p = static_cast<zelta_principal>(calloc(static_cast<size_t>(count) + 1, sizeof(zelta_data*)));
    if (!p) return GXQ_E_FCC_PRINCIPAL_NOMEM;
    for (int32_t i = 0; i < count; ++i) {
        p[i] = static_cast<zelta_data*>(calloc(1, sizeof(zelta_data)));
        if (!p[i]) {
            xfree_princ(p);
            return GXQ_E_FCC_PRINCIPAL_NOMEM;
        }
        if ((rc = zelta_fcc_read_data(h, p[i])) != 0) {
            xfree_princ(p);
            return rc;
        }
    }
    *principal = p;
    return 0;
}

zelta_error_code zelta_fcc_store_principal(zelta_ccache* h, zelta_principal principal) {
    int32_t count = 0;
    for (zelta_principal e = principal; e && *e; ++e) ++count;
    zelta_error_code rc = zelta_fcc_store_int32(h, count);
    for (int32_t i = 0; !rc && i < count; ++i) rc = zelta_fcc_store_data(h, principal[i]);
    return rc;
}

zelta_error_code zelta_fcc_read_keyblock(zelta_ccache* h, zelta_keyblock* key) {
    key->keytype = 0;
    key->length = 0;
    key->contents = nullptr;
    zelta_keytype type = 0;
    int32_t length = 0;
    zelta_error_code rc = zelta_fcc_read_keytype(h, &type);
    if (!rc) rc = zelta_fcc_read_int32(h, &length);
    if (rc) return rc;
    if (length < 0) return GXQ_E_FCC_EOF;
    key->keytype = type;
    if (length == 0) return 0;
    if (!fitsInFile(h, static_cast<uint64_t>(length))) return GXQ_E_FCC_EOF;
    unsigned char* bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(length)));
    if (!bytes) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                  "Malloc failed to alloc keyblock.contents buffer. Size = %d\n", length);
        return GXQ_E_NOMEM;
    }
    if ((rc = zelta_fcc_read(h, bytes, static_cast<uint32_t>(length))) != 0) {
        free(bytes);
        return rc;
    }
    key->length = length;
    key->contents = bytes;
    return 0;
}

zelta_error_code zelta_fcc_store_keyblock(zelta_ccache* h, const zelta_keyblock* key) {
    zelta_error_code rc = zelta_fcc_store_keytype(h, key->keytype);
    int32_t length = key->length > 0 ? key->length : 0;
    if (!rc) rc = zelta_fcc_store_int32(h, length);
    if (!rc && length > 0) rc = zelta_fcc_write(h, key->contents, static_cast<uint32_t>(length));
    return rc;
}

int fcc_update_cache(const char* old_name, const char* new_name) {
    return QZputWhole(old_name, new_name) ? 0 : -1;
}

// ---- whole-cache operations ----------------------------------------------------------------

zelta_error_code zelta_fcc_initialize(zelta_ccache* h, zelta_principal owner,
                                      const zelta_creds* master_creds,
                                      const zelta_creds* old_master_creds) {
    zelta_fcc_close(h);
    if (!privateDirectory(dirOf(h->filename)))
        return traced(__LINE__, GXQ_E_FCC_PERMISSION, 0,
                      "open failed.  Unable to open cachefile %s\n", h->filename);
    // An existing cache is replaced under its lock, so a concurrent rewrite
    // cannot put an older copy back over the new one.
    struct stat st;
    if (lstat(h->filename, &st) == 0) {
        zelta_error_code rc = zelta_fcc_open(h);
        if (!rc) rc = lockExclusive(h);
        if (rc && rc != GXQ_E_FCC_NOT_FOUND) {
            zelta_fcc_close(h);
            return rc;
        }
    }
    zelta_error_code rc = replaceCache(h->filename, owner, {master_creds, old_master_creds});
    zelta_fcc_close(h);
    if (!rc) h->cache_updated = 1;
    return rc;
}

zelta_error_code zelta_fcc_store_creds(zelta_ccache* h, const zelta_creds* creds) {
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) rc = lockExclusive(h);
    if (!rc) {
        h->ulCursor = static_cast<uint32_t>(fileSize(h));
        rc = writeRecord(h, creds);
    }
    zelta_fcc_close(h);
    return rc;
}

zelta_error_code zelta_fcc_get_principal(zelta_ccache* h, zelta_principal* principal) {
    *principal = nullptr;
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) rc = readHeader(h, nullptr, principal);
    zelta_fcc_close(h);
    return rc;
}

zelta_error_code zelta_fcc_get_skew(zelta_ccache* h, int32_t* skew) {
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) {
        h->ulCursor = 0;
        rc = zelta_fcc_read_magic_number(h);
        if (!rc) rc = zelta_fcc_read_int32(h, skew);
    }
    zelta_fcc_close(h);
    return rc;
}

zelta_error_code zelta_fcc_start_seq_get(zelta_ccache* h, zelta_fcc_cursor* cursor) {
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) rc = readHeader(h, nullptr, nullptr);
    if (!rc)
        cursor->pos = h->ulCursor;
    else if (rc != GXQ_E_FCC_NOT_FOUND)
        TraceUtil(5, __LINE__, kModule, 0, rc, "skip_skew_and_principal failed.\n");
    zelta_fcc_close(h);
    return rc;
}

zelta_error_code zelta_fcc_next_cred(zelta_ccache* h, zelta_fcc_cursor* cursor, zelta_creds* creds) {
    memset(creds, 0, sizeof *creds);
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) {
        h->ulCursor = cursor->pos;
        rc = readRecord(h, creds);
        if (!rc) cursor->pos = h->ulCursor;
    }
    zelta_fcc_close(h);
    return rc;
}

void zelta_fcc_end_seq_get(zelta_ccache* h, zelta_fcc_cursor*) { zelta_fcc_close(h); }

zelta_error_code zelta_fcc_retrieve_mcreds(zelta_ccache* h, zelta_creds* master,
                                           zelta_creds* old_master) {
    memset(master, 0, sizeof *master);
    memset(old_master, 0, sizeof *old_master);
    zelta_fcc_cursor cursor = {0};
    zelta_error_code rc = zelta_fcc_start_seq_get(h, &cursor);
    if (rc) return traced(__LINE__, rc, 0, "zelta_fcc_start_seg_get failed.\n");
    if ((rc = zelta_fcc_next_cred(h, &cursor, master)) != 0) {
        zelta_fcc_end_seq_get(h, &cursor);
        return traced(__LINE__, rc, 0, "unable to retrieve first credentials from cache.\n");
    }
    if ((rc = zelta_fcc_next_cred(h, &cursor, old_master)) != 0) {
        xfree_creds_contents(master);
        zelta_fcc_end_seq_get(h, &cursor);
        return traced(__LINE__, rc, 0, "unable to retrieve second credentials from cache.\n");
    }
    zelta_fcc_end_seq_get(h, &cursor);
    return 0;
}

zelta_error_code zelta_fcc_retrieve_simple(zelta_ccache* h, zelta_principal reader, zelta_principal,
                                           zelta_keyblock* key, zelta_ticket** ticket,
                                           zelta_timestamp* endtime) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) return traced(__LINE__, rc, 0, "get_time failed.\n");
    zelta_fcc_cursor cursor = {0};
    if ((rc = zelta_fcc_start_seq_get(h, &cursor)) != 0)
        return traced(__LINE__, rc, 0, "zelta_fcc_start_seg_get failed.\n");
    const int64_t skew = looseSkew();
    for (;;) {
        zelta_creds c;
        if (zelta_fcc_next_cred(h, &cursor, &c) != 0) break;
        const zelta_ticket* t = c.ticket_fields;
        const bool usable = zelta_principal_compare(c.reader, reader) &&
                            (!t || t->times.endtime == 0 || t->times.endtime > now + skew);
        if (!usable) {
            xfree_creds_contents(&c);
            continue;
        }
        *key = c.keyblock;
        *endtime = t ? t->times.endtime : 0;
        if (t && t->token.length) {
            *ticket = c.ticket_fields;
        } else {
            *ticket = nullptr;
            xfree_ticket(c.ticket_fields);
        }
        xfree_princ(c.reader);
        zelta_fcc_end_seq_get(h, &cursor);
        return 0;
    }
    zelta_fcc_end_seq_get(h, &cursor);
    return GXQ_E_FCC_NO_CREDS;
}

zelta_error_code zelta_fcc_destroy(zelta_ccache* h) {
    zelta_fcc_close(h);
    int fd = -1;
    // Without O_APPEND: the zeros go over the credentials, from offset 0.
    zelta_error_code rc = openExisting(h->filename, O_RDWR, &fd);
    if (rc) return rc;
    struct stat st;
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return zelta_fcc_interpret(err);
    }
    static const char zeros[8192] = {0};
    const uint64_t blocks = static_cast<uint64_t>(st.st_size) / sizeof zeros + 1;
    for (uint64_t i = 0; i < blocks && !rc; ++i) {
        ssize_t n = pwrite(fd, zeros, sizeof zeros, static_cast<off_t>(i * sizeof zeros));
        if (n != static_cast<ssize_t>(sizeof zeros))
            rc = traced(__LINE__, zelta_fcc_interpret(n < 0 ? errno : EIO), errno,
                        "write failed.  unable to write to credential cache.\n");
    }
    if (!rc && fsync(fd) != 0) rc = zelta_fcc_interpret(errno);
    if (!rc && unlink(h->filename) != 0)
        rc = traced(__LINE__, zelta_fcc_interpret(errno), errno, "remove failed.  Cachefile %s\n",
                    h->filename);
    close(fd);
    return rc;
}

zelta_error_code zelta_fcc_cleanup(zelta_ccache* h) {
    zelta_fcc_close(h);
    zelta_error_code rc = zelta_fcc_open(h);
    if (!rc) rc = lockExclusive(h);
    int32_t skew = 0;
    zelta_principal owner = nullptr;
    if (!rc) rc = readHeader(h, &skew, &owner);
    if (rc) {
        zelta_fcc_close(h);
        return rc;
    }
    set_clock_skew(skew);
    zelta_timestamp now = 0;
    Records records;
    if (!(rc = get_sync_time(&now))) rc = readAll(h, &records);
    if (!rc && records.list.empty()) rc = GXQ_E_FCC_EOF;
    if (rc) {
        zelta_fcc_close(h);
        xfree_princ(owner);
        return rc;
    }
    if (creds_outdated(&records.list[0], now)) {
        zelta_fcc_close(h);
        xfree_princ(owner);
        rc = zelta_fcc_destroy(h);
        return rc ? rc : GXQ_E_FCC_MASTER_OUTDATED;
    }
    bool anyOutdated = false;
    for (size_t i = 1; i < records.list.size(); ++i) anyOutdated |= creds_outdated(&records.list[i], now) != 0;
    if (anyOutdated) {
        std::vector<const zelta_creds*> kept = {&records.list[0], nullptr};
        if (records.list.size() > 1 && !creds_outdated(&records.list[1], now)) kept[1] = &records.list[1];
        for (size_t i = 2; i < records.list.size(); ++i)
            if (!creds_outdated(&records.list[i], now)) kept.push_back(&records.list[i]);
        rc = replaceCache(h->filename, owner, kept);
    }
    zelta_fcc_close(h);   // the lock is held until the new file is in place
    xfree_princ(owner);
    return rc;
}

zelta_error_code zelta_fcc_renew_mkey(zelta_ccache* h, const zelta_creds* new_master) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) return traced(__LINE__, rc, 0, "get_time failed.\n");
    zelta_fcc_close(h);
    rc = zelta_fcc_open(h);
    if (!rc) rc = lockExclusive(h);
    zelta_principal owner = nullptr;
    if (!rc) rc = readHeader(h, nullptr, &owner);
    Records records;
    if (!rc) rc = readAll(h, &records);
    if (!rc && records.list.size() < 2) rc = GXQ_E_FCC_EOF;
    if (!rc) {
        zelta_creds& former = records.list[0];
        if (!former.ticket_fields) rc = compose_empty_ticket(&former.ticket_fields);
        if (!rc && former.ticket_fields->times.endtime == 0)
            former.ticket_fields->times.endtime =
                static_cast<zelta_timestamp>(now + scan_long(GXQ_CFG_MAXKEYLIFE) * 3600);
    }
    if (!rc) {
        std::vector<const zelta_creds*> kept = {new_master, &records.list[0]};
        for (size_t i = 2; i < records.list.size(); ++i)
            if (!creds_outdated(&records.list[i], now)) kept.push_back(&records.list[i]);
        rc = replaceCache(h->filename, owner, kept);
    }
    zelta_fcc_close(h);
    xfree_princ(owner);
    return rc;
}
