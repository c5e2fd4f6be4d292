// Whole transfers on a descriptor: a write or read that the system cut short
// or that a signal interrupted goes on where it stopped, so a record is
// either all written (all read) or the call says it is not.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes the n bytes; false on the first error. A write that took nothing
// fails with ENOSPC.
bool QZwriteFull(int fd, const void* data, size_t n);
// The same at the file's offset `at`, the descriptor's own offset left as
// it is: a short count goes on from where it stopped, and a disk that takes
// no more fails with its own error (ENOSPC), never with a stale errno.
bool QZpwriteFull(int fd, const void* data, size_t n, off_t at);
// Reads exactly n bytes; false on an error or an end of file before them.
bool QZreadFull(int fd, void* data, size_t n);
