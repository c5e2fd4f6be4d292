// pmd's input over the checked-in corpora and seeded mutations of them.
//
// usage: pmd_corpus_replay connection|datagram CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <cstring>

#include "corpus_replay.h"
#include "harness.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    auto one = std::strcmp(argv[1], "datagram") == 0 ? pmdFuzzDatagram : pmdFuzzConnection;
    argv[1] = argv[0];
    return qztest::corpusReplayMain(argc - 1, argv + 1, one);
}
