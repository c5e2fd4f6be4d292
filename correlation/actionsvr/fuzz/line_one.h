// The action server's readers on arbitrary bytes, which come from outside:
// the bytes as a whole request and as an action line must give a program
// and only the variables a program is given; and fields escaped as the
// engine writes them must read back as they were.
#pragma once

#include <cstddef>
#include <cstdint>

int actionLineOne(const uint8_t* data, size_t size);
