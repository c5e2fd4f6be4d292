#include "corpus_replay.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qztest {

namespace {

const char kFailureFile[] = "corpus-replay-failure.bin";

Bytes readInput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Mutations that reach a decoder's checks whatever its format: flipped bits,
// stray bytes, cuts, growth, big-endian words pushed to the edges of lengths
// and counts, and splices of another input.
void mutateOnce(Bytes& b, const std::vector<Bytes>& corpus, std::mt19937& rng,
                FormatMutation formatMutation) {
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    const size_t n = b.size();
    switch (rng() % (formatMutation ? 8 : 7)) {
    case 0:
        if (n) b[pick(n)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
    case 1:
        if (n) b[pick(n)] = static_cast<uint8_t>(rng());
        break;
    case 2:
        b.resize(pick(n + 1));
        break;
    case 3:
        b.insert(b.begin() + static_cast<long>(pick(n + 1)), static_cast<uint8_t>(rng()));
        break;
    case 4:
        if (n > 1) b.erase(b.begin() + static_cast<long>(pick(n)));
        break;
    case 5: {
        static const uint32_t edges[] = {0,          1,          2,          3,          4,
                                         7,          8,          0x7fffffffu, 0x80000000u, 0xffffffffu,
                                         0x40000000u, 0x40000001u, 3995,       4000,       8u << 20};
        if (n >= 4) {
            size_t at = pick(n - 3);
            uint32_t v = edges[rng() % (sizeof edges / sizeof edges[0])];
            for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
        }
        break;
    }
    case 6: {
        const Bytes& other = corpus[pick(corpus.size())];
        if (!other.empty() && n) {
            size_t from = pick(other.size());
            b.resize(pick(n));
            b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
        }
        break;
    }
    default:
        formatMutation(b, rng);
        break;
    }
}

int run(const Bytes& input, DecodeOne decode) {
    std::ofstream(kFailureFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    return decode(input.data(), input.size());
}

}  // namespace

int corpusReplayMain(int argc, char** argv, DecodeOne decode, FormatMutation formatMutation) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const long mutations = argc > 2 ? strtol(argv[2], nullptr, 10) : 100;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(strtoul(argv[3], nullptr, 10)) : 20240611u;

    std::vector<Bytes> corpus;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        perror(dir.c_str());
        return 2;
    }
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') corpus.push_back(readInput(dir + "/" + e->d_name));
    closedir(d);
    if (corpus.empty()) {
        fprintf(stderr, "no corpus in %s\n", dir.c_str());
        return 2;
    }

    std::mt19937 rng(seed);
    long runs = 0, decoded = 0;
    for (const Bytes& input : corpus) {
        decoded += run(input, decode) == 0;
        ++runs;
        for (long i = 0; i < mutations; ++i, ++runs) {
            Bytes b = input;
            int steps = 1 + static_cast<int>(rng() % 4);
            for (int s = 0; s < steps; ++s) mutateOnce(b, corpus, rng, formatMutation);
            decoded += run(b, decode) == 0;
        }
    }
    remove(kFailureFile);
    printf("%ld inputs from %zu corpus files (seed %u), %ld decoded, no fault\n", runs, corpus.size(),
           seed, decoded);
    return 0;
}

}  // namespace qztest
