#include "SecurityLevel.h"

#include "zrsec.h"

int securityLevel() { return zrs_isSecOn(); }
