// qzevlogd's request, filter and log record readers over their checked-in
// corpus and seeded mutations of it.
//
// usage: qzevlogd_requests_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "requests_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, qzevlogRequestsOne); }
