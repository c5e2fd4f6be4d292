// The BER decoder of libqzc notes every level it opens at a nesting of 450
// and deeper in /tmp/testFilter.out, appending three lines for each, and
// decoding goes on. Root's pmd decodes what any member of group qz (or a
// listed station) sends, so two bounds keep those notes from filling /tmp:
// a message holding more elements that deep than one chain down to the
// decoder's deepest level does is refused before it is decoded (one message
// then adds a few kilobytes at most, where 2 octets of input could make a
// note of 80), and the file is turned over as the station's other logs are
// once it passes its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pmd {

// The depth whose levels the decoder notes (the message's own SEQUENCE is
// depth 1, as it is the decoder's level 1).
constexpr int kNotedDepth = 450;
// The elements at kNotedDepth and deeper that a message may hold: one chain
// to the decoder's deepest level holds 62.
constexpr size_t kMostNotedElements = 64;

// The elements of the BER encoding (lengths definite or indefinite) that lie
// kNotedDepth deep or deeper, in the order a reader meets them, counting
// stopped past `most`; an element that does not read ends the count, as it
// ends the decoder's reading.
size_t deepElements(const uint8_t* bytes, size_t len, size_t most = kMostNotedElements);

// The decoder's notes file, turned over once it is past maxBytes: it
// becomes generation 1, the older move one place up, the oldest beyond kept
// goes, and the decoder's next note starts a new file. maxBytes 0: never.
class DecoderNotes {
public:
    DecoderNotes(std::string path, long maxBytes, int kept) : path_(std::move(path)), max_(maxBytes), kept_(kept) {}
    // After each message decoded (one lstat while the file is within its
    // size). A file that is not pmd's own (a link, another user's) is left
    // alone, as the decoder leaves it.
    void afterDecode();

private:
    std::string path_;
    long max_;
    int kept_;
};

}  // namespace pmd
