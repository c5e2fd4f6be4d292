// evconsd: the event console's keeper of the correlation daemon's results.
// It is a client of zrcorrd that resumes: zrcorrd numbers every result of
// every rule set and keeps them (resultbacklog.h), and evconsd keeps each
// forward, resolve and override it is given as one line of
// /usr/QZ/log/evconsd.events, beside trapd's trap log, the result's number
// at its end: the dump command fwevdump answers from both. At its size the
// file becomes ".1" and the older ones move up, a few kept; SIGHUP opens it
// again by its name.
//
// When zrcorrd or evconsd was away (stopped, killed, started again), evconsd
// asks on its return for every result after the last one it kept: the
// number of the last line of its file, or, when that file was moved aside,
// the one it writes every second to /usr/QZ/spool/evconsd/results. Results
// zrcorrd no longer kept by then are said, in evconsd.log and to the
// operator as a station event. zrcorrd away is looked for again every
// second. Settings: "EVCONSD_EVENTS_BYTES" (8 MiB), "EVCONSD_EVENTS_KEPT"
// (4) and "EVCONSD_EVENTS_HELD_LINES", the lines held while the disk is full
// (100,000).
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "correlated_event.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "qzdaemon.h"
#include "qzenvsetting.h"
#include "qzkeptfile.h"
#include "qznamecache.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_trapresume.h"
#include "qzwevent.h"
#include "resultresume.h"

namespace {

const char kEvents[] = "/usr/QZ/log/evconsd.events";
const char kZrcorrd[] = "/usr/QZ/sockets/zrcorrd.socket";
// The number of the last result kept, for a file moved aside.
const char kState[] = "/usr/QZ/spool/evconsd/results";
// The forwards whose node a later resolve or override is told by when it
// comes without its trap: the newest this many, the oldest forgotten first.
constexpr size_t kRememberedForwards = 100000;
constexpr int kRetryMs = 1000;

// zrcorrd's answer to the request (resultresume.h).
constexpr int kRegisterReply = 101;
constexpr int kAccepted = 111;

QZkeptFile* events = nullptr;

// The last result kept (0: none yet, the results are taken from now), and
// the one the state file holds.
uint64_t lastKept = 0;
uint64_t lastSaved = 0;
uint64_t session = 0;  // the connection to zrcorrd (0: none)
// A line of the events file was lost past what it may hold on a full disk:
// the session ends and the results from there are asked for again once the
// held lines are written.
bool eventsFull = false;
bool awayTold = false;

// The node and origin of each forward, by rule set and correlation id.
using ForwardKey = std::pair<std::string, uint32_t>;
std::map<ForwardKey, std::pair<std::string, std::string>> forwards;
std::deque<ForwardKey> forwardOrder;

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

unsigned long nextNumber(_ESEMsg& m, int index) {
    const int type = m.parameterType(index);
    if (type == ESE_INT) {
        int v = 0;
        m.getNextIntParameter(&v);
        return static_cast<unsigned long>(static_cast<unsigned>(v));
    }
    unsigned long v = 0;
    if (type == ESE_ULONG) m.getNextULongParameter(&v);
    return v;
}

// One result of the rule set, as zrcorrd sends it to its clients: kind,
// id, the trap (a block), severity, status, causing and caused ids.
bool keep(uint64_t number, const std::string& ruleSet, _ESEMsg& m) {
    const int count = m.parameterCount();
    if (count < 2 || m.parameterType(0) != ESE_INT) return false;
    m.rewind();
    CorrelatedEvent e;
    e.when = time(nullptr);
    e.ruleSet = ruleSet;
    e.result = number;
    e.kind = int(nextNumber(m, 0));
    e.cid = uint32_t(nextNumber(m, 1));
    QZsnmpPdu* pdu = nullptr;
    if (count >= 3) {
        EseBlock b{0, nullptr};
        if (m.parameterType(2) == ESE_BLOCK && m.getNextBlockParameter(&b) == 0 && b.bytes && b.length > 1) {
            pdu = newEventPdu(reinterpret_cast<const uint8_t*>(b.bytes), b.length);
        } else if (m.parameterType(2) != ESE_BLOCK) {
            (void)nextNumber(m, 2);
        }
    }
    if (count >= 4) e.severity = int(nextNumber(m, 3));
    if (count >= 5) e.status = int(nextNumber(m, 4));
    if (count >= 6) e.causing = uint32_t(nextNumber(m, 5));
    e.hasCausing = e.causing != 0;
    if (count >= 7) e.caused = uint32_t(nextNumber(m, 6));
    e.hasCaused = e.caused != 0;
    const ForwardKey key{ruleSet, e.cid};
    if (pdu != nullptr) {
        char address[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &pdu->agent_addr, address, sizeof address);
        e.origin = address;
        // As the trap log names the agent: a name known now, else the address.
        e.node = QZagentName(pdu->agent_addr);
        e.enterprise = dottedOid(pdu->enterprise, pdu->enterprise_length);
        e.generic = pdu->generic_type;
        e.specific = pdu->specific_type;
        remember(key, e.node, e.origin);
        QZsnmpFreePdu(pdu);
    } else {
        auto it = forwards.find(key);
        if (it != forwards.end()) {
            e.node = it->second.first;
            e.origin = it->second.second;
        }
    }
    if (!events->write(correlatedLine(e))) {
        qzdLog("cannot write %s (%s) and it holds as many lines as it may: the results from %llu on are asked of "
               "zrcorrd again once there is room",
               kEvents, strerror(errno), static_cast<unsigned long long>(number));
        eventsFull = true;
    }
    return true;
}

// The operator's word: a station event under "Faults", as for the traps a
// reader of trapd's stream missed.
void tellMissed(uint64_t n) {
    qzdLog("%llu results of the rule sets after result %llu were missed: zrcorrd no longer kept them",
           static_cast<unsigned long long>(n), static_cast<unsigned long long>(lastKept));
    event_infoEMS ei{};
    if (open_event(&ei, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET) < 0) {
        qzdLog("cannot tell the operator of the missed results: %s", strerror(errno));
        return;
    }
    const std::string text = "the event console missed " + std::to_string(n) +
                             " results of the rule sets while it was away: zrcorrd no longer kept them";
    const std::string data = std::to_string(n);
    if (send_event(&ei, QZE_EVENT_TRAPS_MISSED, "evconsd", text.c_str(), data.c_str(), nullptr) < 0)
        qzdLog("cannot tell the operator of the missed results: %s", strerror(errno));
    close_event(&ei);
}

void connectZrcorrd();

// Once the events file has written what it held.
void resumeWithRoom() {
    qzdAfter(kRetryMs, [] {
        if (events == nullptr) return;
        if (events->holding() && !events->flush()) {
            resumeWithRoom();
            return;
        }
        eventsFull = false;
        connectZrcorrd();
    });
}

void lost(const char* why) {
    session = 0;
    qzdLog("%s; asking again every second for the results after %llu", why,
           static_cast<unsigned long long>(lastKept));
    qzdAfter(kRetryMs, connectZrcorrd);
}

void onMessage(QZdConn* c, const char* msg, size_t len) {
    _ESEMsg m;
    if (m.decode(msg, len) != 0) {
        qzdLog("zrcorrd sent bytes that are no message; the session is closed");
        qzdClose(c);
        return;
    }
    char* text = nullptr;
    switch (m.id()) {
    case kRegisterReply: {
        int code = -1;
        m.getFirstIntParameter(&code);
        if (code != kAccepted) {
            qzdLog("zrcorrd refused to resume (code %d)", code);
            qzdClose(c);
        }
        return;
    }
    case CORR_MSG_MISSED: {
        if (m.getFirstStringParameter(&text) == 0 && text) {
            const unsigned long long n = std::strtoull(text, nullptr, 10);
            if (n > 0) tellMissed(n);
        }
        return;
    }
    case CORR_MSG_NUMBERED: {
        char* name = nullptr;
        EseBlock inner{0, nullptr};
        _ESEMsg result;
        if (m.parameterCount() != 3 || m.getFirstStringParameter(&text) != 0 || !text ||
            m.getNextStringParameter(&name) != 0 || !name || m.getNextBlockParameter(&inner) != 0 ||
            inner.length <= 0 || result.decode(inner.bytes, size_t(inner.length)) != 0) {
            qzdLog("zrcorrd sent a numbered result that does not read; skipped");
            return;
        }
        const uint64_t number = std::strtoull(text, nullptr, 10);
        if (qzdConnId(c) != session) return;
        if (!keep(number, name, result)) qzdLog("zrcorrd sent result %s of no kind; skipped", text);
        if (eventsFull) {
            session = 0;
            qzdClose(c);
            resumeWithRoom();
            return;
        }
        lastKept = number;
        return;
    }
    default:
        qzdLog("zrcorrd sent message %d, which is not served; skipped", m.id());
    }
}

void connectZrcorrd() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, kZrcorrd);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        if (!awayTold) qzdLog("zrcorrd cannot be reached on %s; looking for it every second", kZrcorrd);
        awayTold = true;
        qzdAfter(kRetryMs, connectZrcorrd);
        return;
    }
    QZdListener how;
    how.zrotFrames = true;
    how.framing = qzdFrameChannelMsg;
    how.onMessage = onMessage;
    how.idleDeadlineMs = 0;
    how.onClose = [](QZdConn* c) {
        if (qzdConnId(c) == session) lost("zrcorrd closed the session");
    };
    QZdConn* c = qzdAdopt(fd, how);
    if (c == nullptr) {
        qzdLog("cannot serve the session with zrcorrd: %s", strerror(errno));
        qzdAfter(kRetryMs, connectZrcorrd);
        return;
    }
    session = qzdConnId(c);
    awayTold = false;
    _ESEMsg r(CORR_MSG_RESUME);
    std::string after = lastKept ? std::to_string(lastKept) : std::string();
    char* p = &after[0];
    r.setStringParameter(&p, 0);
    const std::string bytes = r.framed();
    qzdSend(c, bytes.data(), bytes.size());
    if (lastKept)
        qzdLog("asked zrcorrd for the results of every rule set after result %llu",
               static_cast<unsigned long long>(lastKept));
    else
        qzdLog("asked zrcorrd for the results of every rule set from now");
}

// The number of the newest line that has one, in the file and its kept
// generations (0 when none has): of this daemon's own files alone, for a
// member of the station's group may make a file by a generation's name in
// the log directory.
uint64_t lastInEvents() {
    std::vector<QZfd> files = QZkeptFile::openReadingOrder(kEvents, geteuid());
    for (auto f = files.rbegin(); f != files.rend(); ++f) {
        FILE* in = fdopen(f->get(), "r");
        if (in == nullptr) continue;
        f->release();
        // The newest lines are at its end.
        if (std::fseek(in, 0, SEEK_END) == 0) {
            const long size = std::ftell(in);
            (void)std::fseek(in, size > 65536 ? size - 65536 : 0, SEEK_SET);
        }
        uint64_t last = 0;
        char line[8192];
        while (std::fgets(line, sizeof line, in))
            if (uint64_t n = correlatedLineResult(line)) last = n;
        std::fclose(in);
        if (last) return last;
    }
    return 0;
}

void saveState() {
    if (lastKept == lastSaved) return;
    std::string why;
    if (QZtrapResumeSave(kState, lastKept, &why))
        lastSaved = lastKept;
    else
        qzdLog("cannot keep the number of the last result: %s", why.c_str());
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: evconsd (no arguments; qzstart evconsd starts it)\n", stderr);
        return 1;
    }
    long bytes = 8L << 20, kept = 4, heldLines = long(QZlineLog::kHeldLines);
    if (!qzEnvSetting("evconsd", "EVCONSD_EVENTS_BYTES", 0, 1L << 40, &bytes) ||
        !qzEnvSetting("evconsd", "EVCONSD_EVENTS_KEPT", 0, QZkeptFile::kMaxGenerations, &kept) ||
        !qzEnvSetting("evconsd", "EVCONSD_EVENTS_HELD_LINES", 1, 100000000L, &heldLines))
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
    file.onFound([](const std::string& found) { qzdLog("%s", found.c_str()); });
    file.held().setBound(QZlineLog::kHeldBytes, size_t(heldLines));
    file.held().setNotice([](int why, time_t from, time_t to, unsigned long long held, unsigned long long lost) {
        // What it could not hold is not lost: it is asked of zrcorrd again.
        std::string said = QZlineLog::plainNotice(why, from, to, held, 0);
        said.pop_back();
        if (lost > 0) said += ", the results from the first it could not hold on were asked of zrcorrd again";
        return consoleNoteLine(to, "evconsd", said);
    });
    if (!file.open()) return qzdFail(std::string("cannot open ") + kEvents + ": " + strerror(errno));
    std::string why;
    uint64_t saved = QZ_TRAPSTREAM_FROM_NOW;
    if (!QZtrapResumeLoad(kState, &saved, &why)) qzdLog("%s", why.c_str());
    lastSaved = saved == QZ_TRAPSTREAM_FROM_NOW ? 0 : saved;
    // The file's own number is exact (written with the line); the state
    // file, a second behind at most, stands in for a file moved aside.
    lastKept = lastInEvents();
    if (lastKept == 0) lastKept = lastSaved;
    if (QZnameCacheShared().notifyFd() >= 0)
        qzdWatch(QZnameCacheShared().notifyFd(), POLLIN, [](int, short) { QZnameCacheShared().collect(); });
    qzdOnSignal(SIGHUP, [](int) {
        qzdLog("SIGHUP: %s opened again", kEvents);
        saveState();
        if (!events->reopen()) qzdLog("cannot open %s: %s", kEvents, strerror(errno));
    });
    qzdOnStartupComplete([] { connectZrcorrd(); });
    qzdEvery(1000, [] { saveState(); });
    // What the disk could not take goes in as soon as there is room.
    qzdEvery(250, [] {
        if (events->holding()) events->flush();
    });
    qzdOnExit([] {
        if (events->holding() && !events->flush())
            qzdLog("evconsd ends with %zu lines of %s it could not write: they are asked of zrcorrd at its next "
                   "start",
                   events->held().heldLines(), kEvents);
        saveState();
        session = 0;
        events = nullptr;
    });
    return qzdRun();
}
