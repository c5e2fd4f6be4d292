// One input of the event decoders: an SNMP trap message as trapd passes it
// on, decoded and handed to the topology event decoder of a handle on the
// database "campus", with every callback set.
#pragma once

#include <cstddef>
#include <cstdint>

int decodeOneEvent(const uint8_t* data, size_t size);
