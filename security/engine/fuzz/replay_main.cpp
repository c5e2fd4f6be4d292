// Plain driver of the decoder's fuzz target, for builds without libFuzzer:
// runs every file of the corpus, then a fixed number of random mutations of
// each (seeded, so a failure repeats). A failing input is written to
// ./zrgss-fuzz-failure.bin before it runs.
//
// usage: zrgss_fuzz_decode_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void run(const std::vector<uint8_t>& input) {
    std::ofstream("zrgss-fuzz-failure.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

// Mutations aimed at a length-prefixed format: flipped bits, set bytes,
// big-endian words replaced by boundary values, cuts, insertions, splices.
std::vector<uint8_t> mutate(std::vector<uint8_t> v, const std::vector<std::vector<uint8_t>>& corpus,
                            std::mt19937& rng) {
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t n = v.size();
        switch (rng() % 7) {
            case 0:
                if (n) v[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (n) v[rng() % n] = static_cast<uint8_t>(rng());
                break;
            case 2:
                if (n >= 4) {
                    static const uint32_t words[] = {0, 1, 2, 3, 4, 7, 8, 0x7fffffff, 0x80000000,
                                                     0xffffffff, 0x40000000, 0x40000001, 4000, 3995};
                    size_t at = rng() % (n - 3);
                    uint32_t w = words[rng() % (sizeof words / sizeof words[0])];
                    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
                }
                break;
            case 3:
                if (n) v.resize(rng() % n);
                break;
            case 4: {
                size_t at = n ? rng() % (n + 1) : 0;
                v.insert(v.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
                break;
            }
            case 5: {
                const std::vector<uint8_t>& other = corpus[rng() % corpus.size()];
                if (!other.empty() && n) {
                    size_t from = rng() % other.size(), at = rng() % n;
                    v.resize(at);
                    v.insert(v.end(), other.begin() + static_cast<long>(from), other.end());
                }
                break;
            }
            case 6:
                if (n > 4) v[4] = static_cast<uint8_t>(rng() % 60);   // another message type
                break;
        }
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]\n", argv[0]);
        return 2;
    }
    const long mutations = argc > 2 ? strtol(argv[2], nullptr, 10) : 200;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(strtoul(argv[3], nullptr, 10)) : 8u;
    std::vector<std::vector<uint8_t>> corpus;
    DIR* dir = opendir(argv[1]);
    if (!dir) {
        perror(argv[1]);
        return 2;
    }
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') corpus.push_back(readFile(std::string(argv[1]) + "/" + e->d_name));
    closedir(dir);
    if (corpus.empty()) {
        fprintf(stderr, "empty corpus %s\n", argv[1]);
        return 2;
    }
    std::mt19937 rng(seed);
    long runs = 0;
    for (const auto& input : corpus) {
        run(input);
        ++runs;
        for (long i = 0; i < mutations; ++i, ++runs) run(mutate(input, corpus, rng));
    }
    remove("zrgss-fuzz-failure.bin");
    printf("%ld inputs from %zu corpus files, seed %u: no failure\n", runs, corpus.size(), seed);
    return 0;
}
