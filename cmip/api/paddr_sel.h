// Selector texts and their octets, for the presentation-address routines.
#pragma once

namespace qzc {

// At most this many octets in a selector text.
constexpr int kSelectorMax = 64;

// The octets of a selector text ("0x" and hexadecimal digits, a double quote
// and the octets up to the next one, or the text itself), in a static buffer
// that the next call overwrites; *len gets their count. Null for a null
// argument, more than 64 octets (*len then tells how many the text would
// give) or a digit that is not hexadecimal (*len 0). The text is only read.
const char* sel2bin(const char* text, int* len);

// Writes n octets as a selector text into out (room octets): as they are
// when every octet lies between '!' and '~', else as "0x" and upper-case
// hexadecimal. 1 written, 0 not (null arguments, no room).
int bin2sel(const char* octets, int n, char* out, int room);

}  // namespace qzc
