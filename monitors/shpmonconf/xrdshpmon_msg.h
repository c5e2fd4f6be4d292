// The message catalogue of the monitor configuration program, "xrdshpmon.cat".
#pragma once

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(_xkq_libMsg);
