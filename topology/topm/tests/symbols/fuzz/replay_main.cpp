// The symbol-type table readers over the checked-in corpus and seeded
// mutations of it.
//
// usage: topm_symtab_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "symtab_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, topmSymtabOne); }
