// The icon-property reader over the checked-in corpus and seeded mutations.
//
// usage: mapgui_applicon_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "read_one.h"

namespace {

// The header (type, format, stated item count) and the chunk lengths decide
// how much is read: set one of them to a value near a limit.
void mutateProperty(qztest::Bytes& input, std::mt19937& rng) {
    if (input.size() < 3) return;
    static const uint8_t values[] = {0, 1, 3, 4, 5, 6, 7, 8, 20, 32, 0x7f, 0xff};
    const size_t at = rng() % 2 == 0 ? rng() % 2 : 2 + rng() % (input.size() - 2);
    input[at] = values[rng() % sizeof values];
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, applIconReadOne, mutateProperty); }
