// System V objects at keys every local user can compute. Whoever may create
// an IPC object can take such a key before its owner does, and fill the
// object with whatever ids or words it likes. So the owner makes its object
// with IPC_EXCL, everybody else takes an object at the key only when its
// creator and owner are the owner with the expected group and mode, and a
// foreign object is removed by the id the key itself gives, never by an id
// read from inside an object.
#pragma once

#include <sys/ipc.h>
#include <sys/types.h>

#include <cstddef>

namespace qzipc {

enum class Kind { shm, sem, msg };

// What an object at a key must be.
struct Expect {
    Kind kind;
    mode_t mode;                              // the permission bits exactly
    gid_t group = static_cast<gid_t>(-1);     // -1: the group its creator had
    uid_t owner = 0;                          // creator and owner
    size_t size = 0;                          // shm: at least these bytes; sem: exactly these semaphores (0: any)
};

// Whether the object id is as expected. False with errno EACCES when it is
// closed to this process, ENOENT when it is gone or not as expected.
bool isExpected(int id, const Expect& e);

// The object's permissions as the kernel keeps them, and its size (shm:
// bytes, sem: semaphores); false with errno when it cannot be read.
bool permissions(int id, Kind kind, ipc_perm* perm, size_t* size = nullptr);

// Gives a freshly made object e's group (unless -1) and mode.
bool giveGroupAndMode(int id, const Expect& e);

// The id of the object at key when it is as expected. Otherwise -1 with
// errno: ENOENT when there is none or only a foreign one (for the caller the
// two are the same: the facility does not run), EACCES when the object is
// closed to this process.
int findOwned(key_t key, const Expect& e);

// For the owner: the expected object at key, made (IPC_CREAT | IPC_EXCL,
// then given its group and mode) when missing. A foreign object is removed
// by the key's own id and made afresh, a bounded number of times. created,
// when given, tells whether this call made it; foreign counts the objects
// removed. -1 with errno on failure.
int takeOrMake(key_t key, const Expect& e, bool* created = nullptr, int* foreign = nullptr);

// For the owner: a new object at key, whatever was there before (its own
// earlier one or a foreign one) removed by the key's own id first.
int makeFresh(key_t key, const Expect& e, int* foreign = nullptr);

// Removes the object at key when it is as expected, by the key's own id.
// True when none is left of the owner's (none was there, or it went).
bool removeOwned(key_t key, const Expect& e);

// Removes the object id (of e's kind) when it is as expected: for ids kept
// in a record, which only their maker's object may answer to. True when
// removed or already gone; false when it is not as expected.
bool removeIfExpected(int id, const Expect& e);

}  // namespace qzipc
