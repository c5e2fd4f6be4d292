// What the parts of the configuration database share among themselves.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>

#include "qzsnmp_conf.h"

// The group "qz" (found false when it does not exist).
gid_t _QZsnmpConfQzGid(bool& found);
// Gives an open file to the group qz with the mode, as far as the caller may.
void _QZsnmpConfShareFd(int fd, mode_t mode);
// The same for the two files of a database open for writing.
void _QZsnmpConfShareDb(QZ_dbm_db* h);

// Replaces the content of h (one of db's handles) by what fill stores into a
// fresh database (nothing for no fill), under h's lock. 0, or -1 with h as it was.
int _QZsnmpConfReplaceDbm(QZsnmpDB* db, QZ_dbm_db* h, const std::function<int(QZ_dbm_db*)>& fill);

// An import's transaction: the node and wildcard databases are locked and
// copied aside; until the end every change goes to the copies and emptying
// the cache waits. Ending with commit renames the copies into place and
// empties the cache when it was asked to; without, the copies are dropped.
int _QZsnmpConfBeginTxn(QZsnmpDB* db);
int _QZsnmpConfEndTxn(QZsnmpDB* db, bool commit);

// 1 when the wildcard database was modified at or after checkTime, was
// replaced since *seenIno was noted (which is updated), or cannot be examined.
int _QZsnmpConfWilddbChanged(QZsnmpDB* db, time_t checkTime, unsigned long long* seenIno);

// Makes db the process's open database (the temporary database is set
// before it is filled).
void _QZsnmpConfSetCurrentDb(QZsnmpDB* db);

// _QZsnmpConfLookupDestData with the wildcard files looked at now, whatever
// the interval: for a destination that goes into the shared cache, where a
// list older than another process's change would outlive that change.
QZsnmpConfDest* _QZsnmpConfLookupFresh(QZsnmpDB* db, const char* key, resolveFlags_t flags);

// The built-in polling and discovery settings of an entry (the default
// entry's, and those of records written before the entry carried them).
void _QZsnmpConfPollDefaults(QZsnmpConfEntry* entry);
