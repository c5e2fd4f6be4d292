// The uudecode decoder of the mail tool over the checked-in corpus and seeded
// mutations of it.
//
// usage: opmail_uudecode_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "uudecode_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, uudecodeOne); }
