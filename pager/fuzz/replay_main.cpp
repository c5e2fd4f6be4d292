// The pager's readers over their checked-in corpora and seeded mutations.
//
// usage: pager_corpus_replay KIND CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <cstdio>

#include "corpus_replay.h"
#include "decoders.h"

int main(int argc, char** argv) {
    PagerDecodeOne decode = argc >= 3 ? pagerDecoder(argv[1]) : nullptr;
    if (decode == nullptr) {
        std::fprintf(stderr, "usage: %s carriers|protocols|defaults|modem|journal|answers CORPUS_DIR [MUTATIONS] [SEED]\n",
                     argv[0]);
        return 2;
    }
    argv[1] = argv[0];
    return qztest::corpusReplayMain(argc - 1, argv + 1, decode);
}
