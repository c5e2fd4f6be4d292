// The configuration program's reader over the checked-in corpus and seeded
// mutations of it, in every build with tests.
#include "conf_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, extmonconfConfOne); }
