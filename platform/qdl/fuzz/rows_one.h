// One input through the conversion of stored values into the rows a
// retrieve hands back: the input is a table's contents of any storage type
// (as another program or a damaged file may have left them) and the kinds
// the reader asks for, stored in an SQLite database of the instance
// directory and read back through the interface.
//
// Input: a byte giving the column count (1 + n % 6), a byte per column
// giving the wanted kind (n % 4), then values filling the rows in order, each
// a type byte (n % 5: NULL; integer, 8 bytes big-endian; real, 8 bytes of an
// IEEE double; text, a length byte and the bytes; blob, the same).
//
// Writes /usr/QZ/conf/qdl.conf and a database under /tmp: it runs only in
// the test isolation (QZ_ISOLATED set), and ends the process otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the rows were read back, 1 when the read was refused.
int qdlRowsOne(const uint8_t* data, size_t size);
