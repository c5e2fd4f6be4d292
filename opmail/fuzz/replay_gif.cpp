// The GIF reader of the mail tool over the checked-in corpus and seeded
// mutations of it.
//
// usage: opmail_gif_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "gif_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, gifOne); }
