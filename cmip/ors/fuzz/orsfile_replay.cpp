// The registration database writer over the checked-in corpus and seeded
// mutations of it.
//
// usage: ors_file_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "orsfile_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, orsFileOne); }
