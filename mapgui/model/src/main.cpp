// The map program's entry: the command line and environment, the process
// manager's link in map-daemon mode, the X toolkit, the handlers, the base
// object and display shell, the security check, and the event loop in which
// the staged start-up runs.
#include <X11/Xlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "appmgr/ChildSignals.h"
#include "appmgr/Command.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Pause.h"
#include "model/Startup.h"
#include "model/Xbase.h"
#include "qzhost.h"
#include "qzs.h"
#include "qzsafefile.h"
#include "qztl.h"
#include "registration/XTimer.h"
#include "start/NoDisplay.h"
#include "start/Security.h"
#include "start/StartText.h"
#include "ToolkitOptions.h"
#include "WindowPlace.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"
#include "widgets/Qzmap.h"
#include "widgets/WidgetShield.h"

namespace {

// Without a resource file of its own the program draws a connection in a
// colour of its status, as its icons are: the map widget's own defaults
// leave most states black, so that lines of different states look alike.
const char* const kFallbackResources[] = {
    "*unknownStatusLineColor: SteelBlue",
    "*upStatusLineColor: green3",
    "*unmanagedStatusLineColor: tan3",
    "*acknowledgedStatusLineColor: DarkGreen",
    "*user1StatusLineColor: HotPink",
    "*user2StatusLineColor: DarkViolet",
    "*unreachableStatusLineColor: grey50",
    // The control desk tool shows a desk, not a plain colour.
    "*controlDeskIconType: 2",
    "*controlDeskIconName: /usr/QZ/bitmaps/C/controldesk.xbm",
    "*controlDeskDragIconName: /usr/QZ/bitmaps/C/controldesk",
    nullptr,
};


ZrdProgramTimestamp programStamp;

const char* const daemonName = "zorvaned";
const char* const daemonLogDirectory = "/usr/QZ/log";
const char* const daemonLogName = "zorvane_daemon";

// The X toolkit's options of the program (the rest it scans itself).
XrmOptionDescRec options[] = {
    {const_cast<char*>("-fg"), const_cast<char*>("*foreground"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-ro"), const_cast<char*>("*readOnly"), XrmoptionNoArg, const_cast<char*>("TRUE")},
    {const_cast<char*>("-rw"), const_cast<char*>("*readOnly"), XrmoptionNoArg, const_cast<char*>("FALSE")},
    {const_cast<char*>("-map"), const_cast<char*>("*mapName"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-newmap"), const_cast<char*>("*createMap"), XrmoptionNoArg, const_cast<char*>("TRUE")},
    {const_cast<char*>("-initFile"), const_cast<char*>("*initFile"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-test"), const_cast<char*>("*uiTest"), XrmoptionNoArg, const_cast<char*>("TRUE")},
};
constexpr Cardinal num_options = sizeof options / sizeof options[0];

// Past the toolkit's options and the table above: the program's own words
// (-te, -to, -spmd with its display number, -copymap and -rmmap with their
// names) and those the launcher qzw hands on (-server with its host, -NFS,
// -LOCAL). Any other word is refused before a log, a display or a window
// exists; -copymap or -rmmap as the last word is reported by its own scan
// and start-up goes on.
bool commandLineFits(int argc, char** argv) {
    const std::vector<std::string> left = qzx::argumentsLeftByToolkit(argc, argv, options, num_options);
    for (size_t i = 0; i < left.size(); ++i) {
        const std::string& w = left[i];
        const bool hasNext = i + 1 < left.size();
        if (w == "-te" || w == "-to" || strcasecmp(w.c_str(), "-NFS") == 0 || strcasecmp(w.c_str(), "-LOCAL") == 0)
            continue;
        if (w == "-spmd") {
            if (hasNext && !left[i + 1].empty() && left[i + 1].find_first_not_of("0123456789") == std::string::npos)
                ++i;
            continue;
        }
        if (w == "-copymap" || w == "-rmmap") {
            if (hasNext) ++i;
            continue;
        }
        if (w == "-server" && hasNext) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void setCoreDirectory(const char* program) {
    const char* user = getenv("USER");
    std::string dir = user ? std::string(program) + "/" + user : std::string(program);
    zrd_SetCoreDirectory(dir.c_str());
}

// The daemon has no terminal: its output goes to the daemon log, opened the
// way root opens its files (never through a link).
void redirectToDaemonLog() {
    std::string path = start::format("%s/%s.log", daemonLogDirectory, daemonLogName);
    int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0644);
    if (fd >= 0) {
        fflush(stdout);
        fflush(stderr);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    start::say(start::format(
        start::text(56, "zorvaned: started by qzspmd,\nredirecting output to %s.\n").c_str(), path.c_str()));
    fflush(stderr);
}

void reportStart() {
    if (QZsInitComplete(SUCCESS, start::text(58, "Initialization complete").c_str()) > 0) {
        writeExploreFile();
        return;
    }
    std::string line = start::text(59, "qzw daemon: QZsInitComplete failed\n");
    start::log(start::logError, line);
    start::say(line);
    removeExploreFile();
    disconnectFromProcessManager();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened or started: what the process manager holds
    // for the map daemon goes to its applications alone.
    Command::keepManagersSockets();
    // A map started by hand holds the Java clients' port itself.
    start::say(Command::holdJavaServersPort());
    if (!commandLineFits(argc, argv)) {
        // Named by the command the operator types: the launcher qzw starts
        // this program under its own file name.
        fputs("usage: qzw [-map name [-newmap]] [-ro|-rw] [-copymap \"names\" | -rmmap \"names\"] [X toolkit options]\n"
              "       (qzw -h lists every option)\n",
              stderr);
        return 2;
    }
    wsEnableByApp = 1;
    zrdSetProgramTimestamp(&programStamp, "qzw_binary " __DATE__ " " __TIME__);
    setCoreDirectory("qzw_binary");
    qzwErrorTreat = 0;
    putenv(const_cast<char*>("ENV="));
    programName = strdup(argc > 0 && argv[0] ? argv[0] : "qzw");
    std::set_new_handler(newHandler);
    setlocale(LC_ALL, "");

    parseTraceOptions(argc, argv);
    daemonMode = parseDaemonOption(argc, argv);
    if (daemonMode) {
        redirectToDaemonLog();
        setCoreDirectory(daemonName);
    } else if (strcmp(baseName(programName), daemonName) == 0) {
        start::say(start::text(57, "zorvaned: not started by qzspmd. Exiting.\n"));
        exit(-1);
    }
    readIntervalSettings();
    parseMapOptions(argc, argv);

    XtToolkitInitialize();
    std::vector<char*> argvCopy(argv, argv + argc);
    argvCopy.push_back(nullptr);
    app_c = XtCreateApplicationContext();
    XtAppSetFallbackResources(app_c, const_cast<String*>(kFallbackResources));
    zrInitColorConverter(app_c);
    new XTimer(app_c);
    QZuTLInit(argc, argvCopy.data());

    disp = XtOpenDisplay(app_c, nullptr, nullptr, "QZw", options, num_options, &argc, argv);
    if (!disp) {
        start::log(start::logError, "Couldn't open display\n");
        start::say(start::text(16, "Couldn't open display\n"));
        start::say(start::displayNotOpened(int(argvCopy.size()) - 1, argvCopy.data()));
        exitMapGui(1);
    }
    // A box made anywhere in the program (a notice of the session's end, a
    // message box over the hidden shell) is placed by the station's rule
    // over the window the operator works in, not left at the screen's corner.
    qzplace::placeEveryDialog(disp, true);
    std::string display = std::string("DISPLAY=") + DisplayString(disp);
    putenv(strdup(display.c_str()));

    atexit(destroyDisplayShell);
    XSetErrorHandler(xErrorHandler);
    XSetIOErrorHandler(xIOErrorHandler);
    XtAppSetWarningHandler(app_c, xtWarningHandler);

    new Xbase(app_c, argc, argv);
    int shellError = 0;
    DisplayShell* shell = new DisplayShell(&shellError);
    if (shellError != 0) {
        // Without its windows the program has nothing to run on.
        std::string line = start::format(
            start::text(74, "qzw: the windows could not be created (error %d). Exiting.\n").c_str(), shellError);
        start::log(start::logError, line);
        start::say(line);
        exitMapGui(1);
    }
    toplevel = shell->widget();

    if (!daemonMode) checkUserSecurity();

    if (MainWindow* window = shell->mainWindow()) {
        window->setLeftMessage(start::text(18, "Initializing...").c_str());
        window->setRightMessage("");
    }
    initChildTable();

    XtAppAddTimeOut(app_c, static_cast<unsigned long>(pauseCheckInterval), CheckPause, nullptr);
    XtAppAddWorkProc(app_c, startupWorkProc, nullptr);

    if (pmdSocket) {
        reportStart();
        XtAppAddInput(app_c, pmdSocket, reinterpret_cast<XtPointer>(XtInputReadMask), processManagerInput, nullptr);
    }
    MainLoop();
    return 0;
}
