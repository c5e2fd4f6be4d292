// The address readers over the checked-in corpus and seeded mutations of it,
// with mutations that know the packed layout: selector length octets, the
// kind letter and the counts of a network buffer set to values a record from
// elsewhere may carry.
//
// usage: cmip_addr_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "addr_one.h"
#include "corpus_replay.h"

namespace {

void mutatePacked(qztest::Bytes& b, std::mt19937& rng) {
    // Offsets in the O form: four 32-bit lengths, then the parts psuf, ssuf,
    // tsuf, nsuf of 16 octets; and the same octets as a bare network buffer.
    static const size_t places[] = {16, 26, 36, 47, 48, 49, 50, 51, 0, 1, 2, 3};
    static const uint8_t values[] = {0, 9, 10, 16, 17, 20, 21, 31, 64, 0x7F, 0xFF, 'T', 'X', 'I'};
    if (b.size() < 64) b.resize(64);
    b[places[rng() % (sizeof places / sizeof places[0])]] = values[rng() % sizeof values];
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, addrDecodeOne, mutatePacked); }
