// Event building from arbitrary trap bytes: decoded by the SNMP library,
// made an instance, every attribute asked for and the instance printed; a
// copy that changes an attribute leaves the original as it was.
#pragma once

#include <cstddef>
#include <cstdint>

int zrcorrTrapOne(const uint8_t* data, size_t size);
