// One input through the dbm layer as a store's .pag file a dead writer may
// have left: opened by a reader and walked (a private recovered copy where
// gdbm refuses it), then by a writer under its exclusive lock and walked
// (recovered in its place, its header mended where gdbm refuses that); and
// the same bytes as the undo record of a replace a writer leaves beside it.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when both handles read the store, 1 when either did not.
int qzwDbmFileOne(const uint8_t* data, size_t size);
