/*
 * Runs an event-loop daemon that takes topology records pushed by listed agents and applies them.
 * Control starts in run, which opens the notification socket, joins the process manager, publishes
 * its settings in the database, fills the agent table and only then listens. An admitted
 * connection gets its own Agent; its bytes go from onData into the inbox, through the record
 * stream and on to onRecord. takeSettings has to come before run, which uses the intervals it
 * stores. endStatus_ stays negative while the daemon serves and holds the exit status once
 * something stops it.
 */
#include "server.h"

#include <dirent.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "end_texts.h"
#include "extmon_msg.h"
#include "om_agents.h"
#include "om_config.h"
#include "om_names.h"
#include "om_session.h"
#include "om_text.h"
#include "qzenvsetting.h"
#include "qznamecache.h"
#include "qzwdb.h"
#include "vado.h"

extern char** environ;

namespace {

const char* const kConfDir = "/usr/QZ/conf/extmon";

}  // namespace

// The stream pulls its bytes from the inbox that onData fills. Its reader captures this, so an
// Agent must stay at one address: admit builds it on the heap and the map holds only the pointer.
Server::Agent::Agent(Server& s)
    : applier(s.trace_, s.fields_),
      stream(
          [this](char* buf, int max) {
              // An empty inbox means that nothing has come yet, not that the data has ended, so a
              // record cut in two waits for its other half.
              if (inbox.empty()) return RecordStream::kNothingYet;
              size_t n = std::min(inbox.size(), static_cast<size_t>(max));
              memcpy(buf, inbox.data(), n);
              // Bytes handed over leave the inbox: with 10 held and a max of 4, three calls return
              // 4, 4 and 2.
              inbox.erase(0, n);
              return static_cast<int>(n);
          },
          s.trace_) {}

// Members are built in the order of the header, so the notification callback names table_ before
// it exists. That holds because no notification can come until run has set up the socket.
Server::Server(const std::string& program, int traceLevel, int traceSize)
    : program_(program),
      traceFile_("/usr/QZ/log/" + program + ".atrace"),
      backupFile_("/usr/QZ/log/" + program + ".btrace"),
      socketFile_("/usr/QZ/sockets/" + program.substr(0, 25) + ".socket"),
      trace_(program, traceFile_),
      notify_(trace_),
      // A notification tells of a changed configuration: the table follows.
      notifyServer_(notify_,
                    [this](int bytes) {
                        if (bytes > 0) table_.refresh();
                    }),
      fields_(trace_),
      traceSize_(traceSize),
      table_(kConfDir, trace_, QZnameCacheShared()),
      // Strangers may connect as fast as the port takes them: the first of
      // an interval is told with its address, the rest as one count, in the
      // log and in the trace alike.
      refusals_(
          [this](const std::string& line) {
              qzdLog("%s", line.c_str());
              trace_.tracef("*** %s\n", line.c_str());
          },
          [](const std::string& kind, unsigned long long more) {
              // Twelve further refusals of one kind read "refused 12 more connections in 10 s: no
              // feeder configuration names them".
              return "refused " + std::to_string(more) + " more connections in " +
                     std::to_string(kRefusalReportMs / 1000) + " s" + (kind.empty() ? "" : ": " + kind);
          }) {
    // A size of 0 sets the level to 0 even when -T or -Tx was given.
    trace_.level = traceSize == 0 ? 0 : traceLevel;
    // A fatal error only records its status and asks the loop to stop. The code that hit it still
    // returns normally, and onData checks endStatus_ after the record and closes the connection.
    fields_.fatal = [this](int status) {
        endStatus_ = status;
        qzdStop(status);
    };
}

bool Server::takeSettings(const std::string& program) {
    // How long an agent may stay silent before it is closed.
    long idle = 15000;
    // The upper bound of 100000000 fits an int, so the narrowing below loses nothing.
    if (!qzEnvSetting(program.c_str(), "EXTMOND_IDLE_DEADLINE_MS", 1, 100000000L, &idle)) return false;
    idleMs_ = static_cast<int>(idle);
    // How often the configured agents are read again.
    long refresh = 30000;
    if (!qzEnvSetting(program.c_str(), "EXTMOND_AGENTS_REFRESH_MS", 100, 100000000L, &refresh)) return false;
    refreshMs_ = static_cast<int>(refresh);
    std::string why;
    // Only the check counts here: the object is gone after the if. A bad value ends the program
    // before run opens its sockets.
    if (QZnameCacheSettings names; !names.fromEnvironment(&why)) {
        fprintf(stderr, "%s: %s\n", program.c_str(), why.c_str());
        return false;
    }
    return true;
}

// The calls in run all come before the exit hook is registered, so the teardown has to be done
// here.
int Server::startupFailed(int status, const char* text) {
    terminate(status);
    qzdFail(text);
    return status;
}

int Server::run(const std::string& startLine) {
    if (notify_.setupudsock(socketFile_) != 0) return 99;
    QZdDescription d;
    d.name = program_;
    d.pidFile = program_ + ".pid";
    d.logFile = program_ + ".log";
    d.readyText = extmonMsg(1, 21, "Initialization Completed");
    d.signals = {SIGCHLD};
    // What one agent may hold of the daemon.
    d.caps.maxConnections = 64;
    d.caps.maxPerPeer = 4;
    d.caps.inputBudget = 8u << 20;
    d.caps.strangerInputCap = 64u << 10;
    // The notification socket is already open at this point, while the object session is not, so
    // the socket is closed here directly instead of through terminate.
    if (qzdInit(d) < 0) {
        fprintf(stderr, extmonMsg(1, 14, "%s: could not connect to QZsPMD\n"), program_.c_str());
        notify_.close();
        return 1;
    }
    // Turned over before the first line of this start, so that a full trace left by an earlier run
    // does not grow further.
    boundTrace();
    trace_.starLine();
    trace_.dateLine();
    trace_.writetrace(startLine);
    trace_.starLine();

    if (fields_.createapplobjOnFreshSession(program_, program_, &omobjid_) != 0)
        return startupFailed(28, extmonMsg(1, 20, "VADO Interface Error"));
    fields_.setvertexstatus(1, program_, 1);
    servent* s = getservbyname("extmond", nullptr);
    if (!s) {
        trace_.tracef("*** Port number for (%s) not defined in file (%s)\n", "extmond", "/etc/services");
        return startupFailed(27, extmonMsg(1, 89, "Port number not available for extmond"));
    }
    // getservbyname gives the port in network byte order.
    port_ = ntohs(static_cast<uint16_t>(s->s_port));
    const std::string portText = std::to_string(port_);
    const std::string traceOpt = trace_.level >= 1 ? "y" : "n";
    const std::string sizeText = std::to_string(traceSize_);
    if (fields_.ensuredb() != 0 ||
        fields_.setfield(omobjid_, "Port Number", "3", std::to_string(portText.size()), portText) < 0 ||
        fields_.setfield(omobjid_, "Trace file option", "3", "1", traceOpt) < 0 ||
        fields_.setfield(omobjid_, "Trace file size", "3", std::to_string(sizeText.size()), sizeText) < 0)
        return startupFailed(55, extmonMsg(1, 90, "Set database field error"));

    // The agents are known before the first connection; host names whose
    // answer is not in yet join the table as their answers come.
    table_.refresh();
    qzdEvery(refreshMs_, [this] { table_.refresh(); });
    qzdEvery(kRefusalReportMs, [this] { refusals_.report(); });
    if (int fd = QZnameCacheShared().notifyFd(); fd >= 0)
        qzdWatch(fd, POLLIN, [this](int, short) {
            if (QZnameCacheShared().collect() > 0) table_.refresh();
        });

    if (trace_.level > 0) trace_.writetrace("*** setting up socket for agent connection...\n");
    QZdListener l;
    l.tcpPort = port_;
    // Whatever has arrived counts as one message. Record boundaries are found later by the agent's
    // stream, so a message may hold part of a record or several.
    l.framing = [](const char*, size_t have) { return static_cast<long>(have); };
    l.onAccept = [this](QZdConn* c) { return admit(c); };
    l.onMessage = [this](QZdConn* c, const char* b, size_t n) { onData(c, b, n); };
    l.onClose = [this](QZdConn* c) { onClosed(c); };
    l.idleDeadlineMs = idleMs_;
    l.strangerDeadlineMs = idleMs_;
    if (trace_.level > 0) trace_.writetrace("*** socket binding...\n");
    if (qzdListen(l) < 0) {
        trace_.tracef("%s: error in socket bind call: %s\n", program_.c_str(), strerror(errno));
        if (errno == EADDRINUSE) trace_.tracef("%s: socket is already in use\n", program_.c_str());
        return startupFailed(60, extmonMsg(1, 9, "Processing terminated: error encountered"));
    }
    // A notification changes nothing here: it is taken, read and traced.
    notifyServer_.start();
    qzdOnSignal(SIGCHLD, [this](int) {
        // Several children can end behind one SIGCHLD, so it reaps until waitpid returns 0 (the
        // others still run) or -1 (none is left).
        for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) starters_.erase(p);
    });
    for (int sig : {SIGTERM, SIGINT}) {
        qzdOnSignal(sig, [this](int) {
            trace_.writetrace("***************************************\n");
            trace_.dateLine();
            trace_.tracef("%s: signal received...will close and terminate\n", program_.c_str());
            signalled_ = true;
            // A status that is already set, such as one from a fatal field error, is kept; 99 is
            // filled in only when there is none.
            if (endStatus_ < 0) endStatus_ = 99;
            qzdStop(99);
        });
    }
    qzdOnExitCommand([this] {
        if (endStatus_ < 0) endStatus_ = 10;
        qzdStop(10);
    });
    qzdOnStartupComplete([this] {
        if (trace_.level > 0) {
            trace_.starLine();
            trace_.dateLine();
            trace_.tracef("%s: processing configuration files\n", program_.c_str());
            trace_.starLine();
        }
        startFeeders();
        waiting();
    });
    qzdOnExit([this] {
        // Refusals counted since the last timer report would be lost otherwise, and they have to
        // be written before terminate writes the closing lines.
        refusals_.report();
        if (endStatus_ < 0) endStatus_ = 11;
        terminate(endStatus_);
    });
    qzdRun();
    return endStatus_ < 0 ? 11 : endStatus_;
}

void Server::waiting() { qzdReportStatus(1, extmonMsg(1, 87, "Waiting for processing")); }

// Every feeder whose configuration asks for it is started by the process
// manager; qzstart runs beside the loop (the manager may be busy starting
// this very daemon).
void Server::startFeeders() {
    DIR* d = opendir(kConfDir);
    if (!d) {
        trace_.tracef("Error in searching (%s) directory: %s\n", kConfDir, strerror(errno));
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (omValidAppName(e->d_name)) names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order; sorting makes the feeders start in the same order each time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = omConfigPath(name);
        struct stat st;
        // lstat does not follow links, so a symbolic link is passed over like a directory.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        FeederConfig cfg;
        FeederConfigFile file(cfg, trace_);
        file.myfilename = path;
        // 9 is the result for an opened file here, not an error; a file that does not open is
        // skipped and the next one is tried.
        if (file.openconfig(path) != 9) continue;
        int rc = file.getsourcex();
        file.closeconfig();
        if (rc != 1 || cfg.mautostart != "y") continue;
        // The configuration lan1 belongs to the feeder OMlan1.
        const std::string feeder = "OM" + name;
        std::string cmd = "/usr/QZ/bin/qzstart";
        char* argv[] = {&cmd[0], const_cast<char*>(feeder.c_str()), nullptr};
        pid_t pid = 0;
        // The child is not waited for, which would hold up the loop; its pid is kept until the
        // SIGCHLD handler reaps it.
        if (posix_spawn(&pid, cmd.c_str(), nullptr, nullptr, argv, environ) == 0) starters_[pid] = feeder;
        if (trace_.level > 0)
            trace_.tracef("*** (%s) command has been issued for (%s)\n", ("qzstart " + feeder).c_str(), name.c_str());
    }
}

void Server::boundTrace() {
    // Turned over whatever the level: lines that come with every connection
    // are written at level 0 too, and anyone can connect.
    const long long kib = traceSize_ > 0 ? traceSize_ : kDefaultTraceKiB;
    // The product needs 64 bits: the command line allows seven digits, and 9999999 KiB is
    // 10239998976 bytes.
    rotatefile(traceFile_, kib * 1024, backupFile_);
}

bool Server::admit(QZdConn* c) {
    const QZdPeer& who = qzdPeer(c);
    // Checked once per connection and before its first line, so the trace can pass its bound by
    // what is written until the next connection comes.
    boundTrace();
    if (!who.verified || !table_.listed(who.host)) {
        // A host whose name is not resolved yet may be this one: said, so
        // that a refusal while the name server is slow is understood.
        char line[512];
        if (size_t waiting = table_.pending().size())
            snprintf(line, sizeof line,
                     "refused a connection from %s: no feeder configuration names it (%zu host name%s still looked up)",
                     who.describe().c_str(), waiting, waiting == 1 ? "" : "s");
        else
            snprintf(line, sizeof line, "refused a connection from %s: no feeder configuration names it",
                     who.describe().c_str());
        // The host-independent first text is the kind under which further refusals are counted;
        // the full line with the address is for the one that is told.
        refusals_.note("no feeder configuration names them", line, who.host);
        return false;
    }
    auto a = std::make_unique<Agent>(*this);
    a->address = who.host;
    // onData and onClosed find the agent by this id. A refused connection never gets an entry.
    agents_[qzdConnId(c)] = std::move(a);
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef("***  connection accepted from agent (%s)\n", who.host.c_str());
    trace_.starLine();
    qzdReportStatus(1, extmonMsg(1, 86, "Processing data from agent"));
    return true;
}

void Server::onData(QZdConn* c, const char* bytes, size_t len) {
    auto it = agents_.find(qzdConnId(c));
    if (it == agents_.end()) return;
    Agent& a = *it->second;
    if (trace_.level == 99) trace_.tracef("Number of bytes read from socket (%d)\n", static_cast<int>(len));
    a.inbox.append(bytes, len);
    // One message can complete several records, so records are taken until the stream has no whole
    // one left. The stream keeps what it has read of an unfinished record for the next call.
    for (;;) {
        int rc = a.stream.getnextrec();
        if (rc <= 0) return;
        // Ends on an end record or once the daemon is stopping; bytes after an end record are
        // dropped. onClosed erases the agent, so nothing may use it after the close.
        if (!onRecord(a, a.stream.recline) || endStatus_ >= 0) {
            qzdClose(c);
            return;
        }
    }
}

void Server::onClosed(QZdConn* c) {
    auto it = agents_.find(qzdConnId(c));
    // Nothing is found when terminate has already cleared the map, and then nothing is traced.
    if (it == agents_.end()) return;
    trace_.writetrace("*** No more topology data from agent\n");
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef("***  connection with agent (%s) is now closed.\n", it->second->address.c_str());
    trace_.starLine();
    agents_.erase(it);
    // Once an end status is set, the daemon no longer reports itself as waiting.
    if (endStatus_ < 0) waiting();
}

bool Server::onRecord(Agent& a, const std::string& recline) {
    if (recline == "%Sdatabase reset%E") {
        trace_.tracef("*** current topo record=database reset (%s)***\n", recline.c_str());
        return true;
    }
    // Taken before the general parser and not passed to the applier: this record changes a
    // feeder's configuration, not the topology.
    if (recline.compare(0, 6, "%SSEQ=") == 0) {
        procagtupdseq(a, recline);
        return true;
    }
    if (recline == "%Sbulk data%E") {
        if (trace_.level > 0) trace_.tracef("Received data=(%s)\n", recline.c_str());
        return true;
    }
    if (trace_.level > 0) dumpinrec(trace_, recline);
    // A record that cannot be parsed or applied does not end the connection. Parse failures are
    // dumped only when tracing is on, failures to apply at every level.
    int rc = procrec(recline, a.rec, trace_, trace_.level > 0, [] {});
    if (rc < 0) {
        if (trace_.level > 0) dumpbadrec(trace_, recline);
    } else if (a.applier.zrotcall(a.rec, recline) < 0) {
        dumpbadrec(trace_, recline);
    }
    // "02" is the end record: "%S02%E" makes onData close the connection.
    return a.rec.inparm[0] != "02";
}

// An agent's new identifier goes into the configuration of the feeder whose
// agent vertex it has; what names that file comes from the object database,
// so only a valid application name is taken.
void Server::procagtupdseq(Agent& a, const std::string& recline) {
    // The prefix "%SSEQ=" takes positions 0 to 5, so the identifier starts at 6. In
    // "%SSEQ=pushed7%E" the delimiter is at 13, which gives a length of 7.
    size_t end = finddelim(recline, "%E", 6);
    if (end == std::string::npos || end - 6 > 30) {
        trace_.tracef("*** The update seq ID length exceeds maximum allowed (%d)\n", 31);
        dumpbadrec(trace_, recline);
        return;
    }
    std::string id;
    if (omSequenceOf(recline, &id) < 0) {
        dumpbadrec(trace_, recline);
        return;
    }
    trace_.tracef("*** Update Sequence ID data (%s) received from agent (%s)\n", id.c_str(), a.address.c_str());
    if (fields_.opentopo() < 0) return;
    // The vertex is named after the peer's address, for example OMA127.0.0.1. Without one no
    // feeder can be told, and the identifier is dropped.
    QZwObjectId agent = fields_.getvertexid(1, "OMA" + a.address);
    if (agent == 0) return;
    QZwFieldId fid = 0;
    std::string name;
    if (fields_.getstrfield(agent, &fid, "OM Configuration File Name", &name) != 1) return;
    const std::string path = omConfigPath(name);
    if (path.empty()) {
        trace_.tracef("*** configuration name (%s) refused\n", name.c_str());
        return;
    }
    FeederConfig cfg;
    FeederConfigFile file(cfg, trace_);
    file.myfilename = path;
    if (file.openconfig(path) != 9) return;
    // The whole configuration is read first because writeconfig writes from cfg: going on after a
    // failed read could lose the feeder's other settings.
    int rc = file.getsourcex();
    file.closeconfig();
    if (rc != 1) return;
    cfg.updsequence = id;
    // The file comes first: if it cannot be written, the database keeps the old identifier and
    // does not run ahead of the configuration.
    if (file.writeconfig() != 0) return;
    fields_.setomfield(agent, "OM Agent Update Sequence ID", id);
    trace_.tracef("*** Update Sequence ID (%s) has been saved in configuration file (%s)\n", id.c_str(), path.c_str());
}

// Shared by startupFailed and the exit hook, so it has to cope with a start that got only part of
// the way; the guards below skip what was never opened.
void Server::terminate(int status) {
    trace_.dateLine();
    // The agents go first, since their appliers hold references to the trace and to the fields
    // whose database is closed below.
    agents_.clear();
    notifyServer_.stop();
    notify_.close();
    if (fields_.have_qzwdb_init > 0) QZwDone();
    fields_.have_qzwdb_init = 0;
    FeederEndText end = feederEndText(status, signalled_, program_, "", "");
    if (!end.traceLine.empty() && status != 15) trace_.writetrace(end.traceLine);
    qzdSetDoneText(end.text);
    // Has to precede vadoDone, which ends the session this status is set through. run set the same
    // vertex to 1 at the start.
    if (fields_.have_applobj) fields_.setvertexstatus(1, program_, 3);
    vadoDone();
    trace_.tracef("%s: program terminating\n", program_.c_str());
}
