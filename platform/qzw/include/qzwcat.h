// The map library's catalogue of strings: field names and other texts that a
// localised installation may rename, in "qzw.cat" (set 1 holds the field
// names). Looked up without setting a locale first; a missing catalogue or
// message gives the caller's default text.
#pragma once

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(_qzwstringMsg);
