// The map database's four record decoders on outside bytes: the first byte
// picks the decoder (map, object, submap, symbol), the rest is the record.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the bytes decoded into a record (which then must encode and decode
// again to the same bytes), 1 when they were refused. Aborts on a record that
// decodes but does not come back the same.
int mapdbDecodeOne(const uint8_t* data, size_t size);
