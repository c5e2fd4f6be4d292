// xxmap: the map application "XX Map". The map program starts it with each
// map; it shows the graph-topology manager's graphs on the open map and
// follows the manager's notifications until the map session ends.
#include <X11/Intrinsic.h>

#include <sysexits.h>

#include <cstdio>
#include <cstring>

#include "FlushTimer.h"
#include "Map.h"
#include "NotifySemaphore.h"
#include "TableRow.h"
#include "qzwapi.h"
#include "vadodebug.h"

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
    if (QZwInit() != 0) {
        fprintf(stderr, "xxmap: cannot join the map session (map library error %d)\n", QZwError());
        return 1;
    }
    Fields::initStatics();
    TableRow::initStatics();
    _semaphoreAddr = openNotifySemaphore(kSemaphore);
    if (_semaphoreAddr == 0) {
        Dbg(__FILE__, __LINE__, "main", "Cannot open the notification semaphore of zrlockd.", 8);
        fputs("xxmap: cannot open the notification semaphore of zrlockd\n", stderr);
        Map::exitApplication(1);
    }
    XtToolkitInitialize();
    xxmapAppContext = XtCreateApplicationContext();
    theMap = new Map;
    // Without the manager there is nothing to show or keep: the map
    // program hears so from the status and starts XX Map again later.
    if (XXMap::topoMgr == nullptr) {
        fputs("xxmap: the topology manager does not answer\n", stderr);
        Map::exitApplication(EX_TEMPFAIL);
    }
    QZwAddCallback(1, nullptr, sessionEnded, nullptr);
    QZwXtAppMainLoop(xxmapAppContext);
    // The map program went without an end of session (killed, or its
    // display gone).
    Map::exitApplication(0);
}
