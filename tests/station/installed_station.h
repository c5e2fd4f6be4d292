// The station installed and started as "make run" does, for the tests that
// drive it whole: its programs run by name and the operator's display.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"

namespace installed {

const std::string kRoot = "/usr/QZ";
const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";

inline qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {},
                              const std::string& input = "") {
    std::vector<std::string> argv = {kRoot + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, input, {}, 60000);
}

// The pid qzstatus reports for a daemon, 0 when it runs not. Its line's
// own: "qztopmd: ..." ends in the letters of pmd's.
inline pid_t runningPid(const std::string& name) {
    const std::string status = "\n" + tool("qzstatus").out;
    const std::string mark = "\n" + name + ": running, pid ";
    const size_t at = status.find(mark);
    return at == std::string::npos ? 0 : pid_t(std::atoi(status.c_str() + at + mark.size()));
}

// Every installed program of the station stopped: qzstop, then the rest.
inline void stopStation() {
    tool("qzstop");
    tool("tracectl", {"-sp"});
    for (pid_t pid : qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
        kill(pid, SIGTERM);
}

// The daemons change the station's stores as they start: extmond, where it
// is started with the station, makes its vertex before it listens, and
// dadi saves its model a second after the last change. The start-up's
// writes are done once a started extmond listens and, after that, dadi's
// journal is empty (the model saved).
inline bool startUpWritesDone(bool extmondStarted) {
    if (extmondStarted) {
        const servent* service = getservbyname("extmond", "tcp");
        if (service == nullptr) return false;
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = static_cast<in_port_t>(service->s_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        close(fd);
        if (!listening) return false;
    }
    struct stat journal {};
    return stat((kRoot + "/databases/default/gtmdb/gtmdb.data.journal").c_str(), &journal) != 0 ||
           journal.st_size == 0;
}

// run-station.sh's output names the Xvfb it started; its authority becomes
// this process's. Empty when none was named.
inline std::string operatorDisplay(const std::string& started) {
    const size_t at = started.find("Xvfb :");
    if (at == std::string::npos) return "";
    setenv("XAUTHORITY", (kRoot + "/pids/qzw_run.xauth").c_str(), 1);
    // ":1," or, when it was running already, ":1 (started before),".
    return started.substr(at + 5, started.find_first_of(", ", at + 5) - at - 5);
}

// The SysV IPC objects of the test's own IPC namespace (the station's
// alone), one "kind key" a line; "" when there is none.
inline std::string sysvIpc() {
    std::string found;
    for (const char* kind : {"shm", "sem", "msg"}) {
        std::istringstream in(qztest::readFile(std::string("/proc/sysvipc/") + kind));
        std::string line;
        std::getline(in, line);  // the column names
        for (; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (!key.empty()) found += std::string(kind) + " " + key + "\n";
        }
    }
    return found;
}

}  // namespace installed
