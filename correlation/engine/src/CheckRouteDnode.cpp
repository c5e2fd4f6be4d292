// The route check node and its one process-wide search.
#include "checkroutednode.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <sstream>
#include <vector>

#include "aotlog.h"
#include "nodework.h"
#include "qznamecache.h"
#include "qzsnmp_addr.h"
#include "qzsnmp_api.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_hostaddr.h"
#include "zrevent.h"
#include "zrtoken.h"

namespace {

const ObjectID ipaddr_objid[] = {1, 3, 6, 1, 2, 1, 4, 20, 1};
const ObjectID ipaddr_entries[] = {1, 2, 3};
const ObjectID iftab_objid[] = {1, 3, 6, 1, 2, 1, 2, 2, 1};
const ObjectID iftab_entries[] = {1, 2, 8};
const ObjectID route_objid[] = {1, 3, 6, 1, 2, 1, 4, 21, 1};
const ObjectID route_entries[] = {1, 2, 7, 8};
constexpr int kOidLength = 9;
const char kThisStation[] = "This zorvane";

struct IpAddrEntry {
    uint32_t address;
    int32_t ifIndex;
    uint32_t mask;
};
struct RouteEntry {
    uint32_t dest = 0;
    int32_t ifIndex = 0;
    uint32_t nextHop = 0;
    int32_t type = 0;
};
struct IfEntry {
    int32_t index = 0;
    std::string descr;
    int32_t status = 0;
};

struct Search {
    bool running = false;
    std::vector<IpAddrEntry> addrs;
    std::vector<uint32_t> visited;
    std::string currentName, currentAddr, targetName, targetAddr, errorMsg;
    RouteEntry route;
    IfEntry iface;
    long deadline = 0;
    bool expired = false;
} S;

int timeLimitMs = 30000;
// The search's process is killed at its time limit; its own deadline comes
// this much before, so that it can say what it found in time.
int reportMarginMs() { return std::min(100, timeLimitMs / 10); }

long nowMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Whether the search's time is up (or, with soon, too near its end for one
// more request); said once.
bool timeUp(long soon = 0) {
    if (S.expired) return true;
    if (nowMs() + soon < S.deadline) return false;
    S.expired = true;
    AOT_ERROR << "checkroute ERROR: the search for a route from " << S.currentName << " to " << S.targetName
              << " took longer than " << timeLimitMs << " ms; stopping search." << std::endl;
    return true;
}

std::string dottedAddress(uint32_t a) {
    in_addr in{};
    in.s_addr = a;
    char t[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &in, t, sizeof t);
    return t;
}

// A search in a process of its own names hops by address: the name cache's
// lock may have been held by one of its threads, which that process lacks.
std::string hostName(uint32_t a) { return offloop::inChild() ? dottedAddress(a) : QZagentName(a); }

// A text formatted whole, of its own length, kept and logged.
void report(bool prefixed, const char* format, ...) {
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&text[0], size_t(n) + 1, format, again);
    va_end(again);
    S.errorMsg = text;
    if (prefixed)
        AOT_ERROR << "checkroute " << text << std::endl;
    else
        AOT_ERROR << text << std::endl;
}

uint32_t value32(const QZsnmpVarBind& vb) {
    uint32_t v = 0;
    if (vb.type == QZASN_IPADDRESS || vb.type == QZASN_OCTET_STR || vb.type == QZASN_OPAQUE) {
        if (vb.val.string && vb.val_len >= 4) std::memcpy(&v, vb.val.string, 4);
    } else if (vb.val.integer) {
        v = uint32_t(*vb.val.integer);
    }
    return v;
}

int storeIpTable(QZsnmpVarBind* columns, int, void*) {
    S.addrs.push_back({value32(columns[0]), int32_t(value32(columns[1])), value32(columns[2])});
    return 0;
}

int storeRouteEntry(QZsnmpVarBind* columns, void*) {
    S.route = {value32(columns[0]), int32_t(value32(columns[1])), value32(columns[2]), int32_t(value32(columns[3]))};
    return 0;
}

int storeIfEntry(QZsnmpVarBind* columns, void*) {
    S.iface.index = int32_t(value32(columns[0]));
    const QZsnmpVarBind& d = columns[1];
    S.iface.descr = d.val.string ? std::string(reinterpret_cast<const char*>(d.val.string),
                                               std::min<uint32_t>(d.val_len, 255))
                                 : "";
    S.iface.status = int32_t(value32(columns[2]));
    return 0;
}

const IpAddrEntry* findByAddress(uint32_t a) {
    for (const IpAddrEntry& e : S.addrs)
        if (e.address == a) return &e;
    return nullptr;
}

const IpAddrEntry* localInterface(const RouteEntry& r) {
    for (const IpAddrEntry& e : S.addrs)
        if (e.ifIndex == r.ifIndex) return &e;
    for (const IpAddrEntry& e : S.addrs)
        if ((e.address & e.mask) == (r.nextHop & e.mask)) return &e;
    return nullptr;
}

bool onLocalSubnet(uint32_t a, const RouteEntry& r) {
    const IpAddrEntry* l = localInterface(r);
    return !(l && (l->address & l->mask) != (a & l->mask));
}

bool isLastHop(uint32_t target, const RouteEntry& r) {
    if (r.nextHop == target) return true;
    const IpAddrEntry* l = localInterface(r);
    return l && r.nextHop == l->address && onLocalSubnet(target, r);
}

bool allZeroOrOnes(uint32_t hostBits, uint32_t hostMask) {
    return (hostBits & hostMask) == 0 || (hostBits & hostMask) == hostMask;
}

bool isBroadcastAddress(uint32_t a, const IpAddrEntry* l) {
    if (a == 0 || a == 0xFFFFFFFFu) return true;
    const uint32_t h = ntohl(a);
    const uint8_t first = uint8_t(h >> 24);
    uint32_t classHost = 0x00FFFFFFu;
    if ((first & 0xE0) == 0xC0)
        classHost = 0x000000FFu;
    else if ((first & 0xC0) == 0x80)
        classHost = 0x0000FFFFu;
    if (allZeroOrOnes(h, classHost)) return true;
    if (l) {
        const uint32_t localHost = ~ntohl(l->mask);
        if (localHost != 0 && allZeroOrOnes(h, localHost)) return true;
    }
    return false;
}

bool validRouteEntry(const RouteEntry& r, uint32_t probe) {
    if (r.dest != probe) return false;
    if (isBroadcastAddress(r.nextHop, localInterface(r))) {
        const std::string p = probe == 0 ? "0.0.0.0 (the default route)" : dottedAddress(probe);
        report(true, "WARNING: Next hop entry for IP address %1$s\n\ton %2$s is a broadcast address (%3$s), ignoring entry.\n",
               p.c_str(), S.currentName.c_str(), dottedAddress(r.nextHop).c_str());
        return false;
    }
    return true;
}

bool getRouteEntry(QZsnmpSession* session, uint32_t probe) {
    if (timeUp()) return false;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&probe);
    const ObjectID key[4] = {b[0], b[1], b[2], b[3]};
    S.route = RouteEntry();
    if (QZsnmpGetTableEntry(session, route_objid, kOidLength, route_entries, 4, key, 4, storeRouteEntry, nullptr) != 0)
        return false;
    return validRouteEntry(S.route, probe);
}

bool chooseNextHop(QZsnmpSession* session, uint32_t target) {
    for (int len = 32; len >= 1 && !S.expired; --len) {
        const uint32_t mask = htonl(len == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> len));
        if (getRouteEntry(session, target & mask)) return true;
    }
    if (!S.expired && getRouteEntry(session, 0)) return true;
    if (!S.expired)
        report(true, "ERROR: No route found via SNMP from %1$s (%2$s)\n\tto %3$s (%4$s), stopping search.\n",
               S.currentName.c_str(), S.currentAddr.c_str(), S.targetName.c_str(), S.targetAddr.c_str());
    return false;
}

bool getIfEntry(QZsnmpSession* session, int32_t index) {
    if (timeUp()) return false;
    const ObjectID key[1] = {ObjectID(index)};
    return QZsnmpGetTableEntry(session, iftab_objid, kOidLength, iftab_entries, 3, key, 1, storeIfEntry, nullptr) == 0;
}

bool routeHasErrors(QZsnmpSession* session, uint32_t target, const RouteEntry& r) {
    const bool last = isLastHop(target, r);
    if (!last && findByAddress(r.nextHop)) {
        report(true,
               "ERROR finding route from %1$s to %2$s:\nRoute bound to an interface which is realized via a broadcast "
               "media.\nThis may be because node %3$s is running proxy ARP (also known\nas ARP hack or promiscuous "
               "ARP).  Change the starting node to a gateway\nin the same network as %4$s which is not running "
               "proxy ARP\nand try again.\n",
               S.currentName.c_str(), S.targetName.c_str(), S.currentName.c_str(), S.currentName.c_str());
        return true;
    }
    if (last && !onLocalSubnet(target, r)) {
        report(true, "ERROR: when finding route from %1$s:\nTarget %2$s is not on same network as %3$s.\n",
               S.currentName.c_str(), S.targetName.c_str(), S.currentName.c_str());
        return true;
    }
    if (!onLocalSubnet(r.nextHop, r))
        report(true, "WARNING: when finding route from %1$s:\nNext hop %2$s is not on same network as %3$s.\n",
               S.currentName.c_str(), hostName(r.nextHop).c_str(), S.currentName.c_str());
    if (getIfEntry(session, r.ifIndex) && S.iface.status != 1)
        report(true, "WARNING: %1$s: Interface %2$s not up! Status = %3$d\n", S.currentName.c_str(),
               S.iface.descr.c_str(), int(S.iface.status));
    return false;
}

bool numeric(const AttrValue& v) {
    if (v.type() == AttrValue::LONG || v.type() == AttrValue::ULONG) return true;
    return v.type() == AttrValue::STRING && v.asString().isAllDigits();
}

// The address an end point names; QZSNMP_NO_ADDR (logged) when it names none.
uint32_t endPoint(EventInst* inst, const zrcString& attr, bool start) {
    const char* which = start ? "checkroute ERROR: Unknown starting host " : "checkroute ERROR: Unknown ending host ";
    uint32_t a = QZSNMP_NO_ADDR;
    if (start && attr == kThisStation) {
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        a = QZsnmpHostAddress(host, nullptr);
    } else {
        AttrValue v = inst ? inst->getAttribute(attr) : AttrValue();
        if (numeric(v)) {
            a = v.asUnsigned();
            if (a == 0) a = QZSNMP_NO_ADDR;
        } else {
            const zrcString held = v.asString();
            NullTerminatedzrString t(held);
            const char* text = t.c_str() ? t.c_str() : "";
            a = *text ? QZsnmpHostAddress(text, nullptr) : QZSNMP_NO_ADDR;
        }
    }
    if (a == QZSNMP_NO_ADDR) AOT_ERROR << which << attr << std::endl;
    return a;
}

}  // namespace

CheckRouteDnode::CheckRouteDnode() { setLabel(zrString("untitled")); }

CheckRouteDnode::CheckRouteDnode(const char* source, const char* dest) {
    if (source) {
        source_ = source;
        dest_ = dest ? dest : "";
    } else {
        setLabel(zrString("untitled"));
    }
}

namespace {
uint16_t swapped(uint32_t held) { return uint16_t(((held & 0xFF) << 8) | ((held >> 8) & 0xFF)); }
}  // namespace

uint16_t CheckRouteDnode::remotePort() const { return swapped(remotePort_); }
void CheckRouteDnode::setRemotePort(uint16_t port) { remotePort_ = swapped(port); }
uint16_t CheckRouteDnode::localPort() const { return swapped(localPort_); }
void CheckRouteDnode::setLocalPort(uint16_t port) { localPort_ = swapped(port); }

void CheckRouteDnode::setSearchTimeLimit(int ms) { timeLimitMs = ms > 0 ? ms : 30000; }
int CheckRouteDnode::searchTimeLimit() { return timeLimitMs; }
bool CheckRouteDnode::searching() { return S.running; }

bool CheckRouteDnode::findroute(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    S.expired = false;
    S.deadline = nowMs() + timeLimitMs - reportMarginMs();
    const uint32_t target = endPoint(inst, dest_, false);
    if (target == QZSNMP_NO_ADDR) return false;
    S.targetName = hostName(target);
    S.targetAddr = dottedAddress(target);
    uint32_t current = endPoint(inst, source_, true);
    if (current == QZSNMP_NO_ADDR) return false;
    S.addrs.clear();
    NullTerminatedzrString communityText(community_);
    const std::string community = communityText.c_str() ? communityText.c_str() : "";
    for (;;) {
        if (std::find(S.visited.begin(), S.visited.end(), current) != S.visited.end()) {
            report(true, "ERROR: Routing loop detected at %s.\n", hostName(current).c_str());
            return false;
        }
        S.visited.push_back(current);
        S.currentName = hostName(current).substr(0, 255);
        S.currentAddr = dottedAddress(current);
        AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute trying to find path from " << S.currentName << " to "
                               << S.targetName << " (" << reinterpret_cast<void*>(uintptr_t(current)) << " to "
                               << reinterpret_cast<void*>(uintptr_t(target)) << ")" << std::endl;
        if (timeUp()) return false;
        AOT_TRACE(AOT_RESOLVE) << "CheckRoute::initSNMP opening session with " << S.currentName
                               << " community=" << community << " retries=" << retries_ << " interval=" << interval_
                               << std::endl;
        // A session's request never waits past the search's end: when the
        // tries of its time-out (the node's, else the configured one, in
        // tenths of a second) would, they are shortened to fit what is left,
        // and fewer are made when even the shortest time-out of each would
        // not fit.
        int interval = interval_;
        int retries = retries_;
        const int configured = interval > 0 ? interval : QZsnmpGetNodeTimeout(S.currentName.c_str());
        long tries = std::max(retries_ >= 0 ? retries_ : QZsnmpGetNodeRetry(S.currentName.c_str()), 0) + 1;
        if (timeUp(100)) return false;
        const long left = S.deadline - nowMs();
        if (configured > 0 && long(configured) * 100 * tries > left) {
            tries = std::min(tries, left / 100);
            retries = int(tries - 1);
            interval = int(std::max<long>(1, left / (100 * tries)));
        }
        QZsnmpSession* session = QZsnmpOpen(community.empty() ? nullptr : community.c_str(), S.currentName.c_str(),
                                            retries, interval, localPort(), remotePort(), nullptr, nullptr);
        if (session == nullptr) {
            report(true, "ERROR: could not perform SNMP to %1$s for route to %2$s: %3$s\n", S.currentName.c_str(),
                   S.targetName.c_str(), QZsnmpErrString(QZsnmpErrno));
            AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute could not open session to  " << S.currentName << ":"
                                   << QZsnmpErrString(QZsnmpErrno) << std::endl;
            return false;
        }
        struct Closer {
            QZsnmpSession* s;
            ~Closer() { QZsnmpClose(s); }
        } closer{session};
        if (QZsnmpGetTable(session, ipaddr_objid, kOidLength, ipaddr_entries, 3, storeIpTable, nullptr) < 0) {
            if (timeUp()) return false;
            report(true, "ERROR on node %s:\nCould not get route to %s : %s\n", S.currentName.c_str(),
                   S.targetName.c_str(), QZsnmpErrString(QZsnmpErrno));
            return false;
        }
        if (findByAddress(target)) {
            AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute found destination address " << S.targetAddr << std::endl;
            return true;
        }
        if (!chooseNextHop(session, target)) {
            AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute could not choose a next hop to " << S.targetAddr
                                   << std::endl;
            return false;
        }
        const RouteEntry route = S.route;
        AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute next hop is " << dottedAddress(route.nextHop) << " "
                               << hostName(route.nextHop) << std::endl;
        if (routeHasErrors(session, target, route)) {
            AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute route to " << S.targetAddr << " had errors" << std::endl;
            return false;
        }
        if (S.expired) return false;
        if (isLastHop(target, route)) {
            AOT_TRACE(AOT_RESOLVE) << "CheckRoute::findroute reached the last hop in the route to " << S.targetAddr
                                   << std::endl;
            return true;
        }
        S.addrs.clear();
        current = route.nextHop;
    }
}

bool CheckRouteDnode::passes(bool found) {
    const bool passed = found == passOnUp_;
    AOT_TRACE(AOT_RESOLVE) << (found ? (passed ? "CheckRoute::resolve the destination was found so the "
                                                 " event is passed to the next dnodes"
                                               : "CheckRoute::resolve the destination was found so "
                                                 " event is NOT passed to the next dnodes")
                                     : (passed ? "CheckRoute::resolve the destination was NOT found so "
                                                 " event is passed to the next dnodes"
                                               : "CheckRoute::resolve the destination was NOT found so the "
                                                 " event is NOT passed to the next dnodes"))
                           << std::endl;
    AOT_TRACE(AOT_RESOLVE) << "CheckRoute::resolve " << *this << (passed ? " = TRUE " : " = FALSE ") << std::endl;
    return passed;
}

bool CheckRouteDnode::resolve(EventData* event) {
    // The search runs beside the loop, in a process of its own killed at
    // the search's time limit: the next event does not wait for it, and
    // this one goes on by what it found. A search that did not say in time
    // found nothing.
    std::ostringstream what;
    what << "the route check from " << source_ << " to " << dest_;
    const nodework::Taken t = nodework::offLoop(
        this, event, what.str(), timeLimitMs,
        [this, event] {
            S.running = true;
            return findroute(event) ? 1 : 0;
        },
        [this](int found, offloop::End how) { return passes(how == offloop::End::finished && found == 1); });
    if (t != nodework::Taken::inPlace) return false;
    if (S.running) {
        AOT_ERROR << "CheckRoute processing bypassed because a checkroute" << " is already in progress" << std::endl;
        return false;
    }
    S.running = true;
    AOT_TRACE(AOT_RESOLVE) << "CheckRoute::resolve " << *this << "starting" << std::endl;
    const bool passed = passes(findroute(event));
    if (passed) resolveChildren(event);
    S.visited.clear();
    S.running = false;
    return passed;
}

int CheckRouteDnode::SetSig(ObjectSig& sig) {
    sig.add("CheckRouteDnode ");
    sig.add(dest_);
    return 1;
}

namespace {
void fields(std::ostream& os, const CheckRouteDnode& n) {
    os << "pass_on_up=" << (n.passOnUp() ? 1 : 0) << ", community=" << n.community() << ", interval=" << n.interval()
       << ",retries=" << n.retries() << ",source=" << n.source() << ",dest=" << n.dest()
       << ",remotePort=" << n.heldRemotePort() << ",localPort=" << n.heldLocalPort();
}
}  // namespace

void CheckRouteDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "CheckRouteDnode Action=";
    fields(os, *this);
    os << " " << static_cast<const LabeledObject&>(*this) << std::endl;
}

int CheckRouteDnode::store(zrTokenString& out) {
    out.addToken(source_);
    out.addToken(dest_);
    out.addToken(int(passOnUp_));
    out.addToken(community_);
    out.addToken(int(retries_));
    out.addToken(int(interval_));
    out.addToken(long(remotePort_));
    out.addToken(long(localPort_));
    out.addToken(getLabel());
    return 0;
}

int CheckRouteDnode::load(const zrString& data) {
    zrTokenReader r(data);
    source_ = r.text();
    dest_ = r.text();
    passOnUp_ = r.number() != 0;
    community_ = r.text();
    retries_ = r.number();
    interval_ = r.number();
    remotePort_ = uint32_t(r.number()) & 0xFFFF;
    localPort_ = uint32_t(r.number()) & 0xFFFF;
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const CheckRouteDnode& node) {
    os << "CheckRouteDnode(";
    fields(os, node);
    return os << ")";
}
