// The help map reader over a checked-in corpus and seeded mutations of it,
// so the sanitizers see damaged and over-long lines every build.
#include "corpus_replay.h"
#include "helpmap_one.h"

int main(int argc, char** argv) {
    if (!helpMapPrepare()) return 2;
    int rc = qztest::corpusReplayMain(argc, argv, helpMapOne);
    helpMapCleanUp();
    return rc;
}
