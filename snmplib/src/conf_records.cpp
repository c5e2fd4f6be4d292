// Configuration records: ownership, XDR form, names of the text file and of
// the database, the control record's packing and the default community.
#include <rpc/rpc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conf_private.h"
#include "qzdbm.h"
#include "qzlookup.h"
#include "qzsnmp_conf.h"

// ---- ownership --------------------------------------------------------------------

int _QZsnmpConfAllocConfEntry(QZsnmpConfEntry** out) {
    *out = static_cast<QZsnmpConfEntry*>(calloc(1, sizeof(QZsnmpConfEntry)));
    if (!*out) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    return 0;
}

// The status code can be dropped because a failure leaves e null and QZsnmpErrno set. The caller
// owns the zeroed entry and gives it back with QZsnmpConfFreeEntry.
QZsnmpConfEntry* QZsnmpConfAllocEntry() {
    QZsnmpConfEntry* e = nullptr;
    _QZsnmpConfAllocConfEntry(&e);
    return e;
}

// Makes a list node of either kind. A null entry is replaced by a fresh zeroed one, so a node that
// comes back has a non-null confEntry. The node takes entry over on success; on failure it still
// belongs to the caller, which is why copyNode frees its copy there.
template <class Node>
static int allocNode(Node** out, QZsnmpConfEntry* entry) {
    *out = static_cast<Node*>(calloc(1, sizeof(Node)));
    if (!*out) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    if (!entry && _QZsnmpConfAllocConfEntry(&entry) < 0) {
        free(*out);
        *out = nullptr;
        return -1;
    }
    (*out)->confEntry = entry;
    return 0;
}

int _QZsnmpConfAllocWcEntry(QZsnmpConfWcList** out, QZsnmpConfEntry* entry) { return allocNode(out, entry); }
int _QZsnmpConfAllocColEntry(QZsnmpConfColList** out, QZsnmpConfEntry* entry) { return allocNode(out, entry); }

QZsnmpConfWcList* QZsnmpConfAllocWcList(QZsnmpConfEntry* entry) {
    QZsnmpConfWcList* n = nullptr;
    _QZsnmpConfAllocWcEntry(&n, entry);
    return n;
}

QZsnmpConfColList* QZsnmpConfAllocColList(QZsnmpConfEntry* entry) {
    QZsnmpConfColList* n = nullptr;
    _QZsnmpConfAllocColEntry(&n, entry);
    return n;
}

// The four strings and the record must be separate heap blocks. An entry that points at literals
// or a static buffer, such as the one defaultCe builds, must not come here. Null is accepted, and
// several failure paths rely on that.
void _QZsnmpConfFreeConfEntry(QZsnmpConfEntry* entry) {
    if (!entry) return;
    free(entry->name);
    free(entry->community);
    free(entry->setCommunity);
    free(entry->proxy);
    free(entry);
}
void QZsnmpConfFreeEntry(QZsnmpConfEntry* entry) { _QZsnmpConfFreeConfEntry(entry); }

// Takes the node and its entry but not the nodes behind it, so next has to be saved or relinked
// first, as the list functions and deleteEntry do.
void _QZsnmpConfFreeWcEntry(QZsnmpConfWcList* node) {
    if (!node) return;
    _QZsnmpConfFreeConfEntry(node->confEntry);
    free(node);
}
void _QZsnmpConfFreeColEntry(QZsnmpConfColList* node) {
    if (!node) return;
    _QZsnmpConfFreeConfEntry(node->confEntry);
    free(node);
}

void _QZsnmpConfFreeWcConfList(QZsnmpConfWcList* list) {
    while (list) {
        // Read before the node is freed, since the link lives in the memory being released.
        QZsnmpConfWcList* next = list->next;
        _QZsnmpConfFreeWcEntry(list);
        list = next;
    }
}
void _QZsnmpConfFreeColConfList(QZsnmpConfColList* list) {
    while (list) {
        QZsnmpConfColList* next = list->next;
        _QZsnmpConfFreeColEntry(list);
        list = next;
    }
}
void QZsnmpConfFreeWcList(QZsnmpConfWcList* list) { _QZsnmpConfFreeWcConfList(list); }
void QZsnmpConfFreeColList(QZsnmpConfColList* list) { _QZsnmpConfFreeColConfList(list); }

void _QZsnmpConfFreeDestData(QZsnmpConfDest* dest) {
    if (!dest) return;
    _QZsnmpConfFreeConfEntry(dest->confEntry);
    free(dest);
}
void QZsnmpConfFreeDest(QZsnmpConfDest* dest) { _QZsnmpConfFreeDestData(dest); }

// A null source is a success with a null result, so false means that memory ran out.
static bool dupField(char** to, const char* from) {
    if (!from) {
        *to = nullptr;
        return true;
    }
    *to = strdup(from);
    return *to != nullptr;
}

// A name passed in replaces the entry's own in the copy. A null entry gives null without an error
// code, so a caller has to tell that from a failure by what it passed in, as copyNode does.
QZsnmpConfEntry* _QZsnmpConfCopyConfEntry(const QZsnmpConfEntry* entry, const char* name) {
    if (!entry) return nullptr;
    QZsnmpConfEntry* c = static_cast<QZsnmpConfEntry*>(malloc(sizeof(QZsnmpConfEntry)));
    if (!c) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    *c = *entry;
    // The struct assignment has brought the source's pointers along. They are cleared before the
    // first strdup so that a failure halfway frees the strings copied so far and not those of the
    // source.
    c->name = c->community = c->setCommunity = c->proxy = nullptr;
    if (!dupField(&c->name, name ? name : entry->name) || !dupField(&c->community, entry->community) ||
        !dupField(&c->setCommunity, entry->setCommunity) || !dupField(&c->proxy, entry->proxy)) {
        _QZsnmpConfFreeConfEntry(c);
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    return c;
}

QZsnmpConfEntry* QZsnmpConfCopyEntry(const QZsnmpConfEntry* entry) { return _QZsnmpConfCopyConfEntry(entry, nullptr); }

// The copy's next stays null from calloc until copyList links it. A node without an entry comes
// out with a zeroed one, made by allocNode.
template <class Node>
static Node* copyNode(const Node* node) {
    if (!node) return nullptr;
    QZsnmpConfEntry* e = _QZsnmpConfCopyConfEntry(node->confEntry, nullptr);
    if (node->confEntry && !e) return nullptr;
    Node* n = nullptr;
    if (allocNode(&n, e) < 0) {
        // allocNode takes nothing over when it fails, so the copied entry is released here.
        _QZsnmpConfFreeConfEntry(e);
        return nullptr;
    }
    return n;
}

QZsnmpConfWcList* copyWc(const QZsnmpConfWcList* node) { return copyNode(node); }
QZsnmpConfColList* copyCol(const QZsnmpConfColList* node) { return copyNode(node); }

// tail points at the link to fill next: head at first, then the last node's next, which keeps the
// order without a special case for the first node. An empty list also copies to null; a failed
// copy differs by having set QZsnmpErrno.
template <class Node>
static Node* copyList(const Node* list, void (*freeList)(Node*)) {
    Node* head = nullptr;
    Node** tail = &head;
    for (; list; list = list->next) {
        Node* n = copyNode(list);
        if (!n) {
            freeList(head);
            return nullptr;
        }
        *tail = n;
        tail = &n->next;
    }
    return head;
}

QZsnmpConfWcList* _QZsnmpConfCopyWcList(const QZsnmpConfWcList* list) {
    return copyList(list, _QZsnmpConfFreeWcConfList);
}
QZsnmpConfColList* _QZsnmpConfCopyColList(const QZsnmpConfColList* list) {
    return copyList(list, _QZsnmpConfFreeColConfList);
}

// Unlike dupField, null text becomes an allocated empty string, so a null result means that the
// allocation failed.
char* _QZsnmpConfCopyStr(const char* text) {
    size_t len = text ? strlen(text) : 0;
    char* c = static_cast<char*>(malloc(len + 1));
    if (!c) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    // memcpy must not be given a null pointer, even for zero bytes.
    if (text) memcpy(c, text, len);
    c[len] = '\0';
    return c;
}

// ---- XDR ----------------------------------------------------------------------------

namespace {

const u_int kStringMax = 2048;
// Written in front of each entry. On reading, entryBody takes 0 and 1 and refuses 2 and above.
const u_int kEntryVersion = 1;
const u_int kListVersion = 1;
const u_int kDestVersion = 0;

// The pointers are cleared as well, so a second pass finds nulls, for which free does nothing.
void freeEntryStrings(QZsnmpConfEntry* e) {
    free(e->name);
    free(e->community);
    free(e->setCommunity);
    free(e->proxy);
    e->name = e->community = e->setCommunity = e->proxy = nullptr;
}

// The entry record into/out of an entry that exists.
bool_t entryBody(XDR* xdrs, QZsnmpConfEntry* e) {
    // The same calls run in both directions: encoding sends version out as 1, decoding overwrites
    // it with the stored number. The order of the fields below is the stored format, so adding,
    // dropping or moving one needs a new version number and a branch that still reads the old
    // layout.
    u_int version = kEntryVersion;
    if (!xdr_u_int(xdrs, &version)) return FALSE;
    if (xdrs->x_op == XDR_DECODE && version >= 2) {
        QZsnmpErrno = QZSNMPERR_CONF_VERSION;
        return FALSE;
    }
    // xdr_u_short needs the address of a u_short, so the port goes through a local one. On
    // encoding the assignment afterwards just puts the same value back.
    u_short port = e->remotePort;
    if (!_QZ_xdr_nullstring(xdrs, &e->name, kStringMax) || !_QZ_xdr_nullstring(xdrs, &e->community, kStringMax) ||
        !_QZ_xdr_nullstring(xdrs, &e->setCommunity, kStringMax) ||
        !_QZ_xdr_nullstring(xdrs, &e->proxy, kStringMax) || !xdr_int(xdrs, &e->timeout) ||
        !xdr_int(xdrs, &e->retry) || !xdr_int(xdrs, &e->pollInterval) || !xdr_u_short(xdrs, &port))
        return FALSE;
    e->remotePort = port;
    if (version == 0) {
        // Records of the first version end here; the polling and discovery
        // settings take their defaults.
        _QZsnmpConfPollDefaults(e);
        return TRUE;
    }
    return xdr_int(xdrs, &e->nodeDownInterval) && xdr_int(xdrs, &e->discoveryPoll) &&
           xdr_int(xdrs, &e->useAutoAdjust) && xdr_int(xdrs, &e->fixedInterval) &&
           xdr_int(xdrs, &e->confInterval) && xdr_int(xdrs, &e->routeEntries) &&
           xdr_int(xdrs, &e->discoverManage);
}

// Allocates on decoding into nothing, frees on XDR_FREE; failures leave code
// 26 unless the body set a more precise one.
bool_t entryRecord(XDR* xdrs, QZsnmpConfEntry** pe, int failCode) {
    if (!pe) {
        QZsnmpErrno = failCode;
        return FALSE;
    }
    // Releasing does not touch the stream. The pointer is cleared, so repeating the operation does
    // nothing.
    if (xdrs->x_op == XDR_FREE) {
        if (*pe) {
            freeEntryStrings(*pe);
            free(*pe);
            *pe = nullptr;
        }
        return TRUE;
    }
    // An entry supplied by the caller is decoded in place. A new one comes from calloc, so its
    // string pointers are null and it can be released even if decoding stops halfway.
    if (!*pe) {
        if (xdrs->x_op != XDR_DECODE) {
            QZsnmpErrno = failCode;
            return FALSE;
        }
        *pe = static_cast<QZsnmpConfEntry*>(calloc(1, sizeof(QZsnmpConfEntry)));
        if (!*pe) {
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return FALSE;
        }
    }
    // Zeroed so that a code set by the body can be told from one left over from earlier; success
    // puts the earlier code back.
    int before = QZsnmpErrno;
    QZsnmpErrno = 0;
    if (!entryBody(xdrs, *pe)) {
        if (QZsnmpErrno == 0) QZsnmpErrno = failCode;
        // The partly filled entry stays in *pe and still belongs to the caller, who can release it
        // with XDR_FREE.
        return FALSE;
    }
    QZsnmpErrno = before;
    return TRUE;
}

// One record holds one node: the node's version, then the entry with a version of its own. next is
// not stored, because the order of a list comes from the position keys in the database; a newly
// allocated node has it null.
template <class Node>
bool_t listRecord(XDR* xdrs, Node** pn) {
    if (!pn) {
        QZsnmpErrno = QZSNMPERR_CONF_CORRUPT;
        return FALSE;
    }
    if (xdrs->x_op == XDR_FREE) {
        if (*pn) {
            // The entry goes first, since the pointer to it lives in the node freed next.
            entryRecord(xdrs, &(*pn)->confEntry, QZSNMPERR_CONF_CORRUPT);
            free(*pn);
            *pn = nullptr;
        }
        return TRUE;
    }
    if (!*pn) {
        if (xdrs->x_op != XDR_DECODE) {
            QZsnmpErrno = QZSNMPERR_CONF_CORRUPT;
            return FALSE;
        }
        *pn = static_cast<Node*>(calloc(1, sizeof(Node)));
        if (!*pn) {
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return FALSE;
        }
    }
    u_int version = kListVersion;
    if (!xdr_u_int(xdrs, &version)) {
        QZsnmpErrno = QZSNMPERR_CONF_CORRUPT;
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE && version >= 2) {
        QZsnmpErrno = QZSNMPERR_CONF_VERSION;
        return FALSE;
    }
    return entryRecord(xdrs, &(*pn)->confEntry, QZSNMPERR_CONF_CORRUPT);
}

}  // namespace

bool_t xdr_confEntry(XDR* xdrs, QZsnmpConfEntry** entry) {
    return entryRecord(xdrs, entry, QZSNMPERR_CONF_CORRUPT);
}

bool_t xdr_WcConfListEntry(XDR* xdrs, QZsnmpConfWcList** node) { return listRecord(xdrs, node); }
bool_t xdr_ColConfListEntry(XDR* xdrs, QZsnmpConfColList** node) { return listRecord(xdrs, node); }

// Works like listRecord, but with the cache's error codes and a stricter version rule: a record of
// another version is refused, not converted.
bool_t xdr_destData(XDR* xdrs, QZsnmpConfDest** pd) {
    if (!pd) {
        QZsnmpErrno = QZSNMPERR_CACHE_CORRUPT;
        return FALSE;
    }
    if (xdrs->x_op == XDR_FREE) {
        if (*pd) {
            entryRecord(xdrs, &(*pd)->confEntry, QZSNMPERR_CACHE_CORRUPT);
            free(*pd);
            *pd = nullptr;
        }
        return TRUE;
    }
    if (!*pd) {
        if (xdrs->x_op != XDR_DECODE) {
            QZsnmpErrno = QZSNMPERR_CACHE_CORRUPT;
            return FALSE;
        }
        *pd = static_cast<QZsnmpConfDest*>(calloc(1, sizeof(QZsnmpConfDest)));
        if (!*pd) {
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return FALSE;
        }
    }
    QZsnmpConfDest* d = *pd;
    u_int version = kDestVersion;
    if (!xdr_u_int(xdrs, &version)) {
        QZsnmpErrno = QZSNMPERR_CACHE_CORRUPT;
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE && version != kDestVersion) {
        QZsnmpErrno = QZSNMPERR_CACHE_VERSION;
        return FALSE;
    }
    // The address time as an unsigned 32-bit count of seconds: good until 2106.
    u_int age = static_cast<u_int>(d->ipAddrAge);
    u_int addr = d->ipAddr;
    if (!entryRecord(xdrs, &d->confEntry, QZSNMPERR_CACHE_CORRUPT) || !xdr_short(xdrs, &d->isProxied) ||
        !xdr_u_int(xdrs, &addr) || !xdr_u_int(xdrs, &age)) {
        QZsnmpErrno = QZSNMPERR_CACHE_CORRUPT;
        return FALSE;
    }
    d->ipAddr = addr;
    d->ipAddrAge = static_cast<time_t>(age);
    return TRUE;
}

// Makes the decode and encode pair of a record type from one XDR procedure, so both directions
// share one field order. The cast is needed because the procedures have typed second parameters.
#define QZSNMP_CODEC(Name, Proc)                                                          \
    void* _QZdecode##Name(char* data, int length) {                                      \
        return _QZ_decodeit_xdr(data, length, reinterpret_cast<xdrproc_t>(Proc));        \
    }                                                                                    \
    int _QZencode##Name(void* record, char** data, int* length) {                        \
        return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(Proc)); \
    }

QZSNMP_CODEC(SNMPconfEntry, xdr_confEntry)
QZSNMP_CODEC(SNMPWcListEntry, xdr_WcConfListEntry)
QZSNMP_CODEC(SNMPColListEntry, xdr_ColConfListEntry)
QZSNMP_CODEC(SNMPdestData, xdr_destData)

// ---- names --------------------------------------------------------------------------

const char* QZsnmpConfFileName() {
    // Settled by the first call that succeeds and kept for the life of the process, so later
    // changes to the environment have no effect. If strdup fails, name stays null, the literal at
    // the end is returned and the next call tries again.
    static char* name = nullptr;
    if (name) return name;
    // A set-user-id program must not let its caller point it at another
    // file (secure_getenv gives nothing there), and a name that would not
    // fit the database name is no name at all.
    const char* env = secure_getenv("QZSNMP_CONF_FILE");
    if (env && *env && strlen(env) <= static_cast<size_t>(QZSNMP_CONF_FILE_MAX)) {
        name = strdup(env);
    } else {
        char path[1024];
        snprintf(path, sizeof path, "%s", _QZconfDirName());
        _QZConcatPath(path, "qzsnmp.conf");
        name = strdup(path);
    }
    return name ? name : "/usr/QZ/conf/qzsnmp.conf";
}

// Appends "_db" to the text file's name: /usr/QZ/conf/qzsnmp.conf gives
// /usr/QZ/conf/qzsnmp.conf_db. The result is a static buffer that the next call writes again, so
// it must not be freed.
const char* _QZsnmpConfGetDefDbName() {
    static char _QZsnmpDbName[1024];
    snprintf(_QZsnmpDbName, sizeof _QZsnmpDbName, "%s_db", QZsnmpConfFileName());
    return _QZsnmpDbName;
}

// The name of the current open database wins if it has one. The caller does not own the result in
// either case.
const char* QZsnmpConfDbName() {
    QZsnmpDB* db = _QZsnmpConfCurrentDb();
    return db && db->dbname ? db->dbname : _QZsnmpConfGetDefDbName();
}

const char* _QZsnmpDefaultCommunity() {
    static char community[256];
    static bool loaded = false;
    if (loaded) return community;
    // Set before the file is tried, so a missing file is not looked for again and the answer stays
    // the same for the whole process.
    loaded = true;
    strcpy(community, "tavern");
    FILE* f = fopen(QZSNMP_DEFAULT_COMMUNITY_FILE, "re");
    if (!f) return community;
    // Larger than the 255 characters accepted below, so that an overlong value shows its length. A
    // line of 300 characters arrives whole and is refused; a 256-byte buffer would cut it to 255
    // and the cut value would pass.
    char line[512];
    if (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        size_t len = strlen(line);
        // A value the configuration could not hold (too long, or with the
        // text file's separator) is no setting: the built-in one stays.
        if (len > 0 && len <= 255 && !strchr(line, ':')) memcpy(community, line, len + 1);
    }
    fclose(f);
    return community;
}

// ---- control record -------------------------------------------------------------------

QZsnmpConfEntry* confCntlToConfEntry(const QZsnmpConfCntl* cntl) {
    // The control record is carried in an ordinary entry, which _QZupdateConfCntl reads from
    // position -1 of the wildcard database. A null cntl gives the zeroed entry.
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    if (!e || !cntl) return e;
    e->retry = cntl->ipAddrAge;
    // cacheFlags takes the low byte and compatFlags the one above: 2 and 2 give 2 * 256 + 2 = 514.
    e->timeout = cntl->compatFlags * 256 + cntl->cacheFlags;
    return e;
}

void _QZconfEntrytoConfCntl(const QZsnmpConfEntry* entry, QZsnmpConfCntl* cntl) {
    if (!cntl) return;
    if (!entry) {
        // In seconds, twelve hours: the age at which _QZsnmpUpdateIpAddrs looks an address up
        // again.
        cntl->ipAddrAge = 43200;
        cntl->cacheFlags = 2;
        cntl->compatFlags = 2;
        return;
    }
    cntl->ipAddrAge = entry->retry;
    // Two bits are taken for each flag. From 514, 514 & 3 is 2, and 514 >> 8 is 2, which & 3
    // leaves as 2. A flag above 3 would not survive the round trip.
    cntl->cacheFlags = entry->timeout & 3;
    cntl->compatFlags = (entry->timeout >> 8) & 3;
}
