// The message catalogue of the SNMP command-line tools, "snmpCmds.cat".
#pragma once

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(_snmpCmdsMsg);
