// A fresh map database per test: the object database's time stamp as the
// map registry keeps it (a "mapdb" object in the real object database), the
// group "qz", and helpers that look at or damage the files
// the way another program or a failing disk would.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "model/MapRegistry.h"
#include "objdb_setup.h"
#include "qzdbm.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "qzlookup.h"
#include "qztest.h"
#include "test_mapdb_support.h"

namespace mapdbtest {

const long kStamp = 4242;
const unsigned kQzGid = 4711;

// The registry reads the stamp once per process, so it is laid down before
// the first map operation and never changes afterwards.
inline bool layStamp() {
    static const bool laid = [] {
        if (!qztest::openObjectDatabase()) return false;
        QZwFieldId field = QZwDbCreateField("mapdbTimeStamp", qzwIntField, 0);
        if (!field) return false;
        QZwObjectId registry = QZwDbCreateObjectBySelectionName("mapdb");
        return registry && QZwDbSetFieldIntegerValue(registry, field, static_cast<int>(kStamp)) == 0 &&
               getMapdbTimeStamp() == kStamp;
    }();
    return laid;
}

class MapDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        setenv("LANG", "C", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        haveGroup_ = qztest::overlayGroup("qz", kQzGid);
        ASSERT_TRUE(layStamp());
        _QZwMapDBError = 0;
    }
    void TearDown() override { qzfake::clear(); }

    static std::string root() { return _QZmapdbDirName(); }
    static std::string mapDir(const std::string& map) { return root() + "/" + map; }
    static bool exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    // The names in a directory, sorted; "." and ".." left out.
    static std::vector<std::string> entries(const std::string& dir) {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static int openFds() { return static_cast<int>(entries("/proc/self/fd").size()); }
    // Closes and frees an open map.
    static void done(mapinfo* m) {
        closeMapInfo(m);
        freeMapInfo(m);
    }
    bool haveGroup_ = false;
};

// Raw bytes under a key, as a program that knows nothing of the records (or
// a damaged disk) would leave them.
inline int rawEncode(void* record, char** data, int* length) {
    const std::string* bytes = static_cast<const std::string*>(record);
    *data = static_cast<char*>(malloc(bytes->size() + 1));
    memcpy(*data, bytes->data(), bytes->size());
    *length = static_cast<int>(bytes->size());
    return 1;
}
inline void* rawDecode(char* data, int length) {
    struct Raw {
        Raw* next;
        std::string* bytes;
    };
    return new Raw{nullptr, new std::string(data, static_cast<size_t>(length))};
}

inline bool storeRaw(const std::string& dir, const char* base, const std::string& key, const std::string& bytes) {
    QZ_dbm_db* db = _QZ_dbm_db_open(dir.c_str(), base, O_RDWR, 0, rawDecode, rawEncode);
    if (!db) return false;
    std::string value = bytes;
    int rc = _QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), &value);
    _QZ_dbm_db_close(db);
    return rc == 0;
}

inline std::string idKey(uint32_t id) {
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i) k[i] = static_cast<char>(id >> (8 * i));
    return k;
}

// The dumps of a record list, sorted (files are walked in hash order).
template <class R>
std::vector<std::string> sortedDumps(const R* list) {
    std::vector<std::string> v;
    for (; list; list = list->next) v.push_back(dump(*list));
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace mapdbtest
