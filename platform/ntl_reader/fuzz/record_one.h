// One record, as root's reader takes it from its port, through the reader's
// line and the formatter: for the fuzz target and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// The input is the record as the reader reads it: the 64-byte header, then
// the record's data. Returns 0 when the data was a record the formatter
// took, 1 otherwise; traps on a line that is not one bounded line.
int ntlReaderRecordOne(const uint8_t* data, size_t size);
