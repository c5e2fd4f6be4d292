// The start-up file's reader and writer over the checked-in corpus and
// seeded mutations of it.
//
// usage: ors_suf_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "lrf_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, sufOne); }
