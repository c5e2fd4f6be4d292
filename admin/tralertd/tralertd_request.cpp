/*
 * Finds where a switch request ends in the bytes read so far and splits it into its three lines: a
 * positive framing result is the length to cut for the parser, which fills *out only after its
 * checks pass.
 */
#include "tralertd_request.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

long frameSwitchRequest(const char* bytes, size_t have)
{
    int ends = 0;
    for (size_t i = 0; i < have && i < kMaxSwitchRequest; ++i) {
        if (bytes[i] == '\n' && ++ends == 3)
            return static_cast<long>(i + 1);
    }
    // A third line end at byte 4095 still counts (i is 4094); 4095 bytes without one give -1.
    return have >= kMaxSwitchRequest ? -1 : 0;
}

bool parseSwitchRequest(const std::string& text, SwitchRequest* out)
{
    std::istringstream in(text);
    SwitchRequest r;
    std::string actionText;
    if (!std::getline(in, r.file) || !std::getline(in, r.rule) || !std::getline(in, actionText))
        return false;
    if (r.file.empty() || r.rule.empty() || actionText.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long action = std::strtol(actionText.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || (action != 0 && action != 1))
        return false;
    r.action = static_cast<int>(action);
    *out = r;
    return true;
}
