// One input through the relational topology store's readers: the input is
// the contents of the store's tables (as another program, an operator's SQL
// or a damaged file may have left them), written into an SQLite store made
// by qztoposchema; the store is then opened and its summary, networks,
// segments and nodes with their interfaces are read back.
//
// Input: records of a table byte (n % the number of tables, in the order
// the schema makes them) and one value per column of that table, each a
// type byte (n % 6: NULL; integer, 8 bytes big-endian; real, 8 bytes of an
// IEEE double; text, a length byte and the bytes; blob, the same; an id, a
// byte n giving the decimal text of n % 16).
//
// Writes /usr/QZ/conf and a database under /tmp: it runs only in the test
// isolation (QZ_ISOLATED set), and ends the process otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the store opened, 1 when it did not.
int topoRowsOne(const uint8_t* data, size_t size);
