// SNMP configuration entries for the JNI libraries' tests: written as values,
// handed to the configuration database (or to the code under test) as its
// records. Header-only: the tests that use it link the SNMP library.
#pragma once

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "qzsnmp_conf.h"

namespace jnitest {

struct ConfEntry {
    std::string name, community, setCommunity, proxy;   // "" for none
    int timeout = 0, retry = 0, pollInterval = 0;
    int port = 0;   // host order

    // The record, pointing into this entry's texts.
    QZsnmpConfEntry record() {
        QZsnmpConfEntry e{};
        auto text = [](std::string& s) { return s.empty() ? nullptr : &s[0]; };
        e.name = text(name);
        e.community = text(community);
        e.setCommunity = text(setCommunity);
        e.proxy = text(proxy);
        e.timeout = timeout;
        e.retry = retry;
        e.pollInterval = pollInterval;
        e.remotePort = htons(static_cast<uint16_t>(port));
        return e;
    }
};

// Makes the configuration database with the default entry and the node
// entries; false when any step fails.
inline bool storeSnmpConf(ConfEntry def, std::vector<ConfEntry> nodes) {
    if (QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE) != 0) return false;
    def.name = QZSNMP_DEFAULT_NAME;
    QZsnmpConfEntry d = def.record();
    bool ok = QZsnmpConfStoreDefault(&d) == 0;
    for (ConfEntry& n : nodes) {
        QZsnmpConfEntry e = n.record();
        ok = ok && QZsnmpConfCreateEntry(&e) == 0;
    }
    QZsnmpConfClose();
    return ok;
}

}  // namespace jnitest
