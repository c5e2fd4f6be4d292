// A slave's application of update events over the checked-in corpus and
// seeded mutations of it.
//
// usage: ors_events_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "events_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, eventsOne); }
