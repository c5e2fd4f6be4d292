// Installation and server lookups: where the station keeps its configuration
// and map databases, which management server it uses, and small path helpers.
// Each comes in the plain and the underscore form that different callers use;
// both forms behave the same.
//
// The server is, in order: the environment variable ZRSERVER (at most
// QZ_MAX_SERVER_NAME characters; a longer value is an error), the first word of
// the file "server" in the configuration directory, this host's name. A
// station whose server is another host is a client station.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_MAX_SERVER_NAME 255

// "/usr/QZ/conf" (static text).
const char* _QZconfDirName(void);
const char* _QZDefaultconfDirName(void);

// "/usr/QZ/databases/snmpCollect": where the SNMP collector keeps its data
// files and their description files (static text).
const char* _QZsnmpCollectDirName(void);

// A new text naming the server (free it), or null with errno ENAMETOOLONG
// (ZRSERVER too long) or another error.
char* QZDefaultServerName(void);
char* _QZDefaultServerName(void);

// Nonzero on a client station of another server.
int ZRisClient(void);
int _ZRisClient(void);

// From ZRMODE: 1 when maps are kept per client host ("1"), 0 for the server's
// maps (unset, "0" or anything else).
int QZDefMode(void);
int _QZDefMode(void);

// The directory of the default-map database, and the root of the map
// databases: /usr/QZ/databases/maps, or on a client station in per-host mode
// /usr/QZ/databases/maps.<this host>. Static texts.
const char* QZdefmapDirName(void);
const char* _QZmapdbDirName(void);

// Appends "/" and component to path (no second slash when path ends in one);
// a null or empty component adds nothing. Returns path.
char* QZConcatPath(char* path, const char* component);
char* _QZConcatPath(char* path, const char* component);

// Makes the directory (parents != 0: and its missing parents) with mode.
// 1 when made, 0 when it existed, -1 with errno on failure.
int QZMakeDir(const char* path, int mode, int parents);
int _QZMakeDir(const char* path, int mode, int parents);

#ifdef __cplusplus
}
#endif
