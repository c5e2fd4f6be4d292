// The message catalogue of the open-monitor programs, "extmon.cat" (set 1),
// and the formatting of its texts, whose placeholders may be numbered.
#pragma once

#include <string>

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(extmonMsg);

// Message n of set 1 (fallback text when the catalogue lacks it), formatted.
std::string omMsg(int n, const char* fallback, ...);
// A text that is no catalogue message, formatted the same way.
std::string omFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
