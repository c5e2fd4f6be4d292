// Snapshots: read-only copies of the live database taken with SQLite's
// backup API, kept as snapshots/<version>.db beside it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "internal.h"

namespace qzwdb {
namespace {

bool copyInto(sqlite3* source, const std::string& file) {
    sqlite3* dest = nullptr;
    int rc = QZsqliteOpenNoFollow(file.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    bool ok = false;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(dest, 15000);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        if (b) {
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            ok = rc == SQLITE_DONE;
            if (sqlite3_backup_finish(b) != SQLITE_OK) ok = false;
        }
        // The copy is only ever read: a rollback journal needs no WAL index
        // beside it, so readers need no write access to the directory.
        if (ok) ok = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close_v2(dest);
    return ok;
}

}  // namespace
}  // namespace qzwdb

using namespace qzwdb;

extern "C" int _QZwDbTakeSnapshot(QZwDatabaseVersion version) {
    Call call;
    if (version <= 0) return fail(QZW_ERR_BAD_ARGUMENT);
    Conn* c = connFor(0, true);
    if (!c) return -1;
    const std::string& dir = state().dir;
    std::string snapDir = dir + "/snapshots";
    if (!makeGroupDir(snapDir)) return fail(QZW_ERR_UNREACHABLE);
    std::string file = snapshotFile(dir, version);
    struct stat st;
    if (lstat(file.c_str(), &st) == 0) return fail(QZW_ERR_SNAPSHOT_EXISTS);

    // Built under a private name and linked into place: a reader never sees
    // a half-made copy, and of two processes taking the same version one wins.
    std::string tmp = file + ".tmp." + std::to_string(getpid());
    unlink(tmp.c_str());
    int fd = QZopenDbNoFollow(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd < 0) return fail(QZW_ERR_UNREACHABLE);
    shareWithGroup(fd);
    close(fd);
    bool ok = copyInto(c->db(), tmp);
    int rc = -1;
    if (!ok) {
        rc = fail(QZW_ERR_STORAGE);
    } else if (link(tmp.c_str(), file.c_str()) != 0) {
        rc = fail(errno == EEXIST ? QZW_ERR_SNAPSHOT_EXISTS : QZW_ERR_UNREACHABLE);
    } else {
        rc = 0;
    }
    unlink(tmp.c_str());
    unlink((tmp + "-journal").c_str());
    return rc;
}

extern "C" int QZwDbTakeSnapshot(QZwDatabaseVersion version) { return _QZwDbTakeSnapshot(version); }

extern "C" int _QZwDbCloseSnapshot(QZwDatabaseVersion version) {
    Call call;
    State& s = state();
    auto it = s.snaps.find(version);
    if (it != s.snaps.end()) {
        s.retired.push_back(std::move(it->second));
        s.snaps.erase(it);
        return 0;
    }
    if (version <= 0 || s.dir.empty()) return fail(QZW_ERR_NO_SUCH_SNAPSHOT);
    struct stat st;
    if (stat(snapshotFile(s.dir, version).c_str(), &st) != 0) return fail(QZW_ERR_NO_SUCH_SNAPSHOT);
    return 0;
}

extern "C" int _QZwDbDeleteDatabase(QZwDatabaseVersion version) {
    Call call;
    // The live database is never removed through this call.
    if (version <= 0) return fail(QZW_ERR_BAD_ARGUMENT);
    if (!connFor(0)) return -1;
    State& s = state();
    auto it = s.snaps.find(version);
    if (it != s.snaps.end()) {
        s.retired.push_back(std::move(it->second));
        s.snaps.erase(it);
    }
    if (unlink(snapshotFile(s.dir, version).c_str()) != 0)
        return fail(errno == ENOENT ? QZW_ERR_NO_SUCH_SNAPSHOT : QZW_ERR_UNREACHABLE);
    return 0;
}

extern "C" int QZwDbDeleteDatabase(QZwDatabaseVersion version) { return _QZwDbDeleteDatabase(version); }
