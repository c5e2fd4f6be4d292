// regsvcd: the registration daemon. It keeps the node's registration
// database and, as the database's owner decides, serves it as master,
// follows a master as slave, or only watches a database another node owns.
#include "regsvcd.h"

#include <netdb.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "ors_settings.h"
#include "orslog.h"
#include "qzdaemon.h"
#include "qzlookup.h"
#include "qzshost.h"
#include "qznamecache.h"
#include "qztl.h"
#include "slave_mode.h"

namespace {

bool inLoop = false;

// A wrong command line is read before the skeleton holds the log and the
// manager's link, and said once it does (main), never on the terminal.
bool badArgs = false;

void reportBadArgs() { badArgs = true; }

long atLeast(long v, long low) { return v < low ? low : v; }
long within(long v, long low, long high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int parseOpts(int* argc, char*** argv) {
    ORS_PROC("parseOpts");
    opterr = 0;
    int c;
    while ((c = getopt(*argc, *argv, "e:s:G:T:g:t:r:i:o:p:")) != -1) {
        switch (c) {
            case 'e': G_eventTimeout = static_cast<int>(atLeast(std::atoi(optarg), 0)); break;
            case 's': G_eventChunkSize = static_cast<int>(atLeast(std::atoi(optarg), 0)); break;
            case 'G': G_masterGCtimer = atLeast(std::atol(optarg), 0); break;
            case 'T': G_masterGCthreshold = within(std::atol(optarg), 0, 100); break;
            case 'g': G_slaveGCtimer = atLeast(std::atol(optarg), 0); break;
            case 't': G_slaveGCthreshold = within(std::atol(optarg), 0, 100); break;
            case 'r': G_resyncTimer = atLeast(std::atol(optarg), 1); break;
            case 'i': G_cacheSize1 = static_cast<int>(atLeast(std::atoi(optarg), 0)); break;
            case 'p': G_cacheSize2 = static_cast<int>(atLeast(std::atoi(optarg), 0)); break;
            case 'o': G_cacheSize3 = static_cast<int>(atLeast(std::atoi(optarg), 0)); break;
            default: reportBadArgs(); return 1;
        }
    }
    if (optind != *argc) {
        reportBadArgs();
        return 1;
    }
    return 0;
}

void setMyHostName() {
    ORS_PROC("setMyHostName");
    QZs_GetHostname(G_MyHostName, 256, G_MyHostName, MastersNetwork);
    struct hostent* local_hentry = nullptr;
    QZs_GetHostByName(G_MyHostName, G_MyHostName, MastersNetwork, &local_hentry);
    if (local_hentry && local_hentry->h_name) {
        char official[257];
        std::snprintf(official, sizeof official, "%s", local_hentry->h_name);
        std::memcpy(G_MyHostName, official, sizeof official);
        G_MyHostName[256] = '\0';
        ORS_LOG(INFO, 30, G_MyHostName);
    } else {
        ORS_LOG(WARNING, 31, G_MyHostName);
    }
}

bool namesThisNode(const std::string& value) { return value == G_MyHostName; }

std::string orsDatabasePath() {
    // A test's private database; the station's is the configuration
    // directory's.
    if (const char* p = std::getenv("QZ_ORS_DATABASE"); p && *p) return p;
    return std::string(_QZDefaultconfDirName()) + "/qzors";
}

void fatalCleanup(int status) {
    ORS_PROC("fatalCleanup");
    leaveMode();
    if (!inLoop) std::exit(status);
    // The loop reports the end (DONE) and main returns the status.
    qzdStop(status);
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Group and others never write what the daemon creates; the database
    // and its work files are created 0640 on top of that.
    umask(022);
    if (QZuTLInit(argc, argv) == 0) ORS_LOG(ERROR, 13);
    ORS_PROC("main");

    // The superuser first, then the options, each told to the process
    // manager when it ends the start. A wrong command line takes no pid
    // file: a running master keeps its own.
    bool superuser = getuid() == 0 || geteuid() == 0;
    const bool argsOk = parseOpts(&argc, &argv) == 0;
    QZdDescription d;
    d.name = "QZORS_M";
    // The manager's operator reads the daemon's own words, not its name in
    // the start-up file.
    d.readyText = "regsvcd completed initialization";
    d.failText = "regsvcd failed to initialize";
    d.doneText = "regsvcd terminating";
    if (superuser) {
        // Named as the start-up file names it: where a new process manager
        // finds it running.
        if (argsOk) d.pidFile = "QZORS_M.pid";
        d.logFile = "regsvcd.log";
    }
    d.signals = {SIGHUP, SIGQUIT};
    if (qzdInit(d) < 0) {
        ORS_LOG(DISASTER, 5, "main");
        return 1;
    }
    qzdOnSignal(SIGHUP, [](int) {});
    qzdOnSignal(SIGQUIT, [](int) {});
    if (!superuser) {
        ORS_LOG(DISASTER, 7);
        qzdFail("not superuser", "regsvcd failed: not superuser");
        return 99;
    }
    if (badArgs) ORS_LOG(DISASTER, 6);
    // A wrong setting is said in the log, as a wrong option is.
    if (!argsOk || !orsCheckSettings()) {
        qzdFail(argsOk ? "a setting is out of its bounds" : "bad options");
        return 99;
    }
    setMyHostName();
    // The cache's flushes reach every process's cache of this database.
    G_cache.SetDatabase(orsDatabasePath());
    if (!G_cache.Create(static_cast<size_t>(G_cacheSize1) * 1024, static_cast<size_t>(G_cacheSize2) * 1024,
                        static_cast<size_t>(G_cacheSize3) * 1024, static_cast<size_t>(G_cacheSize4) * 1024))
        ORS_LOG(ERROR, 50);
    G_slaveHooks.start = slaveLoopStart;
    G_slaveHooks.leave = slaveLoopLeave;
    qzdOnExit([] {
        leaveMode();
    });
    // The names requests carry are looked up off the loop; their answers
    // come in here.
    if (QZnameCacheShared().notifyFd() >= 0)
        qzdWatch(QZnameCacheShared().notifyFd(), POLLIN, [](int, short) { QZnameCacheShared().collect(); });
    qzdOnStartupComplete([] {
        inLoop = true;
        decideMode();
    });
    return qzdRun();
}
