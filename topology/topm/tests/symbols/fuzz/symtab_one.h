// One input through a symbol-type table reader: the first byte picks the
// table (even, as "0": the OID table oid_to_sym; odd, as "1": the
// interface-type table if_to_sym), the rest is the file's text; every entry
// read is then looked up the way the map's symbol choice looks it up.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the table held an entry, 1 when it held none.
int topmSymtabOne(const uint8_t* data, size_t size);
