// What the map database's sources share: the map program's calls they use
// (declared here, since the database takes no model header: other programs
// link it), the codec failure count, id keys, name checks and the registry of
// this process's open handles.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "layout/MapDb.h"

// The map program's calls (model/Exit.h, model/MapRegistry.h).
[[noreturn]] void outOfMemory(const char* routine);
void debugMessage(const char* format, ...);
long getMapdbTimeStamp();

namespace mapdb {

// Counts record codec failures, so that a store or read can tell a record
// that would not encode or decode (codes 11, 13) from a file that failed.
extern unsigned codecFailures;

// An id key: the id's four bytes least significant first.
struct IdKey {
    unsigned char bytes[4];
    explicit IdKey(uint32_t id) {
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(id >> (8 * i));
    }
};
inline uint32_t idFromBytes(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The longest map or snapshot directory name.
enum { nameMax = 255 };
// A name that may become one path element below the root: not empty, no '/',
// not "." or "..", at most nameMax bytes. Null passes (it stands for the
// default). Otherwise code 10 with EINVAL.
bool checkName(const char* name);
// Maps sharing the default map's rights: names beginning with "default".
bool isDefaultMap(const char* mapName);
// Sets the process umask for the life of the object.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask);
    ~UmaskScope();
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t saved_;
};
// The umask while a map's files and directories are made: none for the
// default maps (their modes are given exactly), else the process's own with
// write access for others taken away.
mode_t creationMask(const char* mapName);
// Mode of a map's new ndbm files and lock file, and of its directories.
mode_t fileMode(const char* mapName);
// Gives a default map's file or directory its group and exact mode.
void shareWithGroup(const char* mapName, int fd, bool directory);

// The catalogue text of set 2 (number 0: the default as it stands), or the
// default when the catalogue's conversions differ from the default's: a
// damaged catalogue must not steer the formatting.
const char* checkedFormat(const char* text, const char* fallback);
const char* catalogText(int number, const char* fallback);

// Sets the open error code from errno after a failed open (codes 2-5, 10).
void setOpenError(int readOnly, int create);
// The dbm open flags of the read-only and create flags.
int dbOpenFlags(int readOnly, int create);
// Opens one ndbm file of a map's snapshot directory (or the map directory
// for "snapinfo"); null with the open error set.
QZ_dbm_db* openDbFile(const char* mapName, const char* dir, const char* base, int readOnly, int create);

// This process's open handle of the map (and snapshot directory) that holds
// the write lock, or one with the global map list open; null if none.
MapDbHandle* handleHoldingLock(const char* mapName, const char* snapshotDir);
MapDbHandle* handleWithMapList();

}  // namespace mapdb
