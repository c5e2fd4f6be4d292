// zrsec_admin: the security administrator's program. It starts only after
// the checks of AdminStartup (no window before them), then shows the main
// window; every profile it shows or changes goes through the security
// daemon.
#include <X11/Intrinsic.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>

#include "AdminStartup.h"
#include "AdminWindow.h"
#include "qzwapi.h"
#include "qzwsession.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"
#include "widgets/Help.h"
#include "ProfileLines.h"
#include "ToolkitOptions.h"
#include "WindowPlace.h"

namespace {

Widget wToplevel = nullptr;
// The signal handler only notes SIGTERM or SIGINT on this pipe; the end
// runs in the event loop, which the pipe wakes, so that the daemon's update
// lock and the security context go as on Exit.
int termPipe[2] = {-1, -1};

void terminateAdmin() {
    killHelpProcesses();
    zrsadmin::endSecuritySession();
    exit(0);
}

void onTerm(XtPointer, int*, XtInputId*) { terminateAdmin(); }

void signalHandler(int sig) {
    signal(sig, signalHandler);
    if ((sig == SIGTERM || sig == SIGINT) && termPipe[1] >= 0) {
        const char note = 't';
        const ssize_t n = write(termPipe[1], &note, 1);
        (void)n;
    }
}

// The display went away: Xlib ends the program after this handler, which
// lets the daemon's lock and the context go first.
int displayLost(Display*) {
    killHelpProcesses();
    zrsadmin::endSecuritySession();
    exit(1);
    return 0;
}

void closeCallback(Widget, XtPointer mainWindow, XtPointer) {
    Widget quit = XtNameToWidget(static_cast<Widget>(mainWindow), "*quitDialog");
    if (quit) XtManageChild(quit);
}

void raiseMainWindow(void*, const char*, const char*, QZwObjectIdList*, int, char**) {
    if (wToplevel && XtIsRealized(wToplevel)) {
        XMapRaised(XtDisplay(wToplevel), XtWindow(wToplevel));
        XFlush(XtDisplay(wToplevel));
    }
}

void mapGuiEnd(void*, int, ...) {
    killHelpProcesses();
    zrsadmin::endSecuritySession();
    exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Only the toolkit's options: anything else is refused before the
    // server is asked, the update lock taken or a window made.
    if (!qzx::argumentsLeftByToolkit(argc, argv).empty()) {
        fputs("usage: zrsec_admin [X toolkit options]\n", stderr);
        return 2;
    }
    zrsadmin::launchOnServerIfClient(argc, argv);
    const zrsadmin::StartupResult start = zrsadmin::runStartupChecks(stderr);
    if (start.exitStatus) return start.exitStatus;
    if (pipe2(termPipe, O_CLOEXEC | O_NONBLOCK) != 0) termPipe[0] = termPipe[1] = -1;
    signal(SIGTERM, signalHandler);
    signal(SIGINT, signalHandler);
    const char* title = zrsadmin::adminText(50, "QZ Security Administration");
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) {
        printf("No display.\n");
        return 1;
    }
    XCloseDisplay(probe);
    if (QZwInit() == 0) {
        QZwAddCallback(1, nullptr, mapGuiEnd, nullptr);
        QZwAddActionCallback("zrsec_admin", raiseMainWindow, nullptr);
    }
    XtAppContext app = nullptr;
    wToplevel = XtVaAppInitialize(&app, "Zrsec_admin", nullptr, 0, &argc, argv, nullptr, XmNtitle, title, nullptr);
    app_c = app;
    XSetIOErrorHandler(displayLost);
    if (termPipe[0] >= 0)
        XtAppAddInput(app, termPipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), onTerm, nullptr);
    zrInitColorConverter(app);
    auto* window = new zrsadmin::AdminWindow(wToplevel, start.level);
    Atom protocols = XmInternAtom(XtDisplay(wToplevel), const_cast<char*>("WM_PROTOCOLS"), False);
    Atom deleteWindow = XmInternAtom(XtDisplay(wToplevel), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddProtocolCallback(wToplevel, protocols, deleteWindow, closeCallback, window->mainWindow());
    XtVaSetValues(wToplevel, XmNdeleteResponse, XmDO_NOTHING, XmNmappedWhenManaged, False, nullptr);
    // Over the map program's window that started it, else in the middle of
    // the screen, rather than at the corner where the map's window is; each
    // dialog and box over the window it belongs to.
    qzplace::placeEveryDialog(XtDisplay(wToplevel));
    XtRealizeWidget(wToplevel);
    qzplace::placeOverMapNow(wToplevel);
    XtMapWidget(wToplevel);
    toplevel = wToplevel;
    QZwXtAppMainLoop(app);
    // The loop ends only with a map session that is over: the map program
    // went without an end of session (killed, or its connection lost),
    // which ends the program as the end of the map GUI does.
    mapGuiEnd(nullptr, 1);
    return 1;
}
