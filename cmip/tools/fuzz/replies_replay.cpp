// evlogreport's handling of replies over its checked-in corpus and seeded
// mutations of it.
//
// usage: cmip_tools_replies_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "replies_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzeRepliesOne); }
