// The public calls of the configuration database: entries, lists, the
// default entry, the control record, resolution, and wildcard matching.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "conf_private.h"
#include "qzdbm.h"
#include "qzsnmp_hostaddr.h"
#include "qzutil.h"

namespace {

// Callers only need to return on null, since the error code is already set here. It is not cleared
// on success, so callers that report through QZsnmpErrno clear it first.
QZsnmpDB* openDb() {
    QZsnmpDB* db = _QZsnmpConfCurrentDb();
    if (!db) QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
    return db;
}

// Takes the locks of a read-modify-write over several databases, always in
// the order node, wildcard, collection.
struct WriteLocks {
    // A database that is not there gets state 0 and counts as no failure. A lock that fails clears
    // ok, but the loop goes on, so the caller must test ok before touching anything.
    explicit WriteLocks(QZsnmpDB* db) {
        QZ_dbm_db* hs[3] = {db->nodedb, db->wilddb, db->coldb};
        for (int i = 0; i < 3; ++i) {
            h[i] = hs[i];
            state[i] = h[i] ? _QZ_lock_dbm_db(h[i], 0) : 0;
            if (state[i] < 0) ok = false;
        }
    }
    // Releases in the reverse order and skips what was not taken, so an object with ok false still
    // gives back the locks it did get. Each unlock needs the state its lock returned.
    ~WriteLocks() {
        for (int i = 2; i >= 0; --i)
            if (h[i] && state[i] >= 0) _QZ_unlock_dbm_db(h[i], state[i]);
    }
    QZ_dbm_db* h[3];
    int state[3];
    bool ok = true;
};

int emptyCacheAfterChange(QZsnmpDB* db) { return _QZsnmpConfDeleteCache(db) < 0 ? -1 : 0; }

// The open database, with the key (empty for an entry without a name) and
// address of entry's name; null when either cannot be had.
QZsnmpDB* openForEntry(const QZsnmpConfEntry* entry, char* key, uint32_t* addr) {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return nullptr;
    if (_QZsnmpConfGetKey(entry->name, key, addr, 0) < 0) return nullptr;
    // Whatever _QZsnmpConfGetKey made of a null name is replaced, so callers can use key as a
    // string in either case.
    if (!entry->name) key[0] = '\0';
    return db;
}

// The end of a change made through a copy of the caller's entry: the copy
// goes and, when the change was made, the cache built before it.
int endChange(QZsnmpDB* db, QZsnmpConfEntry* copy, int rc) {
    _QZsnmpConfFreeConfEntry(copy);
    if (rc < 0) return -1;
    // The result can be -1 although the entry was stored, when emptying the cache is what failed.
    return emptyCacheAfterChange(db);
}

// The lists are stored from a copy, which the checks may strip of blanks.
template <class Node>
int storeListCopy(const Node* list, Node* (*copyList)(const Node*), int (*store)(QZsnmpDB*, Node*),
                  void (*freeList)(Node*)) {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return -1;
    Node* copy = copyList(list);
    // A null list is passed on to store as null; only a list that was given but could not be
    // copied ends here.
    if (list && !copy) return -1;
    int rc = store(db, copy);
    freeList(copy);
    return rc;
}

}  // namespace

// ---- entries --------------------------------------------------------------------------------

QZsnmpConfEntry* QZsnmpConfReadEntry(const char* key) {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db || !key) return nullptr;
    QZsnmpConfEntry* e = _QZsnmpConfReadConf(db, key);
    // The name is tried first as the caller wrote it. The second read, under the derived key,
    // happens only when the first found nothing and met no error.
    if (e || QZsnmpErrno) return e;
    char k[QZSNMP_KEY_SIZE];
    uint32_t addr;
    if (_QZsnmpConfGetKey(key, k, &addr, 0) < 0) return nullptr;
    return _QZsnmpConfReadConf(db, k);
}

namespace {

// One step of a walk over one of the databases: flag 0 starts the walk again;
// a record read with an error set is released rather than handed out.
template <class T>
T* readNext(QZ_dbm_db* QZsnmpDB::*which, nextFlags_t flag, T* (*read)(QZsnmpDB*), void (*release)(T*)) {
    // Null means either the end of the walk or a failure, and callers tell them apart by
    // QZsnmpErrno, so no old code may be left in it.
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return nullptr;
    if (!(db->*which)) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return nullptr;
    }
    if (flag == 0) (db->*which)->first_get = 1;
    T* r = read(db);
    if (QZsnmpErrno) {
        release(r);
        return nullptr;
    }
    return r;
}

}  // namespace

// Pass 0 for the first entry and a nonzero flag for the following ones, as exportConfEntries does
// with 0 and then 1. The caller frees each entry with _QZsnmpConfFreeConfEntry.
QZsnmpConfEntry* QZsnmpConfReadNextEntry(nextFlags_t flag) {
    return readNext<QZsnmpConfEntry>(&QZsnmpDB::nodedb, flag, _QZsnmpConfReadNextConf, _QZsnmpConfFreeConfEntry);
}

QZsnmpConfDest* QZsnmpConfReadNextDest(nextFlags_t flag) {
    return readNext<QZsnmpConfDest>(&QZsnmpDB::cachedb, flag, _QZsnmpConfReadNextDest, _QZsnmpConfFreeDestData);
}

// Adds an entry only where none exists under its key; QZsnmpConfStoreEntry is the call that
// replaces. A null entry is a successful no-op.
int QZsnmpConfCreateEntry(const QZsnmpConfEntry* entry) {
    if (!entry) return 0;
    char key[QZSNMP_KEY_SIZE];
    uint32_t addr = QZSNMP_NO_ADDR;
    QZsnmpDB* db = openForEntry(entry, key, &addr);
    if (!db) return -1;

    // The existence checks and the store are one step for other writers.
    WriteLocks locks(db);
    if (!locks.ok) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    QZsnmpConfEntry* old = _QZsnmpConfReadConf(db, key);
    // Going on needs both no entry and no error: a failed read does not prove that the key is
    // free. An error code from the read is kept, and only a plain duplicate becomes
    // QZSNMPERR_ENTRY_REPLACE.
    if (old || QZsnmpErrno) {
        _QZsnmpConfFreeConfEntry(old);
        if (!QZsnmpErrno) QZsnmpErrno = QZSNMPERR_ENTRY_REPLACE;
        return -1;
    }
    bool wild = QZsnmpIsWild(entry->name);
    if (wild && _QZsnmpConfReadWcConf(db, key) != 0) {
        if (!QZsnmpErrno) QZsnmpErrno = QZSNMPERR_ENTRY_REPLACE;
        return -1;
    }
    QZsnmpConfEntry* copy = _QZsnmpConfCopyConfEntry(entry, key);
    if (!copy) return -1;
    int rc;
    // Patterns are sorted out first, so the collection question, which may go to a daemon, is
    // asked only for other names.
    if (wild)
        rc = _QZsnmpAddWcEntry(db, copy);
    else if (QZsnmpIsValidCol(entry->name))
        rc = _QZsnmpAddColEntry(db, copy);
    else
        rc = _QZsnmpConfStoreEntry(db, copy, key, addr);
    // The locks are released after this expression has been evaluated, so the cache is emptied
    // before another writer can get in.
    return endChange(db, copy, rc);
}

int QZsnmpConfStoreEntry(const QZsnmpConfEntry* entry) {
    if (!entry) return 0;
    char key[QZSNMP_KEY_SIZE];
    uint32_t addr = QZSNMP_NO_ADDR;
    QZsnmpDB* db = openForEntry(entry, key, &addr);
    if (!db) return -1;
    QZsnmpConfEntry* copy = _QZsnmpConfCopyConfEntry(entry, key);
    if (!copy) return -1;
    int rc;
    if (QZsnmpIsWild(entry->name)) {
        // Deleting and appending is one step: a wildcard stored again moves
        // to the end of the list, and nobody else's entry goes missing.
        WriteLocks locks(db);
        // Without all the locks nothing is deleted or appended, and the old wildcard stays in its
        // place.
        rc = locks.ok ? _QZsnmpConfDeleteWcEntry(db, key) : -1;
        if (rc == 0) rc = _QZsnmpAddWcEntry(db, copy);
        if (!locks.ok) QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
    } else {
        rc = _QZsnmpConfStoreEntry(db, copy, key, addr);
    }
    return endChange(db, copy, rc);
}

int QZsnmpConfDeleteEntry(const char* key) {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return -1;
    // This test comes after the open check, so a null key gives 0 only while the database is open,
    // and -1 otherwise.
    if (!key) return 0;
    char k[QZSNMP_KEY_SIZE];
    uint32_t addr;
    if (_QZsnmpConfGetKey(key, k, &addr, 0) < 0) return -1;
    const char* names[2] = {key, k};
    WriteLocks locks(db);
    if (!locks.ok) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    // An entry may be stored under the name as given or under its derived key, the same two forms
    // QZsnmpConfReadEntry tries, so both are removed from each database.
    for (const char* name : names) {
        if (_QZsnmpConfDeleteConfEntry(db, name) < 0) return -1;
        if (_QZsnmpConfDeleteWcEntry(db, name) < 0) return -1;
        if (db->coldb && _QZsnmpConfDeleteColEntry(db, name) < 0) return -1;
    }
    return emptyCacheAfterChange(db);
}

QZsnmpConfEntry* QZsnmpConfReadDefault() {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return nullptr;
    QZsnmpConfEntry* e = _QZsnmpConfReadSpecial(db, 0);
    if (e) return e;
    // The code of a failed read outlives the fallback to the system defaults. A caller can thus
    // get a usable entry and an error together: exportDefault then writes the entry but returns
    // -1.
    int code = QZsnmpErrno;
    e = _QZsnmpConfReadSysDflts();
    if (e && code) QZsnmpErrno = code;
    return e;
}

int QZsnmpConfStoreDefault(const QZsnmpConfEntry* entry) {
    if (!entry) return 0;
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return -1;
    QZsnmpConfEntry* copy = QZsnmpConfCopyEntry(entry);
    if (!copy) return -1;
    // The check runs on the copy, so the caller's const entry stays untouched. An entry that is
    // refused gives -1, and endChange then frees the copy and leaves the cache alone.
    int rc = _QZsnmpConfIsValidDfltEntry(copy) ? _QZsnmpConfStoreSpecial(db, copy, 0) : -1;
    return endChange(db, copy, rc);
}

QZsnmpConfDest* QZsnmpConfResolveDest(const char* key, resolveFlags_t flags) {
    if (!key) {
        QZsnmpErrno = QZSNMPERR_NOT_IN_HOSTS;
        return nullptr;
    }
    // No open database is not an error here, unlike in the other calls: db may be null, and the
    // lookup below then runs without the cache.
    QZsnmpDB* db = _QZsnmpConfCurrentDb();
    char k[QZSNMP_KEY_SIZE];
    uint32_t addr;
    if (_QZsnmpConfGetKey(key, k, &addr, 1) < 0) return nullptr;
    if (!(flags & QZSNMP_RESOLVE_NOCACHE)) {
        QZsnmpConfDest* d = _QZsnmpConfReadDestData(db, k);
        if (d) {
            // A result of 1 has the destination written back to the cache, other non-negative
            // results return it as read, and a negative one frees it and fails the call.
            int r = _QZsnmpUpdateIpAddrs(db, d);
            if (r == 1) {
                _QZsnmpConfStoreDestData(db, d);
            } else if (r < 0) {
                _QZsnmpConfFreeDestData(d);
                return nullptr;
            }
            return d;
        }
    }
    if (!db || dontUseCache(db)) return _QZsnmpConfLookupDestData(db, k, flags);
    // What goes into the cache is built from the wildcards as they are now,
    // and no writer changes them (and empties the cache) in between: a
    // destination built from an older list would outlive the change. Shared
    // locks in the writers' order: node, then wildcard.
    int nodeState = db->nodedb ? _QZ_lock_dbm_db(db->nodedb, QZ_DBM_LOCK_SHARED) : -1;
    // A state of -1 stands for no lock held, whether the database is absent or locking failed. The
    // lookup goes on either way, and only locks really taken are released below.
    int wildState = db->wilddb ? _QZ_lock_dbm_db(db->wilddb, QZ_DBM_LOCK_SHARED) : -1;
    QZsnmpConfDest* d = _QZsnmpConfLookupFresh(db, k, flags);
    if (d) {
        // Failing to cache the destination must not look like a failed lookup, so the code the
        // lookup left is put back.
        int code = QZsnmpErrno;
        _QZsnmpConfStoreDestData(db, d);
        QZsnmpErrno = code;
    }
    if (wildState >= 0) _QZ_unlock_dbm_db(db->wilddb, wildState);
    if (nodeState >= 0) _QZ_unlock_dbm_db(db->nodedb, nodeState);
    return d;
}

// ---- lists, databases, control record -------------------------------------------------------

QZsnmpConfWcList* QZsnmpConfReadWcList() {
    // Cleared because a null list can mean an empty one or a failure; exportWcList tells them
    // apart by this code.
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    return db ? _QZsnmpWcGetList(db) : nullptr;
}

QZsnmpConfColList* QZsnmpConfReadColList() {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    return db ? _QZsnmpColGetList(db) : nullptr;
}

int QZsnmpConfStoreWcList(const QZsnmpConfWcList* list) {
    return storeListCopy<QZsnmpConfWcList>(list, _QZsnmpConfCopyWcList, _QZsnmpConfStoreWcList,
                                           _QZsnmpConfFreeWcConfList);
}

int QZsnmpConfStoreColList(const QZsnmpConfColList* list) {
    return storeListCopy<QZsnmpConfColList>(list, _QZsnmpConfCopyColList, _QZsnmpConfStoreColList,
                                            _QZsnmpConfFreeColConfList);
}

int QZsnmpConfDeleteCache() { return _QZsnmpConfDeleteCache(_QZsnmpConfCurrentDb()); }
int QZsnmpConfDeleteNodedb() { return _QZsnmpConfDeleteNodeList(_QZsnmpConfCurrentDb()); }
int QZsnmpConfDeleteWilddb() { return _QZsnmpConfDeleteWcList2(_QZsnmpConfCurrentDb()); }
int QZsnmpConfDeleteColldb() { return _QZsnmpConfDeleteColList2(_QZsnmpConfCurrentDb()); }

QZsnmpConfCntl* QZsnmpConfReadCntl() {
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return nullptr;
    QZsnmpConfCntl* c = static_cast<QZsnmpConfCntl*>(malloc(sizeof(QZsnmpConfCntl)));
    if (!c) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    QZsnmpConfEntry* e = _QZsnmpConfReadSpecial(db, -1);
    // The error code decides here, not whether e is null. On success the caller gets a malloc
    // block to release with free, as QZsnmpConfExportFile does.
    if (QZsnmpErrno) {
        _QZsnmpConfFreeConfEntry(e);
        free(c);
        return nullptr;
    }
    _QZconfEntrytoConfCntl(e, c);
    _QZsnmpConfFreeConfEntry(e);
    return c;
}

int QZsnmpConfStoreCntl(const QZsnmpConfCntl* cntl) {
    if (!cntl) return 0;
    QZsnmpErrno = 0;
    QZsnmpDB* db = openDb();
    if (!db) return -1;
    if (cntl->ipAddrAge < 0) {
        QZsnmpErrno = QZSNMPERR_BAD_ADDR_AGE;
        return -1;
    }
    // Both flags run from 0 to 2, the range QZsnmpConfPrintCntl has texts for; for caching, 0 is
    // off, 1 is no IP address caching and 2 is on.
    if (cntl->cacheFlags < 0 || cntl->cacheFlags > 2) {
        QZsnmpErrno = QZSNMPERR_BAD_CACHING;
        return -1;
    }
    if (cntl->compatFlags < 0 || cntl->compatFlags > 2) {
        QZsnmpErrno = QZSNMPERR_BAD_COMPAT;
        return -1;
    }
    QZsnmpConfEntry* e = confCntlToConfEntry(cntl);
    if (!e) return -1;
    int rc = _QZsnmpConfStoreSpecial(db, e, -1);
    _QZsnmpConfFreeConfEntry(e);
    if (rc < 0) return -1;
    // Switching caching off also drops what was cached before, and only after the new record has
    // been stored.
    if (cntl->cacheFlags == 0 && _QZsnmpConfDeleteCache(db) < 0) return -1;
    return 0;
}

// ---- wildcard patterns ----------------------------------------------------------------------

int QZsnmpIsWild(const char* name) {
    if (!name || !*name) return 0;
    if (name[strspn(name, "0123456789-*.")] != '\0') return 0;
    return strpbrk(name, "-*") ? 1 : 0;
}

int QZsnmpIsValidWild(const char* p) {
    if (!QZsnmpIsWild(p)) return 0;
    bool fieldStart = true;
    int dots = 0;
    for (const char* c = p; *c; ++c) {
        if (*c == '*') {
            // A star must fill its field alone: "10.*.1.1" passes, while "10.1*.1.1" fails because
            // the star does not start the field.
            if (!fieldStart || (c[1] != '.' && c[1] != '\0')) return 0;
            fieldStart = false;
        } else if (*c == '.') {
            if (fieldStart) return 0;
            fieldStart = true;
            ++dots;
        } else {
            fieldStart = false;
        }
    }
    // fieldStart is still set after a trailing dot, so "10.1.2." fails here although it has three
    // dots.
    if (fieldStart || dots != 3) return 0;
    bool digitSeen = false;
    for (const char* c = p; *c; ++c) {
        if (*c == '-') {
            if (!digitSeen || !(c[1] >= '0' && c[1] <= '9')) return 0;
        } else if (*c >= '0' && *c <= '9') {
            digitSeen = true;
        }
    }
    // Numbers that are no octet (above 255) make no address range.
    for (const char* c = p; *c;) {
        if (*c >= '0' && *c <= '9') {
            long v = 0;
            int digits = 0;
            while (*c >= '0' && *c <= '9') {
                v = v * 10 + (*c++ - '0');
                // Stopping at the fourth digit keeps v at 999 or less, so it cannot overflow. It
                // also refuses "0010", whose value would fit, while "256" gets through to the
                // range test below.
                if (++digits > 3) return 0;
            }
            if (v > 255) return 0;
        } else {
            ++c;
        }
    }
    return 1;
}

int QZsnmpMatchWild(const char* pattern, uint32_t addr) { return QZsnmpInternetMatch(pattern, addr); }
