// The filter text parser over its checked-in corpus and seeded mutations of
// it, with mutations that know the grammar: its punctuation, value prefixes
// and bounds.
//
// usage: ems_filter_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <string>

#include "corpus_replay.h"
#include "parse_one.h"

namespace {

void mutateText(qztest::Bytes& b, std::mt19937& rng) {
    static const char* const pieces[] = {"(", ")", "&", "|", "!", "=", "=*", ">=", "<=", "*", "'", "\\'", "\\",
                                         ".", "#", "#0", "oid:", "ip:", "counter:", "null", "-", "4294967296",
                                         "2147483648", "(!(!(!(!(1=1)))))", "(&(1=1)(2=2))", "'a'*'b'", " "};
    const std::string p = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
    if (rng() % 3 == 0 && !b.empty()) b.erase(b.begin() + static_cast<long>(rng() % b.size()));
    at = at > b.size() ? b.size() : at;
    b.insert(b.begin() + static_cast<long>(at), p.begin(), p.end());
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, emsParseOne, mutateText); }
