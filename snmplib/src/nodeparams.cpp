// One node's SNMP parameters as a flat record, for programs that want a
// community or a time-out without handling configuration entries. Results
// live in library storage that the next lookup overwrites.
#include <cstring>

#include "qzsnmp_api.h"
#include "qzsnmp_conf.h"

const char* QZsnmpDontProxyString = QZSNMP_NO_PROXY;
int _QZfillInNodes = 1;

namespace {

constexpr size_t kText = 256;

char defName[] = QZSNMP_DEFAULT_NAME;
char defCommunity[] = "tavern";
char defProxy[] = QZSNMP_NO_PROXY;
char defSetCommunity[] = "";

QZsnmpNodePw defPw = {defName, 0,   defCommunity, defProxy, 20,  3,      300, nullptr, defSetCommunity,
                      604800,  1,   1,            900,      86400, 800, 1, 0};

QZsnmpNodePw result;
char resName[kText], resCommunity[kText], resSetCommunity[kText], resProxy[kText];
QZsnmpNodePw defResult;
char defResName[kText], defResProxy[kText];

// Texts longer than the buffers are cut, never written past them.
char* keep(char* buf, const char* text) {
    if (!text) return nullptr;
    const size_t n = strnlen(text, kText - 1);
    memcpy(buf, text, n);
    buf[n] = '\0';
    return buf;
}

void copyCeToNodePw(const QZsnmpConfEntry* e) {
    result = QZsnmpNodePw{};
    result.name = keep(resName, e->name);
    result.community = keep(resCommunity, e->community);
    result.setCommunity = keep(resSetCommunity, e->setCommunity);
    result.proxy = keep(resProxy, e->proxy);
    result.interval = e->timeout;
    result.retry = e->retry;
    result.pollInterval = e->pollInterval;
    result.nodeDownInterval = e->nodeDownInterval;
    result.discoveryPoll = e->discoveryPoll;
    result.useAutoAdjust = e->useAutoAdjust;
    result.fixedInterval = e->fixedInterval;
    result.confInterval = e->confInterval;
    result.routeEntries = e->routeEntries;
    result.discoverManage = e->discoverManage;
    result.destPort = e->remotePort;
    result.next = nullptr;
}

QZsnmpNodePw* returnDefault(const char* node) {
    defResult = defPw;
    defResult.name = keep(defResName, node);
    if (defPw.proxy && strcmp(defPw.proxy, QZSNMP_NO_PROXY) == 0) defResult.proxy = keep(defResProxy, node);
    return &defResult;
}

}  // namespace

void QZsnmpFillInNode(int fill) { _QZfillInNodes = fill; }

QZsnmpNodePw* QZsnmpFindNodePwEx(const char* node, int use_cache) {
    char name[kText];
    keep(name, node ? node : "");
    if (QZsnmpConfOpen(QZSNMP_CONF_READ) != 0) return returnDefault(name);
    if (_QZfillInNodes) {
        QZsnmpConfDest* d =
            QZsnmpConfResolveDest(name, QZSNMP_RESOLVE_TOLERANT | (use_cache ? 0 : QZSNMP_RESOLVE_NOCACHE));
        if (!d || !d->confEntry) {
            if (d) QZsnmpConfFreeDest(d);
            return returnDefault(name);
        }
        copyCeToNodePw(d->confEntry);
        result.ipAddress = d->isProxied ? 0 : d->ipAddr;
        QZsnmpConfFreeDest(d);
        return &result;
    }
    QZsnmpConfEntry* e = QZsnmpConfReadEntry(name);
    if (!e) return returnDefault(name);
    copyCeToNodePw(e);
    result.ipAddress = 0;
    QZsnmpConfFreeEntry(e);
    return &result;
}

QZsnmpNodePw* QZsnmpFindNodePw(const char* node) { return QZsnmpFindNodePwEx(node, 1); }
QZsnmpNodePw* QZsnmpFindNodePwNoCache(const char* node) { return QZsnmpFindNodePwEx(node, 0); }
char* QZsnmpGetNodeCommunity(const char* node) { return QZsnmpFindNodePw(node)->community; }
char* QZsnmpGetNodeSetCommunity(const char* node) { return QZsnmpFindNodePw(node)->setCommunity; }
char* QZsnmpGetNodeProxy(const char* node) { return QZsnmpFindNodePw(node)->proxy; }
int QZsnmpGetNodeTimeout(const char* node) { return QZsnmpFindNodePw(node)->interval; }
int QZsnmpGetNodeRetry(const char* node) { return QZsnmpFindNodePw(node)->retry; }
int QZsnmpGetNodePollInterval(const char* node) { return QZsnmpFindNodePw(node)->pollInterval; }
char* QZsnmpGetNodeCommunityViaIP(unsigned long, const char* node) { return QZsnmpGetNodeCommunity(node); }
char* QZsnmpGetNodeSetCommunityViaIP(unsigned long, const char* node) { return QZsnmpGetNodeSetCommunity(node); }
char* QZsnmpGetNodeProxyViaIP(unsigned long, const char* node) { return QZsnmpGetNodeProxy(node); }
int QZsnmpGetNodeTimeoutViaIP(unsigned long, const char* node) { return QZsnmpGetNodeTimeout(node); }
int QZsnmpGetNodeRetryViaIP(unsigned long, const char* node) { return QZsnmpGetNodeRetry(node); }
int QZsnmpGetNodePollIntervalViaIP(unsigned long, const char* node) { return QZsnmpGetNodePollInterval(node); }
QZsnmpNodePw* QZsnmpGetDefaultPw() { return &defPw; }
