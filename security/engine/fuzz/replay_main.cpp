// The decoder's fuzz target over the checked-in corpus and seeded mutations
// of it, for builds without libFuzzer; besides the generic mutations it
// changes the message type byte of the header.
//
// usage: zrgss_fuzz_decode_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void mutateMessageType(qztest::Bytes& b, std::mt19937& rng) {
    if (b.size() > 4) b[4] = static_cast<uint8_t>(rng() % 60);
}

}  // namespace

int main(int argc, char** argv) {
    return qztest::corpusReplayMain(argc, argv, LLVMFuzzerTestOneInput, mutateMessageType);
}
