// The xmpcfg.dat reader over the checked-in corpus and seeded mutations.
//
// usage: xmpcfg_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "read_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, xmpcfgReadOne); }
