/*
 * Turns the live master and slave entries of the local copy into the choice to run as slave or
 * not, and writes the entry when a new master is taken on. The caller's *master changes only as
 * these functions find or store a name.
 */
#include "slave_file.h"

#include <cstdio>
#include <ctime>
#include <vector>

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
    std::vector<QZsOrsEntry> roles;
    int rc = db.LiveOfClasses(ORS_MASTER_CLASS, ORS_SLAVE_CLASS, &roles);
    for (const QZsOrsEntry& e : roles) {
        if (master->empty() && e.objectClass == ORS_MASTER_CLASS) {
            if (e.hostName == G_MyHostName) {
                ORS_LOG(WARNING, 21, "slaveParseFile");
                return 0;
            }
            // An empty name leaves the master to a later master entry.
            *master = e.hostName;
        } else if (!seenOwn && ownSlave(e)) {
            seenOwn = true;
        }
        // Later entries are not read, so the first named master wins even if a later one names
        // this node.
        if (!master->empty() && seenOwn) return 1;
    }
    // A read that failed leaves the slave running: its checks repair the copy.
    if (rc != 0) return 1;
    // The own entry was not seen, or the loop would have returned.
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
    std::vector<QZsOrsEntry> slaves;
    // A failed read counts as absent, so slaveEntryVerify then asks for an upload.
    if (db.LiveOfClasses(ORS_SLAVE_CLASS, nullptr, &slaves) != 0) return false;
    for (const QZsOrsEntry& e : slaves)
        if (ownSlave(e)) return true;
    return false;
}

int adoptNewMaster(ORSfrw& db, const std::string& name, std::string* master) {
    ORS_PROC("adoptNewMaster");
    char stamp[16];
    // The mask keeps eight hex digits: 1700000000 gives "6553f100".
    std::snprintf(stamp, sizeof stamp, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    if (db.AddEntry(stamp, masterEntry(name)) != 0) {
        ORS_LOG(WARNING, 9, "adoptNewMaster");
        return 0;
    }
    // Reached only once the entry is written; on failure *master keeps its old name.
    G_cache.Flush();
    *master = name;
    return 1;
}
