// The dbm and XDR helpers: ndbm-style databases (a database "name" is the
// pair of files name.dir and name.pag) holding XDR-encoded records, shared by
// long-lived readers and writers in many processes.
//
// Storage is gdbm: name.pag is the whole database, opened without gdbm's own
// lock; name.dir is the marker file of gdbm's ndbm layer, which gdbm never
// holds open, so it carries our fcntl locks (a lock on a file is dropped when
// any descriptor of it is closed: keeping gdbm's hands off it keeps our locks).
//
// Locks: every get, walk step, store and delete takes a shared (reads) or
// exclusive (writes) lock for its own duration, unless the handle's
// lock-on-access is disabled; _QZ_lock_dbm_db takes an exclusive lock around a
// sequence of calls. Locks nest: each lock call returns the state to restore,
// and only the outermost release lets go of the file. The handles of one
// process on one database know of each other: the process holds the
// strongest lock any of them holds, and closing one keeps the others' locks.
//
// A writer that died while it wrote (inside a store, or inside a batch with
// room made ahead of gdbm) leaves a file gdbm refuses until it is
// recovered (one whose header it cannot read too, which the recovery mends
// on its copy; such a file opens, and its first access recovers it): the first handle that may write it and holds the exclusive
// lock recovers it with gdbm's recovery, in its place (the damaged file is
// kept beside it until then, and after when records were lost); any other
// handle reads a private recovered copy until the file changes.
//
// Freshness: gdbm keeps the database's directory in memory, so a handle would
// not see what other processes wrote. Each access first compares the .pag
// file's identity, size and modification time with what the handle last saw
// and reopens the file when they differ; every write stamps a new
// modification time, so that even a write of unchanged size is noticed.
// Under a lock the handle holds across many accesses (a batch), the check is
// made once after the lock is taken and the stamp once before an exclusive
// lock is let go: no other process reads or writes in between.
#pragma once

#include <rpc/types.h>
#include <sys/stat.h>
#include <rpc/xdr.h>

#ifdef __cplusplus
extern "C" {
#endif

struct gdbm_file_info;

// Codec callbacks of a database. decode: a record from the stored bytes (the
// bytes are released after the call), or null. encode: fills *data with new
// bytes (released with free after storing) and *length; nonzero on success.
typedef void* (*QZdbmDecodeProc)(char* data, int length);
typedef int (*QZdbmEncodeProc)(void* record, char** data, int* length);

typedef struct QZ_dbm_db {
    struct gdbm_file_info* dbf;  // the open .pag file, null while it cannot be opened
    int dirfd;                   // the .dir file: carrier of the locks
    int open_flags;              // open(2) flags the database was opened with
    int mode;                    // file mode of files it creates
    int first_get;               // set: the next _QZ_dbm_db_getnext starts at the first key
    int lock_on_access;          // each access takes a lock of its own
    int lock_depth;              // nesting of the locks this handle holds
    int lock_type;               // F_UNLCK, F_RDLCK or F_WRLCK as held now
    int io_error;                // an I/O error happened since last cleared
    int buffering;               // between start_buffering and stop_buffering
    QZdbmDecodeProc decode;
    QZdbmEncodeProc encode;
    char* dir_path;              // name.dir
    char* pag_path;              // name.pag
    char* walk_key;              // key of the last record of the walk (gdbm storage)
    int walk_length;
    // What the handle last saw of the .pag file.
    unsigned long long seen_ino;
    long long seen_size;
    long long seen_mtime_sec;
    long seen_mtime_nsec;
    // Under a lock held across several accesses: the file was checked once
    // since the lock was taken (nobody else can write meanwhile), and a write
    // is still to be stamped, which happens before the exclusive lock goes.
    int fresh;
    int stamp_due;
    // Between _QZ_dbm_db_map(db, 1) and (db, 0) or the last lock's release:
    // the .pag file is read and written through a mapping, also once reopened.
    int mapped;
    // While mapped and written: the file's size when the writes began, the
    // size it was given ahead of gdbm (0: none yet) and the stores since its
    // size was last looked at.
    long long room_from;
    long long room_to;
    int room_tick;
    // The file's state as the room last left it (room_known set): while the
    // handle stays fresh nobody but gdbm and the room change the file, and
    // gdbm does not make it longer while the room is ahead of it, so a store
    // need not look at it again.
    struct stat room_stat;
    int room_known;
    // The handle reads a private copy of the file (one a writer left in need
    // of recovery) until the file changes or the handle may mend it.
    int on_copy;
    // The .pag file as last seen is one gdbm refuses to open, and neither its
    // recovery nor a private recovered copy came of it: the handle fails its
    // accesses until the file changes, rather than recover it again each time.
    int refused;
    // The file beside the .pag file where a store that replaces a record
    // keeps the record's value before (the layer's own, kept open with the
    // handle), and whether the handle looked for one a dead writer left
    // since it last opened the .pag file.
    struct QZ_dbm_undo* undo;
    int stale_records_checked;
    // The file beside it where a store or delete inside a mapped batch keeps
    // the bucket gdbm is to write, as it was (the layer's own, mapped for the
    // batch).
    struct QZ_dbm_bucket* bucket;
    // The file system could not reserve the room of a mapped batch, which
    // goes on without the mapping; a failed write was logged, which is not
    // logged again until a write succeeds.
    int unmapped;
    int failure_said;
    // Until then (a monotonic time in ms) the disk has plenty of room.
    long long roomy_until;
    // The links the .pag file had as last seen: a file renamed over or
    // removed from its name loses one.
    long long seen_nlink;
    // The state of the .pag file its descriptor gave at this access's check
    // (checked set), for the store that follows under the same lock.
    struct stat checked_stat;
    int checked;
    // A store under way marked in gdbm's header (end_marked), and the file's
    // length once the store took the mark away (length_unmarked, -1: not known),
    // for its stamp.
    int end_marked;
    long long length_unmarked;
    // The error (ENOSPC, EDQUOT) of a disk that had no room for the recovery
    // this writer's open of the file needed (0: none): a write gdbm then
    // refuses, the file not recovered, fails with it.
    int unrecovered;
    // Reads under a shared lock go through gdbm's mapping of the file, kept
    // across locks while every check finds the file as last seen
    // (read_mapped), once that many reads in a row found it so.
    int read_mapped;
    int reads_unchanged;
} QZ_dbm_db;

// Opens (flags O_CREAT: creates) the database name in directory dir. null with
// errno set when it cannot be opened.
QZ_dbm_db* _QZ_dbm_db_open(const char* dir, const char* name, int flags, int mode,
                           QZdbmDecodeProc decode, QZdbmEncodeProc encode);
void _QZ_dbm_db_close(QZ_dbm_db* db);

// The record under the key, decoded, or null (absent, or an error: see
// _QZ_dbm_db_error).
void* _QZ_dbm_db_get(QZ_dbm_db* db, const void* key, int keylength);
// Encodes and stores the record under the key, replacing; 0, or -1.
int _QZ_dbm_db_store(QZ_dbm_db* db, const void* key, int keylength, void* record);
// Removes the key; 0 also when it was absent; -1 on a failed write.
int _QZ_dbm_db_delete(QZ_dbm_db* db, const void* key, int keylength);
// The next record of a walk over all keys, null at the end (first_get is then
// set again). The walk starts at the first key when first_get is set.
void* _QZ_dbm_db_getnext(QZ_dbm_db* db);
// Every record, decoded and linked through its first member (a next pointer),
// in walk order; null when empty.
void* _QZ_dbm_db_getlist(QZ_dbm_db* db);
// Copies every record of from into to (raw, no decoding); 0, or -1.
int _QZ_dbm_db_copy(QZ_dbm_db* from, QZ_dbm_db* to);

// Keeps up to pages pages of 8 KiB in memory until stop_buffering.
void _QZ_dbm_db_start_buffering(QZ_dbm_db* db, int pages);
void _QZ_dbm_db_stop_buffering(QZ_dbm_db* db);
// Reads and writes through a mapping of the .pag file (on) or through read(2)
// and write(2) (off, the default). Only under a lock the caller holds across
// the accesses: a file emptied under a mapping would end the process. The
// file's contents are the same either way. While written through the mapping
// the file is made longer ahead of gdbm (a hole), and cut back to gdbm's last
// block when the mapping goes; a file a process left longer when it died
// meanwhile is recovered (see above). A file reopened meanwhile (another
// process wrote it before the lock was taken) is mapped again; the mapping
// goes at the latest with the handle's last lock.
void _QZ_dbm_db_map(QZ_dbm_db* db, int on);
// Accesses take no lock of their own from now on: the caller locks.
void _QZ_dbm_db_disable_lock_on_access(QZ_dbm_db* db);

// Exclusive lock for an update (how: 0 waits for it, QZ_DBM_LOCK_SHARED takes a
// shared one). Returns the state to hand to _QZ_unlock_dbm_db (>= 0), or -1.
#define QZ_DBM_LOCK_SHARED 1
int _QZ_lock_dbm_db(QZ_dbm_db* db, int how);
// Restores the state a lock call returned; 0, or -1.
int _QZ_unlock_dbm_db(QZ_dbm_db* db, int state);

// Brings the handle in line with files that were emptied (or removed) behind
// it: reopens the .pag file, creating it afresh when the handle may write.
// Locks held stay held. 0, or -1.
int _QZ_dbm_update_8k(QZ_dbm_db* db);

// The descriptors of the two files (-1 when not open), the I/O-error
// indicator and whether the database is read-only.
int _QZ_dbm_db_dirfno(QZ_dbm_db* db);
int _QZ_dbm_db_pagfno(QZ_dbm_db* db);
int _QZ_dbm_db_error(QZ_dbm_db* db);
void _QZ_dbm_db_clearerr(QZ_dbm_db* db);
int _QZ_dbm_db_rdonly(QZ_dbm_db* db);

// ---- XDR ---------------------------------------------------------------------

// Runs a record through its XDR routine (called as proc(xdrs, &record, 0)) into new
// bytes in *data (free them) and their count in *length; 1, or 0.
int _QZ_encodeit_xdr(void* record, char** data, int* length, xdrproc_t proc);
// Decodes bytes with the routine (called as proc(xdrs, &record, 0) with record
// null, so the routine allocates, or points it at storage of its own); the
// record, or null.
void* _QZ_decodeit_xdr(char* data, int length, xdrproc_t proc);
// A string that may be null: a boolean "present", then the XDR string when it
// is. Decoding gives a new heap string or null; freeing releases it. 1, or 0.
bool_t _QZ_xdr_nullstring(XDR* xdrs, char** string, u_int maxlength);

#ifdef __cplusplus
}
#endif
