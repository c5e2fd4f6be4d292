/*
 * Runs a test application as a child process, sending it commands as lines on its standard input
 * and collecting its standard output as a log of lines. After start() the log is read by an Xt
 * input callback, if attach() has supplied an application context, and also by the accessors,
 * which fetch what has arrived before they answer. A "ready" line in the log supplies the window
 * and process id. stop(), which the destructor runs too, asks the child to quit, kills it after a
 * grace period and closes the pipes.
 */
#include "ApplPeer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

// How long stop() lets the application end by itself before killing it.
constexpr int kQuitGraceMs = 3000;

// An exit code is kept, and death by a signal becomes 128 plus its number, so SIGKILL (9) gives
// 137. Neither is negative, which leaves -1 for "not known yet".
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ApplPeer::ApplPeer(const std::string& display) : display_(display) {}

ApplPeer::~ApplPeer() { stop(); }

void ApplPeer::attach(XtAppContext app, const std::string& display) {
    // The old watch is removed before app_ changes; a running child is watched again at once,
    // while the new display counts from the next start().
    unwatch();
    app_ = app;
    display_ = display;
    watch();
}

void ApplPeer::watch() {
    // Needs a context and an open log, and input_ prevents a second registration.
    if (!app_ || fromChild_ < 0 || input_ || ended_) return;
    input_ = XtAppAddInput(app_, fromChild_, reinterpret_cast<XtPointer>(XtInputReadMask), logReady, this);
}

void ApplPeer::unwatch() {
    if (input_) XtRemoveInput(input_);
    input_ = 0;
}

void ApplPeer::logReady(XtPointer self, int*, XtInputId*) { static_cast<ApplPeer*>(self)->readAvailable(); }

bool ApplPeer::start(const std::vector<std::string>& args, std::string* why) {
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (child_ > 0 && exitStatus() < 0) return fail("the application is still running");
    stop();  // the pipes of an earlier run
    std::string display = display_;
    if (display.empty() && getenv("DISPLAY")) display = getenv("DISPLAY");
    if (display.empty()) return fail("no display: give the test's display to the peer");

    // All four ends close at exec; dup2 clears that flag on its copies, so the child keeps just 0
    // and 1.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + strerror(errno));
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return fail(std::string("pipe: ") + strerror(errno));
    }
    // Everything the child needs is prepared before the fork: the child of a
    // program under the sanitizers should only exec.
    std::vector<std::string> env;
    // An inherited DISPLAY is left out, so the one added below is the only one.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    // These pointers lead into env's strings, so env must not change before the exec.
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<std::string> argvText{QZW_TEST_APPL};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return fail(std::string("fork: ") + strerror(errno));
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; _exit skips the exit handlers copied from the parent,
        // and exitStatus() then reports 127.
        _exit(127);
    }
    // If the parent kept the log's write end open, its read would never see the end of the log.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    // Lets readAvailable() drain the pipe and return instead of blocking for more.
    fcntl(fromChild_, F_SETFL, fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
    child_ = pid;
    ended_ = false;
    watch();
    status_ = -1;
    partial_.clear();
    lines_.clear();
    window_ = 0;
    pid_ = 0;
    return true;
}

void ApplPeer::command(const std::string& line) {
    if (toChild_ < 0) return;
    std::string text = line + "\n";
    // A command is short; the pipe takes it whole unless the child is gone,
    // and then SIGPIPE must not end the test.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(toChild_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    sigaction(SIGPIPE, &old, nullptr);
}

void ApplPeer::readAvailable() {
    if (fromChild_ < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fromChild_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // End of the log: a closed pipe stays readable, so stop watching.
            ended_ = true;
            unwatch();
            reapAfterEnd();
        }
        if (n <= 0) break;
        partial_.append(buf, static_cast<size_t>(n));
    }
    size_t nl;
    // Only complete lines move on: "one\ntwo\nre" yields two lines, and "re" waits in partial_ for
    // its rest.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    parseReady();
}

void ApplPeer::parseReady() {
    // The first ready line with a nonzero window counts; later ones are ignored.
    if (window_ != 0) return;
    for (const auto& l : lines_) {
        unsigned long w = 0;
        int p = 0;
        if (sscanf(l.c_str(), "ready window=%lu pid=%d", &w, &p) == 2) {
            window_ = w;
            pid_ = p;
            return;
        }
    }
}

bool ApplPeer::hasLine(const std::string& prefix) {
    readAvailable();
    for (const auto& l : lines_)
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string ApplPeer::line(const std::string& prefix) {
    readAvailable();
    for (const auto& l : lines_)
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

std::vector<std::string> ApplPeer::lines() {
    readAvailable();
    return lines_;
}

Window ApplPeer::window() {
    readAvailable();
    return window_;
}

int ApplPeer::pid() {
    readAvailable();
    return pid_;
}

// The log ends when the application exits; its status follows at once, and
// nothing would wake the test's loop for it later.
void ApplPeer::reapAfterEnd() {
    for (int waited = 0; waited < kQuitGraceMs && exitStatus() < 0; waited += 5) poll(nullptr, 0, 5);
}

int ApplPeer::exitStatus() {
    // A child can be reaped only once, so its status is kept and answered from here afterwards.
    if (status_ >= 0 || child_ <= 0) return status_;
    int status = 0;
    pid_t r = waitpid(child_, &status, WNOHANG);
    if (r == child_) status_ = decodeStatus(status);
    return status_;
}

void ApplPeer::stop() {
    if (child_ <= 0) return;
    if (exitStatus() < 0) {
        command("quit");
        for (int waited = 0; waited < kQuitGraceMs && exitStatus() < 0; waited += 20) poll(nullptr, 0, 20);
        if (exitStatus() < 0) {
            // SIGKILL cannot be caught or ignored, so the wait may block.
            kill(child_, SIGKILL);
            int status = 0;
            if (waitpid(child_, &status, 0) == child_) status_ = decodeStatus(status);
        }
    }
    // Fetches the last output before the pipe is closed; the lines stay available after stop().
    readAvailable();
    unwatch();
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    toChild_ = fromChild_ = -1;
}
