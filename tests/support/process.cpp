/*
 * Starts programs for tests, feeds and collects their streams, waits for or kills them within a
 * time limit, and looks up running processes in /proc. startProgram and runProgram share one
 * fork-and-exec path, runScript goes through runProgram, and asMemberOf adds a change of ids to
 * inChild. The timed waits for an exit rest on waitExit, which hands out the raw wait status and
 * reaps the process, so a pid must not be waited for again once it gave one. The /proc lookups
 * show one moment, and a process may end between two of them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "qztest.h"

extern char** environ;

namespace qztest {

std::string binPath(const std::string& name) { return "/usr/QZ/bin/" + name; }

namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    // Entries apply in order: "-A" then "A=1" ends with A set, the other way round without it.
    for (const auto& add : extra) {
        if (!add.empty() && add[0] == '-') {
            // "-NAME": the program starts without NAME.
            const std::string name = add.substr(1) + "=";
            // The equals sign is part of the comparison, so "-HOME" removes HOME=/root but leaves
            // HOMEDIR=/x.
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const std::string& cur) { return cur.compare(0, name.size(), name) == 0; }),
                      env.end());
            continue;
        }
        auto eq = add.find('=');
        std::string name = add.substr(0, eq == std::string::npos ? add.size() : eq + 1);
        bool replaced = false;
        for (auto& cur : env) {
            if (cur.compare(0, name.size(), name) == 0) {
                cur = add;
                replaced = true;
            }
        }
        if (!replaced) env.push_back(add);
    }
    return env;
}

// The pointers lead into v's own strings, so v must outlive the result and stay unchanged. The
// null at the end is what execve needs to find the end of the list.
std::vector<char*> cStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Forks a child whose stdin/stdout/stderr are the given descriptors (-1: keep /dev/null
// for stdin, inherit for the others).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            int inFd, int outFd, int errFd) {
    // All memory is taken before the fork. In a test with several threads, the child could
    // otherwise wait forever on an allocator lock that another thread held at the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = mergedEnvironment(extraEnv);
    auto cargs = cStrings(args);
    auto cenv = cStrings(env);
    pid_t pid = fork();
    if (pid != 0) return pid;
    int devnull = open("/dev/null", O_RDWR);
    // dup2 clears close-on-exec on the copy, so 0, 1 and 2 outlive execve while the pipe ends they
    // came from are closed by it.
    dup2(inFd >= 0 ? inFd : devnull, 0);
    if (outFd >= 0) dup2(outFd, 1);
    if (errFd >= 0) dup2(errFd, 2);
    // There is no search of PATH, so argv[0] must be a path to the program.
    execve(cargs[0], cargs.data(), cenv.data());
    // Reached only when execve failed; the caller sees exit code 127. _exit leaves the test's exit
    // handlers and its copied output buffers alone.
    _exit(127);
}

}  // namespace

pid_t startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    return spawn(argv, extraEnv, -1, -1, -1);
}

// Returns the raw wait status, or -1 both when time runs out and when pid cannot be waited for.
// The first look comes before the time check, so a limit of 0 still collects a process that has
// ended.
int waitExit(pid_t pid, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int stopProgram(pid_t pid, int sig, int graceMs) {
    // kill takes 0 and negative numbers as process groups or every process, so a pid left over
    // from a failed start must not get that far.
    if (pid <= 0) return -1;
    kill(pid, sig);
    int status = waitExit(pid, graceMs);
    if (status != -1) return status;
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait needs no time limit.
    waitpid(pid, &status, 0);
    return status;
}

bool waitForLockWaiter(pid_t pid, int timeoutMs) {
    // A blocked request is listed under the lock it waits for, marked "->".
    const std::string mark = " " + std::to_string(pid) + " ";
    return eventually(
        [&] {
            std::istringstream in(readFile("/proc/locks"));
            std::string line;
            // Both marks must be on the same line. The spaces round the pid keep 12 from matching
            // 123 or 412.
            while (std::getline(in, line))
                if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
            return false;
        },
        timeoutMs);
}

int RunResult::exitCode() const {
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& input,
                     const std::vector<std::string>& extraEnv, int timeoutMs) {
    RunResult res;
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec matters most for the write end of the input: a child holding it would never
    // see its own input end.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        return res;
    pid_t pid = spawn(argv, extraEnv, inPipe[0], outPipe[1], errPipe[1]);
    // The child has its copies. An output write end left open here would keep the reads below from
    // ever reaching the end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        return res;
    }
    // A program that ends without reading its input then makes write fail instead of killing the
    // test. The setting stays for the rest of the process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = inPipe[1];
    // With nothing to send, the program finds the end of its input at once.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int outFd = outPipe[0], errFd = errPipe[0];
    bool killed = false;
    // Goes on until both outputs are closed, which may come before the program's exit; input not
    // yet sent by then is dropped.
    while (outFd >= 0 || errFd >= 0) {
        struct pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // Closing after the last byte tells the program its input is complete. A failed
                // write ends the sending too, but not the reading.
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& dst = fds[i].fd == outFd ? res.out : res.err;
            if (r > 0) {
                dst.append(buf, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                // End of file or a real error finishes this stream only; the other is read on.
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    int status = 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now()).count();
    // A program may close its outputs and run on, so it gets the time that is left and a second
    // more: 300 ms left makes 1300. After the kill a second is enough.
    status = waitExit(pid, killed ? 1000 : static_cast<int>(left > 0 ? left : 0) + 1000);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        killed = true;
    }
    // Running out of time gives -1, while out and err keep what was read until then.
    res.status = killed ? -1 : status;
    return res;
}

bool processAlive(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may itself hold spaces and parentheses, as in "12 (a) b) S 1", so
    // only the last one marks its end. The state letter is two bytes on; a zombie (Z) counts as
    // not alive.
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

std::string executableOf(pid_t pid) {
    char exe[4096];
    // readlink adds no null at the end, so the string is built from the length it returns.
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
}

std::string commandLineOf(pid_t pid) {
    // Through readFile's plain read(2): a stream reading a process that ends
    // meanwhile throws ESRCH out of its iterator.
    std::string all = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    while (!all.empty() && all.back() == '\0') all.pop_back();
    // The arguments are divided by nulls. With those at the end gone, "ls\0-l\0" becomes "ls -l"
    // with no space after it.
    for (char& c : all)
        if (c == '\0') c = ' ';
    return all;
}

std::vector<pid_t> processesRunning(const std::function<bool(const std::string& program)>& wanted) {
    std::vector<pid_t> found;
    DIR* d = opendir("/proc");
    if (d == nullptr) return found;
    while (dirent* e = readdir(d)) {
        // Entries that begin with a digit are processes; the rest of /proc is passed over.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        const std::string program = executableOf(pid);
        // A process whose executable cannot be read, as with kernel threads, is left out before
        // wanted is asked.
        if (!program.empty() && wanted(program) && processAlive(pid)) found.push_back(pid);
    }
    closedir(d);
    return found;
}

pid_t parentOf(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 4 > stat.size()) return 0;
    // In ") S 1" the parent's number starts four bytes after the parenthesis, and atoi stops at
    // the space behind it.
    return static_cast<pid_t>(std::atoi(stat.c_str() + paren + 4));
}

// Leaves out a match whose parent matches too, such as a daemon's forked workers: of 100, its
// child 101 and that one's child 102, only 100 is returned.
std::vector<pid_t> programsRunning(const std::function<bool(const std::string& program)>& wanted) {
    const std::vector<pid_t> all = processesRunning(wanted);
    std::vector<pid_t> programs;
    for (pid_t pid : all)
        if (std::find(all.begin(), all.end(), parentOf(pid)) == all.end()) programs.push_back(pid);
    return programs;
}

RunResult runScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnv, int timeoutMs) {
    // The output goes to a file, so a process the script leaves running does not hold runProgram's
    // pipes open. For "/x/run.sh" it is /tmp/run.sh.out; a name without a slash is used whole, as
    // npos + 1 is 0.
    const std::string out = "/tmp/" + script.substr(script.rfind('/') + 1) + ".out";
    std::string cmd = "exec /bin/sh \"$0\"";
    for (size_t i = 0; i < args.size(); ++i) cmd += " \"$" + std::to_string(i + 1) + "\"";
    cmd += " >" + out + " 2>&1 </dev/null";
    std::vector<std::string> argv = {"/bin/sh", "-c", cmd, script};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = runProgram(argv, "", extraEnv, timeoutMs);
    r.out = readFile(out);
    return r;
}

int inChild(const std::function<int()>& f) {
    // Text still in the buffers would be copied into the child and could come out twice.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    // _exit skips the test's exit handlers, and also the final flush: what f prints through stdio
    // is lost unless f flushes it.
    if (pid == 0) _exit(f());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// 10 also stands for a failed change of ids, so f should keep to other values. The groups are set
// first, while the process still has the right to do so.
int asMemberOf(unsigned gid, const std::function<int()>& f) {
    return inChild([&] {
        const gid_t groups[] = {static_cast<gid_t>(gid)};
        const uid_t nobody = 65534;
        if (setgroups(1, groups) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            return 10;
        return f();
    });
}

}  // namespace qztest
