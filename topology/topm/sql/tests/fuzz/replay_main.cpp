// The relational topology store's readers over the checked-in corpus and
// seeded mutations of it (through tools/qz-isolate).
//
// usage: topm_sql_rows_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "rows_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, topoRowsOne); }
