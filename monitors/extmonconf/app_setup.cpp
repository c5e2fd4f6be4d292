#include "app_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qzwholefile.h"

#include <cerrno>
#include <cstring>

#include "extmon_msg.h"

extern char** environ;

namespace {

int connectTo(const std::string& path, int* err) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *err = errno;
        return -2;
    }
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        close(s);
        *err = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        *err = errno;
        close(s);
        return -1;
    }
    return s;
}

// Writes text as path, whole (see qzwholefile.h).
bool writeAside(const std::string& path, const std::string& text, mode_t mode, int* err) {
    if (QZreplaceWholeText(path, text, mode)) return true;
    *err = errno;
    return false;
}

}  // namespace

std::string appProgramPath(const std::string& name) { return std::string(EXTMON_BIN_DIR) + "/OM" + name; }
std::string appLrfPath(const std::string& name) { return std::string(EXTMON_LRF_DIR) + "/OM" + name + ".lrf"; }
std::string appSocketPath(const std::string& name) {
    return std::string(EXTMON_SOCKET_DIR) + "/OM" + name + ".socket";
}

bool feederRunning(const std::string& name) {
    int err = 0;
    int s = connectTo(appSocketPath(name), &err);
    if (s < 0) return false;
    close(s);
    return true;
}

NotifyResult notifyFeeder(const std::string& name, std::string* msgs) {
    int err = 0;
    int s = connectTo(appSocketPath(name), &err);
    if (s == -2) {
        *msgs += omMsg(56, "Error from Unix stream socket call: %s\n", std::strerror(err));
        return NotifyResult::Failed;
    }
    if (s < 0) {
        if (err == ENOENT || err == ECONNREFUSED) return NotifyResult::NotRunning;
        *msgs += omMsg(58, "Cannot connect to unix stream socket: %s\n", std::strerror(err));
        return NotifyResult::Failed;
    }
    static const char kUpdate[] = "configfileupdate";
    // The feeder may be gone between connect and write: no SIGPIPE for it.
    bool sent = send(s, kUpdate, sizeof kUpdate - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kUpdate - 1);
    int e = errno;
    close(s);
    if (!sent) {
        *msgs += omMsg(59, "Error in sending message to OM%1$s program: %2$s\n", name.c_str(), std::strerror(e));
        return NotifyResult::Failed;
    }
    *msgs += omMsg(60, "Message sent to notify the OM%s program\n", name.c_str());
    return NotifyResult::Sent;
}

bool copyFeederProgram(const std::string& name, std::string* msgs) {
    const std::string from = std::string(EXTMON_BIN_DIR) + "/extmon";
    const std::string to = appProgramPath(name);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) {
        *msgs += omMsg(64, "Open file (%1$s) error: %2$s\n", from.c_str(), std::strerror(errno));
        if (in >= 0) close(in);
        return false;
    }
    std::string bytes;
    char buf[65536];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buf, static_cast<size_t>(n));
    int readErr = errno;
    close(in);
    if (n < 0) {
        *msgs += omMsg(64, "Open file (%1$s) error: %2$s\n", from.c_str(), std::strerror(readErr));
        return false;
    }
    int err = 0;
    if (!writeAside(to, bytes, st.st_mode & 07777 & ~(S_ISUID | S_ISGID), &err)) {
        *msgs += omMsg(85, "Write error on file (%1$s) : %2$s\n", to.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

bool writeLrf(const std::string& name, std::string* msgs) {
    const std::string path = appLrfPath(name);
    const std::string text = "OM" + name + ":" + appProgramPath(name) + ":\nQZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n";
    int err = 0;
    if (!writeAside(path, text, 0644, &err)) {
        *msgs += omMsg(85, "Write error on file (%1$s) : %2$s\n", path.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

int runInBackground(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

int runAndWait(const std::vector<std::string>& argv) {
    pid_t pid = runInBackground(argv);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandFailed(const std::vector<std::string>& argv, int status) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    if (status < 0) return omMsg(86, "Command (%s) could not be run or was killed\n", line.c_str());
    return omMsg(87, "Command (%1$s) ended with status %2$d\n", line.c_str(), status);
}

bool removeFile(const std::string& path, std::string* msgs) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    *msgs += omMsg(88, "Remove file (%1$s) error: %2$s\n", path.c_str(), std::strerror(errno));
    return false;
}
