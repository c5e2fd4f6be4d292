// The BER decoder of objects over the checked-in corpus and seeded mutations.
//
// usage: xmp_ber_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "ber_decode_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, berfuzz::decodeOne); }
