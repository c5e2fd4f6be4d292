// The checked-in connection corpus and seeded mutations of it through the
// server's dispatch: each seed serves the requests it holds, and nothing a
// peer sends crashes the server or reads outside what was received.
#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CoreStage.h"
#include "fuzz/DispatchHarness.h"

namespace {

std::map<std::string, std::string> corpus() {
    std::map<std::string, std::string> files;
    DIR* d = opendir(DISPATCH_CORPUS_DIR);
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string(DISPATCH_CORPUS_DIR) + "/" + e->d_name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[e->d_name] = s.str();
    }
    closedir(d);
    return files;
}

int serve(const std::string& bytes) {
    return dispatchfuzz::serve(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class DispatchCorpus : public corestage::Stage {};

TEST_F(DispatchCorpus, EachSeedServesWhatItHolds) {
    dispatchfuzz::prepare();
    auto files = corpus();
    ASSERT_GE(files.size(), 10u);
    const std::map<std::string, int> served = {
        {"interest_on", 1},  {"interest_off", 1}, {"interest_41", 1},    {"echo", 1},
        {"echo_twin", 1},    {"dropped", 2},      {"unknown_type", 0},   {"wrong_parameter", 0},
        {"event_kind", 0},   {"sequence", 4},     {"truncated", 0},
    };
    for (const auto& s : served) {
        SCOPED_TRACE(s.first);
        ASSERT_EQ(1u, files.count(s.first));
        EXPECT_EQ(s.second, serve(files[s.first]));
    }
}

TEST_F(DispatchCorpus, MutationsNeverCrashTheServer) {
    dispatchfuzz::prepare();
    std::mt19937 rng(30);
    for (const auto& f : corpus()) {
        for (int i = 0; i < 150; ++i) {
            std::string b = f.second;
            switch (rng() % 4) {
            case 0:  // flipped bytes
                for (int k = 0; k < 3 && !b.empty(); ++k) b[rng() % b.size()] ^= static_cast<char>(1 + rng() % 255);
                break;
            case 1:  // cut short
                b.resize(b.empty() ? 0 : rng() % b.size());
                break;
            case 2:  // a word replaced by an extreme value
                if (b.size() >= 4) {
                    size_t at = (rng() % (b.size() / 4)) * 4;
                    uint32_t v = (rng() & 1) ? 0xffffffffu : 0x7fffffffu;
                    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (24 - 8 * k));
                }
                break;
            default:  // twice over
                b += b;
                break;
            }
            serve(b);
        }
    }
}

}  // namespace
