// One input through the help map reader: the bytes become the help
// directory's "dhelpmap" (a directory of the process's own under /tmp, named
// by QZwHelpDir) and a few topics are looked up.
#pragma once
#include <cstddef>
#include <cstdint>

// Makes the help directory once per process; false when it cannot.
bool helpMapPrepare();
// 0 when a topic was found, 1 when none was.
int helpMapOne(const uint8_t* data, size_t size);
// Removes the help directory.
void helpMapCleanUp();
