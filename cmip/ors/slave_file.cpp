#include "slave_file.h"

#include <cstdio>
#include <ctime>

#include "master.h"
#include "orslog.h"
#include "regsvcd.h"

namespace {

bool ownSlave(const QZsOrsEntry& e) { return e.objectClass == ORS_SLAVE_CLASS && e.hostName == G_MyHostName; }

}  // namespace

int slaveParseFile(ORSf& db, std::string* master, bool* needSlaveEntry) {
    ORS_PROC("slaveParseFile");
    master->clear();
    *needSlaveEntry = false;
    bool seenOwn = false;
    QZsOrsEntry e;
    int rc = db.Top();
    if (rc == 0) {
        while ((rc = db.Get(&e)) == 0) {
            if (master->empty() && e.objectClass == ORS_MASTER_CLASS) {
                if (e.hostName == G_MyHostName) {
                    db.EndPass();
                    ORS_LOG(WARNING, 21, "slaveParseFile");
                    return 0;
                }
                // An empty name leaves the master to a later master entry.
                *master = e.hostName;
            } else if (!seenOwn && ownSlave(e)) {
                seenOwn = true;
            }
            if (!master->empty() && seenOwn) {
                db.EndPass();
                return 1;
            }
        }
    }
    // A read that failed leaves the slave running: its checks repair the copy.
    if (rc != ORS_NOT_FOUND) return 1;
    if (!master->empty()) {
        *needSlaveEntry = true;
        return 1;
    }
    if (seenOwn) {
        ORS_LOG(ERROR, 18);
        return 1;
    }
    ORS_LOG(WARNING, 21, "slaveParseFile");
    return 0;
}

bool ownSlaveEntryPresent(ORSf& db) {
    QZsOrsEntry e;
    if (db.Top() != 0) return false;
    while (db.Get(&e) == 0) {
        if (ownSlave(e)) {
            db.EndPass();
            return true;
        }
    }
    return false;
}

int adoptNewMaster(ORSfrw& db, const std::string& name, std::string* master) {
    ORS_PROC("adoptNewMaster");
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    if (db.AddEntry(stamp, masterEntry(name)) != 0) {
        ORS_LOG(WARNING, 9, "adoptNewMaster");
        return 0;
    }
    G_cache.Flush();
    *master = name;
    return 1;
}
