// The master's own entries at the start of master mode: one master entry
// naming this node, no slave entry of its own, a header that agrees.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "master.h"
#include "orslog.h"
#include "regsvcd.h"

namespace {

bool firstIPv4(const std::string& host, in_addr* out) {
    addrinfo hints{}, *res = nullptr;
    // The AF_INET hint makes the sockaddr_in cast below valid. Of several addresses only the first
    // in the resolver's list is taken.
    hints.ai_family = AF_INET;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// A name that does not resolve matches nothing, so init_verify takes a master entry with such a
// name for another node's.
bool sameNode(const std::string& a, const std::string& b) {
    in_addr x{}, y{};
    return firstIPv4(a, &x) && firstIPv4(b, &y) && x.s_addr == y.s_addr;
}

}  // namespace

QZsOrsEntry masterEntry(const std::string& node) {
    bool osi = std::string(MastersNetwork) == "OSI";
    QZsOrsEntry e;
    e.objectClass = ORS_MASTER_CLASS;
    e.objectInstance = "*";
    e.operations = "YYYYYYYYNNY";
    e.stack = osi ? "QZs_ACMIP" : "QZs_ACMOT";
    e.qos = osi ? "QZs_CMIP_EXP" : "QZs_CMOT_TCP";
    e.agent = "QZORS_M";
    e.targetHost = node;
    e.hostName = node;
    return e;
}

// Returns 0 when the entries agree, 1 when another node is master, whereupon masterMain decides
// the mode again, and -1 on a failure.
int init_verify(ORSfrw& db) {
    ORS_PROC("init_verify");
    char stamp[16];
    // The mask keeps the stamp at the eight lowercase hex digits that DeleteCurrent and AddEntry
    // accept: a time of 255 gives 000000ff.
    std::snprintf(stamp, sizeof stamp, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    const std::string me = G_MyHostName;
    QZsOrsEntry e;
    int rc;
    bool found = false;
    if (db.Top() != 0) {
        ORS_LOG(ERROR, 9, "init_verify");
        return -1;
    }
    while ((rc = db.Get(&e)) == 0) {
        if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == me) {
            if (db.DeleteCurrent(stamp, nullptr) != 0) {
                db.EndPass();
                ORS_LOG(ERROR, 9, "init_verify");
                return -1;
            }
            continue;
        }
        if (e.objectClass != ORS_MASTER_CLASS) continue;
        if (e.hostName == me) {
            found = true;
            break;
        }
        if (!sameNode(e.hostName, me)) {
            db.EndPass();
            ORS_LOG(WARNING, 21, "init_verify");
            return 1;
        }
    }
    // A break above leaves rc at 0, so found is tested first; without a match, only ORS_NOT_FOUND
    // means the walk reached the end.
    if (!found && rc != ORS_NOT_FOUND) {
        ORS_LOG(ERROR, 9, "init_verify");
        return -1;
    }
    if (!found) {
        if (db.AddEntry(stamp, masterEntry(me)) != 0) {
            ORS_LOG(ERROR, 9, "init_verify");
            return -1;
        }
    } else {
        // e still holds the entry the walk stopped at, and the loop below overwrites it, so this
        // comparison comes first. The values must stay those masterEntry writes, or the next start
        // fails here.
        if (e.objectInstance != "*" || e.operations != "YYYYYYYYNNY" || e.agent != "QZORS_M" || !e.password.empty() ||
            e.targetHost != me) {
            db.EndPass();
            ORS_LOG(ERROR, 10, "init_verify");
            return -1;
        }
        // The pass goes on behind the entry just checked, which therefore stays.
        while ((rc = db.Get(&e)) == 0) {
            bool extra = e.objectClass == ORS_MASTER_CLASS || (e.objectClass == ORS_SLAVE_CLASS && e.hostName == me);
            if (extra && db.DeleteCurrent(stamp, nullptr) != 0) {
                db.EndPass();
                ORS_LOG(ERROR, 9, "init_verify");
                return -1;
            }
        }
        if (rc != ORS_NOT_FOUND) {
            ORS_LOG(ERROR, 9, "init_verify");
            return -1;
        }
    }
    db.EndPass();
    std::string sum;
    if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0) {
        ORS_LOG(ERROR, 9, "init_verify");
        return -1;
    }
    // The deletes and the add above adjust the header's sum as they go, so it is compared after
    // the last of them.
    if (sum != std::string(db.CsumFile().c_str())) {
        ORS_LOG(ERROR, 10, "init_verify");
        return -1;
    }
    return 0;
}
