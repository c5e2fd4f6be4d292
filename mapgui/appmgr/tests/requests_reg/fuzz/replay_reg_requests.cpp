// The registration requests over the checked-in corpus and seeded mutations
// of it.
//
// usage: mapgui_appmgr_reg_requests_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "reg_request_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, regRequestOne); }
