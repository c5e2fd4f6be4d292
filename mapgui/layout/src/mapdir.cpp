// The map database's directories, ndbm files, handles, write locks, access
// levels and error codes.
//
// Sharing: the global map list is 0660 and the default maps (names beginning
// with "default") are shared through the group "qz": directories 02770,
// files 0660, whatever the process umask. Other maps keep the creator's
// umask, but others never get write access to any file or directory.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "mapdb_internal.h"
#include "qzcat.h"
#include "qzlookup.h"
#include "qzsafefile.h"
#include "qztl.h"
#include "qzwdb.h"

// Turns a map name and a snapshot directory name into paths below the database root, and makes,
// opens, locks and removes what lies there. openMapDbHandle registers a handle, takes the write
// lock for a writer and opens the map list and snapinfo; openMapFiles adds the three record files,
// and closeMapDbHandle undoes all of it. Paths are built in one static buffer, so a path that must
// outlast the next mapDbPath call is copied first. Failures show in the return value and leave a
// code here for mapDbErrorText; success does not set the code back to 0, so read it only after a
// failed call.
int _QZwMapDBError = 0;

namespace mapdb {
namespace {

const char kDefault[] = "default";
const char kCurrent[] = "current";
const char kLockFile[] = "map.lock";

// This process's open handles: a lock query or a second lock of a file this
// process holds must go through the descriptor it already has, since
// closing any other descriptor of the file drops the process's lock.
// Entries carry the process that opened them: a child after fork holds none
// of its parent's locks.
struct OpenHandle {
    // Not owned by the entry: closeMapDbHandle takes the entry out before it deletes the handle.
    MapDbHandle* handle;
    pid_t owner;
};
// The vector is made at the first call and never destroyed, so it can still be used while other
// static objects are being destroyed at exit.
std::vector<OpenHandle>& openHandles() {
    static std::vector<OpenHandle>* handles = new std::vector<OpenHandle>();
    return *handles;
}

bool sameName(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

// getgrnam_r returns 0 with a null result when the group does not exist, so both are tested. The 0
// returned then is also a real group id, so callers must look at found first.
gid_t groupQz(bool& found) {
    struct group gr;
    struct group* res = nullptr;
    char buf[4096];
    found = getgrnam_r("qz", &gr, buf, sizeof buf, &res) == 0 && res != nullptr;
    return found ? res->gr_gid : 0;
}

// The format has to fit the path: "%s" then "%d" with a path, a single "%d" with a null one.
void logDirError(const char* format, const char* path, int err) {
    if (path)
        QZuLogS(80, 4, "qzw", 2, 0, format, path, err);
    else
        QZuLogS(80, 4, "qzw", 2, 0, format, err);
}

// Makes one directory of the database; code 2 and a log record on failure.
int makeMapDbDir(const char* mapName, const char* path, int flag) {
    // The last directory is made and given to the group through a descriptor
    // that reached it without following a link; only missing directories
    // above it (a first map) are made by name.
    bool made = false;
    // The 0777 is narrowed by the umask the caller has set. made tells a new directory from one
    // that was there, since only a new one is given to the group below.
    int fd = QZopenDirNoFollow(path, true, 0777, &made);
    if (fd < 0 && errno == ENOENT && flag && _QZMakeDir(path, 0777, flag) >= 0)
        fd = QZopenDirNoFollow(path, true, 0777, &made);
    // 1 for a directory made now, 0 for one that existed, -1 for a failure.
    int rc = fd < 0 ? -1 : made ? 1 : 0;
    if (rc < 0) {
        // Kept over the log call, which may change errno, so that the caller still sees why the
        // directory failed.
        int err = errno;
        _QZwMapDBError = mapDbCannotCreate;
        logDirError("ERROR: Unable to create directory %s: errno = %d\n", path, err);
        errno = err;
        return rc;
    }
    if (rc > 0 && isDefaultMap(mapName)) shareWithGroup(mapName, fd, true);
    if (fd >= 0) close(fd);
    return rc;
}

// The walk reports a directory after its contents (FTW_DP), when rmdir can find it empty; other
// entries, links among them, are unlinked. A result other than 0 stops the walk.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    return type == FTW_DP ? rmdir(path) : unlink(path);
}

}  // namespace

// Reduces both texts to their conversion letters and compares those. "Unable to create %s: errno =
// %d" gives "sd"; a text with "%d" before "%s" gives "ds" and is replaced by the default. Flags,
// widths and precisions are skipped, so a translation may pad a column differently.
const char* checkedFormat(const char* text, const char* fallback) {
    auto conversions = [](const char* s) {
        std::string c;
        for (const char* p = s; *p; ++p) {
            if (*p != '%') continue;
            ++p;
            // "%%" prints a percent sign and takes no argument, so it adds no letter.
            if (*p == '%') continue;
            while (*p && !strchr("diouxXeEfFgGaAcspn", *p)) ++p;
            // The text ended inside a conversion. Returning here keeps the loop's ++p from
            // stepping past the terminator, and "!" is no conversion letter, so the text cannot
            // match a well-formed default.
            if (!*p) return std::string("!");
            c += *p;
        }
        return c;
    };
    if (!text) return fallback;
    return conversions(text) == conversions(fallback) ? text : fallback;
}

const char* catalogText(int number, const char* fallback) {
    return number ? checkedFormat(_qzwMsg(2, number, fallback), fallback) : fallback;
}

namespace {

struct CodeText {
    int number;
    const char* text;
};
// Indexed by the error code, so the position of a row is its meaning and rows must stay in code
// order. Code 3 gives catalogue text 22; code 10 has number 0 and "%s.", which prints just the
// errno text.
const CodeText kCodeTexts[] = {
    {20, "No error -- operation was successful."},
    {21, "Map already exists."},
    {0, "%s."},
    {22, "Map does not exist or is not known to the system."},
    {0, "%s."},
    {0, "%s."},
    {23, "Map currently open for writing by another user."},
    {24, "Attempted write operation on read-only map."},
    {25, "Error attempting to update database: %s."},
    {26, "Out of memory in map database routines: %s."},
    {0, "%s."},
    {27, "Version mismatch with map database."},
    {28, "No open map."},
    {29, "Internal error!  Likely caused by Corrupted Database!."},
    {30, "Permission denied."},
};

// The lock-holder query on the descriptor: the holder of a lock that would
// conflict with a whole-file write lock, 0 when none; -1 and code 10.
pid_t queryLock(int fd) {
    // Length 0 from offset 0 covers the whole file however far it grows. Asking for a write lock
    // finds shared and exclusive holders alike. F_GETLK does not report the calling process's own
    // locks, so 0 means that no other process holds one.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (fcntl(fd, F_GETLK, &fl) < 0) {
        _QZwMapDBError = mapDbSystemError;
        return -1;
    }
    return fl.l_type == F_UNLCK ? 0 : fl.l_pid;
}

}  // namespace

bool checkName(const char* name) {
    if (!name) return true;
    // The scan stops after 256 bytes, so an overlong name counts as 256 and is refused before
    // strchr or strcmp looks at it.
    size_t n = strnlen(name, nameMax + 1);
    if (n == 0 || n > nameMax || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return false;
    }
    return true;
}

bool isDefaultMap(const char* mapName) { return !mapName || strncmp(mapName, kDefault, strlen(kDefault)) == 0; }

// umask returns the mask it replaces, which is what the destructor puts back. The mask belongs to
// the whole process, so files made by other threads meanwhile get it too; keep the scope short.
UmaskScope::UmaskScope(mode_t mask) : saved_(umask(mask)) {}
UmaskScope::~UmaskScope() { umask(saved_); }

mode_t creationMask(const char* mapName) {
    if (isDefaultMap(mapName)) return 0;
    // The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 stays 022, while 000 becomes 002.
    mode_t current = umask(0);
    umask(current);
    return current | S_IWOTH;
}

// creationMask is 0 for the default maps, so their files get exactly 0660. For another map under
// umask 022, 0666 becomes 0644.
mode_t fileMode(const char* mapName) { return isDefaultMap(mapName) ? 0660 : 0666; }

void shareWithGroup(const char* mapName, int fd, bool directory) {
    if (!isDefaultMap(mapName) || fd < 0) return;
    bool found = false;
    gid_t gid = groupQz(found);
    // Best effort: without the group (or the right to give it) the files
    // keep the group they were made with; the modes are set regardless.
    if (found && fchown(fd, static_cast<uid_t>(-1), gid) < 0) debugMessage("map database: no group qz for %s", mapName);
    // Set after the group, because a change of group may clear the set-group-ID bit. That bit (the
    // 2 in 02770) makes new entries in the directory take its group.
    if (fchmod(fd, directory ? 02770 : 0660) < 0) debugMessage("map database: cannot share %s", mapName);
}

// Must run before any call that could change errno. On EACCES readOnly is looked at before create,
// so a failed read-only open with create reports that the map cannot be read.
void setOpenError(int readOnly, int create) {
    if (errno == EACCES)
        _QZwMapDBError = readOnly ? mapDbCannotRead : create ? mapDbCannotCreate : mapDbCannotWrite;
    else if (errno == ENOENT)
        _QZwMapDBError = mapDbNoSuchMap;
    else
        _QZwMapDBError = mapDbSystemError;
}

// A read-only open with create makes a missing file and then only reads it; openMapDbHandle falls
// back to this for the map list.
int dbOpenFlags(int readOnly, int create) {
    if (readOnly) return create ? O_RDONLY | O_CREAT : O_RDONLY;
    return create ? O_RDWR | O_CREAT : O_RDWR;
}

QZ_dbm_db* openDbFile(const char* mapName, const char* dir, const char* base, int readOnly, int create) {
    // The mapinfo codec also serves "snapinfo", which matches none of the names below.
    QZdbmDecodeProc decode = decodeMapInfo;
    QZdbmEncodeProc encode = encodeMapInfo;
    if (strcmp(base, "submapinfo") == 0) {
        decode = decodeSubmapInfo;
        encode = encodeSubmapInfo;
    } else if (strcmp(base, "objinfo") == 0) {
        decode = decodeMapObject;
        encode = encodeMapObject;
    } else if (strcmp(base, "syminfo") == 0) {
        decode = decodeMapSymbol;
        encode = encodeMapSymbol;
    }
    // openSnapInfoFile hands on mapDbPath's result unchecked. Its name has passed checkName by
    // then, so a null path can only mean that the path was too long.
    if (!dir) {
        errno = ENAMETOOLONG;
        setOpenError(readOnly, create);
        return nullptr;
    }
    // dir may be mapDbPath's static buffer, hence the copy.
    std::string where = dir;
    QZ_dbm_db* db;
    {
        UmaskScope mask(creationMask(mapName));
        db = _QZ_dbm_db_open(where.c_str(), base, dbOpenFlags(readOnly, create), fileMode(mapName), decode, encode);
    }
    if (!db) {
        setOpenError(readOnly, create);
        return nullptr;
    }
    // Runs for files that existed as well as for new ones. An ndbm file is a pair, and both halves
    // need the same group and mode to be usable.
    if (create && isDefaultMap(mapName)) {
        shareWithGroup(mapName, _QZ_dbm_db_dirfno(db), false);
        shareWithGroup(mapName, _QZ_dbm_db_pagfno(db), false);
    }
    return db;
}

MapDbHandle* handleHoldingLock(const char* mapName, const char* snapshotDir) {
    // Handles store the names in full, so null is replaced by its default before comparing.
    if (!mapName) mapName = kDefault;
    if (!snapshotDir) snapshotDir = kCurrent;
    pid_t self = getpid();
    for (const OpenHandle& e : openHandles()) {
        MapDbHandle* h = e.handle;
        if (e.owner == self && h->lockFd >= 0 && sameName(h->mapName, mapName) && sameName(h->snapshotDir, snapshotDir))
            return h;
    }
    return nullptr;
}

// Any map's handle will do, since the map list is one file for the whole database.
MapDbHandle* handleWithMapList() {
    pid_t self = getpid();
    for (const OpenHandle& e : openHandles())
        if (e.owner == self && e.handle->mapList && _QZ_dbm_db_dirfno(e.handle->mapList) >= 0) return e.handle;
    return nullptr;
}

}  // namespace mapdb

using namespace mapdb;

// ---- names and paths ---------------------------------------------------------

const char* defaultMapName() {
    static const char* name = strdup(kDefault);
    return name ? name : kDefault;
}

const char* currentDirName() {
    static const char* name = strdup(kCurrent);
    return name ? name : kCurrent;
}

namespace {

// Overwritten by each mapDbPath call that succeeds; saveMapDbPath keeps one path in the second
// buffer.
char g_path[1024];
char g_savedPath[1024];

// A component is one name below the root: no separator, not "." or "..".
bool safeComponent(const char* c) {
    return !strchr(c, '/') && strcmp(c, ".") != 0 && strcmp(c, "..") != 0;
}

}  // namespace

// A null snapshotDir means "current", but an empty one is let through and gives the map's own
// directory, where snapinfo lies. The result points to the static buffer and must not be freed.
char* mapDbPath(const char* mapName, const char* snapshotDir, const char* file) {
    if (!mapName) mapName = kDefault;
    if (!snapshotDir) snapshotDir = kCurrent;
    const char* root = _QZmapdbDirName();
    if (!safeComponent(mapName) || !safeComponent(snapshotDir) || (file && !safeComponent(file))) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return nullptr;
    }
    // The 4 leaves room for three separators and the terminating zero. With a root of 20
    // characters, "default", "current" and "map.lock" need 20 + 7 + 7 + 8 + 4 = 46 bytes.
    size_t need = strlen(root) + strlen(mapName) + strlen(snapshotDir) + (file ? strlen(file) : 0) + 4;
    if (need >= sizeof g_path) {
        _QZwMapDBError = mapDbSystemError;
        errno = ENAMETOOLONG;
        return nullptr;
    }
    strcpy(g_path, root);
    _QZConcatPath(g_path, mapName);
    _QZConcatPath(g_path, snapshotDir);
    if (file) _QZConcatPath(g_path, file);
    return g_path;
}

char* saveMapDbPath(const char* path) {
    if (!path) return nullptr;
    snprintf(g_savedPath, sizeof g_savedPath, "%s", path);
    return g_savedPath;
}

// ---- directories -------------------------------------------------------------

int makeMapDbDirs(const char* mapName, const char* snapshotDir) {
    // checkName refuses an empty name, so a caller cannot pass one; the "" given to mapDbPath
    // below is this function's own way to name the map's directory. Directories are made from the
    // top down, and those already made stay if a later one fails.
    if (!checkName(mapName) || !checkName(snapshotDir)) return -1;
    if (_QZwDbMakeDbDir(nullptr) < 0) {
        int err = errno;
        _QZwMapDBError = mapDbCannotCreate;
        logDirError("ERROR: Unable to create main database directory: errno = %d\n", nullptr, err);
        return -1;
    }
    UmaskScope mask(creationMask(mapName));
    // The root: made here only when no installation step made it; it is
    // shared like the default maps.
    std::string root = _QZmapdbDirName();
    // Only the root gets flag 1, which lets missing directories above it be made. Passing kDefault
    // has a new root shared with the group whatever map is being created.
    int rc = makeMapDbDir(kDefault, root.c_str(), 1);
    if (rc < 0) return rc;
    char* path = mapDbPath(mapName, "", nullptr);
    if (!path) return -1;
    // Copied because the path of the snapshot directory is built in the same buffer.
    std::string mapDir = path;
    if ((rc = makeMapDbDir(mapName, mapDir.c_str(), 0)) < 0) return rc;
    if (!(path = mapDbPath(mapName, snapshotDir, nullptr))) return -1;
    std::string snapDir = path;
    return makeMapDbDir(mapName, snapDir.c_str(), 0);
}

// Here a null snapshotDir does not mean "current": it removes the whole map with all its
// snapshots. A null mapName still means the default map.
int removeMapDir(const char* mapName, const char* snapshotDir) {
    if (!checkName(mapName) || !checkName(snapshotDir)) return -1;
    // Never the root itself, never above it: the target is a name below the
    // root (and below the map), and a symbolic link in its place is removed
    // as a link, not followed.
    const char* p = snapshotDir ? mapDbPath(mapName, snapshotDir, nullptr) : mapDbPath(mapName, "", nullptr);
    if (!p) return -1;
    std::string target = p;
    struct stat st;
    if (lstat(target.c_str(), &st) < 0) {
        _QZwMapDBError = mapDbSystemError;
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(target.c_str()) < 0) {
            _QZwMapDBError = mapDbSystemError;
            return -1;
        }
        return 0;
    }
    // FTW_DEPTH brings contents before their directory, FTW_PHYS does not follow links, and
    // FTW_MOUNT stays on one file system. After a failure part way, what was already removed stays
    // gone.
    if (nftw(target.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) != 0) {
        _QZwMapDBError = mapDbSystemError;
        return -1;
    }
    return 0;
}

// ---- files and handles -------------------------------------------------------

QZ_dbm_db* openMapListFile(int readOnly, int create) {
    std::string root = _QZmapdbDirName();
    QZ_dbm_db* db;
    {
        // The list is shared by every map user of the group, whatever the umask.
        UmaskScope mask(0);
        db = _QZ_dbm_db_open(root.c_str(), "mapinfo", dbOpenFlags(readOnly, create), 0660, decodeMapInfo,
                             encodeMapInfo);
    }
    if (!db) {
        setOpenError(readOnly, create);
        return nullptr;
    }
    return db;
}

QZ_dbm_db* openSnapInfoFile(const char* mapName, int readOnly, int create) {
    if (!checkName(mapName)) return nullptr;
    char* dir = mapDbPath(mapName, "", nullptr);
    return openDbFile(mapName, dir, "snapinfo", readOnly, create);
}

// Makes a handle with the map list and snapinfo open, plus the write lock unless readOnly; the
// three record files wait for openMapFiles. The caller closes it with closeMapDbHandle.
MapDbHandle* openMapDbHandle(const char* mapName, const char* snapshotDir, int readOnly, int create) {
    if (!checkName(mapName) || !checkName(snapshotDir)) return nullptr;
    if (!mapName) mapName = defaultMapName();
    if (!snapshotDir) snapshotDir = currentDirName();
    MapDbHandle* h = new (std::nothrow) MapDbHandle();
    if (!h) mapDbNoMemory();
    h->mapName = strdup(mapName);
    h->snapshotDir = strdup(snapshotDir);
    if (!h->mapName || !h->snapshotDir) mapDbNoMemory();
    // Registered before the lock and files, so that closeMapDbHandle cleans up after each failure
    // below. This needs a new handle to start with a negative lockFd: otherwise lockMap would find
    // this very entry and report the map as locked.
    openHandles().push_back({h, getpid()});
    if (!readOnly && (h->lockFd = lockMap(mapName, snapshotDir)) < 0) {
        closeMapDbHandle(h);
        return nullptr;
    }
    // Read-write is tried first even for a reader, as the list is shared by all maps; a user
    // without write access gets it read-only.
    if (!(h->mapList = openMapListFile(0, 1)) && !(h->mapList = openMapListFile(1, 1))) {
        closeMapDbHandle(h);
        return nullptr;
    }
    if (!(h->snapInfo = openSnapInfoFile(mapName, readOnly, create))) {
        closeMapDbHandle(h);
        return nullptr;
    }
    return h;
}

int openMapFiles(MapDbHandle* handle, int readOnly, int create) {
    if (!handle) {
        _QZwMapDBError = mapDbNotOpen;
        return -1;
    }
    // Only files not yet open are opened, so a call after a partial failure goes on where the last
    // one stopped. Files opened before a failure stay in the handle.
    if (!handle->snapInfo && !(handle->snapInfo = openSnapInfoFile(handle->mapName, readOnly, create))) return -1;
    char* p = mapDbPath(handle->mapName, handle->snapshotDir, nullptr);
    if (!p) return -1;
    std::string dir = p;
    if (!handle->submapInfo &&
        !(handle->submapInfo = openDbFile(handle->mapName, dir.c_str(), "submapinfo", readOnly, create)))
        return -1;
    if (!handle->objInfo && !(handle->objInfo = openDbFile(handle->mapName, dir.c_str(), "objinfo", readOnly, create)))
        return -1;
    if (!handle->symInfo && !(handle->symInfo = openDbFile(handle->mapName, dir.c_str(), "syminfo", readOnly, create)))
        return -1;
    return 0;
}

void closeMapDbHandle(MapDbHandle* handle) {
    if (!handle) return;
    auto& all = openHandles();
    all.erase(std::remove_if(all.begin(), all.end(), [handle](const OpenHandle& e) { return e.handle == handle; }),
              all.end());
    QZ_dbm_db** files[] = {&handle->mapList, &handle->snapInfo, &handle->objInfo, &handle->symInfo,
                           &handle->submapInfo};
    for (QZ_dbm_db** f : files) {
        _QZ_dbm_db_close(*f);
        *f = nullptr;
    }
    // Closed after the files, so that whatever closing them still writes is covered by the lock.
    // Closing the descriptor is what releases it.
    if (handle->lockFd >= 0) close(handle->lockFd);
    handle->lockFd = -1;
    free(handle->mapName);
    free(handle->snapshotDir);
    delete handle;
}

void closeMapInfo(mapinfo* record) {
    // The null left behind makes a second call do nothing; the record itself is not freed.
    if (!record || !record->db) return;
    closeMapDbHandle(record->db);
    record->db = nullptr;
}

// ---- locks -------------------------------------------------------------------

int lockMap(const char* mapName, const char* snapshotDir) {
    if (!checkName(mapName) || !checkName(snapshotDir)) return -1;
    // This process holds it already: a second descriptor would succeed (the
    // lock is the process's) and, once closed, drop the first one's lock.
    if (handleHoldingLock(mapName, snapshotDir)) {
        _QZwMapDBError = mapDbLocked;
        return -1;
    }
    char* p = mapDbPath(mapName, snapshotDir, kLockFile);
    if (!p) return -1;
    std::string path = p;
    int fd;
    {
        UmaskScope mask(creationMask(mapName));
        fd = QZopenDbNoFollow(path.c_str(), O_RDWR | O_CREAT, fileMode(mapName));
    }
    if (fd < 0) {
        _QZwMapDBError = mapDbCannotWrite;
        return -1;
    }
    if (isDefaultMap(mapName)) shareWithGroup(mapName, fd, false);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    // F_SETLK does not wait. A lock held elsewhere fails with EACCES or EAGAIN, as POSIX allows
    // either, and both are reported as locked. On success the caller owns the descriptor and keeps
    // it open as long as it needs the lock.
    if (fcntl(fd, F_SETLK, &fl) < 0) {
        _QZwMapDBError = errno == EACCES || errno == EAGAIN ? mapDbLocked : mapDbSystemError;
        close(fd);
        return -1;
    }
    return fd;
}

pid_t mapLockHolder(const char* mapName, const char* snapshotDir) {
    if (!checkName(mapName) || !checkName(snapshotDir)) return -1;
    // Asks through the descriptor already held, and gets 0 when the lock is this process's own.
    if (MapDbHandle* h = handleHoldingLock(mapName, snapshotDir)) return queryLock(h->lockFd);
    char* p = mapDbPath(mapName, snapshotDir, kLockFile);
    if (!p) return -1;
    // Opened without O_CREAT: a map with no lock file yet gives -1, not 0.
    int fd = QZopenDbNoFollow(p, O_RDONLY, 0);
    if (fd < 0) {
        _QZwMapDBError = mapDbCannotRead;
        return -1;
    }
    pid_t holder = queryLock(fd);
    close(fd);
    return holder;
}

pid_t mapListLockHolder() {
    if (MapDbHandle* h = handleWithMapList()) return queryLock(_QZ_dbm_db_dirfno(h->mapList));
    std::string path = std::string(_QZmapdbDirName()) + "/mapinfo.dir";
    int fd;
    {
        UmaskScope mask(0);
        // Unlike a map's lock file, a missing list file is made here, so a new database answers 0.
        fd = QZopenDbNoFollow(path.c_str(), O_RDONLY | O_CREAT, 0660);
    }
    if (fd < 0) {
        _QZwMapDBError = mapDbCannotRead;
        return -1;
    }
    pid_t holder = queryLock(fd);
    close(fd);
    return holder;
}

// ---- access levels -----------------------------------------------------------

int fileAccessLevel(const char* path) {
    // access tests the real user and group ids, not the effective ones.
    if (path && access(path, R_OK | W_OK) == 0) return mapAccessReadWrite;
    if (path && access(path, R_OK) == 0) return mapAccessReadOnly;
    _QZwMapDBError = mapDbSystemError;
    return mapAccessNone;
}

namespace {

int dbFileAccessLevel(const char* mapName, const char* snapshotDir, const char* base) {
    std::string file = std::string(base) + ".dir";
    char* p = mapDbPath(mapName, snapshotDir, file.c_str());
    if (!p) return mapAccessNone;
    int dir = fileAccessLevel(p);
    file = std::string(base) + ".pag";
    if (!(p = mapDbPath(mapName, snapshotDir, file.c_str()))) return mapAccessNone;
    // The lower level wins, which relies on the level constants rising from none to read-write.
    return std::min(dir, fileAccessLevel(p));
}

}  // namespace

int mapAccessLevel(const char* mapName, const char* snapshotDir) {
    if (!checkName(mapName) || !checkName(snapshotDir)) return mapAccessNone;
    // snapinfo lies in the map's directory itself.
    int level = dbFileAccessLevel(mapName, "", "snapinfo");
    for (const char* base : {"submapinfo", "objinfo", "syminfo"})
        level = std::min(level, dbFileAccessLevel(mapName, snapshotDir, base));
    // The weakest of eight files decides: one read-only objinfo.pag makes the whole map read-only.
    return level;
}

int mapInfoAccessLevel(const mapinfo* record) {
    if (!record) return mapAccessNone;
    return mapAccessLevel(record->name, record->snapshotDir);
}

// ---- errors ------------------------------------------------------------------

const char* mapDbErrorText() {
    static char text[256];
    // Taken first and put back at the end, since the catalogue and formatting calls may change
    // errno. The text stays valid until the next call.
    int err = errno;
    int code = _QZwMapDBError;
    if (code >= 0 && code < static_cast<int>(sizeof kCodeTexts / sizeof kCodeTexts[0])) {
        const CodeText& c = kCodeTexts[code];
        // The errno text is passed for each code; a format without "%s" ignores it.
        snprintf(text, sizeof text, catalogText(c.number, c.text), strerror(err));
    } else {
        const char* fallback = "Unknown map database error: %d.";
        snprintf(text, sizeof text, catalogText(31, fallback), code);
    }
    errno = err;
    return text;
}

void mapDbNoMemory() {
    // outOfMemory does not return, so callers go on without testing their pointer again.
    _QZwMapDBError = mapDbOutOfMemory;
    outOfMemory("map database");
}
