// The master's request handlers over the checked-in corpus and seeded
// mutations of it.
//
// usage: ors_handlers_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "handlers_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, orsHandlersOne); }
