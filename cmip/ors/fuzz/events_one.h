// A slave's application of an update event to its database, on the event's
// value as arbitrary BER bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int eventsOne(const uint8_t* data, size_t size);
