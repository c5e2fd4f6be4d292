// The octet-string symbol type over the checked-in corpus and seeded
// mutations of it, with a symbol table that knows some of the identifiers.
//
// usage: ipmap_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <cstdlib>

#include "corpus_replay.h"
#include "qztest.h"
#include "symtype_one.h"

int main(int argc, char** argv) {
    if (system("mkdir -p /usr/QZ/conf/C") != 0) return 2;
    qztest::writeFile("/usr/QZ/conf/C/oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router\n1.3.6.1.4.1.11:Computer:\n");
    return qztest::corpusReplayMain(argc, argv, symbolTypeOne);
}
