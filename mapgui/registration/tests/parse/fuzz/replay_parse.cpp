// The registration parse over the checked-in corpus and seeded mutations.
//
// usage: mapgui_regparse_corpus_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <string.h>

#include "corpus_replay.h"
#include "parse_one.h"

namespace {

// Words and characters that switch the scanner's rules: quotes, comment
// openers, mnemonics, accelerator starts and block punctuation.
void mutateText(qztest::Bytes& input, std::mt19937& rng) {
    static const char* const pieces[] = {"\"", "'", "/*", "//", "_", "<", "~", "!", "{", "}", ";", "f.exit",
                                         "f.action", "\\", "\n", "-", "Application", "Tool", "9999999999"};
    const char* piece = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    size_t at = input.empty() ? 0 : rng() % input.size();
    input.insert(input.begin() + static_cast<long>(at), piece, piece + strlen(piece));
}

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, registrationParseOne, mutateText); }
