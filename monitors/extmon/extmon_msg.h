// The open-monitor programs' message catalogue, "extmon.cat" (set 1).
#pragma once

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(extmonMsg);
