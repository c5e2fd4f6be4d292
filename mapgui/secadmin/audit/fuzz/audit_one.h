// One input for the audit record reader: the bytes read as an audit file.
#pragma once

#include <cstddef>
#include <cstdint>

int auditOne(const uint8_t* data, size_t size);
