/*
 * Checks a command text and hands it to a spawned `at` process. The check goes character by
 * character first, then looks at the file that the first word names; scheduleWithAt repeats it
 * itself, so callers need not call atCommandAcceptable before. The command travels through a pipe
 * that becomes the child's standard input, and the child is waited for, so the caller blocks until
 * `at` has exited.
 */
#include "at_schedule.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

extern char** environ;

namespace servmon {

namespace {

// strchr also finds the terminating zero, so 0 would count as allowed; the caller's loop stops
// before it. The unsigned type matters because isalnum is undefined for negative values.
bool allowedChar(unsigned char c) {
    return std::isalnum(c) || c == ' ' || std::strchr("._/-=,:@+%", c) != nullptr;
}

bool isStationProgram(const std::string& path) {
    // The added slash keeps a sibling such as /usr/QZ/bin2/x from matching the prefix.
    const std::string dir = std::string(kScheduledProgramDir) + "/";
    if (path.compare(0, dir.size(), dir) != 0) return false;
    const std::string name = path.substr(dir.size());
    // Only a file right in the directory: no subdirectory, no way up out of it.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Writes all of the text to fd; a reader that went away early makes it fail
// without the process taking SIGPIPE (a pending one is taken back).
bool writeAll(int fd, const std::string& text) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = true;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // errno still holds the failed write's error here. The signal has to be collected before the
    // old mask returns, or it would be delivered at that moment; the zero timeout keeps
    // sigtimedwait from blocking.
    if (!ok && errno == EPIPE) {
        struct timespec none = {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace

bool atCommandAcceptable(const char* command) {
    if (command == nullptr || *command == '\0') return false;
    for (const char* p = command; *p; ++p)
        if (!allowedChar(static_cast<unsigned char>(*p))) return false;
    std::string text(command);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    size_t end = text.find(' ', start);
    return isStationProgram(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

int scheduleWithAt(int minutes, const char* command) {
    if (minutes < 0 || !atCommandAcceptable(command)) return 0;
    int fds[2];
    // Close-on-exec keeps the child from inheriting the write end, which would stop it from ever
    // seeing the end of its input.
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // A named string because argv points into it until the spawn is done; 5 minutes gives: at now
    // + 5 minutes.
    const std::string count = std::to_string(minutes);
    char* argv[] = {const_cast<char*>("at"), const_cast<char*>("now"), const_cast<char*>("+"),
                    const_cast<char*>(count.c_str()), const_cast<char*>("minutes"), nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "at", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, writing to a child that has exited fails instead of
    // blocking on a full pipe.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return 0;
    }
    bool written = writeAll(fds[1], std::string(command) + "\n");
    // Must come before waitpid: `at` reads until end of input, so both processes would otherwise
    // wait for each other.
    close(fds[1]);
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    return written && got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace servmon
