/*
 * Parses the input as shpmon.conf text, has the writer put the settings back into that same text,
 * and aborts if a second parse differs; the result is 0 when the input holds a colon, else 1.
 */
#include "conf_one.h"

#include <cstdlib>
#include <string>

#include "shpmon_settings.h"

int shpmonConfOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ShpSettings s = parseShpmonConf(text);
    ShpSettings again = parseShpmonConf(shpmonConfText(text, s));
    // What the writer puts down reads back as it was.
    if (again.pollingRate != s.pollingRate || again.fsThreshold != s.fsThreshold ||
        again.pagingThreshold != s.pagingThreshold || again.notification != s.notification ||
        again.monitor != s.origmonitor)
        abort();
    return text.find(':') != std::string::npos ? 0 : 1;
}
