// The BER decoder of libqzc notes every level it opens at QZC_NOTED_LEVEL
// and deeper in its notes file, appending three lines for each, and
// decoding goes on; its writer keeps the file within its size. Root's pmd
// decodes what any member of group qz (or a listed station) sends, so it
// also refuses, before decoding it, a message holding more elements that
// deep than one chain down to the decoder's deepest level does: one message
// then adds a few kilobytes of notes at most, where 2 octets of input could
// make a note of 80.
#pragma once

#include <qzc_ber.h>

#include <cstddef>
#include <cstdint>

namespace pmd {

// The depth whose levels the decoder notes (the message's own SEQUENCE is
// depth 1, as it is the decoder's level 1), and its deepest.
constexpr int kNotedDepth = QZC_NOTED_LEVEL;
constexpr int kDeepestLevel = QZC_MAXLEV - 1;
// The elements at kNotedDepth and deeper that a message may hold: one chain
// to the decoder's deepest level holds 62.
constexpr size_t kMostNotedElements = 64;
static_assert(kMostNotedElements >= size_t(kDeepestLevel - kNotedDepth + 1),
              "one chain to the deepest level is taken");

// The elements of the BER encoding (lengths definite or indefinite) that lie
// kNotedDepth deep or deeper, in the order a reader meets them, counting
// stopped past `most`; an element that does not read ends the count, as it
// ends the decoder's reading.
size_t deepElements(const uint8_t* bytes, size_t len, size_t most = kMostNotedElements);

}  // namespace pmd
