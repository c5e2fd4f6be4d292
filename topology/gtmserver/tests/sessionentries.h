// The entries the session tests send: a vertex row by name, and a
// subscription setting the fields its valid attributes select.
#pragma once

#include <string>

#include "gtmdn.h"
#include "zrotentry.h"

namespace gtmtest {

inline Entry vertex(const std::string& name, gtmNotification notif) {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNotifId(notif);
    e.setNameBinding(VERTEX_NAME_BINDING);
    e.setValidAttributes(0x3);
    e.getRow().vertexEntry.vertexProtocol = 6;
    e.getRow().vertexEntry.vertexName = new OctetString(name.data(), static_cast<unsigned int>(name.size()));
    return e;
}

inline Entry subscription(attributeBitmap fields = 0x7FFF, stateTrap7603Type value = TRAP_ON_7603) {
    Entry e;
    e.setTableId(trapGenerationId);
    e.setNotifId(gtmSet);
    e.setValidAttributes(fields);
    for (int i = 0; i < 15; i++) e.getRow().slot[i].num = value;
    return e;
}

}  // namespace gtmtest
