// Whether the process's user still has a log-on session, for a program that
// runs long (the map program) and starts others that need it: its own
// connection may be long gone with an earlier run of the daemon, so the
// question goes out as a new process would ask it.
#include "zrstransport.h"

int zrs_sessionState() {
    secInfo* const keptConnection = _sec;
    ZRSContext* const keptSettings = sec_context;
    ZRSLogInfo* const keptRecord = sec_loginfo;
    _sec = nullptr;
    sec_context = nullptr;
    sec_loginfo = nullptr;
    // The level answer carries the daemon's run; the login cache counts
    // only when it was written in that run (zrs_loadLoginCache).
    const int level = zrs_isSecOn();
    int state = level;
    if (level == ZRS_SEC_ON) state = sec_loginfo ? 0 : 36;
    if (_sec) {
        _sec->ch.shutdown();
        delete _sec;
    }
    delete sec_context;
    delete sec_loginfo;
    _sec = keptConnection;
    sec_context = keptSettings;
    sec_loginfo = keptRecord;
    return state;
}
