/*
 * Turns the connections of the daemon into application sessions and passes packets to the handlers
 * and notifications to the sessions. A connection's first message goes to firstWord, which either
 * lists a get line in expect or pairs a notification line with a waiting one and puts the session
 * in active. Later packets go to request, which reassembles and decodes them and calls the query
 * or update handler. Each connection's Line hangs on its user data, and code that closes a
 * session's lines deletes it and clears the pointer first, because onClose takes null as already
 * dealt with. sendAllAppl works the other way, offering one entry to the subscribed sessions and
 * ending those that meet the cap.
 */
#include "gtmdispatcher.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "zrotpack.h"
#include "zrotpackets.h"

unsigned _trapBufferLen = 1000;

namespace {

enum : uint32_t {
    GTM_INVALID_PHONELINE_COMMAND = 0xE8000010u,
    GTM_GET_ID_EXISTS = 0xE8000014u,
    GTM_NOTIF_ID_ZERO = 0xE8000015u,
    GTM_NOTIF_NOT_FOUND = 0xE8000016u,
};

// Ids occupy the low 20 bits of an opening word, so 1048575 is the highest.
constexpr uint32_t kMaxApplId = 0xFFFFFu;
constexpr uint32_t kFirstOrdinary = 36;

// A paired application may stay for long and its get line be silent for as
// long as its notification line works.
constexpr int kSessionIdleMs = 8 * 3600 * 1000;

// The answer also settles who frees the entry: request() deletes a query itself but leaves an
// update to its handler.
bool isQuery(gtmNotification n) {
    return n == gtmGet || n == gtmGetSynchGraphs || n == gtmGetMemberOf || n == gtmSpecialGetMemberOf ||
           n == gtmGetDeleteable;
}

// Whom a refusal counts against: a local user whoever its process, a
// station whatever its port.
std::string refusedPeer(const QZdPeer& p) {
    if (p.userKnown || (p.kind == QZdPeerKind::Unix && p.verified)) return "uid " + std::to_string(p.uid);
    if (p.kind == QZdPeerKind::Unix) return "an unknown local peer";
    return p.host;
}

void sayRefusals(unsigned long long more, const std::string& who, uint64_t) {
    const std::string text = std::to_string(more) + " more sessions " +
                             (who.empty() ? std::string("of other peers") : "of " + who) + " refused in 60 s";
    GtmLogText(text.c_str());
    qzdLog("%s", text.c_str());
}

void sendWord(QZdConn* c, uint32_t word) {
    uint32_t n = htonl(word);
    qzdSend(c, &n, 4);
}

}  // namespace

// Made in onAccept and held by the connection's user data alone, so whoever closes the connection
// on the session's behalf must delete it and clear the pointer.
struct TMSDispatcherFather::Line {
    uint32_t applId = 0;
    bool opened = false;  // the first word was read
    bool notif = false;   // the notification line of a live session
    PacketReassembly gather;
};

TMSDispatcherFather::TMSDispatcherFather() = default;

TMSDispatcherFather::~TMSDispatcherFather() {
    // The timer's function captures this object and must not run after it is gone. Counts still
    // held are written out now, as no timer will do it.
    if (refusalTimer != 0) qzdCancelTimer(refusalTimer);
    refusals.all(sayRefusals);
    for (auto& kv : active) {
        for (uint64_t id : {kv.second->getLine(), kv.second->notifLine()})
            if (QZdConn* c = qzdFindConn(id)) {
                delete static_cast<Line*>(qzdUserData(c));
                qzdSetUserData(c, nullptr);
                qzdClose(c);
            }
    }
    // Get lines still waiting for a partner belong to no session, so the loop above has not
    // reached them.
    for (const ExpectNotifRec& r : expect)
        if (QZdConn* c = qzdFindConn(r.getLine)) {
            delete static_cast<Line*>(qzdUserData(c));
            qzdSetUserData(c, nullptr);
            qzdClose(c);
        }
}

QZdListener TMSDispatcherFather::listener(int tag, std::function<bool(QZdConn*)> admit) {
    QZdListener l;
    l.tag = tag;
    // The functions set here capture this object, which therefore has to outlive the listener's
    // use of them.
    l.framing = [this](const char* b, size_t n) { return framing(b, n); };
    l.onAccept = [admit](QZdConn* c) {
        if (admit && !admit(c)) return false;
        qzdSetUserData(c, new Line);
        return true;
    };
    l.onMessage = [this](QZdConn* c, const char* m, size_t n) { onMessage(c, m, n); };
    l.onClose = [this](QZdConn* c) { onClose(c); };
    return l;
}

// Applications send packets of kind 0 alone: any other kind in a line's
// leading word is a word of its own (an opening, or a mistake to refuse at
// once rather than wait for a packet that is not coming).
long TMSDispatcherFather::framing(const char* bytes, size_t have) const {
    // Zero asks for more bytes, as the kind cannot be read before the whole word is there.
    if (have < 4) return 0;
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    // The kind is in bits 28 to 30: 0x10000001 has kind 1 and is a message of 4 bytes, while
    // 0x00000001 has kind 0 and waits for a full packet.
    return ((ntohl(w) >> 28) & 7u) == PDU_DATA ? PDU_PACKET_SIZE : 4;
}

void TMSDispatcherFather::reject(QZdConn* c, uint32_t code) {
    const QZdPeer& peer = qzdPeer(c);
    const std::string who = refusedPeer(peer);
    const auto now = QZlineKinds::Clock::now();
    // Counts whose minute is over are written before this refusal is judged, so that it falls into
    // a new minute.
    refusals.due(now, sayRefusals);
    if (refusals.admit(std::hash<std::string>()(who), [&] { return who; }, 0, now)) {
        GtmReportCode(gtmCode(code), "TMSDispatcherFather::recvPktHandler");
        qzdLog("%s: session refused (0x%08X); its further refusals are counted for a minute", peer.describe().c_str(),
               static_cast<unsigned>(code));
    }
    armRefusalCounts();
    qzdClose(c);
}

// The counts come out when their minute ends, whether or not the peer
// knocks again.
void TMSDispatcherFather::armRefusalCounts() {
    // One timer at a time serves all peers. It sets refusalTimer back to 0 when it fires, without
    // which the call at its end would return here and later counts would stay unsaid.
    if (refusalTimer != 0 || !refusals.holdsCounts()) return;
    refusalTimer = qzdAfter(int(refusals.interval().count()), [this] {
        refusalTimer = 0;
        refusals.due(QZlineKinds::Clock::now(), sayRefusals);
        armRefusalCounts();
    });
}

uint32_t TMSDispatcherFather::newApplId() {
    // Past the top the ids start again at 36, stepping over the live ones.
    for (uint32_t tries = 0; tries <= kMaxApplId; tries++) {
        uint32_t id = nextApplId;
        nextApplId = nextApplId >= kMaxApplId ? kFirstOrdinary : nextApplId + 1;
        // Ids of waiting get lines count as taken too; otherwise two applications could be given
        // the same id before either had opened its notification line.
        bool live = std::any_of(active.begin(), active.end(), [id](const auto& kv) { return kv.second->applId() == id; }) ||
                    std::any_of(expect.begin(), expect.end(), [id](const ExpectNotifRec& r) { return r.applId == id; });
        if (!live) return id;
    }
    // With no id free the result is 0, which firstWord turns into a refusal.
    return 0;
}

bool TMSDispatcherFather::samePeer(const QZdConn* a, const QZdConn* b) const {
    const QZdPeer& x = qzdPeer(a);
    const QZdPeer& y = qzdPeer(b);
    if (x.kind != y.kind) return false;
    // On the local socket both peers must be verified, and the process must match as well as the
    // user. Elsewhere the host must match, and the owner too if known; two unknown owners match on
    // the host alone.
    if (x.kind == QZdPeerKind::Unix) return x.verified && y.verified && x.uid == y.uid && x.pid == y.pid;
    return x.host == y.host && x.userKnown == y.userKnown && (!x.userKnown || x.uid == y.uid);
}

void TMSDispatcherFather::firstWord(QZdConn* c, Line& line, uint32_t word) {
    uint32_t kind = (word >> 28) & 7u;
    uint32_t id = word & kMaxApplId;
    // Set before the checks, so a refused word still counts as this line's one opening.
    line.opened = true;
    if (kind == PDU_OPEN_GET) {
        if (id != 0 && id != 1) return reject(c, GTM_GET_ID_EXISTS);
        uint32_t given = id == 1 ? 1 : newApplId();
        if (given == 0) return reject(c, GTM_INTERNAL_ERROR);
        line.applId = given;
        // The record ties the id to this connection until its partner comes. It goes when the line
        // is paired or closed.
        expect.push_back({qzdConnId(c), given});
        sendWord(c, handshakeWord(PDU_OPEN_GET_REPLY, given));
        // The partner comes at once or not at all.
        qzdSetIdleDeadline(c, partnerDeadlineMs);
        return;
    }
    if (kind != PDU_OPEN_NOTIF) return reject(c, GTM_INVALID_PHONELINE_COMMAND);
    if (id == 0) return reject(c, GTM_NOTIF_ID_ZERO);
    // Special applications share id 1, so the id alone may fit several records; the peer test
    // picks out the right one, and the oldest wins if one process has several waiting. The live
    // connection test also guarantees that the lookup after the loop finds the get line.
    auto it = std::find_if(expect.begin(), expect.end(), [&](const ExpectNotifRec& r) {
        QZdConn* g = qzdFindConn(r.getLine);
        return r.applId == id && g != nullptr && samePeer(g, c);
    });
    if (it == expect.end()) return reject(c, GTM_NOTIF_NOT_FOUND);
    QZdConn* get = qzdFindConn(it->getLine);
    expect.erase(it);
    line.applId = id;
    line.notif = true;
    uint64_t key = qzdConnId(c);
    active[key].reset(new TopoMgrSessionGtm(id, qzdConnId(get), key));
    if (Line* g = static_cast<Line*>(qzdUserData(get))) g->notif = false;
    sendWord(c, handshakeWord(PDU_OPEN_NOTIF_REPLY, id));
    qzdSetIdleDeadline(c, kSessionIdleMs);
    // The get line still has the short partner deadline from its own opening; unless it is
    // replaced here, a quiet session would lose the line.
    qzdSetIdleDeadline(get, kSessionIdleMs);
}

void TMSDispatcherFather::onMessage(QZdConn* c, const char* msg, size_t len) {
    Line* line = static_cast<Line*>(qzdUserData(c));
    if (line == nullptr) return;
    if (!line->opened) {
        uint32_t w;
        // Four bytes are there in either framing. A first message of kind 0 arrives as a full
        // packet, and firstWord refuses it by its kind.
        std::memcpy(&w, msg, 4);
        firstWord(c, *line, ntohl(w));
        return;
    }
    if (len != PDU_PACKET_SIZE) {
        // A second opening word on a line is no packet: the line's session,
        // or the line alone, ends.
        qzdLog("%s: a second opening on one line", qzdPeer(c).describe().c_str());
        if (active.count(qzdConnId(c)) != 0) killAppl(qzdConnId(c));
        else qzdClose(c);
        return;
    }
    request(c, *line, msg);
}

void TMSDispatcherFather::request(QZdConn* c, Line& line, const char* packet) {
    auto it = active.find(qzdConnId(c));
    if (!line.notif || it == active.end()) {
        // Only the notification line carries requests: bytes on another
        // line are no packets of this protocol.
        qzdLog("%s: a packet on a line that takes none", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    TopoMgrSessionGtm* s = it->second.get();
    bool done = false;
    // One entry may span several packets, so the pieces gather in the Line and nothing more
    // happens until the last has come.
    gtmReturnCode rc = line.gather.feed(packet, done);
    if (rc == 0 && !done) return;
    bufferTypeTMS b = {0, nullptr};
    uint32_t more = 0;
    if (rc == 0) rc = line.gather.take(more, b);
    Entry* e = nullptr;
    commandType command = gtmNoCommand;
    PackHandler packer;
    if (rc == 0) rc = packer.unpack(e, b.data, command);
    // Runs on success and failure alike; if take() was not reached the pointer is null and nothing
    // is freed.
    delete[] b.data;
    if (rc != 0) {
        qzdLog("%s: application %u sent what does not decode (0x%08X); its session ends",
               qzdPeer(c).describe().c_str(), s->applId(), static_cast<unsigned>(rc));
        delete e;
        // Destroys the session and this connection's Line, so s, line and it are invalid
        // afterwards. That is why the log line comes first and the function returns at once.
        killAppl(it->first);
        return;
    }
    // Resets the error before the handler runs, so that what is forwarded below comes from this
    // request.
    GtmError(0, "");
    if (command == gtmQueryTable || isQuery(e->getNotifId())) {
        handlerRecvGet(e, s);
        delete e;
        return;
    }
    // The handler owns the entry from here, so it must not be touched after the call, whatever the
    // result.
    if (handlerRecvNotif(e, s) != 0) GtmForwardError("TMSDispatcherFather::recvNotif");
}

void TMSDispatcherFather::onClose(QZdConn* c) {
    Line* line = static_cast<Line*>(qzdUserData(c));
    if (line == nullptr) return;
    qzdSetUserData(c, nullptr);
    delete line;
    uint64_t id = qzdConnId(c);
    expect.erase(std::remove_if(expect.begin(), expect.end(), [id](const ExpectNotifRec& r) { return r.getLine == id; }),
                 expect.end());
    // An application that closed its get line still gets notifications;
    // one that closed its notification line is gone.
    if (active.count(id) != 0) killAppl(id);
}

void TMSDispatcherFather::killAppl(uint64_t notifLine) {
    auto it = active.find(notifLine);
    if (it == active.end()) return;
    // The session leaves active before its lines are closed, so a close hook that runs meanwhile
    // finds nothing to end. The local pointer keeps it alive until both lines are done.
    std::unique_ptr<TopoMgrSessionGtm> s = std::move(it->second);
    active.erase(it);
    for (uint64_t id : {s->getLine(), s->notifLine()}) {
        // Looked up by id because the application may have closed its get line long before.
        if (QZdConn* c = qzdFindConn(id)) {
            delete static_cast<Line*>(qzdUserData(c));
            qzdSetUserData(c, nullptr);
            qzdClose(c);
        }
    }
}

TopoMgrSessionGtm* TMSDispatcherFather::addPseudoSession() {
    // The vector holds pointers, so the one returned stays valid as more sessions are added, until
    // the dispatcher is destroyed.
    pseudo.emplace_back(new TopoMgrSessionGtm());
    return pseudo.back().get();
}

size_t TMSDispatcherFather::ordinaryPending() {
    size_t n = 0;
    for (auto& kv : active)
        if (kv.second->applId() >= kFirstOrdinary) n += kv.second->pendingCount();
    return n;
}

void TMSDispatcherFather::endForBuffer(TopoMgrSessionGtm& s) {
    GtmError(gtmCode(GTM_BUFFER_FULL), "TMSDispatcherFather::sendAllAppl");
    qzdLog("application %u: Buffer is full. Try: dadi -b <size> ; its session ends", s.applId());
    // Told on the get line, which it reads for answers; then both go.
    s.sendRespError(gtmCode(GTM_BUFFER_FULL));
    // Both ids are copied first, because erasing the session destroys s.
    uint64_t get = s.getLine(), notif = s.notifLine();
    active.erase(notif);
    if (QZdConn* c = qzdFindConn(notif)) {
        delete static_cast<Line*>(qzdUserData(c));
        qzdSetUserData(c, nullptr);
        qzdClose(c);
    }
    if (QZdConn* c = qzdFindConn(get)) {
        delete static_cast<Line*>(qzdUserData(c));
        qzdSetUserData(c, nullptr);
        // Closed only after its output, so that the error just queued can still reach the
        // application; the notification line is closed without that wait.
        qzdCloseAfterOutput(c);
    }
}

void TMSDispatcherFather::sendAllAppl(Entry& notif) {
    // Ending a session erases it from active, which would upset the loop over that map, so the
    // keys are collected and dealt with afterwards.
    std::vector<uint64_t> full;
    size_t pending = ordinaryPending();
    for (auto& kv : active) {
        TopoMgrSessionGtm& s = *kv.second;
        if (!s.isSetTrapVar(notif.getNotifId(), notif.getTableId())) continue;
        bool ordinary = s.applId() >= kFirstOrdinary;
        // With a cap of 1000 and 1000 waiting, a session that has 3 of them unread is ended, but
        // one with none is still served. A reader that keeps up thus does not pay for a slow one,
        // and the total may go somewhat over the cap.
        if (ordinary && s.pendingCount() > 0 && pending >= _trapBufferLen) {
            full.push_back(kv.first);
            continue;
        }
        size_t before = ordinary ? s.pendingCount() : 0;
        if (!s.send7603Notif(notif)) continue;  // its line is gone: the close hook ends it
        // Adds just what this send left waiting: a queue that grew from 3 to 4 adds 1. The total
        // thus stays current for the sessions after it without counting them all again.
        if (ordinary) pending += s.pendingCount() - before;
    }
    for (uint64_t key : full) {
        auto it = active.find(key);
        if (it != active.end()) endForBuffer(*it->second);
    }
}
