/*
 * Opens the descriptor a saved copy is written to, and feeds a text to an external command through
 * a pipe. The functions share no state, and the caller owns and closes the descriptor it gets. A
 * print run splits its line into words, spawns the first word as the program, writes the text and
 * waits, so the caller is held until the command exits.
 */
#include "AuditOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zrsadmin {

int openAuditCopy(const std::string& path) {
    if (path.empty()) return -1;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    // The type of an existing file is unknown until fstat, and opening a FIFO without a reader
    // would hang here but for O_NONBLOCK.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    // The checks look at the open descriptor, not the name, so the file checked is the file
    // emptied. ftruncate comes last: a refused file keeps its contents.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Quotes are ordinary characters: lpr -P "a b" gives four words, the last two being "a and b".
// Leading, trailing and repeated blanks give no empty words.
std::vector<std::string> commandWords(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t begin = line.find_first_not_of(" \t", at);
        if (begin == std::string::npos) break;
        size_t end = line.find_first_of(" \t", begin);
        if (end == std::string::npos) end = line.size();
        out.push_back(line.substr(begin, end - begin));
        at = end;
    }
    return out;
}

bool runPrintCommand(const std::string& line, const std::string& text, std::string* why) {
    const std::vector<std::string> words = commandWords(line);
    if (words.empty()) {
        if (why) *why = "no command";
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    int in[2];
    // Close-on-exec keeps the write end out of the command, which would otherwise hold its own
    // input open and never see its end.
    if (pipe2(in, O_CLOEXEC) != 0) {
        if (why) *why = strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (rc != 0) {
        ::close(in[1]);
        if (why) *why = strerror(rc);
        return false;
    }
    // A command that stops reading must not end the program.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(in[1], text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    ::close(in[1]);
    // The write end is closed before the wait, as a command that reads to the end of its input
    // would otherwise never exit.
    sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a missing program as the child's exit 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        if (why) *why = "cannot run " + words[0];
        return false;
    }
    return true;
}

std::string printedText(const std::string& title, const std::string& text) {
    if (text.empty()) return "";
    return title.empty() ? text : "\n" + title + "\n\n" + text;
}

}  // namespace zrsadmin
