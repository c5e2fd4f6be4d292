// Texts that came from a peer, made safe to log: a peer must not be able to
// forge log lines or send terminal controls to whoever reads the log.
#pragma once

#include <cstddef>
#include <string>

// The bytes with control characters (below 0x20, and 0x7f) written as C
// escapes ("\n", "\t", "\r", else "\x1b") and a backslash doubled; every
// other byte as it is. Stops at length bytes (a NUL inside is escaped too).
std::string QZescapeText(const char* text, size_t length);
// The same up to the terminating NUL; a null text gives "".
std::string QZescapeText(const char* text);
