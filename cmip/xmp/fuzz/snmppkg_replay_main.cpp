// The SNMPv1 PDU decoder into the SNMP package's own classes, over the SNMP
// corpus and seeded mutations that know BER.
//
// usage: xmp_snmppkg_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "snmp_mutate.h"
#include "snmppkg_decode_one.h"

int main(int argc, char** argv) {
    return qztest::corpusReplayMain(argc, argv, snmppkgfuzz::decodeOne, snmpmutate::mutateSnmp);
}
