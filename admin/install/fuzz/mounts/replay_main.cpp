// The tree walker's mount-table reader over the checked-in corpus and
// seeded mutations.
//
// usage: install_mount_table_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "decode_mount_line.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, mountLineDecodeOne); }
