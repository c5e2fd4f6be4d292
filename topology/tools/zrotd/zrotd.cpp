// zrotd: a special application of the graph-topology daemon that turns its
// notifications (creation, deletion and state change of vertices and arcs,
// creation and deletion of graphs) into SNMPv1 traps to this station's
// trapd, from where they travel as ordinary events.
//
// It runs on the daemon skeleton: the process manager's link, pause, resume
// and exit, SIGTERM and SIGINT are the skeleton's events, so nothing is
// freed or sent from inside a signal handler. Start-up is reported once,
// after the session and the subscription, and a failed start ends with
// status 1.
#include "qzdaemon.h"
#include "trapsender.h"
#include "zrotgtm.h"
#include "zrotsession.h"

#include <nl_types.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* catalogText(int number, const char* fallback) {
    static nl_catd cat = catopen("zrotd.cat", NL_CAT_LOCALE);
    return cat == reinterpret_cast<nl_catd>(-1) ? fallback : catgets(cat, 1, number, fallback);
}

// The fatal signals end the process with their number after one line
// written with write(2): nothing else is safe inside the handler.
char fatalLine[64][80];

void onFatal(int sig) {
    const char* line = sig > 0 && sig < 64 ? fatalLine[sig] : "zrotdMain: Fatal signal\n";
    ssize_t ignored = write(2, line, strlen(line));
    (void)ignored;
    _exit(sig);
}

void installFatalHandlers() {
    for (int sig : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGHUP}) {
        snprintf(fatalLine[sig], sizeof fatalLine[sig], "zrotdMain: Fatal signal (%d)\n", sig);
        struct sigaction sa {};
        sa.sa_handler = onFatal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

class Zrotd {
public:
    bool start() {
        qzdLog("zrotd: Begin execution.");
        GtmError(0, "zrotd: StartGtmSession.");
        topoMgr_.reset(new TopoMgrSessionAppl(specialAppl, nullptr, -1, nullptr));
        if (GtmGetError()) {
            topoMgr_.reset();
            why_ = "zrotd: Unable to start connection with dadi.(1)";
            return false;
        }
        qzdLog("zrotd: TopoMgrSessionAppl was SUCCESFULL");
        topoTables_.reset(new TopoTables(topoMgr_.get()));
        if (GtmGetError()) {
            topoTables_.reset();
            topoMgr_.reset();
            why_ = "vado: Unable to start connection with dadi.(2)";
            return false;
        }
        qzdLog("zrotd: TopoTables was SUCCESFULL");
        qzdLog("zrotd: Connection with qzspmd and dadi were SUCCESSFULL.");
        subscribe();
        qzdWatch(topoMgr_->getSocketId(), POLLIN, [this](int, short) { onNotifications(); });
        return true;
    }

    const std::string& why() const { return why_; }

    void end(bool ok) {
        qzdLog("zrotd: Destroying data and terminating connections.");
        if (topoMgr_) qzdUnwatch(topoMgr_->getSocketId());
        topoTables_.reset();
        topoMgr_.reset();
        const char* how = ok ? "zrotd: Daemon ended with no problems." : "zrotd: Daemon ended with problems.";
        qzdLog("%s", how);
        qzdSetDoneText(how);
    }

    bool ok() const { return ok_; }

private:
    void subscribe() {
        notifMask_.freeRow();
        notifMask_.setTableId(trapGenerationId);
        notifMask_.setValidAttributes(0xFFFF);
        trapGenerationType& t = notifMask_.getRow().trapGenerationEntry;
        for (gtmFixed* on : {&t.newVertexTraps, &t.deletedVertexTraps, &t.vertexStateChangeTraps, &t.newArcTraps,
                             &t.deletedArcTraps, &t.arcStateChangeTraps, &t.newGraphTraps, &t.deletedGraphTraps})
            *on = 1;
        topoTables_->setGTMNotifMask(notifMask_);
        // The mask is in force once a query on the same session is
        // answered (what the answer says of the table does not matter): only
        // then is the start reported, so no notification sent after
        // "started" is missed.
        Entry probe;
        probe.setTableId(trapGenerationId);
        EntryLst ignored;
        topoTables_->queryEntry(probe, ignored, gtmQueryTable);
        ignored.freeUp();
        GtmError(0, "");
    }

    void onNotifications() {
        EntryLst list;
        topoTables_->queryNotify(list);
        if (gtmReturnCode rc = GtmGetError()) {
            qzdLog("zrotd: Lost connection with dadi( %x ).", static_cast<unsigned>(rc));
            // Views built on notifications would part from the daemon's:
            // the process manager decides about a restart.
            ok_ = false;
            qzdStop(1);
            return;
        }
        list.reset();
        for (Entry* e; (e = list++) != nullptr;) {
            sender_.setEntry(e);
            if (sender_.buildTrap() == 1 && sender_.send()) qzdLog("zrotd: SNMP trap sent.");
        }
        list.freeUp();
    }

    std::unique_ptr<TopoMgrSessionAppl> topoMgr_;
    std::unique_ptr<TopoTables> topoTables_;
    Entry notifMask_;
    TrapSender sender_;
    std::string why_;
    bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    if (argc > 1) {
        fprintf(stderr, "usage: %s (no arguments; qzstart zrotd starts it)\n", argv[0]);
        return 1;
    }
    QZdDescription d;
    d.name = "zrotd";
    d.pidFile = "zrotd.pid";
    d.logFile = "zrotd.log";
    // The manager is told in the daemon's own words: the start-up's last
    // text, a failure's own text, and how it ended.
    d.readyText = catalogText(1, "Initialization complete.");
    if (qzdInit(d) < 0) return 1;
    installFatalHandlers();

    Zrotd daemon;
    if (!daemon.start()) {
        qzdLog("zrotd: Daemon ended with problems.");
        return qzdFail(daemon.why(), daemon.why());
    }
    qzdOnStartupComplete([] {
        qzdLog("zrotd: %s", catalogText(1, "Initialization complete."));
        qzdLog("zrotd: Initialization sucessfully completed.");
    });
    qzdOnExit([&daemon] { daemon.end(daemon.ok()); });
    int status = qzdRun();
    return status;
}
