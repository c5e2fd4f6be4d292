// One pass of the collector's trap handling over arbitrary bytes: the SNMP
// message decoded as the trap session delivers it, then the enterprise
// test, the classification and the text Java would receive.
#pragma once

#include <cstddef>
#include <cstdint>

int collectorTrapTextOne(const uint8_t* data, size_t size);
