// Conversions between the model's own status types and the 7603 types of the
// table rows, and the spread of a name into a row's index fields.
//
// The name functions copy pointers, not strings: the row then refers to the
// name's own strings. They give 0, or 12 when they refuse.
#pragma once

#include "gtmdn.h"
#include "gtmobjset.h"

typedef int availabilityStatus7603Type;
typedef int alarmStatus7603Type;
typedef int unknownStatus7603Type;
typedef int UnknownStatusType;
typedef int OperationalStateType;
typedef int ObjectStatusType;

availabilityStatus7603Type AvailabilityStatusTypeToAvailabilityStatus7603Type(const ObjectLst& list);
alarmStatus7603Type AlarmStatusTypeToAlarmStatus7603Type(const ObjectLst& list);
unknownStatus7603Type UnknownStatusTypeToUnknownStatus7603Type(UnknownStatusType v);
operationalState7603Type OperationalStateTypeToOperationalState7603Type(OperationalStateType v);
simpleConn7603Type ObjectStatusTypeToSimpleConn7603Type(ObjectStatusType v);
vertex7603Type ObjectStatusTypeToVertex7603Type(ObjectStatusType v);
graph7603Type ObjectStatusTypeToGraph7603Type(ObjectStatusType v);
arc7603Type ObjectStatusTypeToArc7603Type(ObjectStatusType v);

// New sets of bit numbers, ascending; the caller owns them. Null when the set
// cannot be made.
ObjectLstSet* AvailabilityStatus7603TypeToAvailabilityStatusType(availabilityStatus7603Type mask);
ObjectLstSet* AlarmStatus7603TypeToAlarmStatusType(alarmStatus7603Type mask);
UnknownStatusType UnknownStatus7603TypeToUnknownStatusType(unknownStatus7603Type v);
OperationalStateType OperationalState7603TypeToOperationalStateType(operationalState7603Type v);
ObjectStatusType SimpleConn7603TypeToObjectStatusType(simpleConn7603Type v);
ObjectStatusType Vertex7603TypeToObjectStatusType(vertex7603Type v);
ObjectStatusType Graph7603TypeToObjectStatusType(graph7603Type v);
ObjectStatusType Arc7603TypeToObjectStatusType(arc7603Type v);

typedef unsigned char dnConvResult;

dnConvResult DnToIndexGraphTable(const Dn* dn, graphProtocol7603Type** protocol, OctetString** name);
dnConvResult DnToIndexVertexTable(const Dn* dn, long* protocol, OctetString** name);
dnConvResult DnToIndexSapTable(const Dn* dn, long* protocol, sapAddress7603Type** address);
dnConvResult DnToIndexSimpleConnTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                      long* index, long* binding);
dnConvResult DnToIndexArcTable(const Dn* dn, endpointProtocol7603Type* aProtocol, OctetString** aName,
                               endpointProtocol7603Type* zProtocol, OctetString** zName, long* index,
                               long* binding);
dnConvResult DnToComponentMembersTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                       long* binding);
dnConvResult DnToConnectionPartnerTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                        long* binding);
dnConvResult DnToIndexId(const Dn* dn, long* index);
dnConvResult ConvArcNameBinding(nameBinding7603Type binding, nameBinding7603Type* aBinding,
                                nameBinding7603Type* zBinding);
