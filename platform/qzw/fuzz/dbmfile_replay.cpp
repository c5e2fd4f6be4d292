// The dbm layer's reading of a store's file over the checked-in corpus and
// seeded mutations of it.
//
// usage: qzw_dbmfile_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "dbmfile_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzwDbmFileOne); }
