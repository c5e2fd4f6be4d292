// The dbm layer's killed writer at the size of a run: a writer killed with
// SIGKILL at random moments inside its stores, 10,000 times (or as many as
// the first argument says), one half inside mapped batches and one half in
// plain stores, and a further kill inside gdbm's copy of its header into the
// mapping after every tenth. After each kill a fresh writer and a fresh
// reader read every record whose store had returned (dbm_kill_loop.h).
// Printed: the kills, the files that no handle opens, the losses the log
// reported (the damaged file kept), the silent ones and the records lost
// from a store killed while it replaced them; each a bound of 0
// but for the logged losses, a figure.
//
// The program re-runs itself inside tools/qz-isolate, as the tests do.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <stdarg.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dbm_kill_loop.h"
#include "caught_log.h"
#include "qztest.h"


int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int kills = argc > 1 ? atoi(argv[1]) : 10000;
    const char* given = getenv("QZ_DBM_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(strtoul(given, nullptr, 10))
                                : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("bench_dbm_kills: %d kills at random moments, seed %u (QZ_DBM_KILL_SEED repeats it)\n", kills, seed);
    dbmkill::KillLoop loop(qztest::makeTempDir("benchdbmkills"), logged, seed);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kills; ++i) {
        if (!loop.round(i % 2 == 0, false) || (i % 10 == 9 && !loop.round(true, true))) {
            std::printf("bench_dbm_kills: the loop failed at kill %d: %s\n", i, loop.why().c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const dbmkill::Figures& f = loop.figures();
    std::printf("kills %d (at random moments %d: %d in mapped batches, %d in plain stores; inside the header's "
                "copy %d) in %.0f s\n",
                f.kills, f.kills - f.tornHeaders, f.batchKills - f.tornHeaders, f.kills - f.batchKills, f.tornHeaders,
                seconds);
    std::printf("files no handle opens %d; losses logged %d; losses silent %d; records lost %d; replaced records lost "
                "(stores killed while they replaced a record) %d; replaced records put back as they were %d; records "
                "held at the end %d\n",
                f.unopenable, f.lossesLogged, f.lossesSilent, f.recordsLost, f.replacedAtKill, f.restored,
                loop.recordsHeld());
    for (const std::string& s : f.silent) std::printf("silent loss: %s\n", s.c_str());
    qzbench::Figure unopenable, silent, replaced;
    unopenable.add(f.unopenable);
    silent.add(f.lossesSilent);
    replaced.add(f.replacedAtKill);
    const bool opened = qzbench::boundLine(
        qzbench::Goal{"files no handle opens after a writer's kills", " files", "%.0f", true, 0}, unopenable);
    const bool said = qzbench::boundLine(
        qzbench::Goal{"losses nothing logged after a writer's kills", " losses", "%.0f", true, 0}, silent);
    const bool undone = qzbench::boundLine(
        qzbench::Goal{"replaced records lost after a writer's kills", " records", "%.0f", true, 0}, replaced);
    return opened && said && undone ? 0 : 1;
}
