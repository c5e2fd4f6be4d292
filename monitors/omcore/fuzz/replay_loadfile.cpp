// The feeder's bulk load file reader over the checked-in corpus and seeded
// mutations of it, in every build with tests.
#include "corpus_replay.h"
#include "decode_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, omLoadFileOne); }
