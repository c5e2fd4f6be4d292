// The trap dispatch plan over the checked-in corpus and seeded mutations.
//
// usage: jniservmon_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "trap_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, servmonTrapOne); }
