// A slave's taking of transfer replies over the checked-in corpus and
// seeded mutations of it.
//
// usage: ors_replies_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "replies_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, repliesOne); }
