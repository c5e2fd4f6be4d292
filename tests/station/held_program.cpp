// Preloaded into an installed program to keep it as a process of that
// program that does nothing else: another user's squatter, or a program
// started by hand. In the program QZ_HELD_PROGRAM names (not in the
// programs that start it: setpriv, env), before its own code runs, it
//  - maps the file QZ_HELD_MAP names and removes it (a removed file whose
//    name the process then shows in its maps), making its directories first;
//  - notes every SIGTERM, SIGINT and SIGHUP in QZ_HELD_NOTES/signals.PID and
//    goes on (it ignores them);
//  - says it is ready by making QZ_HELD_NOTES/ready.PID;
//  - ends when the process QZ_HELD_UNTIL names ends (a program that ends
//    with the daemon it uses), else never.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_notes;

void noted(int sig) {
    if (g_notes.empty()) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/signals.%d", g_notes.c_str(), static_cast<int>(getpid()));
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[16];
    const int n = snprintf(line, sizeof line, "%d\n", sig);
    if (write(fd, line, static_cast<size_t>(n)) < 0) {
        // Nothing to do: the note is the only trace of the signal.
    }
    close(fd);
}

// Each directory of the path before its last name.
void makeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
}

void mapAndRemove(const char* path) {
    makeParents(path);
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, "held\n", 5) != 5) _exit(90);
    if (mmap(nullptr, 5, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED) _exit(91);
    close(fd);
    if (unlink(path) != 0) _exit(92);
}

__attribute__((constructor)) void hold() {
    const char* notes = getenv("QZ_HELD_NOTES");
    const char* program = getenv("QZ_HELD_PROGRAM");
    if (!notes || !program) return;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || static_cast<size_t>(n) != strlen(program) || memcmp(self, program, static_cast<size_t>(n)) != 0) return;
    g_notes = notes;
    struct sigaction sa {};
    sa.sa_handler = noted;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    if (const char* map = getenv("QZ_HELD_MAP")) mapAndRemove(map);
    int until = -1;
    if (const char* pid = getenv("QZ_HELD_UNTIL")) until = static_cast<int>(syscall(SYS_pidfd_open, atoi(pid), 0));
    const std::string ready = g_notes + "/ready." + std::to_string(getpid());
    const int fd = open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    for (;;) {
        pollfd p{until, POLLIN, 0};
        if (until >= 0 && poll(&p, 1, -1) == 1) _exit(0);
        if (until < 0) pause();
    }
}

}  // namespace
