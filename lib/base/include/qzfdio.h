// Whole transfers on a descriptor: a write or read that the system cut short
// or that a signal interrupted goes on where it stopped, so a record is
// either all written (all read) or the call says it is not.
#pragma once

#include <cstddef>

// Writes the n bytes; false on the first error.
bool QZwriteFull(int fd, const void* data, size_t n);
// Reads exactly n bytes; false on an error or an end of file before them.
bool QZreadFull(int fd, void* data, size_t n);
