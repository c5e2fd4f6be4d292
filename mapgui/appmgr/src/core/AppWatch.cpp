// The map applications the registration starts with the map, watched: one
// that goes while the map is open (a signal, a non-zero exit) is told in the
// status area, the symbols it keeps show an unknown status (nobody keeps
// them now), and it is started again after a delay that doubles from 1 s to
// 60 s. One that fails five times within ten minutes is left stopped and
// the status area says so. An application that ends with EX_TEMPFAIL says
// a daemon it needs is gone (its manager, the lock daemon: the station
// restarts them, or is being restarted): that is no failure. The status
// area says it waits for its manager, and it is started again after 1, 2
// and 4 s, then every 5 s, for as long as the map is open, so that it is
// back within moments of the daemon however long the station was away.
// Back and connected, its notice goes; its own start brings the statuses in
// step again.
#include <sys/wait.h>
#include <sysexits.h>

#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "CoreInternal.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "qztl.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace {

constexpr unsigned int kFirstDelay = 1;
constexpr unsigned int kLongestDelay = 60;
// The pace of the starts of an application that waits for its manager:
// each start that finds the manager still gone ends at once.
constexpr unsigned int kLongestWaitDelay = 5;
constexpr int kTriesInWindow = 5;
constexpr time_t kTriesWindow = 600;

struct Watched {
    unsigned int delay = kFirstDelay;      // of the next start after a failure
    unsigned int waitDelay = kFirstDelay;  // of the next start while its manager is gone
    std::deque<time_t> ends;               // the unasked ends within the window
    bool given = false;                    // left stopped
    bool away = false;                     // ended, not connected again yet
    bool managerGone = false;              // what it said when it ended
    // The delay of a wait last logged, and when.
    std::pair<unsigned int, time_t> waitLogged{0, 0};
    time_t lastEnd = 0;
};

// By command; a command that goes takes its entry with it (forgetWatched).
std::map<Command*, Watched>& watched() {
    static std::map<Command*, Watched> table;
    return table;
}

std::string text(int number, const char* defaultText) {
    const char* t = _qzwMsg(9, number, defaultText);
    return t ? t : defaultText;
}

const char* nameOf(const Command* c) { return c && c->appName ? c->appName : ""; }

// What the right line shows while every watched application runs: the
// map's mode, as the start-up put it there.
std::string modeText() {
    Map* map = atlas ? atlas->map() : nullptr;
    if (!map) return "";
    return map->isReadOnly() ? text(81, "Read-Only") : text(82, "Read-Write");
}

// The notice of the first application away or given up, "" when none is.
std::string currentNotice() {
    for (const auto& [c, w] : watched()) {
        if (w.given) return std::string(nameOf(c)) + text(187, ": stopped, not started again");
        if (w.away && w.managerGone)
            return std::string(nameOf(c)) + text(188, ": waiting for its manager, its symbols are unknown");
        if (w.away) return std::string(nameOf(c)) + text(185, " has ended: its symbols are unknown");
    }
    return "";
}

// The main window of now: an opened map may have brought a new one.
void show(const std::string& line) {
    MainWindow* window = _displayShellPtr ? _displayShellPtr->mainWindow() : nullptr;
    if (window && !line.empty()) window->setRightMessage(line.c_str());
}

// Nobody keeps the application's symbols while it is away.
void markUnknown(App* app) {
    Map* map = atlas ? atlas->map() : nullptr;
    // A closing map's symbols go with it; the next map's start brings them
    // in step.
    if (!app || !map || !map->isOpen() || map->isClosing() || map->isReadOnly()) return;
    SubmapList* submaps = map->listSubmaps(nullptr, 0, nullptr);
    if (!submaps) return;
    map->beginBatchMode(1);
    SubmapListIter it(submaps);
    for (Submap* s = it(); s; s = ++it) {
        MapSymbolList* symbols = s->symbols();
        if (!symbols) continue;
        const bool ownSubmap = s->app() == app;
        MapSymbolListIter si(symbols);
        for (MapSymbol* sym = si(); sym; sym = ++si) {
            if (!ownSubmap && !sym->hasApp(app)) continue;
            if (sym->statusSource() != sourceSymbol) continue;
            sym->setSymbolStatus(statusUnknown);
        }
    }
    map->endBatchMode(1);
    delete submaps;
}

// A map that closes for the next one (Open Map) is still in use: an
// application that ends meanwhile is started again on the map that opens.
// The program's own end clears the manager's running flag first.
bool mapInUse() {
    Map* map = atlas ? atlas->map() : nullptr;
    return map && map->isOpen();
}

void startAgain(XtPointer clientData, XtIntervalId* id) {
    auto* command = static_cast<Command*>(clientData);
    if (XTimer::xtimer && id) XTimer::xtimer->forget(*id);
    command->restartTimer = nullptr;
    AppManager* m = AppManager::appmgr;
    if (!m || !(m->flags & appmgrRunning) || CommandExit || command->isRunning()) return;
    QZuLogS(80, 1, "qzw", 6, 0, "Restarting command \"%s\" (%s)\n", command->commandLine ? command->commandLine : "",
            nameOf(command));
    // One that waits for its manager keeps saying so: each of its starts
    // is a look whether the manager is back.
    auto found = watched().find(command);
    if (found == watched().end() || !found->second.managerGone)
        show(std::string(nameOf(command)) + text(186, ": starting it again"));
    // A start that fails counts as a failed run.
    if (!m->startCommand(command, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1)))
        appcore::applicationEnded(command, 1 << 8);
}

}  // namespace

namespace appcore {

bool isWatched(const Command* command) {
    return command && (command->flags & commandInitial) && !(command->flags & commandRestart);
}

void applicationEnded(Command* command, int status) {
    AppManager* m = AppManager::appmgr;
    if (!isWatched(command) || !m || !(m->flags & appmgrRunning) || CommandExit || !mapInUse()) return;
    if (command->isRunning() || !XTimer::xtimer) return;
    // An exit of its own accord with success was asked for.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    Watched& w = watched()[command];
    if (w.given) return;
    const bool managerGone = WIFEXITED(status) && WEXITSTATUS(status) == EX_TEMPFAIL;
    const bool waitedAlready = w.away && w.managerGone;
    const time_t now = time(nullptr);
    while (!w.ends.empty() && now - w.ends.front() > kTriesWindow) w.ends.pop_front();
    // A first end after a quiet while starts the delays from the shortest.
    if (now - w.lastEnd > 2 * static_cast<time_t>(kLongestDelay)) w.delay = kFirstDelay;
    // A wait that begins after a quiet while starts from the shortest too;
    // one back for only a moment before it went again goes on at the pace
    // it had.
    if (managerGone && !waitedAlready && now - w.lastEnd > static_cast<time_t>(kLongestDelay))
        w.waitDelay = kFirstDelay;
    w.lastEnd = now;
    if (!managerGone) w.ends.push_back(now);
    w.away = true;
    w.managerGone = managerGone;
    markUnknown(m->findApp(command->appName));
    if (static_cast<int>(w.ends.size()) >= kTriesInWindow) {
        w.given = true;
        QZuLogS(80, 4, "qzw", 6, 0, "%s ended %d times within %d minutes: not started again.\n", nameOf(command),
                kTriesInWindow, static_cast<int>(kTriesWindow / 60));
        show(currentNotice());
        return;
    }
    unsigned int seconds;
    if (managerGone) {
        seconds = w.waitDelay;
        w.waitDelay = w.waitDelay * 2 > kLongestWaitDelay ? kLongestWaitDelay : w.waitDelay * 2;
    } else {
        seconds = w.delay;
        w.delay = w.delay * 2 > kLongestDelay ? kLongestDelay : w.delay * 2;
    }
    if (command->restartTimer) XTimer::xtimer->remove(command->restartTimer);
    command->restartTimer = XTimer::xtimer->add(seconds, startAgain, command);
    // A wait is logged as its pace grows, then once a minute: a station
    // away for long would otherwise add a line every few seconds.
    if (waitedAlready && managerGone && seconds == w.waitLogged.first &&
        now - w.waitLogged.second < static_cast<time_t>(kLongestDelay)) {
        show(currentNotice());
        return;
    }
    if (managerGone) w.waitLogged = {seconds, now};
    char why[64];
    if (managerGone)
        snprintf(why, sizeof why, "its manager is gone");
    else if (WIFSIGNALED(status))
        snprintf(why, sizeof why, "signal %d", WTERMSIG(status));
    else
        snprintf(why, sizeof why, "exit status %d", WEXITSTATUS(status));
    QZuLogS(80, 4, "qzw", 6, 0, "%s went away (%s): restart scheduled for %u seconds.\n", nameOf(command), why,
            seconds);
    show(currentNotice());
}

void applicationConnected(Command* command) {
    if (!isWatched(command)) return;
    auto found = watched().find(command);
    if (found == watched().end() || !found->second.away) return;
    found->second.away = false;
    QZuLogS(80, 4, "qzw", 6, 0, "%s is back.\n", nameOf(command));
    const std::string notice = currentNotice();
    show(notice.empty() ? modeText() : notice);
}

void forgetWatched(Command* command) { watched().erase(command); }

}  // namespace appcore
