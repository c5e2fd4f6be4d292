// The trace reader's record formatting over the checked-in corpus and
// seeded mutations.
//
// usage: ntl_reader_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "record_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, ntlReaderRecordOne); }
