// QZcDecode over its checked-in corpus and seeded mutations of it, with
// mutations that know BER: length fields in every form, indefinite lengths,
// and identifiers of every class.
//
// usage: qzcmapi_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

namespace {

void mutateBer(qztest::Bytes& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    if (rng() % 2) {
        static const qztest::Bytes lengths[] = {{0x00}, {0x7F}, {0x80}, {0x81, 0xFF}, {0x82, 0xFF, 0xFF},
                                                {0x84, 0x7F, 0xFF, 0xFF, 0xFF}, {0x85, 0, 0, 0, 0, 1},
                                                {0x81, 0x00}, {0x00, 0x00}, {0x00, 0x01}};
        if (b.size() >= 2) {
            size_t at = 1 + pick(b.size() - 1);
            const qztest::Bytes& l = lengths[rng() % 10];
            b.erase(b.begin() + static_cast<long>(at));
            b.insert(b.begin() + static_cast<long>(at), l.begin(), l.end());
        }
    } else {
        static const uint8_t tags[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09, 0x0A, 0x0C, 0x13, 0x17, 0x18,
                                       0x1D, 0x24, 0x30, 0x31, 0x40, 0x41, 0x44, 0x80, 0x89, 0xA0, 0xA2, 0xBF,
                                       0xC5, 0xFF, 0x1F};
        if (!b.empty()) b[pick(b.size())] = tags[rng() % sizeof tags];
    }
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzcmapiDecodeOne, mutateBer); }
