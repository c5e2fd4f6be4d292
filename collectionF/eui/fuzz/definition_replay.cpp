// Definition lines, one by one through the reader, under the checked-in
// corpus and seeded mutations of it.
#include "corpus_replay.h"
#include "definition_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, definitionOne); }
