// zrcorrd: the correlation daemon. Every rule set in /usr/QZ/conf/rulesets
// runs on every trap trapd receives; a client registered for rule sets on
// TCP "zrcorrd" (or the local socket) gets each result of them as it comes,
// and every result is also written as one line to
// /usr/QZ/log/zrcorrd.results (reopened on SIGHUP; at its size it becomes
// ".1" and the older ones move up, a few kept). Action nodes are armed:
// their lines go to actionsvr.
//
// The debug client zrcdebug's control requests (map API requests on the same
// port: debug mask, summary, memory, node statistics, quit) are obeyed from
// root or group qz on this station alone.
//
// Rule sets are taken at start, on SIGHUP and when the directory changes
// (looked at every heartbeat, once a second); a file whose content is what
// runs is left alone. A new text is checked whole first: one that does not
// stand, or that root may not trust (another owner, writable by others, a
// link), is refused with its place in zrcorrd.log and the running version
// goes on; one that stands takes over the held events of the old one.
//
// What the rule sets hold (delays, joins, thresholds) is bounded by one cap
// for the daemon, is written into /usr/QZ/spool/zrcorrd, root's alone, as it
// changes and when the daemon ends, and is read back at the next start
// before any trap, with the correlation ids going on from the last; a crash
// loses none of it (see keepHeld). Every result is numbered and kept there
// too, for the clients that resume after an absence (resultbacklog.h). The
// trap configuration that gives events their category, severity and source
// is read as trapd reads it (trapconfreader.h). User exits waited for,
// route searches and MIB compares run in processes of their own beside the
// loop (offloopwork.h), so no rule set waits for them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qzenvsetting.h"
#include "actiondnode.h"
#include "actionsender.h"
#include "actionprocessor.h"
#include "alarmmgr.h"
#include "checkroutednode.h"
#include "comparemibdnode.h"
#include "aotlog.h"
#include "corrappl.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "esemessage.h"
#include "joindnodes.h"
#include "offloopwork.h"
#include "eventpducodec.h"
#include "heldfile.h"
#include "heldstate.h"
#include "qzdaemon.h"
#include "qzkeptfile.h"
#include "qzpeers.h"
#include "qzsnmp_session.h"
#include "qzsystem.h"
#include "qzsnmp_trapstream.h"
#include "qzwevent.h"
#include "qzwmsgchannel.h"
#include "resultresume.h"
#include "qzsnmp_trapresume.h"
#include "resultbacklog.h"
#include "rulesetcheck.h"
#include "savedevents.h"
#include "streamclock.h"
#include "rulesetdir.h"
#include "threshdnode.h"
#include "trapconfreader.h"
#include "trapfeed.h"
#include "zrevent.h"

namespace {

const char kLocalSocket[] = "/usr/QZ/sockets/zrcorrd.socket";
const char kStationFile[] = "/usr/QZ/conf/zrcorrd.clients";
const char kResults[] = "/usr/QZ/log/zrcorrd.results";
// The number of the last trap of trapd's stream the rule sets finished with:
// after a restart zrcorrd goes on from there.
const char kTrapState[] = "/usr/QZ/spool/trapseq/zrcorrd";
// What the rule sets held when the daemon last ended, and the correlation
// id to go on from: root's alone.
const char kHeldDir[] = "/usr/QZ/spool/zrcorrd";
const HeldFile heldEvents(kHeldDir, "held");
const HeldFile nextCid(kHeldDir, "cid");
// Every result, numbered, for the clients that resume after an absence
// (resultbacklog.h): "ZRCORRD_BACKLOG_BYTES" a file (8 MiB unless set);
// while the disk takes none, "ZRCORRD_BACKLOG_HELD_BYTES" of them are held in
// memory (64 MiB unless set).
const char kBacklogName[] = "results";
long backlogBytes = 8L << 20;
long backlogHeldBytes = long(ResultBacklog::kHeldBytes);
ResultBacklog* backlog = nullptr;
uint64_t nextResultNo = 1;
constexpr int kRegister = 5002;
constexpr int kRegisterReply = 101;
constexpr int kAccepted = 111;
constexpr int kBadRuleSet = 113;

QZstationList stations;
RuleSetDir ruleSetDir;
ActionProcessorList processors;
// "ZRCORRD_RESULTS_BYTES" and "ZRCORRD_RESULTS_KEPT" when set.
long resultsBytes = 8L << 20;
long resultsKept = 4;
QZkeptFile* results = nullptr;

// The session whose community stands in for a trap that has none.
char sessionCommunity[] = "public";
QZsnmpSession encodeSession{};

// Registered clients, by connection id, with the rule sets they asked for.
std::map<uint64_t, std::set<std::string>> clients;

// Resuming clients, by connection id: the last result each was given, and
// while it is given what it missed, where it stands in the backlog. Live
// results go out to it only once it has caught up.
struct Resumer {
    uint64_t last = 0;
    bool live = false;
    ResultBacklog::Cursor cursor;
};
std::map<uint64_t, std::unique_ptr<Resumer>> resumers;

// A numbered result as a resuming client gets it.
std::string numberedResult(uint64_t seq, const std::string& ruleSet, _ESEMsg& m) {
    _ESEMsg w(CORR_MSG_NUMBERED);
    std::string number = std::to_string(seq), name = ruleSet;
    char* p = &number[0];
    char* q = &name[0];
    const std::string inner = m.wire();
    EseBlock b{int32_t(inner.size()), const_cast<char*>(inner.data())};
    w.setStringParameter(&p, 0);
    w.setStringParameter(&q, 0);
    w.setBlockParameter(&b, 0);
    return w.framed();
}

bool backlogFailureLogged = false;

// Numbered and kept before anyone is sent it, so that whatever a client
// was given is there to be given again. The results file's line is written
// right after, with nothing made in between, so that a kill finds both
// written or neither (but for that instant).
void keepNumbered(const std::string& ruleSet, _ESEMsg& m, const std::string& resultLine) {
    const uint64_t seq = nextResultNo++;
    const std::string bytes = numberedResult(seq, ruleSet, m);
    const bool wasHolding = backlog != nullptr && backlog->holding();
    const bool kept = backlog != nullptr && backlog->append(seq, bytes);
    const int keptErrno = errno;
    if (!wasHolding && backlog != nullptr && backlog->holding())
        qzdLog("cannot write the backlog of results (%s): result %llu and those after it are held in memory for "
               "the clients that resume (up to %ld bytes) until it can be written",
               strerror(keptErrno), static_cast<unsigned long long>(seq), backlogHeldBytes);
    if (!resultLine.empty() && !results->write(resultLine))
        qzdLog("cannot write %s (%s) and it holds as many lines as it may: result %llu is not in it", kResults,
               strerror(errno), static_cast<unsigned long long>(seq));
    if (!kept) {
        if (!backlogFailureLogged)
            qzdLog("cannot keep result %llu for the clients that resume: %s", static_cast<unsigned long long>(seq),
                   backlog ? strerror(keptErrno) : "no backlog");
        backlogFailureLogged = true;
    } else {
        backlogFailureLogged = false;
    }
    for (auto& [id, r] : resumers) {
        if (!r->live) continue;
        if (QZdConn* c = qzdFindConn(id)) {
            if (!qzdSend(c, bytes.data(), bytes.size())) qzdLog("a resuming client that does not read was dropped");
            r->last = seq;
        }
    }
}

// One line per result: time, rule set, kind, CID, severity, status, and the
// trap's enterprise, numbers and agent wherever the result carries its trap
// (forwards, resolves and overrides do).
std::string resultLine(const std::string& ruleSet, _ESEMsg& m) {
    // A file that could not be opened is tried again with each line.
    if (results == nullptr) return "";
    int kind = 0, severity = 0, status = 0;
    unsigned long cid = 0;
    EseBlock pdu{0, nullptr};
    m.rewind();
    m.getNextIntParameter(&kind);
    m.getNextULongParameter(&cid);
    if (m.parameterType(2) == ESE_BLOCK) m.getNextBlockParameter(&pdu);
    m.getNextIntParameter(&severity);
    m.getNextIntParameter(&status);
    m.rewind();
    char when[32];
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    const char* kindName = kind == 1 ? "forward" : kind == 2 ? "resolved" : kind == 4 ? "override" : "other";
    std::string line = std::string(when) + " " + ruleSet + " " + kindName + " cid=" + std::to_string(cid);
    if (kind != 2) line += " severity=" + std::to_string(severity) + " status=" + std::to_string(status);
    if (pdu.bytes && pdu.length > 1) {
        if (QZsnmpPdu* p = newEventPdu(reinterpret_cast<const uint8_t*>(pdu.bytes), pdu.length)) {
            char agent[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &p->agent_addr, agent, sizeof agent);
            line += " enterprise=" + dottedOid(p->enterprise, p->enterprise_length) +
                    " generic=" + std::to_string(p->generic_type) + " specific=" + std::to_string(p->specific_type) +
                    " agent=" + agent;
            QZsnmpFreePdu(p);
        }
    }
    line += "\n";
    return line;
}

// A running rule set: its results go to the clients registered for it.
class RunningRuleSet : public CorrelationAppl {
public:
    explicit RunningRuleSet(const std::string& name) : CorrelationAppl(nullptr), name_(name) {
        correlationDefName(name.c_str());
    }
    void deliver(_ESEMsg& m) override {
        keepNumbered(name_, m, resultLine(name_, m));
        std::vector<uint64_t> to;
        for (const auto& [id, names] : clients)
            if (names.count(name_)) to.push_back(id);
        if (to.empty()) return;
        // Queued without waiting: a client that does not read is dropped at
        // its output cap and never holds the daemon up.
        const std::string bytes = m.framed();
        for (uint64_t id : to)
            if (QZdConn* c = qzdFindConn(id))
                if (!qzdSend(c, bytes.data(), bytes.size())) qzdLog("a client that does not read was dropped");
    }

private:
    std::string name_;
};

std::map<std::string, RunningRuleSet*> running;
// The text each running rule set was made from: a file read again with the
// same content (a SIGHUP, a touch) leaves its rule set and its state alone.
std::map<std::string, std::string> runningText;

void stopRuleSet(const std::string& name, const char* why) {
    auto it = running.find(name);
    if (it == running.end()) return;
    RunningRuleSet* rs = it->second;
    running.erase(it);
    runningText.erase(name);
    rs->releaseResources();
    processors.remove(rs);
    ZR_UNREF(rs, "zrcorrd");
    qzdLogEach("rule set %s stopped (%s)", name.c_str(), why);
}

// A text is checked whole before it may replace what runs: one that does
// not stand is refused with its place and the running version goes on.
void refuse(const std::string& name, const std::string& where, const std::string& why) {
    qzdLogEach("rule set %s refused: %s: %s; %s", name.c_str(), where.c_str(), why.c_str(),
           running.count(name) ? "the running version stays" : "it does not run");
}

// The held events of the version that ran go to the new one, node by node
// where kind and label stayed; what has no place in the new text is named.
void handOver(const std::string& name, CorrelationDef& from, CorrelationDef& to) {
    const HandOverResult r = handOverHeldState(from, to);
    if (r.kept == 0 && r.dropped == 0) return;
    std::string lost;
    for (const std::string& d : r.droppedFrom) lost += (lost.empty() ? "" : ", ") + d;
    qzdLogEach("rule set %s: %ld held events handed to its new version, %ld dropped%s%s", name.c_str(), r.kept,
           r.dropped, lost.empty() ? "" : ": ", lost.c_str());
}

void startRuleSet(const RuleSetFile& f) {
    const std::string path = ruleSetDir.path(f.name);
    if (!f.refusal.empty()) {
        qzdLogEach("rule set %s refused: it %s; %s", f.name.c_str(), f.refusal.c_str(),
               running.count(f.name) ? "the running version stays" : "it does not run");
        return;
    }
    auto same = runningText.find(f.name);
    if (same != runningText.end() && same->second == f.text) return;
    const RuleSetFault fault = checkRuleSetText(f.text);
    if (!fault.reason.empty()) {
        refuse(f.name, path + " line " + std::to_string(fault.line), fault.reason);
        return;
    }
    auto* def = new CorrelationDef;
    std::istringstream in(f.text);
    int rc = def->load(in);
    if (rc != 0 || def->getRuleSet() == nullptr) {
        refuse(f.name, path, rc ? "its links form a cycle" : "it holds no rule set");
        delete def;
        return;
    }
    auto* rs = new RunningRuleSet(f.name);
    ZR_REF(rs, "zrcorrd");
    rs->adoptDefinition(def);
    // The running program arms the acting nodes.
    ArmedCorrDnodeSetup setup(rs);
    def->setup(&setup);
    def->enableEventExpiry();
    const bool replacing = running.count(f.name) != 0;
    if (replacing) {
        if (CorrelationDef* old = running[f.name]->definition()) handOver(f.name, *old, *def);
        stopRuleSet(f.name, "replaced by its new text");
    }
    processors.add(rs);
    running[f.name] = rs;
    runningText[f.name] = f.text;
    qzdLogEach("rule set %s running%s", f.name.c_str(), replacing ? " in its new version" : "");
}

void applyChanges(const RuleSetDir::Changes& c) {
    for (const std::string& name : c.gone) stopRuleSet(name, "removed");
    for (const RuleSetFile& f : c.loaded) startRuleSet(f);
}

// ---- state kept between runs --------------------------------------------------------

// Ids are taken in blocks: the file says where the next run may begin
// however this one ends (a crash included), so an id is never given twice.
constexpr uint32_t kCidBlock = 10000;
uint32_t cidReservedTo = 0;

void saveNextCid(uint32_t next) {
    std::string why;
    if (!nextCid.save(std::to_string(next) + "\n", &why)) qzdLog("cannot keep the next correlation id: %s", why.c_str());
}

void reserveCids() {
    const uint32_t next = CorrelationEventID::nextCorrelationID;
    const uint32_t left = cidReservedTo - next;
    if (cidReservedTo != 0 && left >= kCidBlock / 2 && left <= kCidBlock) return;
    cidReservedTo = next + kCidBlock;
    saveNextCid(cidReservedTo);
}

void readNextCid() {
    std::string text, why;
    if (!nextCid.load(&text, &why)) qzdLog("%s", why.c_str());
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (end != text.c_str() && v > 0 && v <= 0xffffffffUL) CorrelationEventID::nextCorrelationID = uint32_t(v);
    reserveCids();
}

// What the rule sets hold is kept in its file as it changes, not only when
// the daemon ends: after every turn of traps, heartbeat, finished work or
// new rule-set text that changed it, the file is written anew (beside its
// place and renamed over it). The file names the last trap of trapd's stream
// whose effect it holds, and the place zrcorrd stands in the stream is
// written only after it, so a crash at any moment finds a held state and a
// place that agree: the traps after that place come again from trapd's
// backlog and are held again, none twice.
//
// Which of the two was written last is told by the place itself, which the
// held file names as it stood when the file was written ("#after trap A
// place P"): a place still at P was not written since, so the held file is
// the newer one (file times can tie within a clock tick). A place that goes
// back (a trapd started afresh numbers from 1 again) is written only after
// the held file was written anew, so it never comes back to P by chance.
TrapFeed* feed = nullptr;
const char kAfterTrap[] = "#after trap ";
const char kPlaceWas[] = " place ";
const char kNoPlace[] = "none";
// The trap the held file names (all ones: none, or no file).
uint64_t heldAfter = QZ_TRAPSTREAM_FROM_NOW;
// The text in the file ("" when there is none).
std::string heldKept;
// Written at most this often when writing it takes long (many held events).
long long heldNotBeforeMs = 0;
bool heldWaiting = false;
bool heldFailing = false;

long long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string heldText() {
    std::string text;
    for (const auto& [name, rs] : running)
        if (CorrelationDef* def = rs->definition()) text += heldStateText(name, *def, &encodeSession);
    return text;
}

// Writes the held state when it changed; false when it could not be (the
// place in the stream then stays where it was).
bool writeHeld(const std::string& text, bool durable) {
    std::string why;
    bool ok = true;
    const uint64_t trap = feed && !text.empty() ? feed->taken() : QZ_TRAPSTREAM_FROM_NOW;
    if (text.empty()) {
        heldEvents.remove();
    } else {
        std::string file;
        if (trap != QZ_TRAPSTREAM_FROM_NOW) {
            const uint64_t place = feed->placeKept();
            file = kAfterTrap + std::to_string(trap) + kPlaceWas +
                   (place == QZ_TRAPSTREAM_FROM_NOW ? std::string(kNoPlace) : std::to_string(place)) + "\n";
        }
        ok = heldEvents.save(file + text, &why, durable);
        // Said once until it works again: it is tried after every round.
        if (!ok && (!heldFailing || durable))
            qzdLog("cannot keep the held events (zrcorrd's place in trapd's stream waits for them): %s", why.c_str());
        heldFailing = !ok;
    }
    if (ok) {
        heldKept = text;
        heldAfter = trap;
    }
    return ok;
}

// After anything that may have changed what the rule sets hold.
void keepHeld() {
    const long long now = monotonicMs();
    if (now < heldNotBeforeMs) {
        // Under a flood with many events held: written again shortly, and
        // the place in the stream waits for it.
        if (!heldWaiting) {
            heldWaiting = true;
            qzdAfter(int(heldNotBeforeMs - now) + 1, [] {
                heldWaiting = false;
                keepHeld();
            });
        }
        return;
    }
    const std::string text = heldText();
    // A place behind the trap the held file names (a new stream) waits for
    // the file to name the new stream's.
    const bool placeGoesBack = heldAfter != QZ_TRAPSTREAM_FROM_NOW && feed && feed->taken() < heldAfter;
    const bool ok = (text == heldKept && !placeGoesBack) || writeHeld(text, false);
    const long long took = monotonicMs() - now;
    heldNotBeforeMs = took >= 5 ? now + std::min(10 * took, 1000LL) : 0;
    if (ok && feed) feed->settle();
}

// At the end of a run every held event is written, and read back by the
// next run into the rule sets whose nodes are still there, before any trap.
void saveHeldEvents() {
    const std::string text = heldText();
    if (writeHeld(text, true) && !text.empty())
        qzdLog("%zu held events kept for the next run in %s", size_t(std::count(text.begin(), text.end(), '\n')),
               heldEvents.path().c_str());
    saveNextCid(CorrelationEventID::nextCorrelationID);
}

void readHeldEvents() {
    std::string text, why;
    if (!heldEvents.load(&text, &why)) {
        qzdLog("%s", why.c_str());
        return;
    }
    if (text.empty()) return;
    if (text.compare(0, std::strlen(kAfterTrap), kAfterTrap) == 0) {
        const size_t eol = text.find('\n');
        const std::string number = text.substr(std::strlen(kAfterTrap), eol - std::strlen(kAfterTrap));
        text.erase(0, eol == std::string::npos ? text.size() : eol + 1);
        // Killed after the held state was written and before the place in
        // the stream was: the traps it holds are not taken twice. Only a
        // held file written after the place counts (a trapd started afresh
        // numbers from 1 again, and a place written since is of its stream):
        // the place still where the file says it stood. A file of an older
        // run that does not say so is told by the files' times.
        char* end = nullptr;
        const unsigned long long after = std::strtoull(number.c_str(), &end, 10);
        const bool numbered = end != number.c_str();
        uint64_t standing = QZ_TRAPSTREAM_FROM_NOW;
        std::string whyNot;
        const bool placeRead = QZtrapResumeLoad(kTrapState, &standing, &whyNot);
        bool newer = false;
        if (numbered && std::strncmp(end, kPlaceWas, std::strlen(kPlaceWas)) == 0) {
            const char* was = end + std::strlen(kPlaceWas);
            char* wasEnd = nullptr;
            const unsigned long long wasNumber = std::strtoull(was, &wasEnd, 10);
            if (std::strcmp(was, kNoPlace) == 0)
                newer = standing == QZ_TRAPSTREAM_FROM_NOW;
            else if (wasEnd != was && *wasEnd == '\0')
                newer = standing == wasNumber;
        } else if (numbered && *end == '\0') {
            struct stat held {}, place {};
            const bool placeThere = lstat(kTrapState, &place) == 0;
            newer = lstat(heldEvents.path().c_str(), &held) == 0 &&
                    (!placeThere || held.st_mtim.tv_sec > place.st_mtim.tv_sec ||
                     (held.st_mtim.tv_sec == place.st_mtim.tv_sec && held.st_mtim.tv_nsec > place.st_mtim.tv_nsec));
        }
        if (numbered) heldAfter = after;
        if (newer && placeRead && (standing == QZ_TRAPSTREAM_FROM_NOW || standing < after) &&
            !QZtrapResumeSave(kTrapState, after, &whyNot))
            qzdLog("cannot keep the place in trapd's stream: %s", whyNot.c_str());
    }
    long kept = 0, dropped = 0;
    for (const auto& [name, rs] : running)
        if (CorrelationDef* def = rs->definition()) kept += restoreHeldState(name, *def, text, &dropped);
    const long lines = long(std::count(text.begin(), text.end(), '\n'));
    qzdLog("held events of the last run read back: %ld kept, %ld without their rule set or node dropped", kept,
           lines - kept);
    // The file stays until the first change: a crash before it finds the
    // same state again.
    heldKept = heldText();
    if (heldKept.empty()) heldEvents.remove();
}

// ---- traps -------------------------------------------------------------------------

TrapConfReader* trapConf = nullptr;

// Each rule set's timed nodes (delays, thresholds, joins) as of the engine's
// clock; what they release goes out.
void heartbeat() {
    for (const auto& [name, rs] : running)
        if (CorrelationDef* def = rs->definition()) {
            offloop::Lane lane(name);
            def->processHeartbeat();
        }
    processors.processAll();
}

void onTrap(const char* rec, size_t len) {
    trap_headerEMS h;
    std::memcpy(&h, rec, sizeof h);
    if (h.status != QZ_TRAPSTREAM_TRAP || len <= sizeof h) return;
    QZsnmpPdu* pdu = newEventPdu(reinterpret_cast<const uint8_t*>(rec + sizeof h), int(len - sizeof h));
    if (pdu == nullptr || pdu->command != 0xA4) {
        QZsnmpFreePdu(pdu);
        qzdLog("a trap record that holds no SNMPv1 trap was skipped");
        return;
    }
    // Taken with the formats trapd had for it; the traps after it wait for
    // the new ones.
    const bool announced = TrapConfReader::announces(h, *pdu);
    const StreamClock at(h.time, heartbeat);
    // One event for all rule sets: each clears the handled flag it set.
    auto* event = new EventData(new EventInst(pdu));
    ZR_REF(event, "zrcorrd");
    for (const auto& [name, rs] : running)
        if (CorrelationDef* def = rs->definition()) {
            offloop::Lane lane(name);
            def->resolve(event);
        }
    processors.processAll();
    ZR_UNREF(event, "zrcorrd");
    if (announced) trapConf->reload();
    reserveCids();
}

// trapd's records wait here while the rule sets work: its own thread keeps
// reading however long one trap takes, so trapd never finds zrcorrd behind.
// "ZRCORRD_TRAP_QUEUE_BYTES" sets its size (32 MiB unless set).
size_t trapQueueBytes = 32u << 20;
uint64_t droppedNoted = 0;

// The pause between tries grows to a second at most: a try is one connect
// to a local socket, and trapd restarted by its manager is read again within
// a second of its return however long the outage was.
constexpr int kTrapdPauseMostMs = 1000;
int trapdPauseMs = 250;
bool trapdOutageLogged = false;
void connectTrapd();

void trapdLost() {
    if (!trapdOutageLogged) {
        qzdLog("trapd cannot be reached on %s; trying again with a growing pause", QZ_TRAPD_SOCKET);
        trapdOutageLogged = true;
    }
    qzdAfter(trapdPauseMs, connectTrapd);
    trapdPauseMs = std::min(trapdPauseMs * 2, kTrapdPauseMostMs);
}

uint64_t retakenInAll = 0;

// What the queue had to drop is said once a heartbeat at most, with the
// count so far: the traps taken again from trapd's backlog, those it no
// longer held (also to the operator), and those without a number that could
// not be asked for again.
void noteDropped() {
    if (!feed) return;
    if (const uint64_t again = feed->retaken()) {
        retakenInAll += again;
        qzdLog("the queue of trapd's traps was full (%zu bytes): %llu traps taken again from trapd's backlog, "
               "%llu in all",
               feed->capBytes(), static_cast<unsigned long long>(again),
               static_cast<unsigned long long>(retakenInAll));
    }
    if (const uint64_t lost = feed->lost()) {
        qzdLog("the queue of trapd's traps was full (%zu bytes) and trapd's backlog no longer held %llu of the "
               "traps it dropped: they were not correlated",
               feed->capBytes(), static_cast<unsigned long long>(lost));
        if (QZeReportMissed("zrcorrd", lost) != 0)
            qzdLog("cannot tell the operator of the missed traps: %s", strerror(errno));
    }
    const uint64_t now = feed->dropped();
    if (now == droppedNoted) return;
    qzdLog("the queue of trapd's traps was full (%zu bytes): %llu traps dropped, %llu in all",
           feed->capBytes(), static_cast<unsigned long long>(now - droppedNoted),
           static_cast<unsigned long long>(now));
    droppedNoted = now;
}

// A round of the loop takes this many records at most, so that clients,
// timers and signals get their turn during a flood.
constexpr int kRecordsPerTurn = 256;
bool drainScheduled = false;

// What trapd's backlog no longer held when zrcorrd came back: said in the
// log and, as a station event, to the operator.
void noteMissed() {
    const uint64_t m = feed->missed();
    if (m == 0) return;
    qzdLog("trapd's backlog no longer held %llu traps sent while zrcorrd was away: they were not correlated",
           static_cast<unsigned long long>(m));
    if (QZeReportMissed("zrcorrd", m) != 0)
        qzdLog("cannot tell the operator of the missed traps: %s", strerror(errno));
}

void drainFeed() {
    feed->acknowledge();
    noteMissed();
    std::string rec;
    int n = 0;
    while (n < kRecordsPerTurn && !trapConf->holding() && feed->take(&rec)) {
        onTrap(rec.data(), rec.size());
        ++n;
    }
    keepHeld();
    if (trapConf->holding()) {
        trapConf->whenFree(drainFeed);
        return;
    }
    if (n == kRecordsPerTurn) {
        if (!drainScheduled) {
            drainScheduled = true;
            qzdAfter(0, [] {
                drainScheduled = false;
                drainFeed();
            });
        }
        return;
    }
    if (feed->drained()) {
        qzdUnwatch(feed->wakeFd());
        feed->stop();
        noteDropped();
        if (feed->corrupt()) qzdLog("trapd's stream held a record that is no record; reading it again");
        trapdOutageLogged = false;
        trapdLost();
    }
}

// The records already waiting in the feed, taken before a heartbeat (the
// feed's wake-up stays for the drain that follows).
void takeWaitingTraps() {
    std::string rec;
    int n = 0;
    while (n < kRecordsPerTurn && !trapConf->holding() && feed->take(&rec)) {
        onTrap(rec.data(), rec.size());
        ++n;
    }
    if (n > 0) keepHeld();
}

// A connection to trapd's stream, or -1. Also the feed's, on its thread,
// when it asks again for what its full queue dropped.
int openTrapd() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, QZ_TRAPD_SOCKET);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

void connectTrapd() {
    const int fd = openTrapd();
    if (fd < 0) {
        trapdLost();
        return;
    }
    std::string note;
    if (!feed->start(fd, &note)) {
        qzdLog("cannot start reading trapd's stream: %s", strerror(errno));
        trapdLost();
        return;
    }
    if (!note.empty()) qzdLog("%s", note.c_str());
    qzdWatch(feed->wakeFd(), POLLIN, [](int, short) { drainFeed(); });
    qzdLog("reading traps from trapd");
    trapdOutageLogged = false;
    trapdPauseMs = 250;
}

// ---- clients -----------------------------------------------------------------------

void reply(QZdConn* c, int code) {
    _ESEMsg r(kRegisterReply);
    r.setIntParameter(&code, 0);
    const std::string bytes = r.framed();
    qzdSend(c, bytes.data(), bytes.size());
}

// ---- resuming clients ----------------------------------------------------------------

// What a client is given from the backlog waits in its output queue up to
// this much at a time, so that catching up never passes the queue's cap.
constexpr size_t kReplayQueued = 1u << 20;

void sendMissed(QZdConn* c, Resumer& r, uint64_t n) {
    qzdLog("%s resumed after result %llu: %llu results after it are no longer kept, they were missed",
           qzdPeer(c).describe().c_str(), static_cast<unsigned long long>(r.last), static_cast<unsigned long long>(n));
    _ESEMsg m(CORR_MSG_MISSED);
    std::string count = std::to_string(n);
    char* p = &count[0];
    m.setStringParameter(&p, 0);
    const std::string bytes = m.framed();
    qzdSend(c, bytes.data(), bytes.size());
}

// Gives the client what it missed from the backlog, a queue's worth a
// turn, until it stands at the newest result; from then on it is live.
void catchUp(uint64_t id) {
    QZdConn* c = qzdFindConn(id);
    auto it = resumers.find(id);
    if (c == nullptr || it == resumers.end()) return;
    Resumer& r = *it->second;
    uint64_t seq = 0;
    std::string bytes;
    while (qzdPendingOutput(c) < kReplayQueued) {
        const int got = backlog->next(&r.cursor, &seq, &bytes);
        if (got < 0) qzdLog("cannot read the backlog of results: %s", strerror(errno));
        if (got <= 0) {
            // Results that could not be kept are missed too.
            if (r.last + 1 < nextResultNo) sendMissed(c, r, nextResultNo - 1 - r.last);
            r.last = nextResultNo - 1;
            r.live = true;
            if (r.cursor.fd >= 0) close(r.cursor.fd);
            r.cursor.fd = -1;
            r.cursor.buffered.clear();
            return;
        }
        if (seq <= r.last) continue;
        if (seq > r.last + 1) sendMissed(c, r, seq - r.last - 1);
        if (!qzdSend(c, bytes.data(), bytes.size())) return;
        r.last = seq;
    }
    qzdAfter(10, [id] { catchUp(id); });
}

void onResume(QZdConn* c, _ESEMsg& m) {
    char* text = nullptr;
    std::string last;
    if (m.parameterCount() < 1 || m.getFirstStringParameter(&text) != 0) {
        qzdLog("%s asked to resume without saying where; closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    last = text ? text : "";
    auto r = std::make_unique<Resumer>();
    r->last = nextResultNo - 1;
    r->live = true;
    if (!last.empty()) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(last.c_str(), &end, 10);
        if (errno != 0 || end == last.c_str() || *end != '\0') {
            qzdLog("%s asked to resume after \"%s\", which is no result number; closed", qzdPeer(c).describe().c_str(),
                   last.c_str());
            qzdClose(c);
            return;
        }
        if (v < nextResultNo - 1) {
            r->last = v;
            r->live = false;
            backlog->rewind(&r->cursor);
        } else if (v > nextResultNo - 1) {
            // The backlog began again (a station whose spool was emptied):
            // the numbers go on from zrcorrd's.
            qzdLog("%s resumed after result %llu, but the results are numbered only to %llu: it is given them from now",
                   qzdPeer(c).describe().c_str(), v, static_cast<unsigned long long>(nextResultNo - 1));
        }
    }
    const uint64_t id = qzdConnId(c);
    resumers[id] = std::move(r);
    qzdSetIdleDeadline(c, 0);
    reply(c, kAccepted);
    catchUp(id);
}

// ---- control requests ----------------------------------------------------------------

enum { kMemory = 200, kQuit = 201, kDebug = 202, kNodeStats = 203, kSummary = 204 };

// The debug client's requests, map API request messages on the same port.
// Only root or a member of group qz on this station is obeyed: the uid is
// the kernel's (SO_PEERCRED, or the owner of a loopback socket), never
// anything the message says.
void onControl(QZdConn* c, const char* msg, size_t len) {
    const QZdPeer& who = qzdPeer(c);
    _APiMsg a;
    if (qzdDecodeMsg(msg, len, a) != 0) {
        qzdLog("%s sent a control request that does not decode; closed", who.describe().c_str());
        qzdClose(c);
        return;
    }
    int type = a.id();
    // One request a connection: the client waits for the close.
    qzdCloseAfterOutput(c);
    if (!who.userKnown || !who.trusted) {
        qzdLog("control request %d from %s refused: only root or group qz on this station", type,
               who.describe().c_str());
        return;
    }
    const char* text = nullptr;
    if (a.getFirstParameter(text) != 0) text = nullptr;
    switch (type) {
    case kDebug: {
        char* end = nullptr;
        long mask = text ? std::strtol(text, &end, 16) : 0;
        if (!text || end == text || *end) {
            qzdLog("debug request from %s with mask \"%s\" refused: not a hexadecimal number", who.describe().c_str(),
                   text ? text : "");
            break;
        }
        AotDebug = static_cast<int32_t>(mask);
        qzdLog("debug mask set to 0x%lx by %s", static_cast<unsigned long>(mask), who.describe().c_str());
        break;
    }
    case kSummary:
    case kMemory:
    case kNodeStats: {
        const char* what = type == kSummary ? "summary" : type == kMemory ? "memory" : "node statistics";
        std::string names;
        for (const auto& [name, rs] : running) names += (names.empty() ? "" : " ") + name;
        qzdLog("%s for %s: %zu rule sets running (%s), %zu clients registered, debug mask 0x%x, %ld events and "
               "collections held (cap %ld, %ld dropped at it)",
               what, who.describe().c_str(), running.size(), names.c_str(), clients.size(),
               static_cast<unsigned>(AotDebug.value()), HeldBudget::held, HeldBudget::limit, HeldBudget::dropped);
        break;
    }
    case kQuit:
        qzdLog("quit requested by %s", who.describe().c_str());
        qzdStop(0);
        break;
    default:
        qzdLog("control request %d from %s is not served", type, who.describe().c_str());
        break;
    }
}

// The kind word of a channel header: requests (the debug client's) and the
// engine's plain messages share the port.
bool isControlRequest(const char* msg, size_t len) {
    if (len < size_t(QZW_MSG_HEADER_SIZE)) return false;
    uint32_t kind;
    std::memcpy(&kind, msg + 8, 4);
    return ntohl(kind) == uint32_t(QZW_KIND_REQUEST);
}

void onClientMessage(QZdConn* c, const char* msg, size_t len) {
    if (isControlRequest(msg, len)) {
        onControl(c, msg, len);
        return;
    }
    _ESEMsg m;
    if (m.decode(msg, len) != 0) {
        qzdLog("%s sent bytes that are no message; closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    if (m.id() == CORR_MSG_RESUME) {
        onResume(c, m);
        return;
    }
    if (m.id() != kRegister) {
        qzdLog("%s sent message %d, which is not served", qzdPeer(c).describe().c_str(), m.id());
        return;
    }
    // 100, the rule-set names, the client's pid and its argument.
    std::set<std::string> names;
    bool good = m.parameterType(0) == ESE_INT;
    for (int i = 1; good && i < m.parameterCount() && m.parameterType(i) == ESE_STRING; ++i) {
        char* name = nullptr;
        m.rewind();
        for (int k = 0; k <= i; ++k) m.getNextStringParameter(&name);
        std::string n = name ? name : "";
        if (!RuleSetDir::plainName(n) || !running.count(n)) good = false;
        names.insert(n);
    }
    if (!good || names.empty()) {
        qzdLog("%s asked for a rule set that is not running", qzdPeer(c).describe().c_str());
        reply(c, kBadRuleSet);
        return;
    }
    clients[qzdConnId(c)] = names;
    // A registered client only reads from now on.
    qzdSetIdleDeadline(c, 0);
    reply(c, kAccepted);
}

QZdListener clientListener(int tag) {
    QZdListener l;
    l.tag = tag;
    l.zrotFrames = true;
    l.framing = qzdFrameChannelMsg;
    l.onMessage = onClientMessage;
    l.onAccept = [](QZdConn* c) { return qzdAdmitStationOrOperator(c, stations, kStationFile); };
    l.onClose = [](QZdConn* c) {
        clients.erase(qzdConnId(c));
        resumers.erase(qzdConnId(c));
    };
    return l;
}

void openResults() {
    if (!results->reopen()) qzdLog("cannot open %s: %s", kResults, strerror(errno));
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: zrcorrd (no arguments; qzstart zrcorrd starts it)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "zrcorrd";
    d.pidFile = "zrcorrd.pid";
    d.logFile = "zrcorrd.log";
    // SIGALRM too: the engine's alarm manager gets it as a loop event.
    d.signals = {SIGHUP, SIGALRM};
    if (qzdInit(d) < 0) return 1;

    AotDebug.reread("AOTDEBUG");
    // The engine log's two files take turns every 10,000 lines, or every
    // "ZRCORRD_LOG_LINES" when that is set.
    long logLines = 10000;
    // Each half of a join keeps at most this many events, the oldest going
    // first: "ZRCORRD_JOIN_LIMIT" when that is set.
    long joinLimit = HalfJoinDnode::savedLimit;
    // Each threshold node keeps at most this many collections, the one idle
    // longest going first: "ZRCORRD_THRESHOLD_LIMIT" when that is set.
    long thresholdLimit = EventThreshDnode::collectionLimit;
    // All rule sets together hold at most this many events of delays and
    // joins and threshold collections, each node at the cap letting its
    // oldest go first: "ZRCORRD_HELD_LIMIT" when that is set.
    long heldLimit = 100000;
    // A route search ends after 30 s, or after "ZRCORRD_ROUTE_SEARCH_MS"
    // milliseconds when that is set.
    long routeMs = 0;
    // A MIB compare whose agent is silent gives up after 5 s at most, or
    // after "ZRCORRD_MIB_COMPARE_MS" (its session's own time-outs and
    // retries are cut to fit).
    long mibMs = 5000;
    long queueBytes = long(trapQueueBytes);
    // Traps wait at most this long for a changed trap configuration being
    // read: "ZRCORRD_TRAPCONF_WAIT_MS" when that is set.
    long trapConfWaitMs = 10000;
    // User exits waited for, route searches and MIB compares run in
    // processes of their own, at most "ZRCORRD_WORK_PROCESSES" at once (16
    // unless set; 0 has the nodes work in place, holding up every rule set
    // as they wait); at most "ZRCORRD_WORK_WAITING" more wait their turn
    // (4,096 unless set), and beyond that the node refuses, in the log.
    long workProcesses = 16, workWaiting = 4096;
    // Action lines wait for actionsvr (stopped, slow or away) in their
    // order, at most "ZRCORRD_ACTION_WAITING" lines (1,000 unless set) and
    // "ZRCORRD_ACTION_WAITING_BYTES" bytes (8 MiB); past either, a line is
    // refused and the log says so.
    long actionLines = long(ActionSender::kDefaultLines), actionBytes = long(ActionSender::kDefaultBytes);
    if (!qzEnvSetting("zrcorrd", "ZRCORRD_LOG_LINES", 1, 100000000L, &logLines) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_JOIN_LIMIT", 1, 100000000L, &joinLimit) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_THRESHOLD_LIMIT", 1, 100000000L, &thresholdLimit) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_HELD_LIMIT", 1, 100000000L, &heldLimit) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_ROUTE_SEARCH_MS", 1, 3600000L, &routeMs) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_MIB_COMPARE_MS", 100, 3600000L, &mibMs) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_TRAP_QUEUE_BYTES", 1L << 17, 1L << 32, &queueBytes) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_TRAPCONF_WAIT_MS", 1, 3600000L, &trapConfWaitMs) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_RESULTS_BYTES", 0, 1L << 40, &resultsBytes) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_RESULTS_KEPT", 0, QZkeptFile::kMaxGenerations, &resultsKept) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_BACKLOG_BYTES", 4096, 1L << 32, &backlogBytes) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_BACKLOG_HELD_BYTES", 4096, 1L << 36, &backlogHeldBytes) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_WORK_PROCESSES", 0, 1024, &workProcesses) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_WORK_WAITING", 0, 1000000L, &workWaiting) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_ACTION_WAITING", 1, 1000000L, &actionLines) ||
        !qzEnvSetting("zrcorrd", "ZRCORRD_ACTION_WAITING_BYTES", 1L << 17, 1L << 32, &actionBytes))
        return 1;
    HalfJoinDnode::savedLimit = joinLimit;
    EventThreshDnode::collectionLimit = thresholdLimit;
    HeldBudget::limit = heldLimit;
    AlarmMgr::signalOwnedElsewhere(true);
    AotLog.open("/usr/QZ/log/zrcorrd.alog", "/usr/QZ/log/zrcorrd.blog", int(logLines));
    AotLog.setIsoStamps(true);
    // An action line refused for its length is the operator's to know of.
    setActionRefusalReport([](const std::string& why) { qzdLog("%s", why.c_str()); });
    actionSender().setLimits(size_t(actionLines), size_t(actionBytes));
    actionSender().setRetry([](int ms) { qzdAfter(ms, [] { actionSender().retry(); }); });
    if (routeMs > 0) CheckRouteDnode::setSearchTimeLimit(int(routeMs));
    CompareMIBDnode::setDeadlineMs(int(mibMs));
    trapQueueBytes = size_t(queueBytes);
    TrapFeed trapFeed(trapQueueBytes, kTrapState, openTrapd);
    feed = &trapFeed;
    TrapConfReader trapConfReader{int(trapConfWaitMs)};
    trapConf = &trapConfReader;
    trapConf->reload();
    QZkeptFile resultsFile(kResults, resultsBytes, int(resultsKept));
    results = &resultsFile;
    resultsFile.onFound([](const std::string& found) { qzdLog("%s", found.c_str()); });
    // Stamped as a result's line is.
    resultsFile.held().setNotice([](int why, time_t from, time_t to, unsigned long long held,
                                    unsigned long long lost) {
        char when[32];
        struct tm tm {};
        localtime_r(&to, &tm);
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(when) + " " + QZlineLog::plainNotice(why, from, to, held, lost);
    });
    openResults();
    ResultBacklog resultBacklog(kHeldDir, kBacklogName, size_t(backlogBytes), size_t(backlogHeldBytes));
    backlog = &resultBacklog;
    {
        std::string why;
        if (!resultBacklog.open(&why))
            qzdLog("cannot keep the results for the clients that resume: %s", why.c_str());
        nextResultNo = resultBacklog.last() + 1;
    }
    encodeSession.community = reinterpret_cast<uint8_t*>(sessionCommunity);
    encodeSession.community_len = uint32_t(std::strlen(sessionCommunity));
    encodeSession.sock_fd = -1;
    CorrelationAppl::setSession(&encodeSession);

    uint16_t port = ntohs(static_cast<uint16_t>(QZwGetServicePort("zrcorrd", 1666)));
    if (int failed = qzdListenForStationsAndOperators(clientListener(1), kLocalSocket, clientListener(2), port,
                                                      stations, kStationFile))
        return failed;

    readNextCid();
    if (workProcesses > 0) offloop::enable({int(workProcesses), size_t(workWaiting)});
    // Their results come back here, and what they let go on goes out.
    auto collectWork = [] {
        if (offloop::collect() > 0) {
            processors.processAll();
            keepHeld();
        }
    };
    if (offloop::notifyFd() >= 0) qzdWatch(offloop::notifyFd(), POLLIN, [collectWork](int, short) { collectWork(); });
    // Deadlines, and processes that ended without a word.
    qzdEvery(100, collectWork);
    // What the disk could not take goes in as soon as there is room.
    qzdEvery(250, [] {
        if (results != nullptr && results->holding()) results->flush();
        if (backlog != nullptr && backlog->holding()) {
            const size_t held = backlog->heldRecords();
            if (backlog->flush())
                qzdLog("the backlog of results is written again: %zu results held in memory went in", held);
        }
        AotLog.flushHeld();
    });

    applyChanges(ruleSetDir.scan(true));
    readHeldEvents();
    qzdOnSignal(SIGHUP, [](int) {
        qzdLog("SIGHUP: the rule sets are read again");
        openResults();
        applyChanges(ruleSetDir.scan(true));
        trapConf->reload();
        keepHeld();
    });
    qzdOnSignal(SIGALRM, [](int) {
        AlarmMgr::dispatch();
        processors.processAll();
        keepHeld();
    });
    qzdEvery(1000, [] {
        applyChanges(ruleSetDir.scan(false));
        // The traps trapd received before this second go first: a window's
        // end and a trap of the same second are taken trap first.
        takeWaitingTraps();
        heartbeat();
        StreamClock::heartbeatRan();
        keepHeld();
        noteDropped();
    });
    // User exit commands not waited for are collected here, by their ids.
    qzdEvery(1000, [] { _QZSystemReap(); });
    qzdOnExit([] {
        // The slow work beside the loop ends first: what it let go on is
        // held and written with the rest.
        offloop::disable();
        saveHeldEvents();
        actionSender().retry();
        if (size_t n = actionSender().discard())
            qzdLog("%zu action lines still waiting for actionsvr were not sent: zrcorrd ends", n);
        std::vector<std::string> names;
        for (const auto& [name, rs] : running) names.push_back(name);
        for (const std::string& n : names) stopRuleSet(n, "the daemon ends");
        feed->stop();
        feed->settle();
        noteDropped();
        if (results->holding() && !results->flush())
            qzdLog("zrcorrd ends with %zu lines of %s it could not write", results->held().heldLines(), kResults);
        results = nullptr;
        resumers.clear();
        if (backlog->holding() && !backlog->flush())
            qzdLog("zrcorrd ends with %zu results held in memory that the backlog could not take: a client that "
                   "resumes is told it missed them",
                   backlog->heldRecords());
        backlog = nullptr;
    });
    connectTrapd();
    return qzdRun();
}
