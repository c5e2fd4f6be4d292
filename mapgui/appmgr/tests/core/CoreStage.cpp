/*
 * Gives each test a manager with an Xt loop to run it, and lets the test act as the far end of a
 * connection. SetUp clears the log and the fakes, ties the faked interest and event calls to
 * functions here, and then builds the child table, the timer list and the manager; TearDown ends
 * leftover children before it frees the records behind them. Time passes only while a test pumps
 * app_c, so waiting and reading both go through pumpUntil. Commands and applications made here are
 * noted in shared lists, from which TearDown frees them.
 */
#include "CoreStage.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"

extern "C" int QZuLogS(int, unsigned int cls, const char*, int, int, const char* fmt, ...) {
    char buf[8192];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string line = std::to_string(cls) + " " + buf;
    corestage::logged().push_back(line);
    // A forked child adds to its own copy of the list, which the parent cannot see; the descriptor
    // is how such lines get back.
    if (corestage::logCopyFd >= 0) {
        line = "log " + line + "\n";
        ssize_t r = write(corestage::logCopyFd, line.data(), line.size());
        (void)r;
    }
    return 1;
}

namespace corestage {

int logCopyFd = -1;

namespace {

// The flag is a bool on the caller's stack, so a time-out that has not fired must be removed
// before that bool goes.
void tick(XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }

}  // namespace

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

bool loggedContains(const std::string& part) {
    for (const std::string& l : logged())
        if (l.find(part) != std::string::npos) return true;
    return false;
}


bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        bool fired = false;
        // XtAppProcessEvent blocks until something happens; the 20 ms time-out bounds that, so
        // done() is asked again even when no input arrives.
        XtIntervalId id = XtAppAddTimeOut(app_c, 20, tick, &fired);
        XtAppProcessEvent(app_c, XtIMTimer | XtIMAlternateInput);
        // Other input woke the loop and the time-out is still pending; left there, it would later
        // write to a dead bool.
        if (!fired) XtRemoveTimeOut(id);
    }
    return true;
}

void pumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The extra second lets the condition end the loop, not the time-out.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}

namespace {
std::vector<App*>& madeApps() {
    static std::vector<App*> v;
    return v;
}
std::vector<Command*>& madeCommands() {
    static std::vector<Command*> v;
    return v;
}
}  // namespace

App* makeApp(const char* name) {
    App* app = new App;
    madeApps().push_back(app);
    app->name_ = strdup(name);
    if (AppManager::appmgr && AppManager::appmgr->apps) AppManager::appmgr->apps->add(app);
    return app;
}

// A null app leaves appName unset and ties the command to no application, as an action's command
// needs.
Command* makeCommand(App* app, const char* commandLine, int flags) {
    auto* c = new Command;
    madeCommands().push_back(c);
    c->commandLine = strdup(commandLine);
    c->flags = flags;
    // The command keeps its own copy, as the registration gives it one.
    c->appName = app ? strdup(app->name_) : nullptr;
    if (app) app->command_ = c;
    return c;
}

void Stage::SetUp() {
    if (!app_c) {
        XtToolkitInitialize();
        app_c = XtCreateApplicationContext();
    }
    logged().clear();
    qzfake::clear();
    qzfake::onCall<void, int>("App::addEventInterest", [](const void* self, int kind) {
        auto* a = const_cast<App*>(static_cast<const App*>(self));
        if (kind >= 1 && kind <= 40) ++a->eventInterest_[kind];
    });
    qzfake::onCall<void, int>("App::removeEventInterest", [](const void* self, int kind) {
        auto* a = const_cast<App*>(static_cast<const App*>(self));
        // A remove without an add leaves the counter at 0 and does not take it below.
        if (kind >= 1 && kind <= 40 && a->eventInterest_[kind] > 0) --a->eventInterest_[kind];
    });
    // One step of the program's loop; a short tick keeps it from sleeping
    // while another thread of the test changes what it waits for.
    qzfake::onCall<void>("ProcessNextEvent", [](const void*) {
        bool fired = false;
        XtIntervalId id = XtAppAddTimeOut(app_c, 20, tick, &fired);
        XtAppProcessEvent(app_c, XtIMTimer | XtIMAlternateInput);
        if (!fired) XtRemoveTimeOut(id);
    });
    initChildTable();
    timers = new XTimer(app_c);
    manager = new AppManager;
}

void Stage::TearDown() {
    // Whatever is still running is ended and reaped, and every record goes.
    signal(SIGCHLD, SIG_DFL);
    // Collected first, so that no instance is deleted while the hash holding it is being walked.
    std::vector<CmdInstance*> left;
    for (Command* c : madeCommands()) {
        if (!c->instances) continue;
        for (_HashIter it(c->instances); _HashItem* e = it(); ++it) left.push_back(static_cast<CmdInstance*>(e->data()));
    }
    for (CmdInstance* i : left) {
        // The pid must be positive: kill with 0 or -1 would signal a whole group of processes, the
        // test among them.
        if (i->pid > 0 && kill(static_cast<pid_t>(i->pid), SIGKILL) == 0) waitpid(static_cast<pid_t>(i->pid), nullptr, 0);
        delete i;
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    for (Command* c : madeCommands()) {
        free(c->commandLine);
        c->commandLine = nullptr;
        delete c;
    }
    madeCommands().clear();
    for (App* a : madeApps()) {
        free(a->name_);
        delete a->actions_;
        delete a;
    }
    madeApps().clear();
    delete manager;
    manager = nullptr;
    delete timers;
    timers = nullptr;
}

bool Peer::connect() {
    const char* loc = getenv("QZwSessionLoc");
    if (!loc) return false;
    return channel.call("127.0.0.1", atoi(loc)) != 0;
}

bool Peer::init(int pid, const char* key) {
    _APiMsg m(2);
    m.setParameter(pid);
    m.setParameter(key);
    return send(m);
}

bool Peer::send(_APiMsg& msg) { return msg.send(&channel) >= 0; }

std::unique_ptr<_APiMsg> Peer::next(int timeoutMs) {
    // Asking with a wait of 0 leaves the waiting to the Xt loop, which must run for the server's
    // side to answer. A lost connection ends the wait early.
    if (!pumpUntil([&] { return channel.id() < 0 || channel.waitForData(0); }, timeoutMs)) return nullptr;
    auto m = std::make_unique<_APiMsg>();
    if (channel.id() < 0 || m->receive(&channel) < 0) return nullptr;
    return m;
}

bool Peer::closedByServer(int timeoutMs) {
    return pumpUntil(
        [&] {
            if (channel.id() < 0) return true;
            if (!channel.waitForData(0)) return false;
            // The peek takes nothing, so a message stays for next(). While unread data is waiting
            // recv gives 1, and the end shows only after that data was read.
            char c;
            // Data or the end: only the end counts here.
            return recv(channel.id(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        },
        timeoutMs);
}

bool Peer::silentFor(int ms) {
    return !pumpUntil([&] { return channel.id() < 0 || channel.waitForData(0); }, ms);
}

std::string channelBytes(_BaseMsg& msg) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    std::string out;
    // A message of many frames fills the socket: the other end reads meanwhile.
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = recv(fds[1], buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    });
    {
        _MsgChannel writer(new _phoneline(fds[0]));
        msg.send(&writer);
    }  // closes its end: the reader sees the end
    // Joined after the writer's scope, since recv gives 0 only once the other end is closed, and
    // before out is used.
    reader.join();
    close(fds[1]);
    return out;
}

bool sendRaw(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part: after 5 of 12 bytes the next starts at byte 5. MSG_NOSIGNAL
        // turns a closed peer into a false result instead of a SIGPIPE that ends the test.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

CmdInstance* startSleeper(Command* command) {
    return AppManager::appmgr->startCommand(command, nullptr, nullptr, nullptr, nullptr,
                                            reinterpret_cast<Widget>(-1));
}

}  // namespace corestage
