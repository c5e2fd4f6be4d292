// A daemon on the skeleton for the process manager's tests: it records what
// the skeleton tells it, one line per event in the record file shared with
// the other test daemons:
//   exec NAME | ready NAME | pause NAME | resume NAME | exit NAME
// and its pid to RECORD.NAME.pid. "fail" as third argument makes its
// start-up fail; "forge" makes it fail with a text that would forge log
// lines and clear the reader's terminal if it were logged as it is.
// usage: skeletond NAME RECORD [fail|forge]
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: skeletond NAME RECORD [fail|forge]\n");
        return 2;
    }
    myName = argv[1];
    recordPath = argv[2];
    record("exec");
    pmtest::writeOwnPid(recordPath, myName);
    QZdDescription d;
    d.name = myName;
    d.pidFile = myName + ".pid";
    if (qzdInit(d) < 0) return 1;
    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "fail") return qzdFail("cannot start " + myName);
    if (mode == "forge") return qzdFail("no\n2026-01-01 00:00:00 qzspmd[1]: forged line\x1b[2J");
    qzdOnStartupComplete([] { record("ready"); });
    qzdOnPause([] { record("pause"); });
    qzdOnResume([] { record("resume"); });
    qzdOnExit([] { record("exit"); });
    return qzdRun();
}
