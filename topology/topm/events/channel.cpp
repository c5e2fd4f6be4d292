// The topology event channel to trapd.
#include <cstdlib>

#include "qzlookup.h"
#include "topm_event.h"

// The topology daemon client knows where the daemon, and so its trapd, runs.
// A program without the client (some engine tests) has no such host: the
// channel then goes to this station's trapd.
extern "C" char* getTopmServer(const char* dbname) __attribute__((weak));

namespace {
event_infoEMS processEventInfo;
}

int topmEventOpen(const char* dbname, const char* server, EventInfo* ei, int option) {
    EventInfo chan = (ei && *ei) ? *ei : &processEventInfo;
    char* daemonHost = nullptr;
    if (!server && getTopmServer) server = daemonHost = getTopmServer(dbname);
    int fd;
    if (server) {
        fd = open_event(chan, static_cast<uint16_t>(option), server, QZE_ADDR_TCP);
    } else {
        fd = open_event(chan, static_cast<uint16_t>(option), QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET);
        if (fd < 0) {
            char* host = QZDefaultServerName();
            fd = open_event(chan, static_cast<uint16_t>(option), host, QZE_ADDR_TCP);
            free(host);
        }
    }
    free(daemonHost);
    if (fd < 0) return -1;
    if (ei && !*ei) *ei = chan;
    return fd;
}

int topmEventClose(EventInfo ei) { return close_event(ei); }
