// The topology daemon's message readers over the checked-in corpus and seeded
// mutations of it.
//
// usage: topm_clnt_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, topmDecodeOne); }
