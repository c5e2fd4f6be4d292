// The dbm layer storing keys its store never had, where gdbm splits its
// buckets as they fill (and the layer keeps each split's bucket and
// directory beside the store until gdbm returned): 100,000 records of 40 to
// 200 bytes (or as many as the first argument says) into a fresh store,
//   GdbmStore    plain gdbm opened as the layer opens it (a new file, no
//                gdbm lock, no mapping), one gdbm_store a record: the
//                anchor of both
//   Plain        the layer, one store (and lock) a record
//   Batch        the layer, every store under one lock through the mapping
// gdbm's own locking would cost the anchor a lock the layer never takes,
// and its mapping, growing with the file, makes it slower still here: either
// would flatter the layer.
// each round in turns, every record then read back and compared (a wrong
// or missing one fails the run). Printed: each beside the anchor, the
// median of its rounds with their spread (bench/figures.h).
//
// The program re-runs itself inside tools/qz-isolate, as the tests do.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <fcntl.h>
#include <gdbm.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbm_kill_loop.h"
#include "qzdbm.h"
#include "qztest.h"

namespace {

struct Records {
    std::vector<std::string> keys, values;
};

Records recordsOf(int count) {
    Records r;
    for (int i = 0; i < count; ++i) {
        r.keys.push_back("node" + std::to_string(i) + ".interface");
        r.values.push_back(std::string(40 + static_cast<size_t>(i * 37 % 161), static_cast<char>('a' + i % 26)));
    }
    return r;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool failed = false;

void fail(const char* what) {
    std::printf("bench_dbm_splits: %s\n", what);
    failed = true;
}

void gdbmStore(const std::string& dir, const Records& r, qzbench::Figure& f) {
    const std::string path = dir + "/plain.pag";
    unlink(path.c_str());
    const auto start = std::chrono::steady_clock::now();
    GDBM_FILE g = gdbm_open(path.c_str(), 0, GDBM_NEWDB | GDBM_NOLOCK | GDBM_NOMMAP, 0644, nullptr);
    if (!g) return fail("plain gdbm did not open its file");
    for (size_t i = 0; i < r.keys.size(); ++i) {
        datum k{const_cast<char*>(r.keys[i].data()), static_cast<int>(r.keys[i].size())};
        datum v{const_cast<char*>(r.values[i].data()), static_cast<int>(r.values[i].size())};
        if (gdbm_store(g, k, v, GDBM_REPLACE) != 0) return fail("a store of plain gdbm failed");
    }
    gdbm_close(g);
    f.add(msSince(start));
}

// The layer's stores into a fresh store, one lock each or all under one
// lock through the mapping; then every record read back.
void layerStore(const std::string& dir, const Records& r, bool batch, qzbench::Figure& f) {
    for (const char* ending : {".pag", ".dir", ".pag.undo", ".pag.split", ".pag.bucket"})
        unlink((dir + "/layer" + ending).c_str());
    const auto start = std::chrono::steady_clock::now();
    QZ_dbm_db* db =
        _QZ_dbm_db_open(dir.c_str(), "layer", O_RDWR | O_CREAT, 0644, dbmkill::decodeBytes, dbmkill::encodeBytes);
    if (!db) return fail("the layer did not open its store");
    const int state = batch ? _QZ_lock_dbm_db(db, 0) : 0;
    if (batch) _QZ_dbm_db_map(db, 1);
    for (size_t i = 0; i < r.keys.size(); ++i)
        if (_QZ_dbm_db_store(db, r.keys[i].data(), static_cast<int>(r.keys[i].size()),
                             const_cast<std::string*>(&r.values[i])) != 0)
            return fail("a store of the layer failed");
    if (batch) _QZ_unlock_dbm_db(db, state);
    _QZ_dbm_db_close(db);
    f.add(msSince(start));
    QZ_dbm_db* check =
        _QZ_dbm_db_open(dir.c_str(), "layer", O_RDONLY, 0644, dbmkill::decodeBytes, dbmkill::encodeBytes);
    if (!check) return fail("the layer's store did not open again");
    for (size_t i = 0; i < r.keys.size(); ++i) {
        std::string* got = static_cast<std::string*>(
            _QZ_dbm_db_get(check, r.keys[i].data(), static_cast<int>(r.keys[i].size())));
        const bool right = got && *got == r.values[i];
        delete got;
        if (!right) {
            _QZ_dbm_db_close(check);
            return fail("a record did not read back as stored");
        }
    }
    _QZ_dbm_db_close(check);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 100000;
    const std::string dir = qztest::makeTempDir("benchdbmsplits");
    const Records r = recordsOf(count);
    qzbench::Figure anchor, plain, batch;
    qzbench::inTurns(7, {[&] { gdbmStore(dir, r, anchor); }, [&] { layerStore(dir, r, false, plain); },
                         [&] { layerStore(dir, r, true, batch); }});
    if (failed) return 1;
    std::printf("%d new keys into a fresh store\n", count);
    qzbench::figureLine("dbm layer storing new keys one store a record / plain gdbm", " ms", "%.1f", anchor, plain,
                        plain.over(anchor));
    qzbench::figureLine("dbm layer storing new keys in one batch / plain gdbm", " ms", "%.1f", anchor, batch,
                        batch.over(anchor));
    return 0;
}
