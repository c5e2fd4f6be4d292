// One input of the command-table reader: the bytes as oid_to_command, read
// whole and then again from the middle as the on-the-fly process does.
#pragma once

#include <cstddef>
#include <cstdint>

int nonipdTableOne(const uint8_t* data, size_t size);
