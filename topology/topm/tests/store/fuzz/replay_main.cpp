// The record decoders over the checked-in corpus and seeded mutations of it,
// with mutations that know XDR: version words and counts swapped for edge
// values.
//
// usage: topm_records_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

namespace {

void mutateXdr(qztest::Bytes& b, std::mt19937& rng) {
    static const uint32_t words[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 30, 31, 32, 33, 256, 257, 0x7FFFFFFF, 0xFFFFFFFF};
    if (b.size() < 5) return;
    size_t slots = (b.size() - 1) / 4;
    size_t at = 1 + 4 * std::uniform_int_distribution<size_t>(0, slots - 1)(rng);
    uint32_t w = words[rng() % (sizeof words / sizeof words[0])];
    b[at] = static_cast<uint8_t>(w >> 24);
    b[at + 1] = static_cast<uint8_t>(w >> 16);
    b[at + 2] = static_cast<uint8_t>(w >> 8);
    b[at + 3] = static_cast<uint8_t>(w);
}

int decode(const uint8_t* data, size_t size) { return decodeOneRecord(data, size); }

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, decode, mutateXdr); }
