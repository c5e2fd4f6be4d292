// The pager's readers of outside bytes, one input at a time: the carriers,
// protocols, defaults and modem files (written to a private file and read
// back) and a journal record.
#pragma once

#include <cstddef>
#include <cstdint>

using PagerDecodeOne = int (*)(const uint8_t* data, size_t size);
// The decoder of a kind ("carriers", "protocols", "defaults", "modem",
// "journal", "answers"), or null.
PagerDecodeOne pagerDecoder(const char* kind);
