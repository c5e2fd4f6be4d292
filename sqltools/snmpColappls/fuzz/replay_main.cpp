// The readers of the collector's texts over their checked-in corpora and
// seeded mutations of them, in every build with tests. The first argument
// names the reader: dumpline, bangfile or mibexpr.
#include <cstring>

#include "corpus_replay.h"
#include "readers_one.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    qztest::DecodeOne one = std::strcmp(argv[1], "dumpline") == 0   ? dumpLinesOne
                            : std::strcmp(argv[1], "bangfile") == 0 ? bangFileOne
                            : std::strcmp(argv[1], "mibexpr") == 0  ? mibExprOne
                                                                   : nullptr;
    if (!one) return 2;
    return qztest::corpusReplayMain(argc - 1, argv + 1, one);
}
