// The audit of refused requests from peers that hold no security context:
// one record, then a count per interval for as long as they go on.
#include <string.h>
#include <time.h>

#include <map>
#include <string>

#include "zrsdaemon.h"

int zrsd_refusalInterval = 300;

namespace {

struct Counting {
    long long since = 0;     // monotonic start of the interval, in ms
    time_t wallSince = 0;    // the same for the record's text
    long counted = 0;
};

// By record type; only the few types of the handlers ever appear.
std::map<int, Counting>& counting() {
    static auto* byType = new std::map<int, Counting>;   // reachable to the end
    return *byType;
}

long long monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void writeCount(int type, const Counting& c) {
    ZRSLogInfo rec;
    memset(&rec, 0, sizeof rec);
    snprintf(rec.client_id, sizeof rec.client_id, "%s", "-");
    snprintf(rec.client_host, sizeof rec.client_host, "%s", "-");
    char stamp[32] = "";
    struct tm tmv;
    localtime_r(&c.wallSince, &tmv);
    strftime(stamp, sizeof stamp, "%a %b %d %T %Y", &tmv);
    char text[160];
    snprintf(text, sizeof text, "%ld more requests of peers without a security context refused since %s.", c.counted,
             stamp);
    zrs_iAudit(&rec, type, text, static_cast<const char*>(nullptr));
}

}  // namespace

bool zrsd_auditRefusal(_MsgChannel* ch, int type) {
    if (ch && zrs_getClientHandle(ch) != GSS_C_NO_CONTEXT) return true;
    zrsd_reportRefusals();
    auto it = counting().find(type);
    if (it == counting().end()) {
        Counting& c = counting()[type];
        c.since = monotonicMs();
        c.wallSince = time(nullptr);
        return true;
    }
    ++it->second.counted;
    return false;
}

void zrsd_reportRefusals(bool ending) {
    const long long now = monotonicMs();
    for (auto it = counting().begin(); it != counting().end();) {
        Counting& c = it->second;
        if (!ending && now - c.since < zrsd_refusalInterval * 1000LL) {
            ++it;
            continue;
        }
        if (c.counted == 0) {
            // A quiet interval: the next refusal is written whole again.
            it = counting().erase(it);
            continue;
        }
        writeCount(it->first, c);
        c.counted = 0;
        c.since = now;
        c.wallSince = time(nullptr);
        ++it;
    }
}

bool zrsd_tcpPeerWithoutContext(_MsgChannel* ch) {
    if (!ch || zrs_getClientHandle(ch) != GSS_C_NO_CONTEXT) return false;
    ZRSPeer peer;
    return zrsd_peerOf(ch->id(), peer) && !peer.local;
}
