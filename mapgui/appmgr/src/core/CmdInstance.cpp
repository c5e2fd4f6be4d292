// One started process of a command: its connection, its event interests and
// the end of its connection; the tables of instances by process id.
#include "appmgr/CmdInstance.h"

#include <sys/wait.h>

#include <cstdint>

#include "CoreInternal.h"
#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "appmgr/Dispatcher.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzwmsgchannel.h"
#include "qztl.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

namespace {

const void* pidKey(unsigned int pid) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(pid)); }

// An application asked for its answer to the map close now running that
// ends (its process or its connection) without giving it: the close goes on
// without it, and the log names it.
void closeUnanswered(CmdInstance* instance) {
    AppInfo* info = instance->appInfo;
    if (!info || !info->closeAsked || info->closeAcks != 0) return;
    Map* map = atlas ? atlas->map() : nullptr;
    if (!map || !map->isClosing()) return;
    info->closeAsked = false;
    const Command* c = instance->command;
    QZuLogS(80, 4, "qzw", 6, 0, "%s ended before it answered the map close.\n", c && c->appName ? c->appName : "");
    if (AppManager::appmgr) AppManager::appmgr->endMapCloseIfAnswered();
}

// Leaves the table entry of the pid alone unless it is this very instance.
void removeFrom(CmdInstanceList* table, CmdInstance* instance, unsigned int pid) {
    if (!table || !pid) return;
    _HashItem* e = table->find(pidKey(pid));
    if (e && e->data() == instance) table->_Hash::remove(pidKey(pid));
}

}  // namespace

namespace appcore {

bool isFinished(const CmdInstance* i) {
    return i->pid == 0 && !i->dispatcher && !i->serving && !i->retiredDispatcher && (!i->channel || i->channel->id() < 0);
}

}  // namespace appcore

CmdInstance::CmdInstance(unsigned int processId, Command* cmd) : pid(processId), command(cmd) {}

CmdInstance::~CmdInstance() {
    Action::dropPendingMessages(this);
    if (AppManager::appmgr) removeFrom(AppManager::appmgr->instances, this, pid);
    if (command) removeFrom(command->instances, this, pid);
    if (inputId) XtRemoveInput(inputId);
    inputId = 0;
    if (lostTimer) XtRemoveTimeOut(lostTimer);
    lostTimer = 0;
    if (pauseTimer) XtRemoveTimeOut(pauseTimer);
    pauseTimer = 0;
    appcore::dropInput(this);
    // The connection record goes first: ending a connection still asks for
    // this instance's channel (its map syncs, its close acknowledgement).
    delete appInfo;
    appInfo = nullptr;
    for (_MsgChannel* c : {channel, retiredChannel}) {
        if (!c) continue;
        appcore::dropOutput(c);
        c->onShutdown(nullptr, nullptr);
    }
    delete dispatcher;
    delete retiredDispatcher;
    delete channel;
    delete retiredChannel;
}

void CmdInstance::addInterest(int kind) {
    if (kind >= 1 && kind <= 40) ++interest_[kind];
}

void CmdInstance::removeInterest(int kind) {
    if (kind >= 1 && kind <= 40 && interest_[kind] > 0) --interest_[kind];
}

int CmdInstance::interest(int kind) { return kind >= 1 && kind <= 40 ? interest_[kind] : 0; }

void CmdInstance::disconnect() {
    AppManager* m = AppManager::appmgr;
    if (m) m->enterCritical(0);
    closeUnanswered(this);
    if (inputId) XtRemoveInput(inputId);
    inputId = 0;
    if (lostTimer) XtRemoveTimeOut(lostTimer);
    lostTimer = 0;
    if (pauseTimer) XtRemoveTimeOut(pauseTimer);
    pauseTimer = 0;
    appcore::dropInput(this);
    if (channel) {
        appcore::dropOutput(channel);
        channel->onShutdown(nullptr, nullptr);
    }
    if (serving && dispatcher && !retiredDispatcher) {
        // A request of this connection is still running further up the stack
        // (a nested loop): its channel and dispatcher stay alive until it
        // returns, and only then go.
        retiredChannel = channel;
        retiredDispatcher = dispatcher;
    } else {
        delete dispatcher;
        delete channel;
    }
    channel = nullptr;
    dispatcher = nullptr;
    if (appInfo) appInfo->connectionEnded();
    App* app = appInfo ? appInfo->application : nullptr;
    if (app) {
        for (int kind = 1; kind <= 40; ++kind) {
            while (interest_[kind] > 0 && app->eventInterest(kind) > 0) {
                --interest_[kind];
                app->removeEventInterest(kind);
            }
        }
    }
    if (m) m->leaveCritical(0);
}

void CmdInstance::exited(int status) {
    AppManager* m = AppManager::appmgr;
    if (m) m->enterCritical(0);
    const char* line = command && command->commandLine ? command->commandLine : "";
    const char* appName = command && command->appName ? command->appName : "";
    if (command) command->removeInstance(static_cast<int>(pid));
    closeUnanswered(this);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        QZuLogS(80, 1, "qzw", 6, 0, "Command \"%s\" (%s) (pid %d): Exit status %d\n", line, appName,
                static_cast<int>(pid), WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        QZuLogS(80, 1, "qzw", 6, 0, "Command \"%s\" (%s) (pid %d): Died on signal %d\n", line, appName,
                static_cast<int>(pid), WTERMSIG(status));
    pid = 0;
    // Action messages that waited for this process will never reach it.
    Action::dropPendingMessages(this);
    if (m && command && (command->flags & commandRestart)) m->scheduleRestart(command);
    appcore::applicationEnded(command, status);
    if (m) m->leaveCritical(0);
}

CmdInstanceList::CmdInstanceList() : _Hash(10, 3, 3, 0.333f) {}

CmdInstanceList::~CmdInstanceList() {}

void CmdInstanceList::add(CmdInstance* instance) {
    if (instance) insert(pidKey(instance->pid), instance);
}

void CmdInstanceList::remove(CmdInstance* instance) {
    if (instance) removeFrom(this, instance, instance->pid);
}

CmdInstance* CmdInstanceList::findPid(unsigned int pid) {
    if (appcore::exitPending(static_cast<pid_t>(pid))) return nullptr;
    _HashItem* e = find(pidKey(pid));
    return e ? static_cast<CmdInstance*>(e->data()) : nullptr;
}
