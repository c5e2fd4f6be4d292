// The rule-set reader on arbitrary bytes: whatever it reads, the definition
// it builds writes a file (or nothing, when the writer refuses it) that
// reads back to a definition writing the same bytes; a file read whole is
// written back, and a refused file leaves an empty definition.
#pragma once

#include <cstddef>
#include <cstdint>

int zrcorrRuleSetOne(const uint8_t* data, size_t size);
