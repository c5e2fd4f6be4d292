// The stored-name parser over the checked-in corpus and seeded mutations of
// it, with mutations that know the text form: the separators, the quote and
// its four-digit count, and syntax codes at the edges of the table.
//
// usage: cmip_dn_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "dn_one.h"

namespace {

void mutateName(qztest::Bytes& b, std::mt19937& rng) {
    static const char* const fragments[] = {"/", "=", ",", "\"", ":", "\"0000", "\"ffff", "\"0010", "\"00", "/2.5=",
                                         ",2.5=", "0g", "..", " "};
    static const uint8_t codes[] = {0, 1, 2, 8, 12, 14, 16, 17, 18, 26, 27, 64, 65, 0x80, 0xFF};
    if (b.empty()) b.push_back(1);
    if (rng() % 3 == 0) {
        // A syntax entry, or the count of them.
        const size_t at = rng() % (b[0] < 254 ? static_cast<size_t>(b[0]) + 1 : 1);
        if (at < b.size()) b[at] = at == 0 ? static_cast<uint8_t>(rng() % 70) : codes[rng() % sizeof codes];
        return;
    }
    const char* p = fragments[rng() % (sizeof fragments / sizeof fragments[0])];
    const size_t at = b.size() > 1 ? 1 + rng() % (b.size() - 1) : b.size();
    b.insert(b.begin() + static_cast<long>(at), p, p + std::char_traits<char>::length(p));
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, dnParseOne, mutateName); }
