// Host services of libqz: host lookups that answer for the local host from a
// copy made once per process, a file-tree walk with a limited number of open
// directories, and two aids for post-mortem analysis of a crashed daemon (a
// per-program core-dump directory and a marker record in memory).
#pragma once

#include <ftw.h>  // FTW_F 0, FTW_D 1, FTW_DNR 2, FTW_NS 3: the type codes of P_ftw
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

// ---- host lookups ----------------------------------------------------------
// The lookups and the resolver's results are process-wide: one thread at a time.

// The local host's entry when Name is exactly its official name, otherwise the
// resolver's answer; null for a null or unknown name.
struct hostent* gethostbyname_new(const char* Name);

// null at once when addr is null, or len is not 0 and the address's first byte
// is 0; the local host's entry when len, type and the address are its first
// address's; otherwise the resolver's answer.
struct hostent* gethostbyaddr_new(const void* addr, socklen_t len, int type);

// The official name of a host given by name or as a dotted IPv4 address, or
// null when it is unknown. The text belongs to the resolver or the local host
// entry: do not free it, copy it before the next lookup.
char* qzgethost(const char* name);

// ---- file-tree walk --------------------------------------------------------

// Walks the tree at path, calling fn for every name in it with its status (one
// record shared by the whole walk, valid during the call) and FTW_F, FTW_D
// (before the directory's contents), FTW_DNR or FTW_NS. At most depth
// directories are open at once (below 1 counts as 1; above the process's limit
// of open files fails with EINVAL). Returns 0 when the whole tree was walked,
// the first non-zero value fn returned, or -1 with errno set.
int P_ftw(const char* path, int (*fn)(const char*, const struct stat*, int), int depth);

// ---- core-dump directory and program stamp ---------------------------------

// Makes the process's working directory /usr/QZ/PD/cores/<dir>, creating what
// is missing (mode 01733: any user's daemon can write its core there, nobody
// can list or replace another's). 0 on success, else the failing step with the
// working directory left at "/": 1 dir is null, 2 /usr/QZ, 3 PD, 4 cores,
// 5 dir cannot be entered.
int zrd_SetCoreDirectory(const char* dir);

// Asks for complete core dumps of the process (its shared memory included).
void zrd_SetFullCoreDump();

// A marker record that a program keeps in static memory, so that a core dump
// can be searched for "ERRNOPTR" to find errno and the program's build text.
struct ZrdProgramTimestamp {
    char errno_eyecatcher[8];  // "ERRNOPTR", no NUL
    int* perrno;
    char data[200];            // NUL-padded; a 200-character text fills it without one
};

// Fills t (when not null) with the marker, errno's address and name.
void zrdSetProgramTimestamp(ZrdProgramTimestamp* t, const char* name);
