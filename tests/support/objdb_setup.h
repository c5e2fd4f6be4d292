// The opening most object-database fixtures share: the default database with
// its selection-name field, enumeration names, and the collection daemon's
// service entry on a loopback port. Header-only, so tests that link libqzw
// use it without the support library depending on libqzw.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"

namespace qztest {

// Makes and opens the default database and gives it the "Selection Name"
// field every object is named by; false when any step fails.
inline bool openObjectDatabase() {
    return QZwDbMakeDbDir("default") == 0 && QZwDbInit() == 0 &&
           QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                  QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD) != 0;
}

// Names an enumeration field's values, in order from 0.
inline bool nameEnumValues(QZwFieldId field, const std::vector<std::string>& names) {
    std::vector<char*> ptrs;
    for (const auto& n : names) ptrs.push_back(const_cast<char*>(n.c_str()));
    QZwEnumConstants c = {static_cast<int>(ptrs.size()), ptrs.data()};
    return QZwDbSetEnumConstants(field, &c) == 0;
}

// Points the service "zrcold" (and the other lines given) at a free loopback
// port through a private /etc/services, and clients at this station; 0 when
// the file cannot be laid over.
inline uint16_t serveZrcoldOnLoopback(const std::string& otherServices = "") {
    uint16_t port = freeLoopbackPort();
    if (!overlayFile("/etc/services", "zrcold " + std::to_string(port) + "/tcp\n" + otherServices)) return 0;
    setenv("ZRSERVER", "127.0.0.1", 1);
    return port;
}

}  // namespace qztest
