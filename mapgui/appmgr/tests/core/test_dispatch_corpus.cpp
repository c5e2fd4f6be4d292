// The checked-in connection corpus and seeded mutations of it through a
// connection's buffer and the server's dispatch: each seed serves the
// requests it holds, nothing a peer sends crashes the server or reads outside
// what was received, and the pieces the bytes arrive in change nothing.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CoreStage.h"
#include "core/InputBuffer.h"
#include "fuzz/DispatchHarness.h"
#include "qzwmsgchannel.h"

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

// One of the seeded mutations of a seed.
std::string mutated(const std::string& seed, std::mt19937& rng) {
    std::string b = seed;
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
    return b;
}

TEST_F(DispatchCorpus, MutationsNeverCrashTheServer) {
    dispatchfuzz::prepare();
    std::mt19937 rng(30);
    for (const auto& f : corpus())
        for (int i = 0; i < 150; ++i) serve(mutated(f.second, rng));
}

// The types of the messages a connection's buffer hands out of the bytes
// fed in pieces of `piece` (0: at once), each taken as soon as it is whole;
// last -1 when the stream broke, 0 when it waits for more.
std::vector<int> messages(const std::string& bytes, size_t piece) {
    appcore::InputBuffer in(QZW_MSG_HEADER_SIZE + static_cast<size_t>(QZW_MSG_MAX_BODY));
    std::vector<int> types;
    size_t at = 0;
    do {
        size_t n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
        in.append(bytes.data() + at, n);
        at += n;
        for (;;) {
            _APiMsg m;
            int r = in.take(m);
            if (r < 0) {
                types.push_back(-1);
                return types;
            }
            if (r == 0) break;
            types.push_back(m.id());
        }
    } while (at < bytes.size());
    types.push_back(in.waitsForMore() ? 0 : 1);
    return types;
}

// However the peer's bytes are cut into writes, the same messages come out,
// and the same break or wait ends them.
TEST_F(DispatchCorpus, ThePiecesTheBytesComeInChangeNothing) {
    std::mt19937 rng(31);
    for (const auto& f : corpus()) {
        for (int i = 0; i < 60; ++i) {
            std::string b = i == 0 ? f.second : mutated(f.second, rng);
            SCOPED_TRACE(f.first + " mutation " + std::to_string(i));
            std::vector<int> whole = messages(b, 0);
            for (size_t piece : {size_t(1), size_t(5), size_t(29)}) EXPECT_EQ(whole, messages(b, piece));
        }
    }
}

volatile sig_atomic_t driverAlarms = 0;

// The harness runs under a driver's signal handlers (libFuzzer's time-out
// check is a SIGALRM every few seconds): the manager it makes must leave
// them in place rather than take the alarm as the program's death.
TEST(DispatchHarness, TheDriversAlarmStaysTheDrivers) {
    struct sigaction counting {};
    counting.sa_handler = [](int) { ++driverAlarms; };
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &counting, nullptr), 0);
    dispatchfuzz::prepare();
    raise(SIGALRM);
    EXPECT_EQ(driverAlarms, 1);
    EXPECT_EQ(1, serve(corpus()["echo"]));
}

}  // namespace
