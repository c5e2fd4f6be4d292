// The SNMP configuration database: per-node communities, proxy, port,
// time-out, retries and polling settings, given for single nodes, wildcard
// address ranges, collections and once as a default. It is a directory of
// four dbm databases of XDR records (node, wildcard, collection, destination
// cache) with a colon-separated text form, qzsnmp.conf.
//
// Every call reports failure through QZsnmpErrno (qzsnmp_errno.h). Records a
// call returns belong to the caller (free them with the matching free call);
// records handed to a call stay the caller's.
//
// Files that hold communities are 0660 (the text file 0640), group "qz", in a
// 02770 directory: the station's operators share them, nobody else reads them.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "qzsnmp_errno.h"
#include "qzsnmp_types.h"

struct QZ_dbm_db;
struct QZwObjectIdList;

// ---- records ------------------------------------------------------------------

// One configuration entry. Unset (taken from the next matching source on
// resolution): strings null, numbers -1, remotePort 0xFFFF.
typedef struct SNMPconfentry {
    char* name;           // node key, wildcard pattern, collection or "*.*.*.*"
    char* community;
    char* setCommunity;
    char* proxy;          // "*": the node is reached directly
    int timeout;          // tenths of a second
    int retry;
    int pollInterval;
    uint16_t remotePort;  // network byte order
    int nodeDownInterval;
    int discoveryPoll;
    int useAutoAdjust;
    int fixedInterval;
    int confInterval;
    int routeEntries;
    int discoverManage;
} QZsnmpConfEntry;

constexpr int QZSNMP_UNSET = -1;
constexpr uint16_t QZSNMP_UNSET_PORT = 0xFFFF;
#define QZSNMP_DEFAULT_NAME "*.*.*.*"
#define QZSNMP_NO_PROXY "*"

// A resolved destination; also the record of the cache database.
typedef struct SNMPconfdest {
    QZsnmpConfEntry* confEntry;  // owned; its name is the cache key
    short isProxied;
    uint32_t ipAddr;             // network byte order
    time_t ipAddrAge;            // when ipAddr was last resolved
} QZsnmpConfDest;

typedef struct SNMPconfwclist {
    struct SNMPconfwclist* next;
    QZsnmpConfEntry* confEntry;  // owned
} QZsnmpConfWcList;

typedef struct SNMPconfcollist {
    struct SNMPconfcollist* next;
    QZsnmpConfEntry* confEntry;  // owned
} QZsnmpConfColList;

typedef int cacheFlags_t;  // 0 off, 1 destinations only, 2 on
typedef int compat3_2_t;   // 0 no text mirror, 1 3.2 entries only, 2 all

typedef struct SNMPconfCntl {
    int ipAddrAge;           // seconds a cached address is kept
    cacheFlags_t cacheFlags;
    compat3_2_t compatFlags;
} QZsnmpConfCntl;

typedef int openFlags_t;
typedef int resolveFlags_t;
typedef int keyFlags_t;
typedef int nextFlags_t;
typedef int exportFlags_t;
typedef int importFlags_t;
typedef int printFlags_t;

// Open flags.
enum : int {
    QZSNMP_CONF_READ = 0,
    QZSNMP_CONF_WRITE = 1,
    QZSNMP_CONF_TRUNCATE = 2,  // writing, and the databases emptied on opening
    QZSNMP_CONF_CREATE = 4,
    QZSNMP_CONF_NOCOL = 8,     // a missing collection database is tolerated; no temporary database
};

// Resolve flags.
enum : int {
    QZSNMP_RESOLVE_TOLERANT = 1,  // go on past unreadable sources
    QZSNMP_RESOLVE_NOCACHE = 2,   // do not read the cache (the result is still cached)
};

// Import, export and print flags.
enum : int {
    QZSNMP_IMPORT_WC_ONLY = 1,
    QZSNMP_IMPORT_CHECK_ONLY = 2,
    QZSNMP_EXPORT_WC_ONLY = 1,
    QZSNMP_EXPORT_COMPAT32 = 2,
    QZSNMP_EXPORT_VERBOSE = 4,
    QZSNMP_EXPORT_MIRROR = 8,
    QZSNMP_PRINT_TERSE = 1,
    QZSNMP_PRINT_VERBOSE = 2,
};

// The open database of the process (library-private; tests look inside).
typedef struct SNMPdb {
    QZ_dbm_db* nodedb;
    QZ_dbm_db* wilddb;
    QZ_dbm_db* coldb;
    QZ_dbm_db* cachedb;
    char* dbname;
    time_t wcCheckTime;
    time_t ccCheckTime;
    openFlags_t flags;
    QZsnmpConfWcList* wclist;
    QZsnmpConfEntry* globalDef;
    QZsnmpConfCntl confCntl;
    int cacheNotWritable;
    // What the station adds: the identity of the wildcard file at the last
    // look (a replaced file counts as changed whatever its time), and, for a
    // temporary database whose files are already removed, the descriptors
    // that keep them (-1 otherwise), in the order node, wildcard, collection,
    // cache.
    unsigned long long wcSeenIno;
    unsigned long long ccSeenIno;
    int keptFd[4];
} QZsnmpDB;

// ---- ownership ----------------------------------------------------------------

QZsnmpConfEntry* QZsnmpConfAllocEntry();
QZsnmpConfWcList* QZsnmpConfAllocWcList(QZsnmpConfEntry* entry);
QZsnmpConfColList* QZsnmpConfAllocColList(QZsnmpConfEntry* entry);
void QZsnmpConfFreeEntry(QZsnmpConfEntry* entry);
void QZsnmpConfFreeWcList(QZsnmpConfWcList* list);
void QZsnmpConfFreeColList(QZsnmpConfColList* list);
void QZsnmpConfFreeDest(QZsnmpConfDest* dest);
QZsnmpConfEntry* QZsnmpConfCopyEntry(const QZsnmpConfEntry* entry);

int _QZsnmpConfAllocConfEntry(QZsnmpConfEntry** out);
int _QZsnmpConfAllocWcEntry(QZsnmpConfWcList** out, QZsnmpConfEntry* entry);
int _QZsnmpConfAllocColEntry(QZsnmpConfColList** out, QZsnmpConfEntry* entry);
void _QZsnmpConfFreeConfEntry(QZsnmpConfEntry* entry);
void _QZsnmpConfFreeWcEntry(QZsnmpConfWcList* node);
void _QZsnmpConfFreeColEntry(QZsnmpConfColList* node);
void _QZsnmpConfFreeDestData(QZsnmpConfDest* dest);
void _QZsnmpConfFreeWcConfList(QZsnmpConfWcList* list);
void _QZsnmpConfFreeColConfList(QZsnmpConfColList* list);
QZsnmpConfEntry* _QZsnmpConfCopyConfEntry(const QZsnmpConfEntry* entry, const char* name);
QZsnmpConfWcList* copyWc(const QZsnmpConfWcList* node);
QZsnmpConfColList* copyCol(const QZsnmpConfColList* node);
QZsnmpConfWcList* _QZsnmpConfCopyWcList(const QZsnmpConfWcList* list);
QZsnmpConfColList* _QZsnmpConfCopyColList(const QZsnmpConfColList* list);
char* _QZsnmpConfCopyStr(const char* text);

// ---- XDR ----------------------------------------------------------------------

bool_t xdr_confEntry(XDR* xdrs, QZsnmpConfEntry** entry);
bool_t xdr_destData(XDR* xdrs, QZsnmpConfDest** dest);
bool_t xdr_WcConfListEntry(XDR* xdrs, QZsnmpConfWcList** node);
bool_t xdr_ColConfListEntry(XDR* xdrs, QZsnmpConfColList** node);

void* _QZdecodeSNMPconfEntry(char* data, int length);
int _QZencodeSNMPconfEntry(void* record, char** data, int* length);
void* _QZdecodeSNMPWcListEntry(char* data, int length);
int _QZencodeSNMPWcListEntry(void* record, char** data, int* length);
void* _QZdecodeSNMPColListEntry(char* data, int length);
int _QZencodeSNMPColListEntry(void* record, char** data, int* length);
void* _QZdecodeSNMPdestData(char* data, int length);
int _QZencodeSNMPdestData(void* record, char** data, int* length);

// ---- names --------------------------------------------------------------------

// The text file: QZSNMP_CONF_FILE (ignored in set-user-id programs and when
// longer than QZSNMP_CONF_FILE_MAX), else /usr/QZ/conf/qzsnmp.conf. Fixed at
// the first call.
constexpr int QZSNMP_CONF_FILE_MAX = 1000;
const char* QZsnmpConfFileName();
const char* _QZsnmpConfGetDefDbName();
const char* QZsnmpConfDbName();

// The installation setting that holds the community used when no entry names
// one (first line of the file; "tavern" when it is absent or unusable).
#define QZSNMP_DEFAULT_COMMUNITY_FILE "/usr/QZ/conf/qzsnmp.community"
const char* _QZsnmpDefaultCommunity();

QZsnmpConfEntry* confCntlToConfEntry(const QZsnmpConfCntl* cntl);
void _QZconfEntrytoConfCntl(const QZsnmpConfEntry* entry, QZsnmpConfCntl* cntl);

// ---- opening and closing ------------------------------------------------------

int QZsnmpConfOpen(openFlags_t flags);
void QZsnmpConfClose();
QZsnmpDB* _QZsnmpConfOpenDb(const char* name, openFlags_t flags);
void _QZsnmpConfCloseDb(QZsnmpDB* db);
void _QZsnmpFreeSnmpDb(QZsnmpDB* db);
QZsnmpDB* _QZsnmpConfOpenTmpDb(const char* fileName, const char* dbName, openFlags_t flags);
int _compareOpenFlags(openFlags_t requested, openFlags_t current);
// The process's open database, or null.
QZsnmpDB* _QZsnmpConfCurrentDb();

// ---- public calls -------------------------------------------------------------

QZsnmpConfEntry* QZsnmpConfReadEntry(const char* key);
QZsnmpConfEntry* QZsnmpConfReadNextEntry(nextFlags_t flag);
QZsnmpConfDest* QZsnmpConfReadNextDest(nextFlags_t flag);
int QZsnmpConfCreateEntry(const QZsnmpConfEntry* entry);
int QZsnmpConfStoreEntry(const QZsnmpConfEntry* entry);
int QZsnmpConfDeleteEntry(const char* key);
QZsnmpConfEntry* QZsnmpConfReadDefault();
int QZsnmpConfStoreDefault(const QZsnmpConfEntry* entry);
QZsnmpConfDest* QZsnmpConfResolveDest(const char* key, resolveFlags_t flags);
QZsnmpConfWcList* QZsnmpConfReadWcList();
QZsnmpConfColList* QZsnmpConfReadColList();
int QZsnmpConfStoreWcList(const QZsnmpConfWcList* list);
int QZsnmpConfStoreColList(const QZsnmpConfColList* list);
int QZsnmpConfDeleteCache();
int QZsnmpConfDeleteNodedb();
int QZsnmpConfDeleteWilddb();
int QZsnmpConfDeleteColldb();
QZsnmpConfCntl* QZsnmpConfReadCntl();
int QZsnmpConfStoreCntl(const QZsnmpConfCntl* cntl);

int QZsnmpIsWild(const char* name);
int QZsnmpIsValidWild(const char* pattern);
int QZsnmpMatchWild(const char* pattern, uint32_t addr);
int QZsnmpIsValidCol(const char* name);
int QZsnmpMatchCol(const char* collection, const char* key, const char* addrText);

// ---- collections ----------------------------------------------------------------
//
// Collections are evaluated by the collection service. Until its client
// library is linked in, its two questions go through these hooks; with no hook
// installed no collection exists and no node is a member of any, so collection
// entries never match.
struct QZsnmpCollectionHooks {
    // 1 when a collection of that name exists, 0 when not.
    int (*exists)(const char* name);
    // The candidates that are members of the collection (a new list, count 0
    // when none; freed with QZwDbFreeObjectIdList), or null when the service
    // cannot answer.
    QZwObjectIdList* (*intersect)(const char* name, const QZwObjectIdList* candidates);
};
// Installs the hooks (null removes them). The structure is copied.
void _QZsnmpSetCollectionHooks(const QZsnmpCollectionHooks* hooks);

// ---- import, export, printing -----------------------------------------------------

int QZsnmpConfImportFile(const char* path, importFlags_t flags);
int QZsnmpConfExportFile(const char* path, exportFlags_t flags);
QZsnmpConfEntry* QZsnmpConfParseEntry(const char* line);
void QZsnmpConfPrintEntry(FILE* stream, const QZsnmpConfEntry* entry, printFlags_t flags);
void QZsnmpConfPrintDest(FILE* stream, const QZsnmpConfDest* dest, printFlags_t flags);
void QZsnmpConfPrintCntl(FILE* stream, const QZsnmpConfCntl* cntl);
void printConfFileHeader(FILE* stream, exportFlags_t flags);
// The next logical line of the text file, or null at the end of the input
// and, with QZsnmpErrno set, for a line longer than the reader holds.
char* _QZsnmpConfGetNextLine(FILE* stream);

// ---- validation ---------------------------------------------------------------------

int _QZsnmpConfIsValidNodeEntry(QZsnmpConfEntry* entry, uint32_t addr);
int _QZsnmpConfIsValidWcEntry(QZsnmpConfWcList* node);
int _QZsnmpConfIsValidColEntry(QZsnmpConfColList* node);
int _QZsnmpConfIsValidDfltEntry(QZsnmpConfEntry* entry);
int _QZsnmpConfIsValidEntry(QZsnmpConfEntry* entry);

// ---- storage (library-internal) -------------------------------------------------------

// Canonical key of a target into key (256 bytes) and its address (mode 0:
// names are resolved to their official name; mode 1: names stay). 0, or -1
// with code 38 when the key would exceed 255 characters (key left empty).
constexpr int QZSNMP_KEY_SIZE = 256;
int _QZsnmpConfGetKey(const char* target, char* key, uint32_t* addr, keyFlags_t mode);

int _QZsnmpConfStoreEntry(QZsnmpDB* db, QZsnmpConfEntry* entry, const char* key, uint32_t addr);
QZsnmpConfEntry* _QZsnmpConfReadConf(QZsnmpDB* db, const char* key);
int _QZsnmpConfDeleteConfEntry(QZsnmpDB* db, const char* key);
QZsnmpConfWcList* wcConfListEntryGet(QZsnmpDB* db, int position);
QZsnmpConfColList* colConfListEntryGet(QZsnmpDB* db, int position);
int _QZsnmpConfStoreWcEntry(QZsnmpDB* db, QZsnmpConfWcList* node, int position);
int _QZsnmpConfStoreColEntry(QZsnmpDB* db, QZsnmpConfColList* node, int position);
QZsnmpConfWcList* _QZsnmpWcGetList(QZsnmpDB* db);
QZsnmpConfColList* _QZsnmpColGetList(QZsnmpDB* db);
int _QZsnmpConfReadWcConf(QZsnmpDB* db, const char* name);
int _QZsnmpConfStoreWcList(QZsnmpDB* db, QZsnmpConfWcList* list);
int _QZsnmpConfStoreColList(QZsnmpDB* db, QZsnmpConfColList* list);
int _QZsnmpAddWcEntry(QZsnmpDB* db, QZsnmpConfEntry* entry);
int _QZsnmpAddColEntry(QZsnmpDB* db, QZsnmpConfEntry* entry);
int _QZsnmpConfDeleteWcEntry(QZsnmpDB* db, const char* name);
int _QZsnmpConfDeleteColEntry(QZsnmpDB* db, const char* name);
int dontUseCache(QZsnmpDB* db);
time_t _QZupdateConfCntl(QZsnmpDB* db);
QZsnmpConfDest* _QZsnmpConfReadDestData(QZsnmpDB* db, const char* key);
int _QZsnmpConfStoreDestData(QZsnmpDB* db, QZsnmpConfDest* dest);
int _QZsnmpConfDeleteDestData(QZsnmpDB* db, const char* key);
QZsnmpConfEntry* _QZsnmpConfReadNextConf(QZsnmpDB* db);
QZsnmpConfDest* _QZsnmpConfReadNextDest(QZsnmpDB* db);
QZsnmpConfEntry* _QZsnmpConfReadSpecial(QZsnmpDB* db, int position);
int _QZsnmpConfStoreSpecial(QZsnmpDB* db, QZsnmpConfEntry* entry, int position);
// Empties one database of db (which is one of its four handles) by building
// an empty one aside and renaming it into place; 0 (also for no handle), or -1.
int _QZsnmpTruncateDbm(QZsnmpDB* db, QZ_dbm_db* handle);
int _QZsnmpConfDeleteCache(QZsnmpDB* db);
int _QZsnmpConfDeleteWcList(QZsnmpDB* db);
int _QZsnmpConfDeleteColList(QZsnmpDB* db);
int _QZsnmpConfDeleteWcList2(QZsnmpDB* db);
int _QZsnmpConfDeleteColList2(QZsnmpDB* db);
int _QZsnmpConfDeleteNodeList(QZsnmpDB* db);
void _QZsnmpConfResetDefaults(QZsnmpConfEntry* entry);
QZsnmpConfEntry* _QZsnmpConfReadSysDflts();

// ---- resolution (library-internal) ------------------------------------------------------

QZsnmpConfDest* _QZsnmpConfLookupDestData(QZsnmpDB* db, const char* key, resolveFlags_t flags);
int _QZsnmpUpdateIpAddrs(QZsnmpDB* db, QZsnmpConfDest* dest);
int _QZsnmpConfCheckWilddbDtm(QZsnmpDB* db, time_t checkTime);

// How often (seconds) a process looks whether other processes changed the
// wildcard database or the control record; 10 unless a test shortens it.
void _QZsnmpConfSetCheckInterval(int seconds);
int _QZsnmpConfCheckInterval();
