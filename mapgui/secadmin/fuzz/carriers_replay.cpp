// The carriers file's reader under the checked-in corpus and seeded
// mutations of it.
#include "carriers_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, carriersOne); }
