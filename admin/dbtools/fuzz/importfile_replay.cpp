// An import file's bytes, line by line through the field splitter, under the
// checked-in corpus and seeded mutations of it.
#include "corpus_replay.h"
#include "importfile_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, importFileOne); }
