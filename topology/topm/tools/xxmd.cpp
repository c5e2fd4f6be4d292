// xxmd: the proxy of the graph-topology manager for map applications and
// client stations. It is a special application of dadi: updates and queries
// of its own applications are forwarded to dadi, and every notification dadi
// sends is first mirrored into the object database through the rows of the
// topology fields, then offered to its applications, so an application told
// of a change finds the change's objects already there.
//
// Doors: /usr/QZ/sockets/xxmd.socket (0660, group qz) and the TCP service
// "xxmd" for this station and the stations of /usr/QZ/conf/xxmd.clients.
// When its session to dadi ends, xxmd keeps its applications and their
// subscriptions, answers them that dadi is not there, and opens the session
// again once dadi answers; each session it opens first reads dadi's tables,
// so what changed while it had none reaches the object database too.
#include "xxmd.h"
#include "xxmd_catchup.h"

#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "GTMNotify.h"
#include "NotifySemaphore.h"
#include "TableRow.h"
#include "gtmcall.h"
#include "gtmproxy.h"
#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "zrotsession.h"

namespace {

const char* const kSocketPath = "/usr/QZ/sockets/xxmd.socket";
const char* const kClientsFile = "/usr/QZ/conf/xxmd.clients";
const char* const kSemaphore = "/usr/QZ/xxmap";

// A query dadi leaves unanswered this long ends the session to it, and an
// opening of the session it leaves unanswered is made again
// (XXMD_REPLY_TIMEOUT_MS for tests).
int replyTimeoutMs() {
    const char* v = getenv("XXMD_REPLY_TIMEOUT_MS");
    int ms = v != nullptr ? atoi(v) : 0;
    return ms > 0 ? ms : 30000;
}

// Notifications mirrored in one turn of the loop; the applications are
// served between turns (XXMD_MIRROR_CHUNK for tests).
size_t mirrorChunk() {
    const char* v = getenv("XXMD_MIRROR_CHUNK");
    int n = v != nullptr ? atoi(v) : 0;
    return n > 0 ? static_cast<size_t>(n) : 32;
}

// dadi stopped (alive but silent) when xxmd starts keeps it from serving
// no longer than this.
const int kStartCallMs = 30000;

int usage() {
    std::fputs("usage: xxmd [-s]\n", stderr);
    return 1;
}

// What the loop needs and what must go after it, in the order it goes.
struct Run {
    XxmapDispatcher* dispatcher = nullptr;
    bool statics = false;
    ~Run() {
        delete dispatcher;
        if (_semaphoreAddr != 0) closeNotifySemaphore(_semaphoreAddr);
        _semaphoreAddr = 0;
        if (statics) TableRow::doneWithStatics();
    }
};

}  // namespace

int xxmdMain(int argc, char** argv) {
    bool signalParent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0) signalParent = true;
        else return usage();
    }
    QZdDescription d;
    d.name = "xxmd";
    d.pidFile = "xxmd.pid";
    d.logFile = "xxmd.log";
    // Map applications stay connected for as long as they run.
    d.caps.idleDeadlineMs = 0;
    if (qzdInit(d) < 0) return 1;

    Run run;
    if (QZwDbInit() < 0) return qzdFail("cannot open the object database");
    TableRow::initStatics();
    run.statics = true;
    // The mirror's rows and the map application edit the same objects: the
    // semaphore of the lock daemon keeps them apart.
    _isGTM = 1;
    _semaphoreAddr = openNotifySemaphore(kSemaphore);
    if (_semaphoreAddr == 0) return qzdFail("cannot open the notification semaphore of zrlockd");

    std::string why;
    TopoMgrSessionAppl* session = gtmOpenWithin(GTM_SOCKET_PATH, kStartCallMs, &why);
    if (session == nullptr) return qzdFail("cannot open a session to dadi: " + why);
    session->setReplyTimeout(replyTimeoutMs());
    run.dispatcher = new XxmapDispatcher(session);
    run.dispatcher->mirror = [](Entry& e) { GTMNotifyToRow(&e); };
    // A new session rather than an end with dadi's: the process manager
    // restarts xxmd with a dadi that ends, but never sees one that hangs,
    // and xxmd run by hand keeps its applications' sessions across dadi's
    // restart. Without a session it answers nothing from a model it lost.
    run.dispatcher->reconnectPath = GTM_SOCKET_PATH;
    // An opening dadi leaves unanswered ends as a query does; it is made
    // again, xxmd serving its applications meanwhile.
    run.dispatcher->callTimeoutMs = replyTimeoutMs();
    run.dispatcher->replyTimeoutMs = replyTimeoutMs();
    run.dispatcher->catchUp = xxmdCatchUp;
    run.dispatcher->chunk = mirrorChunk();
    if (run.dispatcher->start() != 0) return qzdFail("cannot subscribe to the notifications of dadi");

    // Read by the listening call below, before the first peer comes.
    static QZstationList stations;
    auto admit = [](QZdConn* c) { return qzdAdmitStationOrOperator(c, stations, kClientsFile); };
    uint16_t port = ntohs(static_cast<uint16_t>(QZwGetServicePort("xxmd", 1669)));
    if (int failed = qzdListenForStationsAndOperators(run.dispatcher->listener(1, admit), kSocketPath,
                                                      run.dispatcher->listener(2, admit), port, stations,
                                                      kClientsFile))
        return failed;
    // Only when asked: the process manager takes SIGUSR1 for an end.
    if (signalParent) kill(getppid(), SIGUSR1);
    return qzdRun();
}
