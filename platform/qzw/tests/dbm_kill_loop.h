// A writer of a dbm store killed (SIGKILL) over and over, at random moments
// inside its stores: by turns in mapped batches (one exclusive lock, the
// file written through gdbm's mapping) and in plain stores (a lock of each
// store's own), over a few hundred keys whose records are replaced with
// others of other sizes, so that gdbm reuses the space it freed. After each
// kill a fresh writer, under its exclusive lock, and a fresh reader read
// every record whose store had returned; the one stored at the kill reads
// as before it or as stored. What the log of the dbm layer says tells a
// loss it reported (a damaged file kept) from a silent one.
//
// A kill may also be made at the one moment a random kill rarely meets:
// inside gdbm's copy of its header into the mapping, after a store's
// buckets went. The writer then writes back the header as it was before the
// store over the part the copy had not reached (from a byte chosen at
// random, one way of copying or the other) and kills itself: the file holds
// what such a kill leaves.
//
// The test and the benchmark of the killed writer run this loop; each round
// prints nothing, the figures are the caller's to print.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbm_bytes.h"
#include "qzdbm.h"

namespace dbmkill {

// A process that sets this to N dies of SIGKILL right after its Nth write(2)
// from then on, where the program interposes write(2) (the test does): a
// kill at each place inside a plain store in turn. 0: writes as they are.
inline int writesToLive = 0;

struct Figures {
    int kills = 0;         // writers killed inside their stores
    int batchKills = 0;    // of them inside a mapped batch
    int tornHeaders = 0;   // of them inside the header's copy
    int unopenable = 0;    // files that neither a fresh reader nor a fresh writer read
    int lossesLogged = 0;  // kills after which records were missing and the log said so
    int lossesSilent = 0;  // kills after which records were missing and nothing was logged
    int recordsLost = 0;   // the records missing, both kinds
    // Kills inside a store that replaced a record, after which only that
    // record was missing (read as neither its value before nor the one
    // stored) and nothing was logged: gdbm frees the old value's room and
    // may write the new one there before its bucket names it, which the
    // layer's undo record of the replace mends. Counted apart from the
    // silent losses.
    int replacedAtKill = 0;
    int restored = 0;      // replaced records the recovery put back as they were before the store
    int splitsUndone = 0;  // kills inside a bucket split, which the recovery undid
    int bucketsUndone = 0; // kills inside a batch's store or delete, whose bucket the recovery put back
    int damagedKept = 0;   // copies of a damaged file the recovery kept beside the store
    int saidUnfounded = 0; // kills after which the log said records may be lost, and none was
    std::vector<std::string> silent;  // what each silent loss was, for the failure's message
    std::vector<std::string> atKill;  // what each record lost at its kill read as, the same way
    std::vector<std::string> unfounded;  // what the log said of each loss said where none was
};

// Records of a few bytes up to a few pages, stored as they are.
using dbmbytes::decodeBytes;
using dbmbytes::encodeBytes;

// The keys a writer stores: a few hundred it replaces over and over, or
// keys no store had before (gdbm then splits its buckets as they fill; the
// store begins anew once it holds a few thousand records, so that each
// check stays short).
enum class Keys { kReplaced, kNew };

class KillLoop {
public:
    // dir: an empty directory of the caller's; logged: the lines the dbm
    // layer logs, as the caller catches them (cleared here before each check).
    KillLoop(std::string dir, std::vector<std::string>& logged, unsigned seed, Keys keys = Keys::kReplaced)
        : dir_(std::move(dir)), logged_(logged), rng_(seed), keys_(keys) {
        shared_ = static_cast<std::atomic<int>*>(
            mmap(nullptr, 2 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    }
    ~KillLoop() {
        if (shared_ != MAP_FAILED) munmap(shared_, 2 * sizeof(std::atomic<int>));
    }
    KillLoop(const KillLoop&) = delete;
    KillLoop& operator=(const KillLoop&) = delete;

    // One kill: in a mapped batch or plain stores; inside the header's copy
    // (a mapped batch only) or at a random moment. False when the loop
    // itself failed (no writer, a writer that ended by itself): its reason
    // in why().
    bool round(bool batch, bool tornHeader) { return round(batch, tornHeader, 0); }
    // A kill after the writer's Nth write(2) (see writesToLive), in plain
    // stores only.
    bool roundAfterWrites(int writes) { return round(false, false, writes); }

private:
    bool round(bool batch, bool tornHeader, int afterWrites) {
        if (shared_ == MAP_FAILED) return fail("no shared memory");
        const int n = round_++;
        if (keys_ == Keys::kNew && model_.size() >= kFreshAfter) beginAnew();
        std::vector<std::pair<std::string, std::string>> stores;
        for (int i = 0; i < kStores; ++i)
            stores.emplace_back(keys_ == Keys::kNew ? newKey(n, i) : keyOf(rng_()), valueOf(n, i));
        const int target = static_cast<int>(rng_() % kTargetStores);  // the stores before the kill
        const unsigned spinNs = static_cast<unsigned>(rng_() % 200000);  // then this long
        const int cut = 1 + static_cast<int>(rng_() % 4095);           // the header's bytes the copy reached
        const bool forward = rng_() % 2 == 0;
        std::atomic<int>& began = shared_[0];
        std::atomic<int>& done = shared_[1];
        began = -1;
        done = 0;
        int ready[2];
        if (pipe(ready) != 0) return fail("no pipe");
        const pid_t writer = fork();
        if (writer < 0) return fail("no fork");
        if (writer == 0) {
            close(ready[0]);
            // Never left waiting for a kill by a caller that is gone.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            QZ_dbm_db* w = openStore(O_RDWR | O_CREAT);
            if (!w) _exit(1);
            if (batch) {
                if (_QZ_lock_dbm_db(w, 0) < 0) _exit(2);
                _QZ_dbm_db_map(w, 1);
            }
            const char go = 'g';
            if (write(ready[1], &go, 1) != 1) _exit(3);
            writesToLive = afterWrites;
            for (int i = 0; i < kStores; ++i) {
                std::string& value = stores[static_cast<size_t>(i)].second;
                const std::string& key = stores[static_cast<size_t>(i)].first;
                const bool tearHere = tornHeader && i == target;
                std::vector<char> before;
                if (tearHere) before = headerOf(_QZ_dbm_db_pagfno(w));
                began = i;
                if (_QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), &value) != 0) _exit(4);
                if (tearHere) {
                    // The copy of the header stopped at `cut`: the rest as it was.
                    const int fd = _QZ_dbm_db_pagfno(w);
                    const off_t from = forward ? cut : 0;
                    const size_t count = forward ? before.size() - static_cast<size_t>(cut) : static_cast<size_t>(cut);
                    if (before.size() <= static_cast<size_t>(cut) ||
                        pwrite(fd, before.data() + from, count, from) != static_cast<ssize_t>(count))
                        _exit(5);
                    raise(SIGKILL);
                }
                done = i + 1;
            }
            // A writer killed at a moment of the caller's waits for it after
            // its last store: a killer descheduled meanwhile still kills it.
            // One that is to kill itself and has not ends, which the round
            // takes for a failure.
            if (afterWrites == 0 && !tornHeader)
                for (;;) pause();
            _exit(0);
        }
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        if (started && !tornHeader && afterWrites == 0) {
            // The kill's moment: after the stores chosen, and a random time on.
            while (done.load() < target && waitpid(writer, nullptr, WNOHANG) == 0) sched_yield();
            spin(spinNs);
            kill(writer, SIGKILL);
        }
        int status = 0;
        if (waitpid(writer, &status, 0) != writer) return fail("writer not waited for");
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return fail("the writer could not open the store");
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return fail("a store of the writer failed");
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return fail("the writer ended by itself: " + std::to_string(status));
        ++figures_.kills;
        if (batch) ++figures_.batchKills;
        if (tornHeader) ++figures_.tornHeaders;

        const int returned = done.load();
        for (int i = 0; i < returned; ++i) model_[stores[static_cast<size_t>(i)].first] = stores[static_cast<size_t>(i)].second;
        std::string maybeKey, maybeValue;
        if (began.load() == returned && returned < kStores) {
            maybeKey = stores[static_cast<size_t>(returned)].first;
            maybeValue = stores[static_cast<size_t>(returned)].second;
        }
        return check(maybeKey, maybeValue, batch, tornHeader);
    }

public:
    const Figures& figures() const { return figures_; }
    const std::string& why() const { return why_; }
    int recordsHeld() const { return static_cast<int>(model_.size()); }

private:
    static constexpr int kKeys = 300;          // records are replaced among these
    static constexpr int kStores = 1000;       // the most a writer stores before its kill
    static constexpr int kTargetStores = 120;  // the kill falls after up to this many

    QZ_dbm_db* openStore(int flags) const {
        return _QZ_dbm_db_open(dir_.c_str(), "killed", flags, 0644, decodeBytes, encodeBytes);
    }
    static std::string keyOf(unsigned r) { return "k" + std::to_string(r % kKeys); }
    static std::string newKey(int n, int i) { return "n" + std::to_string(n) + "." + std::to_string(i); }
    static constexpr size_t kFreshAfter = 2000;

    // A new store in place of the old one, its files and all beside them gone.
    void beginAnew() {
        for (const char* ending : {".pag", ".dir", ".pag.undo", ".pag.split", ".pag.bucket"})
            unlink((dir_ + "/killed" + ending).c_str());
        model_.clear();
    }

    // The copies of a damaged file the recovery kept, counted and removed.
    void countDamaged() {
        DIR* d = opendir(dir_.c_str());
        if (!d) return;
        std::vector<std::string> kept;
        while (struct dirent* e = readdir(d))
            if (strstr(e->d_name, ".damaged-")) kept.push_back(e->d_name);
        closedir(d);
        for (const std::string& name : kept) unlink((dir_ + "/" + name).c_str());
        figures_.damagedKept += static_cast<int>(kept.size());
    }
    std::string valueOf(int n, int i) {
        std::string v(40 + rng_() % 3000, '\0');
        for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<char>('a' + (n * 31 + i * 7 + k) % 26);
        return v;
    }
    static std::vector<char> headerOf(int fd) {
        std::vector<char> block(4096);
        if (fd < 0 || pread(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size())) block.clear();
        return block;
    }
    static void spin(unsigned ns) {
        struct timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        do clock_gettime(CLOCK_MONOTONIC, &now);
        while ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) < ns);
    }
    bool fail(std::string why) {
        why_ = std::move(why);
        return false;
    }

    // The records of the model one handle does not read back as stored;
    // "!" for a handle that did not open or failed.
    std::set<std::string> misread(int flags, bool exclusive, const std::string& maybeKey,
                                  const std::string& maybeValue) const {
        std::set<std::string> bad;
        QZ_dbm_db* h = openStore(flags);
        const int state = h ? _QZ_lock_dbm_db(h, exclusive ? 0 : QZ_DBM_LOCK_SHARED) : -1;
        if (state < 0) {
            _QZ_dbm_db_close(h);
            return {"!"};
        }
        for (const auto& kv : model_) {
            std::string* got = static_cast<std::string*>(
                _QZ_dbm_db_get(h, kv.first.data(), static_cast<int>(kv.first.size())));
            const bool asStored = got && (*got == kv.second || (kv.first == maybeKey && *got == maybeValue));
            if (!asStored) bad.insert(kv.first);
            delete got;
        }
        if (!maybeKey.empty() && !model_.count(maybeKey)) {
            std::string* got = static_cast<std::string*>(
                _QZ_dbm_db_get(h, maybeKey.data(), static_cast<int>(maybeKey.size())));
            if (got && *got != maybeValue) bad.insert(maybeKey);
            delete got;
        }
        if (_QZ_dbm_db_error(h)) bad.insert("!");
        _QZ_unlock_dbm_db(h, state);
        _QZ_dbm_db_close(h);
        return bad;
    }

    // How a fresh handle reads the key stored at a kill: absent, as stored,
    // or its length and how much of the value stored it begins with.
    std::string readAs(int flags, bool exclusive, const std::string& key, const std::string& stored) const {
        QZ_dbm_db* h = openStore(flags);
        const int state = h ? _QZ_lock_dbm_db(h, exclusive ? 0 : QZ_DBM_LOCK_SHARED) : -1;
        std::string* got = state >= 0 ? static_cast<std::string*>(
                                            _QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())))
                                      : nullptr;
        std::string said = state < 0 ? "no handle" : !got ? "absent" : *got == stored ? "as stored" : "";
        if (got && said.empty()) {
            size_t same = 0;
            while (same < got->size() && same < stored.size() && (*got)[same] == stored[same]) ++same;
            const auto before = model_.find(key);
            said = std::to_string(got->size()) + " bytes (" + std::to_string(stored.size()) + " stored, the first " +
                   std::to_string(same) + " as stored" +
                   (before != model_.end() && *got == before->second ? ", the value before" : "") + ")";
        }
        delete got;
        if (state >= 0) _QZ_unlock_dbm_db(h, state);
        _QZ_dbm_db_close(h);
        return said;
    }

    bool check(const std::string& maybeKey, const std::string& maybeValue, bool batch, bool tornHeader) {
        logged_.clear();
        // The writer first by turns: it recovers the file in its place, the
        // reader before it reads a private recovered copy.
        const bool writerFirst = round_ % 2 == 0;
        std::set<std::string> byWriter, byReader;
        if (writerFirst) byWriter = misread(O_RDWR, true, maybeKey, maybeValue);
        byReader = misread(O_RDONLY, false, maybeKey, maybeValue);
        if (!writerFirst) byWriter = misread(O_RDWR, true, maybeKey, maybeValue);
        if (byWriter.count("!") && byReader.count("!")) ++figures_.unopenable;
        bool said = false;
        bool putBack = false;  // by the reader's private copy and the writer's recovery both, maybe
        bool splitUndone = false, bucketUndone = false;
        for (const std::string& line : logged_) {
            if (line.find("inside a bucket's write of a batch, which is undone") != std::string::npos) bucketUndone = true;
            if (line.find("the damaged file is kept as") != std::string::npos) said = true;
            if (line.find("is restored to its value before that store") != std::string::npos) putBack = true;
            if (line.find("inside a bucket split, which is undone") != std::string::npos) splitUndone = true;
        }
        if (putBack) ++figures_.restored;
        if (splitUndone) ++figures_.splitsUndone;
        if (bucketUndone) ++figures_.bucketsUndone;
        countDamaged();
        std::set<std::string> lost = byWriter.count("!") ? byReader : byWriter;
        lost.erase("!");
        if (!byWriter.count("!") && !byReader.count("!") && byWriter != byReader) {
            // Two handles that read different records: both are counted lost.
            lost.insert(byReader.begin(), byReader.end());
            lost.erase("!");
        }
        if (said && lost.empty() && !byWriter.count("!") && !byReader.count("!")) {
            ++figures_.saidUnfounded;
            for (const std::string& line : logged_)
                if (line.find("the damaged file is kept as") != std::string::npos)
                    figures_.unfounded.push_back(std::string(batch ? "batch: " : "plain: ") + line);
        }
        if (!lost.empty() || byWriter.count("!") || byReader.count("!")) {
            figures_.recordsLost += static_cast<int>(lost.size());
            const bool onlyTheReplaced = lost.size() == 1 && lost.count(maybeKey) && !byWriter.count("!") &&
                                         !byReader.count("!");
            if (said) {
                ++figures_.lossesLogged;
            } else if (onlyTheReplaced) {
                ++figures_.replacedAtKill;
                figures_.atKill.push_back("round " + std::to_string(round_ - 1) + ", " + (batch ? "batch" : "plain") +
                                          ": " + readAs(O_RDWR, true, maybeKey, maybeValue) + " by the writer, " +
                                          readAs(O_RDONLY, false, maybeKey, maybeValue) + " by a reader");
            } else {
                ++figures_.lossesSilent;
                figures_.silent.push_back("round " + std::to_string(round_ - 1) + ", " + std::string(batch ? "batch" : "plain") + (tornHeader ? ", torn header" : "") +
                                          ": " + std::to_string(lost.size()) + " records" +
                                          (lost.empty() ? "" : " (" + *lost.begin() + " among them)") +
                                          (lost.count(maybeKey) ? ", the one stored at the kill among them" : "") +
                                          (byWriter.count("!") ? ", the writer failed" : "") +
                                          (byReader.count("!") ? ", the reader failed" : ""));
            }
            for (const std::string& key : lost) model_.erase(key);
        }
        // The one stored at the kill, as it now reads, for the rounds after.
        if (!maybeKey.empty() && !lost.count(maybeKey)) {
            QZ_dbm_db* h = openStore(O_RDONLY);
            std::string* got =
                h ? static_cast<std::string*>(_QZ_dbm_db_get(h, maybeKey.data(), static_cast<int>(maybeKey.size())))
                  : nullptr;
            if (got && *got == maybeValue) model_[maybeKey] = maybeValue;
            delete got;
            _QZ_dbm_db_close(h);
        }
        return true;
    }

    std::string dir_;
    std::vector<std::string>& logged_;
    std::mt19937 rng_;
    Keys keys_;
    std::atomic<int>* shared_;
    std::map<std::string, std::string> model_;  // the records whose stores returned
    Figures figures_;
    int round_ = 0;
    std::string why_;
};

}  // namespace dbmkill
