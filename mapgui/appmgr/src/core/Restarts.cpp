// Starting the registered commands and restarting those that ask for it,
// with a delay that grows while restarted processes keep ending early.
#include <cstdint>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "classes/DisplayShell.h"
#include "qztl.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace {

const Widget kDefaultWindow = reinterpret_cast<Widget>(-1);

bool selectedAtStart(AppManager* m, Command* c) {
    if (!c || !(c->flags & commandInitial) || c->isRunning()) return false;
    return !(m->flags & appmgrDaemonMode) || (c->flags & commandRestart);
}

// The main window a widget of it belongs to, found through the X window
// of its shell (the display shell knows its main windows by their shells'
// windows, not by their widgets'); the manager's own for none.
MainWindow* windowFor(AppManager* m, Widget window) {
    if (window == kDefaultWindow || !window) return m->mainWindow();
    Widget shell = window;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    if (_displayShellPtr && shell && XtIsRealized(shell)) {
        if (MainWindow* w = _displayShellPtr->findMainWindowByWindow(XtWindow(shell))) return w;
    }
    return m->mainWindow();
}

}  // namespace

CmdInstance* AppManager::startCommand(Command* command, const QZwObjectIdList* selection, const char* menuItem,
                                      const char* actionId, QZwFieldBindList* nameFields, Widget window) {
    MainWindow* target = windowFor(this, window);
    if (!listener) advertise();
    if (!command) return nullptr;
    enterCritical(0);
    CmdInstance* inst = command->start(selection, menuItem, actionId, nameFields);
    if (inst) {
        instances->add(inst);
        _HashItem* e = instances->find(reinterpret_cast<const void*>(static_cast<uintptr_t>(inst->pid)));
        if (!e || e->data() != inst) {
            command->removeInstance(static_cast<int>(inst->pid));
            delete inst;
            inst = nullptr;
        } else if (_displayShellPtr) {
            _displayShellPtr->registerProcess(static_cast<int>(inst->pid), target, 0, 0);
        }
    }
    leaveCritical(0);
    // The exits of what was started are worked off by the event loop (the
    // SIGCHLD handler wakes it), never here: a child that ended at once
    // would take its instance with it before the caller has used it.
    if (!inst && (command->flags & commandRestart)) scheduleRestart(command);
    return inst;
}

void AppManager::startInitialCommands() {
    if (!apps) return;
    AppListIter it(apps);
    for (App* app = it++; app; app = it++) {
        if (ActionList* actions = app->actions()) {
            ActionListIter ai(actions);
            for (Action* a = ai++; a; a = ai++) {
                Command* c = a->command;
                if (!selectedAtStart(this, c)) continue;
                QZuLogS(80, 1, "qzw", 6, 0, "Starting Action Command \"%s\" (%s:%s)", c->commandLine ? c->commandLine : "",
                        app->name() ? app->name() : "", a->name() ? a->name() : "");
                startCommand(c, nullptr, nullptr, a->name(), nullptr, kDefaultWindow);
            }
        }
        Command* c = app->command();
        if (!selectedAtStart(this, c)) continue;
        QZuLogS(80, 1, "qzw", 6, 0, "Starting App Command \"%s\" (%s)", c->commandLine ? c->commandLine : "",
                app->name() ? app->name() : "");
        startCommand(c, nullptr, nullptr, nullptr, nullptr, kDefaultWindow);
    }
}

void AppManager::scheduleRestart(Command* command) {
    if (!command || !XTimer::xtimer || !(flags & appmgrRunning)) return;
    if (command->restartTimer) XTimer::xtimer->remove(command->restartTimer);
    command->restartTimer = nullptr;
    unsigned int seconds = 2u * static_cast<unsigned int>(command->restartDelay) + 1u;
    command->restartTimer = XTimer::xtimer->add(seconds, restartTimeout, command);
    if (command->restartDelay == 0) command->restartDelay = restartInterval;
    // The line tells the delay just armed.
    if (command->restartDelay != 0)
        QZuLogS(80, 1, "qzw", 6, 0, "%s: restart scheduled for %d seconds.", command->appName ? command->appName : "",
                static_cast<int>(seconds));
}

void restartTimeout(XtPointer clientData, XtIntervalId* id) {
    auto* command = static_cast<Command*>(clientData);
    if (XTimer::xtimer && id) XTimer::xtimer->forget(*id);
    command->restartTimer = nullptr;
    AppManager* m = AppManager::appmgr;
    if (!m || !(m->flags & appmgrRunning)) return;
    const char* line = command->commandLine ? command->commandLine : "";
    const char* app = command->appName ? command->appName : "";
    switch (command->checkDaemons()) {
    case daemonsReady:
        QZuLogS(80, 1, "qzw", 6, 0, "Restarting command \"%s\" (%s)\n", line, app);
        ++command->restartDelay;
        m->startCommand(command, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1));
        break;
    case daemonNotRegistered:
        QZuLogS(80, 1, "qzw", 6, 0, "The required daemons are not registered. \nDisabling command \"%s\" (%s)\n",
                line, app);
        command->flags &= ~commandRestart;
        break;
    default:
        QZuLogS(80, 1, "qzw", 6, 0,
                "The required daemons are not running. \nRescheduling restart of command \"%s\" (%s)\n", line, app);
        m->scheduleRestart(command);
        break;
    }
}

void restartGraceTimeout(XtPointer clientData, XtIntervalId* id) {
    auto* command = static_cast<Command*>(clientData);
    if (XTimer::xtimer && id) XTimer::xtimer->forget(*id);
    command->restartTimer = nullptr;
    command->restartDelay = 0;
}
