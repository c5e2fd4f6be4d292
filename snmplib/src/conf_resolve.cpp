// Resolution of a destination: the node's own entry, then the wildcard
// entries, the collection entries, the stored default and the built-in
// default, each source filling only what the earlier ones left unset; the
// proxy decision and the address; the refresh of cached addresses; and the
// in-memory wildcard list kept in line with other processes' changes.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "conf_private.h"
#include "qzdbm.h"
#include "qzhost.h"
#include "qzsnmp_hostaddr.h"
#include "qzutil.h"

namespace {

// Empty counts as unset in a source, so a blank field in one entry lets a later source supply the
// value.
bool unsetStr(const char* s) { return !s || !*s; }

// A target that is already non-null is kept, even if empty. The text is copied, so the result
// stays valid when the source entry is freed. False means that the copy failed.
bool mergeStr(char*& target, const char* source) {
    if (target || unsetStr(source)) return true;
    target = _QZsnmpConfCopyStr(source);
    return target != nullptr;
}

void mergeNum(int& target, int source) {
    if (target == QZSNMP_UNSET && source != QZSNMP_UNSET) target = source;
}

// Called for the sources from strongest to weakest; that order alone gives them their precedence.
// If the node's entry sets retry 5 and a wildcard sets retry 2 and timeout 8, the result is retry
// 5 and timeout 8. A null source is not an error. The name is not merged, as it belongs to the
// destination.
int fillInConfEntry(const QZsnmpConfEntry* s, QZsnmpConfEntry* t) {
    QZsnmpErrno = 0;
    if (!s) return 0;
    if (!mergeStr(t->community, s->community) || !mergeStr(t->proxy, s->proxy) ||
        !mergeStr(t->setCommunity, s->setCommunity))
        return -1;
    mergeNum(t->timeout, s->timeout);
    mergeNum(t->retry, s->retry);
    mergeNum(t->pollInterval, s->pollInterval);
    if (t->remotePort == QZSNMP_UNSET_PORT && s->remotePort != QZSNMP_UNSET_PORT) t->remotePort = s->remotePort;
    mergeNum(t->nodeDownInterval, s->nodeDownInterval);
    mergeNum(t->discoveryPoll, s->discoveryPoll);
    mergeNum(t->useAutoAdjust, s->useAutoAdjust);
    mergeNum(t->fixedInterval, s->fixedInterval);
    mergeNum(t->confInterval, s->confInterval);
    mergeNum(t->routeEntries, s->routeEntries);
    mergeNum(t->discoverManage, s->discoverManage);
    return 0;
}

// Lets the list walks stop once no later match could add anything. It has to test the same fields
// as fillInConfEntry: one merged there but not tested here could stay unset because the walk ended
// early.
bool complete(const QZsnmpConfEntry* e) {
    return e->community && e->setCommunity && e->proxy && e->timeout != QZSNMP_UNSET &&
           e->retry != QZSNMP_UNSET && e->pollInterval != QZSNMP_UNSET && e->remotePort != QZSNMP_UNSET_PORT &&
           e->nodeDownInterval != QZSNMP_UNSET && e->discoveryPoll != QZSNMP_UNSET &&
           e->useAutoAdjust != QZSNMP_UNSET && e->fixedInterval != QZSNMP_UNSET &&
           e->confInterval != QZSNMP_UNSET && e->routeEntries != QZSNMP_UNSET && e->discoverManage != QZSNMP_UNSET;
}

// The merge functions look for the unset markers, not for zero, so the zeros from calloc must be
// replaced before the first merge.
void initDestConfEntry(QZsnmpConfEntry* e) {
    e->name = e->community = e->setCommunity = e->proxy = nullptr;
    e->timeout = e->retry = e->pollInterval = QZSNMP_UNSET;
    e->remotePort = QZSNMP_UNSET_PORT;
    e->nodeDownInterval = e->discoveryPoll = e->useAutoAdjust = e->fixedInterval = e->confInterval =
        e->routeEntries = e->discoverManage = QZSNMP_UNSET;
}

int allocDd(QZsnmpConfDest** out) {
    *out = static_cast<QZsnmpConfDest*>(calloc(1, sizeof(QZsnmpConfDest)));
    if (!*out) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    (*out)->confEntry = static_cast<QZsnmpConfEntry*>(calloc(1, sizeof(QZsnmpConfEntry)));
    if (!(*out)->confEntry) {
        free(*out);
        *out = nullptr;
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    initDestConfEntry((*out)->confEntry);
    return 0;
}

// The built-in default entry, the last source of every resolution; its
// community is the installation's setting.
const QZsnmpConfEntry* defaultCe() {
    // Built on the first call and then shared. Its strings are constants and the static community
    // buffer, with const cast away to fit the struct, so the entry may be copied from but not
    // changed or freed.
    static QZsnmpConfEntry ce{};
    static bool made = false;
    if (!made) {
        made = true;
        ce.name = const_cast<char*>(QZSNMP_DEFAULT_NAME);
        ce.community = const_cast<char*>(_QZsnmpDefaultCommunity());
        ce.setCommunity = const_cast<char*>("");
        ce.proxy = const_cast<char*>(QZSNMP_NO_PROXY);
        // The same numbers stand in _QZsnmpConfResetDefaults and _QZsnmpConfPollDefaults; a
        // default changed here has to be changed there too.
        ce.timeout = 20;
        ce.retry = 3;
        ce.pollInterval = 300;
        // 161 is the standard SNMP port, held in network byte order.
        ce.remotePort = htons(161);
        ce.nodeDownInterval = 604800;
        ce.discoveryPoll = 1;
        ce.useAutoAdjust = 1;
        ce.fixedInterval = 900;
        ce.confInterval = 86400;
        ce.routeEntries = 800;
        ce.discoverManage = 1;
    }
    return &ce;
}

const char* officialName(const struct hostent* h) { return h && h->h_name && *h->h_name ? h->h_name : nullptr; }

// Tries the address text first, then the official name the resolver gives for it. Finding neither
// is a success with *entry null; -1 means that a read failed. The two are told apart by
// QZsnmpErrno, which is why it is zeroed first.
int destDataByIpStr(QZsnmpDB* db, const char* key, QZsnmpConfEntry** entry) {
    QZsnmpErrno = 0;
    *entry = _QZsnmpConfReadConf(db, key);
    if (*entry) return 0;
    if (QZsnmpErrno) return -1;
    uint32_t a = inet_addr(key);
    const char* name = officialName(gethostbyaddr_new(&a, 4, AF_INET));
    if (!name) return 0;
    char copy[QZSNMP_KEY_SIZE];
    // A name this long cannot match a stored node, since _QZsnmpConfGetKey refuses such keys.
    if (strlen(name) >= sizeof copy) return 0;
    strcpy(copy, name);
    *entry = _QZsnmpConfReadConf(db, copy);
    return QZsnmpErrno ? -1 : 0;
}

// The counterpart of destDataByIpStr for a name; it also returns the address that the wildcard
// match needs later. The key as given is read just when the resolver has no IPv4 address for it;
// otherwise the address text is tried, then the official name.
int destDataByHostStr(QZsnmpDB* db, const char* key, uint32_t* addr, QZsnmpConfEntry** entry) {
    QZsnmpErrno = 0;
    *addr = QZSNMP_NO_ADDR;
    *entry = nullptr;
    struct hostent* h = gethostbyname_new(key);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) {
        *entry = _QZsnmpConfReadConf(db, key);
        return QZsnmpErrno ? -1 : 0;
    }
    memcpy(addr, h->h_addr_list[0], 4);
    // Copied out before further calls, since the resolver's result may be overwritten by a later
    // lookup.
    char official[QZSNMP_KEY_SIZE] = "";
    if (officialName(h) && strlen(h->h_name) < sizeof official) strcpy(official, h->h_name);
    struct in_addr ia;
    ia.s_addr = *addr;
    *entry = _QZsnmpConfReadConf(db, inet_ntoa(ia));
    if (*entry) return 0;
    if (QZsnmpErrno) return -1;
    if (!*official) return 0;
    *entry = _QZsnmpConfReadConf(db, official);
    return QZsnmpErrno ? -1 : 0;
}

// The first resolution loads the list without asking whether the file changed.
bool firstRecompute = true;
bool forceCheck = false;

int recomputeWild(QZsnmpDB* db) {
    if (!db) return 0;
    time_t now = time(nullptr);
    if (firstRecompute) {
        firstRecompute = false;
        db->wcCheckTime = now;
    } else {
        // With an interval of 10 and a check at second 100, a call at 109 returns here and one at
        // 110 looks again.
        if (!forceCheck && now - db->wcCheckTime < _QZsnmpConfCheckInterval()) return 0;
        // The old time is kept for the comparison while the new one is recorded before the reading
        // starts, so a change made during the reload is dated at or after it and is noticed next
        // time.
        time_t since = db->wcCheckTime;
        db->wcCheckTime = now;
        // A handle that never loaded the list (opened later in the process)
        // compares with time 0 and so loads it now.
        if (!_QZsnmpConfWilddbChanged(db, since, &db->wcSeenIno) && (db->wclist || db->globalDef || since != 0))
            return 0;
    }
    _QZsnmpConfFreeConfEntry(db->globalDef);
    db->globalDef = nullptr;
    QZsnmpErrno = 0;
    // Position 0 holds the stored default. Null without an error code means that none is stored.
    db->globalDef = _QZsnmpConfReadSpecial(db, 0);
    if (QZsnmpErrno) {
        _QZsnmpConfFreeConfEntry(db->globalDef);
        db->globalDef = nullptr;
        return -1;
    }
    _QZsnmpConfFreeWcConfList(db->wclist);
    db->wclist = _QZsnmpWcGetList(db);
    if (QZsnmpErrno) {
        _QZsnmpConfFreeWcConfList(db->wclist);
        db->wclist = nullptr;
        return -1;
    }
    return 0;
}

// Goes through the list in stored order. An earlier match keeps its fields and later ones fill the
// gaps, so position decides between overlapping patterns. QZsnmpMatchWild returns 0 for a match.
int ipDestDataFromWildDb(QZsnmpDB* db, uint32_t addr, QZsnmpConfDest* d) {
    if (!db || addr == 0 || !db->wclist) return 0;
    QZsnmpErrno = 0;
    for (QZsnmpConfWcList* n = db->wclist; n && !complete(d->confEntry); n = n->next) {
        if (n->confEntry && QZsnmpMatchWild(n->confEntry->name, addr) == 0 &&
            fillInConfEntry(n->confEntry, d->confEntry) < 0)
            return -1;
    }
    return 0;
}

// Collections are matched against a host name and, if the key is an address, its text too. Unlike
// the wildcard list, which is kept in db, this list is read for the call and freed at its end.
int ipDestDataFromColDb(QZsnmpDB* db, const char* key, QZsnmpConfDest* d) {
    if (!db || !key || !db->coldb) return 0;
    const char* addrText = nullptr;
    struct hostent* h;
    uint32_t a = inet_addr(key);
    if (a != QZSNMP_NO_ADDR) {
        h = gethostbyaddr_new(&a, 4, AF_INET);
        addrText = key;
    } else {
        h = gethostbyname_new(key);
    }
    char host[QZSNMP_KEY_SIZE];
    const char* name = officialName(h);
    // Without a usable official name the key itself is matched, cut to the buffer if it is longer.
    if (!name || strlen(name) >= sizeof host) name = key;
    snprintf(host, sizeof host, "%s", name);

    QZsnmpConfColList* list = _QZsnmpColGetList(db);
    if (!list) return 0;
    QZsnmpErrno = 0;
    int rc = 0;
    for (QZsnmpConfColList* n = list; n && !complete(d->confEntry); n = n->next) {
        if (n->confEntry && QZsnmpMatchCol(n->confEntry->name, host, addrText) == 0 &&
            fillInConfEntry(n->confEntry, d->confEntry) < 0) {
            rc = -1;
            break;
        }
    }
    _QZsnmpConfFreeColConfList(list);
    return rc;
}

int destDataFromDefaults(QZsnmpDB* db, QZsnmpConfDest* d) {
    if (db && db->globalDef && fillInConfEntry(db->globalDef, d->confEntry) < 0) return -1;
    return fillInConfEntry(defaultCe(), d->confEntry);
}

// A proxied node takes the address of its proxy, so its own name need not resolve. Without a
// proxy, a node that has no address is an error.
int destDataFromIpAddr(QZsnmpConfDest* d, uint32_t addr) {
    if (d->isProxied) {
        uint32_t p = inet_addr(d->confEntry->proxy);
        if (p == QZSNMP_NO_ADDR) {
            struct hostent* h = gethostbyname_new(d->confEntry->proxy);
            if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) {
                QZsnmpErrno = QZSNMPERR_BAD_HOST;
                return -1;
            }
            memcpy(&p, h->h_addr_list[0], 4);
        }
        d->ipAddr = p;
    } else {
        if (addr == QZSNMP_NO_ADDR) {
            QZsnmpErrno = QZSNMPERR_NOT_IN_HOSTS;
            return -1;
        }
        d->ipAddr = addr;
    }
    d->ipAddrAge = time(nullptr);
    return 0;
}

}  // namespace

// Leans towards yes: a file that cannot be examined counts as changed, which costs a reload but
// does not hide a change. Without an open database the answer is no.
int _QZsnmpConfWilddbChanged(QZsnmpDB* db, time_t checkTime, unsigned long long* seenIno) {
    if (!db || !db->wilddb) return 0;
    struct stat st;
    if (stat(db->wilddb->pag_path, &st) < 0) return 1;
    // A database renamed into place is another file whatever its time says.
    bool replaced = seenIno && *seenIno != static_cast<unsigned long long>(st.st_ino);
    // Recorded even when the answer is yes, so one replacement is reported once. The wildcard list
    // and the control record pass separate fields, so neither uses up the other's notice.
    if (seenIno) *seenIno = st.st_ino;
    // File times are compared in whole seconds, so an equal time counts as changed. Otherwise a
    // write in second 100, just after a check in second 100, would be missed.
    if (replaced || st.st_mtime >= checkTime) return 1;
    int dirfd = _QZ_dbm_db_dirfno(db->wilddb);
    if (dirfd < 0 || fstat(dirfd, &st) < 0 || st.st_mtime >= checkTime) return 1;
    return 0;
}

// No inode field is passed, so a file renamed into place is noticed here by its times alone.
int _QZsnmpConfCheckWilddbDtm(QZsnmpDB* db, time_t checkTime) {
    return _QZsnmpConfWilddbChanged(db, checkTime, nullptr) ? -1 : 0;
}

// The caller frees the result with _QZsnmpConfFreeDestData. Under QZSNMP_RESOLVE_TOLERANT,
// failures on the node entry, the wildcards or the collections are passed over and the later
// sources fill in. A failure to allocate the result, to apply the defaults or to find an address
// still gives null.
QZsnmpConfDest* _QZsnmpConfLookupDestData(QZsnmpDB* db, const char* key, resolveFlags_t flags) {
    bool tolerant = (flags & QZSNMP_RESOLVE_TOLERANT) != 0;
    QZsnmpErrno = 0;
    uint32_t addr = inet_addr(key);
    QZsnmpConfEntry* node = nullptr;
    int rc = addr != QZSNMP_NO_ADDR ? destDataByIpStr(db, key, &node) : destDataByHostStr(db, key, &addr, &node);
    if (rc < 0 && !tolerant) {
        _QZsnmpConfFreeConfEntry(node);
        return nullptr;
    }
    if (recomputeWild(db) < 0 && !tolerant) {
        _QZsnmpConfFreeConfEntry(node);
        return nullptr;
    }
    QZsnmpConfDest* d = nullptr;
    if (allocDd(&d) < 0) {
        _QZsnmpConfFreeConfEntry(node);
        return nullptr;
    }
    // The key as asked for, not the name of the entry found: _QZsnmpConfStoreDestData files the
    // result under this name, and a later lookup uses the same key.
    d->confEntry->name = _QZsnmpConfCopyStr(key);
    if (!d->confEntry->name || fillInConfEntry(node, d->confEntry) < 0) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        _QZsnmpConfFreeDestData(d);
        _QZsnmpConfFreeConfEntry(node);
        return nullptr;
    }
    _QZsnmpConfFreeConfEntry(node);
    if (ipDestDataFromWildDb(db, addr, d) < 0 && !tolerant) {
        _QZsnmpConfFreeDestData(d);
        return nullptr;
    }
    if (ipDestDataFromColDb(db, key, d) < 0 && !tolerant) {
        _QZsnmpConfFreeDestData(d);
        return nullptr;
    }
    if (destDataFromDefaults(db, d) < 0) {
        _QZsnmpConfFreeDestData(d);
        return nullptr;
    }
    QZsnmpConfEntry* e = d->confEntry;
    // After this block proxy names the host to send to in both cases, which _QZsnmpUpdateIpAddrs
    // relies on; isProxied tells whether that host is the node itself.
    if (strcmp(e->proxy, QZSNMP_NO_PROXY) == 0) {
        free(e->proxy);
        e->proxy = _QZsnmpConfCopyStr(e->name);
        if (!e->proxy) {
            _QZsnmpConfFreeDestData(d);
            return nullptr;
        }
        d->isProxied = 0;
    } else {
        d->isProxied = 1;
    }
    // Done after the merging, so it covers a zero from whichever source supplied it.
    if (e->timeout == 0) e->timeout = 1;
    if (destDataFromIpAddr(d, addr) < 0) {
        _QZsnmpConfFreeDestData(d);
        return nullptr;
    }
    return d;
}

// Waives the interval for one lookup. The file's inode and times are still compared, so an
// unchanged database is not read again. The flag is cleared at once, or later lookups would
// examine the file each time.
QZsnmpConfDest* _QZsnmpConfLookupFresh(QZsnmpDB* db, const char* key, resolveFlags_t flags) {
    forceCheck = true;
    QZsnmpConfDest* d = _QZsnmpConfLookupDestData(db, key, flags);
    forceCheck = false;
    return d;
}

// Returns 1 after a new lookup, even if the address is the same, 0 when none was due and -1 when
// it failed, which leaves the old address and its time in place. It changes d in memory; storing
// it is up to the caller.
int _QZsnmpUpdateIpAddrs(QZsnmpDB* db, QZsnmpConfDest* d) {
    if (!d || !d->confEntry) return 0;
    const char* name = d->confEntry->proxy ? d->confEntry->proxy : d->confEntry->name;
    if (!name || inet_addr(name) != QZSNMP_NO_ADDR) return 0;
    time_t now = _QZupdateConfCntl(db);
    const QZsnmpConfCntl* c = db ? &db->confCntl : nullptr;
    // With ipAddrAge 43200, an address 43199 seconds old is kept and one 43200 seconds old is
    // looked up again. cacheFlags 1 asks for the lookup whatever the age, and so does a null db,
    // which has no limit to apply.
    if (c && now - d->ipAddrAge < c->ipAddrAge && c->cacheFlags != 1) return 0;
    struct hostent* h = gethostbyname_new(name);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) {
        QZsnmpErrno = QZSNMPERR_BAD_HOST;
        return -1;
    }
    memcpy(&d->ipAddr, h->h_addr_list[0], 4);
    d->ipAddrAge = now;
    return 1;
}
