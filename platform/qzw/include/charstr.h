// An owned text as the registration classes hand names and paths around.
#pragma once

#include <string>
#include <utility>

class charstr {
public:
    charstr() = default;
    charstr(const char* s) : s_(s ? s : "") {}  // NOLINT: texts convert as they do in C
    charstr(std::string s) : s_(std::move(s)) {}  // NOLINT
    const char* c_str() const { return s_.c_str(); }
    operator const char*() const { return s_.c_str(); }  // NOLINT
    size_t length() const { return s_.size(); }
    const std::string& str() const { return s_; }
    bool operator==(const charstr& o) const { return s_ == o.s_; }

private:
    std::string s_;
};
