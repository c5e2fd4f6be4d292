// The SNMPv1 manager library libqzsnmp: BER primitives, PDU records and
// message encoding, message dumps, the session records and the error codes.
#pragma once

#include "qzsnmp_addr.h"
#include "qzsnmp_ber.h"
#include "qzsnmp_dump.h"
#include "qzsnmp_errno.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_types.h"
