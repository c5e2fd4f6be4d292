// The icon-type file reader over the checked-in corpus and seeded mutations.
//
// usage: mapgui_icontype_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

namespace {

// Counts, widths, heights and byte counts are 32-bit words after the
// signature: set one to a value near a limit.
void mutateWord(qztest::Bytes& input, std::mt19937& rng) {
    if (input.size() < 30) return;
    static const uint32_t values[] = {0, 1, 2, 3, 4, 7, 8, 255, 256, 2048, 2049, 0x7fffffff, 0x80000000, 0xffffffff};
    size_t at = 18 + rng() % (input.size() - 22);
    uint32_t v = values[rng() % (sizeof values / sizeof values[0])];
    for (int i = 0; i < 4; ++i) input[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, iconTypeFileOne, mutateWord); }
