// The trap-stream reader over the checked-in records and seeded mutations of
// them, with mutations that aim at the framing: header words set to edge
// lengths and kinds, records cut short or run together.
//
// usage: snmp_trapstream_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <cstring>

#include "corpus_replay.h"
#include "qzsnmp_trapstream.h"
#include "trapstream_one.h"

namespace {

void mutateStream(qztest::Bytes& b, std::mt19937& rng) {
    static const int32_t words[] = {0, 1, -1, 24, QZ_TRAPSTREAM_MAX_MESSAGE, QZ_TRAPSTREAM_MAX_MESSAGE + 1,
                                    0x7FFFFFFF, INT32_MIN, QZ_TRAPSTREAM_HELLO, QZ_TRAPSTREAM_ACK};
    switch (rng() % 3) {
    case 0:  // one header word of the first record
        if (b.size() >= 24) {
            int32_t w = words[rng() % (sizeof words / sizeof words[0])];
            std::memcpy(b.data() + 4 * (rng() % 6), &w, 4);
        }
        break;
    case 1:  // cut short
        if (!b.empty()) b.resize(rng() % b.size());
        break;
    default: {  // the stream twice over
        qztest::Bytes copy = b;
        b.insert(b.end(), copy.begin(), copy.end());
        break;
    }
    }
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, trapStreamOne, mutateStream); }
