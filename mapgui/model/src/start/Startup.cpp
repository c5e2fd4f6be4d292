// The staged start-up: an Xt work procedure that builds the program one step
// per call, so the windows stay responsive and each step's message is seen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <X11/cursorfont.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "RegistryRecord.h"
#include "StartText.h"
#include "SyncWait.h"
#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "dialogs/MessageBoxes.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/DefaultMap.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "model/Pause.h"
#include "model/Startup.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "model/Xwin.h"
#include "qzlookup.h"
#include "qzs.h"
#include "qztl.h"
#include "qzwdb.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/ToolPalManager.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"

namespace {

struct Step {
    int number;
    const char* text;
};

const Step steps[] = {
    {19, "Creating Dialog Shell"},      {20, "Connecting Server Directories"},
    {21, "Initializing Symbol Classes"}, {22, "Starting Path Manager"},
    {23, "Opening Database"},            {24, "Correcting UID"},
    {25, "Opening Atlas"},               {26, "Starting Application Manager"},
    {27, "Registering Symbols"},         {28, "Registering Applications"},
    {29, "Starting Menu Manager"},       {30, "Initializing Menus"},
    {31, "Opening Map"},                 {33, "Starting Applications"},
    {34, "Updating Initialization File"}, {35, "Finished with Initialization"},
};
constexpr int stepCount = static_cast<int>(sizeof steps / sizeof steps[0]);
constexpr unsigned traceProc = 0x8000000u;

int startupStep = 0;
XbaseResources* startupResources = nullptr;
int mapOpened = 0;
// The dialog shell's window lives as long as the program.
Xwin* dialogWindow = nullptr;

MainWindow* mainWindow() { return _displayShellPtr ? _displayShellPtr->mainWindow() : nullptr; }

void onDatabaseShutdown(void*) { databaseShutdown(); }

// The main window's shell shows the watch while a long step runs (opening a
// large map can take a while); the cursor is made once.
void setStartupBusy(bool busy) {
    MainWindow* window = mainWindow();
    Widget w = window ? window->messageLabel1() : nullptr;
    while (w && !XtIsShell(w)) w = XtParent(w);
    if (!w || !XtIsRealized(w)) return;
    static Cursor watch = 0;
    if (busy && watch == 0) watch = XCreateFontCursor(XtDisplay(w), XC_watch);
    if (busy) {
        XDefineCursor(XtDisplay(w), XtWindow(w), watch);
    } else {
        XUndefineCursor(XtDisplay(w), XtWindow(w));
    }
    XFlush(XtDisplay(w));
}

[[noreturn]] void registryFailure(int number, const char* defaultText) {
    const char* error = QZwErrorMsg(QZwError());
    start::log(start::logError, start::format("%s\n", error));
    showErrorDialog(start::format(start::text(number, defaultText).c_str(), error).c_str(), nullptr);
    exitMapGui(1);
}

// A map name the program cannot go on with says why on standard error, and
// in a box the operator answers when the program was started from a
// terminal; one started without (by a script, its input not a terminal)
// ends at once rather than wait for an OK nobody may give.
[[noreturn]] void refuseStart(const std::string& text) {
    start::say(text + "\n");
    if (isatty(STDIN_FILENO)) showErrorDialog(text.c_str(), nullptr);
    exitMapGui(1);
}

[[noreturn]] void mapOnOtherHost(const std::string& name, start::RegistryRecord& registry) {
    char* host = registry.findHost(name.c_str());
    registry.release();
    std::string text = start::format(start::text(39, "Could not open map: %s.  Map exists on machine: %s").c_str(),
                                     name.c_str(), host ? host : "");
    free(host);
    // The box whatever the program's input: started from a desktop menu it
    // has no terminal, and the box is all the operator sees. Without a
    // display no box shows, and standard error alone says it.
    start::say(text + "\n");
    showErrorDialog(text.c_str(), nullptr);
    exitMapGui(1);
}

bool currentMapOpen() {
    Map* map = atlas ? atlas->map() : nullptr;
    return map && map->isOpen();
}

// Opens (creating) the named map and registers it for this host; the map of
// another host ends the program.
void openNamedMap(const std::string& name, start::RegistryRecord& registry, int warningNumber,
                  const char* warningText) {
    if (registry.checkHost(name.c_str())) {
        Map* map = atlas->openMap(name.c_str(), 1);
        mapOpened |= map != nullptr;
        if (map) {
            registry.add(name.c_str());
        } else {
            std::string text = start::format(start::text(warningNumber, warningText).c_str(), name.c_str(),
                                             name.c_str());
            start::say(text + "\n");
            showWarningDialog(text.c_str(), nullptr);
        }
        return;
    }
    mapOnOtherHost(name, registry);
}

// A map named on the command line that does not exist is most often a
// mistyped name: the program says so and ends rather than make a new empty
// map under it. -newmap makes it; "default" is made on the first start as
// ever.
[[noreturn]] void noSuchMap(const std::string& name, start::RegistryRecord& registry) {
    registry.release();
    std::string text = start::format(
        "There is no map named %s.\nTo make it, start the map program with: qzw -map %s -newmap\n"
        "(or File, New Map... in the map program).",
        name.c_str(), name.c_str());
    refuseStart(text);
}

void openDefaultMap(start::RegistryRecord& registry) {
    if (!registry.current()) registryFailure(36, "Error retrieving mapdb field info: %s");
    if (!registry.checkHost("default")) mapOnOtherHost("default", registry);
    Map* map = atlas->openMap(nullptr, 0);
    mapOpened |= map != nullptr;
    if (map) registry.add("default");
}

void reportToProcessManager(const std::string& report) {
    if (!pmdSocket) return;
    if (QZsInitComplete(SUCCESS, report.c_str()) > 0) return;
    std::string line = start::text(59, "qzw daemon: QZsInitComplete failed\n");
    start::log(start::logError, line);
    start::say(line);
    removeExploreFile();
    disconnectFromProcessManager();
}

void openMapStep() {
    AppManager* manager = appmgr;
    if (manager) manager->enterCritical(0);

    std::string name = startupResources && startupResources->mapName ? startupResources->mapName : "";
    if (!name.empty() && invalidMapName(name.c_str())) {
        start::say(start::format(start::text(60, "Invalid Map Name... %s\n").c_str(), name.c_str()));
        start::say(start::text(61, "Opening Default map \n"));
        name.clear();
    }
    if (name.empty() && ZRisClient() && QZDefMode() == 1) {
        char* own = getDefaultMap();
        if (own && *own) {
            name = own;
        } else {
            char host[256] = {};
            if (gethostname(host, sizeof host - 1) != 0) {
                perror("Unable to resolve local hostname");
                start::say(start::text(62, "Trying default map.\n"));
            } else {
                name = std::string("default_") + host;
            }
        }
        free(own);
    }

    // A registry made here has no list until its first entry is written.
    start::RegistryRecord registry;
    if (registry.readIds() != 0) {
        if (!createMapdbObject()) registryFailure(37, "Error creating mapdb object: %s");
        registry.readIds();
    } else if (!registry.readList()) {
        registryFailure(36, "Error retrieving mapdb field info: %s");
    }

    if (!name.empty()) {
        if (!startupResources->createMap && name != "default" && registry.checkHost(name.c_str()) &&
            !atlas->mapExists(name.c_str()))
            noSuchMap(name, registry);
        openNamedMap(name, registry, 38,
                     "Could not open requested map %s\nEnsure validity of map by trying:  mapadmin -l\n"
                     "If map is invalid, remove with:    mapadmin -r %s\n\nTrying to open map \"default\"");
        if (!currentMapOpen()) openDefaultMap(registry);
    } else {
        // Without a name the user's own default map is meant, then "default".
        char* own = getDefaultMap();
        std::string users = own ? own : "";
        free(own);
        if (!users.empty() && !invalidMapName(users.c_str())) {
            openNamedMap(users, registry, 40,
                         "Could not open requested map %s\n\tEnsure validity of map by trying: mapadmin -l\n"
                         "\tIf map is invalid, remove with: mapadmin -r %s\nTrying to open map \"default\"");
        }
        if (!currentMapOpen()) openDefaultMap(registry);
    }
    if (!mapOpened || !currentMapOpen()) fatalError(nullptr, "Cannot open map.");

    Map* map = atlas->map();
    if (Submap* home = map->homeSubmap()) {
        if (home->isLayoutOn()) home->redoLayout();
    }

    std::string report;
    if (atlas && map) {
        report = start::format(start::text(70, "Initialization complete, opened map '%s' as ").c_str(), map->name());
        report += map->isReadOnly() ? start::text(71, "Read-Only.\n") : start::text(72, "Read-Write.\n");
    } else {
        report = start::text(73, "Error: atlas or atlas->map is NULL.\n");
    }
    fputs(report.c_str(), stderr);
    fflush(stderr);
    reportToProcessManager(report);

    if (manager) manager->leaveCritical(0);
}

// True when the operator asked to exit during the start-up and confirmed it.
bool exitAsked() {
    DisplayShell* shell = _displayShellPtr;
    if (!shell || !shell->exitRequested) return false;
    confirmExit(nullptr, 0, mainWindow() ? MainWindow::activeMainWin(mainWindow()) : nullptr);
    return shell->exitRequested;
}

// The file's times say when the program last came up; a missing file is
// created readable by all, never executable or writable by others.
void touchInitFile() {
    const char* path = startupResources ? startupResources->initFile : nullptr;
    if (!path || !*path) return;
    if (utime(path, nullptr) == 0) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

void finish() {
    DisplayShell* shell = _displayShellPtr;
    if (shell && shell->toolPalette()) {
        if (toolmgr) toolmgr->updateSensitivity(atlas ? atlas->map() : nullptr);
        shell->enableControlDeskTool(true);
    }
    if ((_copyMaps || _rmMaps) && atlas && atlas->map()) {
        if (start::waitWhileSynchronizing()) {
            if (_copyMaps) CopyMaps();
            if (_rmMaps) DeleteMaps();
        } else if (_copyMaps) {
            start::say(start::text(12, "qzw: Copy map(s) operation timed out due to qzw synchronization.\n"));
        } else {
            start::say(start::text(14, "qzw: Delete map(s) operation timed out due to qzw synchronization.\n"));
        }
    }
    if (zrGetApproxColorCount() > 0) {
        showWarningNotice(
            start::text(63, "Could not allocate all of the necessary colors.\nUsing some approximated colors.").c_str(),
            nullptr, true);
    }
}

// A new that fails ends the program (the operator new handler is set too).
template <class T, class... A>
T* make(A... args) {
    T* made = new (std::nothrow) T(args...);
    if (!made) outOfMemory(nullptr);
    return made;
}

}  // namespace

// Once the map is open the message lines leave the start-up behind: the
// first names the map, the second its mode.
void showIdleStatus() {
    MainWindow* window = mainWindow();
    Map* map = atlas ? atlas->map() : nullptr;
    if (!window || !map) return;
    window->setLeftMessage(start::format(start::text(80, "Map: %s").c_str(), map->name()).c_str());
    window->setRightMessage(map->isReadOnly() ? start::text(81, "Read-Only").c_str()
                                              : start::text(82, "Read-Write").c_str());
}

void showStartupStep(int step) {
    if (step < 0 || step >= stepCount) return;
    std::string text = start::text(steps[step].number, steps[step].text);
    QZuTraceS(start::subsystem, traceProc, start::catalogue, 0, 0, "%s", text.c_str());
    if (step < 13) {
        if (MainWindow* window = mainWindow()) window->setRightMessage(text.c_str());
    }
    if (disp) XSync(disp, False);
    ProcessPendingEvents();
}

Boolean startupWorkProc(XtPointer) {
    int step = startupStep;
    showStartupStep(step);
    ++startupStep;
    switch (step) {
    case 0: {
        dialogWindow = make<Xwin>(static_cast<XtPointer>(nullptr));
        dialogShell = dialogWindow->shell();
        // A display shell without a widget of its own leaves the message
        // boxes without a parent; they go on the dialog shell then.
        if (toplevel == nullptr) toplevel = dialogShell;
        break;
    }
    case 1:
        break;
    case 2:
        symbolClasses = make<SymbolClassList>();
        break;
    case 3:
        pathmgr = make<PathManager>();
        break;
    case 4:
        if (QZwDbInit() < 0) databaseShutdown();
        QZwDbOnShutdown(onDatabaseShutdown, nullptr);
        break;
    case 5:
        if (geteuid() != getuid() && setuid(getuid()) != 0) {
            perror("setuid");
            fatalError(nullptr, "Cannot give up set-user-id rights.");
        }
        break;
    case 6: {
        startupResources = getResources();
        XbaseResources defaults{};
        const XbaseResources* r = startupResources ? startupResources : &defaults;
        atlas = new (std::nothrow) Atlas(r->readOnly ? 1 : 0, r->defaultRadius, r->mapWidth, r->mapHeight,
                                         r->closeTimeout, r->minimumSubmapBorder);
        if (!atlas) fatalError(nullptr, "Cannot open database.");
        break;
    }
    case 7: {
        AppManager* manager = make<AppManager>();
        if (!appmgr) appmgr = manager;
        if (daemonMode) appmgr->setDaemonMode();
        appmgr->setRestartInterval(restartInterval);
        appmgr->setMainWindow(mainWindow());
        break;
    }
    case 8:
        if (appmgr) appmgr->loadSymbols(0, 0, 1);
        break;
    case 9:
        if (appmgr) appmgr->loadApplications(0, 0);
        break;
    case 10: {
        MenuBarManager* bars = make<MenuBarManager>();
        ObjMenuManager* popups = make<ObjMenuManager>();
        ToolPalManager* tools = make<ToolPalManager>();
        if (!menumgr) menumgr = bars;
        if (!objmenumgr) objmenumgr = popups;
        if (!toolmgr) toolmgr = tools;
        break;
    }
    case 11: {
        AppList* apps = appmgr ? appmgr->appList() : nullptr;
        if (menumgr) menumgr->createMenus(apps);
        if (objmenumgr) objmenumgr->createMenus(apps);
        if (_displayShellPtr && _displayShellPtr->toolPalette() && toolmgr) toolmgr->createTools(apps);
        break;
    }
    case 12:
        setStartupBusy(true);
        openMapStep();
        setStartupBusy(false);
        showIdleStatus();
        break;
    case 13:
        if (exitAsked()) return True;
        if (mapOpened && appmgr) appmgr->startInitialCommands();
        break;
    case 14:
        touchInitFile();
        break;
    case 15:
        finish();
        return True;
    default:
        return True;
    }
    return False;
}
