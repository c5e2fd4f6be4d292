// The carriers file reader over its checked-in corpus and seeded mutations
// of it, in every build. usage: PROGRAM CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "carriers_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, rseditCarriersOne); }
