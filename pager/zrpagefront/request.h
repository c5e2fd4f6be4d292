// The paging service's requests as they arrive: where one ends, and what a
// page request asks for.
#pragma once

#include <cstddef>
#include <string>

// Bytes of the longest request taken; a longer one is no request.
constexpr size_t kPageRequestMax = 4096;

// How many bytes make the whole request (> 0), 0 when that cannot be told
// yet, -1 when the bytes are no request.
long pageRequestLength(const char* bytes, size_t have);

struct PageRequest {
    enum Kind { Page, Summary, Status, Bad } kind = Bad;
    std::string sender;     // what the client claims; only a station's is kept
    int priority = -1;      // -1: none given
    bool touchTone = false; // "-n"
    std::string address;
    std::string message;
    std::string error;      // why it is Bad
};

// The request in the bytes that pageRequestLength framed.
PageRequest parsePageRequest(const char* bytes, size_t len);
