// qztopmd: the topology daemon. Programs on the management server and on
// client stations work on one topology through it: every store operation of
// a client handle is one request and one reply.
//
// Clients come on "/usr/QZ/sockets/TOPM.s" (0660, group qz: root or members
// of qz) or on the TCP service "qztopmd" (8888 without a services entry),
// whose peers are this station and the stations listed in
// /usr/QZ/conf/qztopmd.clients. Each connection gets its own client
// identifier from its open request. Requests are served one at a time, so
// each update is stored, mirrored into the object database and reported as
// topology events once.
//
// A request that is no message of the protocol (unknown type, a length below
// -1 or above the limit, a record that does not decode) closes its own
// connection and nobody else's; nothing of it reaches a database.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwmsgchannel.h"
#include "topm_clnt.h"
#include "topm_msg.h"
#include "topm_server.h"

namespace {

const char* const kClientsFile = "/usr/QZ/conf/qztopmd.clients";
// A request that has not ended by then is no request of this protocol.
const size_t kMaxRequest = 16u << 20;

TopmServer server;
QZstationList stations;

long framing(const char* bytes, size_t have) {
    topmMessage* m = nullptr;
    size_t used = 0;
    int r = topmReadRequest(bytes, have, &m, &used);
    delete m;
    if (r > 0) return static_cast<long>(used);
    if (r == 0) return have > kMaxRequest ? -1 : 0;
    return -1;
}

void onMessage(QZdConn* c, const char* bytes, size_t len) {
    topmMessage* raw = nullptr;
    size_t used = 0;
    if (topmReadRequest(bytes, len, &raw, &used) <= 0 || used != len) {
        delete raw;
        qzdLog("%s: a request that does not decode; connection closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    std::unique_ptr<topmMessage> request(raw);
    auto* client = static_cast<TopmServer::Client*>(qzdUserData(c));
    TopmBufferOut out;
    if (!server.answer(*client, qzdConnId(c), *request, out)) {
        qzdLog("%s: request %d could not be answered; connection closed", qzdPeer(c).describe().c_str(),
               request->getMessageType());
        qzdClose(c);
        return;
    }
    std::string framed = topmFrame(out.bytes);
    qzdSend(c, framed.data(), framed.size());
}

bool onAccept(QZdConn* c) {
    if (!qzdAdmitStationOrOperator(c, stations, kClientsFile)) return false;
    qzdSetUserData(c, new TopmServer::Client());
    return true;
}

void onClose(QZdConn* c) {
    delete static_cast<TopmServer::Client*>(qzdUserData(c));
    qzdSetUserData(c, nullptr);
}

QZdListener listener(int tag) {
    QZdListener l;
    l.tag = tag;
    l.zrotFrames = true;
    l.framing = framing;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    l.onClose = onClose;
    // A client keeps its handle open for as long as it works on the topology.
    l.idleDeadlineMs = 0;
    return l;
}

}  // namespace

int main(int argc, char**) {
    // The process manager runs the daemon without arguments: a word given by
    // hand is a mistake, refused before the daemon takes its sockets.
    if (argc > 1) {
        std::fputs("usage: qztopmd (no arguments; qzstart qztopmd starts it)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "qztopmd";
    d.pidFile = "qztopmd.pid";
    d.logFile = "qztopmd.log";
    d.caps.idleDeadlineMs = 0;
    if (qzdInit(d) < 0) return 1;

    // Clients of a new station find the default database's store; any other
    // store root's tools make.
    server.makeDefaultStore();
    uint16_t port = static_cast<uint16_t>(getTopmPort(nullptr));
    if (int failed = qzdListenForStationsAndOperators(listener(1), topm_sockpath, listener(2), port, stations,
                                                      kClientsFile))
        return failed;
    qzdOnExit([] { server.closeAll(); });
    return qzdRun();
}
