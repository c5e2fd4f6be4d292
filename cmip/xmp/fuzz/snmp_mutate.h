// Mutations of SNMPv1 PDUs that know BER: length fields in every form and
// the identifiers of SNMP's types.
#pragma once

#include <random>

#include "corpus_replay.h"

namespace snmpmutate {

inline void mutateSnmp(qztest::Bytes& b, std::mt19937& rng) {
    if (b.empty()) return;
    size_t at = rng() % b.size();
    if (rng() % 2) {
        static const uint8_t lengths[] = {0x00, 0x7F, 0x80, 0x81, 0x82, 0x84, 0xFF};
        b[at] = lengths[rng() % sizeof lengths];
    } else {
        static const uint8_t tags[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x24, 0x30, 0x31, 0x40, 0x41,
                                       0x42, 0x43, 0x44, 0x45, 0x80, 0xA0, 0xA2, 0xA4, 0xBF, 0x1F};
        b[at] = tags[rng() % sizeof tags];
    }
}

}  // namespace snmpmutate
