// A daemon on the skeleton for the process manager's tests: it records what
// the skeleton tells it, one line per event in the record file shared with
// the other test daemons:
//   exec NAME | ready NAME | pause NAME | resume NAME | exit NAME
// and its pid to RECORD.NAME.pid. "fail" as third argument makes its
// start-up fail; "forge" makes it fail with a text that would forge log
// lines and clear the reader's terminal if it were logged as it is;
// "status" sends two further status texts once started, the second one such
// a text; "hurried" stops its manager (SIGSTOP) before linking, then sends
// its start-up report and the status text "Last words of NAME" and ends with
// status 0 at once, so that its manager, once continued, finds the end and
// the texts waiting together; "lastwords" does the same on SIGUSR2 once
// running; "holder" leaves a process behind (its pid in
// RECORD.NAME-holder.pid) that holds its link open, and ends with status 0.
// Run under another name without arguments (a link to it that the start-up
// file names), it takes that name and the shared record file. While the
// file RECORD.NAME.crash exists it ends with status 3 before its start-up
// report; SIGUSR1 ends it with status 3 after a clean DONE. While the file
// RECORD.NAME.outlived names another test daemon (one that depends on it),
// SIGUSR2 ends that one first (by its SIGUSR1), waits until the manager has
// taken that end, and then is killed (SIGKILL): the manager sees the end of
// a dependant before the end of the daemon that made it end. Its own
// clients, on the socket RECORD.NAME.sock, get "NAME running" or "NAME
// paused" for whatever they send.
// usage: skeletond NAME RECORD [fail|forge|status|hurried|lastwords|holder]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "pmtest.h"
#include "qzdaemon.h"

namespace {

std::string recordPath;
std::string myName;

// The manager (our parent) made to see our end before what we send: it is
// stopped before anything is sent, not only told to stop (a manager still
// on its way out of poll could read the texts first).
void stopManager() {
    const pid_t manager = getppid();
    if (kill(manager, SIGSTOP) != 0) return;
    const std::string statPath = "/proc/" + std::to_string(manager) + "/stat";
    for (int tries = 0; tries < 30000; ++tries) {
        std::ifstream in(statPath);
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = stat.rfind(')');
        if (at == std::string::npos || at + 2 >= stat.size() || stat[at + 2] == 'T') return;
        usleep(1000);
    }
}

void lastWords() {
    qzdReportStatus(1, "Last words of " + myName);
    qzdStop(0);
}

void record(const std::string& what) { pmtest::recordEvent(recordPath, what, myName); }

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Ends the dependant named in RECORD.NAME.outlived, and then itself as a
// crash would, once the manager's log has the dependant's end.
void outlive() {
    std::string dependant = readAll(recordPath + "." + myName + ".outlived");
    while (!dependant.empty() && dependant.back() == '\n') dependant.pop_back();
    const pid_t pid = pmtest::pidFromFile(recordPath + "." + dependant + ".pid");
    if (pid <= 0 || kill(pid, SIGUSR1) != 0) return;
    const std::string ended = dependant + ": pid " + std::to_string(pid) + " ended";
    for (int tries = 0; tries < 30000; ++tries) {
        if (readAll("/usr/QZ/log/qzspmd.log").find(ended) != std::string::npos) break;
        usleep(1000);
    }
    kill(getpid(), SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    const bool linked = argc == 1 && self.find("skeletond") == std::string::npos;
    if (argc < 3 && !linked) {
        std::fprintf(stderr, "usage: skeletond NAME RECORD [fail|forge|status]\n");
        return 2;
    }
    myName = linked ? self.substr(self.rfind('/') + 1) : argv[1];
    recordPath = linked ? pmtest::kRecord : argv[2];
    record("exec");
    pmtest::writeOwnPid(recordPath, myName);
    if (access((recordPath + "." + myName + ".crash").c_str(), F_OK) == 0) return 3;
    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "hurried") stopManager();
    QZdDescription d;
    d.name = myName;
    d.pidFile = myName + ".pid";
    d.signals = {SIGUSR1, SIGUSR2};
    if (qzdInit(d) < 0) return 1;
    if (mode == "fail") return qzdFail("cannot start " + myName);
    if (mode == "forge") return qzdFail("no\n2026-01-01 00:00:00 qzspmd[1]: forged line\x1b[2J");
    qzdOnStartupComplete([mode] {
        record("ready");
        if (mode == "status") {
            qzdReportStatus(1, "Processing topology load data");
            qzdReportStatus(2, "lost\n2026-01-01 00:00:00 qzspmd[1]: forged status\x1b[2J");
            qzdReportStatus(6, "never sent");
        }
        if (mode == "hurried") lastWords();
        if (mode == "holder") {
            if (fork() == 0) {
                pmtest::writeOwnPid(recordPath, myName + "-holder");
                alarm(120);  // should the test that kills it not
                for (;;) pause();
            }
            qzdStop(0);
        }
    });
    qzdOnPause([] { record("pause"); });
    qzdOnResume([] { record("resume"); });
    qzdOnExit([] { record("exit"); });
    qzdOnSignal(SIGUSR1, [](int) { qzdStop(3); });
    qzdOnSignal(SIGUSR2, [mode](int) {
        if (access((recordPath + "." + myName + ".outlived").c_str(), F_OK) == 0) outlive();
        if (mode != "lastwords") return;
        stopManager();
        lastWords();
    });
    QZdListener clients;
    clients.unixPath = recordPath + "." + myName + ".sock";
    clients.onMessage = [](QZdConn* c, const char*, size_t) {
        const std::string answer = myName + (qzdPaused() ? " paused\n" : " running\n");
        qzdSend(c, answer.data(), answer.size());
    };
    if (qzdListen(clients) < 0) return qzdFail("cannot listen on " + clients.unixPath);
    return qzdRun();
}
