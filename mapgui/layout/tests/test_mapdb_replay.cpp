// The record decoders over the checked-in corpus and seeded mutations.
//
// usage: mapgui_mapdb_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "test_mapdb_decode_one.h"

namespace {

// Counts and versions are where damaged records go wrong: set one of the
// leading words (the version or a count further in) to a value near a limit.
void mutateWord(qztest::Bytes& input, std::mt19937& rng) {
    if (input.size() < 5) return;
    static const uint32_t values[] = {0, 1, 2, 3, 4, 100, 101, 256, 257, 1024, 1025, 0x7fffffff, 0xffffffff};
    size_t words = (input.size() - 1) / 4;
    size_t at = 1 + 4 * (rng() % words);
    uint32_t v = values[rng() % (sizeof values / sizeof values[0])];
    for (int i = 0; i < 4; ++i) input[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, mapdbDecodeOne, mutateWord); }
