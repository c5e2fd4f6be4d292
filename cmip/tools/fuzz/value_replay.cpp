// The readers of event values and of the sieve's attributes over their
// checked-in corpus and seeded mutations of it.
//
// usage: cmip_tools_value_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "value_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzeValueOne); }
