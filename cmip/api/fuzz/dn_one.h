#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input through StringDnToQZcObject as the object database would
// hand over a stored name: the first octet is the count of "Syntax List"
// entries (255: no list at all, 254: a list of the wrong type), one signed
// octet per entry follows, and the rest is the "OSI Name" string, ended at
// its first NUL. A parse that succeeds is checked against the capacities and
// read whole, then parsed again to the same result. Returns 0 when the input
// parsed.
int dnParseOne(const uint8_t* data, size_t size);
