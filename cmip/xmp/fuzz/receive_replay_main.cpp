// The receive path's message decoder over its checked-in corpus and seeded
// mutations, with mutations that know BER and the header choice octet.
//
// usage: xmp_receive_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "receive_decode_one.h"

namespace {

void mutateReceive(qztest::Bytes& b, std::mt19937& rng) {
    if (b.empty()) return;
    size_t at = rng() % b.size();
    switch (rng() % 3) {
        case 0: {
            static const uint8_t lengths[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0x82, 0x84, 0xFF};
            b[at] = lengths[rng() % sizeof lengths];
            break;
        }
        case 1: {
            static const uint8_t tags[] = {0x02, 0x04, 0x05, 0x06, 0x30, 0x31, 0x80, 0x81, 0x84, 0xA0, 0xA1,
                                           0xA2, 0xA3, 0xA4, 0xA7, 0xAA, 0xAE, 0xB0, 0xB1, 0xBF, 0x1F, 0x64};
            b[at] = tags[rng() % sizeof tags];
            break;
        }
        default:
            b[0] = static_cast<uint8_t>(rng());
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return qztest::corpusReplayMain(argc, argv, receivefuzz::decodeOne, mutateReceive);
}
