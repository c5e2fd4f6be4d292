// The fuzz target's entry over its checked-in corpus and seeded mutations of
// it, in every build. usage: PROGRAM CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "dump_one.h"
int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, dumpOne); }
