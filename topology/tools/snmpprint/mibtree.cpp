// The compiled-in MIB tree: the standard MIB's eight groups with their
// tables and entries, under iso.org.dod.internet, with the directory,
// experimental and private subtrees and the two other roots.
#include "snmpprint.h"

namespace mib {
namespace {
// A child list holding only its terminator, for subtrees that have a name but nothing listed below
// it. childWith finds no match in it, just as for a leaf, whose children pointer is null.
const MibTreeNode* const kNone[] = {nullptr};
}  // namespace

// #name turns the identifier into the label, so the two cannot drift apart. With no printer given,
// print_variable picks one by the value's type. A const at namespace scope stays private to its
// source file unless declared extern first, as snmpprint.h does for sysDescr; another node needs
// such a declaration before other files can refer to it.
#define MIB_LEAF(name, id) const MibTreeNode name = {#name, id, nullptr, nullptr, nullptr};
// For objects whose printer is fixed by the object and not by the received type. The printer still
// checks the type, so sysUpTime arriving as an integer prints an "Unexpected Type" line and is not
// converted.
#define MIB_PRINTED(name, id, printer) const MibTreeNode name = {#name, id, nullptr, printer, nullptr};
// The list is found by token pasting: MIB_ENUM(ifType, 3) refers to ifType_enum, which must be
// declared earlier under exactly that name.
#define MIB_ENUM(name, id) const MibTreeNode name = {#name, id, nullptr, print_integer, name##_enum};
// The label is given apart from the identifier because some labels cannot be identifiers:
// "private" is a keyword and becomes privateNode, and top has an empty label. At least one child
// is required, since the list is built as the arguments, a comma and the terminator; childless
// nodes are written out by hand with kNone.
#define MIB_NODE(name, label, id, ...)                                          \
    static const MibTreeNode* const name##_children[] = {__VA_ARGS__, nullptr}; \
    const MibTreeNode name = {label, id, name##_children, nullptr, nullptr};

// The entry with the null label ends a list; print_integer and print_asn_enum take no length and
// walk until they meet it. A received 6 prints as "INTEGER: ethernet-csmacd(6)".
const MibEnum ifType_enum[] = {{"other", 1}, {"regular1822", 2}, {"hdh1822", 3}, {"ddn-x25", 4}, {"rfc877-x25", 5}, {"ethernet-csmacd", 6}, {"iso88023-csmacd", 7}, {"iso88024-tokenBus", 8}, {"iso88025-tokenRing", 9}, {"iso88026-man", 10}, {"starLan", 11}, {"proteon-10Mbit", 12}, {"proteon-80Mbit", 13}, {"hyperchannel", 14}, {"fddi", 15}, {"lapb", 16}, {"sdlc", 17}, {"ds1", 18}, {"e1", 19}, {"basicISDN", 20}, {"primaryISDN", 21}, {"propPointToPointSerial", 22}, {nullptr, 0}};
const MibEnum ifAdminStatus_enum[] = {{"up", 1}, {"down", 2}, {"testing", 3}, {nullptr, 0}};
// The same states as for ifAdminStatus, yet a list of its own, because MIB_ENUM derives the list's
// name from the object's.
const MibEnum ifOperStatus_enum[] = {{"up", 1}, {"down", 2}, {"testing", 3}, {nullptr, 0}};
const MibEnum ipForwarding_enum[] = {{"gateway", 1}, {"host", 2}, {nullptr, 0}};
const MibEnum ipRouteType_enum[] = {{"other", 1}, {"invalid", 2}, {"direct", 3}, {"indirect", 4}, {nullptr, 0}};
// Lookup compares enumValue and not the position, so gaps are allowed. Here 8 prints "INTEGER:
// rip(8)", while 15, which has no entry, prints "INTEGER: 15".
const MibEnum ipRouteProto_enum[] = {{"other", 1}, {"local", 2}, {"netmgmt", 3}, {"icmp", 4}, {"egp", 5}, {"ggp", 6}, {"hello", 7}, {"rip", 8}, {"is-is", 9}, {"es-is", 10}, {"ciscoIgrp", 11}, {"bbnSpfIgp", 12}, {"ospf", 13}, {"bgp", 14}, {nullptr, 0}};
const MibEnum tcpRtoAlgorithm_enum[] = {{"other", 1}, {"constant", 2}, {"rsre", 3}, {"vanj", 4}, {nullptr, 0}};
const MibEnum tcpConnState_enum[] = {{"closed", 1}, {"listen", 2}, {"synSent", 3}, {"synReceived", 4}, {"established", 5}, {"finWait1", 6}, {"finWait2", 7}, {"closeWait", 8}, {"lastAck", 9}, {"closing", 10}, {"timeWait", 11}, {nullptr, 0}};
const MibEnum egpNeighState_enum[] = {{"idle", 1}, {"acquisition", 2}, {"down", 3}, {"up", 4}, {"cease", 5}, {nullptr, 0}};

// Nodes are defined from the leaves up, because a parent's list takes its children's addresses. A
// sub-identifier has to be unique only among siblings: sysDescr, ifNumber and ifIndex are all 1
// under different parents. An object left out of its parent's list cannot be reached and prints as
// a plain number. Instance suffixes, such as the final 0 of sysDescr.0, are not nodes.
MIB_LEAF(sysDescr, 1)
MIB_LEAF(sysObjectID, 2)
MIB_PRINTED(sysUpTime, 3, print_timeticks)
MIB_NODE(system, "system", 1, &sysDescr, &sysObjectID, &sysUpTime)
MIB_LEAF(ifNumber, 1)
MIB_LEAF(ifIndex, 1)
MIB_LEAF(ifDescr, 2)
MIB_ENUM(ifType, 3)
MIB_LEAF(ifMtu, 4)
MIB_LEAF(ifSpeed, 5)
MIB_LEAF(ifPhysAddress, 6)
MIB_ENUM(ifAdminStatus, 7)
MIB_ENUM(ifOperStatus, 8)
MIB_PRINTED(ifLastChange, 9, print_timeticks)
MIB_LEAF(ifInOctets, 10)
MIB_LEAF(ifInUcastPkts, 11)
MIB_LEAF(ifInNUcastPkts, 12)
MIB_LEAF(ifInDiscards, 13)
MIB_LEAF(ifInErrors, 14)
MIB_LEAF(ifInUnknownProtos, 15)
MIB_LEAF(ifOutOctets, 16)
MIB_LEAF(ifOutUcastPkts, 17)
MIB_LEAF(ifOutNUcastPkts, 18)
MIB_LEAF(ifOutDiscards, 19)
MIB_LEAF(ifOutErrors, 20)
MIB_LEAF(ifOutQLen, 21)
MIB_NODE(ifEntry, "ifEntry", 1, &ifIndex, &ifDescr, &ifType, &ifMtu, &ifSpeed, &ifPhysAddress, &ifAdminStatus, &ifOperStatus, &ifLastChange, &ifInOctets, &ifInUcastPkts, &ifInNUcastPkts, &ifInDiscards, &ifInErrors, &ifInUnknownProtos, &ifOutOctets, &ifOutUcastPkts, &ifOutNUcastPkts, &ifOutDiscards, &ifOutErrors, &ifOutQLen)
MIB_NODE(ifTable, "ifTable", 2, &ifEntry)
MIB_NODE(interfaces, "interfaces", 2, &ifNumber, &ifTable)
MIB_LEAF(atIfIndex, 1)
MIB_LEAF(atPhysAddress, 2)
MIB_LEAF(atNetAddress, 3)
MIB_NODE(atEntry, "atEntry", 1, &atIfIndex, &atPhysAddress, &atNetAddress)
MIB_NODE(atTable, "atTable", 1, &atEntry)
MIB_NODE(at, "at", 3, &atTable)
MIB_ENUM(ipForwarding, 1)
MIB_LEAF(ipDefaultTTL, 2)
MIB_LEAF(ipInReceives, 3)
MIB_LEAF(ipInHdrErrors, 4)
MIB_LEAF(ipInAddrErrors, 5)
MIB_LEAF(ipForwDatagrams, 6)
MIB_LEAF(ipInUnknownProtos, 7)
MIB_LEAF(ipInDiscards, 8)
MIB_LEAF(ipInDelivers, 9)
MIB_LEAF(ipOutRequests, 10)
MIB_LEAF(ipOutDiscards, 11)
MIB_LEAF(ipOutNoRoutes, 12)
MIB_LEAF(ipReasmTimeout, 13)
MIB_LEAF(ipReasmReqds, 14)
MIB_LEAF(ipReasmOKs, 15)
MIB_LEAF(ipReasmFails, 16)
MIB_LEAF(ipFragOKs, 17)
MIB_LEAF(ipFragFails, 18)
MIB_LEAF(ipFragCreates, 19)
MIB_PRINTED(ipAdEntAddr, 1, print_ipaddress)
MIB_LEAF(ipAdEntIfIndex, 2)
MIB_PRINTED(ipAdEntNetMask, 3, print_ipaddress)
MIB_LEAF(ipAdEntBcastAddr, 4)
MIB_NODE(ipAddrEntry, "ipAddrEntry", 1, &ipAdEntAddr, &ipAdEntIfIndex, &ipAdEntNetMask, &ipAdEntBcastAddr)
MIB_NODE(ipAddrTable, "ipAddrTable", 20, &ipAddrEntry)
MIB_PRINTED(ipRouteDest, 1, print_ipaddress)
MIB_LEAF(ipRouteIfIndex, 2)
MIB_LEAF(ipRouteMetric1, 3)
MIB_LEAF(ipRouteMetric2, 4)
MIB_LEAF(ipRouteMetric3, 5)
MIB_LEAF(ipRouteMetric4, 6)
MIB_PRINTED(ipRouteNextHop, 7, print_ipaddress)
MIB_ENUM(ipRouteType, 8)
MIB_ENUM(ipRouteProto, 9)
MIB_LEAF(ipRouteAge, 10)
MIB_NODE(ipRouteEntry, "ipRouteEntry", 1, &ipRouteDest, &ipRouteIfIndex, &ipRouteMetric1, &ipRouteMetric2, &ipRouteMetric3, &ipRouteMetric4, &ipRouteNextHop, &ipRouteType, &ipRouteProto, &ipRouteAge)
MIB_NODE(ipRouteTable, "ipRouteTable", 21, &ipRouteEntry)
MIB_NODE(ip, "ip", 4, &ipForwarding, &ipDefaultTTL, &ipInReceives, &ipInHdrErrors, &ipInAddrErrors, &ipForwDatagrams, &ipInUnknownProtos, &ipInDiscards, &ipInDelivers, &ipOutRequests, &ipOutDiscards, &ipOutNoRoutes, &ipReasmTimeout, &ipReasmReqds, &ipReasmOKs, &ipReasmFails, &ipFragOKs, &ipFragFails, &ipFragCreates, &ipAddrTable, &ipRouteTable)
MIB_LEAF(icmpInMsgs, 1)
MIB_LEAF(icmpInErrors, 2)
MIB_LEAF(icmpInDestUnreachs, 3)
MIB_LEAF(icmpInTimeExcds, 4)
MIB_LEAF(icmpInParmProbs, 5)
MIB_LEAF(icmpInSrcQuenchs, 6)
MIB_LEAF(icmpInRedirects, 7)
MIB_LEAF(icmpInEchos, 8)
MIB_LEAF(icmpInEchoReps, 9)
MIB_LEAF(icmpInTimestamps, 10)
MIB_LEAF(icmpInTimestampReps, 11)
MIB_LEAF(icmpInAddrMasks, 12)
MIB_LEAF(icmpInAddrMaskReps, 13)
MIB_LEAF(icmpOutMsgs, 14)
MIB_LEAF(icmpOutErrors, 15)
MIB_LEAF(icmpOutDestUnreachs, 16)
MIB_LEAF(icmpOutTimeExcds, 17)
MIB_LEAF(icmpOutParmProbs, 18)
MIB_LEAF(icmpOutSrcQuenchs, 19)
MIB_LEAF(icmpOutRedirects, 20)
MIB_LEAF(icmpOutEchos, 21)
MIB_LEAF(icmpOutEchoReps, 22)
MIB_LEAF(icmpOutTimestamps, 23)
MIB_LEAF(icmpOutTimestampReps, 24)
MIB_LEAF(icmpOutAddrMasks, 25)
MIB_LEAF(icmpOutAddrMaskReps, 26)
MIB_NODE(icmp, "icmp", 5, &icmpInMsgs, &icmpInErrors, &icmpInDestUnreachs, &icmpInTimeExcds, &icmpInParmProbs, &icmpInSrcQuenchs, &icmpInRedirects, &icmpInEchos, &icmpInEchoReps, &icmpInTimestamps, &icmpInTimestampReps, &icmpInAddrMasks, &icmpInAddrMaskReps, &icmpOutMsgs, &icmpOutErrors, &icmpOutDestUnreachs, &icmpOutTimeExcds, &icmpOutParmProbs, &icmpOutSrcQuenchs, &icmpOutRedirects, &icmpOutEchos, &icmpOutEchoReps, &icmpOutTimestamps, &icmpOutTimestampReps, &icmpOutAddrMasks, &icmpOutAddrMaskReps)
MIB_ENUM(tcpRtoAlgorithm, 1)
MIB_LEAF(tcpRtoMin, 2)
MIB_LEAF(tcpRtoMax, 3)
MIB_LEAF(tcpMaxConn, 4)
MIB_LEAF(tcpActiveOpens, 5)
MIB_LEAF(tcpPassiveOpens, 6)
MIB_LEAF(tcpAttemptFails, 7)
MIB_LEAF(tcpEstabResets, 8)
MIB_LEAF(tcpCurrEstab, 9)
MIB_LEAF(tcpInSegs, 10)
MIB_LEAF(tcpOutSegs, 11)
MIB_LEAF(tcpRetransSegs, 12)
MIB_ENUM(tcpConnState, 1)
MIB_PRINTED(tcpConnLocalAddress, 2, print_ipaddress)
MIB_LEAF(tcpConnLocalPort, 3)
MIB_PRINTED(tcpConnRemAddress, 4, print_ipaddress)
MIB_LEAF(tcpConnRemPort, 5)
MIB_NODE(tcpConnEntry, "tcpConnEntry", 1, &tcpConnState, &tcpConnLocalAddress, &tcpConnLocalPort, &tcpConnRemAddress, &tcpConnRemPort)
MIB_NODE(tcpConnTable, "tcpConnTable", 13, &tcpConnEntry)
MIB_NODE(tcp, "tcp", 6, &tcpRtoAlgorithm, &tcpRtoMin, &tcpRtoMax, &tcpMaxConn, &tcpActiveOpens, &tcpPassiveOpens, &tcpAttemptFails, &tcpEstabResets, &tcpCurrEstab, &tcpInSegs, &tcpOutSegs, &tcpRetransSegs, &tcpConnTable)
MIB_LEAF(udpInDatagrams, 1)
MIB_LEAF(udpNoPorts, 2)
MIB_LEAF(udpInErrors, 3)
MIB_LEAF(udpOutDatagrams, 4)
MIB_NODE(udp, "udp", 7, &udpInDatagrams, &udpNoPorts, &udpInErrors, &udpOutDatagrams)
MIB_LEAF(egpInMsgs, 1)
MIB_LEAF(egpInErrors, 2)
MIB_LEAF(egpOutMsgs, 3)
MIB_LEAF(egpOutErrors, 4)
MIB_ENUM(egpNeighState, 1)
MIB_PRINTED(egpNeighAddr, 2, print_ipaddress)
MIB_NODE(egpNeighEntry, "egpNeighEntry", 1, &egpNeighState, &egpNeighAddr)
MIB_NODE(egpNeighTable, "egpNeighTable", 5, &egpNeighEntry)
MIB_NODE(egp, "egp", 8, &egpInMsgs, &egpInErrors, &egpOutMsgs, &egpOutErrors, &egpNeighTable)
MIB_NODE(mibNode, "mib", 1, &system, &interfaces, &at, &ip, &icmp, &tcp, &udp, &egp)
MIB_NODE(mgmt, "mgmt", 2, &mibNode)
const MibTreeNode directory = {"directory", 1, kNone, nullptr, nullptr};
// Identifiers below this node keep its name and go on in numbers: 1.3.6.1.3.5 prints as
// ".iso.org.dod.internet.experimental.5".
const MibTreeNode experimental = {"experimental", 3, kNone, nullptr, nullptr};
// The enterprise subtree of the tree's first makers; its numbers are ours.
MIB_LEAF(sysId, 1)
MIB_NODE(CMU_mib, "CMU_mib", 1, &sysId)
MIB_LEAF(CMU_Router, 2)
MIB_LEAF(CMU_KIP, 3)
MIB_NODE(CMU, "CMU", 3, &CMU_mib, &CMU_Router, &CMU_KIP)
MIB_NODE(enterprises, "enterprises", 1, &CMU)
MIB_NODE(privateNode, "private", 4, &enterprises)
MIB_NODE(internet, "internet", 1, &directory, &mgmt, &experimental, &privateNode)
MIB_NODE(dod, "dod", 6, &internet)
MIB_NODE(org, "org", 3, &dod)
MIB_NODE(iso, "iso", 1, &org)
const MibTreeNode ccitt = {"ccitt", 0, kNone, nullptr, nullptr};
// The label has hyphens, which an identifier cannot contain, so MIB_LEAF could not have made it
// from the name.
const MibTreeNode joint_iso_ccitt = {"joint-iso-ccitt", 2, kNone, nullptr, nullptr};
// The nameless start for identifiers given from the top. Lookups begin with its children, so
// neither its empty label nor its 0 appears in a printed name.
MIB_NODE(top, "", 0, &ccitt, &iso, &joint_iso_ccitt)
}  // namespace mib

// Initialised with a constant address, so the pointer and the tree are ready before any dynamic
// initialisation runs.
const MibTreeNode* const root = &mib::top;
const MibTreeNode* const rfc1066_mib = &mib::mibNode;
// The path from top to mibNode in numbers. read_objid puts it in front of what it reads from
// rfc1066_mib on, so the two must describe the same node.
const uint32_t RFC1066_MIB[6] = {1, 3, 6, 1, 2, 1};
// This must be letter for letter what sprint_objid makes of the six numbers above, since
// print_variable compares it with the start of a name in order to cut it off. A label changed on
// that path has to be changed here too.
const char RFC1066_MIB_text[] = ".iso.org.dod.internet.mgmt.mib";
