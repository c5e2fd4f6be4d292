// The client's receive over the checked-in corpus and seeded mutations of
// it, with mutations that know the header: the tag, the length forms and
// the lengths near the bounds.
//
// usage: cmip_receive_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "receive_one.h"

namespace {

void mutateHeader(qztest::Bytes& b, std::mt19937& rng) {
  static const uint8_t lengths[][6] = {
      {0x30, 0x80}, {0x30, 0x85, 0, 0, 0, 0}, {0x30, 0x84, 0x80, 0, 0, 0}, {0x30, 0x84, 0x01, 0, 0, 0},
      {0x30, 0x10}, {0x30, 0x82, 0xFF, 0xFF},  {0x02, 0x01},               {0x30, 0x81, 0x7F},
  };
  if (b.size() < 6) b.resize(6);
  const uint8_t* l = lengths[rng() % (sizeof lengths / sizeof lengths[0])];
  size_t n = l[1] >= 0x80 ? 2 + (l[1] & 0x7f) : 2;
  if (n > 6) n = 6;
  for (size_t i = 0; i < n; i++) b[i] = l[i];
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, receiveOne, mutateHeader); }
