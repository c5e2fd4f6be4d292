// The rule-set reader on arbitrary bytes: whatever it reads, the definition
// it builds writes a file that reads back to a definition writing the same
// bytes, and a refused file leaves an empty definition.
#pragma once

#include <cstddef>
#include <cstdint>

int zrcorrRuleSetOne(const uint8_t* data, size_t size);
