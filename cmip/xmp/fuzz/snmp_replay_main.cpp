// The SNMPv1 PDU decoder over its checked-in corpus and seeded mutations,
// with mutations that know BER: length fields in every form and the
// identifiers of SNMP's types.
//
// usage: xmp_snmp_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "snmp_decode_one.h"
#include "snmp_mutate.h"

int main(int argc, char** argv) {
    return qztest::corpusReplayMain(argc, argv, snmpfuzz::decodeOne, snmpmutate::mutateSnmp);
}
