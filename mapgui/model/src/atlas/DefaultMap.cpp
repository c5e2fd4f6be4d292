// Each user's default map in the small dbm database "defmap_db", opened and
// closed around every operation so that many map programs can share it.
#include "model/DefaultMap.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "model/Exit.h"
#include "qzdbm.h"
#include "qzlookup.h"
#include "qzsafefile.h"
#include "qztl.h"
#include "qzwdb.h"

int UDMError = 0;

struct DefaultMapDb {
    QZ_dbm_db* handle = nullptr;
};

namespace {

constexpr unsigned kTraceError = 0x2000000u;
constexpr int kTraceSubsystem = 85;
constexpr int kLogSubsystem = 80;
// The database is shared by the group qz only: map programs of every operator
// write it, nobody else reads it.
constexpr int kDirMode = 02770;
constexpr int kFileMode = 0660;

char defmapPath[512];
DefaultMapDb* lastDb = nullptr;  // the holder of the operation under way
dbmap decoded;                   // what decoding fills; its name belongs to the caller

// Gives a directory made here the group qz and its set-group-id mode, whatever
// the umask, so that files made in it belong to the group as well; through
// the descriptor that reached it without following a link.
void shareWithGroup(int fd, const char* path) {
    if (struct group* g = getgrnam("qz"))
        if (fchown(fd, static_cast<uid_t>(-1), g->gr_gid) != 0)
            QZuTraceS(kTraceSubsystem, kTraceError, "qzw", 1, 0, "Cannot give %s to group qz", path);
    (void)fchmod(fd, kDirMode);
}

DefaultMapDb* open_defmap_ndbm() {
    auto* db = new (std::nothrow) DefaultMapDb;
    if (!db) outOfMemory("open_defmap_ndbm");
    snprintf(defmapPath, sizeof defmapPath, "%s", QZdefmapDirName());
    if (QZwDbMakeDbDir(nullptr) != 0) {
        QZuTraceS(kTraceSubsystem, kTraceError, "qzw", 1, 0, "Unable to create main database directory");
        delete db;
        return nullptr;
    }
    bool made = false;
    int dir = QZopenDirNoFollow(defmapPath, true, kDirMode & 0777, &made);
    if (dir < 0) {
        QZuTraceS(kTraceSubsystem, kTraceError, "qzw", 1, 0, "ERROR: Unable to create directory");
        delete db;
        return nullptr;
    }
    if (made) shareWithGroup(dir, defmapPath);
    close(dir);
    mode_t old = umask(0);
    db->handle = _QZ_dbm_db_open(defmapPath, "defmap_db", O_RDWR | O_CREAT, kFileMode, decodeMapName,
                                 encodeMapName);
    umask(old);
    lastDb = db;
    if (db->handle) return db;
    return nullptr;
}

void failedToOpen() {
    QZuLogS(kLogSubsystem, 8, "qzw", 1, 0, "Database failed to open.");
    UDMError = 1;
}

int keyOf(uid_t uid) {
    return static_cast<int>(uid);
}

}  // namespace

DefaultMapDb* openDefaultMapDb() {
    DefaultMapDb* db = open_defmap_ndbm();
    if (!db && lastDb) {
        delete lastDb;
        lastDb = nullptr;
    }
    return db;
}

void closeDefaultMapDb(DefaultMapDb* db) {
    if (!db) return;
    if (db->handle) _QZ_dbm_db_close(db->handle);
    if (lastDb == db) lastDb = nullptr;
    delete db;
}

dbmap* dbmGetByInt(DefaultMapDb* db, int key) {
    if (!db || !db->handle) return nullptr;
    return static_cast<dbmap*>(_QZ_dbm_db_get(db->handle, &key, 4));
}

int dbmStoreByInt(DefaultMapDb* db, int key, const char* mapName) {
    if (!db || !db->handle) return -1;
    dbmap record;
    record.mapName = const_cast<char*>(mapName);
    record.uid = key;
    return _QZ_dbm_db_store(db->handle, &key, 4, &record);
}

int setDefaultMap(const char* mapName) {
    DefaultMapDb* db = openDefaultMapDb();
    if (!db) {
        failedToOpen();
        return -1;
    }
    // A store that fails leaves the old default in place: say so rather than
    // let the dialog report a change that did not happen.
    int stored = dbmStoreByInt(db, keyOf(getuid()), mapName);
    closeDefaultMapDb(db);
    UDMError = 0;
    return stored < 0 ? -1 : 0;
}

char* getDefaultMap() {
    DefaultMapDb* db = openDefaultMapDb();
    if (!db) {
        failedToOpen();
        return nullptr;
    }
    dbmap* record = dbmGetByInt(db, keyOf(getuid()));
    closeDefaultMapDb(db);
    UDMError = 0;
    return record ? record->mapName : nullptr;
}

namespace {

std::string productInfoMark() {
    return std::string(QZdefmapDirName()) + "/productinfo." + std::to_string(static_cast<long>(getuid()));
}

}  // namespace

bool productInfoSeen() {
    const int fd = QZopenDbNoFollow(productInfoMark().c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void rememberProductInfoSeen() {
    // The directory as the default-map database makes it, shared by group qz.
    if (DefaultMapDb* db = openDefaultMapDb()) closeDefaultMapDb(db);
    mode_t old = umask(0);
    const int fd = QZopenDbNoFollow(productInfoMark().c_str(), O_RDWR | O_CREAT, kFileMode);
    umask(old);
    if (fd >= 0) close(fd);
    else QZuTraceS(kTraceSubsystem, kTraceError, "qzw", 1, 0, "Cannot keep the product information's mark");
}

int removeDefaultMapEntries(const char* mapName) {
    DefaultMapDb* db = openDefaultMapDb();
    if (!db) {
        failedToOpen();
        return -1;
    }
    int result = 0;
    // Deleting during the walk would disturb it: gather the keys first.
    std::vector<int> uids;
    while (auto* record = static_cast<dbmap*>(_QZ_dbm_db_getnext(db->handle))) {
        bool match = record->mapName && mapName && strcmp(record->mapName, mapName) == 0;
        free(record->mapName);
        record->mapName = nullptr;
        if (match) uids.push_back(static_cast<int>(record->uid));
    }
    for (int uid : uids) {
        int r = _QZ_dbm_db_delete(db->handle, &uid, 4);
        if (r < 0) {
            QZuTraceS(kTraceSubsystem, kTraceError, "qzw", 1, 0, "ERROR REMOVING OBJECT FROM DATABASE.");
            result = r;
        }
    }
    closeDefaultMapDb(db);
    UDMError = 0;
    return result;
}

bool_t xdr_dbmap(XDR* xdrs, dbmap** record) {
    if (!record) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        decoded.mapName = nullptr;
        decoded.uid = 0;
        *record = &decoded;
    }
    if (!*record) return 0;
    if (!_QZ_xdr_nullstring(xdrs, &(*record)->mapName, 256)) return 0;
    return xdr_long(xdrs, &(*record)->uid);
}

int encodeMapName(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_dbmap));
}

void* decodeMapName(char* data, int length) {
    return _QZ_decodeit_xdr(data, length, reinterpret_cast<xdrproc_t>(xdr_dbmap));
}
