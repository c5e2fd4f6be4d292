// The recent updates and the downloads of the master.
//
// Updates: the lines changed since the asked time are taken at once under
// the database's lock, from the times the writer keeps of its lines (a line
// changed in that very second is sent again: applying it twice changes
// nothing), then sent one linked reply a line, a few lines per turn of the
// loop, and closed by a response without reply.
//
// Downloads: the first of overlapping downloads writes a snapshot of the
// database whole beside it; each download streams it over a non-blocking
// TCP connection to the slave, written when the socket is writable, so a
// slave that stops reading holds up nothing; a download without progress
// for QZORS_DOWNLOAD_IDLE seconds (180) ends. A download connects back only
// to the requester's own station and only for a node with a slave entry.
#include "transactions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <vector>

#include "master_requests.h"
#include "ors_settings.h"
#include "orslog.h"
#include "peers.h"
#include "qzdaemon.h"

namespace {

// What one peer can hold open at once.
constexpr size_t kMaxUpdates = 16;
constexpr size_t kMaxDownloads = 8;
constexpr size_t kBlock = 8192;
constexpr size_t kBlocksPerStep = 32;

struct Update {
    QZcPDUCntl cntl{};
    std::vector<std::pair<std::string, bool>> lines;
    size_t next = 0;
    bool closed = false;
};

std::list<std::unique_ptr<Update>> gUpdates;
QZdTimerId gUpdateTimer = 0;

void closeUpdate(Update& u) {
    if (u.closed) return;
    u.closed = true;
    int more = 0;
    QZcOpParmsPair vv[3] = {{QZC_KW_LINKED_ID, reinterpret_cast<QZcOpVarType>(&more)},
                            {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())},
                            {0, nullptr}};
    send_action_response(u.cntl, vv);
}

// A few lines of each running update per turn, so the updates take turns
// with each other and with the requests, and a long one is not held to one
// line for every wait of the loop.
constexpr size_t kLinesPerTurn = 32;

// Sends the update's next line as a linked reply.
void sendNextLine(Update& u) {
    std::string keepLine;
    QZcValue elems[2] = {textValue(u.lines[u.next].first, &keepLine), QZcValue{}};
    elems[1].t = QZC_VAL_UNIV;
    elems[1].u.univ.t = QZC_UNIV_BOOLEAN;
    elems[1].u.univ.u.boolVal = u.lines[u.next].second ? 1 : 0;
    QZcValue seq = sequenceValue(elems, 2);
    u.next++;
    QZcAnyType reply{};
    if (encode_any(&reply, &seq) != 0) {
        ORS_LOG(WARNING, 20, "ORSupdate::make_progress");
        u.next = u.lines.size();
        return;
    }
    int more = 1;
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = ORS_ACT_GET_UPDATES;
    QZcOpParmsPair vv[5] = {{QZC_KW_LINKED_ID, reinterpret_cast<QZcOpVarType>(&more)},
                            {QZC_KW_ACTION_TYPE_REPLY, reinterpret_cast<QZcOpVarType>(&type)},
                            {QZC_KW_ACTION_REPLY_INFO, reinterpret_cast<QZcOpVarType>(&reply)},
                            {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())},
                            {0, nullptr}};
    send_action_response(u.cntl, vv);
}

void updateStep() {
    gUpdateTimer = 0;
    for (auto it = gUpdates.begin(); it != gUpdates.end();) {
        Update& u = **it;
        if (u.next < u.lines.size()) {
            for (size_t n = 0; n < kLinesPerTurn && u.next < u.lines.size(); n++) sendNextLine(u);
            ++it;
            continue;
        }
        closeUpdate(u);
        it = gUpdates.erase(it);
    }
    if (!gUpdates.empty()) gUpdateTimer = qzdAfter(0, updateStep);
}

void startUpdate(const OrsIndication& ind, ORSfrw& db, const QZcValue* v) {
    std::string since;
    if (!isText(v, &since) || since.size() > 11) {
        refuseValue(ind, true);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "start_transaction");
        return;
    }
    if (gUpdates.size() >= kMaxUpdates) {
        refuseResource(ind);
        ORS_LOG(WARNING, 22, "ORSupdate");
        return;
    }
    auto u = std::make_unique<Update>();
    u->cntl = ind.cntl;
    // From the writer's times of its lines: a few changes of a large
    // database are found without reading all of it.
    int rc = db.ChangedSince(since.c_str(), &u->lines);
    if (rc == ORS_BAD_ARG) {
        refuseValue(ind, true);
        return;
    }
    if (rc != 0) {
        // What was read goes; the closing response always follows.
        ORS_LOG(WARNING, 9, "ORSupdate::make_progress");
    }
    gUpdates.push_back(std::move(u));
    if (!gUpdateTimer) gUpdateTimer = qzdAfter(0, updateStep);
}

// ---- downloads --------------------------------------------------------------

int idleSeconds() { return static_cast<int>(orsSetting(OrsSetting::DownloadIdle)); }

struct Download {
    int sock = -1;
    int snap = -1;
    off_t at = 0;
    bool connected = false;
    time_t lastProgress = 0;
};

std::list<std::unique_ptr<Download>> gDownloads;
QZdTimerId gIdleTimer = 0;
std::string gSnapshot;

void endDownload(Download* d) {
    if (d->sock >= 0) {
        qzdUnwatch(d->sock);
        close(d->sock);
    }
    if (d->snap >= 0) close(d->snap);
    gDownloads.remove_if([d](const std::unique_ptr<Download>& p) { return p.get() == d; });
    if (gDownloads.empty()) {
        unlink(snapshotPath().c_str());
        if (gIdleTimer) qzdCancelTimer(gIdleTimer);
        gIdleTimer = 0;
    }
}

void onWritable(Download* d) {
    if (!d->connected) {
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(d->sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 40, "ORSdownload::make_progress");
            return endDownload(d);
        }
        d->connected = true;
    }
    // Blocks while the socket takes them whole, up to kBlocksPerStep: the
    // loop serves its other work between steps, and a download is not held
    // to one block for every wake-up of the loop.
    char buf[kBlock];
    for (size_t blocks = 0; blocks < kBlocksPerStep; blocks++) {
        ssize_t n = pread(d->snap, buf, sizeof buf, d->at);
        if (n <= 0) return endDownload(d);  // the whole snapshot went, or it cannot be read
        ssize_t w = send(d->sock, buf, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (w < 0) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 40, "ORSdownload::make_progress");
            return endDownload(d);
        }
        // A part written: the rest is sent from where it stopped, when the
        // socket has room again.
        d->at += w;
        d->lastProgress = std::time(nullptr);
        if (w < n) return;
    }
}

void checkIdle() {
    time_t now = std::time(nullptr);
    int idle = idleSeconds();
    std::vector<Download*> stalled;
    for (auto& d : gDownloads)
        if (now - d->lastProgress >= idle) stalled.push_back(d.get());
    for (Download* d : stalled) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 40, "ORSdownload::make_progress");
        endDownload(d);
    }
}

// The database copied whole into the snapshot, the writers held off.
bool writeSnapshot(ORSfrw& db) { return db.CopyTo(snapshotPath()) == 0; }

void startDownload(const OrsIndication& ind, ORSfrw& db, const QZcValue* v) {
    QZcValue* el = nullptr;
    std::string callBack;
    if (!isSequence(v, 2, &el) || el[0].t != QZC_VAL_OS || el[0].u.os.t != QZC_OS_COUNTER ||
        !isText(&el[1], &callBack)) {
        refuseValue(ind, true);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "start_transaction");
        return;
    }
    auto refuse = [&](const char* why) {
        refuseResource(ind);
        ORS_LOG(WARNING, 22, why);
    };
    if (el[0].u.os.u.counter != 1) return refuse("ORSdownload");
    // "%04x:%s": the port, and the host from the sixth character on.
    size_t colon = callBack.find(':');
    if (colon != 4 || callBack.size() < 6)
        return refuse("ORSdownload");
    const std::string digits = callBack.substr(0, colon);
    char* end = nullptr;
    unsigned long port = std::strtoul(digits.c_str(), &end, 16);
    std::string host = callBack.substr(5);
    if (*end != '\0' || port == 0 || port > 65535) return refuse("ORSdownload");
    if (!senderIs(ind.cntl, host) || !hasSlaveEntry(db, host)) return refuse("ORSdownload");
    if (gDownloads.size() >= kMaxDownloads) return refuse("ORSdownload");
    // Beside the database: "/usr/QZ/conf/qzorsdnld" for the station's.
    std::string dbPath = db.Filename();
    gSnapshot = dbPath.substr(0, dbPath.rfind('/') + 1) + "qzorsdnld";
    // The sender check has had the name's address from the name cache.
    std::set<uint32_t> addrs = hostAddresses(host);
    if (addrs.empty()) return refuse("ORSdownload");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = *addrs.begin();
    to.sin_port = htons(static_cast<uint16_t>(port));
    auto d = std::make_unique<Download>();
    d->sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (d->sock < 0 ||
        (connect(d->sock, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 40, "ORSdownload::ORSdownload");
        if (d->sock >= 0) close(d->sock);
        return refuse("ORSdownload");
    }
    if (gDownloads.empty() && !writeSnapshot(db)) {
        close(d->sock);
        unlink(snapshotPath().c_str());
        return refuse("ORSdownload");
    }
    d->snap = open(snapshotPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (d->snap < 0) {
        close(d->sock);
        if (gDownloads.empty()) unlink(snapshotPath().c_str());
        return refuse("ORSdownload");
    }
    d->lastProgress = std::time(nullptr);
    Download* p = d.get();
    gDownloads.push_back(std::move(d));
    qzdWatch(p->sock, POLLOUT, [p](int, short) { onWritable(p); });
    if (!gIdleTimer) gIdleTimer = qzdEvery(1000, checkIdle);
    QZcOpParmsPair vv[2] = {{QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())}, {0, nullptr}};
    send_action_response(ind.cntl, vv);
}

}  // namespace

std::string snapshotPath() { return gSnapshot; }

void start_transaction(const OrsIndication& ind, ORSfrw& db) {
    ORS_PROC("start_transaction");
    if (!ind.confirmed) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "start_transaction");
        return;
    }
    QZcValue* v = nullptr;
    if (parse_action_vvector(ind, nullptr, true, nullptr, &v)) return;
    if (ind.actionType->u.localForm == ORS_ACT_GET_UPDATES) startUpdate(ind, db, v);
    else startDownload(ind, db, v);
}

bool updatesPending() { return !gUpdates.empty(); }

void abort_transactions() {
    for (auto& u : gUpdates) closeUpdate(*u);
    gUpdates.clear();
    if (gUpdateTimer) qzdCancelTimer(gUpdateTimer);
    gUpdateTimer = 0;
    while (!gDownloads.empty()) endDownload(gDownloads.front().get());
}
