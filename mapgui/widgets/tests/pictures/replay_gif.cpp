// The GIF decoder over the checked-in corpus and seeded mutations.
//
// usage: mapgui_gif_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

namespace {

// Sizes, the packed bytes and the code size are where damage does harm: set
// one byte of the header or the image descriptor to a value near a limit.
void mutateHeader(qztest::Bytes& input, std::mt19937& rng) {
    if (input.size() < 13) return;
    static const uint8_t values[] = {0, 1, 2, 7, 8, 11, 12, 0x2c, 0x21, 0x40, 0x7f, 0x80, 0xff};
    size_t limit = input.size() < 800 ? input.size() : 800;
    size_t at = 6 + rng() % (limit - 6);
    input[at] = values[rng() % sizeof values];
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, gifDecodeOne, mutateHeader); }
