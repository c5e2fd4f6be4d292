#include "command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool isLocal(const OidCommandRecord& r) { return strcmp(r.hostName, "Local") == 0; }

namespace {

std::vector<std::string> onHost(const OidCommandRecord& r, std::vector<std::string> words) {
    if (isLocal(r)) return words;
    std::vector<std::string> argv{"ssh", "-o", "BatchMode=yes", r.hostName, "--"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

}  // namespace

std::vector<std::string> startArgv(const OidCommandRecord& r, const std::string& address) {
    std::vector<std::string> words = commandWords(r.command);
    words.push_back(address);
    return onHost(r, words);
}

std::vector<std::string> stopArgv(const OidCommandRecord& r) { return onHost(r, commandWords(r.stopOptions)); }

pid_t spawnCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The daemon's blocked and caught signals are not the command's.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = strchr(args[0], '/') ? posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ)
                                  : posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int runCommand(const std::vector<std::string>& argv, int limitMs) {
    pid_t pid = spawnCommand(argv);
    if (pid < 0) return -1;
    int status = 0;
    if (limitMs <= 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    for (int waited = 0;; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (waited >= limitMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        struct timespec ts {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

std::string commandText(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}
