#include "on_the_fly.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "command_table.h"
#include "node_query.h"
#include "nonipd_log.h"

const char* const kAddedRecordFile = "/usr/QZ/conf/AddedRec.dat";

namespace {

sigset_t waitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, s);
    return set;
}

bool checkPending = false;

bool writeRecord(const OidCommandRecord& r) {
    int fd = open(kAddedRecordFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = reinterpret_cast<const char*>(&r);
    size_t left = sizeof r;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

// Writes the record and tells the main process, until it says it has taken
// it (SIGUSR2 back). A check asked for meanwhile is kept for afterwards.
void handOver(pid_t mainPid, const OidCommandRecord& r) {
    sigset_t set = waitedSignals();
    for (;;) {
        if (!writeRecord(r)) {
            nonipdLog("Unable to open AddedRec.dat file\n");
            return;
        }
        if (kill(mainPid, SIGUSR2) != 0) _exit(0);
        for (int waited = 0; waited < 5; ++waited) {
            struct timespec second {1, 0};
            siginfo_t si;
            int sig = sigtimedwait(&set, &si, &second);
            if (getppid() != mainPid) _exit(0);
            if (sig == SIGUSR2) return;
            if (sig == SIGUSR1) checkPending = true;
        }
    }
}

void check(pid_t mainPid, const std::string& path, long* offset, int* lineNumber) {
    std::string why;
    struct stat st;
    if (!tableIsTrusted(path, &why) || stat(path.c_str(), &st) != 0) {
        nonipdLog("file oid_to_command NOT found.  Fatal Error! EXITING!!\n");
        return;
    }
    // A table rewritten shorter: only its last line is new.
    bool rewritten = st.st_size < *offset;
    if (rewritten) {
        *offset = 0;
        *lineNumber = 0;
    }
    std::vector<OidCommandRecord> added;
    int before = *lineNumber;
    TableLineParser parser(nonipdLog);
    if (!readTableLines(path, parser, [&](const OidCommandRecord& r) { added.push_back(r); }, offset, lineNumber)) {
        nonipdLog("file oid_to_command NOT found.  Fatal Error! EXITING!!\n");
        return;
    }
    int read = *lineNumber - before;
    if (rewritten && !added.empty()) added.erase(added.begin(), added.end() - 1);
    if (read == 0 || (!rewritten && read > static_cast<int>(added.size()))) {
        nonipdLog("\nERROR: incorrect record OR a comment appended in oid_to_command file");
        nonipdLog("\nCANNOT PROCESS. Line ignored");
    }
    for (const OidCommandRecord& r : added) {
        std::vector<std::string> nodes;
        if (knownSnmpNodes(&nodes, false))
            for (const std::string& node : nodes) queryNode(node, {r}, {r}, QueryMode::OnTheFly);
        handOver(mainPid, r);
    }
}

}  // namespace

void runOnTheFly(pid_t mainPid, const std::string& tablePath, long offset, int lineNumber) {
    sigset_t set = waitedSignals();
    // They are taken by sigtimedwait alone; SIGHUP, SIGINT and SIGTERM are
    // taken and dropped.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    for (;;) {
        siginfo_t si;
        struct timespec second {1, 0};
        int sig = checkPending ? SIGUSR1 : sigtimedwait(&set, &si, &second);
        checkPending = false;
        if (getppid() != mainPid) _exit(0);
        if (sig == SIGUSR1) check(mainPid, tablePath, &offset, &lineNumber);
    }
}
