// The queue-message reader over the checked-in corpus and seeded mutations.
//
// usage: mapgui_applqueue_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "read_one.h"

#include <cstring>

namespace {

// The count word and the kinds are where damage does harm: set one of them
// to a value near a limit, or cut the text inside an entry.
void mutateMessage(qztest::Bytes& input, std::mt19937& rng) {
    if (input.size() < 4) return;
    static const int32_t values[] = {0, 1, 2, 19, 20, 21, 25, -1, 0x7fffffff, static_cast<int32_t>(0x80000000)};
    const int32_t v = values[rng() % (sizeof values / sizeof values[0])];
    const size_t entries = (input.size() - 4) / 88;
    switch (rng() % 3) {
    case 0:
        memcpy(input.data(), &v, 4);
        break;
    case 1:
        if (entries > 0) memcpy(input.data() + 4 + (rng() % entries) * 88, &v, 4);
        break;
    default:
        input.resize(4 + rng() % (input.size() - 3));
        break;
    }
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, applQueueReadOne, mutateMessage); }
