// topodump: a client of the graph-topology daemon. Dump mode reads every
// table once and writes the entries; watch mode collects every notification
// until the operator presses Enter and then writes them readable (-o), as
// debugging input (-d) and as a program that replays them through the graph
// API (-p).
//
// Watch mode forks a watching child that shares the session. Signals only
// set flags, and the files are written from the main flow: a handler that
// wrote files could run in the middle of the collection it writes. The
// child ends with its parent, so a killed topodump never leaves a special
// session behind that the daemon would buffer for without limit.
#include "gtmentryconsole.h"
#include "gtmprogram.h"
#include "qzlookup.h"
#include "zrotgtm.h"
#include "zrotsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TopoMgrSessionAppl* _topoMgr = nullptr;
TopoTables* _topoTable = nullptr;
Entry _mask;
EntryLst _notifList;
EntryLst _notifAll;
std::string _allFile, _testSendFile, _progFile;
FILE* _fdAllTst = nullptr;
FILE* _fdTestSend = nullptr;
FILE* _fdProg = nullptr;
pid_t _pid = 0;

const tableIds tableOftableId[] = {vertexTableId, simpleConnTableId, ulConnectionTableId, arcTableId,
                                   ulArcTableId,  graphTableId,      membersTableId,      maGraphTableId,
                                   aaGraphTableId, addGraphTableId,  addMembersTableId,   sapTableId,
                                   unknownId};

volatile sig_atomic_t terminated = 0;

void onTerm(int) { terminated = 1; }

struct HelpLine {
    const char* format;
    const char* text;
};

const HelpLine kHelp[] = {
    {"\n%s\n\n", "Use topodump as described below:"},
    {"\t%s\n", "topodump -h  or"},
    {"\t%s\n", "topodump [-g <filename>]  or"},
    {"\t%s\n", "topodump [-o <filename>] [-d <filename>] [-p <filename>]"},
    {"\t%s\n\n", "topodump without options provides a dadi database dump in stdout."},
    {"\t%s\n\n", "-h option provides a brief topodump help."},
    {"\t%s\n\n", "-g option specifies an output file for dumping dadi database."},
    {"\t%s\n", "-o option specifies an output file that will print data in a"},
    {"\t%s\n\n", "   readable format."},
    {"\t%s\n", "-d (debug) option specifies an output file that will print data in"},
    {"\t%s\n", "   a format that our support team can use to"},
    {"\t%s\n\n", "   reproduce the customer topology."},
    {"\t%s\n  ", "-p generates a program using vado api basic routines to recreate"},
    {"\t%s\n  ", "   the same topology in dadi; this is a debug option also and our"},
    {"\t%s\n  ", "   intention is to generate code for testing the basic routines,"},
    {"\t%s\n  ", "   so we will neither provide support on this option nor guarantee"},
    {"\t%s\n\n", "   the integrity of the code generated."},
    {"%s\n", "either -o, -d or -p options should be used to get the data that is"},
    {"%s\n\n", "arriving in dadi just after dadi processed it."},
};

void printLines(size_t count) {
    for (size_t i = 0; i < count; ++i) printf(kHelp[i].format, kHelp[i].text);
    fflush(stdout);
}

void printHelp() { printLines(sizeof kHelp / sizeof kHelp[0]); }

// A command line it cannot follow: the short usage, status 1.
[[noreturn]] void usageError() {
    printLines(5);
    exit(1);
}

void setAllNotifMask(Entry& e) {
    e.freeRow();
    e.setTableId(trapGenerationId);
    e.setValidAttributes(0xffff);
    trapGenerationType& t = e.getRow().trapGenerationEntry;
    for (gtmFixed* flag : {&t.newVertexTraps, &t.deletedVertexTraps, &t.vertexStateChangeTraps,
                           &t.vertexVariableChangeTraps, &t.newSimpleConnectionTraps,
                           &t.deletedSimpleConnectionTraps, &t.simpleConnectionStateChangeTraps,
                           &t.simpleConnectionVariableChangeTraps, &t.newArcTraps, &t.deletedArcTraps,
                           &t.arcStateChangeTraps, &t.arcVariableChangeTraps, &t.newGraphTraps,
                           &t.deletedGraphTraps, &t.graphVariableChangeTraps})
        *flag = 1;
}

void endSession() {
    delete _topoTable;
    _topoTable = nullptr;
    delete _topoMgr;
    _topoMgr = nullptr;
    if (_pid > 0) kill(_pid, SIGTERM);
}

void InitializeSession() {
    GtmError(0, "topodump: InitializeSession");
    char host[257] = "";
    if (gethostname(host, sizeof host - 1) != 0) {
        fputs("topodump: Unable to get client hostname\n", stderr);
        exit(1);
    }
    char* server = QZDefaultServerName();
    if (!server || !*server) {
        free(server);
        fputs("topodump: Unable to get zorvane server hostname\n", stderr);
        exit(1);
    }
    if (strcmp(host, server) != 0)
        _topoMgr = new TopoMgrSessionAppl(specialAppl, "xxmd", -1, server);
    else
        _topoMgr = new TopoMgrSessionAppl(specialAppl, nullptr, -1, nullptr);
    free(server);
    if (GtmGetError()) {
        delete _topoMgr;
        _topoMgr = nullptr;
        fputs("topodump: Unable to start connection with dadi\n", stderr);
        exit(1);
    }
    _topoTable = new TopoTables(_topoMgr);
    if (GtmGetError()) {
        endSession();
        fputs("topodump: Unable to start connection with dadi\n", stderr);
        exit(1);
    }
    // Without SA_RESTART: a wait for Enter or for the socket returns, and
    // the flag is looked at.
    struct sigaction sa {};
    sa.sa_handler = onTerm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
}

FILE* openOutput(const std::string& name, const char* option, const char* what) {
    // Appended to, never through a link: root may run the dump.
    int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
    if (!f && fd >= 0) close(fd);
    if (!f) {
        printf("topodump: Unable to open file %s. The stdout will be used instead\n", name.c_str());
        return stdout;
    }
    printf("topodump: %s from -%s option will be printed in %s file\n", what, option, name.c_str());
    return f;
}

void closeOutput(FILE*& f) {
    if (f && f != stdout) fclose(f);
    else if (f) fflush(f);
    f = nullptr;
}

// True for dump mode.
bool parseCommandLine(int argc, char** argv) {
    setAllNotifMask(_mask);
    bool g = false, o = false, d = false, p = false;
    int c;
    while ((c = getopt(argc, argv, "g:o:d:p:")) != -1) {
        switch (c) {
        case 'g':
            g = true;
            _allFile = optarg;
            break;
        case 'o':
            o = true;
            _allFile = optarg;
            break;
        case 'd':
            d = true;
            _testSendFile = optarg;
            break;
        case 'p':
            p = true;
            _progFile = optarg;
            break;
        default:
            usageError();
        }
    }
    if (optind < argc) usageError();
    if (g && (o || d || p)) usageError();
    for (const std::string* name : {&_allFile, &_testSendFile, &_progFile})
        if (!name->empty() && (*name)[0] == '-') usageError();
    if (!o && !d && !p) return true;

    if (o) _fdAllTst = openOutput(_allFile, "o", "Data");
    if (d) _fdTestSend = openOutput(_testSendFile, "d", "Data");
    if (p) _fdProg = openOutput(_progFile, "p", "Program");
    if (o && d && (_allFile == _testSendFile || (_fdAllTst == stdout && _fdTestSend == stdout))) {
        printf("topodump: Please specify different files for options -o and -d\n");
        endSession();
        exit(1);
    }
    return false;
}

int dumpMode() {
    FILE* out = _allFile.empty() ? stdout : openOutput(_allFile, "g", "Data");
    for (const tableIds* t = tableOftableId; *t != unknownId; ++t) {
        Entry query;
        query.setTableId(*t);
        // A table the daemon cannot read is written as an empty list in its place.
        _topoTable->queryEntry(query, _notifList, gtmQueryTable);
        EntryConsole::printList(_notifList, out);
        _notifList.freeUp();
    }
    if (out != stdout) fclose(out);
    else fflush(out);
    endSession();
    return 0;
}

// The watching process's way out: each open output written, then the end.
[[noreturn]] void DaddyKilledMe(int status) {
    if (_fdAllTst) {
        printf("Generating readble dadi dump file ...\n");
        EntryConsole::printList(_notifAll, _fdAllTst);
        closeOutput(_fdAllTst);
    }
    if (_fdTestSend) {
        printf("Generating debugging input file ...\n");
        EntryConsole::printTestSend(_notifAll, _fdTestSend);
        closeOutput(_fdTestSend);
    }
    if (_fdProg) {
        printf("Generating vado api program file ...\n");
        ProgramGenerator::printApiProgram(_notifAll, _fdProg);
        closeOutput(_fdProg);
    }
    fflush(stdout);
    _notifAll.freeUp();
    _exit(status & 0xff);
}

// Every notification on, in force before the operator is told to watch: a
// query on the same session is answered only after the daemon took the
// mask. Sent once, before the fork, so the two processes never write to the
// session at the same time.
void subscribe() {
    _topoTable->setGTMNotifMask(_mask);
    Entry probe;
    probe.setTableId(trapGenerationId);
    EntryLst ignored;
    _topoTable->queryEntry(probe, ignored, gtmQueryTable);
    ignored.freeUp();
    GtmError(0, "");
}

void readPending() {
    _topoTable->queryNotify(_notifList);
    if (gtmReturnCode rc = GtmGetError()) {
        printf("topodump: queryNotify error: %x", static_cast<unsigned>(rc));
        DaddyKilledMe(-1);
    }
    _notifAll.appendLst(_notifList);
}

[[noreturn]] void QueryNotifProc(pid_t parent) {
    // The child ends with its parent, however the parent ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) terminated = 1;
    int fd = _topoMgr->getSocketId();
    while (!terminated) {
        struct pollfd pfd = {fd, POLLIN, 0};
        int n = poll(&pfd, 1, -1);
        if (terminated) break;
        if (n < 0) {
            if (errno != EINTR) GtmError(static_cast<int>(0xC800000E), "topodump: QueryNotifProc");
            continue;
        }
        if (n > 0) readPending();
    }
    // What the daemon sent before the end still counts.
    for (struct pollfd pfd = {fd, POLLIN, 0}; poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);) readPending();
    DaddyKilledMe(SIGTERM);
}

// Ends the watching process, which writes what it collected, and waits for
// it, so the files are whole when topodump returns; then the session.
void endWatch() {
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        _pid = 0;
    }
    endSession();
}

int waitForEnd() {
    printf("Press <enter> to finish : \n\n");
    fflush(stdout);
    while (!terminated) {
        char c;
        ssize_t n = read(0, &c, 1);
        if (n >= 0 || errno != EINTR) break;
    }
    // The parent's copies of the outputs carry nothing: the child writes them.
    for (FILE** f : {&_fdAllTst, &_fdTestSend, &_fdProg})
        if (*f && *f != stdout) fclose(*f);
    if (terminated) {
        endWatch();
        return SIGTERM;
    }
    if (GtmGetError()) {
        printf("topodump: Fatal error occurred outside topodump");
        endWatch();
        printf("\n\n");
        return 1;
    }
    printf("\n\n\n");
    fflush(stdout);
    endWatch();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-h")) {
            printHelp();
            return 0;
        }
    }
    InitializeSession();
    if (parseCommandLine(argc, argv)) {
        int rc = dumpMode();
        CloseGtmError();
        return rc;
    }

    subscribe();
    fflush(stdout);
    pid_t parent = getpid();
    _pid = fork();
    if (_pid < 0) {
        fprintf(stderr, "topodump: cannot start the watching process: %s\n", strerror(errno));
        _pid = 0;
        endSession();
        return 1;
    }
    if (_pid == 0) QueryNotifProc(parent);
    int status = waitForEnd();
    CloseGtmError();
    return status;
}
