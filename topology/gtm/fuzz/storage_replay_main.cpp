// The data-storage reader over the checked-in corpus and seeded mutations.
//
// usage: gtm_storage_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "storage_read_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, gtmStorageReadOne); }
