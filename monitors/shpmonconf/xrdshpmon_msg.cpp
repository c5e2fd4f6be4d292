/*
 * Holds the single definition of the message catalogue that xrdshpmon_msg.h declares.
 */
#include "xrdshpmon_msg.h"

QZ_DEFINE_MSG_CATALOG(_xkq_libMsg, "xrdshpmon.cat", Program)
