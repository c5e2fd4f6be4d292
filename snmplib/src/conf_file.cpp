// The text form of the configuration database, qzsnmp.conf: fifteen
// colon-separated fields per entry. Reading logical lines, parsing entries,
// importing a file into the database and exporting the database into one,
// and printing entries, destinations and the control record.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conf_private.h"
#include "qzutil.h"
#include "qzwholefile.h"

namespace {

// Room for a line of fifteen fields at their longest (two 256-byte names and
// proxy, two 255-byte communities, eleven numbers), continuations included.
char lineBuffer[4096];

const size_t kTextField = 256;
const size_t kNumberField = 79;

// Whether '#' inside the field that follows this many colons is data rather
// than a comment: the community, the port and the set community may hold it.
bool hashIsData(int colons) { return colons == 1 || colons == 6 || colons == 7; }

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

char* _QZsnmpConfGetNextLine(FILE* stream) {
    size_t fill = 0;
    char* textStart = nullptr;
    int colons = 0;
    for (;;) {
        if (fill >= sizeof lineBuffer - 1 || !fgets(lineBuffer + fill, static_cast<int>(sizeof lineBuffer - fill), stream)) {
            if (fill >= sizeof lineBuffer - 1) {
                QZsnmpErrno = QZSNMPERR_CONF_CORRUPT;
                return nullptr;
            }
            break;
        }
        size_t len = strlen(lineBuffer + fill);
        if ((len == 0 || lineBuffer[fill + len - 1] != '\n') && !feof(stream)) {
            // A line longer than the reader holds is refused, never taken
            // for two entries.
            QZsnmpErrno = QZSNMPERR_CONF_CORRUPT;
            return nullptr;
        }
        char* p = lineBuffer + fill;
        bool done = false, continued = false, commentOnly = false;
        for (; *p; ++p) {
            if (*p == '#' && !hashIsData(colons)) {
                if (textStart) {
                    *p = '\0';
                    done = true;
                } else {
                    commentOnly = true;
                }
                break;
            }
            if (*p == '\\' && p[1] == '\n') {
                *p = '\0';
                fill = static_cast<size_t>(p - lineBuffer);
                continued = true;
                break;
            }
            if (*p == ':') ++colons;
            if (!textStart && !isBlank(*p)) textStart = p;
        }
        if (done) break;
        if (continued || commentOnly || !textStart) continue;
        break;
    }
    if (!textStart) return nullptr;
    char* end = textStart + strlen(textStart);
    while (end > textStart && isBlank(end[-1])) *--end = '\0';
    return textStart;
}

namespace {

// Copies one field (up to the next ':' or the end) into field, which holds
// max characters; false when the field is longer.
bool cpTillSeparator(const char*& text, std::string& field, size_t max) {
    const char* end = strchr(text, ':');
    size_t len = end ? static_cast<size_t>(end - text) : strlen(text);
    field.assign(text, len);
    text += len;
    if (*text == ':') ++text;
    return len <= max;
}

// An unset (empty) field is -1; otherwise a non-negative number as atoi
// reads it, 0 only when written "0".
bool setNum(const std::string& field, int& value) {
    if (field.empty()) {
        value = QZSNMP_UNSET;
        return true;
    }
    errno = 0;
    long v = strtol(field.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < 0) return false;
    if (v == 0 && field != "0") return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

QZsnmpConfEntry* QZsnmpConfParseEntry(const char* line) {
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    if (!e) return nullptr;
    if (!line) line = "";
    std::string f[15];
    // Field widths and the code of a field that is too long.
    static const size_t widths[15] = {kTextField,   kTextField,   kTextField,   kNumberField, kNumberField,
                                      kNumberField, kNumberField, kTextField,   kNumberField, kNumberField,
                                      kNumberField, kNumberField, 1,            1,            1};
    static const int tooLong[15] = {QZSNMPERR_BAD_TARGET,          QZSNMPERR_COMMUNITY_TOO_LONG,
                                    QZSNMPERR_BAD_TARGET,          QZSNMPERR_BAD_TIMEOUT,
                                    QZSNMPERR_BAD_RETRY,           QZSNMPERR_BAD_POLL_INTERVAL,
                                    QZSNMPERR_BAD_REMOTE_PORT,     QZSNMPERR_COMMUNITY_TOO_LONG,
                                    QZSNMPERR_BAD_NODE_DOWN,       QZSNMPERR_BAD_FIXED_INTERVAL,
                                    QZSNMPERR_BAD_CONFIG_INTERVAL, QZSNMPERR_BAD_ROUTE_ENTRIES,
                                    QZSNMPERR_BAD_DISCOVERY_POLL,  QZSNMPERR_BAD_AUTO_ADJUST,
                                    QZSNMPERR_BAD_DISCOVER_MANAGE};
    const char* p = line;
    for (int i = 0; i < 15; ++i) {
        if (!cpTillSeparator(p, f[i], widths[i])) {
            _QZsnmpConfFreeConfEntry(e);
            QZsnmpErrno = tooLong[i];
            return nullptr;
        }
    }
    struct Num {
        int index;
        int* target;
        int code;
    };
    int port = 0;
    const Num nums[] = {{3, &e->timeout, QZSNMPERR_BAD_TIMEOUT},
                        {4, &e->retry, QZSNMPERR_BAD_RETRY},
                        {5, &e->pollInterval, QZSNMPERR_BAD_POLL_INTERVAL},
                        {6, &port, QZSNMPERR_BAD_REMOTE_PORT},
                        {8, &e->nodeDownInterval, QZSNMPERR_BAD_NODE_DOWN},
                        {12, &e->discoveryPoll, QZSNMPERR_BAD_DISCOVERY_POLL},
                        {13, &e->useAutoAdjust, QZSNMPERR_BAD_AUTO_ADJUST},
                        {9, &e->fixedInterval, QZSNMPERR_BAD_FIXED_INTERVAL},
                        {10, &e->confInterval, QZSNMPERR_BAD_CONFIG_INTERVAL},
                        {11, &e->routeEntries, QZSNMPERR_BAD_ROUTE_ENTRIES},
                        {14, &e->discoverManage, QZSNMPERR_BAD_DISCOVER_MANAGE}};
    for (const Num& n : nums) {
        if (!setNum(f[n.index], *n.target) || (n.target == &port && port > 65535)) {
            _QZsnmpConfFreeConfEntry(e);
            QZsnmpErrno = n.code;
            return nullptr;
        }
    }
    e->remotePort = port == QZSNMP_UNSET ? QZSNMP_UNSET_PORT : htons(static_cast<uint16_t>(port));
    if (f[0].empty()) {
        _QZsnmpConfFreeConfEntry(e);
        QZsnmpErrno = QZSNMPERR_BAD_TARGET;
        return nullptr;
    }
    struct Text {
        int index;
        char** target;
    };
    const Text texts[] = {{0, &e->name}, {1, &e->community}, {2, &e->proxy}, {7, &e->setCommunity}};
    for (const Text& t : texts) {
        if (f[t.index].empty()) continue;
        *t.target = strdup(f[t.index].c_str());
        if (!*t.target) {
            _QZsnmpConfFreeConfEntry(e);
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return nullptr;
        }
    }
    if (!_QZsnmpConfIsValidEntry(e)) {
        int code = QZsnmpErrno;
        _QZsnmpConfFreeConfEntry(e);
        QZsnmpErrno = code;
        return nullptr;
    }
    return e;
}

// ---- import ---------------------------------------------------------------------------------

namespace {

QZsnmpConfWcList* wcList = nullptr;
QZsnmpConfEntry* wcDefault = nullptr;

int _QZsnmpConfAddToWcDbEntries(QZsnmpConfWcList* node) {
    const char* name = node->confEntry->name;
    if (strcmp_new(name, QZSNMP_DEFAULT_NAME) == 0) {
        if (wcDefault) {
            QZsnmpErrno = QZSNMPERR_ENTRY_REPLACE;
            return -1;
        }
        wcDefault = node->confEntry;
        free(node);
        return 0;
    }
    QZsnmpConfWcList** tail = &wcList;
    for (; *tail; tail = &(*tail)->next) {
        if (strcmp_new((*tail)->confEntry->name, name) == 0) {
            QZsnmpErrno = QZSNMPERR_ENTRY_REPLACE;
            return -1;
        }
    }
    *tail = node;
    return 0;
}

int _QZsnmpConfStoreWcDbEntries() {
    if (QZsnmpConfStoreWcList(wcList) < 0) return -1;
    if (wcDefault && QZsnmpConfStoreDefault(wcDefault) < 0) return -1;
    return 0;
}

void _QZsnmpConfFreeWcDbEntries() {
    _QZsnmpConfFreeWcConfList(wcList);
    wcList = nullptr;
    _QZsnmpConfFreeConfEntry(wcDefault);
    wcDefault = nullptr;
}

int _QZsnmpConfImportFile(FILE* stream, importFlags_t flags) {
    QZsnmpErrno = 0;
    bool checking = (flags & QZSNMP_IMPORT_CHECK_ONLY) != 0;
    int rc = 0;
    for (;;) {
        char* line = _QZsnmpConfGetNextLine(stream);
        if (!line) {
            if (QZsnmpErrno) rc = -1;
            break;
        }
        QZsnmpConfEntry* e = QZsnmpConfParseEntry(line);
        if (!e) {
            rc = -1;
            break;
        }
        if (checking) {
            _QZsnmpConfFreeConfEntry(e);
            continue;
        }
        if (QZsnmpIsWild(e->name)) {
            QZsnmpConfWcList* node = QZsnmpConfAllocWcList(e);
            if (!node) {
                _QZsnmpConfFreeConfEntry(e);
                rc = -1;
                break;
            }
            if (_QZsnmpConfAddToWcDbEntries(node) < 0) {
                _QZsnmpConfFreeWcEntry(node);
                rc = -1;
                break;
            }
            continue;
        }
        if (!(flags & QZSNMP_IMPORT_WC_ONLY)) rc = QZsnmpConfStoreEntry(e);
        _QZsnmpConfFreeConfEntry(e);
        if (rc < 0) break;
    }
    if (!checking) {
        if (rc == 0 && _QZsnmpConfStoreWcDbEntries() < 0) rc = -1;
        _QZsnmpConfFreeWcDbEntries();
    }
    return rc;
}

}  // namespace

int QZsnmpConfImportFile(const char* path, importFlags_t flags) {
    QZsnmpErrno = 0;
    FILE* f = path ? fopen(path, "re") : stdin;
    if (!f) {
        QZsnmpErrno = QZSNMPERR_CONF_NO_READ;
        return -1;
    }
    int rc = 0;
    if (path) rc = _QZsnmpConfImportFile(f, flags | QZSNMP_IMPORT_CHECK_ONLY);
    if (rc == 0 && !(flags & QZSNMP_IMPORT_CHECK_ONLY)) {
        if (path) rewind(f);
        // The whole import happens aside and lands at once: a failure at any
        // line (also on standard input, which gets no checking pass) leaves
        // the configuration as it was, and no other writer slips in between.
        QZsnmpDB* db = _QZsnmpConfCurrentDb();
        if (!db) {
            QZsnmpErrno = QZSNMPERR_CONF_NOT_OPEN;
            rc = -1;
        } else if (_QZsnmpConfBeginTxn(db) < 0) {
            QZsnmpErrno = QZSNMPERR_ENTRY_WRITE;
            rc = -1;
        } else {
            rc = _QZsnmpConfImportFile(f, flags);
            int code = QZsnmpErrno;
            if (_QZsnmpConfEndTxn(db, rc == 0) < 0 && rc == 0) {
                code = QZSNMPERR_ENTRY_WRITE;
                rc = -1;
            }
            QZsnmpErrno = rc == 0 ? 0 : code;
        }
    }
    if (f != stdin) fclose(f);
    return rc;
}

// ---- printing -----------------------------------------------------------------------------------

namespace {

std::string num(int v) { return v == QZSNMP_UNSET ? std::string() : std::to_string(v); }
std::string port(uint16_t p) { return p == QZSNMP_UNSET_PORT ? std::string() : std::to_string(ntohs(p)); }
const char* str(const char* s) { return s ? s : ""; }

void _QZsnmpConfPrintTerseEntry(FILE* s, const QZsnmpConfEntry* e) {
    fprintf(s, "%s:%s:%s:%s:%s:%s:%s:%s:%s:%s:%s:%s:%s:%s:%s\n", str(e->name), str(e->community), str(e->proxy),
            num(e->timeout).c_str(), num(e->retry).c_str(), num(e->pollInterval).c_str(),
            port(e->remotePort).c_str(), str(e->setCommunity), num(e->nodeDownInterval).c_str(),
            num(e->fixedInterval).c_str(), num(e->confInterval).c_str(), num(e->routeEntries).c_str(),
            num(e->discoveryPoll).c_str(), num(e->useAutoAdjust).c_str(), num(e->discoverManage).c_str());
}

void printNum(FILE* s, const char* setLabel, const char* unsetLabel, int v) {
    if (v == QZSNMP_UNSET)
        fprintf(s, "%s%s\n", unsetLabel, "<default>");
    else
        fprintf(s, "%s%d\n", setLabel, v);
}

const char* orDefault(const char* s) { return s && *s ? s : "<default>"; }

void _QZsnmpConfPrintVerboseEntry(FILE* s, const QZsnmpConfEntry* e) {
    fprintf(s, "name           = %s\n", str(e->name));
    fprintf(s, "community      = %s\n", orDefault(e->community));
    const char* proxy = orDefault(e->proxy);
    if (e->proxy && *e->proxy && (strcmp_new(e->proxy, e->name) == 0 || strcmp(e->proxy, QZSNMP_NO_PROXY) == 0))
        proxy = "<none>";
    fprintf(s, "proxy          = %s\n", proxy);
    printNum(s, "timeout        = ", "timeout        = ", e->timeout);
    printNum(s, "retry          = ", "retry          = ", e->retry);
    printNum(s, "pollInterval   = ", "pollInterval   = ", e->pollInterval);
    if (e->remotePort == QZSNMP_UNSET_PORT)
        fprintf(s, "remotePort     = %s\n", "<default>");
    else
        fprintf(s, "remotePort     = %d\n", ntohs(e->remotePort));
    fprintf(s, "setCommunity   = %s\n", orDefault(e->setCommunity));
    printNum(s, "discoveryPoll  = ", "discoveryPoll  = ", e->discoveryPoll);
    printNum(s, "useAutoAdjust   = ", "useAutoAdjust   = ", e->useAutoAdjust);
    printNum(s, "fixedInterval  = ", "fixedIternal   = ", e->fixedInterval);
    printNum(s, "confInterval   = ", "confInterval   = ", e->confInterval);
    printNum(s, "nodeDownIntrval= ", "nodeDownIntrval= ", e->nodeDownInterval);
    printNum(s, "routeEntries   = ", "routeEntries   = ", e->routeEntries);
    printNum(s, "discoverManage = ", "discoverManage = ", e->discoverManage);
}

}  // namespace

void QZsnmpConfPrintEntry(FILE* s, const QZsnmpConfEntry* e, printFlags_t flags) {
    if (!s || !e) return;
    bool terse = flags & QZSNMP_PRINT_TERSE, verbose = flags & QZSNMP_PRINT_VERBOSE;
    if (terse && verbose) {
        fputs("\n\nConfiguration String:\n", s);
        _QZsnmpConfPrintTerseEntry(s, e);
        fputs("\n", s);
        _QZsnmpConfPrintVerboseEntry(s, e);
    } else if (verbose) {
        fputs("\n", s);
        _QZsnmpConfPrintVerboseEntry(s, e);
    } else {
        _QZsnmpConfPrintTerseEntry(s, e);
    }
}

void QZsnmpConfPrintDest(FILE* s, const QZsnmpConfDest* d, printFlags_t flags) {
    if (!s || !d || !d->confEntry) return;
    struct in_addr ia;
    ia.s_addr = d->ipAddr;
    if (flags & QZSNMP_PRINT_VERBOSE) {
        QZsnmpConfPrintEntry(s, d->confEntry, flags);
        fprintf(s, d->isProxied ? "ipAddr (proxy) = %s\n" : "ipAddr         = %s\n", inet_ntoa(ia));
        fprintf(s, "isProxied      = %s\n", d->isProxied ? "TRUE" : "FALSE");
        time_t t = d->ipAddrAge;
        const char* c = ctime(&t);
        fprintf(s, "ipAddrAge      = %s\n", c ? c : "");
    } else {
        fprintf(s, "%-19s", inet_ntoa(ia));
        _QZsnmpConfPrintTerseEntry(s, d->confEntry);
    }
}

void QZsnmpConfPrintCntl(FILE* s, const QZsnmpConfCntl* c) {
    if (!s || !c) return;
    static const char* const caching[] = {"OFF", "NO IP ADDRESS CACHING", "ON"};
    static const char* const compat[] = {"NO SHADOWING", "SHADOW 3.2 ENTRIES ONLY", "SHADOW ALL ENTRIES"};
    fputs("\n", s);
    fprintf(s, "Caching                = %s\n",
            c->cacheFlags >= 0 && c->cacheFlags <= 2 ? caching[c->cacheFlags] : "INVALID VALUE");
    fprintf(s, "3.2 Compatibility      = %s\n",
            c->compatFlags >= 0 && c->compatFlags <= 2 ? compat[c->compatFlags] : "INVALID VALUE");
    fprintf(s, "Ip Address Age Limit   = %d (seconds)\n", c->ipAddrAge);
    fputs("\n", s);
}

void printConfFileHeader(FILE* s, exportFlags_t flags) {
    if (!s || (flags & QZSNMP_EXPORT_VERBOSE)) return;
    fputs("#\n"
          "#  Zorvane SNMP Configuration File \n"
          "#  WARNING: DO NOT EDIT THIS FILE DIRECTLY\n"
          "#\n"
          "#  Zorvane SNMP Platform now uses an ndbm database\n"
          "#  to maintain the snmp configuration to improve performance.  This\n"
          "#  qzsnmp.conf(4) formatted file is maintained as a mirror image of the\n"
          "#  snmp configuration database for backward compatibility of Zorvane\n"
          "#  based snmp applications running on the _tpp_ver SNMP Platform.\n"
          "#\n"
          "#  To modify entries in this file, use the SNMP Configuration commands\n"
          "#  which are accessible through the X11/Motif graphical user interface\n"
          "#  (QZW menu: Options->SNMP Configuration) or through the xrdsnmpconf\n"
          "#  command line options.\n"
          "#\n"
          "#  See xrdsnmpconf(1) and qzsnmp.conf(4) for more information.\n"
          "#\n",
          s);
    if (flags & QZSNMP_EXPORT_COMPAT32)
        fputs("#\n"
              "#  WARNING:\n"
              "#  WARNING: DO NOT IMPORT THIS FILE INTO SNMP CONFIGUATION DATABASE\n"
              "#  WARNING:\n"
              "#\n"
              "#  This file only contains a sub-set of all the configuration entries in\n"
              "#  the SNMP Configuration Database.  The compatibility control flag which\n"
              "#  excludes configuration entries that specify a non-default remote port\n"
              "#  (typically proxied nodes) is currently enabled.  Therefore, importing\n"
              "#  this file will cause some entries in the database to be lost.\n"
              "#\n"
              "#\n",
              s);
}

// ---- export -------------------------------------------------------------------------------------

namespace {

bool isCompat32(const QZsnmpConfEntry* e) {
    return e->remotePort == QZSNMP_UNSET_PORT || e->remotePort == htons(161);
}

void exportOne(FILE* s, const QZsnmpConfEntry* e, exportFlags_t flags) {
    if ((flags & QZSNMP_EXPORT_COMPAT32) && !isCompat32(e)) return;
    QZsnmpConfPrintEntry(s, e, (flags & QZSNMP_EXPORT_VERBOSE) ? 3 : 1);
}

int exportConfEntries(FILE* s, exportFlags_t flags) {
    // Sorted by name, so that the same configuration always gives the same
    // file, whatever order the database's hashing keeps them in.
    std::vector<QZsnmpConfEntry*> all;
    for (QZsnmpConfEntry* e = QZsnmpConfReadNextEntry(0); e; e = QZsnmpConfReadNextEntry(1)) all.push_back(e);
    int code = QZsnmpErrno;
    std::sort(all.begin(), all.end(),
              [](const QZsnmpConfEntry* a, const QZsnmpConfEntry* b) { return strcmp_new(a->name, b->name) < 0; });
    for (QZsnmpConfEntry* e : all) {
        if (!code) exportOne(s, e, flags);
        _QZsnmpConfFreeConfEntry(e);
    }
    QZsnmpErrno = code;
    return code ? -1 : 0;
}

int exportWcList(FILE* s, exportFlags_t flags) {
    QZsnmpConfWcList* list = QZsnmpConfReadWcList();
    if (!list && QZsnmpErrno) return -1;
    for (QZsnmpConfWcList* n = list; n; n = n->next) exportOne(s, n->confEntry, flags);
    _QZsnmpConfFreeWcConfList(list);
    return 0;
}

int exportDefault(FILE* s, exportFlags_t flags) {
    QZsnmpConfEntry* e = QZsnmpConfReadDefault();
    if (e) {
        exportOne(s, e, flags);
        _QZsnmpConfFreeConfEntry(e);
    }
    return QZsnmpErrno ? -1 : 0;
}

}  // namespace

int QZsnmpConfExportFile(const char* path, exportFlags_t flags) {
    QZsnmpErrno = 0;
    if (flags & QZSNMP_EXPORT_MIRROR) {
        QZsnmpConfCntl* c = QZsnmpConfReadCntl();
        if (!c) return -1;
        int compat = c->compatFlags;
        free(c);
        if (compat == 0) return 0;
        flags = compat == 2 ? 0 : QZSNMP_EXPORT_COMPAT32;
        path = QZsnmpConfFileName();
    }
    FILE* s = stdout;
    QZwholeFile whole;
    if (path) {
        // Written aside and put in place whole: a reader never finds half a
        // file, and a failed export leaves the old one.
        int fd = whole.begin(path, 0640) ? dup(whole.fd()) : -1;
        if (fd >= 0) _QZsnmpConfShareFd(fd, 0640);
        s = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (!s) {
            if (fd >= 0) close(fd);
            QZsnmpErrno = QZSNMPERR_CONF_NO_WRITE;
            return -1;
        }
    }
    int rc = 0;
    if (!(flags & QZSNMP_EXPORT_WC_ONLY)) {
        printConfFileHeader(s, flags);
        rc = exportConfEntries(s, flags);
    }
    if (rc == 0) rc = exportWcList(s, flags);
    if (rc == 0 && !(flags & QZSNMP_EXPORT_WC_ONLY)) rc = exportDefault(s, flags);
    if (!path) {
        fflush(s);
        return rc;
    }
    int code = QZsnmpErrno;
    bool written = fflush(s) == 0;
    written = (fclose(s) == 0) && written;
    if (rc == 0 && (!written || !whole.commit())) {
        code = QZSNMPERR_CONF_NO_WRITE;
        rc = -1;
    }
    QZsnmpErrno = code;
    return rc;
}
