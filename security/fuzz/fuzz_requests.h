// One input through the daemon's request parsing (see fuzz_requests.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

// The request types the first byte may name, as their number less 2300.
extern const uint8_t kZrsdFuzzRequestTypes[];
extern const size_t kZrsdFuzzRequestTypeCount;

// 0 when the request parsed, -1 when it was refused or names no request;
// aborts when a parser accepts something its handler could not use.
int zrsdFuzzRequest(const uint8_t* data, size_t size);
