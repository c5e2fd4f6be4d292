// A daemon on the skeleton for the process manager's tests: it records what
// the skeleton tells it, one line per event in the record file shared with
// the other test daemons:
//   exec NAME | ready NAME | pause NAME | resume NAME | exit NAME
// and its pid to RECORD.NAME.pid. "fail" as third argument makes its
// start-up fail.
// usage: skeletond NAME RECORD [fail]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzdaemon.h"

namespace {

std::string recordPath;
std::string myName;

void record(const std::string& what) {
    std::string line = what + " " + myName + "\n";
    int fd = open(recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: skeletond NAME RECORD [fail]\n");
        return 2;
    }
    myName = argv[1];
    recordPath = argv[2];
    record("exec");
    if (FILE* pf = std::fopen((recordPath + "." + myName + ".pid").c_str(), "w")) {
        std::fprintf(pf, "%d\n", static_cast<int>(getpid()));
        std::fclose(pf);
    }
    QZdDescription d;
    d.name = myName;
    d.pidFile = myName + ".pid";
    if (qzdInit(d) < 0) return 1;
    if (argc > 3 && std::string(argv[3]) == "fail") return qzdFail("cannot start " + myName);
    qzdOnStartupComplete([] { record("ready"); });
    qzdOnPause([] { record("pause"); });
    qzdOnResume([] { record("resume"); });
    qzdOnExit([] { record("exit"); });
    return qzdRun();
}
