// The collector's trap handling over the checked-in corpus and seeded
// mutations.
//
// usage: jnicollector_trap_text_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "trap_text_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, collectorTrapTextOne); }
