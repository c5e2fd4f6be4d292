// Date-time values between the interface's local-time text
// "YYYY.MM.DD HH:MM:SS" and the ISO text the databases store.
#pragma once

#include <cstddef>
#include <string>

namespace qdl {

// A caller's date text ("YYYY.MM.DD HH:MM:SS"; '-' between the date's parts
// is taken too) as ISO "YYYY-MM-DD HH:MM:SS". False when it is not exactly
// that form or not a real date and time.
bool dateToIso(const char* text, std::string& iso);

// A value read from a database (outside bytes, not terminated) as the
// interface's text, written into out (20 bytes with its terminator). Takes
// "YYYY-MM-DD HH:MM:SS" with 'T' or a blank in the middle, '.' or '-' in the
// date, and an optional fraction of a second (dropped). False for anything
// else.
bool dateFromStored(const char* data, size_t length, char out[20]);

}  // namespace qdl
