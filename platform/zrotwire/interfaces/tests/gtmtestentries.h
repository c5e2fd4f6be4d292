// Entries and wire words that the graph library's, dadi's and the benchmark's
// tests build again and again.
#pragma once

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "zrotentry.h"

namespace gtmtest {

// The big-endian bytes of XDR words.
inline std::vector<char> words(const std::vector<uint32_t>& w) {
    std::vector<char> out(w.size() * 4);
    for (size_t i = 0; i < w.size(); i++) {
        uint32_t n = htonl(w[i]);
        std::memcpy(out.data() + 4 * i, &n, 4);
    }
    return out;
}

// A vertex entry carrying its index (protocol and name).
inline Entry vertex(const std::string& name, gtmNotification notif = gtmCreate, long protocol = ETHERNET_CSMACD) {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNameBinding(_VERTEX_NAME_BINDING);
    e.setNotifId(notif);
    e.setValidAttributes(0x3);
    e.getRow().vertexEntry.vertexProtocol = protocol;
    e.getRow().vertexEntry.vertexName = new OctetString(name.data(), static_cast<unsigned>(name.size()));
    return e;
}

// A graph entry carrying its index (protocol and name).
inline Entry graph(const std::string& name, gtmNotification notif = gtmCreate,
                   const std::string& protocol = "1.3.6.1.4.1.99.13.1") {
    Entry e;
    e.setTableId(graphTableId);
    e.setNameBinding(_GRAPH_NAME_BINDING);
    e.setNotifId(notif);
    e.setValidAttributes(0x3);
    e.getRow().graphEntry.graphProtocol = new OctetString(protocol.data(), static_cast<unsigned>(protocol.size()));
    e.getRow().graphEntry.graphName = new OctetString(name.data(), static_cast<unsigned>(name.size()));
    return e;
}

// An arc between two vertices, by its endpoints and index.
inline Entry arc(const std::string& a, const std::string& z, long index, gtmNotification notif = gtmCreate) {
    Entry e;
    e.setTableId(arcTableId);
    e.setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
    e.setNotifId(notif);
    e.setValidAttributes(0x1F);
    arcEntryType& r = e.getRow().arcEntry;
    r.aEndpointProtocol.vertex = ETHERNET_CSMACD;
    r.zEndpointProtocol.vertex = ETHERNET_CSMACD;
    r.aEndpointName = new OctetString(a.c_str());
    r.zEndpointName = new OctetString(z.c_str());
    r.arcIndexId = index;
    return e;
}

// A member row of a graph of the given protocol: the vertex as component
// `index` of the graph.
inline Entry member(const std::string& graphProtocol, const std::string& graphName, const std::string& vertexName,
                    long index, gtmNotification notif = gtmCreate) {
    Entry e;
    e.setTableId(membersTableId);
    e.setNameBinding(_GRAPH_NAME_BINDING);
    e.setNotifId(notif);
    // The member's kind (0x10) goes with its name: the manager needs both.
    e.setValidAttributes(0x7 | 0x10 | 0x20 | 0x40);
    membersEntryType& m = e.getRow().membersEntry;
    m.memberProtocol = new OctetString(graphProtocol.c_str());
    m.memberName = new OctetString(graphName.c_str());
    m.memberIndexId = index;
    m.memberNameBinding = _VERTEX_NAME_BINDING;
    m.memberComponentProtocol.vertex = ETHERNET_CSMACD;
    m.memberComponentName = new OctetString(vertexName.c_str());
    return e;
}

}  // namespace gtmtest
