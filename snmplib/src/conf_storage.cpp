// Storage of the configuration database: keys, node entries, the wildcard
// and collection lists, the special entries, the destination cache and the
// control record, and the replacement of whole databases.
//
// Writers serialise through the dbm lock of each database (taken in the order
// node, wildcard, collection, cache, so two writers never wait on each other
// crosswise). A database is never emptied or rewritten in place under other
// processes' open handles: the new content is built aside in the same
// directory and its data file renamed over the old one, so a reader sees the
// old or the new database, never a half-written one, and a rewrite that fails
// leaves the old one as it was. The ".dir" file stays: it carries the locks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "conf_private.h"
#include "qzdbm.h"
#include "qzsnmp_hostaddr.h"
#include "qzunguessable.h"
#include "qzutil.h"
#include "qzwholefile.h"

// ---- files and locks ------------------------------------------------------------------

gid_t _QZsnmpConfQzGid(bool& found) {
    // An unknown group and a failed lookup both give found false. The -1 returned then must not be
    // used as a group, so callers have to test found.
    struct group gr;
    struct group* res = nullptr;
    char buf[4096];
    found = getgrnam_r("qz", &gr, buf, sizeof buf, &res) == 0 && res != nullptr;
    return found ? res->gr_gid : static_cast<gid_t>(-1);
}

// Works on the descriptor, so the file changed is the one opened, whatever its name refers to by
// now. Failures are ignored, and the file is used with the rights it has.
void _QZsnmpConfShareFd(int fd, mode_t mode) {
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) < 0) return;
    bool found = false;
    gid_t gid = _QZsnmpConfQzGid(found);
    // Only the owner may change these; a file someone else made was made by
    // this same code and is right already.
    if (found && st.st_gid != gid) (void)!fchown(fd, static_cast<uid_t>(-1), gid);
    // The mode comes after the group; the other way round, group access could be opened to the
    // file's former group first.
    if ((st.st_mode & 07777) != mode) (void)!fchmod(fd, mode);
}

// Both files need the group's access, since the data is in one and the locks are in the other. A
// read-only handle is left alone.
void _QZsnmpConfShareDb(QZ_dbm_db* h) {
    if (!h || _QZ_dbm_db_rdonly(h)) return;
    _QZsnmpConfShareFd(_QZ_dbm_db_pagfno(h), 0660);
    _QZsnmpConfShareFd(_QZ_dbm_db_dirfno(h), 0660);
}

namespace {

// Holds a database's lock for a scope, so early returns release it too. The callers nest it on one
// handle: _QZsnmpConfStoreWcList holds it while _QZsnmpConfReplaceDbm takes it again, and each
// release passes back the state its own lock call returned. Do not copy an instance, or two
// destructors would unlock the same state.
struct DbLock {
    explicit DbLock(QZ_dbm_db* handle) : h(handle) {
        if (h) state = _QZ_lock_dbm_db(h, 0);
    }
    ~DbLock() {
        if (h && state >= 0) _QZ_unlock_dbm_db(h, state);
    }
    // A null handle needs no lock and counts as held; callers test for a missing database
    // themselves.
    bool ok() const { return !h || state >= 0; }
    QZ_dbm_db* h;
    int state = -1;
};

// The index of a handle among the database's four (-1 when none).
int handleIndex(QZsnmpDB* db, QZ_dbm_db* h) {
    if (!db || !h) return -1;
    // The order has to match that of db->keptFd, which is indexed by the result.
    QZ_dbm_db* hs[4] = {db->nodedb, db->wilddb, db->coldb, db->cachedb};
    for (int i = 0; i < 4; ++i)
        if (hs[i] == h) return i;
    return -1;
}

// Cuts the four characters of ".pag": /x/conf_db.pag gives /x/conf_db, to which either suffix can
// be added.
std::string stem(const QZ_dbm_db* h) {
    std::string p = h->pag_path;
    return p.size() > 4 ? p.substr(0, p.size() - 4) : p;
}

// Deferred cache emptying while an import builds its databases aside.
struct Txn {
    // There is one transaction per process, so _QZsnmpConfBeginTxn refuses a second while this is
    // set. In the arrays below, slot 0 is the node database and slot 1 the wildcard one; saved
    // keeps the real handles while db points at those in aside.
    bool active = false;
    bool cachePending = false;
    QZ_dbm_db* saved[2] = {nullptr, nullptr};  // node, wildcard
    QZ_dbm_db* aside[2] = {nullptr, nullptr};
    std::string asideStem[2];
    int lockState[2] = {-1, -1};
};
Txn txn;

// The new name starts with the path of h, which puts both files in the same directory, as a rename
// needs. Taking over the decode and encode functions of h keeps the record format the same. The
// caller ends with installAside, or with a close and dropAside.
QZ_dbm_db* openAside(QZ_dbm_db* h, std::string& asideStem) {
    if (!QZunguessableName(stem(h) + "-new.", &asideStem)) return nullptr;
    QZ_dbm_db* a = _QZ_dbm_db_open(nullptr, asideStem.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0660, h->decode,
                                   h->encode);
    if (!a) return nullptr;
    _QZsnmpConfShareDb(a);
    return a;
}

void dropAside(const std::string& asideStem) {
    unlink((asideStem + ".pag").c_str());
    unlink((asideStem + ".dir").c_str());
}

// Puts the aside database in place of h's and closes it. 0, or -1.
int installAside(QZ_dbm_db* h, QZ_dbm_db* aside, const std::string& asideStem) {
    // Closed before the file is moved, so nothing more is written through this handle afterwards.
    _QZ_dbm_db_close(aside);
    // On disk before it takes the name: the store is the station's
    // configuration, not a cache.
    if (!QZputWhole(asideStem + ".pag", h->pag_path)) {
        dropAside(asideStem);
        return -1;
    }
    // Just the data file is replaced. The new .dir file is dropped because h keeps its own, on
    // which other processes hold their locks.
    unlink((asideStem + ".dir").c_str());
    // The data file already has its new content here, so -1 from this last step does not mean that
    // the old database is still in place.
    return _QZ_dbm_update_8k(h);
}

}  // namespace

// Replaces the content of h by what fill stores into a fresh database.
int _QZsnmpConfReplaceDbm(QZsnmpDB* db, QZ_dbm_db* h, const std::function<int(QZ_dbm_db*)>& fill) {
    // A missing database counts as done. Callers for which it must exist check that first and set
    // their own code.
    if (!h) return 0;
    DbLock lock(h);
    if (!lock.ok()) return -1;
    int i = handleIndex(db, h);
    if (i >= 0 && db->keptFd[i] >= 0) {
        // A temporary database whose files are gone: no other process can
        // have it, so it is emptied where it is.
        if (ftruncate(db->keptFd[i], 0) < 0 || _QZ_dbm_update_8k(h) < 0) return -1;
        return fill ? fill(h) : 0;
    }
    std::string asideStem;
    QZ_dbm_db* aside = openAside(h, asideStem);
    if (!aside) return -1;
    // No other process knows the name of the new file, and h stays locked meanwhile, so locking
    // each access to the new file would gain nothing.
    _QZ_dbm_db_disable_lock_on_access(aside);
    // fill writes to the new database alone, so its failure costs the new files and leaves h
    // untouched.
    if (fill && fill(aside) < 0) {
        _QZ_dbm_db_close(aside);
        dropAside(asideStem);
        return -1;
    }
    return installAside(h, aside, asideStem);
}

// Without a fill function the fresh database is installed empty.
int _QZsnmpTruncateDbm(QZsnmpDB* db, QZ_dbm_db* handle) { return _QZsnmpConfReplaceDbm(db, handle, nullptr); }

// ---- import transactions ----------------------------------------------------------------

int _QZsnmpConfBeginTxn(QZsnmpDB* db) {
    // Copies the node and wildcard databases aside and lets db point at the copies, so the
    // ordinary store and delete functions work on them unchanged. The locks on the real databases
    // are held until _QZsnmpConfEndTxn, which keeps other writers out for the whole import.
    if (!db || !db->nodedb || !db->wilddb || txn.active) return -1;
    QZ_dbm_db* hs[2] = {db->nodedb, db->wilddb};
    for (int i = 0; i < 2; ++i) {
        txn.lockState[i] = _QZ_lock_dbm_db(hs[i], 0);
        QZ_dbm_db* a = txn.lockState[i] >= 0 ? openAside(hs[i], txn.asideStem[i]) : nullptr;
        if (a && _QZ_dbm_db_copy(hs[i], a) < 0) {
            _QZ_dbm_db_close(a);
            dropAside(txn.asideStem[i]);
            a = nullptr;
        }
        if (!a) {
            // Undoes the work in reverse. If the wildcard step fails, i is 1: for j = 1 there is
            // just a lock to release, if it was taken, because its copy is already gone or was not
            // made; for j = 0 the finished copy is closed and removed and its lock released. db
            // has not been changed yet.
            for (int j = i; j >= 0; --j) {
                if (j < i) {
                    _QZ_dbm_db_close(txn.aside[j]);
                    dropAside(txn.asideStem[j]);
                }
                if (txn.lockState[j] >= 0) _QZ_unlock_dbm_db(hs[j], txn.lockState[j]);
            }
            return -1;
        }
        _QZ_dbm_db_disable_lock_on_access(a);
        txn.saved[i] = hs[i];
        txn.aside[i] = a;
    }
    // Switched after both copies exist, so a failure above leaves db on the real databases.
    db->nodedb = txn.aside[0];
    db->wilddb = txn.aside[1];
    txn.active = true;
    txn.cachePending = false;
    return 0;
}

int _QZsnmpConfEndTxn(QZsnmpDB* db, bool commit) {
    if (!txn.active) return -1;
    // The flag is cleared and the real handles put back first, so everything below works on the
    // real databases and not on the copies.
    txn.active = false;
    db->nodedb = txn.saved[0];
    db->wilddb = txn.saved[1];
    int rc = 0;
    for (int i = 0; i < 2; ++i) {
        // Once an install has failed, the copy still to come is dropped like on a rollback. The
        // cache is emptied below even then, because the node database may already have new
        // content.
        if (commit && rc == 0) {
            if (installAside(txn.saved[i], txn.aside[i], txn.asideStem[i]) < 0) rc = -1;
        } else {
            _QZ_dbm_db_close(txn.aside[i]);
            dropAside(txn.asideStem[i]);
        }
    }
    // Destinations resolved from the old settings must go with them.
    if (commit && txn.cachePending && _QZsnmpTruncateDbm(db, db->cachedb) < 0) rc = -1;
    // Released last and in reverse order, so other writers wait until the cache has been dealt
    // with too.
    for (int i = 1; i >= 0; --i) _QZ_unlock_dbm_db(txn.saved[i], txn.lockState[i]);
    txn.cachePending = false;
    return rc;
}

// What this process changed in the wildcard database it sees at its next
// resolution, not only after the interval in which it looks for others'
// changes.
static void wildcardsChanged(QZsnmpDB* db) {
    if (!db) return;
    // Time 0 makes both tests come out as due: now - 0 exceeds the interval, and a file time is at
    // or after 0, so _QZsnmpConfWilddbChanged says yes. The second time does the same for the
    // control record, which is stored in the same database.
    db->wcCheckTime = 0;
    db->ccCheckTime = 0;
}

// ---- keys ---------------------------------------------------------------------------------

int _QZsnmpConfGetKey(const char* target, char* key, uint32_t* addr, keyFlags_t mode) {
    // A null target is a success that leaves key and addr untouched, so the caller must not read
    // them then.
    if (!target) return 0;
    uint32_t a = inet_addr(target);
    const char* k = target;
    struct in_addr ia;
    if (a != QZSNMP_NO_ADDR) {
        ia.s_addr = a;
        k = inet_ntoa(ia);
    } else if (mode == 0) {
        // Mode 0 replaces a host name by its official name, so an alias and its host share one
        // entry. In other modes, or when the lookup fails, the target is the key as it stands and
        // the address stays QZSNMP_NO_ADDR.
        struct hostent* h = nullptr;
        uint32_t r = QZsnmpHostAddress(target, &h);
        if (r != QZSNMP_NO_ADDR && h && h->h_name) {
            k = h->h_name;
            a = r;
        }
    }
    if (addr) *addr = a;
    size_t len = strlen(k);
    // A key that does not fit would be cut into another node's key.
    if (len >= static_cast<size_t>(QZSNMP_KEY_SIZE)) {
        if (key) key[0] = '\0';
        QZsnmpErrno = QZSNMPERR_BAD_TARGET;
        return -1;
    }
    // Copies the terminator too, which fits because len is below QZSNMP_KEY_SIZE. Both outputs are
    // optional, so the function can serve as a mere check.
    if (key) memcpy(key, k, len + 1);
    return 0;
}

// ---- reads with the I/O-error rule --------------------------------------------------------

static void* readRecord(QZ_dbm_db* h, const void* key, int len) {
    // Null has two meanings: no such record, which leaves QZsnmpErrno alone, or a read error,
    // which sets it. Callers that must tell them apart zero QZsnmpErrno beforehand. The handle's
    // error is cleared so that the next read is not blamed for it.
    void* rec = _QZ_dbm_db_get(h, key, len);
    if (!rec && _QZ_dbm_db_error(h)) {
        _QZ_dbm_db_clearerr(h);
        QZsnmpErrno = QZSNMPERR_ENTRY_READ;
    }
    return rec;
}

// ---- node entries -------------------------------------------------------------------------

int _QZsnmpConfStoreEntry(QZsnmpDB* db, QZsnmpConfEntry* entry, const char* key, uint32_t addr) {
    // Checked before the database is touched, so an invalid entry cannot replace a valid one.
    if (!_QZsnmpConfIsValidNodeEntry(entry, addr)) return -1;
    if (!db || !db->nodedb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    // The key is stored without its terminator. Reading and deleting measure it with strlen too,
    // and all three have to agree or entries would not be found.
    if (_QZ_dbm_db_store(db->nodedb, key, static_cast<int>(strlen(key)), entry) < 0) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    return 0;
}

QZsnmpConfEntry* _QZsnmpConfReadConf(QZsnmpDB* db, const char* key) {
    if (!db || !db->nodedb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return nullptr;
    }
    if (!key) return nullptr;
    return static_cast<QZsnmpConfEntry*>(readRecord(db->nodedb, key, static_cast<int>(strlen(key))));
}

int _QZsnmpConfDeleteConfEntry(QZsnmpDB* db, const char* key) {
    if (!db || !db->nodedb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    // No key means nothing to delete, which counts as success.
    if (!key) return 0;
    if (_QZ_dbm_db_delete(db->nodedb, key, static_cast<int>(strlen(key))) < 0) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    return 0;
}

// ---- lists ----------------------------------------------------------------------------------

namespace {

// List records are keyed by a 32-bit integer: 1, 2, 3 and so on for the entries, 0 for the stored
// default and -1 for the control record. The key is copied to an int32_t so that its size in the
// database does not depend on int.
template <class Node>
Node* listEntryGet(QZ_dbm_db* h, int position) {
    if (!h) return nullptr;
    int32_t key = position;
    return static_cast<Node*>(readRecord(h, &key, sizeof key));
}

// The caller keeps node and its entry, which is why the callers can pass a wrapper from the stack.
template <class Node>
int storeListEntry(QZ_dbm_db* h, Node* node, int position) {
    if (!h) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    int32_t key = position;
    if (_QZ_dbm_db_store(h, &key, sizeof key, node) < 0) {
        _QZ_dbm_db_clearerr(h);
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    return 0;
}

// Reads positions 1, 2, 3 until one is missing, so the positions must have no gaps: an entry
// behind a gap would not be seen. That is why a deletion stores the whole list again. The special
// entries at 0 and -1 are not part of the result.
template <class Node>
Node* getList(QZ_dbm_db* h, void (*freeList)(Node*)) {
    if (!h) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return nullptr;
    }
    // One shared lock over the whole run, so a list is read as one state.
    int state = _QZ_lock_dbm_db(h, QZ_DBM_LOCK_SHARED);
    Node* head = nullptr;
    Node** tail = &head;
    int before = QZsnmpErrno;
    // Cleared so that the end of the list can be told from a read error, since both show up as a
    // null record; the earlier code is put back if the read went well.
    QZsnmpErrno = 0;
    for (int pos = 1;; ++pos) {
        Node* n = listEntryGet<Node>(h, pos);
        if (!n) break;
        n->next = nullptr;
        *tail = n;
        tail = &n->next;
    }
    if (state >= 0) _QZ_unlock_dbm_db(h, state);
    // Part of a list is not returned, because storing it back would lose the rest.
    if (QZsnmpErrno) {
        freeList(head);
        return nullptr;
    }
    QZsnmpErrno = before;
    return head;
}

// Counts from 1. In a list of three, a match on the second entry gives 2 and no match gives -4,
// whose sign addEntry turns round to append at 4. An empty list gives -1, so the first entry goes
// to 1.
template <class Node>
int position(Node* list, const char* name, Node** found) {
    int n = 0;
    if (found) *found = nullptr;
    for (Node* p = list; p; p = p->next) {
        ++n;
        if (p->confEntry && strcmp_new(p->confEntry->name, name) == 0) {
            if (found) *found = p;
            return n;
        }
    }
    return -(n + 1);  // not there: minus the next free position
}

}  // namespace

QZsnmpConfWcList* wcConfListEntryGet(QZsnmpDB* db, int pos) {
    return db ? listEntryGet<QZsnmpConfWcList>(db->wilddb, pos) : nullptr;
}
QZsnmpConfColList* colConfListEntryGet(QZsnmpDB* db, int pos) {
    return db ? listEntryGet<QZsnmpConfColList>(db->coldb, pos) : nullptr;
}
int _QZsnmpConfStoreWcEntry(QZsnmpDB* db, QZsnmpConfWcList* node, int pos) {
    // Called before the store, so the next resolution reads the list again whether or not the
    // store succeeds.
    wildcardsChanged(db);
    return storeListEntry(db ? db->wilddb : nullptr, node, pos);
}
int _QZsnmpConfStoreColEntry(QZsnmpDB* db, QZsnmpConfColList* node, int pos) {
    return storeListEntry(db ? db->coldb : nullptr, node, pos);
}

QZsnmpConfWcList* _QZsnmpWcGetList(QZsnmpDB* db) {
    return getList<QZsnmpConfWcList>(db ? db->wilddb : nullptr, _QZsnmpConfFreeWcConfList);
}
QZsnmpConfColList* _QZsnmpColGetList(QZsnmpDB* db) {
    return getList<QZsnmpConfColList>(db ? db->coldb : nullptr, _QZsnmpConfFreeColConfList);
}

// Returns the position of name, 0 if it is not in the list and -1 if the database is not open. A
// failed read also gives 0, but with QZsnmpErrno set.
int _QZsnmpConfReadWcConf(QZsnmpDB* db, const char* name) {
    if (!db || !db->wilddb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    QZsnmpConfWcList* list = _QZsnmpWcGetList(db);
    int pos = position(list, name, static_cast<QZsnmpConfWcList**>(nullptr));
    _QZsnmpConfFreeWcConfList(list);
    return pos > 0 ? pos : 0;
}

// Replaces the stored list by this one, numbered afresh from 1. The list stays the caller's. Its
// nodes are validated before anything is locked or written, so one bad entry leaves the database
// as it was.
int _QZsnmpConfStoreWcList(QZsnmpDB* db, QZsnmpConfWcList* list) {
    QZsnmpErrno = 0;
    if (!db || !db->wilddb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    for (QZsnmpConfWcList* p = list; p; p = p->next)
        if (!_QZsnmpConfIsValidWcEntry(p)) return -1;
    // Held from the reading of the special entries to the end, so another writer cannot change
    // them between being read and being stored again.
    DbLock lock(db->wilddb);
    if (!lock.ok()) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    QZsnmpConfEntry* def = _QZsnmpConfReadSpecial(db, 0);
    QZsnmpConfEntry* cntl = _QZsnmpConfReadSpecial(db, -1);
    // QZsnmpErrno was zeroed on entry, so a code here means a failed read. Going on would drop a
    // special entry that exists; one that is just absent sets no code and is skipped below.
    if (QZsnmpErrno) {
        _QZsnmpConfFreeConfEntry(def);
        _QZsnmpConfFreeConfEntry(cntl);
        return -1;
    }
    // The special entries travel into the new database with the list.
    int rc = _QZsnmpConfReplaceDbm(db, db->wilddb, [&](QZ_dbm_db* h) {
        int pos = 1;
        for (QZsnmpConfWcList* p = list; p; p = p->next, ++pos)
            if (storeListEntry(h, p, pos) < 0) return -1;
        // A borrowed wrapper for the special entries: it has no heap memory of its own, and def
        // and cntl are freed after the replacement.
        QZsnmpConfWcList wrap{nullptr, nullptr};
        if (def) {
            wrap.confEntry = def;
            if (storeListEntry(h, &wrap, 0) < 0) return -1;
        }
        if (cntl) {
            wrap.confEntry = cntl;
            if (storeListEntry(h, &wrap, -1) < 0) return -1;
        }
        return 0;
    });
    _QZsnmpConfFreeConfEntry(def);
    _QZsnmpConfFreeConfEntry(cntl);
    wildcardsChanged(db);
    if (rc < 0) {
        if (!QZsnmpErrno) QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    // Despite its name this empties the destination cache, not the wildcard list: cached
    // destinations were resolved with the old wildcards. It runs after the list is in place.
    if (_QZsnmpConfDeleteWcList(db) < 0) return -1;
    return 0;
}

// The same steps as for the wildcard list, but the collection database has no special entries to
// carry over.
int _QZsnmpConfStoreColList(QZsnmpDB* db, QZsnmpConfColList* list) {
    QZsnmpErrno = 0;
    if (!db || !db->coldb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    for (QZsnmpConfColList* p = list; p; p = p->next)
        if (!_QZsnmpConfIsValidColEntry(p)) return -1;
    DbLock lock(db->coldb);
    if (!lock.ok()) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    int rc = _QZsnmpConfReplaceDbm(db, db->coldb, [&](QZ_dbm_db* h) {
        int pos = 1;
        for (QZsnmpConfColList* p = list; p; p = p->next, ++pos)
            if (storeListEntry(h, p, pos) < 0) return -1;
        return 0;
    });
    if (rc < 0) {
        if (!QZsnmpErrno) QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    if (_QZsnmpConfDeleteColList(db) < 0) return -1;
    return 0;
}

namespace {

// Runs change on h's list as read under h's lock: reading a list and storing
// it changed is one step for other writers. An error left over from before the
// read stays for the caller to see.
template <class Node, class Change>
int withLockedList(QZsnmpDB* db, QZ_dbm_db* h, Node* (*get)(QZsnmpDB*), Change change) {
    if (!h) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    // Stays held while change runs. The store functions called from there lock the same handle
    // again inside it.
    DbLock lock(h);
    if (!lock.ok()) {
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    int before = QZsnmpErrno;
    QZsnmpErrno = 0;
    Node* list = get(db);
    if (QZsnmpErrno) return -1;
    QZsnmpErrno = before;
    // change owns list from here on and has to free it whatever it returns.
    return change(list);
}

template <class Node>
int addEntry(QZsnmpDB* db, QZ_dbm_db* h, QZsnmpConfEntry* entry, Node* (*get)(QZsnmpDB*),
             void (*freeList)(Node*)) {
    // Two processes adding at once must not both take position n + 1.
    return withLockedList(db, h, get, [&](Node* list) {
        // An entry with the same name is overwritten at its own position, so adding a name twice
        // changes it and does not duplicate it; a new name goes behind the last one.
        int pos = position(list, entry ? entry->name : nullptr, static_cast<Node**>(nullptr));
        freeList(list);
        if (pos < 0) pos = -pos;
        if (h == db->wilddb) wildcardsChanged(db);
        // Borrows entry for the store; the caller still owns it.
        Node wrap{nullptr, entry};
        return storeListEntry(h, &wrap, pos);
    });
}

template <class Node>
int deleteEntry(QZsnmpDB* db, QZ_dbm_db* h, const char* name, Node* (*get)(QZsnmpDB*), void (*freeList)(Node*),
                void (*freeNode)(Node*), int (*rewrite)(QZsnmpDB*, Node*), bool emptyCache) {
    return withLockedList(db, h, get, [&](Node* list) {
        Node* found = nullptr;
        position(list, name, &found);
        // A name that is not there counts as deleted, and neither the list nor the cache is
        // touched.
        if (!found) {
            freeList(list);
            return 0;
        }
        // link points at the pointer that leads to a node, so removing the first node changes list
        // itself without a special case. The walk ends because position found the node in this
        // list.
        Node** link = &list;
        while (*link != found) link = &(*link)->next;
        *link = found->next;
        freeNode(found);
        // For wildcards the cache is emptied before the rewrite as well as by it, so a cache that
        // cannot be emptied stops the deletion while the stored list is still unchanged.
        if (emptyCache && _QZsnmpConfDeleteWcList(db) < 0) {
            freeList(list);
            return -1;
        }
        // Stores the remaining entries from position 1 again, which closes the gap: after deleting
        // 2 of 3, the former third entry is at 2.
        int rc = rewrite(db, list);
        freeList(list);
        return rc;
    });
}

}  // namespace

int _QZsnmpAddWcEntry(QZsnmpDB* db, QZsnmpConfEntry* entry) {
    return addEntry<QZsnmpConfWcList>(db, db ? db->wilddb : nullptr, entry, _QZsnmpWcGetList,
                                      _QZsnmpConfFreeWcConfList);
}
int _QZsnmpAddColEntry(QZsnmpDB* db, QZsnmpConfEntry* entry) {
    return addEntry<QZsnmpConfColList>(db, db ? db->coldb : nullptr, entry, _QZsnmpColGetList,
                                       _QZsnmpConfFreeColConfList);
}
int _QZsnmpConfDeleteWcEntry(QZsnmpDB* db, const char* name) {
    return deleteEntry<QZsnmpConfWcList>(db, db ? db->wilddb : nullptr, name, _QZsnmpWcGetList,
                                         _QZsnmpConfFreeWcConfList, _QZsnmpConfFreeWcEntry,
                                         _QZsnmpConfStoreWcList, true);
}
int _QZsnmpConfDeleteColEntry(QZsnmpDB* db, const char* name) {
    return deleteEntry<QZsnmpConfColList>(db, db ? db->coldb : nullptr, name, _QZsnmpColGetList,
                                          _QZsnmpConfFreeColConfList, _QZsnmpConfFreeColEntry,
                                          _QZsnmpConfStoreColList, false);
}

// ---- special entries ------------------------------------------------------------------

QZsnmpConfEntry* _QZsnmpConfReadSpecial(QZsnmpDB* db, int pos) {
    if (!db || !db->wilddb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return nullptr;
    }
    QZsnmpConfWcList* n = listEntryGet<QZsnmpConfWcList>(db->wilddb, pos);
    if (!n) return nullptr;
    // The node is just a wrapper here, so it is freed alone and the entry passes to the caller.
    QZsnmpConfEntry* e = n->confEntry;
    free(n);
    return e;
}

// pos is 0 for the stored default and -1 for the control record. A null entry is a success that
// stores nothing; it does not delete what is there.
int _QZsnmpConfStoreSpecial(QZsnmpDB* db, QZsnmpConfEntry* entry, int pos) {
    if (!entry) return 0;
    if (!db || !db->wilddb) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return -1;
    }
    wildcardsChanged(db);
    QZsnmpConfWcList wrap{nullptr, entry};
    return storeListEntry(db->wilddb, &wrap, pos);
}

// ---- emptying whole databases -----------------------------------------------------------

static int emptyDb(QZsnmpDB* db, QZ_dbm_db* h) {
    // A null db or a database that is not open leaves nothing to empty and gives 0.
    if (!db) return 0;
    if (h == db->wilddb) wildcardsChanged(db);
    if (_QZsnmpTruncateDbm(db, h) < 0) {
        QZsnmpErrno = QZSNMPERR_CACHE_CORRUPT;
        return -1;
    }
    return 0;
}

int _QZsnmpConfDeleteCache(QZsnmpDB* db) {
    // During an import the request is noted and reported as done. _QZsnmpConfEndTxn carries it out
    // on commit; after a rollback the old settings still hold, so the cache is left as it is.
    if (txn.active) {
        txn.cachePending = true;
        return 0;
    }
    return emptyDb(db, db ? db->cachedb : nullptr);
}
// This and the next function empty the destination cache. Those ending in 2 empty the list
// databases themselves.
int _QZsnmpConfDeleteWcList(QZsnmpDB* db) { return _QZsnmpConfDeleteCache(db); }
int _QZsnmpConfDeleteColList(QZsnmpDB* db) { return _QZsnmpConfDeleteCache(db); }
// The special entries share this database, so the stored default and the control record go with
// the list.
int _QZsnmpConfDeleteWcList2(QZsnmpDB* db) { return emptyDb(db, db ? db->wilddb : nullptr); }
int _QZsnmpConfDeleteColList2(QZsnmpDB* db) { return emptyDb(db, db ? db->coldb : nullptr); }
int _QZsnmpConfDeleteNodeList(QZsnmpDB* db) { return emptyDb(db, db ? db->nodedb : nullptr); }

// ---- destination cache and control record ----------------------------------------------

namespace {
int checkInterval = 10;
}

// In seconds. With 0, which a negative value becomes too, each use looks at the file again.
void _QZsnmpConfSetCheckInterval(int seconds) { checkInterval = seconds < 0 ? 0 : seconds; }
int _QZsnmpConfCheckInterval() { return checkInterval; }

// Returns the time it read, so a caller can go on with the same clock value; _QZsnmpUpdateIpAddrs
// measures the address age with it. The check time and inode used are its own, apart from those of
// the wildcard list.
time_t _QZupdateConfCntl(QZsnmpDB* db) {
    time_t now = time(nullptr);
    if (!db) return now;
    if (now - db->ccCheckTime >= checkInterval) {
        if (_QZsnmpConfWilddbChanged(db, db->ccCheckTime, &db->ccSeenIno)) {
            // This refresh happens in passing, so a failed or empty read must not show as the
            // caller's error. Without a control record the values in memory stay as they are.
            int before = QZsnmpErrno;
            QZsnmpConfEntry* e = _QZsnmpConfReadSpecial(db, -1);
            if (e) {
                _QZconfEntrytoConfCntl(e, &db->confCntl);
                _QZsnmpConfFreeConfEntry(e);
            }
            QZsnmpErrno = before;
        }
        db->ccCheckTime = now;
    }
    return now;
}

// The control record is refreshed first, so switching the cache off in the database takes effect
// here within the check interval. Flag 0 means no cache.
int dontUseCache(QZsnmpDB* db) {
    if (!db || db->cacheNotWritable || !db->cachedb) return 1;
    _QZupdateConfCntl(db);
    return db->confCntl.cacheFlags == 0 ? 1 : 0;
}

QZsnmpConfDest* _QZsnmpConfReadDestData(QZsnmpDB* db, const char* key) {
    // Null stands for a miss and for a cache not in use alike; a failed read differs by setting
    // QZsnmpErrno.
    if (dontUseCache(db) || !key) return nullptr;
    return static_cast<QZsnmpConfDest*>(readRecord(db->cachedb, key, static_cast<int>(strlen(key))));
}

int _QZsnmpConfStoreDestData(QZsnmpDB* db, QZsnmpConfDest* dest) {
    if (dontUseCache(db)) return 0;
    // A cache not in use or a destination without a name is skipped as a success, because the
    // caller can work without the stored copy.
    if (!dest || !dest->confEntry || !dest->confEntry->name) return 0;
    const char* key = dest->confEntry->name;
    if (_QZ_dbm_db_store(db->cachedb, key, static_cast<int>(strlen(key)), dest) < 0) {
        _QZ_dbm_db_clearerr(db->cachedb);
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    return 0;
}

int _QZsnmpConfDeleteDestData(QZsnmpDB* db, const char* key) {
    if (dontUseCache(db) || !key) return 0;
    if (_QZ_dbm_db_delete(db->cachedb, key, static_cast<int>(strlen(key))) < 0) {
        _QZ_dbm_db_clearerr(db->cachedb);
        QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
        return -1;
    }
    return 0;
}

// ---- walks ---------------------------------------------------------------------------------

static void* walkNext(QZ_dbm_db* h) {
    if (!h) {
        QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
        return nullptr;
    }
    void* rec = _QZ_dbm_db_getnext(h);
    if (!rec) {
        // Makes the next call start at the first record again, after the end as well as after an
        // error. A caller that stops earlier leaves the walk where it was, since the position
        // belongs to the handle.
        h->first_get = 1;
        if (_QZ_dbm_db_error(h)) {
            _QZ_dbm_db_clearerr(h);
            QZsnmpErrno = QZSNMPERR_ENTRY_READ;
        }
    }
    return rec;
}

QZsnmpConfEntry* _QZsnmpConfReadNextConf(QZsnmpDB* db) {
    return static_cast<QZsnmpConfEntry*>(walkNext(db ? db->nodedb : nullptr));
}
QZsnmpConfDest* _QZsnmpConfReadNextDest(QZsnmpDB* db) {
    return static_cast<QZsnmpConfDest*>(walkNext(db ? db->cachedb : nullptr));
}

// ---- built-in default entry ---------------------------------------------------------------

void _QZsnmpConfResetDefaults(QZsnmpConfEntry* e) {
    // The old strings are freed, so they must be null or heap memory. The strdup results are not
    // checked here; a caller has to look for nulls, as _QZsnmpConfReadSysDflts does.
    if (!e) return;
    free(e->name);
    free(e->community);
    free(e->setCommunity);
    free(e->proxy);
    e->name = strdup(QZSNMP_DEFAULT_NAME);
    e->community = strdup(_QZsnmpDefaultCommunity());
    e->setCommunity = strdup("");
    e->proxy = strdup(QZSNMP_NO_PROXY);
    e->timeout = 20;
    e->retry = 3;
    e->pollInterval = 300;
    e->remotePort = htons(161);
    _QZsnmpConfPollDefaults(e);
}

// Also fills in what version 0 records lack when they are decoded, so a default changed here
// changes how those records read. e must not be null.
void _QZsnmpConfPollDefaults(QZsnmpConfEntry* e) {
    e->nodeDownInterval = 604800;
    e->discoveryPoll = 1;
    e->useAutoAdjust = 1;
    e->fixedInterval = 900;
    e->confInterval = 86400;
    e->routeEntries = 800;
    e->discoverManage = 1;
}

QZsnmpConfEntry* _QZsnmpConfReadSysDflts() {
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    if (!e) return nullptr;
    _QZsnmpConfResetDefaults(e);
    // A half-made entry is not handed out. The caller frees a complete one with
    // _QZsnmpConfFreeConfEntry.
    if (!e->name || !e->community || !e->setCommunity || !e->proxy) {
        _QZsnmpConfFreeConfEntry(e);
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    return e;
}
