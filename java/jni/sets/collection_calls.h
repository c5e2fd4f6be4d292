// The work of the collection natives without a Java VM: a collection's
// members with the node fields the sniffer shows, the collections that hold
// an object, and a collection's description and rule. Each gives 0 or the
// collection API's error code.
#pragma once

#include <functional>
#include <string>

#include "qzwtypes.h"
#include "zrcollection.h"

namespace jnisets {

// The node fields the sniffer's members carry (0 until set).
struct NodeFields {
    QZwFieldId ipStatus = 0, ipHostname = 0, ipAddress = 0;
};
// The ids of "IP Status", "IP Hostname" and "SNMP ipAddress", the object
// database opened first when it is not.
NodeFields lookUpNodeFields();

struct Member {
    int index = 0;
    QZwObjectId id = 0;
    int status = 0;
    std::string address, host;   // read only when fields are given
};

// The members of the collection: count(n) once, then each(member) in list
// order. No list or no members: neither is called and the result is the
// API's error code (0 when the daemon reported none).
int resolveMembers(const char* name, const NodeFields* fields, const std::function<void(int)>& count,
                   const std::function<void(const Member&)>& each);

// The collections that hold the object, each in list order; none: the
// API's error code.
int collectionsOf(QZwObjectId object, const std::function<void(const zrCollectionDefn&)>& each);

// The description and the rule of a collection; the API's error code when it
// has none.
int infoOf(const char* name, std::string* desc, std::string* rule);

}  // namespace jnisets
