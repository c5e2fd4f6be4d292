// What the collector connector composes without a Java VM: the trap filter,
// the classification of topology traps, the texts handed to the Java
// collector, the SNMP settings with their defaults and the fully qualified
// host name of an address.
#pragma once

#include <netdb.h>

#include <cstdint>
#include <string>

#include "qzsnmp_conf.h"
#include "qzsnmp_pdu.h"
#include "zrcollection.h"

namespace jnicollector {

// The trap session's filter: traps of the station's enterprise with one of
// the topology numbers the collector follows.
const std::string& trapFilterText();

// The counter a topology trap's specific number counts under.
enum class TrapKind { Unknown, Manage, NetAddDel, IntfAddDel, NodeAddDel, NodeStatus, IntfStatus, Service, ZVQ };
TrapKind classifyTrap(int32_t specific);

// The trap is of the station's enterprise.
bool ofStationEnterprise(const QZsnmpPdu& pdu);

// The text of an accepted trap: its specific number, the value of the
// event's first text binding (its name), the agent's dotted address, then each
// binding from that one on. The station's events carry the channel's source
// number as their binding 0, which is not part of the text.
std::string trapText(const QZsnmpPdu& pdu);

// Collection notifications: "<code>\n<name>\n", then "<id>\n" for each object
// of a change list.
constexpr int kCollectionAdded = 99990001;
constexpr int kCollectionDeleted = 99990002;
constexpr int kObjectsAdded = 99990003;
constexpr int kObjectsRemoved = 99990004;
std::string collectionText(int code, const char* name);
std::string changeText(int code, const zrCollectionChangeList& change);

// A host entry's fully qualified name: the official name when it holds a
// ".", else the first alias that does, else the dotted first address ("" for
// none).
std::string fqdnOf(const hostent* host);

// An address text's key for the SNMP configuration: its first token when
// split at the letters "A" and "D".
std::string snmpKey(const char* address);

// The SNMP settings Java receives, with a 0 replaced by its default and an
// absent text by the empty one.
struct SnmpSettings {
    std::string name, community, setCommunity, proxy;
    int timeout = 0, retry = 0, pollInterval = 0, remotePort = 0;
};
SnmpSettings settingsOf(const QZsnmpConfEntry& entry);

// printf into a string of the length it needs.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace jnicollector
