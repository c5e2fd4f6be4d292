#include "node_community.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <string>
#include <vector>

#include "qzsnmp_conf.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_hostaddr.h"

namespace {

bool hasText(const char* s) { return s && *s; }

// The community of the node's own entry, looked for as the library's
// resolution does: under its address, its official name, the name given.
bool fromNodeEntry(const std::vector<std::string>& keys, std::string* community) {
    for (const std::string& key : keys) {
        if (key.empty()) continue;
        QZsnmpConfEntry* e = QZsnmpConfReadEntry(key.c_str());
        bool found = e && hasText(e->community);
        if (found) *community = e->community;
        QZsnmpConfFreeEntry(e);
        if (found) return true;
    }
    return false;
}

// The first wildcard entry that matches the address and names a community,
// in the configuration's order.
bool fromWildcard(QZipAddr_t address, std::string* community) {
    QZsnmpConfWcList* list = QZsnmpConfReadWcList();
    bool found = false;
    for (const QZsnmpConfWcList* n = list; n && !found; n = n->next) {
        const QZsnmpConfEntry* e = n->confEntry;
        if (e && hasText(e->name) && hasText(e->community) && QZsnmpMatchWild(e->name, address) == 0) {
            *community = e->community;
            found = true;
        }
    }
    QZsnmpConfFreeWcList(list);
    return found;
}

}  // namespace

NodeCommunity nodeCommunity(const std::string& node) {
    NodeCommunity r;
    hostent* h = nullptr;
    QZipAddr_t address = QZsnmpHostAddress(node.c_str(), &h);
    if (address == QZSNMP_NO_ADDR) {
        r.why = "its address cannot be found";
        return r;
    }
    // The resolver's entry lives until the next lookup.
    std::string official = h && hasText(h->h_name) ? h->h_name : "";
    char text[INET_ADDRSTRLEN] = "";
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    r.address = text;
    if (QZsnmpConfOpen(QZSNMP_CONF_READ) != 0) {
        r.why = std::string("the SNMP configuration cannot be read: ") + QZsnmpErrString(QZsnmpErrno);
        return r;
    }
    if (!fromNodeEntry({r.address, official, node}, &r.community) && !fromWildcard(address, &r.community))
        r.why = "the SNMP configuration gives it no community of its own";
    return r;
}
