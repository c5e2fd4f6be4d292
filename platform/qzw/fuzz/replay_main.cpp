// Runs the message decoder over every file of the corpus and then over random
// mutations of them (a fixed seed, so a failure repeats). Exit status 0 when
// nothing faulted; the sanitizers abort on any fault.
//
// usage: qzw_corpus_replay CORPUS_DIR [MUTATIONS]
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decode_one.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Mutations that reach the decoder's checks: flipped bits, stray bytes,
// cuts, growth, and lengths and counts pushed to their edges.
void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    switch (rng() % 6) {
    case 0:
        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
    case 1:
        if (!b.empty()) b[pick(b.size())] = static_cast<uint8_t>(rng());
        break;
    case 2:
        b.resize(pick(b.size() + 1));
        break;
    case 3:
        b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), static_cast<uint8_t>(rng()));
        break;
    case 4: {  // a 32-bit word set to an edge value
        static const uint32_t edges[] = {0, 1, 3, 4, 0x7fffffffu, 0x80000000u, 0xffffffffu, 8 << 20};
        if (b.size() >= 4) {
            size_t at = pick(b.size() / 4) * 4;
            uint32_t v = edges[rng() % 8];
            for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
        }
        break;
    }
    default:
        if (b.size() > 1) b.erase(b.begin() + static_cast<long>(pick(b.size())));
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    long mutations = argc > 2 ? atol(argv[2]) : 400;
    std::vector<std::vector<uint8_t>> corpus;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') corpus.push_back(readAll(dir + "/" + e->d_name));
        closedir(d);
    }
    if (corpus.empty()) {
        fprintf(stderr, "no corpus in %s\n", dir.c_str());
        return 2;
    }
    int accepted = 0;
    for (auto& input : corpus) accepted += qzwDecodeOne(input.data(), input.size()) == 0;
    std::mt19937 rng(20240611);
    int refused = 0;
    for (long i = 0; i < mutations; ++i) {
        std::vector<uint8_t> b = corpus[rng() % corpus.size()];
        int rounds = 1 + static_cast<int>(rng() % 3);
        for (int r = 0; r < rounds; ++r) mutate(b, rng);
        refused += qzwDecodeOne(b.data(), b.size()) != 0;
    }
    printf("corpus: %zu inputs, %d decoded; mutations: %ld, %d refused\n", corpus.size(), accepted,
           mutations, refused);
    return 0;
}
