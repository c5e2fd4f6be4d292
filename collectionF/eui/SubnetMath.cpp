#include "SubnetMath.h"

#include <cstdio>

namespace {

// The four numbers as the check reads them, or false.
bool dotted(const char* text, int (&out)[4]) {
    if (!text) return false;
    int a[5];
    if (std::sscanf(text, "%d.%d.%d.%d.%d", &a[0], &a[1], &a[2], &a[3], &a[4]) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (a[i] < 0 || a[i] > 255) return false;
        out[i] = a[i];
    }
    return true;
}

}  // namespace

int check_ip_address(const char* text) {
    int a[4];
    return dotted(text, a) ? 1 : -1;
}

// The numbers the check accepted are the ones combined: the system's own
// address conversion refuses some texts the check lets through (a blank
// before, a point or words after) and reads "010" as octal, and its
// all-ones refusal would be taken for an address.
bool subnetOf(const char* address, const char* mask, std::string& subnet) {
    int a[4], m[4];
    if (!dotted(address, a) || !dotted(mask, m)) return false;
    char out[16];
    std::snprintf(out, sizeof out, "%d.%d.%d.%d", a[0] & m[0], a[1] & m[1], a[2] & m[2], a[3] & m[3]);
    subnet = out;
    return true;
}
