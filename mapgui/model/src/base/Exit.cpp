#include "model/Exit.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Login.h"
#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "dialogs/MessageBoxes.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Xbase.h"
#include "qzcat.h"
#include "qztl.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"

namespace {

enum { mapguiSubsystem = 80, logFatal = 8 };
const char* const catalogue = "qzw";

// The exit only moves forward: confirmed, then started, then ended by the
// display shell's time-out.
bool dialogShown = false;
bool exitInProgress = false;
bool exitStarted = false;
bool keepAtlasExitStarted = false;
bool exitTimeoutArmed = false;

// A session ended elsewhere (a logout of the account, a forced log-off) is
// gone already: the exit's log-off of it is refused, and says so only in
// the log.
bool sessionGone = false;

// The process holds the login that its exit must end; the map daemon never
// logs in itself.
bool loggedInHere() { return !daemonMode && loginIsThisProcess(); }

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    char small[512];
    int n = vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0 || static_cast<size_t>(n) < sizeof small) {
        va_end(ap);
        return n < 0 ? std::string() : std::string(small);
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), fmt, ap);
    va_end(ap);
    return buf.data();
}

// Each text is used at once: the catalogue's answer is static.
std::string msg(int number, const char* text) { return _qzwMsg(3, number, text); }

int closeTimeoutMinutes() {
    XbaseResources* r = getResources();
    int seconds = r ? r->closeTimeout : 60;
    return seconds > 0 ? (seconds + 59) / 60 : 0;
}

int ask(Main_win* window, const std::string& text) {
    if (window) return window->showWarning(text.c_str());
    return showWarningDialog(text.c_str(), nullptr);
}

void tell(Main_win* window, const std::string& text) {
    if (window) {
        window->showError(text.c_str());
    } else {
        showErrorDialog(text.c_str(), nullptr);
    }
}

// A second exit cannot go back to its caller: once the first one has armed
// the display shell's time-out the event loop runs on until it ends the
// process; before that the process ends here.
[[noreturn]] void awaitEnd(int status) {
    if (exitTimeoutArmed) MainLoop();
    exit(status);
}

[[noreturn]] void endProgram(int status, bool closeAtlas, bool& started) {
    if (started) awaitEnd(status);
    started = true;
    AppManager* manager = appmgr;
    if (manager) manager->enterCritical(0);
    if (xtimer) xtimer->suspend();
    if (manager) manager->flags &= ~appmgrRunning;
    if (xtimer) xtimer->resume();
    if (manager) manager->leaveCritical(0);

    if (closeAtlas && atlas) atlas->close();

    DisplayShell* shell = _displayShellPtr;
    if (shell) {
        // No request reaches the applications from here on; the timer waits
        // for them to go, and ends those the program started if they stay.
        shell->releaseApplShells();
        XtAppContext context = xbase && xbase->appContext ? xbase->appContext : app_c;
        XtAppAddTimeOut(context, shell->exitCheckInterval, DisplayShell::checkExit,
                        reinterpret_cast<XtPointer>(static_cast<intptr_t>(status)));
        exitTimeoutArmed = true;
    }

    if (manager && manager->appList()) {
        AppListIter it(manager->appList());
        for (App* app; (app = it++) != nullptr;) {
            if (app->eventInterest(1)) app->sendEndSession(status == 0 ? 1 : 0);
        }
    }

    if (loggedInHere()) logOut(sessionGone);

    if (shell) MainLoop();
    exit(status);
}

}  // namespace

void confirmExit(Widget w, int status, Main_win* window) {
    if (dialogShown) return;
    dialogShown = true;

    Main_win* parent = window;
    if (w) {
        parent = menumgr ? menumgr->findMainWin(w) : nullptr;
        if (!parent && objmenumgr) parent = objmenumgr->findMainWin(w);
    }
    int minutes = closeTimeoutMinutes();

    if (exitInProgress) {
        tell(parent, msg(25, "Exit already in progress.\n") + msg(26, "Press OK to continue."));
        return;
    }

    std::string question;
    if (loginIsThisProcess()) {
        question = format(msg(27, "%s\n%s\n%s\n\nPossible delay of %d minute(s).").c_str(),
                          msg(28, "About to exit the QZ map.").c_str(),
                          msg(29, "A QZ logout will also occur\n closing all QZ processes.").c_str(),
                          msg(30, "Press OK to exit, Cancel to abort.").c_str(), minutes);
    } else {
        question = format(msg(31, "%s\n%s\n\nPossible delay of %d minute(s).").c_str(),
                          msg(28, "About to exit the QZ map.").c_str(),
                          msg(30, "Press OK to exit, Cancel to abort.").c_str(), minutes);
    }

    if (xtimer) xtimer->suspend();
    if (ask(parent, question) == 1) {
        exitInProgress = true;
        dialogShown = false;
        exitMapGui(status);
    }
    dialogShown = false;
    if (xtimer) xtimer->resume();
}

void exitMapGui(int status) { endProgram(status, true, exitStarted); }

void exitMapGuiSessionEnded(int status) {
    sessionGone = true;
    endProgram(status, true, exitStarted);
}

void exitMapGuiKeepAtlas(int status) { endProgram(status, false, keepAtlasExitStarted); }

void fatalError(const char* routine, const char* text) {
    if (routine) {
        QZuLogS(mapguiSubsystem, logFatal, catalogue, 0, 0, "%s: %s\n", routine, text ? text : "");
        fprintf(stderr, "%s: %s\n", routine, text ? text : "");
    } else {
        QZuLogS(mapguiSubsystem, logFatal, catalogue, 0, 0, "qzw: %s\n", text ? text : "");
        fprintf(stderr, "qzw: %s\n", text ? text : "");
    }
    exitMapGui(1);
}

void outOfMemory(const char* routine) { fatalError(routine, "Out of memory."); }

void debugMessage(const char* format, ...) {
    if (!qzw_debug) return;
    fflush(stdout);
    fputs("DEBUG: ", stderr);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fputc('\n', stderr);
    fflush(stderr);
}

const char* getAppName() {
    static char* name = nullptr;
    if (!name) {
        const char* env = getenv("QZwAppName");
        name = copyString(env ? env : _qzwMsg(8, 1, "Ruzedev_Evivodi_z"));
    }
    return name ? name : "Ruzedev_Evivodi_z";
}
