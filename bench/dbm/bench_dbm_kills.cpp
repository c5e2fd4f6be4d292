// The dbm layer's killed writer at the size of a run: a writer killed with
// SIGKILL at random moments inside its stores, 10,000 times (or as many as
// the first argument says) while it replaces a few hundred records, one half
// inside mapped batches and one half in plain stores, with a further kill
// inside gdbm's copy of its header into the mapping after every tenth; then
// as many times while it stores keys the store never had, so that gdbm
// splits its buckets as they fill. After each kill a fresh writer and a
// fresh reader read every record whose store had returned
// (dbm_kill_loop.h).
//
// It measures no speed: what it prints are counts of this one run (the
// kills, the files that no handle opens, the losses the log said and the
// silent ones, the records lost, the damaged copies kept), each held to 0
// where nothing may be lost. It is not among `make bench`'s timed programs;
// `make bench-kills` runs it.
//
// A second argument "--named-dot" names the stores "." (the program in
// their directory) rather than by their absolute name.
//
// The program re-runs itself inside tools/qz-isolate, as the tests do.
#include "../reexec_isolated.h"
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbm_kill_loop.h"
#include "caught_log.h"
#include "qztest.h"

namespace {

// A count of this run held to a bound: "count | what | of one run | n | at
// most b | met".
bool countLine(const char* what, int n, int most) {
    const bool met = n <= most;
    std::printf("count | %s | of one run | %d | at most %d | %s\n", what, n, most, met ? "met" : "not met");
    return met;
}

// One writer's kills, by turns in mapped batches and plain stores, and for
// replaced records one inside the header's copy after every tenth; its
// counts printed. False when the loop failed or a count is past its bound.
bool run(const char* what, dbmkill::Keys keys, int kills, unsigned seed, bool atDot) {
    // A store named "." is one its handles reach through their working
    // directory, as a tool started in the store's directory names it.
    const std::string dir = qztest::makeTempDir("benchdbmkills");
    if (atDot && chdir(dir.c_str()) != 0) {
        std::printf("bench_dbm_kills: %s: no working directory %s\n", what, dir.c_str());
        return false;
    }
    dbmkill::KillLoop loop(atDot ? "." : dir, logged, seed, keys);
    const bool tear = keys == dbmkill::Keys::kReplaced;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kills; ++i) {
        if (!loop.round(i % 2 == 0, false) || (tear && i % 10 == 9 && !loop.round(true, true))) {
            std::printf("bench_dbm_kills: %s: the loop failed at kill %d: %s\n", what, i, loop.why().c_str());
            return false;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const dbmkill::Figures& f = loop.figures();
    std::printf("%s: kills %d (at random moments %d: %d in mapped batches, %d in plain stores; inside the header's "
                "copy %d) in %.0f s\n",
                what, f.kills, f.kills - f.tornHeaders, f.batchKills - f.tornHeaders, f.kills - f.batchKills,
                f.tornHeaders, seconds);
    std::printf("%s: files no handle opens %d; losses logged %d; losses silent %d; records lost %d; replaced records "
                "lost (stores killed while they replaced a record) %d; replaced records put back as they were %d; "
                "bucket splits undone %d; buckets of a batch put back %d; damaged copies kept %d; losses said where "
                "none was %d; records held at the end %d\n",
                what, f.unopenable, f.lossesLogged, f.lossesSilent, f.recordsLost, f.replacedAtKill, f.restored,
                f.splitsUndone, f.bucketsUndone, f.damagedKept, f.saidUnfounded, loop.recordsHeld());
    for (const std::string& s : f.silent) std::printf("%s: silent loss: %s\n", what, s.c_str());
    for (const std::string& s : f.atKill) std::printf("%s: the record stored at the kill read as: %s\n", what, s.c_str());
    for (const std::string& s : f.unfounded) std::printf("%s: said where none was lost: %s\n", what, s.c_str());
    const std::string w(what);
    bool ok = countLine((w + ": files no handle opens").c_str(), f.unopenable, 0);
    ok = countLine((w + ": losses nothing logged").c_str(), f.lossesSilent, 0) && ok;
    ok = countLine((w + ": replaced records lost").c_str(), f.replacedAtKill, 0) && ok;
    if (!tear) {
        // A writer of new keys loses nothing at any moment, said or not.
        ok = countLine((w + ": records lost, logged or not").c_str(), f.recordsLost, 0) && ok;
        ok = countLine((w + ": damaged copies kept").c_str(), f.damagedKept, 0) && ok;
        ok = countLine((w + ": losses said where none was").c_str(), f.saidUnfounded, 0) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int kills = argc > 1 ? atoi(argv[1]) : 10000;
    // "--named-dot": the stores named "." rather than by their absolute name.
    const bool atDot = argc > 2 && strcmp(argv[2], "--named-dot") == 0;
    const char* given = getenv("QZ_DBM_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(strtoul(given, nullptr, 10))
                                : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("bench_dbm_kills: %d kills at random moments of each writer, stores named %s, seed %u "
                "(QZ_DBM_KILL_SEED repeats it)\n",
                kills, atDot ? "\".\"" : "by their absolute name", seed);
    const bool replaced = run("replaced records", dbmkill::Keys::kReplaced, kills, seed, atDot);
    const bool added = run("new keys", dbmkill::Keys::kNew, kills, seed ^ 0x5bd1e995u, atDot);
    return replaced && added ? 0 : 1;
}
