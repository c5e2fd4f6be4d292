// Runs the SNMP message decoder over every file of the corpus and then over random
// mutations of them (a fixed seed, so a failure repeats). Exit status 0 when
// nothing faulted; the sanitizers abort on any fault.
//
// usage: snmp_corpus_replay CORPUS_DIR [MUTATIONS]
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
// cuts, growth, lengths pushed to their edges in every BER form, and tags
// swapped for others the decoder knows.
void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    switch (rng() % 7) {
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
    case 4: {  // a length field replaced by an edge value in short or long form
        static const std::vector<uint8_t> lengths[] = {
            {0x00}, {0x7F}, {0x80}, {0x81, 0xFF}, {0x82, 0xFF, 0xFF}, {0x84, 0x7F, 0xFF, 0xFF, 0xFF},
            {0x84, 0xFF, 0xFF, 0xFF, 0xFF}, {0x85, 0, 0, 0, 0, 1}, {0x81, 0x00}, {0x83, 0, 0, 1}};
        if (b.size() >= 2) {
            size_t at = 1 + pick(b.size() - 1);
            const std::vector<uint8_t>& l = lengths[rng() % 10];
            b.erase(b.begin() + static_cast<long>(at));
            b.insert(b.begin() + static_cast<long>(at), l.begin(), l.end());
        }
        break;
    }
    case 5: {  // a tag byte swapped for another known one
        static const uint8_t tags[] = {0x02, 0x04, 0x05, 0x06, 0x30, 0x40, 0x41, 0x42, 0x43,
                                       0x44, 0x46, 0xA0, 0xA2, 0xA4, 0x1F, 0x07};
        if (!b.empty()) b[pick(b.size())] = tags[rng() % sizeof tags];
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
    for (auto& input : corpus) accepted += snmpDecodeOne(input.data(), input.size()) == 0;
    std::mt19937 rng(20240611);
    int refused = 0;
    for (long i = 0; i < mutations; ++i) {
        std::vector<uint8_t> b = corpus[rng() % corpus.size()];
        int rounds = 1 + static_cast<int>(rng() % 3);
        for (int r = 0; r < rounds; ++r) mutate(b, rng);
        refused += snmpDecodeOne(b.data(), b.size()) != 0;
    }
    printf("corpus: %zu inputs, %d decoded; mutations: %ld, %d refused\n", corpus.size(), accepted,
           mutations, refused);
    return 0;
}
