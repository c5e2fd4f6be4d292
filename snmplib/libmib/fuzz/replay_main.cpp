// The MIB readers over their checked-in corpora and seeded mutations.
//
// usage: mib_corpus_replay module|compiled CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <cstdio>
#include <cstring>

#include "corpus_replay.h"
#include "decode_one.h"

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "module") != 0 && strcmp(argv[1], "compiled") != 0)) {
        fprintf(stderr, "usage: mib_corpus_replay module|compiled CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]\n");
        return 2;
    }
    qztest::DecodeOne one = strcmp(argv[1], "module") == 0 ? mibModuleOne : mibCompiledOne;
    argv[1] = argv[0];
    return qztest::corpusReplayMain(argc - 1, argv + 1, one);
}
