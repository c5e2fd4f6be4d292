/*
 * Hands the library's two answers back unchanged and keeps neither.
 */
#include "SecurityLevel.h"

#include "zrsec.h"

int securityLevel() { return zrs_isSecOn(); }

int sessionState() { return zrs_sessionState(); }
