// Building the text requests of the client calls: NUL-terminated fields
// appended to a buffer of fixed capacity, each checked against its limit
// before it is written, and reading the integer answers.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>

struct ZRSLogInfo;

namespace zrs {

class Request {
public:
    explicit Request(size_t capacity) : cap_(capacity) {}

    // Appends text (taken from at most width bytes) and its NUL when it has
    // 1 to max characters; otherwise logs prefix and the format (with the
    // text, the file and the line), sets *status to code and returns false.
    bool field(const char* text, size_t width, size_t max, const char* prefix, const char* fmt,
               int code, int* status);
    // Appends the login record's login, group, client id and client host, as
    // the authorization and unauthorised-element requests begin; on a field
    // out of its limits logs it under prefix and sets *status (30, 28, 28, 29).
    bool accessHeader(const ZRSLogInfo& info, const char* prefix, int* status);
    // Appends the bytes as they are: false when they would not fit.
    bool bytes(const char* data, size_t n);
    // Appends the text and its NUL: false when it would not fit.
    bool text(const char* s) { return s && bytes(s, strlen(s) + 1); }

    const char* data() const { return buf_.data(); }
    int size() const { return static_cast<int>(buf_.size()); }
    char* at(size_t offset) { return &buf_[offset]; }

private:
    std::string buf_;
    size_t cap_;
};

// The answer (length bytes, not necessarily terminated) read as one decimal
// integer; false when it does not start with one.
bool replyInt(const char* reply, int length, int* value);
// The same for two integers separated by white space.
bool replyInts(const char* reply, int length, int* first, int* second);

}  // namespace zrs
