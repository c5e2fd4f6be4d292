// The daemon skeleton's input side over its checked-in corpus and seeded
// mutations of it.
//
// usage: qzd_input_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "daemon_input_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzdInputOne); }
