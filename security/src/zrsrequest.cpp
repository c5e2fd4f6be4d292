// Text requests of the client calls and their integer answers.
#include "zrsrequest.h"

#include <stdio.h>
#include <string.h>

#include "zrsec.h"

namespace zrs {

bool Request::field(const char* text, size_t width, size_t max, const char* prefix,
                    const char* fmt, int code, int* status) {
    const size_t n = text ? strnlen(text, width) : 0;
    if (text && n >= 1 && n <= max && n < width && bytes(text, n) && bytes("", 1)) return true;
    // Show what was given, bounded: a field may lack its terminator.
    const std::string shown = text ? std::string(text, n) : std::string("(null)");
    const std::string format = std::string(prefix) + " " + fmt;
    secLogMsg(4, 1, 0, format.c_str(), shown.c_str(), __FILE__, __LINE__);
    if (status) *status = code;
    return false;
}

bool Request::accessHeader(const ZRSLogInfo& info, const char* prefix, int* status) {
    return field(info.zrlogin, sizeof info.zrlogin, 8, prefix,
                 "zrlogin name length is invalid [%s].  File: %s, Line: %d", 30, status) &&
           field(info.zrgroup, sizeof info.zrgroup, 8, prefix,
                 "zrgroupid name length is invalid [%s].  File: %s, Line: %d", 28, status) &&
           field(info.client_id, sizeof info.client_id, 8, prefix,
                 "system login id name length is invalid [%s].  File: %s,  Line %d", 28, status) &&
           field(info.client_host, sizeof info.client_host, 255, prefix,
                 "system login name length is invalid [%s].  File: %s, Line: %d", 29, status);
}

bool Request::bytes(const char* data, size_t n) {
    if (buf_.size() + n > cap_) return false;
    buf_.append(data, n);
    return true;
}

namespace {
std::string terminated(const char* reply, int length) {
    if (!reply || length <= 0) return std::string();
    return std::string(reply, strnlen(reply, static_cast<size_t>(length)));
}
}  // namespace

bool replyInt(const char* reply, int length, int* value) {
    const std::string text = terminated(reply, length);
    int v = 0;
    if (sscanf(text.c_str(), "%i", &v) != 1) return false;
    *value = v;
    return true;
}

bool replyInts(const char* reply, int length, int* first, int* second) {
    const std::string text = terminated(reply, length);
    int a = 0, b = 0;
    if (sscanf(text.c_str(), "%i %i", &a, &b) != 2) return false;
    *first = a;
    *second = b;
    return true;
}

}  // namespace zrs
