// nonipd: runs the administrator's commands for each node the topology adds
// whose agent knows an identifier of the command table oid_to_command.
//
// The main process holds the trap session on the daemon skeleton's loop and
// queries each added node in a worker process of its own, so that an agent
// that does not answer holds up no other node; an on-the-fly process takes
// the lines appended to the table, and a catch-up process treats the nodes
// the object database already knows, once, at start.
//
// A node-added event counts only as a station event: one that trapd took
// from a local process of root or group qz on its event channel, and so
// passed on with that process's id. The same numbers in a trap from the
// network name nothing to query: anyone can send one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <string>

#include "command_runner.h"
#include "command_table.h"
#include "node_query.h"
#include "node_queue.h"
#include "nonipd_log.h"
#include "on_the_fly.h"
#include "qzdaemon.h"
#include "qzsnmp_api.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_trapresume.h"
#include "qzsnmp_trapstream.h"
#include "qztl.h"
#include "qzdrefusals.h"
#include "zrsnmp_trapfilter.h"

namespace {

const char* const kTrapState = "/usr/QZ/conf/nonipd.trapseq";
const char* const kTrapFilter = "SNMP_TRAP = 6 && SNMP_SPECIFIC = 58785794";
constexpr int32_t kNodeAdded = 58785794;
// Nodes waiting for a worker (at most half of them from one sender), and
// workers at once: what the topology sends in a burst is bounded, and one
// sender's burst leaves room for the others'.
constexpr size_t kMaxWaitingNodes = 1024;
constexpr size_t kMaxWaitingPerSender = 512;
constexpr size_t kMaxWorkers = 8;
constexpr int kRefusalReportMs = 60000;
constexpr size_t kMaxNodeName = 255;
constexpr size_t kFileNameField = 36;

std::string FileName;
CommandTable table;
pid_t mainPid = 0;
pid_t onTheFlyPid = 0;
pid_t catchUpPid = 0;
long tableOffset = 0;
int tableLines = 0;
std::map<pid_t, std::string> workers;  // each with the node it queries
NodeQueue nodes(kMaxWaitingNodes, kMaxWaitingPerSender);
QZdRefusals refusals(nonipdLog, [](const std::string& kind, unsigned long long more) {
    return std::to_string(more) + " more node-added events " + (kind.empty() ? "of other kinds" : kind) +
           " were ignored";
});
QZsnmpSession* trapSession = nullptr;
bool trapLost = false;

// A forked process of the daemon: it dies with the main process, and the
// skeleton's handlers, which write to the main process's loop, are not its.
void becomeChild() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != mainPid) _exit(0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The trap stream is the main process's: a worker waiting for its answer
    // must not read the next event off it, nor close the session (which would
    // write the stream's place for the main process). Its descriptor here
    // becomes an idle socket of the worker's own.
    int idle[2];
    if (trapSession && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, idle) == 0) {
        dup2(idle[0], trapSession->sock_fd);
        close(idle[0]);
    }
}

void ignore(std::initializer_list<int> signals) {
    for (int s : signals) signal(s, SIG_IGN);
}

void startWorkers() {
    std::string node;
    while (workers.size() < kMaxWorkers && nodes.next(&node)) {
        pid_t pid = fork();
        if (pid < 0) {
            nonipdLog("Unable to fork off a process for node " + node);
            nodes.done(node);
            continue;
        }
        if (pid == 0) {
            becomeChild();
            queryNode(node, table.records(), table.records(), QueryMode::Main);
            _exit(0);
        }
        workers.emplace(pid, node);
    }
}

// The process trapd saw send the trap the session just gave, when it is a
// station event of the station's enterprise; 0 for anything else.
int32_t stationSender(QZsnmpSession* session, const QZsnmpPdu& pdu) {
    const QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    bool ownEnterprise = pdu.enterprise && pdu.enterprise_length >= uint32_t(QZ_EVENT_ENTERPRISE_LEN) &&
                         memcmp(pdu.enterprise, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE) == 0;
    return isp && ownEnterprise ? isp->lastTrapPid : 0;
}

std::string senderText(QZsnmpSession* session) {
    sockaddr_in from{};
    char text[INET_ADDRSTRLEN] = "";
    if (!QZsnmpTrapSender(session, &from) || !inet_ntop(AF_INET, &from.sin_addr, text, sizeof text))
        return "a sender trapd did not name";
    return text;
}

void takeNode(const std::string& node, int32_t sender) {
    switch (nodes.offer(node, sender)) {
    case NodeQueue::Offer::Taken:
        startWorkers();
        break;
    case NodeQueue::Offer::Duplicate:
        refusals.note("for a node already waiting", "Node " + node + " is already waiting: the event adds nothing");
        break;
    case NodeQueue::Offer::SenderFull:
        refusals.note("over their sender's share of the queue",
                      "Node " + node + " dropped: its sender has " + std::to_string(kMaxWaitingPerSender) +
                          " nodes waiting, the most one sender may");
        break;
    case NodeQueue::Offer::Full:
        refusals.note("while too many nodes were waiting", "Node " + node + " dropped: too many nodes are waiting");
        break;
    }
}

// The node-added event: its first text binding names the node.
void extract_ipAddr(int reason, QZsnmpSession* session, QZsnmpPdu* pdu, void*) {
    if (reason == QZSNMP_REASON_TIMEOUT) {
        nonipdLog(std::string(QZsnmpErrString(6)) + "\n");
        QZsnmpFreePdu(pdu);
        return;
    }
    if (!pdu) return;
    if (pdu->command == QZSNMP_TRAP && pdu->generic_type == 6 && pdu->specific_type == kNodeAdded) {
        int32_t sender = stationSender(session, *pdu);
        const QZsnmpVarBind* vb = pdu->variables;
        while (vb && vb->type != QZASN_OCTET_STR) vb = vb->next_variable;
        std::string node;
        if (vb && vb->val.string) node.assign(reinterpret_cast<const char*>(vb->val.string), vb->val_len);
        bool printable = !node.empty() && node.size() <= kMaxNodeName;
        for (char c : node)
            if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) printable = false;
        if (sender == 0) {
            const std::string from = senderText(session);
            refusals.note("not from the station's own topology",
                          "A node-added event from " + from +
                              " is ignored: only the station's own topology names nodes to query",
                          from);
        } else if (!printable) {
            refusals.note("without a usable node name", "A node-added event without a usable node name is ignored");
        } else {
            takeNode(node, sender);
        }
    }
    QZsnmpFreePdu(pdu);
}

void onTrapReadable(int fd, short revents);

bool openTrapSession() {
    QZsnmpErrno = 0;
    trapSession = zrSnmpTrapOpenFilter(extract_ipAddr, nullptr, kTrapFilter);
    if (!trapSession) return false;
    // A restarted daemon is given the events that came while it was away.
    if (QZsnmpTrapResume(trapSession, kTrapState) != 0) nonipdLog("The trap stream cannot be resumed: events are taken from now");
    qzdWatch(trapSession->sock_fd, POLLIN, onTrapReadable);
    return true;
}

void reopenTrapSession() {
    if (openTrapSession()) {
        nonipdLog("Trap session with trapd open again");
        trapLost = false;
        return;
    }
    if (!trapLost) nonipdLog("Unable to initialize SNMP session");
    trapLost = true;
    qzdAfter(1000, reopenTrapSession);
}

void onTrapReadable(int fd, short revents) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    QZsnmpErrno = 0;
    QZsnmpRead(&set);
    // On the trap stream 59 is a record not yet whole, or one for the library
    // alone; 64 is the stream's end.
    bool lost = QZsnmpErrno == QZSNMPERR_LOST_TRAPD || (revents & (POLLERR | POLLNVAL));
    if (!lost) {
        QZsnmpTrapResumeSave(trapSession);
        return;
    }
    nonipdLog("The trap session with trapd is lost (" + std::to_string(QZsnmpErrno) + ", events " +
              std::to_string(revents) + ")");
    qzdUnwatch(fd);
    QZsnmpClose(trapSession);
    trapSession = nullptr;
    reopenTrapSession();
}

// A record the on-the-fly process handed over: taken, the file emptied, and
// the sender told, so that it may hand over the next.
void GetCompletedRecord(int) {
    int fd = open(kAddedRecordFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        nonipdLog("\nERROR: Unable to open AddedRec.dat file\n");
    } else {
        OidCommandRecord r;
        ssize_t n = pread(fd, &r, sizeof r, 0);
        bool sound = n == static_cast<ssize_t>(sizeof r) && r.oidLength >= 0 && r.oidLength <= OID_MAX_COMPONENTS &&
                     memchr(r.hostName, 0, sizeof r.hostName) && memchr(r.command, 0, sizeof r.command) &&
                     memchr(r.stopOptions, 0, sizeof r.stopOptions) &&
                     (isLocal(r) || safeHostName(r.hostName));
        if (sound) {
            table.append(r);
            nonipdLog(std::string("Line added to the table: ") + r.command);
        }
        else if (n > 0) nonipdLog("A damaged record in AddedRec.dat is ignored");
        if (ftruncate(fd, 0) != 0) nonipdLog("Unable to empty AddedRec.dat");
        close(fd);
    }
    if (onTheFlyPid > 0) kill(onTheFlyPid, SIGUSR2);
}

void killChildren() {
    for (pid_t p : {onTheFlyPid, catchUpPid})
        if (p > 0) kill(p, SIGKILL);
    for (const auto& w : workers) kill(w.first, SIGKILL);
    onTheFlyPid = catchUpPid = 0;
    workers.clear();
}

void local_shutdown(int) {
    for (const OidCommandRecord& r : table.records()) {
        if (strcmp(r.stopOptions, "None") == 0) continue;
        runCommand(stopArgv(r), 10000);
    }
    table.clear();
    killChildren();
}

pid_t startOnTheFly() {
    pid_t pid = fork();
    if (pid != 0) return pid;
    becomeChild();
    runOnTheFly(mainPid, FileName, tableOffset, tableLines);
}

void reap(int) {
    for (;;) {
        int status;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        auto w = workers.find(pid);
        if (w != workers.end()) {
            nodes.done(w->second);
            workers.erase(w);
        }
        if (pid == catchUpPid) catchUpPid = 0;
        if (pid == onTheFlyPid) {
            nonipdLog("The on-the-fly process ended (status " + std::to_string(status) + "); it is started again");
            onTheFlyPid = startOnTheFly();
        }
    }
    startWorkers();
}

int usage() {
    fprintf(stderr, "usage: nonipd [-p directory]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/usr/QZ/conf/";
    if (argc == 3 && strcmp(argv[1], "-p") == 0) {
        dir = argv[2];
        if (dir.empty()) return usage();
        if (dir.back() != '/') dir += '/';
    } else if (argc != 1) {
        return usage();
    }
    FileName = dir + "oid_to_command";
    if (FileName.size() >= kFileNameField) {
        fprintf(stderr, "nonipd: the table directory %s is too long (its table's path may have %zu characters)\n",
                argv[2], kFileNameField - 1);
        return 1;
    }
    setlocale(LC_ALL, "");
    QZuTLInit(argc, argv);

    QZdDescription d;
    d.name = "nonipd";
    d.pidFile = "nonipd.pid";
    d.logFile = "nonipd.log";
    d.signals = {SIGUSR1, SIGUSR2, SIGCHLD};
    if (qzdInit(d) < 0) return 1;

    std::string why;
    TableLineParser parser(nonipdLog);
    if (!tableIsTrusted(FileName, &why) ||
        !readTableLines(FileName, parser, [](const OidCommandRecord& r) { table.append(r); }, nullptr, &tableLines)) {
        nonipdLog("file oid_to_command NOT found.  Fatal Error! EXITING!!\n");
        if (!why.empty()) nonipdLog(FileName + ": " + why);
        return qzdFail("no command table");
    }
    struct stat st;
    tableOffset = stat(FileName.c_str(), &st) == 0 ? st.st_size : 0;

    int fd = open(kAddedRecordFile, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        nonipdLog("Unable to open AddedRec.dat file\n");
        local_shutdown(0);
        qzdFail("no AddedRec.dat");
        return 0;
    }
    close(fd);

    mainPid = getpid();
    onTheFlyPid = startOnTheFly();
    if (onTheFlyPid < 0) {
        nonipdLog("Unable to fork off child process");
        local_shutdown(0);
        qzdFail("no on-the-fly process");
        return 0;
    }
    catchUpPid = fork();
    if (catchUpPid < 0) {
        nonipdLog("Unable to fork off second child process");
        local_shutdown(0);
        qzdFail("no catch-up process");
        return 0;
    }
    if (catchUpPid == 0) {
        becomeChild();
        ignore({SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2});
        std::vector<std::string> nodes;
        if (knownSnmpNodes(&nodes, true))
            for (const std::string& node : nodes) queryNode(node, table.records(), table.records(), QueryMode::CatchUp);
        _exit(0);
    }

    qzdOnSignal(SIGUSR1, [](int) {
        if (onTheFlyPid > 0) kill(onTheFlyPid, SIGUSR1);
    });
    qzdOnSignal(SIGUSR2, GetCompletedRecord);
    qzdEvery(kRefusalReportMs, [] { refusals.report(); });
    qzdOnExit([] { refusals.report(); });
    qzdOnSignal(SIGCHLD, reap);
    qzdOnSignal(SIGTERM, [](int sig) {
        local_shutdown(sig);
        qzdStop(0);
    });
    // SIGINT ends the loop without the stop commands; the children go with
    // the main process.
    qzdOnSignal(SIGINT, [](int) {
        killChildren();
        qzdStop(0);
    });

    if (!openTrapSession()) {
        if (QZsnmpErrno <= 56) nonipdLog(std::string("Unable to initialize SNMP session: ") + QZsnmpErrString(QZsnmpErrno) + ":");
        else nonipdLog("Unable to initialize SNMP session");
        local_shutdown(0);
        qzdFail("no trap session with trapd");
        return 1;
    }
    nonipdLog("nonipd ready: " + std::to_string(table.size()) + " lines in " + FileName);
    return qzdRun();
}
