// The station's System V objects. A key every local user can compute can
// always be taken first by one of them, who then keeps the owner from ever
// making its object there. So no station object has such a key: root makes
// each one at a key it draws at random (IPC_EXCL, so never one somebody else
// holds) and writes what it made (kind, id, key, creation time) in a record,
// a file that only root writes in a directory that only root writes. Every
// taker, root and the group's processes alike, finds the object through
// that record alone and takes it only when the object is still the one
// recorded (its key and, where the kernel keeps it fixed, its creation time)
// and its creator and owner are root with the expected group, mode and size.
// A record left from before a reboot or a restart names an object that is
// gone or is another one: it is as no record, and root's next maker replaces
// it. Nothing is ever done on an id read from inside an object: where a
// table that the group may write carries ids (the trace facility's port
// entries), root takes the ids from its own record instead, and a member's
// process takes them from the entry only after checking that they name a
// port's objects of the facility's users, never root's or another user's
// (what a member can reach through them is what the group may write anyway).
#pragma once

#include <sys/ipc.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qzipc {

enum class Kind { shm, sem, msg };

// What a station object must be.
struct Expect {
    Kind kind;
    mode_t mode;                              // the permission bits exactly
    gid_t group = static_cast<gid_t>(-1);     // -1: the group its creator had
    uid_t owner = 0;                          // creator and owner
    size_t size = 0;                          // shm: at least these bytes; sem: exactly these semaphores (0: any)
};

// Where the records are: the station's own directory of root's run files,
// each record "ipc." and its name.
constexpr const char* kRecordDir = "/usr/QZ/pids";

// What a record says: the kind ('m' shm, 's' sem, 'q' msg), the id, the key
// the object was made at and its change time when made.
struct Record {
    char kind = 0;
    int id = -1;
    key_t key = 0;
    long long ctime = 0;
};

// Whether the object id is as expected. False with errno EACCES when it is
// closed to this process, ENOENT when it is gone or not as expected.
bool isExpected(int id, const Expect& e);

// The object's permissions as the kernel keeps them, and its size (shm:
// bytes, sem: semaphores); false with errno when it cannot be read.
bool permissions(int id, Kind kind, ipc_perm* perm, size_t* size = nullptr);

// A new object as e says, at a key drawn at random and made exclusively,
// closed to everyone but its maker until its group and mode are given: for
// objects whose id travels another way (a trace port's, in root's record or
// its maker's memory). -1 with errno.
int makeUnkeyed(const Expect& e);
// makeUnkeyed, with prepare run on the new object before its group and mode
// are given (while only its maker may touch it); false from prepare removes
// it and gives -1.
int makeReadied(const Expect& e, const std::function<bool(int)>& prepare);

// The id of the recorded object name when it is as expected. Otherwise -1
// with errno: ENOENT when there is no record, the record is not root's, or it
// names an object that is gone or not as expected (for the caller all the
// same: the facility does not run), EACCES when the object is closed to this
// process.
int findOwned(const char* name, const Expect& e);

// For root: the recorded object, made and recorded when there is none as
// expected. created, when given, tells whether this call made it; stale counts
// the records found naming no such object (left from before a restart, or
// naming an object another user now holds at that id). -1 with errno.
// Here and in makeFresh and removeOwned, an object that the record still
// names as root made it (its key and creation time, root its creator and
// owner) but that is not as expected (an earlier build's, made to other
// expectations) goes with its record: nothing could find it again.
int takeOrMake(const char* name, const Expect& e, bool* created = nullptr, int* stale = nullptr);

// For root: a new object, recorded in place of the earlier one, which goes
// when it is still the one recorded and as expected.
int makeFresh(const char* name, const Expect& e, int* stale = nullptr);

// For root: records id (an object of e's kind that root made, as expected)
// as name; false with errno.
bool recordObject(const char* name, int id, const Expect& e);

// For root: removes the recorded object when it is the one recorded and as
// expected, and the record. True when none is left of the owner's.
bool removeOwned(const char* name, const Expect& e);

// For root, each in one turn of the makers' lock and only while the record
// name still names the object id as expected (false with errno ENOENT
// otherwise, and nothing done): removeIfNamed removes the object and the
// record; renameIfNamed keeps the object under the record to instead.
bool removeIfNamed(const char* name, int id, const Expect& e);
bool renameIfNamed(const char* from, const char* to, int id, const Expect& e);

// For root, in one turn of the makers' lock: when the record name names held
// (or nothing as expected), a new object made as makeReadied makes it with
// prepare, recorded in its place, and held removed; the new id. When the
// record names another object as expected by now (another of root's
// processes replaced it first), that one's id. -1 with errno.
int replaceIfNamed(const char* name, int held, const Expect& e, const std::function<bool(int)>& prepare);

// The record name as it stands, root's file that only root may write, with
// no look at the object; false with errno ENOENT.
bool readRecord(const char* name, Record* out);
// For root: puts a record in place as root's makers do, whatever it names.
bool writeRecord(const char* name, const Record& r);

// One look, without reading it, at whether a record called name is there:
// for a process that waits for root's first object and must look cheaply
// at every call. *seen, when given, gets the record file's identity, so that
// a record already found stale is told from a new one.
bool recordPresent(const char* name, struct stat* seen = nullptr);

}  // namespace qzipc
