// The receiving primitives over the checked-in corpus of PEI messages and
// seeded mutations of it, with mutations that know BER: a length octet
// made long or indefinite, a tag changed to another alternative's.
//
// usage: cmip_svc_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "svc_one.h"

namespace {

void mutateBer(qztest::Bytes& b, std::mt19937& rng) {
  static const uint8_t values[] = {0x00, 0x80, 0x81, 0x84, 0x7f, 0xff, 0xa0, 0xa3, 0xa6, 0xb0, 0x30, 0x05};
  if (b.empty()) b.push_back(0xa3);
  size_t at = rng() % b.size();
  b[at] = values[rng() % sizeof values];
  if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, svcReceiveOne, mutateBer); }
