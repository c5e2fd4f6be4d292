// A writer killed inside gdbm's copy of a bucket into its mapping, in a
// batch: the store's files as gdbm began a store, a delete or a replace of
// the batch and as it returned, and the bucket it wrote cut at each byte
// where the two differ (the bytes before the cut new and the rest old, and
// the other way round), the header and the directory still the old ones.
// The layer's writer recovers each such file: every record whose store or
// delete returned reads as it left it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gdbm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../dbm/dbm_private.h"
#include "caught_log.h"
#include "dbm_bytes.h"
#include "qzdbm.h"
#include "qztest.h"

namespace {

// ---- the files as each operation of the batch began and ended -------------

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The files of the store named `name` in dir (its .pag, .dir and the
// records beside it), by name.
std::map<std::string, std::string> filesOf(const std::string& dir, const std::string& name) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strncmp(e->d_name, (name + ".").c_str(), name.size() + 1) == 0)
                files[e->d_name] = slurp(dir + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// What the interposed calls catch: the store's files as gdbm begins the
// operation on `key` and its .pag as gdbm returned.
struct Caught {
    std::map<std::string, std::string> before;
    std::string after;
};
struct Catching {
    std::string dir, name;
    std::string key;  // the operation's key; empty: nothing caught
    Caught* into = nullptr;
} catching;

bool caughtKey(datum key) {
    return catching.into && !catching.key.empty() && key.dptr &&
           std::string(key.dptr, static_cast<size_t>(key.dsize)) == catching.key;
}

}  // namespace

extern "C" int gdbm_store(GDBM_FILE f, datum key, datum value, int flags) {
    static auto next = reinterpret_cast<int (*)(GDBM_FILE, datum, datum, int)>(dlsym(RTLD_NEXT, "gdbm_store"));
    const bool caught = caughtKey(key);
    if (caught) catching.into->before = filesOf(catching.dir, catching.name);
    const int rc = next(f, key, value, flags);
    if (caught) catching.into->after = slurp(catching.dir + "/" + catching.name + ".pag");
    return rc;
}

extern "C" int gdbm_delete(GDBM_FILE f, datum key) {
    static auto next = reinterpret_cast<int (*)(GDBM_FILE, datum)>(dlsym(RTLD_NEXT, "gdbm_delete"));
    const bool caught = caughtKey(key);
    if (caught) catching.into->before = filesOf(catching.dir, catching.name);
    const int rc = next(f, key);
    if (caught) catching.into->after = slurp(catching.dir + "/" + catching.name + ".pag");
    return rc;
}

namespace {

// ---- the batches --------------------------------------------------------------

std::string keyOf(int i) { return "cut" + std::to_string(i); }
std::string valueOf(int i, int round) {
    return std::string(static_cast<size_t>(30 + (i * 7 + round * 13) % 41), static_cast<char>('a' + (i + round) % 26));
}

// One operation: a store of value under key, or (value absent) its delete.
struct Operation {
    std::string key;
    bool remove = false;
    std::string value;
};

using State = std::map<std::string, std::string>;

QZ_dbm_db* openStore(const std::string& dir) {
    return _QZ_dbm_db_open(dir.c_str(), "cut", O_RDWR | O_CREAT, 0644, dbmbytes::decodeBytes, dbmbytes::encodeBytes);
}

bool apply(QZ_dbm_db* db, const Operation& op) {
    if (op.remove) return _QZ_dbm_db_delete(db, op.key.data(), static_cast<int>(op.key.size())) == 0;
    return _QZ_dbm_db_store(db, op.key.data(), static_cast<int>(op.key.size()), const_cast<std::string*>(&op.value)) ==
           0;
}

// Runs `ops` in one mapped batch over a store holding `first` (stored in a
// batch of its own), catching the operations from index `from` on: for
// each, the files as it began and the .pag as it ended.
std::vector<Caught> runBatch(const std::string& dir, const State& first, const std::vector<Operation>& ops,
                             size_t from) {
    std::vector<Caught> caught(ops.size() - from);
    QZ_dbm_db* db = openStore(dir);
    if (!db) return {};
    for (int batch = 0; batch < 2; ++batch) {
        const int state = _QZ_lock_dbm_db(db, 0);
        _QZ_dbm_db_map(db, 1);
        if (batch == 0)
            for (const auto& kv : first) apply(db, Operation{kv.first, false, kv.second});
        else
            for (size_t i = 0; i < ops.size(); ++i) {
                catching = Catching{dir, "cut", i >= from ? ops[i].key : std::string(), i >= from ? &caught[i - from] : nullptr};
                EXPECT_TRUE(apply(db, ops[i])) << ops[i].key;
            }
        catching = Catching{};
        _QZ_dbm_db_map(db, 0);
        _QZ_unlock_dbm_db(db, state);
    }
    _QZ_dbm_db_close(db);
    return caught;
}

// ---- the cuts -----------------------------------------------------------------

struct Cuts {
    int made = 0;     // cut files recovered
    int lost = 0;     // of them, those where a record read otherwise than its operations left it
    int unsaid = 0;   // of those, the ones whose recovery said none was lost
    int saidLost = 0; // cuts after which the log said records may be lost
    std::string first;  // the first loss, for the failure's message
};

// A record the writer keeps beside its store names the store's inode (its
// second eight bytes): made to name the copy's, the undo record's closing
// sum made again.
std::string ofInode(std::string record, uint64_t ino) {
    if (record.size() < 16) return record;
    record.replace(8, 8, reinterpret_cast<const char*>(&ino), 8);
    if (record.compare(0, 8, "QZUNDO2\n") == 0 && record.size() >= 44 + 8) {
        uint32_t keyLength, oldLength;
        memcpy(&keyLength, &record[24], 4);
        memcpy(&oldLength, &record[28], 4);
        const size_t length = 44 + static_cast<size_t>(keyLength) + oldLength + 8;
        if (length <= record.size()) {
            const uint64_t sum = qzdbm::recordSum(record.data(), length - 8);
            record.replace(length - 8, 8, reinterpret_cast<const char*>(&sum), 8);
        }
    }
    return record;
}

// The recovery of one cut: the files `files` put in a fresh directory (the
// .pag as `pag`), opened by the layer's writer, which recovers it, and every
// key read: each as `before` has it but the operation's own, which reads as
// before or as `after` (strictOwn), or as anything (its store had not
// returned: a bucket torn without its image may name its key beside an
// older record's value size).
void recoverCut(const std::map<std::string, std::string>& files, const std::string& pag, const State& before,
                const State& after, const std::string& opKey, const std::vector<std::string>& keys, Cuts* cuts,
                const std::string& where, bool strictOwn) {
    const std::string dir = qztest::makeTempDir("dbmcut");
    struct stat st {};
    ASSERT_TRUE(put(dir + "/cut.pag", pag));
    ASSERT_EQ(0, stat((dir + "/cut.pag").c_str(), &st));
    for (const auto& f : files) {
        if (f.first != "cut.pag") {
            ASSERT_TRUE(put(dir + "/" + f.first, ofInode(f.second, st.st_ino)));
        }
    }
    logged.clear();
    QZ_dbm_db* db = openStore(dir);
    ASSERT_NE(nullptr, db);
    const int state = _QZ_lock_dbm_db(db, 0);
    ASSERT_GE(state, 0);
    std::string wrong;
    for (const std::string& k : keys) {
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(db, k.data(), static_cast<int>(k.size())));
        const auto was = before.find(k), now = after.find(k);
        const auto is = [got](State::const_iterator it, const State& s) {
            return it == s.end() ? got == nullptr : got && *got == it->second;
        };
        if (!is(was, before) && !(k == opKey && (is(now, after) || !strictOwn)))
            wrong += " " + k + (got ? " misread" : " missing") + (was == before.end() ? " (deleted)" : "");
        delete got;
    }
    _QZ_unlock_dbm_db(db, state);
    _QZ_dbm_db_close(db);
    bool saidLost = false, saidWhole = false;
    for (const std::string& line : logged) {
        saidLost = saidLost || line.find("records may be lost") != std::string::npos;
        saidWhole = saidWhole || line.find("none lost") != std::string::npos;
    }
    ++cuts->made;
    cuts->saidLost += saidLost;
    if (!wrong.empty()) {
        ++cuts->lost;
        cuts->unsaid += !saidLost;
        if (cuts->first.empty()) cuts->first = where + ":" + wrong + (saidWhole ? " (the log said none lost)" : "");
    }
    std::filesystem::remove_all(dir);
}

// Every cut of the buckets the caught operations wrote in place (an
// operation that split its bucket writes new ones elsewhere: the split's
// own image is tested apart). keepImage: the bucket's image beside the
// store stays as the writer left it; else it is taken away, as a writer
// that keeps none would leave the files.
Cuts cutEach(const State& first, const std::vector<Operation>& ops, size_t from, bool keepImage) {
    const std::string dir = qztest::makeTempDir("dbmbatch");
    const std::vector<Caught> caught = runBatch(dir, first, ops, from);
    std::filesystem::remove_all(dir);
    Cuts cuts;
    EXPECT_EQ(ops.size() - from, caught.size());
    std::vector<std::string> keys;
    for (const auto& kv : first) keys.push_back(kv.first);
    for (const Operation& op : ops)
        if (!first.count(op.key)) keys.push_back(op.key);
    State state = first;
    for (size_t i = 0; i < ops.size(); ++i) {
        State after = state;
        if (ops[i].remove)
            after.erase(ops[i].key);
        else
            after[ops[i].key] = ops[i].value;
        if (i >= from) {
            const Caught& c = caught[i - from];
            auto files = c.before;
            if (!keepImage) files.erase("cut.pag.bucket");
            const std::string a = files.count("cut.pag") ? files.at("cut.pag") : std::string();
            const std::string& b = c.after;
            qzdbm::Header h;
            int64_t at = 0;
            const std::string probe = qztest::makeTempDir("dbmprobe");
            put(probe + "/p", a);
            const int fd = open((probe + "/p").c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            const datum k{const_cast<char*>(ops[i].key.data()), static_cast<int>(ops[i].key.size())};
            const bool placed = fd >= 0 && fstat(fd, &st) == 0 && qzdbm::bucketPlace(fd, st, k, &h, &at);
            if (fd >= 0) close(fd);
            std::filesystem::remove_all(probe);
            EXPECT_TRUE(placed) << ops[i].key;
            const size_t len = static_cast<size_t>(h.bucketSize), dirAt = static_cast<size_t>(h.dir),
                         dirLen = static_cast<size_t>(h.dirSize), block = static_cast<size_t>(h.block);
            if (!placed || b.size() < static_cast<size_t>(at) + len || a.size() < static_cast<size_t>(at) + len ||
                b.compare(dirAt, dirLen, a, dirAt, dirLen) != 0) {
                state = after;
                continue;  // a split
            }
            std::vector<size_t> differ;
            for (size_t j = 0; j < len; ++j)
                if (a[static_cast<size_t>(at) + j] != b[static_cast<size_t>(at) + j]) differ.push_back(j);
            EXPECT_FALSE(differ.empty()) << ops[i].key;
            std::string base = b;
            base.replace(0, block, a, 0, block);           // the header not yet written
            base.replace(dirAt, dirLen, a, dirAt, dirLen);  // nor the directory
            for (size_t d : differ)
                for (const bool newFirst : {true, false}) {
                    std::string torn = base;
                    for (size_t j = 0; j < len; ++j) {
                        const bool isNew = newFirst ? j < d : j > d;
                        torn[static_cast<size_t>(at) + j] = (isNew ? b : a)[static_cast<size_t>(at) + j];
                    }
                    recoverCut(files, torn, state, after, ops[i].key, keys, &cuts,
                               ops[i].key + " cut at byte " + std::to_string(d) + (newFirst ? " (new before)" : " (new after)"),
                               keepImage);
                }
        }
        state = after;
    }
    return cuts;
}

// The batches: stores of new keys into buckets that fill, deletes (gdbm
// moves the elements after the one deleted along its probe chain), and
// replaces by values of other sizes (gdbm frees the old value's room in the
// bucket's free-space list and takes the new one's).
struct Batch {
    const char* what;
    State first;
    std::vector<Operation> ops;
    size_t from;
};
std::vector<Batch> batches() {
    constexpr int kRecords = 420, kCaught = 5;
    std::vector<Batch> all;
    Batch stores{"stores of new keys", {}, {}, 0};
    for (int i = 0; i < kRecords; ++i) stores.ops.push_back(Operation{keyOf(i), false, valueOf(i, 0)});
    stores.from = stores.ops.size() - 8 * kCaught;
    all.push_back(stores);
    Batch deletes{"deletes", {}, {}, 0}, replaces{"replaces", {}, {}, 0};
    for (int i = 0; i < kRecords; ++i) deletes.first[keyOf(i)] = replaces.first[keyOf(i)] = valueOf(i, 0);
    for (int i = 0; i < 3 * kCaught; ++i) {
        deletes.ops.push_back(Operation{keyOf(i * 29 % kRecords), true, ""});
        replaces.ops.push_back(Operation{keyOf(i * 31 % kRecords), false, valueOf(i, 1)});
    }
    deletes.from = replaces.from = 2 * kCaught;
    all.push_back(deletes);
    all.push_back(replaces);
    return all;
}

// Each cut of each batch's buckets, the writer's image of the bucket beside
// the store: every record whose operation returned reads back as it left
// it, none deleted reads, and no recovery says records may be lost.
TEST(DbmCut, ABucketCutInsideAMappedBatchLosesNoRecordWhoseOperationReturned) {
    for (const Batch& b : batches()) {
        SCOPED_TRACE(b.what);
        const Cuts cuts = cutEach(b.first, b.ops, b.from, true);
        std::cout << b.what << ": " << cuts.made << " cuts recovered, " << cuts.lost << " lost a record ("
                  << cuts.unsaid << " unsaid), " << cuts.saidLost << " said records may be lost\n";
        EXPECT_GT(cuts.made, 20);
        EXPECT_EQ(0, cuts.lost) << cuts.first;
        EXPECT_EQ(0, cuts.saidLost);
    }
}

// The same cuts of the stores of new keys with the bucket's image taken
// away: the recovery reads each element as its key or leaves it out, and
// counts the keys, so that where a record is lost (a bucket whose free-space
// list gdbm refuses) the log says records may be lost, never none lost.
TEST(DbmCut, ABucketCutWithoutItsImageLosesNoRecordUnsaid) {
    const Batch b = batches().front();
    const Cuts cuts = cutEach(b.first, b.ops, b.from, false);
    std::cout << b.what << " without the image: " << cuts.made << " cuts recovered, " << cuts.lost
              << " lost a record (" << cuts.unsaid << " unsaid), " << cuts.saidLost << " said records may be lost\n";
    EXPECT_GT(cuts.made, 20);
    EXPECT_EQ(0, cuts.unsaid) << cuts.first;
}

}  // namespace
