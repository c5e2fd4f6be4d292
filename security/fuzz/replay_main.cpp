// The request fuzz target over the checked-in corpus and seeded mutations of
// it, for builds without libFuzzer. Besides the generic mutations it moves
// an input to another request type. Every seed named "valid-*" is a request
// as the client library sends it and must be accepted by its parser: a
// parser that refused everything would otherwise pass unnoticed.
//
// usage: zrsd_fuzz_requests_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <dirent.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>

#include "corpus_replay.h"
#include "fuzz_requests.h"

namespace {

void mutateRequestType(qztest::Bytes& b, std::mt19937& rng) {
    if (!b.empty()) b[0] = kZrsdFuzzRequestTypes[rng() % kZrsdFuzzRequestTypeCount];
}

int checkValidSeeds(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;   // reported by the replay
    int refused = 0, seen = 0;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, 6, "valid-") != 0) continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        const qztest::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++seen;
        if (zrsdFuzzRequest(b.data(), b.size()) != 0) {
            fprintf(stderr, "seed %s: a valid request was refused\n", name.c_str());
            ++refused;
        }
    }
    closedir(d);
    if (!seen) fprintf(stderr, "no valid-* seeds in %s\n", dir.c_str());
    return refused || !seen ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && checkValidSeeds(argv[1])) return 1;
    return qztest::corpusReplayMain(argc, argv, zrsdFuzzRequest, mutateRequestType);
}
