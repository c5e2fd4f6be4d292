// dadi: the graph-topology daemon. Holds the topology model for the
// station's applications: their updates go through the model's trap
// methods, their queries are answered from it, every change reaches the
// sessions that subscribed to its kind, and trapd's topology traps update it
// as the manager's own input.
//
// The model is saved in its data-storage file under the object database's
// directory ("gtmdb"): loaded at start, flushed on gtmFlush, at the end and
// once the model has been quiet for a second after changes. Every applied
// update is appended to the journal beside the file before its reply and
// notifications go out, so nothing acknowledged is lost to a crash.
//
// Applications come on the local socket "/usr/QZ/sockets/gtm.socket" (group
// qz) or on the TCP service "dadi", whose peers are this station and the
// stations listed in /usr/QZ/conf/dadi.clients. Single-threaded, on the
// daemon skeleton.
#include <arpa/inet.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtmagentlist.h"
#include "gtmdatastorage.h"
#include "gtmmodelserver.h"
#include "gtmtrapfeed.h"
#include "gtmtrapgate.h"
#include "oldtables.h"
#include "qzdaemon.h"
#include "qzsafefile.h"
#include "qzpeers.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "zrotgtm.h"

namespace {

const char* const kSocketPath = "/usr/QZ/sockets/gtm.socket";
const char* const kClientsFile = "/usr/QZ/conf/dadi.clients";
// After changes, a second without any saves the model.
constexpr int kQuietFlushMs = 1000;

// The gtm messages and trace: beside the daemon's own log, which is
// dadi.log.
const char* const kGtmLog = "/usr/QZ/log/gtm.log";
const char* const kGtmTrace = "/usr/QZ/log/gtm.trace";

const char* const kAgentsFile = "/usr/QZ/conf/dadi.agents";
// How often the refusals of topology traps counted since each sender's
// first are told.
constexpr int kRefusalReportMs = 60000;

int usage() {
    std::fputs("usage: dadi [-b size] [-o objects] [-r rate]\n", stderr);
    return 1;
}

// A whole number from 1 to most, or 0.
unsigned long count(const char* text, unsigned long most) {
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n == 0 || n > most || text[0] == '-') return 0;
    return n;
}

// The dispatcher of the daemon, which also tells the gate of topology
// traps how many objects the model holds, by the model's own notifications.
class GatedDispatcher : public TMSDispatcher {
public:
    GatedDispatcher(DataStorage* storage, TopoTrapGate& g) : TMSDispatcher(storage), gate(g) {}
    void sendAllAppl(Entry& notif) override {
        gate.noteNotification(notif);
        TMSDispatcher::sendAllAppl(notif);
    }
    // The gate counts the objects by every notification, heard or not.
    bool notifListened() const override { return true; }

private:
    TopoTrapGate& gate;
};

// One of the gtm files, cut to nothing, 0640 with group qz; -1 for a link
// or another owner's file at the name.
int openGtmFile(const char* path) {
    int fd = QZopenNoFollow(path, QZ_SAFE_TRUNCATE, 0640);
    if (fd < 0) return -1;
    if (struct group* g = getgrnam("qz")) {
        if (fchown(fd, static_cast<uid_t>(-1), g->gr_gid) != 0) { /* the owner's group stays */ }
    }
    if (fchmod(fd, 0640) != 0) { /* the mode through the umask stays */ }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    // Options are read before the daemon takes its sockets: a word given by
    // mistake changes nothing.
    TopoTrapLimits limits;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (i + 1 >= argc) return usage();
        unsigned long n = count(argv[++i], 10000000ul);
        if (n == 0) return usage();
        if (std::strcmp(option, "-b") == 0) _trapBufferLen = static_cast<unsigned>(n);
        else if (std::strcmp(option, "-o") == 0) limits.objectCap = n;
        else if (std::strcmp(option, "-r") == 0) limits.addRate = static_cast<unsigned>(n);
        else return usage();
    }
    QZdDescription d;
    d.name = "dadi";
    d.pidFile = "dadi.pid";
    d.logFile = "dadi.log";
    if (qzdInit(d) < 0) return 1;

    int logFd = openGtmFile(kGtmLog);
    int traceFd = logFd >= 0 ? openGtmFile(kGtmTrace) : -1;
    if (traceFd < 0) {
        std::string why = std::string("cannot open ") + (logFd < 0 ? kGtmLog : kGtmTrace) + ": " + strerror(errno);
        if (logFd >= 0) close(logFd);
        return qzdFail(why);
    }
    OpenGtmErrorFiles(logFd, traceFd, 0);
    qzdOnSignal(SIGUSR1, setTraceBySignal);
    qzdOnSignal(SIGUSR2, setTraceBySignal);

    const char* dbName = QZwDbGetDefDbName();
    if (QZwDbMakeDbDir(dbName) < 0) return qzdFail(std::string("cannot make the database directory: ") + strerror(errno));
    const char* path = _QZwDbBuildDbPath(dbName, "gtmdb");
    if (path == nullptr) return qzdFail("no database path");
    const std::string dir = path;
    DataStorage storage(dir, nullptr);
    if (storage.open() != 0) return qzdFail("cannot open the data storage in " + dir);

    // Whether there is a saved model, before anything is written.
    struct stat saved;
    bool fresh = lstat(storage.dataPath().c_str(), &saved) != 0 && errno == ENOENT && storage.journalBytes() == 0;

    // Who may change the model by a trap is root's to say, read once at start.
    TopoAgentList agents;
    std::string agentsWhy;
    std::vector<std::string> notes;
    if (!agents.load(kAgentsFile, &agentsWhy, &notes)) qzdLog("%s", agentsWhy.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
    TopoTrapGate gate(agents, limits);
    GatedDispatcher dispatcher(&storage, gate);
    dispatcher.setQuietFlush(kQuietFlushMs);
    // The one load of the saved model; only after it may a flush write.
    if (int rc = dispatcher.init())
        qzdLog("the saved model loaded only in part (0x%08X): serving what was read", static_cast<unsigned>(rc));
    _dadiState = 1;
    // Without one, the tables an older dadi kept become the model, once:
    // saved at once, the old file is never read again.
    const char* old = fresh ? _QZwDbBuildDbPath(dbName, "gtm_tables.sqlite") : nullptr;
    struct stat oldStat;
    if (old != nullptr && lstat(old, &oldStat) == 0) {
        std::string why;
        long rows = importOldTables(old, &why);
        // An old file that cannot be read (or a link at its name) is not a
        // reason to serve nothing: the model starts empty, and says so.
        if (rows < 0) qzdLog("the older tables are not read: %s", why.c_str());
        else if (dispatcher.flush() != 0) return qzdFail("cannot save the tables read from " + std::string(old));
        else qzdLog("%ld rows read from %s", rows, old);
    }
    // The number of the last topology trap applied: after a restart dadi
    // goes on from there.
    TrapFeed feed(dispatcher, 3000, &gate, "/usr/QZ/spool/trapseq/dadi");
    feed.start();
    qzdLog("topology traps applied from %s%s; traps add objects while the model holds fewer than %zu, "
           "at %u a second from each agent",
           agents.fromFile() ? "" : "the station's own addresses: ", agents.describe().c_str(), limits.objectCap,
           limits.addRate);
    qzdEvery(kRefusalReportMs, [&gate] { gate.report(); });
    qzdOnExit([&gate] { gate.report(); });

    static QZstationList stations;
    auto admit = [](QZdConn* c) { return qzdAdmitStationOrOperator(c, stations, kClientsFile); };
    uint16_t port = ntohs(static_cast<uint16_t>(QZwGetServicePort("dadi", 1668)));
    if (int failed = qzdListenForStationsAndOperators(dispatcher.listener(1, admit), kSocketPath,
                                                      dispatcher.listener(2, admit), port, stations, kClientsFile))
        return failed;
    qzdLog("the model is kept in %s", dir.c_str());
    return qzdRun();
}
