// dadi: the graph-topology daemon. Keeps the thirteen graph tables for the
// station's applications, answers their queries and tells each session of
// the changes the others make.
//
// An application holds two connections: its get line, on which it receives
// answers, and its notification line, on which it sends changes and queries
// and receives notifications. Each opens with one header word (the opening
// command and an application id); everything after is 256-byte packets that
// carry one buffer at a time. Both lines come on the local socket
// "/usr/QZ/sockets/gtm.socket" (group qz) or on the TCP service "dadi",
// whose peers are this station and the stations listed in
// /usr/QZ/conf/dadi.clients. A peer that sends what is not a packet, or a
// packet that does not decode, loses its session (both lines); the rows and
// the other sessions are untouched.
//
// Single-threaded, on the daemon skeleton: a request is handled once its
// last packet is in, answers and notifications are queued per connection.
#include <arpa/inet.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtmsession.h"
#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "tablestore.h"
#include "zrotpack.h"
#include "zrotpackets.h"

namespace {

const char* const kSocketPath = "/usr/QZ/sockets/gtm.socket";
const char* const kClientsFile = "/usr/QZ/conf/dadi.clients";

// A session that sends nothing for a working day has been left behind.
constexpr int kSessionIdleMs = 8 * 3600 * 1000;

TableStore store;
QZstationList stations;

struct Line {
    uint64_t conn = 0;
    uint32_t applId = 0;
    bool notif = false;
    PacketReassembly gather;
};

struct Session {
    uint64_t get = 0;
    uint64_t notif = 0;
    // Tables whose changes this session wants (setGTMNotifMask); all when
    // it asked for allTableId.
    bool wants[15] = {};
    // The subscription row's fifteen flags (a trapGenerationId mask), set
    // one by one as its valid attributes select them.
    bool flags[15] = {};
};

// The subscription flag of a change: creation, deletion, attribute change
// and state change for vertices (and SAPs), connections and arcs; graphs
// and their member tables have no state change. -1: none.
int flagOf(tableIds table, gtmNotification notif) {
    int base;
    if (table == vertexTableId || table == sapTableId) base = 0;
    else if (table == simpleConnTableId || table == ulConnectionTableId) base = 4;
    else if (table == arcTableId || table == ulArcTableId) base = 8;
    else if (table >= graphTableId && table <= addMembersTableId) base = 12;
    else return -1;
    switch (notif) {
        case gtmCreate: return base;
        case gtmDelete: return base + 1;
        case gtmAVC: return base == 12 ? 14 : base + 3;
        case gtmStatus: return base == 12 ? -1 : base + 2;  // the row's order: new, deleted, state, variable
        default: return -1;
    }
}

bool subscribed(const Session& s, const Entry& change) {
    if (s.wants[change.getTableId()]) return true;
    int flag = flagOf(change.getTableId(), change.getNotifId());
    return flag >= 0 && s.flags[flag];
}

std::map<uint32_t, Session> sessions;
uint32_t nextApplId = 2;

Line* lineOf(QZdConn* c) { return static_cast<Line*>(qzdUserData(c)); }

// The opening words carry command 1 or 2; every packet has another.
long framing(const char* bytes, size_t have) {
    if (have < 4) return 0;
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    uint32_t cmd = (ntohl(w) >> 28) & 7u;
    return cmd == PDU_OPEN_GET || cmd == PDU_OPEN_NOTIF ? 4 : PDU_PACKET_SIZE;
}

void sendWord(QZdConn* c, uint32_t word) {
    uint32_t n = htonl(word);
    qzdSend(c, &n, 4);
}

void endSession(uint32_t id) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    Session s = it->second;
    sessions.erase(it);
    for (uint64_t cid : {s.get, s.notif}) {
        if (QZdConn* c = qzdFindConn(cid)) qzdClose(c);
    }
}

bool sendEntries(QZdConn* c, const std::vector<std::unique_ptr<Entry>>& entries, commandType command) {
    std::vector<Entry*> all;
    for (const auto& e : entries) all.push_back(e.get());
    std::vector<char> packets;
    if (!gtmPackEntries(all.data(), all.size(), command, packets)) return false;
    return qzdSend(c, packets.data(), packets.size());
}

void answer(Session& s, const Entry& query) {
    QZdConn* get = qzdFindConn(s.get);
    if (get == nullptr) return;
    std::vector<std::unique_ptr<Entry>> rows;
    switch (query.getNotifId()) {
        case gtmGetMemberOf:
        case gtmSpecialGetMemberOf:
            rows = store.memberOf(query);
            break;
        case gtmGetDeleteable:
            rows.push_back(store.deleteable(query));
            break;
        default:
            rows = store.get(query);
            break;
    }
    if (rows.empty()) {
        char p[PDU_PACKET_SIZE];
        errorPacket(gtmCode(GTM_EMPTY_ENTRY), p);
        qzdSend(get, p, sizeof p);
        return;
    }
    if (!sendEntries(get, rows, gtmQueryResponse)) qzdLog("an answer of %zu rows could not be packed", rows.size());
}

void notifyOthers(uint32_t from, const Entry& change) {
    std::vector<std::unique_ptr<Entry>> one;
    one.emplace_back(new Entry(change));
    for (auto& kv : sessions) {
        if (kv.first == from || !subscribed(kv.second, change)) continue;
        if (QZdConn* c = qzdFindConn(kv.second.notif)) sendEntries(c, one, gtmNoCommand);
    }
}

void setMask(Session& s, Entry& mask) {
    tableIds t = mask.getTableId();
    if (t == allTableId) {
        for (bool& w : s.wants) w = true;
    } else if (t == trapGenerationId) {
        const trapGenerationType& t = mask.getRow().trapGenerationEntry;
        const gtmFixed row[15] = {t.newVertexTraps, t.deletedVertexTraps, t.vertexStateChangeTraps,
                                  t.vertexVariableChangeTraps, t.newSimpleConnectionTraps,
                                  t.deletedSimpleConnectionTraps, t.simpleConnectionStateChangeTraps,
                                  t.simpleConnectionVariableChangeTraps, t.newArcTraps, t.deletedArcTraps,
                                  t.arcStateChangeTraps, t.arcVariableChangeTraps, t.newGraphTraps,
                                  t.deletedGraphTraps, t.graphVariableChangeTraps};
        for (int i = 0; i < 15; ++i)
            if (mask.getValidAttributes() & (1u << i)) s.flags[i] = row[i] == 1;
    } else if (t >= vertexTableId && t <= trapGenerationId) {
        s.wants[t] = true;
    } else {
        for (bool& w : s.wants) w = false;
    }
}

void request(uint32_t id, Session& s, Entry& e, commandType command) {
    if (QZdConn* get = qzdFindConn(s.get)) qzdSetIdleDeadline(get, kSessionIdleMs);
    if (command == gtmQueryTable) {
        answer(s, e);
        return;
    }
    std::string why;
    switch (e.getNotifId()) {
        case gtmSet:
            setMask(s, e);
            break;
        case gtmFlush:
            store.flush();
            break;
        case gtmRetrieve:
            if (!store.reload(&why)) qzdLog("cannot read the tables again: %s", why.c_str());
            break;
        case gtmRemoveDeleted:
            // A delete removes its row at once; nothing is left marked.
            break;
        case gtmCreate:
        case gtmDelete:
        case gtmAVC:
        case gtmStatus: {
            std::unique_ptr<Entry> applied;
            if (store.apply(e, applied, &why)) notifyOthers(id, *applied);
            else qzdLog("application %u: change of table %d refused: %s", id, e.getTableId(), why.c_str());
            break;
        }
        default:
            qzdLog("application %u: request %d ignored", id, e.getNotifId());
            break;
    }
}

void opening(QZdConn* c, Line& line, uint32_t word) {
    phonePDUHeaderType h;
    h.size = word;
    if (pduCmd(h) == PDU_OPEN_GET) {
        uint32_t id = nextApplId++;
        if (nextApplId > 0xFFFFFu) nextApplId = 2;
        line.applId = id;
        sessions[id].get = qzdConnId(c);
        sendWord(c, handshakeWord(PDU_OPEN_GET_REPLY, id));
        return;
    }
    // The notification line must name a session whose get line came from
    // the same peer and has no notification line yet.
    uint32_t id = pduSize(h);
    auto it = sessions.find(id);
    QZdConn* get = it != sessions.end() ? qzdFindConn(it->second.get) : nullptr;
    const QZdPeer& mine = qzdPeer(c);
    bool same = get != nullptr && it->second.notif == 0 && qzdPeer(get).userKnown == mine.userKnown &&
                (mine.userKnown ? qzdPeer(get).uid == mine.uid
                                : qzdPeer(get).kind == mine.kind && qzdPeer(get).host == mine.host);
    if (!same) {
        sendWord(c, handshakeWord(PDU_OPEN_NOTIF_REPLY, 0));
        qzdCloseAfterOutput(c);
        return;
    }
    line.applId = id;
    line.notif = true;
    it->second.notif = qzdConnId(c);
    sendWord(c, handshakeWord(PDU_OPEN_NOTIF_REPLY, id));
    // Both lines stand: the application may stay long, the get line silent
    // for as long as the notification line works.
    qzdSetIdleDeadline(c, kSessionIdleMs);
    qzdSetIdleDeadline(get, kSessionIdleMs);
}

void onMessage(QZdConn* c, const char* msg, size_t len) {
    Line* line = lineOf(c);
    if (line == nullptr) return;
    if (len == 4) {
        uint32_t w;
        std::memcpy(&w, msg, 4);
        if (line->applId != 0) {
            qzdLog("%s: a second opening on one line", qzdPeer(c).describe().c_str());
            endSession(line->applId);
            qzdClose(c);
            return;
        }
        opening(c, *line, ntohl(w));
        return;
    }
    auto it = sessions.find(line->applId);
    if (line->applId == 0 || it == sessions.end() || !line->notif) {
        // Only the notification line carries requests.
        qzdLog("%s: a packet on a line that takes none", qzdPeer(c).describe().c_str());
        if (line->applId != 0) endSession(line->applId);
        qzdClose(c);
        return;
    }
    bool done = false;
    gtmReturnCode rc = line->gather.feed(msg, done);
    if (rc == 0 && !done) return;
    bufferTypeTMS b = {0, nullptr};
    uint32_t more = 0;
    if (rc == 0) rc = line->gather.take(more, b);
    Entry* e = nullptr;
    commandType command = gtmNoCommand;
    PackHandler packer;
    if (rc == 0) rc = packer.unpack(e, b.data, command);
    delete[] b.data;
    if (rc != 0) {
        // The code is logged as a number: a peer's code is never a format.
        qzdLog("%s: application %u sent what does not decode (0x%08X); its session ends",
               qzdPeer(c).describe().c_str(), line->applId, static_cast<unsigned>(rc));
        delete e;
        endSession(line->applId);
        return;
    }
    request(line->applId, it->second, *e, command);
    delete e;
}

bool onAccept(QZdConn* c) {
    if (!qzdAdmitStationOrOperator(c, stations, kClientsFile)) return false;
    qzdSetUserData(c, new Line{qzdConnId(c), 0, false, {}});
    return true;
}

void onClose(QZdConn* c) {
    Line* line = lineOf(c);
    if (line == nullptr) return;
    qzdSetUserData(c, nullptr);
    uint32_t id = line->applId;
    delete line;
    if (id != 0) endSession(id);
}

QZdListener listener(int tag) {
    QZdListener l;
    l.tag = tag;
    l.framing = framing;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    l.onClose = onClose;
    return l;
}

}  // namespace

int main(int argc, char**) {
    // The process manager runs the daemon without arguments: a word given by
    // hand is a mistake, refused before the daemon takes its sockets.
    if (argc > 1) {
        std::fputs("usage: dadi (no arguments; qzstart dadi starts it)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "dadi";
    d.pidFile = "dadi.pid";
    d.logFile = "dadi.log";
    if (qzdInit(d) < 0) return 1;

    const char* dbName = QZwDbGetDefDbName();
    if (QZwDbMakeDbDir(dbName) < 0) return qzdFail(std::string("cannot make the database directory: ") + strerror(errno));
    const char* path = _QZwDbBuildDbPath(dbName, "gtm_tables.sqlite");
    if (path == nullptr) return qzdFail("no database path");
    std::string tablesPath = path, why;
    if (!store.open(tablesPath, &why)) return qzdFail(why);

    std::vector<std::string> notes;
    if (!stations.load(kClientsFile, false, &why, &notes)) qzdLog("%s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());

    QZdListener local = listener(1);
    local.unixPath = kSocketPath;
    local.mode = 0660;
    if (qzdListen(local) < 0) return qzdFail(std::string("cannot listen on ") + kSocketPath + ": " + strerror(errno));
    if (struct group* g = getgrnam("qz")) {
        if (lchown(kSocketPath, static_cast<uid_t>(-1), g->gr_gid) != 0) qzdLog("cannot give %s to group qz", kSocketPath);
    }

    QZdListener tcp = listener(2);
    tcp.tcpPort = ntohs(static_cast<uint16_t>(QZwGetServicePort("dadi", 1668)));
    // Without listed stations nobody but this station has a reason to come.
    tcp.bindAddress = stations.empty() ? "127.0.0.1" : "";
    if (qzdListen(tcp) < 0) return qzdFail("cannot listen on port " + std::to_string(tcp.tcpPort) + ": " + strerror(errno));

    qzdLog("%zu rows in %s", store.rowCount(), tablesPath.c_str());
    return qzdRun();
}
