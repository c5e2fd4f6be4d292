// The mail-folder reader over the checked-in corpus and seeded mutations of it.
//
// usage: opmail_folder_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "folder_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, folderOne); }
