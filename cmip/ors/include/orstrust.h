// The master's trusted hosts: one host name a line, read anew at every
// lookup so that the administrator's edits count from the next request. A
// file that is not root's, or that group or others may write, is not a list
// anybody should be trusted by: it counts as unreadable.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "charstr.h"

class ORStrust {
public:
    // unsafe is told the file name when the file is refused for its owner or
    // mode (once per open).
    explicit ORStrust(const char* path, std::function<void(const char*)> unsafe = nullptr);
    ~ORStrust();
    ORStrust(const ORStrust&) = delete;
    ORStrust& operator=(const ORStrust&) = delete;

    // 0 listed, -1 not listed, -2 a null, empty or over-long name, -3 the
    // file cannot be read (missing, or refused).
    int isTrusted(const char* host);
    int refresh();

private:
    void reopen();
    void close();

    int closed_ = 1;
    charstr name_;
    FILE* fp_ = nullptr;
    bool refused_ = false;
    std::function<void(const char*)> unsafe_;
};
