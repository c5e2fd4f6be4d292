// Opening and closing the process's configuration database, and the
// temporary database built from the text file when no database exists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conf_private.h"
#include "qzdbm.h"
#include "qzsafefile.h"

namespace {

// The process's single open database, null while none is open. QZsnmpConfClose closes and frees
// it; _QZsnmpConfSetCurrentDb only swaps the pointer and releases nothing.
QZsnmpDB* snmpDb = nullptr;

bool wantsWriting(openFlags_t flags) { return (flags & (QZSNMP_CONF_WRITE | QZSNMP_CONF_TRUNCATE)) != 0; }

// O_TRUNC is not used: emptying happens after the open, through the handle. Truncating counts as
// writing, so QZSNMP_CONF_TRUNCATE alone gives O_RDWR, while QZSNMP_CONF_CREATE alone gives
// O_RDONLY | O_CREAT.
int chooseOflags(openFlags_t flags) {
    int o = wantsWriting(flags) ? O_RDWR : O_RDONLY;
    if (flags & QZSNMP_CONF_CREATE) o |= O_CREAT;
    return o;
}

QZ_dbm_db* openRaw(const char* dir, const char* base, openFlags_t flags, QZdbmDecodeProc decode,
                   QZdbmEncodeProc encode) {
    // The files are made 0660 for the group qz by setting their mode after
    // creation, never by clearing the umask of the whole process.
    QZ_dbm_db* h = _QZ_dbm_db_open(dir, base, chooseOflags(flags), 0660, decode, encode);
    if (h) _QZsnmpConfShareDb(h);
    return h;
}

QZ_dbm_db* openNodeOrCol(QZsnmpDB* db, const char* dir, const char* base, openFlags_t flags,
                         QZdbmDecodeProc decode, QZdbmEncodeProc encode) {
    QZ_dbm_db* h = openRaw(dir, base, flags, decode, encode);
    if (h && (flags & QZSNMP_CONF_TRUNCATE) && _QZsnmpTruncateDbm(db, h) < 0) {
        // Saved because closing the handle may change errno, which _QZsnmpConfOpenDb reads to
        // choose the error code.
        int e = errno;
        _QZ_dbm_db_close(h);
        errno = e ? e : EIO;
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return nullptr;
    }
    return h;
}

QZ_dbm_db* openWildcardDB(QZsnmpDB* db, const char* dir, openFlags_t flags) {
    QZ_dbm_db* h = openRaw(dir, "wilddb", flags, _QZdecodeSNMPWcListEntry, _QZencodeSNMPWcListEntry);
    if (!h || !(flags & QZSNMP_CONF_TRUNCATE)) return h;
    // Emptied but for the control record, in one replacement.
    db->wilddb = h;
    // The control record has to be read before the replacement, which starts from an empty
    // database. The read takes db and not a handle, so db->wilddb lends it h for the time being.
    QZsnmpConfEntry* cntl = _QZsnmpConfReadSpecial(db, -1);
    int rc = _QZsnmpConfReplaceDbm(db, h, [&](QZ_dbm_db* fresh) {
        if (!cntl) return 0;
        QZsnmpConfWcList wrap{nullptr, cntl};
        int32_t key = -1;
        return _QZ_dbm_db_store(fresh, &key, sizeof key, &wrap);
    });
    _QZsnmpConfFreeConfEntry(cntl);
    // Ends the loan before h can be closed below; otherwise _QZsnmpConfCloseDb would close the
    // same handle a second time.
    db->wilddb = nullptr;
    if (rc < 0) {
        _QZ_dbm_db_close(h);
        if (!errno) errno = EIO;
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return nullptr;
    }
    return h;
}

// Tries for a writable cache whatever the caller asked for, then settles for a readable one. The
// caller tells the outcomes apart by the handle and QZsnmpErrno: a handle with
// QZSNMPERR_ENTRY_WRITE is readable only. When truncation was requested there is no second try,
// since that would hand back a cache still holding its old entries.
QZ_dbm_db* openCacheDB(QZsnmpDB* db, const char* dir, openFlags_t flags) {
    QZsnmpErrno = 0;
    openFlags_t f = flags | QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE;
    QZ_dbm_db* h = openNodeOrCol(db, dir, "cachedb", f, _QZdecodeSNMPdestData, _QZencodeSNMPdestData);
    if (!h && !(flags & QZSNMP_CONF_TRUNCATE)) {
        h = openRaw(dir, "cachedb", QZSNMP_CONF_READ, _QZdecodeSNMPdestData, _QZencodeSNMPdestData);
        if (h) QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;  // readable only: bypassed
    }
    return h;
}

// Replaces whatever code the openers left in QZsnmpErrno. For EACCES, flags of 0 give NO_READ,
// CREATE alone gives NO_CREATE, and WRITE with CREATE gives NO_WRITE. QZsnmpConfOpen depends on
// ENOENT becoming QZSNMPERR_CONF_MISSING to consider the text file.
void setDBOpenError(openFlags_t flags, int e) {
    if (e == EACCES || e == EPERM)
        QZsnmpErrno = wantsWriting(flags) ? QZSNMPERR_CONF_NO_WRITE
                      : (flags & QZSNMP_CONF_CREATE) ? QZSNMPERR_CONF_NO_CREATE
                                                     : QZSNMPERR_CONF_NO_READ;
    else if (e == ENOENT)
        QZsnmpErrno = QZSNMPERR_CONF_MISSING;
    else
        QZsnmpErrno = QZSNMPERR_SYSCALL;
}

void closeDbmDatabase(QZ_dbm_db*& h) {
    if (h) _QZ_dbm_db_close(h);
    h = nullptr;
}

}  // namespace

QZsnmpDB* _QZsnmpConfCurrentDb() { return snmpDb; }
void _QZsnmpConfSetCurrentDb(QZsnmpDB* db) { snmpDb = db; }

// Closes the handles but leaves db allocated; _QZsnmpFreeSnmpDb does the reverse, so it must come
// second or the handles are lost.
void _QZsnmpConfCloseDb(QZsnmpDB* db) {
    if (!db) return;
    closeDbmDatabase(db->nodedb);
    closeDbmDatabase(db->wilddb);
    closeDbmDatabase(db->cachedb);
    closeDbmDatabase(db->coldb);
    // Released after the handles, because a temporary database's pag_path leads through these
    // descriptors.
    for (int& fd : db->keptFd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void _QZsnmpFreeSnmpDb(QZsnmpDB* db) {
    if (!db) return;
    free(db->dbname);
    _QZsnmpConfFreeWcConfList(db->wclist);
    _QZsnmpConfFreeConfEntry(db->globalDef);
    free(db);
}

QZsnmpDB* _QZsnmpConfOpenDb(const char* name, openFlags_t flags) {
    QZsnmpErrno = 0;
    if (!name) return nullptr;
    QZsnmpDB* db = static_cast<QZsnmpDB*>(calloc(1, sizeof(QZsnmpDB)));
    if (!db || !(db->dbname = strdup(name))) {
        free(db);
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    // calloc left zeros, and 0 is a valid descriptor that _QZsnmpConfCloseDb would close.
    for (int& fd : db->keptFd) fd = -1;
    db->flags = flags;

    int e = 0;
    struct stat st;
    bool ok = true;
    // lstat does not follow links, so a dangling link counts as existing and no directory is made
    // for it.
    if ((flags & QZSNMP_CONF_CREATE) && lstat(name, &st) < 0) {
        // Made and shared through a descriptor that reached it without
        // following a link.
        bool made = false;
        int fd = QZopenDirNoFollow(name, true, 0770, &made);
        if (fd < 0) {
            e = errno;
            ok = false;
        } else {
            // Files made inside inherit the group qz from a set-group-id directory.
            if (made) _QZsnmpConfShareFd(fd, 02770);
            close(fd);
        }
    }
    if (ok) {
        // Cleared so that an errno from earlier calls is not taken for the cause of a failed open.
        errno = 0;
        db->nodedb = openNodeOrCol(db, name, "nodedb", flags, _QZdecodeSNMPconfEntry, _QZencodeSNMPconfEntry);
        ok = db->nodedb != nullptr;
    }
    if (ok) {
        QZ_dbm_db* w = openWildcardDB(db, name, flags);
        db->wilddb = w;
        ok = w != nullptr;
    }
    if (ok) {
        db->coldb = openNodeOrCol(db, name, "coldb", flags, _QZdecodeSNMPColListEntry, _QZencodeSNMPColListEntry);
        ok = db->coldb != nullptr || (flags & QZSNMP_CONF_NOCOL);
    }
    if (!ok && !e) e = errno;
    if (ok) {
        // A cache that cannot be opened or written does not fail the opening; it only sets
        // cacheNotWritable.
        db->cachedb = openCacheDB(db, name, flags);
        db->cacheNotWritable = (db->cachedb && QZsnmpErrno != QZSNMPERR_ENTRY_WRITE) ? 0 : 1;
        QZsnmpErrno = 0;
        if (db->cachedb && _QZ_dbm_db_rdonly(db->cachedb)) db->cacheNotWritable = 1;
        errno = 0;
        QZsnmpConfEntry* cntl = _QZsnmpConfReadSpecial(db, -1);
        if (QZsnmpErrno) {
            _QZsnmpConfFreeConfEntry(cntl);
            e = errno ? errno : EIO;
            ok = false;
        } else {
            _QZconfEntrytoConfCntl(cntl, &db->confCntl);
            _QZsnmpConfFreeConfEntry(cntl);
            db->ccCheckTime = time(nullptr);
            db->wcCheckTime = 0;
            if (stat(db->wilddb->pag_path, &st) == 0) db->ccSeenIno = db->wcSeenIno = st.st_ino;
            return db;
        }
    }
    setDBOpenError(flags, e);
    _QZsnmpConfCloseDb(db);
    _QZsnmpFreeSnmpDb(db);
    return nullptr;
}

// Returns 0 for equal, -1 when the open database gives more than is asked, and 1 when it must be
// reopened. With WRITE open (1 + 4 = 5), a request of 0 gives 4, and 4 & ~5 is 0, so -1. A request
// with TRUNCATE gives 7, and 7 & ~5 is 2, so 1.
int _compareOpenFlags(openFlags_t requested, openFlags_t current) {
    // What an opening gives: writing (bit 1 or 2), emptied (bit 2), and a
    // collection database that was required (no bit 8). Creating no longer
    // matters once the database is open. An open database serves a request
    // that asks for no more than it gives.
    auto gives = [](openFlags_t f) {
        int g = 0;
        if (f & (QZSNMP_CONF_WRITE | QZSNMP_CONF_TRUNCATE)) g |= 1;
        if (f & QZSNMP_CONF_TRUNCATE) g |= 2;
        if (!(f & QZSNMP_CONF_NOCOL)) g |= 4;
        return g;
    };
    int r = gives(requested), c = gives(current);
    if (r == c) return 0;
    return (r & ~c) == 0 ? -1 : 1;
}

void QZsnmpConfClose() {
    if (!snmpDb) return;
    _QZsnmpConfCloseDb(snmpDb);
    _QZsnmpFreeSnmpDb(snmpDb);
    snmpDb = nullptr;
}

namespace {

// Handles one flat level: a subdirectory would survive unlink and make rmdir fail, and neither
// failure is reported.
void removeTree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* de = readdir(d)) {
            if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0) continue;
            unlink((dir + "/" + de->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Keeps a database usable after its files are removed: the handle reaches
// its data file through a descriptor of our own.
bool keepByDescriptor(QZsnmpDB* db, int i, QZ_dbm_db* h) {
    // A database that was not opened, such as an optional coldb, has nothing to keep and counts as
    // success.
    if (!h) return true;
    int fd = QZopenDbNoFollow(h->pag_path, O_RDWR, 0);
    if (fd < 0) return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    struct stat st;
    char* p = strdup(path);
    if (!p || stat(path, &st) < 0) {
        free(p);
        close(fd);
        return false;
    }
    // Swapped only after every check has passed, so a failure leaves h with its old path. The
    // descriptor must stay open as long as h uses the new one.
    free(h->pag_path);
    h->pag_path = p;
    db->keptFd[i] = fd;
    return true;
}

}  // namespace

// Expects no database to be open, since snmpDb is overwritten without closing. The result is also
// the current database, so the caller must not free it separately. The added flags stay in
// db->flags.
QZsnmpDB* _QZsnmpConfOpenTmpDb(const char* fileName, const char* dbName, openFlags_t flags) {
    // A directory of our own: nobody can plant files in it or read ours, and
    // two processes building at once do not meet.
    char dir[] = "/tmp/qzsnmpdb.XXXXXX";
    if (!mkdtemp(dir)) {
        QZsnmpErrno = QZSNMPERR_SYSCALL;
        return nullptr;
    }
    QZsnmpDB* db = _QZsnmpConfOpenDb(dir, flags | QZSNMP_CONF_TRUNCATE | QZSNMP_CONF_CREATE);
    if (!db) {
        removeTree(dir);
        return nullptr;
    }
    char* name = strdup(dbName ? dbName : _QZsnmpConfGetDefDbName());
    if (!name) {
        _QZsnmpConfCloseDb(db);
        _QZsnmpFreeSnmpDb(db);
        removeTree(dir);
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    free(db->dbname);
    db->dbname = name;
    // The import takes no database argument, so the new one must be current first.
    snmpDb = db;
    int rc = QZsnmpConfImportFile(fileName, 0);
    QZ_dbm_db* hs[4] = {db->nodedb, db->wilddb, db->coldb, db->cachedb};
    bool kept = true;
    // Done after the import, whose commit can rename new files into place, and before removeTree
    // deletes the paths being opened. The call stands left of && so that each handle is tried even
    // after a failure.
    for (int i = 0; i < 4; ++i) kept = keepByDescriptor(db, i, hs[i]) && kept;
    removeTree(dir);
    if (rc < 0 || !kept) {
        int code = QZsnmpErrno ? QZsnmpErrno : QZSNMPERR_SYSCALL;
        QZsnmpConfClose();
        QZsnmpErrno = code;
        return nullptr;
    }
    return db;
}

int QZsnmpConfOpen(openFlags_t flags) {
    QZsnmpErrno = 0;
    if (snmpDb) {
        if (_compareOpenFlags(flags, snmpDb->flags) < 1 && (snmpDb->coldb || (flags & QZSNMP_CONF_NOCOL)))
            return 0;
        QZsnmpConfClose();
    }
    std::string name = QZsnmpConfDbName();
    const char* fileName = QZsnmpConfFileName();
    snmpDb = _QZsnmpConfOpenDb(name.c_str(), flags);
    if (!snmpDb) {
        if (QZsnmpErrno != QZSNMPERR_CONF_MISSING || (flags & QZSNMP_CONF_NOCOL)) return -1;
        struct stat st;
        // Only a plain read request falls back to the text file, and only if nothing exists at the
        // database path. A directory lacking its files still gives -1 with QZSNMPERR_CONF_MISSING.
        if (flags == 0 && access(fileName, F_OK) == 0 && stat(name.c_str(), &st) < 0) {
            if (!_QZsnmpConfOpenTmpDb(fileName, name.c_str(), flags)) return -1;
        }
    }
    return snmpDb ? 0 : -1;
}
