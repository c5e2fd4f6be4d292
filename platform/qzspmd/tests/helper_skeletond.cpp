// A daemon on the skeleton for the process manager's tests: it records what
// the skeleton tells it, one line per event in the record file shared with
// the other test daemons:
//   exec NAME | ready NAME | pause NAME | resume NAME | exit NAME
// and its pid to RECORD.NAME.pid. "fail" as third argument makes its
// start-up fail; "forge" makes it fail with a text that would forge log
// lines and clear the reader's terminal if it were logged as it is;
// "status" sends two further status texts once started, the second one such
// a text.
// Run under another name without arguments (a link to it that the start-up
// file names), it takes that name and the shared record file. While the
// file RECORD.NAME.crash exists it ends with status 3 before its start-up
// report; SIGUSR1 ends it with status 3 after a clean DONE. Its own
// clients, on the socket RECORD.NAME.sock, get "NAME running" or "NAME
// paused" for whatever they send.
// usage: skeletond NAME RECORD [fail|forge|status]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pmtest.h"
#include "qzdaemon.h"

namespace {

std::string recordPath;
std::string myName;

void record(const std::string& what) { pmtest::recordEvent(recordPath, what, myName); }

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
    QZdDescription d;
    d.name = myName;
    d.pidFile = myName + ".pid";
    d.signals = {SIGUSR1};
    if (qzdInit(d) < 0) return 1;
    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "fail") return qzdFail("cannot start " + myName);
    if (mode == "forge") return qzdFail("no\n2026-01-01 00:00:00 qzspmd[1]: forged line\x1b[2J");
    qzdOnStartupComplete([mode] {
        record("ready");
        if (mode == "status") {
            qzdReportStatus(1, "Processing topology load data");
            qzdReportStatus(2, "lost\n2026-01-01 00:00:00 qzspmd[1]: forged status\x1b[2J");
            qzdReportStatus(6, "never sent");
        }
    });
    qzdOnPause([] { record("pause"); });
    qzdOnResume([] { record("resume"); });
    qzdOnExit([] { record("exit"); });
    qzdOnSignal(SIGUSR1, [](int) { qzdStop(3); });
    QZdListener clients;
    clients.unixPath = recordPath + "." + myName + ".sock";
    clients.onMessage = [](QZdConn* c, const char*, size_t) {
        const std::string answer = myName + (qzdPaused() ? " paused\n" : " running\n");
        qzdSend(c, answer.data(), answer.size());
    };
    if (qzdListen(clients) < 0) return qzdFail("cannot listen on " + clients.unixPath);
    return qzdRun();
}
