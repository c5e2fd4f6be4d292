// One input through the readers of the map program's shared registries: the
// first byte picks one (even, as "0": the default-map database's XDR record
// of a user's map; odd, as "1": the entries of the map registry), the rest
// is what the database held.
//
// A registry input is NUL-separated texts: the map asked about, then the
// registry's entries ("map host"), as the object database hands the list
// value out.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when something was read, 1 when nothing was.
int atlasRegistryOne(const uint8_t* data, size_t size);
