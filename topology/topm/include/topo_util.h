// Host, network and interface-type utilities of the topology engine.
//
// Addresses are IPv4 in network byte order unless a name says host order.
// Text results live in static buffers that the next call of the same routine
// overwrites. Failures are answered by the result alone.
#pragma once

#include <netdb.h>

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// The address of a host name or dotted address, or 0xFFFFFFFF. *entry (when
// given) receives the host entry of a resolved name, else null.
uint32_t hostaddress(const char* name, struct hostent** entry);
// The host's name, else the dotted address.
const char* hostname(uint32_t address);
// The network's name, else its dotted network number.
const char* netname(uint32_t address, uint32_t mask);
// The network number of a name or dotted number, or 0xFFFFFFFF.
uint32_t netaddr(const char* name);
// The name of the network the address belongs to, or null.
const char* getNetName(uint32_t address);
// The class mask of the address.
uint32_t getDefNetMask(uint32_t address);
// The name of a network (number in host order) from NIS "networks.byaddr".
const char* try_yp(uint32_t netHostOrder);
// Cuts text in place at its first blank or tab, or after length characters.
char* interpret(char* text, int length);

// The NIS key try_yp asks for (exposed for tests): the dotted number cut
// after the octets of its class and before the first all-zero component.
const char* nisNetworkKey(uint32_t netHostOrder);

// Interface types by SNMP ifType number, 0 to 153.
int ifTypeValue(const char* name);
const char* ifTypeName(int type);

// Object statuses: 1 Unknown ... 9 Unreachable.
int statusValue(const char* name);
const char* statusName(int status);

#ifdef __cplusplus
}
#endif
