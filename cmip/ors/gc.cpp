// The automatic garbage check of the registration database (gc.h).
#include "gc.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "master.h"
#include "orslog.h"
#include "regsvcd.h"

time_t G_lastGarbageCheck = 0;

// The check is due only when strictly more than the interval has passed; if the header cannot be
// read, it is not due.
int timeForGarbageCheck(ORSf& db, int master, time_t now) {
    ORS_PROC("timeForGarbageCheck");
    std::string gc;
    if (db.GetGlobalInfo(nullptr, &gc, nullptr, nullptr) != 0) {
        ORS_LOG(WARNING, 9, "timeForGarbageCheck");
        return 0;
    }
    // The header's time is hexadecimal text, so base 16 is needed; text without hex digits gives
    // 0.
    long from = static_cast<long>(std::strtoul(gc.c_str(), nullptr, 16));
    if (static_cast<long>(G_lastGarbageCheck) > from) from = static_cast<long>(G_lastGarbageCheck);
    // Minutes to seconds: a timer of 60 gives 3600, so at exactly 3600 seconds the answer is still
    // 0.
    long interval = (master ? G_masterGCtimer : G_slaveGCtimer) * 60;
    if (interval == 0) return 0;
    return static_cast<long>(now) - from > interval ? 1 : 0;
}

int tooMuchGarbage(ORSf& db, int master, time_t now) {
    ORS_PROC("tooMuchGarbage");
    double total = 0, garbage = 0;
    QZsOrsEntry e;
    int n;
    if (db.Top() != 0) {
        ORS_LOG(WARNING, 9, "tooMuchGarbage");
        return 0;
    }
    while ((n = db.GetAll(&e)) > 0) {
        total += n;
        if (!e.live) garbage += n;
    }
    if (n != ORS_NOT_FOUND) {
        ORS_LOG(WARNING, 9, "tooMuchGarbage");
        return 0;
    }
    // Kept only after a pass that reached the end, so a failed read does not put off the next
    // check.
    G_lastGarbageCheck = now;
    if (total == 0) return 0;
    double percent = garbage * 100.0 / total;
    return percent > static_cast<double>(master ? G_masterGCthreshold : G_slaveGCthreshold) ? 1 : 0;
}

int collectTheGarbage(ORSfrw& db) {
    ORS_PROC("collectTheGarbage");
    char stamp[16];
    // The mask keeps the time at exactly eight hex digits.
    std::snprintf(stamp, sizeof stamp, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    if (db.CollectGarbage(G_MyHostName, stamp) != 0) {
        ORS_LOG(WARNING, 9, "collectTheGarbage");
        return -1;
    }
    // Flushed only on success; after a failure the old file is still in use.
    G_cache.Flush();
    ORS_LOG(INFO, 35);
    return 0;
}
