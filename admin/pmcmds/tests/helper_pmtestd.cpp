// An object manager for the tests: connects to the process manager, reports
// its start-up as told, then answers the manager's commands, appending one line
// per event to a record file shared by all test daemons:
//   exec NAME | ready NAME | pause NAME | resume NAME | exit NAME
// and its pid to RECORD.NAME.pid.
// usage: pmtestd NAME RECORD [fail|silent|noexit]
//   fail    report FAILURE at start-up and exit
//   silent  never report start-up (waits until killed)
//   noexit  ignore EXIT and SIGTERM (the manager has to SIGKILL it)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pmtest.h"
#include "qzs.h"

namespace {

std::string recordPath;
std::string myName;

void record(const std::string& what) { pmtest::recordEvent(recordPath, what, myName); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pmtestd NAME RECORD [fail|silent|noexit]\n");
        return 2;
    }
    myName = argv[1];
    recordPath = argv[2];
    std::string mode = argc > 3 ? argv[3] : "";
    record("exec");
    pmtest::writeOwnPid(recordPath, myName);
    if (mode == "noexit") signal(SIGTERM, SIG_IGN);

    int link = -1;
    if (QZsInit(&link) < 0) {
        record("noinit");
        return 1;
    }
    if (mode == "silent") {
        for (;;) pause();
    }
    if (mode == "fail") {
        QZsInitComplete(FAILURE, ("cannot start " + myName).c_str());
        record("failed");
        return 1;
    }
    QZsInitComplete(SUCCESS, (myName + " ready").c_str());
    record("ready");

    for (;;) {
        QZsPMDCommand cmd{};
        if (QZsReceive(&cmd) < 0) {
            record("lost");
            return 0;
        }
        switch (cmd.code) {
        case PAUSE:
            record("pause");
            QZsInitComplete(PAUSE_DONE, "");
            break;
        case RESUME:
            record("resume");
            QZsInitComplete(SUCCESS, "");
            break;
        case EXIT:
            record("exit");
            if (mode == "noexit") break;
            QZsDone((myName + " done").c_str());
            return 0;
        default:
            record("code" + std::to_string(cmd.code));
            break;
        }
    }
}
