// The trap-to-entry conversion over the checked-in corpus and seeded
// mutations.
//
// usage: gtmtrapd_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "convert_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, gtmTrapConvertOne); }
