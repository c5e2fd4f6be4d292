// The operation stream readers over their checked-in corpus and seeded
// mutations of it, with mutations that know the stream's codes.
//
// usage: cmip_tools_stream_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "stream_one.h"

namespace {

void mutateCodes(qztest::Bytes& b, std::mt19937& rng) {
    static const int codes[] = {202, 203, 205, 206, 207, 208, 209, 210, 211, 212, 301, 302, 303, 305, 311, 312, 313,
                                316, 317, 318, 401, 402, 408, 413, 420, 430, 434, 438, 440, 501, 502, 504, 601, 605,
                                -1, -3232, 0x7FFF, 34, 35, 128, 129, 16, 17, 64, 65};
    int c = codes[rng() % (sizeof codes / sizeof codes[0])];
    size_t at = b.empty() ? 0 : (rng() % (b.size() / 2 + 1)) * 2;
    if (at + 2 <= b.size() && rng() % 2) {
        b[at] = static_cast<uint8_t>(c & 0xFF);
        b[at + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    } else {
        at = at > b.size() ? b.size() : at;
        uint8_t two[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF)};
        b.insert(b.begin() + static_cast<long>(at), two, two + 2);
    }
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzeStreamOne, mutateCodes); }
