// The application manager: its tables, the listening channel and the
// acceptance of connections, critical sections, and the map-close
// acknowledgements of the connections.
#include "appmgr/AppManager.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "CoreInternal.h"
#include "InputBuffer.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Dispatcher.h"
#include "appmgr/Rules.h"
#include "qzhost.h"
#include "qztl.h"
#include "qzwmsgchannel.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/XTimer.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "widgets/Dialogs.h"

AppManager* AppManager::appmgr = nullptr;
AppManager*& appmgr = AppManager::appmgr;
int AppManager::in_critical = 0;
sigset_t AppManager::critical_oset;

namespace {

Action* searchAction(AppManager* m, App* app, const char* name, std::vector<App*>& seen) {
    if (!app) return nullptr;
    for (App* s : seen)
        if (s == app) return nullptr;  // a cycle of parent names
    seen.push_back(app);
    if (Action* a = app->findAction(name)) return a;
    const char* parent = app->parentName();
    if (parent && *parent) {
        if (Action* a = searchAction(m, m->findApp(parent), name, seen)) return a;
    }
    if (!m->apps || !app->name()) return nullptr;
    AppListIter it(m->apps);
    for (App* child = it++; child; child = it++) {
        if (child->parentName() && strcmp(child->parentName(), app->name()) == 0) {
            if (Action* a = child->findAction(name)) return a;
        }
    }
    return nullptr;
}

template <class F>
void forEachCloseInterested(AppManager* m, F f) {
    if (!m->instances) return;
    m->enterCritical(0);
    for (_HashIter it(m->instances); _HashItem* e = it(); ++it) {
        auto* inst = static_cast<CmdInstance*>(e->data());
        if (inst && inst->appInfo && inst->interest(4) > 0) f(inst->appInfo);
    }
    m->leaveCritical(0);
}

// Outside requests the end of a lost connection waits for the loop, so that
// whoever was sending on it (an event sender walking the instances) finds
// its records whole.
void lostTimeout(XtPointer clientData, XtIntervalId*) {
    auto* inst = static_cast<CmdInstance*>(clientData);
    inst->lostTimer = 0;
    AppManager* m = AppManager::appmgr;
    if (m) m->enterCritical(0);
    inst->disconnect();
    if (appcore::isFinished(inst)) delete inst;
    if (m) m->leaveCritical(0);
}

void connectionLost(void* data) {
    auto* inst = static_cast<CmdInstance*>(data);
    for (_MsgChannel* c : {inst->channel, inst->retiredChannel})
        if (c && c->id() < 0) appcore::dropOutput(c);
    if (inst->serving) return;  // the request's own end handles it
    if (inst->inputId) XtRemoveInput(inst->inputId);
    inst->inputId = 0;
    if (!inst->lostTimer && app_c) inst->lostTimer = XtAppAddTimeOut(app_c, 0, lostTimeout, inst);
}

}  // namespace

AppManager::AppManager() {
    if (appmgr) return;
    appmgr = this;
    rules = new (std::nothrow) RuleTab;
    if (!rules) return;
    instances = new (std::nothrow) CmdInstanceList;
    if (!instances) return;
    apps = new (std::nothrow) AppList;
    if (!apps) return;
    commands = new (std::nothrow) CommandList;
    installSignalHandlers();
    flags |= appmgrRunning;
}

// The program never ends its manager; a test that makes several releases
// the tables of each.
AppManager::~AppManager() {
    if (appmgr != this) return;
    appmgr = nullptr;
    if (listenerInput) XtRemoveInput(listenerInput);
    appcore::dropWaitingConnections();
    delete listener;
    delete instances;
    delete apps;
    delete rules;
    delete commands;
}

AppList* AppManager::appList() { return apps; }

RuleTab* AppManager::ruleTable() { return rules; }

App* AppManager::findApp(const char* name) {
    if (!name || !*name || !apps) return nullptr;
    return apps->find(name);
}

Action* AppManager::findAction(const char* appName, const char* actionName) {
    return findAction(findApp(appName), actionName);
}

Action* AppManager::findAction(App* app, const char* actionName) {
    if (!app || !actionName || !*actionName) return nullptr;
    std::vector<App*> seen;
    return searchAction(this, app, actionName, seen);
}

int AppManager::countInterestedApps(int kind) {
    if (!apps) return 0;
    int n = 0;
    AppListIter it(apps);
    for (App* a = it++; a; a = it++)
        if (a->eventInterest(kind) != 0) ++n;
    return n;
}

void AppManager::setMainWindow(MainWindow* window) { mainWindow_ = window; }

MainWindow* AppManager::mainWindow() { return mainWindow_; }

int AppManager::setRestartInterval(int seconds) {
    if (seconds < 0) return -1;
    restartInterval = seconds;
    return 0;
}

void AppManager::setDaemonMode() { flags |= appmgrDaemonMode; }

void AppManager::advertise() {
    if (listener) return;
    // Bound to the loopback address only: the applications run on this host
    // and nothing else may reach the server.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = 0;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 5) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return;
    }
    listener = new (std::nothrow) _MsgChannel(new (std::nothrow) _phoneline(fd));
    if (!listener || listener->id() < 0) {
        delete listener;
        listener = nullptr;
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%d", static_cast<int>(sa.sin_port));
    setenv("QZwSessionLoc", text, 1);
    char host[257];
    struct hostent* he = nullptr;
    if (gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = '\0';
        he = gethostbyname_new(host);
    }
    if (he && he->h_name)
        setenv("ZRSessionHostname", he->h_name, 1);
    else
        unsetenv("ZRSessionHostname");
    if (app_c)
        listenerInput =
            XtAppAddInput(app_c, listener->id(), reinterpret_cast<XtPointer>(XtInputReadMask), appAcceptor, this);
}

void appAcceptor(XtPointer clientData, int*, XtInputId*) {
    AppManager* m = static_cast<AppManager*>(clientData);
    if (!m || m != AppManager::appmgr || !m->listener) return;
    // Non-blocking: its init message, like everything after it, is read as
    // it comes and never waited for.
    int fd = accept4(m->listener->id(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    appcore::awaitInit(fd);
}

namespace appcore {

void adoptConnection(_MsgChannel* incoming, _APiMsg& init, InputBuffer* rest) {
    AppManager* m = AppManager::appmgr;
    int pid = 0;
    const char* key = nullptr;
    if (!m || init.id() != 2 || init.getFirstParameter(pid) < 0 || init.getNextParameter(key) < 0) {
        QZuLogS(80, 4, "qzw", 6, 0, "appAcceptor: Init msg not received\n");
        delete incoming;
        delete rest;
        return;
    }
    m->enterCritical(0);
    CmdInstance* inst = m->instances ? m->instances->findPid(static_cast<unsigned int>(pid)) : nullptr;
    // A process that cannot show the key its start was given is treated as
    // a stranger, whatever pid it names.
    if (!inst || inst->sessionKey.empty() || !appcore::sameKey(inst->sessionKey, key)) {
        QZuLogS(80, 4, "qzw", 6, 0, "appAcceptor: pid %d not found\n", pid);
        m->leaveCritical(0);
        delete incoming;
        delete rest;
        return;
    }
    Command* cmd = inst->command;
    if (cmd && cmd->restartDelay != 0 && !cmd->restartTimer && XTimer::xtimer)
        cmd->restartTimer = XTimer::xtimer->add(60, restartGraceTimeout, cmd);
    if (inst->channel && inst->channel->id() >= 0) {
        inst->disconnect();
        inst->channel = new (std::nothrow) _MsgChannel;
    }
    if (inst->channel) {
        inst->channel->switchover(incoming);
        delete incoming;
    } else {
        inst->channel = incoming;
    }
    inst->channel->onShutdown(connectionLost, inst);
    // What the process sent right after its init message is its first
    // requests: they stay with the connection.
    appcore::dropInput(inst);
    inst->input = rest;
    inst->dispatcher = new (std::nothrow) APiDispatcher(inst->channel, _APiDispatcher, inst->appInfo);
    if (!inst->dispatcher || !inst->input) {
        m->leaveCritical(0);
        return;
    }
    appcore::watchInput(inst);
    inst->dispatcher->activate();
    appcore::applicationConnected(cmd);
    // Action messages kept for this process while it had no connection.
    Action::sendPendingMessages(inst);
    appcore::scheduleInput(inst);
    m->leaveCritical(0);
}

}  // namespace appcore

void AppManager::enterCritical(int nomask) {
    if (in_critical == 0 && !nomask) sigprocmask(SIG_BLOCK, &blockSigs, &critical_oset);
    ++in_critical;
}

void AppManager::leaveCritical(int nomask) {
    if (in_critical == 0) return;
    --in_critical;
    if (in_critical == 0 && !nomask) sigprocmask(SIG_SETMASK, &critical_oset, nullptr);
}

void AppManager::waitFor(int* flag) {
    if (!flag) return;
    while (!*flag) ProcessNextEvent();
}

// The connections the close event reaches are the ones waited for: one
// that joins or asks for the close while the wait runs was never asked and
// never answers, nor does one whose channel has already failed.
void AppManager::resetMapCloseAcks() {
    if (!instances) return;
    enterCritical(0);
    for (_HashIter it(instances); _HashItem* e = it(); ++it) {
        auto* inst = static_cast<CmdInstance*>(e->data());
        if (!inst || !inst->appInfo) continue;
        AppInfo* info = inst->appInfo;
        info->closeAsked = inst->interest(4) > 0 && !(inst->channel && inst->channel->id() < 0);
        if (inst->interest(4) <= 0) continue;
        info->closeAcks = 0;
        info->closeTime = 0;
    }
    leaveCritical(0);
}

void AppManager::ackAllMapClose() {
    forEachCloseInterested(this, [](AppInfo* info) { ++info->closeAcks; });
}

int AppManager::allMapCloseAcked() {
    int all = 1;
    forEachCloseInterested(this, [&all](AppInfo* info) {
        if (info->closeAsked && info->closeAcks == 0) all = 0;
    });
    return all;
}

void AppManager::endMapCloseIfAnswered() {
    auto* closing = dynamic_cast<ActiveMap*>(atlas ? atlas->map() : nullptr);
    if (closing && closing->isCloseWaiting() && allMapCloseAcked()) closing->closeAckDone();
}

time_t AppManager::mapCloseTime() {
    time_t best = 0;
    forEachCloseInterested(this, [&best](AppInfo* info) {
        if (info->closeTime != 0 && (best == 0 || info->closeTime < best)) best = info->closeTime;
    });
    return best;
}
