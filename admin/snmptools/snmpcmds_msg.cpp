#include "snmpcmds_msg.h"

QZ_DEFINE_MSG_CATALOG(_snmpCmdsMsg, "snmpCmds.cat", Program)
