// Texts of the SNMP library's error codes (the codes are in qzsnmp_errno.h).
#pragma once

#include "qzsnmp_errno.h"

// The text of an error code from the catalogue "qzsnmp" (set 1), or the
// built-in text when the catalogue or the message is missing. Codes outside
// 0 to QZSNMPERR_COUNT - 1 give "Unknown Error". The text belongs to the
// library: the same pointer comes back for the same code.
const char* QZsnmpErrString(int error);

// The catalogue accessor of the library ("qzsnmp"), of the library form: no
// locale is set before opening and, while the catalogue is not open, the
// caller's default text itself is the answer.
const char* _qzsnmpMsg(int setn, int n, const char* s);
