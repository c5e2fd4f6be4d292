// The local registration file's reader over the checked-in corpus and
// seeded mutations of it.
//
// usage: ors_lrf_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "lrf_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, lrfOne); }
