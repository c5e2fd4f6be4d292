/*
 * Finds, stops and starts the monitor process, holding no pid between calls: applyMonitorControl
 * looks the process up afresh in /proc each time. A stop polls until the process has gone, so the
 * caller blocks meanwhile, and a restart starts nothing until that stop has succeeded.
 */
#include "shpmon_control.h"
#include "qzproc.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

const char* const kShpmonProgram = "/usr/QZ/bin/shpmon";

namespace {

std::string exeOf(pid_t pid) {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminator, hence the byte kept free for it. A link that cannot be read
    // gives "", which matches no program.
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return "";
    buf[n] = '\0';
    return buf;
}

// Gone: no longer there, or a zombie waiting for its parent (reaped here
// when the parent is this program).
bool gone(pid_t pid) {
    int status;
    // Only a child of this program can be reaped here; for other processes waitpid fails and the
    // state in /proc decides. pid must be positive, as 0 and -1 would wait for other children.
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    QZprocStat st;
    return !QZreadProcStat(pid, &st) || st.state == 'Z' || st.state == 'X';
}

bool waitGone(pid_t pid, int ms) {
    // The test comes before the deadline, so ms = 0 still looks once; 5000 allows 500 sleeps of 10
    // ms.
    for (int waited = 0;; waited += 10) {
        if (gone(pid)) return true;
        if (waited >= ms) return false;
        struct timespec ts {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

}  // namespace

pid_t findmonitor() {
    DIR* d = opendir("/proc");
    if (!d) return 0;
    pid_t found = 0;
    while (dirent* e = readdir(d)) {
        char* end;
        long pid = strtol(e->d_name, &end, 10);
        // Skips names that are not wholly a number, such as "self", and this process.
        if (*end || pid <= 0 || pid == getpid()) continue;
        // With several monitors running the lowest pid wins, whatever order readdir gives.
        if (exeOf(static_cast<pid_t>(pid)) == kShpmonProgram && !gone(static_cast<pid_t>(pid)) &&
            (found == 0 || pid < found))
            found = static_cast<pid_t>(pid);
    }
    closedir(d);
    return found;
}

bool stopMonitor(pid_t pid, int graceMs) {
    // Also keeps kill from getting 0 or a negative pid, which would signal a whole group.
    if (pid <= 0 || gone(pid)) return true;
    // The result of kill is not needed: a signal that could not be sent shows as a wait that runs
    // out.
    kill(pid, SIGTERM);
    if (waitGone(pid, graceMs)) return true;
    kill(pid, SIGKILL);
    return waitGone(pid, 5000);
}

pid_t startMonitor() {
    char* argv[] = {const_cast<char*>(kShpmonProgram), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The monitor outlives this program's session.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // posix_spawn returns its error number directly, so 0 means success.
    int rc = posix_spawn(&pid, kShpmonProgram, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

pid_t restartMonitor(pid_t running) {
    if (running > 0 && !stopMonitor(running)) return -1;
    return startMonitor();
}

std::string applyMonitorControl(int mode, bool configOnly, bool stopRequested) {
    if (configOnly) return "";
    pid_t running = findmonitor();
    // The mode only decides whether to restart; startMonitor passes no arguments, so it does not
    // hand the mode to the new process.
    if (mode == 0 || mode == 1) {
        if (restartMonitor(running) < 0) return "The monitor could not be restarted.\n";
        return "";
    }
    if (running > 0 && stopRequested) {
        if (!stopMonitor(running)) return "The monitor could not be stopped.\n";
        return "Shpmon has been terminated.\n";
    }
    return "";
}
