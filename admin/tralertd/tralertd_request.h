// A filter switch request as it arrives on tralertd's socket:
// "<filter file>\n<rule>\n<action>\n", at most 4095 bytes.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMaxSwitchRequest = 4095;

struct SwitchRequest {
    std::string file;
    std::string rule;
    int action = 0;   // 0 off, 1 on
};

// How many bytes make the request: > 0 at its third line end, 0 while it is
// not whole yet, -1 when it has grown past the limit without one.
long frameSwitchRequest(const char* bytes, size_t have);

// False for anything but a file, a rule and an action of 0 or 1.
bool parseSwitchRequest(const std::string& text, SwitchRequest* out);
