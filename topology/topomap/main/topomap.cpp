// topomap: the map application "Topology Map". The map program starts it
// with each map; it draws the networks and nodes of the topology that
// qztopmd serves on the open map and keeps their statuses in step until the
// map session ends. Without the daemon it ends with EX_TEMPFAIL, at its
// start or as soon as the daemon goes, and the map program starts it again
// later; each start reads the whole topology again.
#include <X11/Intrinsic.h>
#include <signal.h>
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ManagerLine.h"
#include "TopologyView.h"
#include "qzwapi.h"
#include "topo_events.h"
#include "topo_handle.h"

namespace {

// How often the topology is read again while the map is open: its changes
// reach the map within that time.
constexpr unsigned long kRereadMs = 5000;

TopologyView* view = nullptr;
XtAppContext context = nullptr;

void sessionEnded(void*, int, int) {
    QZwDone();
    exit(0);
}

void mapOpened(void*, int, QZwMapInfo*, QZwFieldBindList*) { view->mapOpened(); }

void mapClosing(void*, int, QZwMapInfo* map, long) {
    view->mapClosed();
    QZwAckMapClose(map, 0);
}

void reread(XtPointer, XtIntervalId*) {
    view->synchronise();
    XtAppAddTimeOut(context, kRereadMs, reread, nullptr);
}

int usage() {
    fputs("usage: topomap\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
            fputs("usage: topomap\nThe map application Topology Map, started by the map program.\n", stdout);
            return 0;
        }
        return usage();
    }
    // A line the daemon closed is seen by its hang-up, not by a signal.
    signal(SIGPIPE, SIG_IGN);
    // The daemon first: the map program takes the application's joining
    // the session as its being back, which it is not without the daemon.
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    if (th == nullptr) {
        // Started by the map program, which starts it again every few
        // seconds while the daemon is away and says so itself once a
        // minute, it writes nothing: a line here would come with every start.
        if (getenv("QZwSessionLoc") == nullptr) fputs("topomap: the topology daemon does not answer\n", stderr);
        return EX_TEMPFAIL;
    }
    if (QZwInit() != 0) {
        fprintf(stderr, "topomap: cannot join the map session (map library error %d)\n", QZwError());
        return 1;
    }
    if (watchManagerLine(th) != 0) managerGone();
    XtToolkitInitialize();
    context = XtCreateApplicationContext();
    view = new TopologyView(th);
    QZwAddCallback(1, nullptr, reinterpret_cast<QZwCallbackProc>(sessionEnded), nullptr);
    QZwAddCallback(3, nullptr, reinterpret_cast<QZwCallbackProc>(mapOpened), nullptr);
    QZwAddCallback(4, nullptr, reinterpret_cast<QZwCallbackProc>(mapClosing), nullptr);
    view->mapOpened();
    XtAppAddTimeOut(context, kRereadMs, reread, nullptr);
    QZwXtAppMainLoop(context);
    // The map program went without an end of session (killed, or its
    // display gone).
    QZwDone();
    return 0;
}
