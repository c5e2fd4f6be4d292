// The client's event delivery over the checked-in corpus and seeded
// mutations of it.
//
// usage: qzw_client_event_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "client_event_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzwClientEventOne); }
