// The registration file's reader over the checked-in corpus and seeded
// mutations of it.
//
// usage: qzw_ors_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "ors_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzwOrsFileOne); }
