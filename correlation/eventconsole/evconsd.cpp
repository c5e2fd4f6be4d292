// evconsd: the event console's stand-in for the correlation daemon's results.
// It registers with zrcorrd through the correlation client API, as any
// application does, for each rule set of /usr/QZ/conf/rulesets (one session
// a rule set, so one that zrcorrd does not run holds back no other), and
// keeps every forward, resolve and override it is told of as one line of
// /usr/QZ/log/evconsd.events, beside trapd's trap log: the dump command
// fwevdump answers from both. At its size the file becomes ".1" and the
// older ones move up, a few kept; SIGHUP opens it again by its name.
//
// The rule-set directory is looked at every second: a new rule set gets its
// session, a session that zrcorrd refused or closed is opened again later.
// Settings: "EVCONSD_EVENTS_BYTES" (8 MiB) and "EVCONSD_EVENTS_KEPT" (4).
#include <X11/Intrinsic.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "qzenvsetting.h"
#include "correlated_event.h"
#include "qzdaemon.h"
#include "qzkeptfile.h"
#include "qznamecache.h"
#include "qzsnmp_pdu.h"
#include "rulesetdir.h"
#include "zrcorrelation.h"

namespace {

const char kRuleSets[] = "/usr/QZ/conf/rulesets";
const char kEvents[] = "/usr/QZ/log/evconsd.events";
// The forwards whose node a later resolve or override is told by when it
// comes without its trap: the newest this many, the oldest forgotten first.
constexpr size_t kRememberedForwards = 100000;
// A rule set zrcorrd refused is asked for again after this pause, doubled
// up to the last one each time it is refused again; zrcorrd away is looked
// for again at the first pause, so that little is missed once it is back.
constexpr int kFirstRetryMs = 1000;
constexpr int kLastRetryMs = 16000;

XtAppContext appContext = nullptr;
QZkeptFile* events = nullptr;

struct Watch {
    std::string ruleSet;
    zrCorrelationSession* session = nullptr;
    bool ended = false;
    bool refused = false;
};

// The sessions by rule set, and when a rule set without one is asked for
// again.
std::map<std::string, std::unique_ptr<Watch>> watches;
struct Retry {
    time_t at = 0;
    int pauseMs = kFirstRetryMs;
    bool told = false;
};
std::map<std::string, Retry> retries;

// The node and origin of each forward, by rule set and correlation id.
using ForwardKey = std::pair<std::string, uint32_t>;
std::map<ForwardKey, std::pair<std::string, std::string>> forwards;
std::deque<ForwardKey> forwardOrder;

std::string oidText(const ObjectID* oid, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += (i ? "." : "") + std::to_string(oid[i]);
    return s;
}

void remember(const ForwardKey& key, const std::string& node, const std::string& origin) {
    if (forwards.emplace(key, std::make_pair(node, origin)).second) {
        forwardOrder.push_back(key);
    } else {
        forwards[key] = {node, origin};
    }
    while (forwardOrder.size() > kRememberedForwards) {
        forwards.erase(forwardOrder.front());
        forwardOrder.pop_front();
    }
}

void keep(const Watch& w, const zrCorrelationNotification& n) {
    CorrelatedEvent e;
    e.when = time(nullptr);
    e.kind = n.kind;
    e.ruleSet = w.ruleSet;
    e.cid = n.cid;
    e.severity = n.severity;
    e.status = n.status;
    e.hasCausing = n.causingCID != 0;
    e.causing = n.causingCID;
    e.hasCaused = n.causedCID != nullptr && *n.causedCID != 0;
    e.caused = e.hasCaused ? *n.causedCID : 0;
    const ForwardKey key{w.ruleSet, n.cid};
    if (n.pdu != nullptr) {
        char address[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &n.pdu->agent_addr, address, sizeof address);
        e.origin = address;
        // As the trap log names the agent: a name known now, else the address.
        e.node = QZagentName(n.pdu->agent_addr);
        e.enterprise = oidText(n.pdu->enterprise, n.pdu->enterprise_length);
        e.generic = n.pdu->generic_type;
        e.specific = n.pdu->specific_type;
        remember(key, e.node, e.origin);
    } else {
        auto it = forwards.find(key);
        if (it != forwards.end()) {
            e.node = it->second.first;
            e.origin = it->second.second;
        }
    }
    if (!events->write(correlatedLine(e))) qzdLog("cannot write %s: %s", kEvents, strerror(errno));
}

void onNotification(zrCorrelationNotification* n, void* data) {
    auto* w = static_cast<Watch*>(data);
    if (n->kind == -1) {
        // Closed after the callback returns: the API still reads the session.
        w->ended = true;
        w->refused = zrCorrelationErrno == 16 || zrCorrelationErrno == 17;
        if (w->refused) {
            Retry& r = retries[w->ruleSet];
            if (!r.told) qzdLog("zrcorrd does not run rule set %s; asking again later", w->ruleSet.c_str());
            r.told = true;
        } else {
            qzdLog("zrcorrd closed the session of rule set %s", w->ruleSet.c_str());
        }
    } else {
        // A rule set that delivers is registered: a later refusal is news.
        retries.erase(w->ruleSet);
        keep(*w, *n);
    }
    zrCorrelationFreeNotification(n);
}

void closeWatch(const std::string& name) {
    auto it = watches.find(name);
    if (it == watches.end()) return;
    if (it->second->session != nullptr) {
        qzdUnwatch(it->second->session->fd);
        zrCorrelationXClose(it->second->session);
    }
    watches.erase(it);
}

void scheduleRetry(const std::string& name, bool refused) {
    Retry& r = retries[name];
    if (!refused) r.pauseMs = kFirstRetryMs;
    r.at = time(nullptr) + r.pauseMs / 1000;
    if (refused) r.pauseMs = r.pauseMs * 2 > kLastRetryMs ? kLastRetryMs : r.pauseMs * 2;
}

void closeEnded() {
    std::map<std::string, bool> ended;
    for (const auto& [name, w] : watches)
        if (w->ended) ended[name] = w->refused;
    for (const auto& [name, refused] : ended) {
        closeWatch(name);
        scheduleRetry(name, refused);
    }
}

void openWatch(const std::string& name) {
    auto w = std::make_unique<Watch>();
    w->ruleSet = name;
    const char* names[] = {name.c_str(), nullptr};
    w->session = zrCorrelationXOpen(appContext, onNotification, w.get(), names, 0);
    if (w->session == nullptr) {
        Retry& r = retries[name];
        if (!r.told)
            qzdLog("cannot register with zrcorrd for rule set %s:%s", name.c_str(),
                   zrCorrelationErrorMsg(zrCorrelationErrno));
        r.told = true;
        scheduleRetry(name, false);
        return;
    }
    qzdLog("asked zrcorrd for rule set %s", name.c_str());
    zrCorrelationSession* s = w->session;
    // The API's own input procedure reads what came without waiting for the
    // rest of a message; the loop calls it as the socket is readable.
    qzdWatch(s->fd, POLLIN, [s](int fd, short) {
        int source = fd;
        _zrCorrelationXRead(s, &source, &s->inputId);
        closeEnded();
    });
    watches[name] = std::move(w);
}

std::set<std::string> ruleSetNames() {
    std::set<std::string> names;
    DIR* d = opendir(kRuleSets);
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (RuleSetDir::plainName(e->d_name)) names.insert(e->d_name);
    closedir(d);
    return names;
}

// A session for every rule set that has a file, none for one that has not.
void follow() {
    const std::set<std::string> names = ruleSetNames();
    std::set<std::string> gone;
    for (const auto& [name, w] : watches)
        if (!names.count(name)) gone.insert(name);
    for (const std::string& name : gone) closeWatch(name);
    for (auto it = retries.begin(); it != retries.end();)
        it = names.count(it->first) ? std::next(it) : retries.erase(it);
    const time_t now = time(nullptr);
    for (const std::string& name : names) {
        if (watches.count(name)) continue;
        auto r = retries.find(name);
        if (r != retries.end() && r->second.at > now) continue;
        openWatch(name);
    }
}


}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: evconsd (no arguments; qzstart evconsd starts it)\n", stderr);
        return 1;
    }
    long bytes = 8L << 20, kept = 4;
    if (!qzEnvSetting("evconsd", "EVCONSD_EVENTS_BYTES", 0, 1L << 40, &bytes) ||
        !qzEnvSetting("evconsd", "EVCONSD_EVENTS_KEPT", 0, QZkeptFile::kMaxGenerations, &kept))
        return 1;
    QZdDescription d;
    d.name = "evconsd";
    d.pidFile = "evconsd.pid";
    d.logFile = "evconsd.log";
    d.signals = {SIGHUP};
    if (qzdInit(d) < 0) return 1;

    // Readable by whoever may read the trap log beside it.
    QZkeptFile file(kEvents, bytes, int(kept), 0644);
    events = &file;
    if (!file.open()) return qzdFail(std::string("cannot open ") + kEvents + ": " + strerror(errno));
    // The client API's sessions stand in an X toolkit context; no display
    // is opened, the loop below reads their sockets.
    XtToolkitInitialize();
    appContext = XtCreateApplicationContext();
    if (QZnameCacheShared().notifyFd() >= 0)
        qzdWatch(QZnameCacheShared().notifyFd(), POLLIN, [](int, short) { QZnameCacheShared().collect(); });
    qzdOnSignal(SIGHUP, [](int) {
        qzdLog("SIGHUP: %s opened again", kEvents);
        if (!events->reopen()) qzdLog("cannot open %s: %s", kEvents, strerror(errno));
    });
    qzdOnStartupComplete([] { follow(); });
    qzdEvery(1000, [] { follow(); });
    qzdOnExit([] {
        while (!watches.empty()) closeWatch(watches.begin()->first);
        events = nullptr;
    });
    return qzdRun();
}
