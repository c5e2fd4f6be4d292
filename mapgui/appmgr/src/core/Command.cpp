// A registered command: its start as a child process, its instance table
// and the check of the daemons it needs; the commands of one application.
#include "appmgr/Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CoreInternal.h"
#include "appmgr/ActionEnv.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "dialogs/MessageBoxes.h"
#include "passed_sockets.h"
#include "qzcat.h"
#include "qztext.h"
#include "qztl.h"
#include "qzutil.h"
#include "qzwmsgchannel.h"
#include "registration/AppInfo.h"
#include "registration/XTimer.h"

namespace {

const char* const kDependFile = "/usr/QZ/conf/ZRappdepend.conf";
const char* const kStatusProgram = "/usr/QZ/service/zrstat";
const char* const kRegisteredFile = "/usr/QZ/conf/qzsuf";
const size_t kLineLimit = 4095;
const size_t kMaxDaemons = 1024;
const size_t kMaxStatusOutput = 1 << 20;

const void* pidKey(int pid) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<unsigned int>(pid))); }

// Every descriptor from `from` up, without touching the heap (after fork).
void closeFrom(int from) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, unsigned(from), ~0u, 0u) == 0) return;
#endif
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0) max = 1024;
    for (long fd = from; fd < max; ++fd) close(static_cast<int>(fd));
}
void closeFrom3() { closeFrom(3); }

// What the process manager passed the map daemon, in its order.
constexpr int kMaxHeldSockets = 64;
int heldSockets[kMaxHeldSockets];
int heldCount = 0;

// The one program they are for: the Java clients' server, whose port the
// manager holds for the map daemon. Any other application (and whatever it
// runs in turn) could take root's clients' connections off the listener, so
// only a command line that is this program and plain words gets them: no
// pipe, list or substitution of the shell that would run something else
// beside it with them.
constexpr char kHeldSocketsProgram[] = "/usr/QZ/bin/JQZwServer";

}  // namespace

bool Command::takesHeldSockets(const char* commandLine) {
    if (!commandLine) return false;
    while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
    const size_t n = sizeof kHeldSocketsProgram - 1;
    if (strncmp(commandLine, kHeldSocketsProgram, n) != 0) return false;
    const char* rest = commandLine + n;
    if (*rest != '\0' && *rest != ' ' && *rest != '\t') return false;
    for (; *rest; ++rest) {
        const unsigned char c = static_cast<unsigned char>(*rest);
        if (!isalnum(c) && !strchr(" \t-_./=:,+", c)) return false;
    }
    return true;
}

namespace {

// Lines of a file, each cut to the line limit; false when it cannot be opened.
bool readLines(const char* path, std::vector<std::string>& lines) {
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, f)) >= 0) {
        std::string l(buf, static_cast<size_t>(n));
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.size() > kLineLimit) l.resize(kLineLimit);
        lines.push_back(l);
    }
    free(buf);
    fclose(f);
    return true;
}

std::vector<std::string> words(const std::string& s, const char* separators) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find_first_not_of(separators, i);
        if (j == std::string::npos) break;
        size_t k = s.find_first_of(separators, j);
        if (k == std::string::npos) k = s.size();
        out.push_back(s.substr(j, k - j));
        i = k;
    }
    return out;
}

// The status program's output, read through a pipe from a child run without
// a shell; SIGCHLD stays blocked until that child is reaped here, so the
// program's own reaping never takes its status. False when it cannot run.
bool runStatusProgram(std::string& output) {
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) dup2(devnull, 0);
        closeFrom3();
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execl(kStatusProgram, "zrstat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The program waits here with its windows frozen: a status program that
    // neither ends nor closes its output is given up after a while.
    const int limitMs = AppManager::appmgr ? AppManager::appmgr->statusProgramLimitMs : 20000;
    const long long deadline = appcore::monotonicMs() + limitMs;
    bool late = false;
    char buf[4096];
    for (;;) {
        const long long left = deadline - appcore::monotonicMs();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < kMaxStatusOutput) output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (late) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (late) {
        QZuLogS(80, 1, "qzw", 6, 0, "%s did not answer within %d ms.", kStatusProgram, limitMs);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

void showStartFailure(const char* appName, int error) {
    const char* format =
        _qzwMsg(6, 3, "Cannot start command for application \"%s\".\nReason: %s\n");
    std::string text;
    int n = snprintf(nullptr, 0, format, appName ? appName : "", strerror(error));
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        snprintf(&text[0], text.size(), format, appName ? appName : "", strerror(error));
        text.resize(static_cast<size_t>(n));
    }
    showErrorDialog(text.c_str(), nullptr);
}

// 0 when the child can move each of the held sockets above 3 + passing, as
// the start does; else the reason it could not.
int roomForHeldSockets(int passing) {
    int moved[kMaxHeldSockets];
    int error = 0, n = 0;
    for (; n < passing && error == 0; ++n)
        if ((moved[n] = fcntl(heldSockets[n], F_DUPFD_CLOEXEC, 3 + passing)) < 0) error = errno;
    for (int i = 0; i < n; ++i)
        if (moved[i] >= 0) close(moved[i]);
    return error;
}

void freeArgv(char** argv) {
    if (!argv) return;
    for (char** p = argv; *p; ++p) free(*p);
    free(argv);
}

}  // namespace

Command::Command() {}

Command::Command(const Command& other) : flags(other.flags) {
    if (other.commandLine) commandLine = strdup(other.commandLine);
}

Command::~Command() {
    // A registration read again may drop the command while a restart of it
    // waits.
    if (restartTimer && XTimer::xtimer) XTimer::xtimer->remove(restartTimer);
    restartTimer = nullptr;
    appcore::forgetWatched(this);
    free(commandLine);
    free(appName);
    delete instances;
}

void Command::keepManagersSockets() {
    for (int fd : takePassedSockets()) keepHeldSocket(fd);
}

void Command::keepHeldSocket(int fd) {
    if (fd >= 0 && heldCount < kMaxHeldSockets) heldSockets[heldCount++] = fd;
}

int Command::heldSocketCount() { return heldCount; }

CmdInstance* Command::start(const QZwObjectIdList* selection, const char* menuItem, const char* actionId,
                            QZwFieldBindList* nameFields) {
    auto* inst = new (std::nothrow) CmdInstance(0, this);
    if (!inst) return nullptr;
    appcore::beginStartEnvironment();
    if (selection) setSelectionEnv(selection, nameFields);
    if (menuItem) setMenuItemEnv(menuItem);
    if (actionId)
        setActionIdEnv(actionId);
    else
        clearActionIdEnv();
    setAPiIdEnv(0);
    char** argv = shellArgv(commandLine ? commandLine : "");
    inst->sessionKey = appcore::newSessionKey();
    std::vector<std::string> extra = {std::string(appcore::sessionKeyVariable) + "=" + inst->sessionKey};
    // The map's own hold of the server's port is tried for each server it
    // starts until it is had.
    if (takesHeldSockets(commandLine)) holdJavaServersPortNow();
    const int passing = takesHeldSockets(commandLine) ? heldCount : 0;
    if (passing > 0) extra.push_back("QZSPMD_SOCKETS=" + std::to_string(passing));
    std::vector<std::string> envText = appcore::startEnvironment(extra);
    // The child writes its own pid into this slot: no allocation after fork.
    char apiId[32] = "_QZwAPiId=0000000000";
    std::vector<char*> envp;
    for (std::string& e : envText)
        if (e.compare(0, 10, "_QZwAPiId=") != 0) envp.push_back(&e[0]);
    envp.push_back(apiId);
    envp.push_back(nullptr);
    if (!argv) {
        delete inst;
        return nullptr;
    }
    // The held sockets are moved above their places in the child; where the
    // descriptor limit leaves no room there, the child would start with the
    // program's own descriptors in those places. The start fails here, with
    // the reason, before anything runs.
    if (int error = roomForHeldSockets(passing); error != 0) {
        QZuLogS(80, 1, "qzw", 6, 0, "%s: the held sockets cannot be handed to \"%s\": %s",
                appName ? appName : "", commandLine ? commandLine : "", strerror(error));
        freeArgv(argv);
        showStartFailure(appName, error);
        delete inst;
        return nullptr;
    }
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        freeArgv(argv);
        showStartFailure(appName, error);
        delete inst;
        return nullptr;
    }
    if (pid == 0) {
        char digits[16];
        int n = 0;
        for (unsigned long v = static_cast<unsigned long>(getpid()); v && n < 15; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        char* p = apiId + 10;
        while (n > 0) *p++ = digits[--n];
        *p = '\0';
        setsid();
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The held sockets become 3, 4, ... (each copied above those places
        // first, so that none is overwritten before it is moved).
        int moved[kMaxHeldSockets];
        for (int i = 0; i < passing; ++i) {
            moved[i] = fcntl(heldSockets[i], F_DUPFD, 3 + passing);
            // Room taken since the look above: the program does not run
            // with what would be left in the held sockets' places.
            if (moved[i] < 0) {
                static const char said[] = "qzw: no descriptor left to hand the held sockets on; not started\n";
                if (write(2, said, sizeof said - 1) < 0) {
                }
                _exit(126);
            }
        }
        for (int i = 0; i < passing; ++i) dup2(moved[i], 3 + i);
        closeFrom(3 + passing);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    freeArgv(argv);
    inst->pid = static_cast<unsigned int>(pid);
    inst->channel = new (std::nothrow) _MsgChannel;
    inst->appInfo = new (std::nothrow) AppInfo;
    if (!inst->channel || !inst->appInfo) {
        delete inst;
        return nullptr;
    }
    inst->appInfo->application = AppManager::appmgr ? AppManager::appmgr->findApp(appName) : nullptr;
    inst->appInfo->instance = inst;
    if (!instances) instances = new (std::nothrow) CmdInstanceList;
    if (!instances) {
        delete inst;
        return nullptr;
    }
    instances->add(inst);
    _HashItem* e = instances->find(pidKey(pid));
    if (!e || e->data() != inst) {
        delete inst;
        return nullptr;
    }
    return inst;
}

bool Command::isRunning() {
    SigClean(nullptr);
    return instances && instances->size() > 0;
}

int Command::checkDaemons() {
    if (!commandLine) return daemonsUnknown;
    const char* slash = strrchr(commandLine, '/');
    std::string tail = slash ? slash + 1 : commandLine;
    std::vector<std::string> lines;
    if (!readLines(kDependFile, lines)) return daemonsReady;
    std::vector<std::string> required;
    for (const std::string& l : lines) {
        size_t colon = l.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        if (tail.find(l.substr(0, colon)) == std::string::npos) continue;
        for (const std::string& w : words(l.substr(colon + 1), " \t,\r"))
            if (required.size() < kMaxDaemons) required.push_back(w);
    }
    struct stat st;
    if (required.empty() || stat(kStatusProgram, &st) != 0) return daemonsReady;
    std::vector<bool> listed(required.size(), false);
    std::string output;
    if (runStatusProgram(output)) {
        for (const std::string& l : words(output, "\n")) {
            std::vector<std::string> w = words(l, " \t\r");
            if (w.empty()) continue;
            for (size_t i = 0; i < required.size(); ++i) {
                if (required[i] != w[0]) continue;
                if (w.size() > 1 && w[1].find("--") != std::string::npos) return daemonNotRunning;
                listed[i] = true;
            }
        }
    }
    bool allListed = true;
    for (bool b : listed) allListed = allListed && b;
    if (allListed) return daemonsReady;
    std::vector<std::string> suf;
    if (!readLines(kRegisteredFile, suf)) return daemonsUnknown;
    std::vector<std::string> registered;
    for (const std::string& l : suf) {
        size_t c1 = l.find(':');
        if (c1 == std::string::npos || l.compare(0, c1, "0") != 0) continue;
        size_t c2 = l.find(':', c1 + 1);
        registered.push_back(l.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
    }
    for (size_t i = 0; i < required.size(); ++i) {
        if (listed[i]) continue;
        bool found = false;
        for (const std::string& r : registered) found = found || r == required[i];
        if (!found) return daemonNotRegistered;
    }
    return daemonsReady;
}

void Command::removeInstance(int pid) {
    if (!instances) return;
    instances->_Hash::remove(pidKey(pid));
}

CommandList::CommandList() : _Hash(50, 3, 3, 0.333f) {}

CommandList::~CommandList() {}

unsigned long CommandList::hash(const void* key) {
    const auto* c = static_cast<const Command*>(key);
    return _QZhash(c && c->commandLine ? c->commandLine : "");
}

int CommandList::keyCmp(const void* tabKey, const void* searchKey) {
    const auto* a = static_cast<const Command*>(tabKey);
    const auto* b = static_cast<const Command*>(searchKey);
    int r = strcmp_new(a->commandLine, b->commandLine);
    return r != 0 ? r : a->flags - b->flags;
}

Command* CommandList::find(Command* command) {
    if (!command) return nullptr;
    _HashItem* e = _Hash::find(command);
    return e ? static_cast<Command*>(e->data()) : nullptr;
}

void CommandList::add(Command* command) {
    if (command) insert(command, command);
}

void CommandList::remove(Command* command) {
    if (command && find(command) == command) _Hash::remove(command);
}
