// The event decoders over the checked-in corpus and seeded mutations of it,
// with mutations that know the data words: digits, blanks and dots swapped in.
//
// usage: topm_events_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

namespace {

void mutateWords(qztest::Bytes& b, std::mt19937& rng) {
    static const char bytes[] = {'0', '1', '9', ' ', '.', 'x', '-', '\0'};
    if (b.empty()) return;
    size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng);
    b[at] = static_cast<uint8_t>(bytes[rng() % sizeof bytes]);
}

int decode(const uint8_t* data, size_t size) { return decodeOneEvent(data, size); }

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, decode, mutateWords); }
