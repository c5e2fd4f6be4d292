// Small national-language helpers.
#include "qzcat.h"

#include <ctime>

namespace {
char timeBuffer[50];
}

char* nl_cxtime(const time_t* timer, const char* format)
{
    timeBuffer[0] = '\0';
    if (format == nullptr)
        return timeBuffer;
    time_t now = timer != nullptr ? *timer : std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return timeBuffer;
    // strftime leaves the buffer undefined when the result does not fit.
    if (std::strftime(timeBuffer, sizeof timeBuffer, format, &local) == 0)
        timeBuffer[0] = '\0';
    return timeBuffer;
}

char* nl_init(const char* /*langname*/)
{
    return nullptr;
}
