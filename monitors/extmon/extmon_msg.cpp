/*
 * Defines the accessor for "extmon.cat" that the header declares.
 */
#include "extmon_msg.h"

QZ_DEFINE_MSG_CATALOG(extmonMsg, "extmon.cat", Program)
