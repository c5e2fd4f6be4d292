// The error element decoder over its checked-in corpus and seeded mutations.
//
// usage: xmp_error_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "error_decode_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, errorfuzz::decodeOne); }
