// qzevlogd: the station's event log. Bound to the postmaster as
// "ems_sieve_agent", it logs every event report sent to that name and every
// trap of trapd's stream (as an SNMP-trap event), and answers a scoped get
// on the event log object with one linked reply per logged event that
// passes the get's filter, then the last reply.
//
// The log is kept in /usr/QZ/databases/qzevlog (group qz, 0640) in two
// parts: "events", the station's own (event reports, the events trapd took
// from a local process of root or group qz on its event channel, and traps
// of an agent listed in /usr/QZ/conf/qzevlogd.agents), and
// "network", the traps of every other sender, so that no host of the network
// pushes the station's events out. Each part keeps at most -m events
// (default 10000) and QZEVLOGD_EVENTS_BYTES bytes of records (16 MiB), the
// oldest going first; the values stay on disk, memory holds their index. A
// confirmed event report is answered only once its event is on disk (one
// that cannot be logged is answered with the error), and trapd is told the
// place in its stream only after the traps taken are: a daemon killed at any
// moment and started again has lost nothing it acknowledged (a trap may be
// logged twice, never not at all). A trap the log cannot take while its
// disk is full is held in memory, in order, and logged once there is room;
// past QZEVLOGD_HELD_BYTES (8 MiB) of them the rest are left to trapd,
// whose stream is taken again from the first of them once the held ones
// are in. The stream's place stays before the first trap not logged, and
// one line says how many were held and taken again.
//
// usage: qzevlogd [-m max-events]
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "eventfilter.h"
#include "eventstore.h"
#include "eventvalues.h"
#include "requests.h"
#include "sources.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzdaemon.h"
#include "qzenvsetting.h"
#include "qzsafefile.h"
#include "qzsnmp_api.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapresume.h"

namespace {

const char kDir[] = "/usr/QZ/databases/qzevlog";
const char kLogFile[] = "/usr/QZ/databases/qzevlog/events";
const char kNetworkFile[] = "/usr/QZ/databases/qzevlog/network";
const char kAgentsFile[] = "/usr/QZ/conf/qzevlogd.agents";
const char kTrapState[] = "/usr/QZ/databases/qzevlog/trapstream";
const char kAgentName[] = "ems_sieve_agent";

// No event report or get comes near this; a longer message is taken off the
// link and dropped rather than given the memory.
constexpr int32_t kMaxMessage = 1 << 20;
// Gets answered at once; more wait their turn, and past this they are refused.
constexpr size_t kMaxGets = 16;
// Replies sent per turn of the loop, so a long log never holds the loop.
constexpr int kRepliesPerTurn = 128;
// Messages taken per wake-up before the log is flushed and the senders told.
constexpr int kMessagesPerTurn = 64;
// The CMIS errors a refused request is answered with.
constexpr int32_t kMistypedArgument = 102;
constexpr int32_t kResourceLimitation = 104;

std::unique_ptr<qzevlog::EventStore> gLog;
qzevlog::TrapSources gSources;
int32_t gBind = -1;
QZcRcvHandle gSd = -1;
QZsnmpSession* gTraps = nullptr;
bool gTrapsLost = false;
std::vector<unsigned char> gRecv(kMaxMessage), gDecode;
std::vector<int32_t> gAcks;  // confirmed reports logged, to answer after the flush

// A get being answered: its message and decoded records (the base object
// and filter point into them), and where it stands in the log.
struct Get {
    int32_t reqId = 0;
    std::vector<unsigned char> msg, decoded;
    QZcObject* base = nullptr;
    QZcFilter* filter = nullptr;
    uint64_t next = 0, end = 0;
    int32_t linked = 0;
};
std::deque<std::unique_ptr<Get>> gGets;
bool gServing = false;

// The traps of trapd's stream the log could not take (its disk full), in
// the order they came, and the spell they belong to.
struct HeldTrap {
    qzevlog::Part part;
    qzevlog::LoggedEvent e;
};
constexpr size_t kHeldTraps = 100000;
// The bytes of events held (QZEVLOGD_HELD_BYTES).
size_t gHeldBound = size_t(8) << 20;
// How often the held traps are tried again.
constexpr int kRetryMs = 250;
std::deque<HeldTrap> gHeld;
size_t gHeldBytes = 0;
struct Spell {
    bool on = false;
    std::time_t from = 0;
    std::string why;
    unsigned long long held = 0;
    // Past the bound every later trap of the spell is left to trapd's
    // stream, from the first of them.
    uint64_t firstLeft = 0;
    unsigned long long left = 0;
} gSpell;
bool gRetrying = false;

void bindPostmaster(int waitMs);

bool flushLog() {
    std::string why;
    if (gLog->flush(&why)) return true;
    qzdLog("The event log cannot be written: %s", why.c_str());
    return false;
}

// A request that is not taken answered with the error, so that its sender
// is not left waiting for an answer that never comes.
void refuse(int32_t fu, int32_t reqId, int32_t code) {
    if (gBind < 0) return;
    QZcErrors e{};
    e.t = code;
    QZcOpParmsPair vv[] = {{QZC_KW_ERROR, reinterpret_cast<QZcOpVarType>(&e)}, {0, nullptr}};
    int32_t rc = fu == QZC_FU_GET ? QZcGetRsp(gBind, reqId, vv) : QZcEventRsp(gBind, reqId, vv);
    if (rc != 0) qzdLog("A refusal could not be sent (%d)", rc);
}

// Every event taken is made durable at the end of a round, and the confirmed
// ones answered only then.
void answerAcks() {
    bool flushed = flushLog();
    if (gAcks.empty()) return;
    if (flushed) {
        QZcOpParmsPair none[] = {{0, nullptr}};
        for (int32_t id : gAcks)
            if (gBind >= 0 && QZcEventRsp(gBind, id, none) != 0) qzdLog("An event report could not be answered");
    }
    // Unflushed: the senders are not told, they send again.
    gAcks.clear();
}

void serveGets() {
    gServing = false;
    int budget = kRepliesPerTurn;
    qzevlog::DecodedEvent d;
    qzevlog::LoggedEvent e;
    std::string why;
    while (!gGets.empty() && budget > 0) {
        Get& g = *gGets.front();
        while (g.next < g.end && budget > 0) {
            qzevlog::Part part;
            const qzevlog::EventLog::Entry* at = nullptr;
            if (!gLog->atOrAfter(g.next, &part, &at) || at->seq >= g.end) {
                g.next = g.end;
                break;
            }
            g.next = at->seq + 1;
            budget--;
            if (!gLog->load(part, *at, &e, &why)) {
                qzdLog("A logged event is left out: %s", why.c_str());
                continue;
            }
            if (!d.load(e)) qzdLog("Logged event %llu no longer decodes whole", static_cast<unsigned long long>(e.seq));
            if (!qzevlog::passes(g.filter, d)) continue;
            int32_t k = ++g.linked;
            QZcOpParmsPair vv[] = {{QZC_KW_LINKED_ID, reinterpret_cast<QZcOpVarType>(&k)},
                                   {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(g.base)},
                                   {QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(d.list())},
                                   {0, nullptr}};
            if (gBind < 0 || QZcGetRsp(gBind, g.reqId, vv) != 0) {
                g.next = g.end;
                break;
            }
        }
        if (g.next < g.end) break;
        QZcOpParmsPair last[] = {{QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(g.base)}, {0, nullptr}};
        if (gBind >= 0 && QZcGetRsp(gBind, g.reqId, last) != 0) qzdLog("A get's last reply could not be sent");
        gGets.pop_front();
    }
    if (!gGets.empty()) {
        gServing = true;
        qzdAfter(0, serveGets);
    }
}

void onGet(QZcPDUCntl& c, int32_t len) {
    if (gGets.size() >= kMaxGets) {
        qzdLog("A get is refused: %zu gets are being answered", gGets.size());
        refuse(QZC_FU_GET, c.u.msg.req_id, kResourceLimitation);
        return;
    }
    auto g = std::make_unique<Get>();
    g->reqId = c.u.msg.req_id;
    g->msg.assign(gRecv.begin(), gRecv.begin() + len);
    int32_t r = qzevlog::decodeGet(g->msg.data(), c, &g->decoded, &g->base, &g->filter);
    if (r < 0) {
        qzdLog("A get that does not decode (%d) is refused", r);
        refuse(QZC_FU_GET, c.u.msg.req_id, kMistypedArgument);
        return;
    }
    if (!qzevlog::isEventLog(g->base)) {
        qzdLog("A get on another object than the event log is answered empty");
        g->end = g->next = 0;
    } else {
        g->next = gLog->firstSeq();
        g->end = gLog->nextSeq();
    }
    gGets.push_back(std::move(g));
    if (!gServing) {
        gServing = true;
        qzdAfter(0, serveGets);
    }
}

void onEventReport(QZcPDUCntl& c) {
    qzevlog::LoggedEvent e;
    bool confirmed = false, undecodable = false;
    std::string why;
    // The postmaster's own view of the report says whether it waits for an
    // answer, whether or not the report decodes.
    const bool waits = c.u.msg.cnfmode == 1;
    const int32_t reqId = c.u.msg.req_id;
    if (!qzevlog::eventFromIndication(gRecv.data(), c, &gDecode, std::time(nullptr), &e, &confirmed, &undecodable,
                                      &why) ||
        !gLog->append(qzevlog::kStationPart, e, &why)) {
        qzdLog("An event report is not logged: %s", why.c_str());
        if (waits) refuse(QZC_FU_EVENT, reqId, undecodable ? kMistypedArgument : kResourceLimitation);
        return;
    }
    if (confirmed) gAcks.push_back(reqId);
}

// One message off the postmaster link: 0, or -1 when the link is gone. The
// message is read straight into a room of the largest size taken (a longer
// one is taken off the link and flagged, then dropped), so no peer's message
// grows the daemon beyond it.
int takeMessage() {
    QZcPDUCntl c{};
    int32_t rc = QZcReceive(gSd, 0, &c, static_cast<int32_t>(gRecv.size()), gRecv.data());
    if (rc < 0) return -1;
    if (c.u.msg.error == -99) {
        qzdLog("A message of %d bytes is dropped", c.u.msg.len_read);
        if (c.u.msg.primitive == QZC_PRIM_INDICATION &&
            ((c.u.msg.fu_type == QZC_FU_EVENT && c.u.msg.cnfmode == 1) || c.u.msg.fu_type == QZC_FU_GET))
            refuse(c.u.msg.fu_type, c.u.msg.req_id, kResourceLimitation);
        return 0;
    }
    if (rc == 0 || c.u.msg.primitive != QZC_PRIM_INDICATION || c.u.msg.error != 0) return 0;
    if (c.u.msg.fu_type == QZC_FU_EVENT) onEventReport(c);
    else if (c.u.msg.fu_type == QZC_FU_GET) onGet(c, rc);
    return 0;
}

void lostPostmaster() {
    qzdLog("The postmaster link is lost; binding again");
    qzdUnwatch(gSd);
    QZcClose(gBind);
    gBind = -1;
    gSd = -1;
    gGets.clear();
    gAcks.clear();
    bindPostmaster(500);
}

void onPostmaster(int fd, short revents) {
    if (revents & (POLLERR | POLLNVAL)) {
        lostPostmaster();
        return;
    }
    for (int i = 0; i < kMessagesPerTurn; i++) {
        if (takeMessage() < 0) {
            answerAcks();
            lostPostmaster();
            return;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) break;
    }
    answerAcks();
}

void bindPostmaster(int waitMs) {
    QZcRcvHandle sd = -1;
    int32_t b = QZcOpen(nullptr, kAgentName, nullptr, nullptr, &sd);
    if (b < 0) {
        if (waitMs == 500) qzdLog("The postmaster does not take the bind (%d); trying again", b);
        int next = waitMs < 8000 ? waitMs * 2 : 8000;
        qzdAfter(waitMs, [next] { bindPostmaster(next); });
        return;
    }
    gBind = b;
    gSd = sd;
    qzdLog("Bound to the postmaster as %s", kAgentName);
    qzdWatch(sd, POLLIN, onPostmaster);
}

size_t heldSize(const qzevlog::LoggedEvent& e) {
    size_t n = sizeof e;
    for (const std::string& v : e.value) n += v.size();
    return n;
}

std::string clockOf(std::time_t t) {
    char text[32];
    struct tm tm {};
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

void hold(qzevlog::Part part, qzevlog::LoggedEvent e) {
    const size_t size = heldSize(e);
    if (gSpell.firstLeft != 0 || gHeld.size() >= kHeldTraps || gHeldBytes + size > gHeldBound) {
        if (gSpell.firstLeft == 0) gSpell.firstLeft = QZsnmpTrapSequence(gTraps);
        gSpell.left++;
        return;
    }
    gHeldBytes += size;
    gHeld.push_back(HeldTrap{part, std::move(e)});
    gSpell.held++;
}

void retryHeld();

void armRetry() {
    if (gRetrying) return;
    gRetrying = true;
    qzdAfter(kRetryMs, [] {
        gRetrying = false;
        retryHeld();
    });
}

void openTraps();

// The held traps into the log, oldest first, as far as the disk takes them;
// once none is left and the log is on disk, the stream's place may pass
// them and the spell is said. The traps left past the bound are taken
// again from trapd's stream, opened afresh from the first of them (not at
// the end: the next start does it).
bool writeHeld(bool ending = false) {
    std::string why;
    while (!gHeld.empty()) {
        HeldTrap& h = gHeld.front();
        if (!gLog->append(h.part, h.e, &why)) {
            if (errno != EMSGSIZE) return false;
            qzdLog("A trap is not logged: %s", why.c_str());
        }
        gHeldBytes -= heldSize(h.e);
        gHeld.pop_front();
    }
    if (!gLog->flush(&why)) return false;
    if (gTraps && QZsnmpTrapResumeHeldFrom(gTraps, gSpell.firstLeft) != 0) return false;
    qzdLog("The event log could not be written from %s to %s (%s): %llu traps were held and logged late%s",
           clockOf(gSpell.from).c_str(), clockOf(std::time(nullptr)).c_str(), gSpell.why.c_str(), gSpell.held,
           gSpell.left ? (", " + std::to_string(gSpell.left) + " more are taken again from trapd's stream").c_str()
                       : "");
    const bool again = gSpell.firstLeft != 0 && gTraps && !ending;
    gSpell = Spell();
    if (again) {
        qzdUnwatch(gTraps->sock_fd);
        QZsnmpClose(gTraps);
        gTraps = nullptr;
        openTraps();
    }
    return true;
}

void retryHeld() {
    if (gSpell.on && !writeHeld()) armRetry();
}

void onTrap(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void*) {
    if (reason == QZSNMP_TRAP && pdu && pdu->command == QZSNMP_TRAP) {
        qzevlog::LoggedEvent e;
        std::string why;
        sockaddr_in from{};
        const std::time_t now = std::time(nullptr);
        // trapd gives a process id only with an event it took on its
        // channel from a local process of root or group qz.
        const QZsnmpInternalSession* isp = QZsnmpFindInternal(gTraps);
        const qzevlog::Part part =
            gSources.partOf(isp && isp->lastTrapPid != 0, QZsnmpTrapSender(gTraps, &from) ? &from : nullptr);
        if (!qzevlog::eventFromTrap(pdu, now, &e, &why)) {
            qzdLog("A trap is not logged: %s", why.c_str());
        } else if (gSpell.on) {
            // After the ones held, in order.
            hold(part, std::move(e));
        } else if (!gLog->append(part, e, &why)) {
            if (errno == EMSGSIZE) {
                qzdLog("A trap is not logged: %s", why.c_str());
            } else {
                gSpell.on = true;
                gSpell.from = now;
                gSpell.why = why;
                // trapd is told no place from this trap on until it is kept.
                QZsnmpTrapResumeHeldFrom(gTraps, QZsnmpTrapSequence(gTraps));
                qzdLog("The event log cannot be written (%s): traps are held until it can", why.c_str());
                hold(part, std::move(e));
                armRetry();
            }
        }
    }
    QZsnmpFreePdu(pdu);
}

void onTrapsReadable(int fd, short revents) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    QZsnmpErrno = 0;
    QZsnmpRead(&set);
    bool lost = QZsnmpErrno == QZSNMPERR_LOST_TRAPD || (revents & (POLLERR | POLLNVAL));
    // The traps taken are on disk before trapd is told where the log stands.
    if (flushLog()) QZsnmpTrapResumeSave(gTraps);
    if (!lost) return;
    qzdLog("The trap stream of trapd is lost; opening it again");
    qzdUnwatch(fd);
    QZsnmpClose(gTraps);
    gTraps = nullptr;
    openTraps();
}

void openTraps() {
    QZsnmpErrno = 0;
    gTraps = QZsnmpTrapOpen(onTrap, nullptr);
    if (!gTraps) {
        if (!gTrapsLost) qzdLog("trapd's stream cannot be opened yet; trying every second");
        gTrapsLost = true;
        qzdAfter(1000, openTraps);
        return;
    }
    gTrapsLost = false;
    if (QZsnmpTrapResume(gTraps, kTrapState) != 0) qzdLog("trapd's stream cannot be resumed: traps are taken from now");
    qzdWatch(gTraps->sock_fd, POLLIN, onTrapsReadable);
    qzdLog("Reading trapd's stream");
}

int usage() {
    std::fputs("usage: qzevlogd [-m max-events]\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    umask(027);
    long bound = 10000;
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "m:")) != -1) {
        if (c != 'm') return usage();
        char* end = nullptr;
        errno = 0;
        bound = std::strtol(optarg, &end, 10);
        if (errno || !end || *end || bound < 1 || bound > 10000000) {
            std::fprintf(stderr, "qzevlogd: -m takes a number of events from 1 to 10000000\n");
            return usage();
        }
    }
    if (optind < argc) return usage();
    // Bytes of records each part keeps: at least room for the largest events.
    long bytes = 16L << 20;
    if (!qzEnvSetting("qzevlogd", "QZEVLOGD_EVENTS_BYTES", 1L << 20, 1L << 40, &bytes)) return 1;
    // What the traps held while the disk is full may take.
    long heldBytes = long(gHeldBound);
    if (!qzEnvSetting("qzevlogd", "QZEVLOGD_HELD_BYTES", 1L << 16, 1L << 30, &heldBytes)) return 1;
    gHeldBound = size_t(heldBytes);

    QZdDescription d;
    // Named as its registration names it in the start-up file, where a new
    // process manager finds it running.
    d.name = kAgentName;
    d.pidFile = std::string(kAgentName) + ".pid";
    d.logFile = "qzevlogd.log";
    if (qzdInit(d) < 0) return 1;
    signal(SIGPIPE, SIG_IGN);

    // The operators of group qz may read the log; nobody else.
    gid_t group = static_cast<gid_t>(-1);
    if (struct group* g = getgrnam("qz")) group = g->gr_gid;
    int dir = QZopenDirNoFollow(kDir, true, 0750);
    if (dir < 0) return qzdFail(std::string(kDir) + ": " + std::strerror(errno));
    if (group != static_cast<gid_t>(-1)) (void)!fchown(dir, static_cast<uid_t>(-1), group);
    close(dir);
    gLog = std::make_unique<qzevlog::EventStore>(kLogFile, kNetworkFile, static_cast<size_t>(bound),
                                                 static_cast<uint64_t>(bytes), group);
    std::string why;
    std::vector<std::string> notes;
    if (!gLog->open(&why, &notes)) return qzdFail("The event log cannot be opened: " + why);
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
    notes.clear();
    // Which agents count as the station's is root's to say, read once at start.
    if (!gSources.load(kAgentsFile, &why, &notes)) qzdLog("No agent is listed: %s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
    qzdLog("%zu events of the station and %zu of the network in the log (each at most %ld events and %ld bytes kept)",
           gLog->part(qzevlog::kStationPart).size(), gLog->part(qzevlog::kNetworkPart).size(), bound, bytes);

    qzdOnStartupComplete([] {
        bindPostmaster(500);
        openTraps();
    });
    qzdOnExit([] {
        // What is still held is trapd's to give again at the next start.
        if (gSpell.on && !writeHeld(true))
            qzdLog("%zu held traps are not logged yet: the next start takes them from trapd's stream", gHeld.size());
        flushLog();
        if (gTraps) {
            QZsnmpTrapResumeSave(gTraps);
            QZsnmpClose(gTraps);
        }
        if (gBind >= 0) QZcClose(gBind);
    });
    return qzdRun();
}
