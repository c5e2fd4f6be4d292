// xxmap: the map application "XX Map". The map program starts it with each
// map; it shows the graph-topology manager's graphs on the open map and
// follows the manager's notifications until the map session ends.
#include <X11/Intrinsic.h>

#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FlushTimer.h"
#include "Map.h"
#include "NotifySemaphore.h"
#include "TableRow.h"
#include "XXMap.h"
#include "qzwapi.h"

namespace {
// Shared with xxmd: the two never change the object database's mirror of
// one row at once.
const char* const kSemaphore = "/usr/QZ/xxmap";

void sessionEnded(void*, int, ...) { Map::exitApplication(0); }

int usage() {
    fputs("usage: xxmap\n", stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
            fputs("usage: xxmap\nThe map application XX Map, started by the map program.\n", stdout);
            return 0;
        }
        return usage();
    }
    // Outside a map session (run by hand) there is nothing to wait for: the
    // session's refusal below says so.
    const bool fromMap = getenv("QZwSessionLoc") != nullptr;
    // Its daemons before the map session: without zrlockd's semaphore or the
    // manager XX Map has nothing to show, and both go while the station
    // restarts. The status tells the map program to wait for them rather
    // than count a failure, and XX Map joins the session only once it can
    // stay: a join would tell the map program it was back. The session with
    // the manager is held here until the map's objects, which share it, hold
    // it too. Nothing is written of the wait: the map program starts XX Map
    // again every few seconds while the station is away and says so itself,
    // once a minute; a line here would come with every start.
    std::unique_ptr<XXMap> manager;
    if (fromMap) {
        _semaphoreAddr = openNotifySemaphore(kSemaphore);
        if (_semaphoreAddr == 0) {
            closeNotifySemaphore(_semaphoreAddr);
            return EX_TEMPFAIL;
        }
        manager.reset(new XXMap);
        if (XXMap::topoMgr == nullptr) {
            closeNotifySemaphore(_semaphoreAddr);
            return EX_TEMPFAIL;
        }
    }
    if (QZwInit() != 0) {
        fprintf(stderr, "xxmap: cannot join the map session (map library error %d)\n", QZwError());
        closeNotifySemaphore(_semaphoreAddr);
        return 1;
    }
    Fields::initStatics();
    TableRow::initStatics();
    XtToolkitInitialize();
    xxmapAppContext = XtCreateApplicationContext();
    theMap = new Map;
    manager.reset();
    QZwAddCallback(1, nullptr, sessionEnded, nullptr);
    QZwXtAppMainLoop(xxmapAppContext);
    // The map program went without an end of session (killed, or its
    // display gone).
    Map::exitApplication(0);
}
